#pragma once
// Script handlers of the selection commands without a payload: Select None / deselect (30),
// Invert Selection (279), Convert Selection to Path (285), Remove Selection (327) and Reselect
// (328). Mode 0 registers, 1 parses the text form, 2 prints, 3 plays back.
struct session_channel;
struct token_header;

bool proc_deselect(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_invert_selection(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_transform_selection(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_remove_selection(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_reselect(short mode, session_channel* channel, token_header* token, char** text, bool);
