#pragma once
// Small rasters kept in single memory blocks: brush cursors and dabs, previews, ramp icons,
// patterns and scratch copies. A `pic` is a handle to an 8-byte rectangle header (top, left,
// bottom, right as 16-bit values; every creator writes top = left = 0) followed by 32-bit
// pixels row by row; a `pic8` is the same with 8-bit values. Rectangles given to the blits and
// fills are in the map's own coordinates.
#include <cstdint>

#include "core/rect.h"
#include "raster/picture_database.h"

class CPicture;
class picture;

using pic = char**;
using pic8 = char**;

// A row traversal: the next row's first pixel and the pixels per row.
struct pic_trav_rec {
    unsigned* next;
    int16_t count;
};

// The single reusable scratch map of quick_make_new_pic.
extern pic quick_pic;
extern uint8_t quick_pic_in_use;
extern int32_t max_quick_pic;

// Creation (null when the engine cannot make room or the allocation fails, or for a negative
// size). make_new_pic leaves the pixels uncleared; make_new_pic8 clears them.
pic make_new_pic(short rows, short columns);
pic8 make_new_pic8(short rows, short columns);
pic quick_make_new_pic(short rows, short columns);
void dispose_quick_pic();
// A new map of the size with the contents resampled, the same handle for the same size, null on
// failure. The old map is not freed.
pic resize_pic(pic p, short rows, short columns);
// Maps always stay in memory here: true for a live handle.
bool load_pic(pic p);
// Frees a map made by the creators (not the scratch map); null is ignored.
void dispose_pic(pic p);

// Size of a map from its header (0 for a null handle or block).
int pic_height(pic p);
int pic_width(pic p);
unsigned* pic_pixels(pic p);
uint8_t* pic8_values(pic8 p);

// Copies from pictures, over the picture's bounds.
pic buffer_to_pic(picture* p);
pic8 mask_to_pic8(picture* p);
pic current_pattern_to_pic();

// Blits from map to map. Nothing happens unless both maps exist, both rectangles are valid for
// their maps, have the same size and are not empty.
void unmasked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2);
void unmasked_pic8_to_pic8_general(pic8 src, Rect* r, pic8 dst, Rect* r2);
void masked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2);
void ghosted_unmasked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2, int ghost);
void ghosted_masked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2, int ghost);
void shadow_to_pic_general(pic8 src, Rect* r, pic dst, Rect* r2, int strength);

// Fills.
void fill_pic_rect(pic p, Rect* r, unsigned value);
void transparent_fill_pic_rect(pic p, Rect* r, unsigned colour, int amount);
void fill_pic_with_pic_pattern(pic dst, short h_offset, short v_offset, pic pattern);
void fill_pic_with_pic8_pattern(pic dst, short h_offset, short v_offset, pic8 pattern);

void get_rect_from_pic(pic p, Rect* r);
void remove_mask_from_pic(pic src, Rect* r, pic dst, Rect* r2);
// Makes `view` a non-owning view of the map's pixels.
void pic_to_CPicture(pic p, CPicture& view);

// Row traversal of the resampler: copy `count` values and advance; 0 always.
int16_t getpicscan(pic_trav_rec* t, unsigned* row);
int16_t putpicscan(pic_trav_rec* t, unsigned* row);

// The user-interface framework's background colour.
uint32_t GetBackgroundColor();

// ---- Services of later subsystems ----
// A row procedure of the resampler: reads or takes the next row through its context.
using ResampleScanProc = int16_t (*)(void* context, unsigned* row);
using ResizePicProc = int16_t (*)(bool bicubic, int old_rows, int old_columns, int new_rows, int new_columns,
                                  ResampleScanProc get, void* get_context, ResampleScanProc put, void* put_context,
                                  bool abortable, tile_data_type type, double minimum, double maximum);

struct PixmapServices {
    // The resampling engine (default: nearest-pixel resampling of packed pixels, streaming each
    // source row once in order; 1 for any other data type).
    ResizePicProc resizepic = nullptr;
    // The framework's background colour (default: white).
    uint32_t (*background_color)() = nullptr;
};
void SetPixmapServices(const PixmapServices& services);
const PixmapServices& GetPixmapServices();
// The default resampler, exposed for tests.
int16_t nearest_resizepic(bool bicubic, int old_rows, int old_columns, int new_rows, int new_columns,
                          ResampleScanProc get, void* get_context, ResampleScanProc put, void* put_context,
                          bool abortable, tile_data_type type, double minimum, double maximum);
