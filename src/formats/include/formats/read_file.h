#pragma once
// Reading a file of any supported type into a document: the Open dialog when no path is given,
// one document per file (a file already open comes to the front), the reader by type, and the
// finishing steps; and Revert, which reads the document's file again.
#include <string>
#include <vector>

#include "platform/kv_string.h"

class canvas;

// The open documents, oldest first (the application adds a document when it gets its window
// and removes it when it closes; documents read here are added by their openers).
std::vector<canvas*>& open_documents();
void add_open_document(canvas* doc);
void remove_open_document(canvas* doc);

// The user's last answer to the question whether selection paths become shapes, and whether
// the file read last carried a selection.
extern short convert_paths_reply;
extern bool has_selection;

struct GetFilePrivateData;
// The private data of the Open dialog that `read_file` is running (the types it offers); null
// outside that dialog.
extern GetFilePrivateData* open_dialog_private_data;

// The data sources of the Open dialog's "Open Numbered Files" box and of its label; they exist
// while `read_file` runs the dialog.
inline constexpr const char* kOpenNumberedFilesSource = "Datasources/Open Dialog/Open Numbered Files";
inline constexpr const char* kOpenNumberedLabelSource = "Datasources/Open Dialog/Open Numbered Label";

// The Open dialog itself runs through the file dialogs' back end (formats/file_dialog.h).
struct ReadFileHost {
    // Brings an open document to the front (default: it becomes the current document).
    void (*bring_to_front)(canvas* doc) = nullptr;
    // The recent-documents list (defaults: none kept).
    void (*add_to_recent)(const std::string& path, const std::string& name, const std::string& frame) = nullptr;
    void (*remove_current_from_recent)() = nullptr;
    // Opens a further file of the dialog's selection as a document of its own (default: none).
    void (*open_document)(const TKVStringUTF8& path) = nullptr;
    // Closes a document with its save prompt; false when refused (default: closed at once).
    bool (*close_document)(canvas* doc) = nullptr;
    // A reverted document takes the place of the one it replaces: its window, its place among
    // the open documents and as the current document (default: only the document fields).
    void (*replace_document)(canvas* old_doc, canvas* new_doc) = nullptr;
    // The front document's selection paths, Windows menu, brush preview, channel and layer
    // lists and menus after a revert (default: nothing to refresh).
    void (*after_revert)(canvas* doc) = nullptr;
    // The raster engine's temporary file has overflowed (default: asks the tile manager).
    bool (*temporary_file_overflowed)() = nullptr;
    // Movies and numbered image sequences have openers of their own (defaults: none; frame-stack
    // files are then read like other files, QuickTime files open nothing without a message, and
    // sequences are not offered).
    void (*start_frame_input)(const std::string& path, bool report) = nullptr;
    void (*open_quicktime_movie)(const std::string& path) = nullptr;
    void (*open_numbered_files)(const std::string& first, const std::string& last, const std::string& folder,
                                bool reuse_answer) = nullptr;
};
void SetReadFileHost(const ReadFileHost& host);
const ReadFileHost& GetReadFileHost();

// The answer of a pick-only call: the path was chosen, nothing read.
canvas* const kFilePicked = reinterpret_cast<canvas*>(-1);

canvas* read_file(TKVStringUTF8& path, bool revert, bool nozzle, bool place, bool askConvert, bool reuseAnswer,
                  bool opaque, bool report, bool recent, TKVStringUTF8* fileName = nullptr,
                  TKVStringUTF8* dialogTitle = nullptr);
// Disposes a half-read document and removes the current file from the recent list.
void clean_up(canvas* doc);
// The open document of the file at `path` (the same file, whatever its spelling), or null.
canvas* find_open_document(const std::string& path);
// Reads the document's file into a new document and, only when that succeeds, puts it in the
// old one's place and disposes the old one; answers the new document, or null (the old one
// untouched, the reader's alert shown).
canvas* revert_document(canvas* doc);
