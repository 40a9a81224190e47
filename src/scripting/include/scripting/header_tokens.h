#pragma once
// The handlers of the ten session header tokens: start and end time, artist, reference rectangle,
// nested script, random seeds, format marks, version, instruction and view rotation.
#include <string>

#include "scripting/registry.h"

bool proc_start_time(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_end_time(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_artist_name(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_playback_reference(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_playback(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_start_rnd(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_is_tessary_3(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_script_version_number(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_instruction_string(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_view_rot_angle(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// The modes of a token whose payload is one length-prefixed text (at most 255 bytes, padded to an
// even size): register keyword and token with `flags`, parse a quoted text, print
// `keyword "text"`, list it as a text parameter of `list_key`; playing it only reads the text into
// `played`, for the caller to act on.
bool pascal_string_token(short mode, session_channel* channel, token_header* header, char** text, int16_t token,
                         const char* keyword, short flags, short list_key, script_proc self,
                         std::string* played = nullptr);

// Fills the slots of these handlers in the registration order.
void install_header_token_handlers(script_proc* slots);
