#pragma once
// The Bezier form of selection paths: a closed chain of cubic segments in the control point
// records, flattened into the polygon, fitted from the polygon (keeping corners and straight
// stretches), and the geometric questions that need it. Main thread only: the fitting and the
// evaluator work in single global areas.
#include <cstdint>
#include <vector>

#include "core/qd_point.h"
#include "core/rect.h"
#include "document/frisket.h"

class picture;

// The kind of the records made here, and of a terminal point.
inline constexpr int32_t kBezierPointKind = 0x10000;
inline constexpr int32_t kTerminalPointKind = 0;
// Flattening tolerance: a quarter pixel.
inline constexpr int32_t kBezierTolerance = 0x4000;

// ---- The cubic evaluator ----
// `bezeval` leaves the polyline of one cubic (16.16 points, both ends included) in `bezarray`,
// `bezcount` points, every point within `tolerance` of the curve.
extern std::vector<frisket_point> bezarray;
extern int16_t bezcount;
bool init_bez();
void lock_bez();
void unlock_bez();
void bezeval(const int32_t* p0, const int32_t* c1, const int32_t* c2, const int32_t* p3, int32_t tolerance);

// ---- The fitting's working records ----
struct save_point_bezier {
    double x = 0, y = 0;
    double length = 0;  // to the next point; the weight after the tangents are made
    double bend = 0;
    double in_dx = 0, in_dy = 0;
    double out_dx = 0, out_dy = 0;
    uint8_t corner = 0;
    uint8_t line_after = 0;
};

// The fitting's globals, in a namespace of their own (other modules have an `npoints`).
namespace bezier_fit {
extern save_point_bezier* points;  // null outside a fitting
extern int16_t npoints;
}  // namespace bezier_fit
extern uint8_t fbez_data_loss;

// ---- Conversions ----
void bezier_to_frisket(frisket* f);
void bezier_segments(frisket* f, void (*piece)(int* a, int* b, short j));
bool point_inside_bezier(frisket* f, int* point);
void bezier_frisket_bounds(frisket* f, int* bounds);
// The window rectangle of the path's control polygon through a picture-to-window conversion of
// 16.16 points, grown by 4 pixels; false when a rectangle was made, true when not.
using FixedToWindow = Point (*)(int32_t x, int32_t y, void* context);
bool bezier_frisket_rect(FixedToWindow to_window, void* context, frisket* f, Rect* out);
void frisket_to_bezier(frisket* f, picture* p, bool strict);
void convert_to_splines(frisket* f, save_point_bezier* P, short n, bool unused, picture* p);
void makeline(frisket* f, short k);
void makespline(frisket* f, short a, short b);
int make_terminal_point(frisket* f, short k);
void set_control_points(frisket* f, short on);
