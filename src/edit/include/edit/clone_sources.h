#pragma once
// Embedded clone source images: named pictures kept with a document, one of them current. The
// current image is copied, centred on the paper colour, into the document's clone-source picture
// (`source_picture`), which the cloning brushes read through `clone_source`; the current pattern
// is the other kind of clone source. The operations take the document they work on.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "platform/kv_string.h"
#include "raster/database_handle.h"

class canvas;
class picture;
class ImageBuffer;

class CloneSourceImage {
public:
    // With an owner, the owner gets its clone-source picture and the pixels start transparent.
    CloneSourceImage(canvas* owner, int16_t height, int16_t width, const TKVStringUTF8& name);
    ~CloneSourceImage();
    CloneSourceImage(const CloneSourceImage&) = delete;
    CloneSourceImage& operator=(const CloneSourceImage&) = delete;

    TKVStringUTF8 name;
    int16_t height = 0;
    int16_t width = 0;
    picture_database pixels;
    ImageBuffer* icon = nullptr;     // made the first time the image becomes current
    ImageBuffer* preview = nullptr;  // the same, with the large-preview feature
    canvas* owner = nullptr;
};

inline constexpr const char* kEnableDeleteSourceSource = "enable-delete-source";
inline constexpr const char* kEnableTracingPaperSource = "enable-tracing-paper";
inline constexpr const char* kTracingPaperOnSource = "tracing-paper-on";
inline constexpr const char* kDeleteSourceLayout = "Delete Source Image";

// The clone-source palette, the auto-painting panel, thumbnails, the pattern library, the clone
// reference document and the windows. Defaults do the least: no palette or panel to refresh, no
// icons, the library's current pattern (the document host's) as the fallback clone source, no
// reference document, no dialog (removal goes ahead).
struct CloneSourceHost {
    void (*reload_palette)() = [] {};
    // The palette's image-source controls enabled, and its image mode.
    void (*enable_image_source_ui)(bool enabled) = [](bool) {};
    void (*set_image_source_ui)(bool image_mode) = [](bool) {};
    // One of the palette's switches ("enable-delete-source" ...).
    void (*set_palette_switch)(const char* name, bool value) = [](const char*, bool) {};
    void (*update_autopaint_panel)() = [] {};
    // The 128-pixel icon and 256-pixel preview of a picture (caller owns; null: none made).
    ImageBuffer* (*make_icon)(picture* p) = [](picture*) -> ImageBuffer* { return nullptr; };
    ImageBuffer* (*make_preview)(picture* p) = [](picture*) -> ImageBuffer* { return nullptr; };
    void (*delete_image_buffer)(ImageBuffer* b) = [](ImageBuffer*) {};
    bool (*feature)(const char* name) = [](const char*) { return false; };
    // The current pattern becomes the clone source (default: the library's, if any).
    void (*set_clone_to_pattern)() = nullptr;
    // The clone mapping's control points go to the corners of the clone source.
    void (*reset_clone_points)() = [] {};
    void (*inval_all_buffers)() = [] {};
    // The clone reference document of `owner`: reloaded from the current image, renamed, closed.
    void (*reload_reference)(canvas* owner) = [](canvas*) {};
    void (*rename_reference)(canvas* owner, const TKVStringUTF8& name) = [](canvas*, const TKVStringUTF8&) {};
    void (*close_reference)(canvas* owner) = [](canvas*) {};
    // The "Delete Source Image" question: 0 cancels; below 0 when it cannot be asked.
    int (*ask_delete)() = [] { return -1; };
    // Readies a document for copying: the selection removed, floating layers dropped, digital
    // wet paint dried, impasto cleared (with undo when asked). Default: nothing to do.
    void (*ready_document)(canvas* doc, bool with_undo) = [](canvas*, bool) {};
    // The next untitled document name (default: none, the name is kept), the window title and
    // Windows menu after a rename, and whether tracing paper is on.
    std::string (*untitled_name)() = [] { return std::string(); };
    void (*retitle)(canvas* doc) = [](canvas*) {};
    bool (*tracing_paper_on)() = [] { return false; };
};
void SetCloneSourceHost(const CloneSourceHost& host);
const CloneSourceHost& GetCloneSourceHost();

