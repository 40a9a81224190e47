#pragma once
// Script handlers of the channel commands (tokens 269, 270, 273 and 274), in the five modes.
struct session_channel;
struct token_header;

bool proc_new_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_delete_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_copy_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_copy_mask_to_floater(short mode, session_channel* channel, token_header* header, char** text, bool);
