#pragma once
// Script handlers of the layer tree that live with the edit commands: the current layer's
// composite and depth methods and its item masking.
struct session_channel;
struct token_header;

bool proc_compositing_method(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_depth_compositing_method(short mode, session_channel* channel, token_header* header, char** text,
                                   bool alternate);
bool proc_floatwin_masking(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
