#pragma once
// What scripting needs of the modules built after it: alerts and messages, the document questions
// of playback, the recording-name dialog, brush seed and symmetry data, progress, the simple
// parameters and the script library's page storage. Each door has a default that does the least
// the caller needs; the owners install the real services at start-up and tests install fakes.
// A null member keeps the default.
#include <cstdint>
#include <string>

struct Rect;
struct session_channel;
struct token_header;
struct playback_state;
class TKVStringUTF8;

struct ScriptingHost {
    // ---- Messages (default: one line on standard error) ----
    void (*stop_alert)(short number) = nullptr;
    // Alert with an indexed string, a parameter text and a style; returns the button (1 confirm).
    // Default: logs and answers 0 (not confirmed).
    short (*stop_alert_text)(short number, short index, const TKVStringUTF8& text, short type) = nullptr;
    // The four parameter texts of the next alert ("^0".."^3"). Default: kept for alert_parameter.
    void (*param_text)(const std::string& p0, const std::string& p1, const std::string& p2,
                       const std::string& p3) = nullptr;
    void (*error)(const char* text) = nullptr;
    void (*error_scripting)(int number) = nullptr;

    // ---- Document questions of preconditions and mapping (default: no document) ----
    // An opaque identity of the current document, null when none is open.
    void* (*current_document)() = nullptr;
    // is_selection: true when the document has a selection; `marquee` set when it is the
    // rectangle or oval marquee whose rectangle selection_rect gives.
    bool (*is_selection)(void* document, bool* marquee) = nullptr;
    void (*selection_rect)(void* document, Rect* rect) = nullptr;
    bool (*is_floating)(void* document) = nullptr;
    bool (*clipboard_empty)() = nullptr;  // default: empty
    bool (*layers_empty)(void* document) = nullptr;
    bool (*current_layer_is_watercolour)(void* document) = nullptr;

    // ---- Recording state (default: nothing recorded) ----
    // record_state_stuff_direct: the tools and content library state; null channel broadcasts.
    void (*record_state)(session_channel* channel) = nullptr;
    // The primary (1) and secondary (0) colours, written into the channel.
    void (*record_colours)(session_channel* channel) = nullptr;
    // rec_symmetry of the open document (broadcast).
    void (*record_symmetry)() = nullptr;
    int32_t (*get_new_brush_seed)() = nullptr;  // default 0
    void (*set_new_brush_seed)(int32_t seed) = nullptr;
    // Symmetry settings saved at a push and put back at every stop (default: none kept).
    void (*save_symmetry)() = nullptr;
    void (*restore_symmetry)() = nullptr;

    // ---- Recording-name dialog: shows "Script New Name" editing `name`; 1 on OK.
    // Default: no dialog can be created (answers 0).
    int (*run_name_dialog)(std::wstring& name) = nullptr;
    // The message box of a too long name.
    void (*name_warning)() = nullptr;

    // ---- Session controls and stroke ends (default: nothing) ----
    void (*session_finished)() = nullptr;
    void (*session_exit_playback_single_step)() = nullptr;
    void (*stroke_end_playback)() = nullptr;
    // Playback pushes and the final pop: stroke preview suppression, brush preview refresh.
    void (*suppress_stroke_preview)(bool on) = nullptr;
    // Erases the current tool's ghost before an idle step.
    void (*erase_ghost)() = nullptr;
    // Dispatches pending user events without waiting (synchronous playback with pump_events).
    void (*pump_events)() = nullptr;

    // ---- Movie frames of the save-frames option (default: no frame output can start) ----
    bool (*start_frame_output)() = nullptr;
    bool (*frame_page_up)() = nullptr;
    bool (*document_changed)(void* document) = nullptr;
    void (*new_frame_select_all)() = nullptr;
    // Opens a new painting undo entry (a stroke continues into a new frame).
    void (*start_undo_for_painting)() = nullptr;
    // The layers panel rebuilds itself from the document when a script starts.
    void (*layers_initialize)() = nullptr;
    // Invalidates the whole window of the document after a stop.
    void (*invalidate_document)(void* document) = nullptr;
    // Makes the brush library of the brush-file preference available (version 6 scripts).
    void (*assure_brush_file)() = nullptr;
    // A nested script by name in the playing script's library: its number, or -1.
    short (*lookup_named_script)(session_channel* channel, const unsigned char* name) = nullptr;
    // Whether the script of a library channel still has a blank thumbnail.
    bool (*needs_thumbnail)(session_channel* channel) = nullptr;

    // ---- Progress meter (default: none; never cancelled) ----
    void (*wk_start)(const std::string& title) = nullptr;
    bool (*wk_fraction)(unsigned short fraction, bool test_cancel) = nullptr;
    void (*wk_done)() = nullptr;

    // ---- Application settings ----
    // "MajorVersionStr" of the application environment (default "12").
    std::string (*major_version_string)() = nullptr;
    // Days automatic scripts are kept (default 7).
    int16_t (*auto_script_keep_days)() = nullptr;
};

void SetScriptingHost(const ScriptingHost& host);
const ScriptingHost& scripting_host();

// Calls through the doors, with their defaults.
void stop_alert(short number);
short stop_alert(short number, short index, const TKVStringUTF8& text, short type);
void ParamText(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3);
void error(const char* text);
void error_scripting(int number);
void* scripting_current_document();
bool scripting_is_selection(void* document, bool* marquee);
int GetScriptVersionNumber();

// The marker that leaves an alert placeholder unsubstituted.
inline constexpr const char* kParamUnset = "{9BC6E721-A464-489C-98BC-050823E13038}";

// Scripting error numbers of our own (entries of the scripting error list).
inline constexpr int kScriptErrorLibraryEnd = 15;     // positioned past a read-only script's end
inline constexpr int kScriptErrorNotWritable = 16;    // write into a read-only library channel
inline constexpr int kScriptErrorDamagedToken = 17;   // a token's payload disagrees with its length
