#pragma once
// The private clipboard and the Edit operations that fill it: Copy, Cut and Copy Merged, and the
// rule that enables Cut, Copy and Paste. The exchange with the system clipboard is in
// edit/pasteboard.h; Paste and Clear in edit/paste.h.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "platform/alert_numbers.h"

class canvas;
class cruiser;
class picture;
class layer;
class ICMDocument;
class CEmap;

// The private clipboard: one record for the whole run.
class scrap_holder {
public:
    cruiser* item = nullptr;          // owned
    canvas* source = nullptr;         // compared with a paste target, never followed
    ICMDocument* color_settings = nullptr;  // owned
    CEmap* impasto_lighting = nullptr;      // owned

    scrap_holder() = default;
    ~scrap_holder() {}  // the item is not freed at exit
    void clear();
    void backup_color_settings(ICMDocument const* settings);
};
scrap_holder* get_scrap_holder();

// True while the system clipboard carries this program's own promise of the private item.
extern bool private_scrap_write;

// Stop alerts and framework messages of the clipboard.
inline constexpr short kAlertClipboardNoMemory = Vimbo::Tessary::Utility::kAlertNoMemory;
inline constexpr short kAlertNoClipboardPicture = 249;
inline constexpr char kNothingToCopyMessage[] = "Nothing to copy message";
inline constexpr char kCannotCopyWithoutSelectionMessage[] = "Cannot copy without selection message";
inline constexpr int16_t kToolText = 15;

// The clipboard's tokens (and their undo codes).
enum ClipboardToken : short {
    kTokenCut = 37,
    kTokenCopy = 38,
    kTokenPaste = 39,
    kTokenPasteIntoNewPicture = 40,
    kTokenClear = 41,
    kTokenCopyMerged = 343,
};

// What the clipboard needs of later modules; every default does the least.
struct ClipboardHost {
    // A framework message by key, with its argument (default: nothing shown).
    void (*message)(const char* key, int argument) = nullptr;
    // Colour-management settings: a copy, and its disposal (default: none kept).
    ICMDocument* (*copy_color_settings)(ICMDocument const* settings) = nullptr;
    void (*dispose_color_settings)(ICMDocument* settings) = nullptr;
    // The text object of a selected text layer under the text tool takes the operation (default:
    // no text editing). `op` is one of the clipboard tokens.
    bool (*text_editing)(canvas* doc) = nullptr;
    void (*text_operation)(canvas* doc, short op) = nullptr;
    // The layer thumbnails' timer (default: nothing).
    void (*update_thumbnails)() = nullptr;
    void (*menu_update)() = nullptr;
    // The system clipboard offers UTF-8 text of non-zero length (default: the pasteboard layer).
    long (*text_scrap_size)() = nullptr;

    // ---- Paste ----
    // The document point (16.16) at the middle of the document's view (default: the middle
    // of the document).
    bool (*view_centre)(canvas* doc, int32_t* h, int32_t* v) = nullptr;
    // The document's impasto lighting made when an impasto picture comes in (default: nothing
    // made; the impasto switch is still turned on).
    void (*create_impasto)(canvas* doc) = nullptr;
    // A new document's paper colour, its file path for a name, and its window (defaults:
    // white, the name alone, no window).
    uint32_t (*paper_colour)() = nullptr;
    std::string (*new_document_path)(const std::string& name) = nullptr;
    void (*make_edit_window)(canvas* doc) = nullptr;
    // Localized names: the new document's ("Untitled"), and a layer pasted onto a layer.
    const char* (*untitled_name)() = nullptr;
    const char* (*pasted_onto_layer_name)() = nullptr;
};
void SetClipboardHost(const ClipboardHost& host);
const ClipboardHost& GetClipboardHost();

bool copy();
void cut();
bool copy_merged();
bool prepare_copy(canvas* doc, bool& select_all, bool& has_layer, bool& channel, bool& whole, bool& selection);
// Sets "enable-cut", "enable-copy" and "enable-paste" from the current document.
void update_cut_copy_paste_state();

// The rectangle of a picture (its own coordinates) filled with `colour` through the document's
// selection bytes at the picture's place: `whole_words` replaces the top bytes too.
void fill_picture_rect_mask(picture* p, Rect r, uint32_t colour, bool whole_words);

// The clipboard's script handlers and their installation into the registry.
struct session_channel;
struct token_header;
bool proc_cut(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_copy(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_paste(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_paste_into_picture(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_clear(short mode, session_channel* channel, token_header* header, char** text, bool);
void InstallClipboardScriptHandlers();

// Shared by the clipboard files: the text-editing case, and the host's menu refresh.
bool clipboard_text_editing(canvas* doc, short op);
void clipboard_menu_update();
