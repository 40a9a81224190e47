#pragma once
// Files handed over from outside (the command line, the open and print requests): the file's type
// decides whether it is a document to open in a window, a legacy content library to convert, a
// brush, workspace or mixer file to import, or a script session. Also the small helpers of the
// open road: opening a path as a document, the paper colour of new pictures, and the locking of
// items the sketchbook edition does not support.
#include <cstdint>
#include <string>

#include "platform/kv_string.h"

struct FSRef;
class cruiser;
class canvas;

// The kinds of handed-over file: name, file type, whether it is legacy content (not converted at
// launch, refused when printing) and what the file is.
#define TESSARY_HANDED_OVER_KINDS(X)                                         \
    X(ScriptSession, "T4SD", false, "script session")                        \
    X(LegacyBrushLibrary, "FSPB", true, "legacy brush library")              \
    X(LegacyGradientLibrary, "FSGZ", true, "legacy gradient library")        \
    X(LegacyPaperLibrary, "FSPP", true, "legacy paper library")              \
    X(LegacySelectionPortfolio, "FSPF", true, "legacy selection portfolio")  \
    X(LegacyWeaveLibrary, "FSWZ", true, "legacy weave library")              \
    X(LegacyLookLibrary, "FSBL", true, "legacy look library")                \
    X(LegacyImagePortfolio, "PICD", true, "legacy image portfolio")          \
    X(LegacyNozzleLibrary, "NOZL", true, "legacy nozzle library")            \
    X(LegacyPatternLibrary, "PATL", true, "legacy pattern library")          \
    X(MixerColors, "MSWT", false, "mixer colour file")                       \
    X(MixerPad, "SCRT", false, "mixer pad")                                  \
    X(WorkspaceArchive, "PWS ", false, "workspace archive")                  \
    X(BrushLibrary, "LBBL", false, "exported brush library")                 \
    X(BrushCategory, "LBBC", false, "exported brush category")               \
    X(BrushVariant, "LBBR", false, "exported brush variant")

enum class HandedOverKind : int {
#define TESSARY_HANDED_OVER_ENUM(name, type, legacy, what) name,
    TESSARY_HANDED_OVER_KINDS(TESSARY_HANDED_OVER_ENUM)
#undef TESSARY_HANDED_OVER_ENUM
    Document,
};
inline constexpr int kHandedOverKinds = static_cast<int>(HandedOverKind::Document);

// The kind of a file type (Document for every type not in the table).
HandedOverKind HandedOverKindOfType(uint32_t type);
// Every kind's file type (0 for Document).
uint32_t HandedOverType(HandedOverKind kind);

// What the dispatch needs of later subsystems. An importer answers whether it took the file;
// one not installed yet tells the user that such files cannot be opened yet. The legacy look,
// image-portfolio, nozzle and pattern libraries are left alone whatever is installed.
using HandedOverImporter = bool (*)(const TKVStringUTF8& path);
struct HandedOverHost {
    HandedOverImporter importers[kHandedOverKinds] = {};
    // Reads a document (default: none, with a message).
    canvas* (*read_file)(const TKVStringUTF8& path, bool reuse, bool report, bool recent) = nullptr;
    // Opens an edit window for a document just read (default: nothing); false when the document
    // could not get one and was closed again.
    bool (*make_edit_window)(canvas* doc) = nullptr;
    // The selection, channel list and layer interface after a document was opened.
    void (*mark_selection_active)(canvas* doc) = nullptr;
    void (*mask_list_reset)() = nullptr;
    void (*flo_reset)(bool) = nullptr;
    void (*dispose_welcome_screen)() = nullptr;
    // Printing: whether a document for the path is now in front, the page setup, the print
    // dialog for the front document, and its closing.
    bool (*front_document_is)(const TKVStringUTF8& path) = nullptr;
    void (*page_setup)(bool) = nullptr;
    void (*printloop)(bool* first_print) = nullptr;
    void (*close_front_file)() = nullptr;
    // Shows a file error of category "Error Messages" with the path (default: the string of the
    // key with the path, as an error alert).
    void (*show_file_error)(const char* key, const TKVStringUTF8& path) = nullptr;
    // Stop alert (default: the shell's numbered alert); an error text (default: the shell's).
    void (*stop_alert)(short number) = nullptr;
    void (*report)(const std::string& text) = nullptr;
};
void SetHandedOverHost(const HandedOverHost& host);
const HandedOverHost& GetHandedOverHost();

// Set by the native reader when the file it read brought a selection.
extern bool has_selection;

void auto_open_file(const TKVStringUTF8& path, bool print, bool at_launch, bool* first_print);
void auto_open_file(const wchar_t* path, bool print, bool at_launch, bool* first_print);
void auto_open_file(FSRef* file, bool print, bool at_launch, bool* first_print);
bool open_file(TKVStringUTF8& path, bool reuse, bool report, bool recent);
void lock_unsupported_floaters(cruiser* item);
uint32_t new_picture_paper_color();

// Alert shown for legacy content in a print request.
inline constexpr short kAlertCannotPrintContent = 44;
