// Cut, Copy, Paste, Paste into New Image and Clear in scripts. Copy Merged records a number
// the script set-up keeps reserved, so a session holding it stops there.
#include <cstdio>

#include "document/items.h"
#include "edit/clipboard.h"
#include "edit/paste.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kEditTokenFlags = TOKEN_NEEDS_DOCUMENT | TOKEN_NEEDS_SELECTION_OR_FLOATING;  // 10
constexpr short kPasteFlags = TOKEN_NEEDS_DOCUMENT | TOKEN_NEEDS_CLIPBOARD;                   // 34
constexpr short kPasteNewFlags = TOKEN_NEEDS_CLIPBOARD;                                       // 32
constexpr int32_t kPositionedPasteLength = kTokenHeaderBytes + 4;
constexpr short kPasteLimit = 32000;
// Script editor labels of the paste position.
constexpr short kLabelLeft = 83, kLabelTop = 82;

struct BareToken {
    short token;
    const char* keyword;
    short flags;
};
constexpr BareToken kTokens[] = {
    {kTokenCut, "cut", kEditTokenFlags},
    {kTokenCopy, "copy", kEditTokenFlags},
    {kTokenPaste, "paste", kPasteFlags},
    {kTokenPasteIntoNewPicture, "paste_into_new_picture", kPasteNewFlags},
    {kTokenClear, "clear", kEditTokenFlags},
};

const BareToken& form_of(short token) {
    for (const BareToken& t : kTokens)
        if (t.token == token) return t;
    return kTokens[0];
}

bool positioned(const token_header* h) { return h && h->length == kPositionedPasteLength; }

bool read_position(session_channel* channel, int16_t* position) {
    return session_get_bytes(channel, reinterpret_cast<char*>(position), 4, kPayloadShorts) == kReadOk;
}

// "paste" with an optional "left" and "top".
bool parse_paste(session_channel* channel, char** text) {
    if (!kw_optional(text, "left")) {
        rec_token_direct(channel, kTokenPaste);
        return true;
    }
    // Read wide and then clamped, so that a number beyond 16 bits does not wrap round first.
    int left = 0, top = 0;
    if (!kw_int(text, nullptr, &left, -kPasteLimit, kPasteLimit) || !kw_int(text, "top", &top, -kPasteLimit, kPasteLimit) ||
        !assure_eol(text))
        return false;
    const int16_t position[2] = {static_cast<int16_t>(left), static_cast<int16_t>(top)};
    token_header h{kTokenPaste, 0, kPositionedPasteLength};
    token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    token_put_inner(channel, reinterpret_cast<const char*>(position), 4, kPayloadShorts);
    return true;
}

bool play(short token, session_channel* channel, const token_header* h) {
    switch (token) {
    case kTokenCut: cut(); return true;
    case kTokenCopy: copy(); return true;
    case kTokenPaste: {
        if (!positioned(h)) {
            paste(false, 0, 0);
            return true;
        }
        int16_t position[2];
        if (!read_position(channel, position)) return false;
        paste(true, position[0], position[1]);
        return true;
    }
    case kTokenPasteIntoNewPicture: paste_into_new_picture(); return true;
    default:
        if (canvas::main_buffer) clear(canvas::main_buffer, true);
        return true;
    }
}

bool handle(short token, short mode, session_channel* channel, token_header* h, char** text, script_proc self) {
    const BareToken& f = form_of(token);
    switch (mode) {
    case kScriptRegister:
        register_keyword(f.keyword, self);
        register_token(f.token, self, f.flags);
        if (token == kTokenPasteIntoNewPicture) register_token_flags(token, TOKEN_CHANGES_DOCUMENT);
        return true;
    case kScriptParse:
        if (token == kTokenPaste) return parse_paste(channel, text);
        if (!assure_eol(text)) return false;
        rec_token_direct(channel, token);
        return true;
    case kScriptPrint: {
        char line[96];
        if (token == kTokenPaste && positioned(h)) {
            int16_t position[2];
            if (!read_position(channel, position)) return false;
            std::snprintf(line, sizeof line, "paste left %d top %d\n", position[0], position[1]);
        } else {
            std::snprintf(line, sizeof line, "%s\n", f.keyword);
        }
        script_output(line);
        return true;
    }
    case kScriptPlay: return play(token, channel, h);
    case kScriptList: {
        if (token != kTokenPaste || !positioned(h)) return true;
        int16_t value;
        add_sl_short(kLabelLeft, get_session_offset(channel), -kPasteLimit, kPasteLimit);
        if (session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) != kReadOk) return false;
        add_sl_short(kLabelTop, get_session_offset(channel), -kPasteLimit, kPasteLimit);
        return session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) == kReadOk;
    }
    default: return true;
    }
}

}  // namespace

bool proc_cut(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenCut, mode, channel, header, text, proc_cut);
}
bool proc_copy(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenCopy, mode, channel, header, text, proc_copy);
}
bool proc_paste(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenPaste, mode, channel, header, text, proc_paste);
}
bool proc_paste_into_picture(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenPasteIntoNewPicture, mode, channel, header, text, proc_paste_into_picture);
}
bool proc_clear(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return handle(kTokenClear, mode, channel, header, text, proc_clear);
}

void InstallClipboardScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_cut, proc_cut);
    install_script_handler(ScriptHandlerSlot::proc_copy, proc_copy);
    install_script_handler(ScriptHandlerSlot::proc_paste, proc_paste);
    install_script_handler(ScriptHandlerSlot::proc_paste_into_picture, proc_paste_into_picture);
    install_script_handler(ScriptHandlerSlot::proc_clear, proc_clear);
}
