#pragma once
// The script handlers of the layer-mask commands (tokens 329 to 332) and the magic wand
// (tokens 267 and 268).
#include <cstdint>

struct session_channel;
struct token_header;

bool proc_new_layer_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_delete_layer_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_apply_layer_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_new_layer_mask_from_trans(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_magic_wand_options(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_magic_wand_down(short mode, session_channel* channel, token_header* header, char** text, bool);

// Puts the six handlers into their places of the registration order.
void InstallMaskScriptHandlers();
