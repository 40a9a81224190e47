// The mask edit tokens: "clear_the_mask" and "invert_the_mask" (bare headers), and
// "feather_selection" / "feather_mask" with their amount in 16.16 pixels.
#include <cstdio>

#include "document/items.h"
#include "document/selection.h"
#include "edit/mask_edit.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr int32_t kFeatherTokenLength = kTokenHeaderBytes + 4;
constexpr short kFeatherMaskArgument = 1;
constexpr short kLabelFeatherAmount = 104;
constexpr int kFeatherSliderMax = 127 << 16;
constexpr int kFeatherSliderStep = 6554;  // 0.1 in 16.16
constexpr short kFeatherSliderDecimals = 2;
constexpr double kFeatherFixedOne = 65536.0;

// The rest of the line is not looked at.
bool bare_mask_token(short token, const char* keyword, void (*play)(canvas*), short mode, session_channel* channel,
                     script_proc self) {
    switch (mode) {
    case kScriptRegister:
        register_keyword(keyword, self);
        register_token(token, self, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse:
        rec_token_direct(channel, token);
        return true;
    case kScriptPrint: {
        char line[64];
        std::snprintf(line, sizeof line, "%s\n", keyword);
        script_output(line);
        return true;
    }
    case kScriptPlay:
        if (canvas::main_buffer) play(canvas::main_buffer);
        return true;
    default: return true;
    }
}

void play_clear(canvas* doc) { clear_this_mask(doc->current_mask); }
void play_invert(canvas* doc) {
    is_selection_effect(doc, nullptr, nullptr, nullptr, nullptr, false, true);
    if (doc->current_mask) invert_this_mask(doc->current_mask);
}

bool read_amount(session_channel* channel, int32_t* amount) {
    return session_get_bytes(channel, reinterpret_cast<char*>(amount), 4, kPayloadLongs) == kReadOk;
}

}  // namespace

bool proc_clear_mask(short mode, session_channel* channel, token_header*, char**, bool) {
    return bare_mask_token(kTokenClearMask, "clear_the_mask", play_clear, mode, channel, proc_clear_mask);
}

bool proc_invert_mask(short mode, session_channel* channel, token_header*, char**, bool) {
    return bare_mask_token(kTokenInvertMask, "invert_the_mask", play_invert, mode, channel, proc_invert_mask);
}

bool proc_feather_mask(short mode, session_channel* channel, token_header* header, char** text, bool alternate) {
    const short argument = header ? header->arg : 0;
    int32_t amount = 0;
    switch (mode) {
    case kScriptRegister:
        register_keyword_alternate("feather_selection", proc_feather_mask, false);
        register_keyword_alternate("feather_mask", proc_feather_mask, true);
        register_token(kTokenFeatherMask, proc_feather_mask, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse: {
        double value = 0;
        if (!kw_double(text, "feather", &value, 0.0, kLargestFeatherInScript) || !assure_eol(text)) return false;
        token_header h{kTokenFeatherMask, static_cast<int16_t>(alternate ? kFeatherMaskArgument : 0), kFeatherTokenLength};
        amount = static_cast<int32_t>(value * kFeatherFixedOne + 0.5);
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(&amount), 4, kPayloadLongs);
        return true;
    }
    case kScriptPrint: {
        if (!read_amount(channel, &amount)) return false;
        char line[64];
        std::snprintf(line, sizeof line, "%s feather %7.3f\n", (argument & 1) ? "feather_mask" : "feather_selection",
                      amount / kFeatherFixedOne);
        script_output(line);
        return true;
    }
    case kScriptPlay:
        if (!read_amount(channel, &amount)) return false;
        if (!canvas::main_buffer) return true;
        feather_amount = amount;
        feather_this_mask(canvas::main_buffer->current_mask, FeatherAsk::NoDialog,
                          (argument & 1) ? FeatherForm::Mask : FeatherForm::Selection);
        return true;
    case kScriptList:
        add_sl_slider_fixed(kLabelFeatherAmount, get_session_offset(channel), 0, kFeatherSliderMax, kFeatherSliderStep,
                            kFeatherSliderDecimals);
        return read_amount(channel, &amount);
    default: return true;
    }
}

void InstallMaskEditScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_clear_mask, proc_clear_mask);
    install_script_handler(ScriptHandlerSlot::proc_invert_mask, proc_invert_mask);
    install_script_handler(ScriptHandlerSlot::proc_feather_mask, proc_feather_mask);
}
