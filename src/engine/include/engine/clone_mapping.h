#pragma once
// The clone mapping: from a destination position of the document to its position on the clone
// source, rebuilt from the host's clone points whenever they change. Offset, similarity, scale,
// rotation, mirror, affine, bilinear and perspective forms; single points in three coordinate
// forms, spans of clone pixels, and the warp procedures the clone span procedures run first.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"
#include "engine/vector_procs.h"

class picture_database;

// a, b, c, d, e, f: source x = a x + c y + e, source y = b x + d y + f (pixels).
extern double clone_lxf[6];
// Destination and source coefficient sets of the quadrilateral forms (8 bilinear or 9
// perspective doubles).
extern double coef1[9];
extern double coef2[9];
extern int bilinear_ccw;
// The warp procedure in force, or null; set by the procedure choice for the clone methods.
extern VectorProc warpproc;

void refigure_clone_mapping();
void set_identity_mapping();

void map_clone_fixed(const int* in, int* out);
void map_clone_point(const Point* in, Point* out);
void map_clone_short(short h, short v, Point* out);
void map_clone_short_short(short h, short v, short* out_h, short* out_v);

void get_affine_clone_span(short x, short y, short count, unsigned* out);
void get_bilinear_clone_span(short x, short y, short count, unsigned* out);
void get_perspective_clone_span(short x, short y, short count, unsigned* out);

// Clone source pixels for a run of destination pixels at (row, column): the source's own pixels
// (the paper colour of a document source, else all bits, where it has none), the same with
// black where it has none, and the composited document for a document source (the run already
// offset by the caller; positions off the source are left alone). Transformed clone types
// resample the source over the document's paper. Nothing is written without a clone source.
void clone_get(short row, short column, short count, unsigned* pixels);
void clone_get_lum(short row, short column, short count, unsigned* pixels);
void clone_get_composited(short row, short column, short count, unsigned* pixels);

void affine_warpproc(VectorBrushMessage* message, BrushStateRec* state);
void bilinear_warpproc(VectorBrushMessage* message, BrushStateRec* state);
void perspective_warpproc(VectorBrushMessage* message, BrushStateRec* state);

// Rectangle transfers that do nothing unless r lies inside the database's picture.
void pb_get_rect(picture_database& db, Rect* r, unsigned* pixels);
void pb_put_rect(picture_database& db, Rect* r, unsigned* pixels);
