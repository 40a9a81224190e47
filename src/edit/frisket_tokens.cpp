// The script handler of a whole-pixel move of the selection mask (token 291), and the recording
// door of the path operations that it serves.
#include <cstdio>

#include "document/frisket_pick.h"
#include "document/items.h"
#include "edit/frisket_tokens.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kTokenTranslateSelection = 291;
constexpr short kLabelDx = 154, kLabelDy = 155;
constexpr short kMinDelta = -32767, kMaxDelta = 32767;

void put(session_channel* channel, int16_t dx, int16_t dy) {
    const token_header h{kTokenTranslateSelection, 0, kTokenHeaderBytes + 4};
    const int16_t v[2] = {dx, dy};
    if (channel) {
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(v), 4, kPayloadShorts);
    } else {
        token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put(reinterpret_cast<const char*>(v), 4, kPayloadShorts);
    }
}

bool read(session_channel* channel, int16_t* v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(v), 4, kPayloadShorts) == kReadOk;
}

}  // namespace

bool proc_translate_sel(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t v[2] = {0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("translate_selection", proc_translate_sel);
            register_token(kTokenTranslateSelection, proc_translate_sel, TOKEN_NEEDS_DOCUMENT);
            return true;
        case kScriptParse:
            if (!kw_short(text, "dx", &v[0], kMinDelta, kMaxDelta) || !kw_short(text, "dy", &v[1], kMinDelta, kMaxDelta) ||
                !assure_eol(text))
                return false;
            put(channel, v[0], v[1]);
            return true;
        case kScriptPrint: {
            if (!read(channel, v)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "translate_selection dx %d dy %d\n", v[0], v[1]);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read(channel, v)) return false;
            sel_trans(canvas::main_buffer, v[0], v[1]);
            return true;
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_short(kLabelDx, at, kMinDelta, kMaxDelta);
            add_sl_short(kLabelDy, at + 2, kMinDelta, kMaxDelta);
            return read(channel, v);
        }
        default: return true;
    }
}

void install_frisket_recording() {
    FrisketPickHost h = GetFrisketPickHost();
    h.rec_translate_selection = [](int16_t dx, int16_t dy) { put(nullptr, dx, dy); };
    SetFrisketPickHost(h);
}
