// Script handlers of the current layer's composite method (short parameter 74), depth method
// (short parameter 128) and item masking (token 99): register, read text, print, play back and
// the script editor's rows. Playback goes through the controls' own setters, so the layer change
// records itself again.
#include <algorithm>
#include <cstdio>

#include "document/layer_methods.h"
#include "document/script_tokens.h"
#include "edit/layer_tokens.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

// Script editor row labels (string list 24).
constexpr short kLabelItemMasking = 114, kLabelCompositeMethod = 522, kLabelDepthMethod = 523;
// Scripts older than this numbered the composite methods from 1.
constexpr short kCompositeFromZeroVersion = 5;
// The text readers take one more than the last method, which playback then refuses.
constexpr short kReadCompositeLimit = kLastCompositeMethod + 1, kReadDepthLimit = kLastDepthMethod + 1;
constexpr short kFirstMaskingMode = 1, kLastMaskingMode = 3, kMaskingModeCount = 3;
constexpr short kItemMaskingArgument = 1, kBackgroundMaskingArgument = 0;
constexpr short kMaskingFlags = TOKEN_NEEDS_DOCUMENT | TOKEN_NEEDS_FLOATING;

bool read_value(session_channel* channel, int16_t* value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(value), 2, kPayloadShorts) == kReadOk;
}

// One number clamped to [0, high], then the end of the line; the script error register says why not.
bool read_clamped(char** text, short low, short high, short* out) {
    skwhit(text);
    short v = 0;
    if (!getshort(text, &v)) return script_error(kErrNotANumber);
    if (!assure_eol(text)) return false;
    *out = std::clamp(v, low, high);
    return true;
}

void print_line(const char* keyword, int value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d\n", keyword, value);
    script_output(line);
}

// Token 99 through the document's recording doors, the same road `external_set_item_mask` takes.
void put_masking(session_channel* channel, short argument, int16_t mode) {
    record_token_short(channel, kTokenFloatingMasking, argument, mode);
}

struct MethodParameter {
    short number;
    const char* keyword;
    short read_limit;
    short label;
    short last;
};
constexpr MethodParameter kComposite{kCompositingMethodParameter, "compositing_method", kReadCompositeLimit,
                                     kLabelCompositeMethod, kLastCompositeMethod};
constexpr MethodParameter kDepth{kDepthCompositingMethodParameter, "depth_compositing_method", kReadDepthLimit,
                                 kLabelDepthMethod, kLastDepthMethod};

void play_method(const MethodParameter& p, int16_t value) {
    if (p.number == kCompositingMethodParameter) {
        if (global_pbs && global_pbs->script_version < kCompositeFromZeroVersion) --value;
        set_composite_method(value);
        respond_composite_menu();
    } else {
        set_composite_depth_method(value);
        respond_composite_depth_menu();
    }
}

bool method_parameter(const MethodParameter& p, script_proc self, short mode, session_channel* channel, char** text) {
    int16_t value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(p.keyword, self);
            register_parameter_number(p.number, self, false);
            return true;
        case kScriptParse: {
            short v = 0;
            if (!read_clamped(text, 0, p.read_limit, &v)) return false;
            rec_short_parameter_change_direct(channel, p.number, v);
            return true;
        }
        case kScriptPrint:
            if (!read_value(channel, &value)) return false;
            print_line(p.keyword, value);
            return true;
        case kScriptPlay:
            if (!read_value(channel, &value)) return false;
            play_method(p, value);
            return true;
        case kScriptList:
            add_sl_short(p.label, get_session_offset(channel), 0, p.last);
            return read_value(channel, &value);
        default: return true;
    }
}

}  // namespace

bool proc_compositing_method(short mode, session_channel* channel, token_header*, char** text, bool) {
    return method_parameter(kComposite, proc_compositing_method, mode, channel, text);
}

bool proc_depth_compositing_method(short mode, session_channel* channel, token_header*, char** text, bool) {
    return method_parameter(kDepth, proc_depth_compositing_method, mode, channel, text);
}

bool proc_floatwin_masking(short mode, session_channel* channel, token_header* header, char** text, bool alternate) {
    int16_t value = 0;
    const short argument = header ? header->arg : kItemMaskingArgument;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floating_item_masking", proc_floatwin_masking);
            register_keyword_alternate("floating_background_masking", proc_floatwin_masking, true);
            register_token(kTokenFloatingMasking, proc_floatwin_masking, kMaskingFlags);
            return true;
        case kScriptParse: {
            short v = 0;
            if (!read_clamped(text, kFirstMaskingMode, kLastMaskingMode, &v)) return false;
            put_masking(channel, alternate ? kBackgroundMaskingArgument : kItemMaskingArgument, v);
            return true;
        }
        case kScriptPrint:
            if (!read_value(channel, &value)) return false;
            print_line((argument & 1) ? "floating_item_masking" : "floating_background_masking", value);
            return true;
        case kScriptPlay:
            if (!read_value(channel, &value)) return false;
            if (argument & 1) play_item_mask_mode(value);
            put_masking(nullptr, argument, value);
            return true;
        case kScriptList:
            add_sl_radio_buttons(kLabelItemMasking, get_session_offset(channel), kMaskingModeCount);
            return read_value(channel, &value);
        default: return true;
    }
}
