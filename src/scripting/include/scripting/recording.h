#pragma once
// Recording: the broadcast and direct token writers, the generic record writers, suspension of
// broadcasting, recording sessions, the always-on recording and the clean-up of automatic scripts.
#include <cstdint>
#include <string>

#include "scripting/tokens.h"

extern bool broadcasting_suspended;
extern session_channel* always_chan;
extern session_channel* rec_chan;
extern bool full_recording;
extern unsigned char personalize_string[256];

// Token numbers written here.
inline constexpr int16_t kTokenStartTime = 11;
inline constexpr int16_t kTokenEndTime = 12;
inline constexpr int16_t kTokenArtistName = 13;
inline constexpr int16_t kTokenPlaybackSession = 47;
inline constexpr int16_t kTokenReferenceRect = 54;
inline constexpr int16_t kTokenViewRotAngle = 80;
inline constexpr int16_t kTokenInstruction = 81;
inline constexpr int16_t kTokenStartRandom = 105;
inline constexpr int16_t kTokenIsTessary3 = 132;
inline constexpr int16_t kTokenScriptVersion = 263;

// Largest single transfer, and the chunk size of longer payloads.
inline constexpr int kMaxTransfer = 32767;
inline constexpr int kPayloadChunk = 32000;

void token_put(const char* data, short n, short type);
void token_put_inner(session_channel* channel, const char* data, short n, short type);
bool temp_suspend_broadcasting();
void temp_resume_broadcasting(bool previous);

void rec_token(short token);
void rec_token_and_flags(short token, short arg);
void rec_long_parameter_change(short param, int value);
void rec_short_parameter_change(short param, short value);
// `text` is a 256-byte length-prefixed buffer: the pad byte is written into it.
void rec_pascal_string(short token, unsigned char* text);
void rec_c_string(short token, std::string text);
void rec_string(short param, std::string text);
void rec_token_direct(session_channel* channel, short token);
void rec_token_and_flags_direct(session_channel* channel, short token, short arg);
void rec_long_parameter_change_direct(session_channel* channel, short param, int value);
void rec_short_parameter_change_direct(session_channel* channel, short param, short value);
void rec_pascal_string_direct(session_channel* channel, short token, unsigned char* text);
void rec_c_string_direct(session_channel* channel, short token, std::string text);
void rec_string_direct(session_channel* channel, short param, std::string text);
void rec_script_version_number_direct(session_channel* channel, short version);
void rec_playback(unsigned char* name);

session_channel* start_recording_session(bool record_initial_state);
void end_recording_session(session_channel* channel, bool ask_name);
bool ask_script_name(std::wstring& name, bool ask);
void delete_last_recording(session_channel* channel);
void record_state_stuff();
void record_state_stuff_direct(session_channel* channel);
void start_always_recording();
void terminate_scripts();
void delete_expired_sessions();

// The always-on recording option ("scripting-alway-recording"): the value and its change.
bool always_recording_option();
void set_always_recording_option(bool on);

// ---- Always-on recording and expiry need the script library: a door until it is built. ----
struct ScriptLibraryDoor {
    // The library item of a channel's script exists.
    bool (*has_item)(session_channel* channel) = nullptr;
    // Name lookup among the channel library's scripts: -1 when none, else its number.
    short (*lookup_named_script)(session_channel* channel, const std::wstring& name) = nullptr;
    short (*current_script)() = nullptr;
    void (*delete_session)(const std::wstring& name) = nullptr;
    void (*set_script_name)(session_channel* channel, const std::wstring& name) = nullptr;
    void (*save_item)(session_channel* channel) = nullptr;
    // Names the always-on recording's script after its timestamp and marks it automatic.
    void (*mark_automatic)(session_channel* channel) = nullptr;
    // Deletes the expired automatic scripts of the current library, given now and the period.
    void (*delete_expired)(uint32_t now, uint32_t keep_seconds) = nullptr;
};
void SetScriptLibraryDoor(const ScriptLibraryDoor& door);
const ScriptLibraryDoor& script_library_door();

// Layer paths. The group structure belongs to the document: a door lists a group's items.
struct LayerPathDoor {
    // Number of items in the group's child list (group null: the document's top level).
    int (*count)(void* group) = nullptr;
    // The item at list position i (0 the first of the list).
    void* (*item)(void* group, int index) = nullptr;
    bool (*is_selected)(void* item) = nullptr;
    bool (*is_group)(void* item) = nullptr;
    // Playback: deselect all and make no layer current; select an item (making it current when
    // none is); open a group; refresh the lists.
    void (*clear_selection)() = nullptr;
    void (*select)(void* item) = nullptr;
    void (*open_group)(void* group) = nullptr;
    void (*refresh)() = nullptr;
};
void SetLayerPathDoor(const LayerPathDoor& door);
const LayerPathDoor& layer_path_door();
bool get_float_path(void* group, char* text, unsigned long capacity);
