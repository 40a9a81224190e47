#pragma once
// Double-precision plane mappings for the clone mapping: 3 x 3 matrices acting on row vectors
// [x y 1] (row-major, M[r][c] at 3r + c), the affine map through three point pairs, the bilinear
// and projective maps of the unit square onto a quadrilateral (corners 0 to 3 at (0,0), (1,0),
// (1,1), (0,1)) and their inverses, quadrilateral-to-quadrilateral compositions (plain or
// periodic), orientation and polygon centroid. Nothing here keeps state or allocates; every
// map may write its output over its input.
#include <cstdint>

void mat_mul3(double* out, const double* A, const double* B);
void vec_mul3(double* out, const double* v, const double* M);
void show_mat3(const double* M);
void invert_affine_mat(const double* M, double* out);
void mat_find_affine_map(const double* P, const double* Q, double* out);
void find_affine_map(double x0, double y0, double x1, double y1, double x2, double y2, double p0, double q0,
                     double p1, double q1, double p2, double q2, double* out);

// The six-double affine form a, b, c, d, e, f: x' = a x + c y + e, y' = b x + d y + f.
int lxf_x(int x, int y, const double* form);
int lxf_y(int x, int y, const double* form);
short lxf_x_short(short x, short y, const double* form);
short lxf_y_short(short x, short y, const double* form);

void setup_bilinear_quad_mapping(const double* quad, double* coef);
void map_bilinear_square_to_quad(const double* uv, double* xy, const double* coef);
void map_bilinear_quad_to_square(const double* xy, double* uv, const double* coef, int ccw);
void setup_perspective_square_to_quad_mapping(const double* quad, double* M);
void setup_perspective_quad_to_square_mapping(const double* quad, double* M);
void map_3x3_norm(const double* in, double* out, const double* M);

void bilinear_quad_map(const double* coefDest, const double* coefSrc, const double* in, double* out, int ccw);
void perspective_quad_map(const double* Mdest, const double* Msrc, const double* in, double* out);
void bilinear_quad_wrap_map(const double* coefDest, const double* coefSrc, const double* in, double* out, int ccw);
void perspective_quad_wrap_map(const double* Mdest, const double* Msrc, const double* in, double* out);
void single_bilinear_quad_map(const double* quadDest, const double* quadSrc, const double* in, double* out, int ccw);
void single_bilinear_quad_wrap_map(const double* quadDest, const double* quadSrc, const double* in, double* out,
                                   int ccw);
void single_perspective_quad_map(const double* quadDest, const double* quadSrc, const double* in, double* out);
void single_perspective_quad_wrap_map(const double* quadDest, const double* quadSrc, const double* in, double* out);

int is_bilinear_ccw(const double* quad);
// 0 with the centroid and signed area; 1 when n < 3 (nothing written); 2 when the area is zero
// (only the area written).
int poly_centroid(const double* xy, int n, double* cx, double* cy, double* area);

// The wrapped square parameter: t - floor(t), lifted by 1 if still below 0, so it lies in [0, 1).
double wrap_unit(double t);
