#pragma once
// The entry path: one application-wide path that the freehand tools fill point by point while
// the pen is down (at most 5,000 points, each with a pressure and a line flag), and the naming of
// new paths.
#include <cstdint>
#include <string>

struct frisket;
struct frisket_point;
class canvas;

inline constexpr int kEntryFrisketPoints = 5000;

extern frisket* entry_frisket;
extern int32_t* entry_frisket_pressure;
extern uint8_t* entry_frisket_lines;
// The next free entry of each block while a path is entered (null before the first point).
extern frisket_point* frisket_ptr;
extern int32_t* frisket_pressure_ptr;
extern uint8_t* frisket_lines_ptr;
extern int16_t frisket_ord;

// Start-up: the entry path and its blocks; false when memory ran out.
bool frisket_init();
void frisket_term();
// Empties the entry path and gives it the next default name.
void entry_frisket_init();
// The next default path name ("Path 3"), counting frisket_ord up.
std::string next_frisket_name();
// The first and each further point, in 16.16 window coordinates of the document's edit area;
// points after the 5,000th are ignored.
void frisket_first_point_pressure(canvas* doc, const int32_t* window_point, int32_t pressure, bool);
void frisket_next_point_pressure(canvas* doc, const int32_t* window_point, int32_t pressure, bool is_line);
// Marks the last two entered points (the only one, when there is one) as line points.
void frisket_last_point_mark_line();
// Invalidates 16.16 picture bounds (x-min, y-min, x-max, y-max) in the window and the picture.
void inval_bounds(canvas* doc, const int32_t* bounds);
