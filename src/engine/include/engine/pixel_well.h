#pragma once
// The two-dimensional paint load of smeary brushes: one pixel of paint for every position of
// the well rectangle around the dab's hot spot, one well per stroke copy. The brush picks the
// picture under it up into the well, lays the well down through the clone tile procedures, and
// is refreshed towards the current colour (or the clone source) by its resaturation.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"
#include "engine/brush_records.h"
#include "engine/pen_set.h"

// The part of each well that holds the latest paint, relative to the hot spot.
extern Rect last_wellbuf_rect[kStrokeCopies];
// The dropper's loading point of multi-colour brushes.
extern Point multicol_source;
extern bool multicol_source_valid;

// A pixel well replaces the single-colour well: cloning methods or a two-dimensional-well
// brush, with a resaturation other than 1.
bool use_pixel_well();
// The depth twin: a depth layer in use, plough, the depth drawing bit, not a watercolour layer.
bool use_pixel_well_depth();
bool use_multi_color_loading();
void multi_color_loading_setup(Point where);
bool use_deformable_brush();

// Fills the wells of every stroke copy at a stroke's first point (sub_x, sub_y: 16.16
// fractions of a pixel), or well k alone at p.
void pixel_well_init(Point start, int sub_x, int sub_y);
void pixel_well_init(int copy, Point p);
// Fills one well from the picture around p; scratch holds one well row.
void load_buffer_with_canvas_data(Point p, uint32_t* well, uint32_t* scratch, const Rect* well_rect,
                                  Rect* last_rect);

// Before a dab of copy k: expand the well to the dab, pick up the picture under the dab and
// resaturate; after it: bleed the well towards what was picked up.
void pixel_well_preproc(int copy, Point where, pen_header* dab);
bool check_expand_2d_well(pen_header* dab, uint32_t* well, const Rect* well_rect, const Rect* last_rect);
void buffer_preproc(Point where, pen_header* dab, uint32_t* well, uint32_t* pickup, const Rect* well_rect);
void pixel_well_postproc(int copy, Point where, pen_header* dab);

// Reflects (x + dx, y + dy) across the line through the centre at `angle` from the vertical;
// x and y receive the result less dx and dy. Layer positions are reflected in document space.
void mirror_point(double& x, double& y, double dx, double dy, double angle, const double* centre);

// Depth wells, the impasto twin: one field of depth words per stroke copy over the same well
// rectangle. Filled at a stroke's first point (every copy, or copy k alone at p); before a dab
// the well is expanded, raised by the dab's depth, smoothed along the motion since the copy's
// previous dab and the depth under the dab is picked up; after it the well ploughs towards
// what was picked up by the brush's "plow".
extern bool pixel_well_depth_new[kStrokeCopies];
extern Point pixel_well_depth_lastpt[kStrokeCopies];
void pixel_well_depth_init(Point start, int sub_x, int sub_y);
void pixel_well_depth_init(int copy, Point p);
void pixel_well_depth_preproc(int copy, Point where, pen_header* dab);
void pixel_well_depth_postproc(int copy, Point where, pen_header* dab);
// The depth well's own arithmetic: count words of one well row raised (or dug, or moved towards
// the flat level) by the dab's depth; the rows x columns area at origin blended towards the
// average depth along the motion (dv, dh) by the brush's "smoothing".
void process_depth_well_resat(uint32_t* row, short row_number, short unused, short count);
void process_depth_well_smoothing(short copy, uint32_t* origin, short rows, short columns, short dv, short dh);
