#pragma once
// The document commands: New, New Movie, Open, open recent, Place, Save, Save As, iterative save
// and Revert, with their script tokens (new 19, new_3 139, save_as_eps 171, open 55, close 57,
// save 140, save_as 141, revert 230).
#include <cstdint>
#include <string>

#include "platform/kv_string.h"

class canvas;
class cruiser;
struct multiframe_file;
struct session_channel;
struct token_header;

// The new-document settings, kept from one New to the next.
extern int16_t new_picture_width;
extern int16_t new_picture_height;
extern double new_picture_dpu;
extern int16_t new_picture_width_height_unit;
extern int16_t new_picture_resol_unit;
extern bool new_is_movie;
extern int16_t new_movie_frames;
// What New Movie and the movie new-document token start a movie with: frame encoding 1, two
// onion-skin layers.
inline constexpr int16_t kNewMovieEncoding = 1;
inline constexpr int16_t kNewMovieOnionLayers = 2;
extern int16_t current_recent_document;
// The choices of the movie save dialog: the kind of file and the frame rate.
extern int16_t save_movie_type;
extern int16_t save_rate;

// The options of the EPS writer that token 171 carries.
extern bool eps_hex_data, eps_no_dotgain, eps_no_angles, eps_clip_path_frisket, eps_main_file_data,
    eps_main_file_color, eps_use_page_setup, eps_do_dialog;
extern int16_t eps_spot_type;

// The Layers panel operations Revert runs around its read.
enum class LayersPanelOperation { Clear, Initialize };

// What the commands need of the windows, dialogs and menus. Every door has a default that does
// the least: documents without windows (headless), dialogs answered as cancelled, nothing to
// refresh.
struct DocumentCommandHost {
    // Makes a document with its window; null (stop alert 73 shown) on failure. Default: a
    // document of the settings, paper-coloured, current and among the open documents.
    canvas* (*new_file)(int16_t width, int16_t height, double dpu, int16_t whUnit, int16_t resolutionUnit,
                        uint32_t paper, const TKVStringUTF8* name) = nullptr;
    // A movie (frame stack) with its frame encoding and onion-skin layer count; default: none
    // can be made.
    canvas* (*new_frame_output)(int16_t frames, int16_t width, int16_t height, double dpu, int16_t whUnit,
                                int16_t resolutionUnit, uint32_t paper, const TKVStringUTF8* name, int16_t encoding,
                                int16_t onion_layers) = nullptr;
    // The New and New Movie dialogs over the settings (New Movie also over the frame count, the
    // onion-skin layers and the encoding); default: confirmed as they stand.
    bool (*new_picture_dialog)(uint32_t& paper, TKVStringUTF8& name, bool movie) = nullptr;
    bool (*new_movie_dialog)(uint32_t& paper, TKVStringUTF8& name, int16_t& onion_layers, int16_t& encoding) = nullptr;
    // The window of an opened document; default: it becomes current among the open documents.
    bool (*make_edit_window)(canvas* doc, const TKVStringUTF8* frame) = nullptr;
    void (*update_window_title)(canvas* doc) = nullptr;
    void (*redo_windows_menu)() = nullptr;
    void (*menu_update)() = nullptr;
    // Closes the front document with its save prompt; false when refused (default: the
    // document is closed without a prompt).
    bool (*close_file)(bool from_script) = nullptr;
    // The message box: a question by key and button set; default answer 1.
    short (*confirm)(const char* key, int buttons) = nullptr;
    // A caution alert with its text; default answer 1 (go on).
    short (*caution_alert)(short id, short string_id, const TKVStringUTF8& text) = nullptr;
    // The recent-documents list (defaults: none kept).
    void (*add_to_recent)(const std::string& path, const std::string& name, const std::string& frame) = nullptr;
    void (*remove_iterations_from_recent)(const std::string& prefix) = nullptr;
    TKVStringUTF8 (*recent_path)(int16_t index) = nullptr;
    // Start-up has finished (default: yes).
    bool (*startup_finished)() = nullptr;
    // Place dialog over a picture read for placing (default: the picture is discarded).
    void (*place_image_reference)(canvas* picture, const TKVStringUTF8& path) = nullptr;
    // The framework's file error message by key with the path (default: nothing shown).
    void (*file_error)(const char* key, const std::string& path) = nullptr;
    // The layer and channel lists after a document came in (default: nothing to refresh).
    void (*after_open)(canvas* doc) = nullptr;
    // Editions with sketchbooks ("Sketchbook"): File > Open and File > Save go to the sketchbook
    // (defaults: no sketchbook; nothing is read or saved, the answer is 0).
    int (*read_sketchbook)() = nullptr;
    int (*save_sketchbook)() = nullptr;
    // A special layer (plug-in, shape, text, watercolour, liquid-ink or reference layer) turned
    // into an ordinary image layer that becomes the current layer; false when nothing was done
    // (default: nothing is converted).
    bool (*commit_to_floater)(cruiser* item) = nullptr;
    // The brush step of editions with the shared painting logic: a brush variant chosen by its
    // category and name, the clone sample reset, the auto-painting panel refreshed (defaults:
    // nothing).
    void (*goto_brush_by_key)(const char* category, const char* variant) = nullptr;
    void (*set_clone_sample)(int sample) = nullptr;
    void (*refresh_auto_painting)() = nullptr;
    // Movies (a document over a frame stack): the current frame written into the frame-stack
    // file, whose full path and name are given back (false: nothing saved), and the current frame
    // read again from it (defaults, without a movie module: nothing saved, nothing read).
    bool (*save_current_frame)(multiframe_file* stack, std::string& path, std::string& name) = nullptr;
    void (*revert_frame)(multiframe_file* stack) = nullptr;
    // Revert: the Layers panel sees the document torn down once (Clear) and read again once
    // (Initialize), and hears nothing in between (a filter that holds back every kind); the
    // current tool's action and the stroke buffer are ended before the read; auto-painting and
    // the perspective guides take the document read (defaults: no panel, no tool, nothing).
    void (*layers_operation)(canvas* doc, LayersPanelOperation operation) = nullptr;
    void (*push_layers_filter)(bool allow_all) = nullptr;
    void (*pop_layers_filter)() = nullptr;
    void (*reset_tool_action)() = nullptr;
    void (*document_structure_changed)(canvas* doc) = nullptr;
};
void SetDocumentCommandHost(const DocumentCommandHost& host);
const DocumentCommandHost& GetDocumentCommandHost();

