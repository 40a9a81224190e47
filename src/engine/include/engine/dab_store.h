#pragma once
// Laying one prebuilt dab into a picture. Three levels chosen from the brush method: the store
// procedure walks the tiles under the dab, the store tile procedure makes the undo copies and
// calls the method's tile procedure, which clips the dab to the tile and hands it row by row to
// the span procedure (vector_procs.h). Also the services the stores share with plug-in brushes:
// the dab rectangle, the span walk, the grain lookup, the grain and clone offsets and the
// wrap-around aliases of pattern documents.
#include <cstdint>

#include "core/brush_state.h"
#include "core/qd_point.h"
#include "core/rect.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine/tile_walker.h"
#include "engine/vector_procs.h"

class picture;

// ---- Span walk and suite services ----
void get_pen_rect(const pen_header* dab, Point pixel, Rect* rect);

using PenRectProc = void (*)(Rect* clipped, Rect* relative, Point corner, short origin_column, short origin_row,
                             void* context);
using PenRowProc = void (*)(short row, void* context);
using PenSpanProc = void (*)(unsigned char* coverage, short count, short first_column, short row, void* context);
using PenThreadInit = void* (*)(void* data);
// Walks the rows of a dab placed with its centre on `pixel`, clipped to `clip`. With a thread
// initialiser the rows may be shared among threads (each with the context it returns).
int for_all_pen_spans(pen_header* dab, Point pixel, Rect* clip, void* data, PenRectProc rect_proc,
                      PenRowProc row_proc, PenSpanProc span_proc, PenThreadInit thread_init);

// Paper grain of `count` pixels of the picture painted into, after the grain offsets.
unsigned char* brush_get_grain(short column, short row, short count);
// One paper grain byte at a column and row wrapped into the paper (mapped strokes read it).
unsigned char grain_load_pixel(short x, short y);
void update_grain_offsets();
void update_clone_offsets(Point pixel, bool clone);
extern int32_t clone_following_amount;
extern uint32_t last_clone_jitter_time;

// Calls proc for the position and, on a pattern document, its eight wrap-around aliases.
using SymmetryProc = void (*)(picture* pic, Point pixel, int* position, void* context);
void enumerate_pattern_symmetries(picture* pic, Point pixel, int* position, void* context, SymmetryProc proc);
bool next_wrap_around_alias(short* index, Point* pixel, int* position, picture* pic);

// ---- Procedure slots ----
using DabStoreProc = StoreProc;
using DabTileProc = void (*)(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
extern DabTileProc tileproc;
extern DabTileProc impastotileproc;
extern VectorProc vectorproc;
extern VectorProc impastovectorproc;
extern DabStoreProc impastostoreproc;
// The store procedure in force (the host's slot).
DabStoreProc current_store_proc();
void install_store_proc(DabStoreProc proc);

// Clone buffers of the clone members.
extern Rect clone_rect;
extern uint32_t* clone_buf_org;
extern int clone_buf_org_width;
extern uint32_t* clone_buf_depth_org;
extern int clone_buf_depth_org_width;
extern int32_t z_average;

// The document's pixels (their top bytes are the selection) under count pixels of a row of the
// target, placed by the target's origin; 0xFF000000 where the document does not reach.
void selection_row(picture* target, int row, int column, int count, uint32_t* out);

// ---- Tile procedures ----
void regular_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void grain_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void regular_clone_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void grain_clone_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void regular_clone_depth_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void regular_mask_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void grain_mask_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void drop_clone_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
// Wet members: the destination is the wet layer's row (slot 2; slot 3, the digital-wet
// database, for the digital member) with the matching row of slot 1 (slot 0) beside it.
void grain_wet_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
void grain_digital_wet_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
// Erases colour (or transparency on a layer), then limits depth and removes digital-wet paint
// where those databases are present. Leaves vectorproc as it found it.
void eraser_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state);
// True when the eraser erases colour rather than a layer's transparency: painting the document
// itself, or transparency preserved.
bool eraser_keeps_transparency();

// ---- Store procedures ----
void pen_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void pen_mask_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void pen_depth_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void clone_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void clone_depth_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void wet_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void digital_wet_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void eraser_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void dirgrain_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
// The distortion methods: pixels under the dab pushed along the stroke (colour, or the depth
// layer's words for the twin).
void drop_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void drop_depth_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
// Stores that alter the pixels under the dab: grain-shaped noise, and streaks along the stroke
// from the picture's (or, cloning, the source's) pixels ahead and behind. No method chooses
// them; the three setters install them and clear the tile and span procedures.
void random_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void comb_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void clone_comb_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state);
void set_random_brush_type();
void set_comb_brush_type();
void set_clone_comb_brush_type();
void pen_store_tile_proc(contextinfo* context, tileinfo* tile);
void pen_mask_store_tile_proc(contextinfo* context, tileinfo* tile);
void pen_depth_store_tile_proc(contextinfo* context, tileinfo* tile);
void wet_store_tile_proc(contextinfo* context, tileinfo* tile);
void digital_wet_store_tile_proc(contextinfo* context, tileinfo* tile);
void eraser_store_tile_proc(contextinfo* context, tileinfo* tile);
// The 256 colours from the background colour (0) to the current colour (255) of the colorize
// methods, built in the state's table (made on first use).
void build_mask_table();
// Directional grain: the kernel in force and what it was built for.
extern int16_t grain_direction_kernel[9];
extern float installed_grain_direction;
extern float installed_grain_direction_amount;

// ---- Procedure choice ----
// Chooses the store, tile and span procedures of the current definition's method.
void set_pen_type();
// The location and colour modify procedures of the definition, the picture update procedure,
// and the current colour's notice that variability changed.
void set_standard_store_level_procs();
// The dab transform of the definition's base angle and thinness.
extern int32_t pdef_forwards[4];
extern int32_t pdef_backwards[4];
void update_transform();
// True while the method's colour chain is not built yet and lays nothing.
bool pen_type_paints_nothing(int pen_type);
