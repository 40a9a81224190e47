#pragma once
// The magic wand: colours sampled under the pointer become a colour set in a 64 x 64 x 32 cube
// (red, green and blue truncated), widened by the tolerance and softened by the colour feather;
// the seed fill search then selects the pixels whose colours are in the set, either the region
// around the click or the whole picture. Module state, on the main thread.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class picture;

struct Color_cube {
    uint8_t* cells = nullptr;
    uint8_t mode = 0;
    int32_t sample_count = 0;
    int32_t seed_h = 0, seed_v = 0;
    int32_t cell_bits = 0;
    int32_t bleed_h = 0, bleed_s = 0, bleed_v = 0;
    int32_t bits_h = 6, bits_s = 6, bits_v = 5;
    int32_t width_h = 4, width_s = 4, width_v = 8;
    int32_t size_h = 64, size_s = 64, size_v = 32;
    int32_t stride_s = 0, stride_v = 0;
    int32_t cell_count = 64 * 64 * 32;
    int32_t byte_size = 0;
};

Color_cube* create_color_cube(bool one_bit);
void destroy_color_cube(Color_cube* cube);

// ---- Module state ----
extern int32_t wand_tolerance;  // 16.16, 0 to 255
extern int32_t wand_feather;    // 16.16, 0 to 255
extern int32_t hue_bleed, sat_bleed, val_bleed;
extern int32_t hue_decay, sat_decay, val_decay;
extern int16_t wand_antialias;
extern int16_t wand_contiguous;
extern int16_t wand_sel_style;  // 0 new selection, 1 add, 2 subtract
extern Color_cube* sample_cube;
extern Color_cube* map_cube;
extern int32_t map_cube_valid;
extern int16_t max_bleed;
extern Point seed_point;
extern bool seed_fill_done;
extern uint8_t hue_trunc_table[256], sat_trunc_table[256], val_trunc_table[256];

// Update categories of the wand's controls.
inline constexpr short kCategoryWandAntialias = 331;
inline constexpr short kCategoryWandContiguous = 332;
inline constexpr short kCategoryWandFeather = 333;
inline constexpr short kCategoryWandTolerance = 335;
inline constexpr short kCategoryWandSelectionMode = 390;
// Script tokens, and the selection undo code of a wand click.
inline constexpr short kTokenMagicWandDown = 267;
inline constexpr short kTokenMagicWandOptions = 268;
inline constexpr short kWandUndoCode = 252;

void wand_init();
void set_wand_tolerance(int32_t tolerance);
void set_wand_color_feather(int32_t feather);
void set_wand_antialias(bool on);
void set_wand_contiguous(bool on);
void wand_tolerance_changeproc();
void wand_feather_changeproc();
void update_wand_info();
void reset_wand_internals();
// Bleed and decay from the tolerance and feather (every option change runs it).
void compute_wand_bleed_and_decay();

// ---- The colour set ----
bool wand_c_in_set(uint32_t pixel);
// The mask byte a colour receives (255 - v, or v when subtracting).
uint8_t wand_map_cube_to_mask(uint32_t pixel);
void build_map_cube();

// ---- The click ----
// What the magic wand tool hands over from its document event: the document, the point in
// document pixels, the window point (only compared between drag steps) and the modifier flags.
struct WandEvent {
    canvas* doc = nullptr;
    int32_t h = 0, v = 0;
    Point window{0, 0};
    uint16_t modifiers = 0;
};
inline constexpr uint16_t kWandCommandKey = 0x100;
inline constexpr uint16_t kWandShiftKey = 0x200;

// Phase 1 press, 2 drag, 3 release; always 0.
int magic_wand_mouse_process(const WandEvent& event, short sel_style, bool new_sample, int phase);
// Playback of the down token: a new sample at (h, v) of the picture and the release; false when
// there is no document, no picture or the point lies outside it.
bool play_magic_wand_down(int32_t h, int32_t v);
// Playback of the options token.
// Playback of the options token; false (nothing changed) for values out of range.
bool play_magic_wand_options(int32_t tolerance, int32_t feather, int16_t flags, int16_t sel_style);
void antialias_mask_edge(Rect r);

// ---- Bit rows (most significant bit first) ----
void OR_bytes(const uint8_t* src, uint8_t* dst, int len);
void AND_bytes(const uint8_t* src, uint8_t* dst, int len);
void bit_shift_row(const uint8_t* src, uint8_t* dst, uint8_t* tmp, int len, int shift);
void bit_rotate_row(const uint8_t* src, uint8_t* dst, uint8_t* tmp, int len, int shift);
