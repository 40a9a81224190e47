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

// The layer commands' tokens without payload (89, 100, 101, 92, 93, 94, 95, 134, 136) and the
// Drop with Mask switch (short parameter 66).
bool proc_drop(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_floatwin_dropall(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_floatwin_restore_frisket(short mode, session_channel* channel, token_header* header, char** text,
                                   bool alternate);
bool proc_float_open_close_group(short mode, session_channel* channel, token_header* header, char** text,
                                 bool alternate);
bool proc_float_group(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_float_front_back(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_float_forward_backward(short mode, session_channel* channel, token_header* header, char** text,
                                 bool alternate);
bool proc_trim(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_collapse(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_drop_with_mask(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// Token 91 "floating_name_and_options": rename, move and composite method of the current layer.
bool proc_float_name(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// The layer option switches: short parameters 126, 127 and 129.
bool proc_auto_select_layer(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_preserve_transparency(short mode, session_channel* channel, token_header* header, char** text,
                                bool alternate);
bool proc_pick_up_underlying_color(short mode, session_channel* channel, token_header* header, char** text,
                                   bool alternate);
