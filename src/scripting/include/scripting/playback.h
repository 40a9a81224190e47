#pragma once
// Playback: the stack of playing sessions, one token per idle step or a whole script in one call,
// precondition checks, coordinate mapping, layer paths, path encoding and the script options.
#include <cstdint>

#include "scripting/tokens.h"

class TKVStringUTF8;
struct Point;
struct Rect;
struct frisket;
struct queue;

struct playback_state {
    playback_state* enclosing;
    int32_t ref_origin_x, ref_origin_y;
    int32_t scale_x, scale_y;
    int32_t target_origin_x, target_origin_y;
    uint32_t last_frame_ticks;
    void* target_canvas;
    session_channel* channel;
    int16_t mode;
    uint8_t newer_script;
    uint8_t mapped;
    uint8_t stroke_first_point;
    uint8_t stroke_skip;
    uint8_t saved_suspend;
    int16_t script_version;
    uint8_t stroke_active;
};

extern playback_state* global_pbs;
extern bool in_playback_stop;
// `aborted` and test_abort() are the cancel latch of the platform layer (platform/file_types.h).
extern bool single_stepping;
extern bool single_stepping_continue;
extern bool play_paused;
extern bool save_frames_on_playback;
extern int32_t frame_time_delta;
extern bool record_state;
extern int16_t session_storage_type;
extern bool playback_suspend_broadcasting;

// Alerts of playback.
inline constexpr short kAlertNeedsDocument = 173;
inline constexpr short kAlertMovieChangesDocument = 307;
inline constexpr short kAlertFramesChangeDocument = 404;
inline constexpr short kAlertTooDeep = 557;
inline constexpr int kMaxNestedScripts = 12;

bool playback_init(short script_no, short mode);
bool playback_init(const unsigned char* bytes, unsigned long length, TKVStringUTF8& name);
bool playback_step(playback_state* state, bool pump_events);
bool playback_stop(bool all);
bool playback_session(short script_no, short mode, bool pump_events);
bool playback_session(const unsigned char* bytes, unsigned long length, TKVStringUTF8& name, bool pump_events);
bool handleScriptStepEvent();
void handleScriptStopEvent();
void setFullPlayback(bool on);
bool isFullPlayback();
// The idle table's script entry: 0 to be called again at once, -1 to sleep.
int script_idle_entry();
// Counts the sessions on the stack.
int playback_depth();

// How the last synchronous playback ended (playback_session's result alone cannot tell a stop at
// a failed token from the script's end).
enum class PlaybackEnd : int16_t { kNotStarted, kScriptEnd, kTokenFailed, kAborted };
PlaybackEnd last_playback_end();
// The token whose handler refused in the last playback that stopped at one (0 for none).
int16_t last_failed_token();

session_channel* session_init(short kind, short script_no, short mode, unsigned char* name_out);

void xform_fixed_pnt(playback_state* state, int* point);
void xform_pnt(playback_state* state, Point* point);
void xform_Rect(playback_state* state, Rect* rect);
void xform_delta_x(playback_state* state, short* dx);
void xform_delta_y(playback_state* state, short* dy);
void xform_double_pnt(playback_state* state, double* point);
// Selection paths: every stored point (16.16 x then y) of the path and of its sub-paths; the
// queue form maps only the selected paths (flag 0x2000) of a queue.
void xform_frisket(playback_state* state, frisket* path);
void xform_frisket_queue(playback_state* state, queue* paths);

// The selection path record belongs to the document; its fields reach playback through this door
// (none until installed: paths are left as they are).
struct FrisketDoor {
    uint16_t (*flags)(frisket* path) = nullptr;
    int (*point_count)(frisket* path) = nullptr;  // the points are count + 1; none when negative
    int* (*points)(frisket* path) = nullptr;      // valid while locked
    short (*lock)(frisket* path) = nullptr;       // temp_lock_frisket
    void (*unlock)(frisket* path, short state) = nullptr;
    queue* (*subpaths)(frisket* path) = nullptr;
};
void SetFrisketDoor(const FrisketDoor& door);
inline constexpr uint16_t kFrisketMappedFlag = 0x2000;  // the rendered flag of a path

bool set_float_path(char* text);
bool float_select_path(void* group, char* text);

TKVStringUTF8 pathname_to_script_encoded_path(const TKVStringUTF8& path);
TKVStringUTF8 script_encoded_path_to_pathname(const TKVStringUTF8& encoded);

void session_options_set_data(short interval, bool record_initial_state, bool save_frames);
int session_options_get_SecData();
bool session_options_get_SaveFramesOnPlayback();
bool session_options_get_RecordInitialState();
