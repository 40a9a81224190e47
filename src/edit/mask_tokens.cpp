// The script handlers of the layer-mask commands and the magic wand, in the five modes: register,
// parse text, print, play back and the script editor's rows.
#include "edit/mask_tokens.h"

#include <cstdio>

#include "document/layer_masks.h"
#include "document/magic_wand.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kNeedsDocument = TOKEN_NEEDS_DOCUMENT;
constexpr int kFixedOne = 65536;
constexpr int kMaxOptionValue = 255;
constexpr int kMaxSeed = 100000000;

// Row labels of the wand options in the script editor.
constexpr short kLabelTolerance = 407, kLabelFeather = 408, kLabelFlags = 409, kLabelStyle = 426;

void put(session_channel* channel, const void* data, short n, short type) {
    if (channel)
        token_put_inner(channel, static_cast<const char*>(data), n, type);
    else
        token_put(static_cast<const char*>(data), n, type);
}

void put_header(session_channel* channel, short token, int32_t length) {
    token_header h{token, 0, length};
    put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
}

// ---- The four layer-mask tokens: a header alone ----

struct CommandForm {
    short token;
    const char* keyword;
    void (*command)();
};

void play_new_from_trans() { new_layer_mask_from_trans(nullptr); }

constexpr CommandForm kCommands[] = {
    {kTokenNewLayerMask, "new_layer_mask", new_layer_mask},
    {kTokenDeleteLayerMask, "delete_layer_mask", layer_mask_delete},
    {kTokenApplyLayerMask, "apply_layer_mask", layer_mask_apply},
    {kTokenNewLayerMaskFromTrans, "new_layer_mask_from_trans", play_new_from_trans},
};

bool command(const CommandForm& f, short mode, session_channel* channel, char** text, script_proc self) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(f.keyword, self);
            register_token(f.token, self, kNeedsDocument);
            return true;
        case kScriptParse:
            if (!assure_eol(text)) return false;
            put_header(channel, f.token, kTokenHeaderBytes);
            return true;
        case kScriptPrint: {
            char line[64];
            std::snprintf(line, sizeof line, "%s\n", f.keyword);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The command records its own token when it runs.
            f.command();
            return true;
        default: return true;
    }
}

// ---- The wand's options: tolerance and feather (16.16), flags, selection style ----

struct WandOptions {
    int32_t tolerance = 0, feather = 0;
    int16_t flags = 0, style = 0;
};

void put_options(session_channel* channel, const WandOptions& o) {
    put_header(channel, kTokenMagicWandOptions, kTokenHeaderBytes + 12);
    put(channel, &o.tolerance, 4, kPayloadLongs);
    put(channel, &o.feather, 4, kPayloadLongs);
    put(channel, &o.flags, 2, kPayloadShorts);
    put(channel, &o.style, 2, kPayloadShorts);
}

bool read_options(session_channel* channel, WandOptions* o) {
    return session_get_bytes(channel, reinterpret_cast<char*>(&o->tolerance), 4, kPayloadLongs) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(&o->feather), 4, kPayloadLongs) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(&o->flags), 2, kPayloadShorts) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(&o->style), 2, kPayloadShorts) == kReadOk;
}

bool parse_options(session_channel* channel, char** text) {
    int tolerance = 0, feather = 0;
    WandOptions o;
    if (!kw_long(text, "tolerance", &tolerance, 0, kMaxOptionValue) || !kw_long(text, "feather", &feather, 0, kMaxOptionValue) ||
        !kw_short(text, "antialias", &o.flags, 0, 3) || !kw_short(text, "sel_style", &o.style, 0, 2) || !assure_eol(text))
        return false;
    o.tolerance = tolerance * kFixedOne;
    o.feather = feather * kFixedOne;
    put_options(channel, o);
    return true;
}

// ---- The wand's click: the seed in the sampled picture ----

bool read_seed(session_channel* channel, int32_t* h, int32_t* v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(h), 4, kPayloadLongs) == kReadOk &&
           session_get_bytes(channel, reinterpret_cast<char*>(v), 4, kPayloadLongs) == kReadOk;
}

