#pragma once
// The path palette's commands and the selection menu's path commands: clearing the selection or
// the selected paths, smoothing, widening, contracting and bordering the selected paths, the
// palette's feather field, the mask colour, and their script token (27) and parameters (63, 64).
#include <cstdint>

#include "host/memory.h"

struct frisket;
struct session_channel;
struct token_header;
struct Rect;
class canvas;

// Clears the document's selection: a traced mask with undo and token 27, else the selected
// paths. Null: the current document.
void clear_out_frisket(canvas* doc = nullptr);
void frisket_clear_btn_proc();
void frisket_smoothen_btn_proc();
// 0 widen, 1 contract, 2 border.
void frisket_widen_btn_proc(short how);
// The palette's feather field changed (the value is in feather_radius).
void feather_sel_respond_proc();
int16_t sfe_proc(frisket* f, int16_t index, int16_t level);

// The mask colour swatch: asks for a colour; a choice is applied and recorded. Answers 1.
int mask_color_hit();
// Applies a mask colour (0x00RRGGBB): redraws the document unless a mask is shown, records it.
void apply_mask_color(uint32_t colour);
// Mode 2: the handle is resized to hold the rectangle and its rows filled with the mask colour.
short compute_mask_color(char** block, Rect* r, short mode, bool* unused);
// There is no separate selection window: answers 0.
int get_selection_window_info(void** window, Rect* r);

bool proc_frisket_clear(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_mask_color(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_transparent_mask_check_box(short mode, session_channel* channel, token_header* header, char** text, bool);

// The colour picker the swatch asks (default: none, the colour stays).
struct PathPaletteHost {
    bool (*choose_local_color)(uint32_t start, short prompt, uint32_t* chosen) = nullptr;
};
void SetPathPaletteHost(const PathPaletteHost& host);
const PathPaletteHost& GetPathPaletteHost();
// Points Edit > Clear's path door at clear_out_frisket.
void install_path_palette_doors();