void SetupCloneSourcing(canvas* doc);
// A copy of `source` (scaled down to fit the document, never up) as the newest, current image.
void EmbedCloneSourceFromCanvas(canvas* doc, canvas* source);
// The document's own flattened image as the newest, current image; with `as_new_document` the
// document becomes untitled, with `clear` it is filled with its paper colour. Its layers,
// selection and undo history are as they were before.
void EmbedCloneSourceFromSelf(canvas* doc, bool as_new_document, bool clear);
// The image named `current_source_name` becomes current; false without a clone source to update.
bool SetCurrentCloneSource(canvas* doc);
void UpdateEmbeddedCloneSource(canvas* doc);
bool RenameCurrentCloneSource(canvas* doc, const TKVStringUTF8& new_name);
void RemoveCurrentCloneSource(canvas* doc, bool ask);
void SwitchCloneSource(canvas* doc, bool to_image);
// After reading a document: every image's icon made and the saved current image chosen again.
void LoadCloneSourceList(canvas* doc);
void DisposeCloneSourceList(canvas* doc);
CloneSourceImage* CloneSourceImageFind(canvas* doc);
CloneSourceImage* CloneSourceImageFind(canvas* doc, const TKVStringUTF8& name);
void CloneSourceImageRemove(canvas* doc, const TKVStringUTF8& name);

// The document's destruction, the clone commands' embedding and name checks reach these.
void install_clone_sources();

// ---- The clone reference document: a document showing the owner's current image at its own
// size, whose edits come back to the owner as a new or replacing image when the user agrees ----

inline constexpr const char* kCommitCloneRefLayout = "Commit Clone Reference";
inline constexpr const char* kCloneRefEditLayout = "Clone Reference Edit";
inline constexpr const char* kCommitCloneRefQuestion = "Dialog-CommitCloneRef-QuestionStr";
inline constexpr const char* kCommitCloneRefHint = "Dialog-CommitCloneRef-HelpfulHint";
inline constexpr const char* kCommitCloneRefTo = "Dialog-CommitCloneRef-To";
// Answers of the commit question.
inline constexpr int kCommitAsNewImage = 0, kCommitReplacingImage = 1, kCommitDiscard = 2, kCommitCancelled = -1;

// The window side of the reference. Defaults: no window can be made (so no reference opens),
// nothing to place, close, fit or title; the warning preference off.
struct CloneReferenceHost {
    // The owner's window frame (x, y, width, height); false without a window.
    bool (*window_frame)(canvas* owner, Rect* frame) = [](canvas*, Rect*) { return false; };
    // Makes the document's window at a placement "left top right bottom"; false when it cannot.
    bool (*make_window)(canvas* doc, const std::string& placement) = [](canvas*, const std::string&) { return false; };
    // The window's content bounds in screen coordinates; false without a window.
    bool (*content_bounds)(canvas* doc, Rect* bounds) = [](canvas*, Rect*) { return false; };
    // Closes the window without asking to save, and makes a document current.
    void (*close_window)(canvas* doc) = [](canvas*) {};
    void (*make_current)(canvas* doc) = [](canvas*) {};
    // After the size changed: the window fitted and the view transform recomputed; the redraw.
    void (*fit_window)(canvas* doc) = [](canvas*) {};
    void (*invalidate)(canvas* doc) = [](canvas*) {};
    void (*retitle)(canvas* doc) = [](canvas*) {};
    void (*leave_full_screen)() = [] {};
    // The folder-like prefix of the reference's name, and "clone-reference-do-not-warn".
    std::string (*name_prefix)() = [] { return std::string(); };
    bool (*do_not_warn)() = [] { return false; };
};
void SetCloneReferenceHost(const CloneReferenceHost& host);
const CloneReferenceHost& GetCloneReferenceHost();

// The last reference window's content bounds (screen), and whether none was placed yet.
extern Rect CloneReferenceStoredBounds;
extern bool CloneReferenceInitialOpen;

bool CloneReferenceIsOpen(const canvas* owner);
bool IsCloneReferenceCanvas(const canvas* doc);
void CloneReferenceOpen(canvas* owner);
void CloneSourceReferenceNew(canvas* owner);
// Copies the owner's current image into its reference (fitting the reference's size to it).
void CloneSourceReferenceLoad(canvas* owner);
bool CloneReferenceSync(canvas* owner);
bool CloneReferenceCanUserClose(canvas* doc, int* answer_out);
// The "Commit Clone Reference" question about `doc`: 0, 1, 2, or -1 when cancelled.
int CloneSourceReferenceHandleModifiedDialog(canvas* doc);
bool CloneSourceReferenceModifiedWarningDialog(canvas* doc);
void CloneReferenceClose(canvas* owner);
void CloneReferenceRememberWindow(canvas* reference);
void CloneSourceReferenceInitialLayout(canvas* owner);
