#include "document/selection_tokens.h"

#include <string>

#include "document/items.h"
#include "document/layer_host.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo_host.h"

namespace {

// Flags of the token table: 0x02 needs a document, 0x08 is kept by Invert.
constexpr short kNeedsDocument = 0x02;
constexpr short kInvertFlags = 0x0A;
// Scripts older than this version deselect whatever the argument says.
constexpr int kDeselectArgumentVersion = 6;

struct PlainToken {
    short token;
    const char* keyword;
    const char* alternate;  // the keyword that sets argument bit 0, or null
    short flags;
    void (*play)(short argument);
};

bool run(const PlainToken& t, ScriptTokenProc self, short mode, session_channel* channel, token_header* header, char** text,
         bool alternate_keyword) {
    const UndoHost& u = GetUndoHost();
    const LayerHost& host = GetLayerHost();
    switch (mode) {
        case 0:
            u.register_keyword(t.keyword, self);
            if (t.alternate) host.register_keyword_alternate(t.alternate, self, true);
            u.register_token(t.token, self, t.flags);
            return true;
        case 1:
            // While text is read there is no token yet: the keyword that matched says the argument.
            if (!at_line_end(text)) return false;
            record_token(channel, t.token, t.alternate && alternate_keyword ? 1 : 0);
            return true;
        case 2: {
            const bool alternate = t.alternate && (host.token_argument(header) & 1);
            std::string line = alternate ? t.alternate : t.keyword;
            line += '\n';
            u.script_output(line.c_str());
            return true;
        }
        case 3:
            t.play(host.token_argument(header));
            return true;
        default:
            return true;
    }
}

void play_deselect(short argument) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    const SelectionHost& s = GetSelectionHost();
    if (s.script_version() < kDeselectArgumentVersion || (argument & 1)) {
        if (s.script_version() < kDeselectArgumentVersion || selection_active(doc)) do_selection_none(doc);
        return;
    }
    s.deselect_floater(doc, true);
}

void play_invert(short) { invert_selection(true); }
void play_to_path(short) { do_selection_to_path(canvas::main_buffer); }
void play_remove(short) { do_selection_remove(canvas::main_buffer); }
void play_reselect(short) { do_selection_reselect(canvas::main_buffer); }

const PlainToken kDeselect{kTokenDeselect, "deselect", "sel_none", kNeedsDocument, play_deselect};
const PlainToken kInvert{kTokenInvertSelection, "invert_selection", nullptr, kInvertFlags, play_invert};
const PlainToken kToPath{kTokenTransformSelection, "transform_selection", nullptr, kNeedsDocument, play_to_path};
const PlainToken kRemove{kTokenRemoveSelection, "remove_selection", nullptr, kNeedsDocument, play_remove};
const PlainToken kReselect{kTokenReselect, "reselect", nullptr, kNeedsDocument, play_reselect};

}  // namespace

bool proc_deselect(short mode, session_channel* channel, token_header* token, char** text, bool alternate) {
    return run(kDeselect, proc_deselect, mode, channel, token, text, alternate);
}
bool proc_invert_selection(short mode, session_channel* channel, token_header* token, char** text, bool alternate) {
    return run(kInvert, proc_invert_selection, mode, channel, token, text, alternate);
}
bool proc_transform_selection(short mode, session_channel* channel, token_header* token, char** text, bool alternate) {
    return run(kToPath, proc_transform_selection, mode, channel, token, text, alternate);
}
bool proc_remove_selection(short mode, session_channel* channel, token_header* token, char** text, bool alternate) {
    return run(kRemove, proc_remove_selection, mode, channel, token, text, alternate);
}
bool proc_reselect(short mode, session_channel* channel, token_header* token, char** text, bool alternate) {
    return run(kReselect, proc_reselect, mode, channel, token, text, alternate);
}
