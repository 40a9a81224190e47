#pragma once
// The script tokens of selection paths in the five script modes: the whole path selection
// (26), one path combined with the selection (293) and a whole-pixel move of the selection mask
// (291); their recorders, and the doors through which the path operations record.
struct session_channel;
struct token_header;
struct frisket;
struct Rect;

bool proc_frisket_selection(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_incremental_frisket_selection(short mode, session_channel* channel, token_header* header, char** text,
                                        bool);
bool proc_translate_sel(short mode, session_channel* channel, token_header* header, char** text, bool);

// Records the document's selected or rendered top-level paths (in control-point form where they
// have it) with the selection bounds and feather, to every recording session.
void rec_frisket_selection(bool create_undo);
// Writes token 26 for a packed block to `channel`, or with none to every recording session.
void handle_rec_frisket_selection(char** block, Rect* r, session_channel* channel, bool create_undo, bool feather_on,
                                  int feather);
// Records one path combined with the selection: operation 0 replaces, 2 subtracts, others add.
void rec_incremental_frisket_selection(frisket* f, short operation, short antialias, bool create_undo);
void handle_rec_incremental_frisket_selection(char** block, session_channel* channel, short operation,
                                              short antialias, bool create_undo);
// Points the path operations' recording at the script recorder and lets playback map paths.
void install_frisket_recording();
