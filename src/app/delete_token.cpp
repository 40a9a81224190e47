#include "app/key_commands.h"
#include "document/items.h"
#include "document/layer_drop.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {
constexpr short kBackspaceFlags = TOKEN_NEEDS_DOCUMENT | TOKEN_NEEDS_SELECTION_OR_FLOATING;
// Scripts older than this deleted a floating layer before the selection's contents.
constexpr short kLayersFirstScriptVersion = 6;
}  // namespace

void rec_backspace(bool layersOnly) { rec_token_and_flags(kTokenBackspace, layersOnly ? kBackspaceLayersOnly : 0); }

bool proc_backspace(short mode, session_channel* channel, token_header* header, char** text, bool alternate) {
    switch (mode) {
    case kScriptRegister:
        register_keyword_alternate("delete", proc_backspace, false);
        register_keyword_alternate("delete_btn", proc_backspace, true);
        register_token(kTokenBackspace, proc_backspace, kBackspaceFlags);
        return true;
    case kScriptParse: {
        if (!assure_eol(text)) return false;
        token_header h{kTokenBackspace, static_cast<int16_t>(alternate ? kBackspaceLayersOnly : 0), kTokenHeaderBytes};
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        return true;
    }
    case kScriptPrint:
        script_output((header->arg & kBackspaceLayersOnly) ? "delete_btn\n" : "delete\n");
        return true;
    case kScriptPlay: {
        const bool layersOnly = (header->arg & kBackspaceLayersOnly) != 0;
        if (!global_pbs || global_pbs->script_version >= kLayersFirstScriptVersion)
            do_pixel_delete(canvas::main_buffer, layersOnly, false);
        else
            do_pixel_delete(canvas::main_buffer, false, true);
        rec_backspace(layersOnly);
        return true;
    }
    default:
        return true;
    }
}

