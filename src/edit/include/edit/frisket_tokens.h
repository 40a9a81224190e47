#pragma once
// Token 291 (a whole-pixel move of the selection mask) in the five script modes, and the
// recording door of the path operations.
struct session_channel;
struct token_header;

bool proc_translate_sel(short mode, session_channel* channel, token_header* header, char** text, bool);
// Points the path operations' recording of mask moves at the script recorder.
void install_frisket_recording();