// The paper colour of the data source "current-paper-color" (false when it is missing) and its
// update; `new_picture_paper_color` (the shell's) gives it with white when it is missing.
bool current_paper_color(uint32_t& color);
void set_current_paper_color(uint32_t color);
uint32_t new_picture_paper_color();

// A document's window title and the Windows menu; the menus (through the host's doors).
void update_title_and_windows(canvas* doc);
void refresh_document_menus();
// A new document of the given settings with its window (through the host's `new_file`).
canvas* new_file(int16_t width, int16_t height, double dpu, int16_t whUnit, int16_t resolutionUnit, uint32_t paper,
                 const TKVStringUTF8* name);
void do_file_new(bool ask);
void do_new_movie(bool ask);
int do_file_open();
bool open_document(TKVStringUTF8& path, bool add_to_recent, TKVStringUTF8* window_frame, TKVStringUTF8* name,
                   TKVStringUTF8* title, bool read_option);
void open_recent_document(int16_t n, bool read_option);
void do_file_place();
// After opening in editions without special layers: `item` becomes an ordinary image layer.
void convert_special_layers_to_default_layers(cruiser* item);
int do_file_save(bool add_to_recent, bool check_missing, bool warn);
bool do_canvas_file_save(bool add_to_recent, bool check_missing, bool warn);
void do_file_save_as();
// The movie save dialog; it offers no way to save a movie under a new name and always declines.
bool save_movie_dialog(int16_t& type, int16_t& rate);
void do_iterative_save();
void do_file_revert(bool from_script);

// Recorders and handlers of the tokens.
void rec_new_file_tessary3();
void rec_save_as_eps(TKVStringUTF8 const& path, int16_t type, int16_t flags);
void rec_open(TKVStringUTF8 const& path);
void rec_revert();
void rec_close(bool named, unsigned char* name);
void rec_save();
void rec_save_as(TKVStringUTF8 const& path, short type, short flags);
bool proc_new_file(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_new_file_tessary3(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_save_as_eps(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_open(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_revert(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_close(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_save(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_save_as(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// Puts the token handlers into the scripting registration list, the commands into the command
// table and the save recorders into the save flow. Called at start-up.
bool install_document_commands();