bool parse_seed(session_channel* channel, char** text) {
    int h = 0, v = 0;
    if (!kw_long(text, "h", &h, 0, kMaxSeed) || !kw_long(text, "v", &v, 0, kMaxSeed) || !assure_eol(text)) return false;
    put_header(channel, kTokenMagicWandDown, kTokenHeaderBytes + 8);
    const int32_t seed[2] = {h, v};
    put(channel, &seed[0], 4, kPayloadLongs);
    put(channel, &seed[1], 4, kPayloadLongs);
    return true;
}

}  // namespace

bool proc_new_layer_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    return command(kCommands[0], mode, channel, text, proc_new_layer_mask);
}
bool proc_delete_layer_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    return command(kCommands[1], mode, channel, text, proc_delete_layer_mask);
}
bool proc_apply_layer_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    return command(kCommands[2], mode, channel, text, proc_apply_layer_mask);
}
bool proc_new_layer_mask_from_trans(short mode, session_channel* channel, token_header*, char** text, bool) {
    return command(kCommands[3], mode, channel, text, proc_new_layer_mask_from_trans);
}

bool proc_magic_wand_options(short mode, session_channel* channel, token_header*, char** text, bool) {
    WandOptions o;
    switch (mode) {
        case kScriptRegister:
            register_keyword("magic_wand_options", proc_magic_wand_options);
            register_token(kTokenMagicWandOptions, proc_magic_wand_options, kNeedsDocument);
            return true;
        case kScriptParse: return parse_options(channel, text);
        case kScriptPrint: {
            if (!read_options(channel, &o)) return false;
            char line[160];
            std::snprintf(line, sizeof line, "magic_wand_options tolerance %d feather %d antialias %d sel_style %d\n",
                          (o.tolerance + 32768) >> 16, (o.feather + 32768) >> 16, o.flags, o.style);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            return read_options(channel, &o) && play_magic_wand_options(o.tolerance, o.feather, o.flags, o.style);
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_slider_fixed(kLabelTolerance, at, 0, kMaxOptionValue * kFixedOne, 0, 0);
            add_sl_slider_fixed(kLabelFeather, at + 4, 0, kMaxOptionValue * kFixedOne, 0, 0);
            add_sl_short(kLabelFlags, at + 8, 0, 3);
            add_sl_short(kLabelStyle, at + 10, 0, 2);
            return read_options(channel, &o);
        }
        default: return true;
    }
}

bool proc_magic_wand_down(short mode, session_channel* channel, token_header*, char** text, bool) {
    int32_t h = 0, v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("magic_wand_down", proc_magic_wand_down);
            register_token(kTokenMagicWandDown, proc_magic_wand_down, kNeedsDocument);
            return true;
        case kScriptParse: return parse_seed(channel, text);
        case kScriptPrint: {
            if (!read_seed(channel, &h, &v)) return false;
            char line[80];
            std::snprintf(line, sizeof line, "magic_wand_down h %d v %d\n", h, v);
            script_output(line);
            return true;
        }
        case kScriptPlay: return read_seed(channel, &h, &v) && play_magic_wand_down(h, v);
        case kScriptList: return read_seed(channel, &h, &v);
        default: return true;
    }
}

void InstallMaskScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_new_layer_mask, proc_new_layer_mask);
    install_script_handler(ScriptHandlerSlot::proc_delete_layer_mask, proc_delete_layer_mask);
    install_script_handler(ScriptHandlerSlot::proc_apply_layer_mask, proc_apply_layer_mask);
    install_script_handler(ScriptHandlerSlot::proc_new_layer_mask_from_trans, proc_new_layer_mask_from_trans);
    install_script_handler(ScriptHandlerSlot::proc_magic_wand_options, proc_magic_wand_options);
    install_script_handler(ScriptHandlerSlot::proc_magic_wand_down, proc_magic_wand_down);
}
