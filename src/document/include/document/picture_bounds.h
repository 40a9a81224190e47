#pragma once
// Where a raster item's pixels are, the tile-rounded border of floating layers, fills and
// copies of rectangles, and the view's rectangle helpers.
#include <cstdint>

#include "core/rect.h"

class ITileControl;
class canvas;
class layer;
class picture;
class picture_database;

// Tile rows and columns (inclusive) holding content of the picture's colour, depth or second wet
// database; false when there is none.
bool find_layer_tile_bounds(picture* p, int* top, int* left, int* bottom, int* right);
// Narrows `rect` to the content of the database (mask 0xFF000000: transparency only; -1: whole
// values); false, with `rect` untouched, when nothing differs from the background.
bool find_database_bounds(const picture_database& db, Rect* rect, uint32_t mask);
bool process_const_tile_bounds(uint32_t background, uint32_t mask, const ITileControl* slot, int side, uint8_t* edge,
                               bool* found);
void recompute_mask_bounds(layer* l, bool keep_cover);
void normalize_layer_border(layer* l);
void normalize_orphan_layer_border(layer* l, int16_t doc_height, int16_t doc_width);
// 0 when the row buffer cannot be allocated.
int fill_picture_rect(picture* p, Rect rect, uint32_t colour, bool replace_alpha, bool progress);
void blit_pd(Rect rect, int16_t dest_left, int16_t dest_top, uint32_t mask, picture* source, picture* destination);
void gray_border(picture* p);
void inval_picture_rect(canvas* doc, const Rect* rect);
void adjust_rect_for_areaav(Rect* rect, int32_t zoom);
void create_ghost_info(canvas* doc);
void destroy_ghost_info(canvas* doc);
