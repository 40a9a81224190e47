#pragma once
// What scripting needs of the modules built after it: alerts and messages, the document questions
// of playback, the recording-name dialog, brush seed and symmetry data, progress, the simple
// parameters and the script library's page storage. Each door has a default that does the least
// the caller needs; the owners install the real services at start-up and tests install fakes.
// Callers call every door without testing it: never set one to null.
#include <cstdint>
#include <string>

#include "core/door.h"

struct Rect;
struct session_channel;
struct token_header;
struct playback_state;
class TKVStringUTF8;

// The defaults of the doors that do work of their own.
namespace scripting_host_default {
short stop_alert(short number);
short stop_alert_text(short number, short index, const TKVStringUTF8& text, short type);
void error(const char* text);
void error_scripting(int number);
inline bool yes() { return true; }
inline bool yes_for(void*) { return true; }
inline short no_script(session_channel*, const unsigned char*) { return -1; }
inline std::string major_version() { return "12"; }
inline int16_t keep_days() { return 7; }
}  // namespace scripting_host_default

struct ScriptingHost {
    // ---- Messages (default: one line on standard error) ----
    // These are the program's global alert functions: the application installs its own alerts
    // here at start-up, so every module that can reach this header shares one set of names.
    // A numbered stop alert of message list 1; returns the button. Default: logs and answers 0.
    short (*stop_alert)(short number) = scripting_host_default::stop_alert;
    // Alert with an indexed string, a parameter text and a style; returns the button (1 confirm).
    // Default: logs and answers 0 (not confirmed).
    short (*stop_alert_text)(short number, short index, const TKVStringUTF8& text, short type) =
        scripting_host_default::stop_alert_text;
    // The four parameter texts of the next alert ("^0".."^3"). Default: kept for alert_parameter.
    void (*param_text)(const std::string& p0, const std::string& p1, const std::string& p2,
                       const std::string& p3) = kDoNothing;
    void (*error)(const char* text) = scripting_host_default::error;
    void (*error_scripting)(int number) = scripting_host_default::error_scripting;

    // ---- Document questions of preconditions and mapping (default: no document) ----
    // An opaque identity of the current document, null when none is open.
    void* (*current_document)() = kDoNothing;
    // is_selection: true when the document has a selection; `marquee` set when it is the
    // rectangle or oval marquee whose rectangle selection_rect gives.
    bool (*is_selection)(void* document, bool* marquee) = kDoNothing;
    void (*selection_rect)(void* document, Rect* rect) = kDoNothing;
    bool (*is_floating)(void* document) = kDoNothing;
    bool (*clipboard_empty)() = scripting_host_default::yes;  // default: empty
    bool (*layers_empty)(void* document) = scripting_host_default::yes_for;
    bool (*current_layer_is_watercolour)(void* document) = kDoNothing;

    // ---- Recording state (default: nothing recorded) ----
    // record_state_stuff_direct: the tools and content library state; null channel broadcasts.
    void (*record_state)(session_channel* channel) = kDoNothing;
    // The primary (1) and secondary (0) colours, written into the channel.
    void (*record_colours)(session_channel* channel) = kDoNothing;
    // rec_symmetry of the open document (broadcast).
    void (*record_symmetry)() = kDoNothing;
    int32_t (*get_new_brush_seed)() = kDoNothing;  // default 0
    void (*set_new_brush_seed)(int32_t seed) = kDoNothing;
    // Symmetry settings saved at a push and put back at every stop (default: none kept).
    void (*save_symmetry)() = kDoNothing;
    void (*restore_symmetry)() = kDoNothing;

    // ---- Recording-name dialog: shows "Script New Name" editing `name`; 1 on OK.
    // Default: no dialog can be created (answers 0).
    int (*run_name_dialog)(std::wstring& name) = kDoNothing;
    // The message box of a too long name.
    void (*name_warning)() = kDoNothing;

    // ---- Session controls and stroke ends (default: nothing) ----
    void (*session_finished)() = kDoNothing;
    void (*session_exit_playback_single_step)() = kDoNothing;
    void (*stroke_end_playback)() = kDoNothing;
    // Playback pushes and the final pop: stroke preview suppression, brush preview refresh.
    void (*suppress_stroke_preview)(bool on) = kDoNothing;
    // Erases the current tool's ghost before an idle step.
    void (*erase_ghost)() = kDoNothing;
    // Dispatches pending user events without waiting (synchronous playback with pump_events).
    void (*pump_events)() = kDoNothing;

    // ---- Movie frames of the save-frames option (default: no frame output can start) ----
    bool (*start_frame_output)() = kDoNothing;
    bool (*frame_page_up)() = kDoNothing;
    bool (*document_changed)(void* document) = kDoNothing;
    void (*new_frame_select_all)() = kDoNothing;
    // Opens a new painting undo entry (a stroke continues into a new frame).
    void (*start_undo_for_painting)() = kDoNothing;
    // The layers panel rebuilds itself from the document when a script starts.
    void (*layers_initialize)() = kDoNothing;
    // Invalidates the whole window of the document after a stop.
    void (*invalidate_document)(void* document) = kDoNothing;
    // Makes the brush library of the brush-file preference available (version 6 scripts).
    void (*assure_brush_file)() = kDoNothing;
    // A nested script by name in the playing script's library: its number, or -1.
    short (*lookup_named_script)(session_channel* channel, const unsigned char* name) =
        scripting_host_default::no_script;
    // Whether the script of a library channel still has a blank thumbnail.
    bool (*needs_thumbnail)(session_channel* channel) = kDoNothing;

    // ---- Progress meter (default: none; never cancelled) ----
    void (*wk_start)(const std::string& title) = kDoNothing;
    bool (*wk_fraction)(unsigned short fraction, bool test_cancel) = kDoNothing;
    void (*wk_done)() = kDoNothing;

    // ---- Application settings ----
    // "MajorVersionStr" of the application environment (default "12").
    std::string (*major_version_string)() = scripting_host_default::major_version;
    // Days automatic scripts are kept (default 7).
    int16_t (*auto_script_keep_days)() = scripting_host_default::keep_days;
};

void SetScriptingHost(const ScriptingHost& host);
const ScriptingHost& scripting_host();

// Calls through the doors, with their defaults.
short stop_alert(short number);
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
