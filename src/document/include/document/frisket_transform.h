#pragma once
// Point transforms of selection paths. Each point function rewrites one 16.16 point (x, y) in
// place from the parameters in the globals below; the path functions walk one path (its points
// with the closing repeat, its control points, its holes; a group's members), the queue functions
// store their parameters first. Products of 16.16 values are taken in double precision and
// truncated toward zero one by one. Main thread only.
#include <cstdint>

struct queue;
struct frisket;

using frisket_point_fn = void (*)(int32_t* point);

extern int32_t trans_delta[2];
extern int32_t oldcenter[2], newcenter[2], x_factor, y_factor;
extern int32_t ff_axis;
extern bool ff_horizontal;
extern int32_t rot_anchor[2], rot_matrix[4];
extern int32_t frisket_oldcenter_x, frisket_oldcenter_y, frisket_center_x, frisket_center_y;
extern int32_t frisket_xx, frisket_yx, frisket_xy, frisket_yy;
extern bool skew_x_apply;
extern int32_t skew_anchor[2], skew_x_factor, skew_y_factor;
extern bool mag_x_apply, mag_y_apply;
extern int32_t mag_anchor[2], mag_x_factor, mag_y_factor;

void te_point(int32_t* p);
void sf_point(int32_t* p);
void flip_point(int32_t* p);
void re_point(int32_t* p);
void ro_pt(int32_t* p);
void sk_point(int32_t* p);
void me_point(int32_t* p);
void me_point_constrained(int32_t* p);

// Applies `fn` to every point of the path as described above; bounds and flags are untouched.
void process_frisket(frisket* f, frisket_point_fn fn);

// Bounds shifted by the delta; the representative flag stays.
void translate_frisket(frisket* f, const int32_t* delta);
// These clear the representative flag and recompute the bounds.
void trans_frisket(frisket* f);
void rotate_frisket2(frisket* f);
void skew_frisket(frisket* f);
void magnify_frisket(frisket* f);
void magnify_frisket_constrained(frisket* f);

void scale_frisket_queue(queue* list, const int32_t* old_center, int32_t xfactor, int32_t yfactor, const int32_t* new_center);
void flip_frisket_queue(queue* list, int32_t axis, bool horizontal);
// With the parameters of ro_pt already stored; bounds are left to the caller.
void rotate_frisket_queue(queue* list);
