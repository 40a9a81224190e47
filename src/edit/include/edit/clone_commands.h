#pragma once
// Starting to clone from a document: File > Clone (an opaque, flattened copy of the current
// document that is its own clone source), Quick Clone (the same with the user's Quick Clone
// options), Clone Source (the current document becomes the source and a file is opened to paint
// into), the auto-painting Quick Clone, the flattened copy embedded into another document, the
// unique names of embedded clone source images, and the tokens "clone", "clone_open" and
// "quick_clone".
#include <cstdint>
#include <functional>

class canvas;
class TKVStringUTF8;
struct Rect;
struct session_channel;
struct token_header;

// Bits of the Quick Clone options byte of the preferences.
enum : uint8_t {
    kCloneOptionTracingPaper = 0x02,
    kCloneOptionSwitchBrush = 0x04,
    kCloneOptionCloneColour = 0x08,
    kCloneOptionCloseSource = 0x10,
    kCloneOptionSourcePanel = 0x20,
    kCloneOptionClear = 0x40,
};
// What a fresh preference record holds.
inline constexpr uint8_t kDefaultCloneOptions = 0x77;

inline constexpr short kTokenCloneOpen = 56;
inline constexpr short kTokenClone = 58;
inline constexpr short kTokenQuickClone = 336;
inline constexpr short kClonerToolId = 26;
inline constexpr int kCloneBlockSide = 240; // the tile side

// What Quick Clone does besides the copy.
struct QuickCloneOptions {
    bool tracing_paper = false;
    bool switch_brush = false;
    bool clone_color = false;
    bool close_source = false;
    bool record = false;
    bool apply_options = false;
};

// The flattened copy of `source` (null: the current document). With a source given it is
// embedded into `target` as a clone source image and null is returned; otherwise it becomes the
// new clone document (returned), cleared to its paper colour when `clear`. `made` tells whether
// the copy was made (also when it was embedded).
canvas* clone_copy(canvas* source, canvas* target, bool clear, bool* made = nullptr);
canvas* quick_clone(const QuickCloneOptions& options, canvas* source, canvas* target);
void CloneUsingCanvas(canvas* source, canvas* target);
void create_clone_filename(canvas* owner, const TKVStringUTF8& name, TKVStringUTF8& result);

// The commands. `option_key`: File > Clone with the Option key held runs Clone Source.
void CMDClone(bool option_key);
void CMDQuickClone();
void CMDCloneOpen();
void CMDAutoPaintingQuickClone();
// Clone Source's steps with the file to open (null: ask the user).
void clone_source_open(const TKVStringUTF8* file);

// The largest block buffer of at most kCloneBlockSide square pixels that memory allows, and its
// side (0 and null when not even one pixel fits). Free with DisposePtr.
uint32_t* clone_block_buffer(int& side);
// The copy's walk: bands of `side` rows from the top, blocks of `side` columns from the left,
// the last of each cut to the edge; `band_done` after each band with the rows above it.
void for_each_clone_block(int rows, int columns, int side, const std::function<void(const Rect&)>& block,
                          const std::function<void(int rows_done)>& band_done);

bool proc_clone(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_clone_open(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_quick_clone(short mode, session_channel* channel, token_header* header, char** text,
                      bool alternate);

// What the clone commands need of parts built elsewhere. Defaults do the least: the source
// becomes the clone source (no point reset), no progress, no window, the clone document is its
// own clone source (cleared here when asked), no source images (none embedded, no name taken),
// no tracing paper, tool, clone colour, panels or file dialog, the default options.
struct CloneCommandHost {
    // Makes `source` the clone source: the engine's mapping, impasto and the control points.
    void (*make_clone_source)(canvas* source) = nullptr;
    void (*clear_clone_movie)() = nullptr;
    void (*disable_point_to_point_cloning)() = nullptr;
    void (*copy_profile_settings)(canvas* from, canvas* to) = nullptr;
    void (*progress_start)(const TKVStringUTF8& title) = nullptr;
    void (*progress_fraction)(int32_t fraction) = nullptr;
    void (*progress_done)() = nullptr;
    void (*stop_alert)(short number) = nullptr;
    // Embeds a copy into `target` as a clone source image (scaled to fit, uniquely named).
    void (*embed_clone_source)(canvas* target, canvas* copy) = nullptr;
    bool (*clone_source_image_exists)(canvas* owner, const TKVStringUTF8& name) = nullptr;
    void (*make_edit_window)(canvas* doc) = nullptr;
    // The clone document becomes its own clone source with the next untitled name and file type 1,
    // cleared when asked, its history as before.
    void (*embed_from_self)(canvas* doc, bool rename, bool clear) = nullptr;
    void (*update_source_palette)(canvas* doc) = nullptr;
    bool (*is_tracing_paper_on)() = nullptr;
    void (*toggle_tracing_paper)() = nullptr;
    void (*set_tool)(short tool) = nullptr;
    bool (*clone_sample_on)() = nullptr;
    void (*toggle_use_clone_color)() = nullptr;
    // Closes the document's window as the user would, asking to save changes.
    void (*close_window)(canvas* doc) = nullptr;
    uint8_t (*clone_options)() = nullptr;
    bool (*panel_showing)(const char* key) = nullptr;
    void (*toggle_panel)(const char* key) = nullptr;
    // Opens a document file (null: the Open dialog); the opened document, or null.
    canvas* (*open_file)(const TKVStringUTF8* file) = nullptr;
    // The file of a script's name in the script's own folder.
    bool (*script_local_file)(const TKVStringUTF8& name, TKVStringUTF8& path) = nullptr;
};
void SetCloneCommandHost(const CloneCommandHost& host);
const CloneCommandHost& GetCloneCommandHost();
