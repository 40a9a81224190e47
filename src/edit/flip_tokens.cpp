// The four flip tokens: bare headers, played back as the menu commands.
#include <cstdio>

#include "document/items.h"
#include "edit/flip.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

struct FlipToken {
    short token;
    const char* keyword;
    void (*run)();
};
constexpr FlipToken kFlipTokens[] = {
    {kTokenFlipVertical, "flip_vertical", do_flip_vertical},
    {kTokenFlipHorizontal, "flip_horizontal", do_flip_horizontal},
    {kTokenFlipCanvasHorizontal, "flip_canvas_horizontal", [] { do_flip_canvas_horizontal(CanvasFlipRole::Alone); }},
    {kTokenFlipCanvasVertical, "flip_canvas_vertical", [] { do_flip_canvas_vertical(CanvasFlipRole::Alone); }},
};

const FlipToken& flip_form(short token) {
    for (const FlipToken& t : kFlipTokens)
        if (t.token == token) return t;
    return kFlipTokens[0];
}

bool handle_flip(short token, short mode, session_channel* channel, char** text, script_proc self) {
    const FlipToken& f = flip_form(token);
    switch (mode) {
    case kScriptRegister:
        register_keyword(f.keyword, self);
        register_token(f.token, self, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse:
        if (!assure_eol(text)) return false;
        rec_token_direct(channel, token);
        return true;
    case kScriptPrint: {
        char line[64];
        std::snprintf(line, sizeof line, "%s\n", f.keyword);
        script_output(line);
        return true;
    }
    case kScriptPlay:
        // The commands record their token themselves, so a recording made during playback copies it.
        if (canvas::main_buffer) f.run();
        return true;
    default: return true;
    }
}

}  // namespace

bool proc_flip_vertical(short mode, session_channel* channel, token_header*, char** text, bool) {
    return handle_flip(kTokenFlipVertical, mode, channel, text, proc_flip_vertical);
}
bool proc_flip_horizontal(short mode, session_channel* channel, token_header*, char** text, bool) {
    return handle_flip(kTokenFlipHorizontal, mode, channel, text, proc_flip_horizontal);
}
bool proc_flip_canvas_horizontal(short mode, session_channel* channel, token_header*, char** text, bool) {
    return handle_flip(kTokenFlipCanvasHorizontal, mode, channel, text, proc_flip_canvas_horizontal);
}
bool proc_flip_canvas_vertical(short mode, session_channel* channel, token_header*, char** text, bool) {
    return handle_flip(kTokenFlipCanvasVertical, mode, channel, text, proc_flip_canvas_vertical);
}

void InstallFlipScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_flip_vertical, proc_flip_vertical);
    install_script_handler(ScriptHandlerSlot::proc_flip_horizontal, proc_flip_horizontal);
    install_script_handler(ScriptHandlerSlot::proc_flip_canvas_horizontal, proc_flip_canvas_horizontal);
    install_script_handler(ScriptHandlerSlot::proc_flip_canvas_vertical, proc_flip_canvas_vertical);
}
