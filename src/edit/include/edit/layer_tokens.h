#pragma once
// Script handlers of the layer tree that live with the edit commands: the current layer's
// composite and depth methods and its item masking, and the tokens naming items by a path.
struct session_channel;
struct token_header;

bool proc_compositing_method(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_depth_compositing_method(short mode, session_channel* channel, token_header* header, char** text,
                                   bool alternate);
bool proc_floatwin_masking(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// Tokens naming items by a path: 90 "floating_select", 150 "floater_move", 256
// "floater_list_attributes".
bool proc_float_select(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_floater_move(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_floater_list_attributes(short mode, session_channel* channel, token_header* header, char** text,
                                  bool alternate);
// Gives playback's index paths the main document's layer tree.
void InstallLayerTreeDoors();
