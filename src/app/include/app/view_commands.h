#pragma once
// The view's script tokens ("view_mask", and the "delay" parameter that pauses playback) and the
// start-up wiring of the view's switches and fast display to the tools and the toolbox.
#include <cstdint>

struct session_channel;
struct token_header;

inline constexpr short kTokenViewMask = 219;
inline constexpr short kDelayParameter = 51;

bool proc_view_mask(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_delay(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
// Records a pause of `seconds` in the running recordings.
void rec_delay(short seconds);
// How playback waits (default: the main thread sleeps); tests count the ticks instead.
void SetDelayWaiter(void (*wait)(uint32_t ticks));

// Installs the script handlers and the view's doors into the tools and the toolbox.
void install_view_commands();
