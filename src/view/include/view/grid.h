#pragma once
// The grid: one set of settings for the whole program (not per document) for the overlay grid
// drawn over every view (lines, lines of one direction, or dots, and a perspective form), the
// snapping of points to it, and the grid paper effect's parameters. Drawing it into the view's
// spans is grid_lines.h.
#include <cstdint>

#include "core/qd_point.h"

// Grid shown (false at start) and snap to grid (true at start); not part of the stored record.
extern bool grid_tracing;
extern bool grid_snapping;

namespace Vimbo::Tessary::Effects {

enum GridKind : int16_t { kGridRectangle = 1, kGridVerticalLines = 2, kGridHorizontalLines = 3, kGridDots = 4 };

// The stored record: 68 bytes in this order (big-endian in the preset store).
struct grid_def {
    float horizontal_offset = 0.0f;
    float vertical_offset = 0.0f;
    float horizontal_spacing = 12.0f;
    float vertical_spacing = 12.0f;
    float line_thickness = 1.0f;
    uint32_t line_colour = 0x008080FF;
    uint32_t paper_colour = 0x00FFFFFF;
    int16_t kind = kGridRectangle;
    int16_t horizontal_spacing_unit = 1;
    int16_t vertical_spacing_unit = 1;
    int16_t line_thickness_unit = 1;
    uint8_t transparent_paper = 0;
    uint8_t perspective = 0;
    Point vanishing_point{100, 400};  // v, h
    Point edge_point{400, 100};
    uint8_t horizontal_lines_shown = 1;
    uint8_t vertical_lines_shown = 1;
    uint8_t horizon_shown = 0;
    uint8_t pad = 0;
    uint16_t perspective_spacing = 100;
    uint32_t horizontal_line_colour = 0x008080FF;
    uint32_t vertical_line_colour = 0x008000FF;
    uint8_t reserved_a[2] = {6, 255};
    int16_t reset_positions = 1;
    uint32_t reserved_b = 1;
};

inline constexpr int kGridRecordBytes = 68;
// Preset type and name of the stored grid.
inline constexpr unsigned int kGridPresetType = 0x47525354;  // 'GRST'
inline constexpr const char* kGridPresetName = "CurrentGrid";

// The one record (the same instance for reading and for changing).
const grid_def& global_grid_read();
grid_def& global_grid_data();

// The record as stored and back (68 bytes, big-endian fields).
void pack_grid(const grid_def& grid, unsigned char out[kGridRecordBytes]);
void unpack_grid(const unsigned char in[kGridRecordBytes], grid_def& grid);

}  // namespace Vimbo::Tessary::Effects

bool is_grid_enabled();
// The perspective form is on when the perspective field and grid shown are both set.
bool get_perspective_grid_on();
// A perspective point as one value: v in the low 16 bits, h in the high 16 bits.
int32_t get_grid_vanish();
int32_t get_grid_edges();
// The perspective spacing in 16.16.
int32_t grid_spacing_value();
uint32_t get_horizontal_grid_color();
uint32_t get_vertical_grid_color();
bool get_horizontal_grid_visible();
bool get_vertical_grid_visible();

// Moves a 16.16 point (x, then y) to the nearest grid line in each direction the grid's kind
// has, when the grid is shown and snapping is on.
void snap_point_to_grid(int* point);

// The record as the "CurrentGrid" preset, replaced without asking; read back at start.
void save_grid_settings();
void restore_grid_settings();

// ---- Changes: each redraws and pushes the new state to the menus and the perspective bar ----
// Update categories the grid refreshes.
inline constexpr short kGridSpacingCategory = 386;
inline constexpr short kVerticalGridShownCategory = 352;
inline constexpr short kHorizontalGridShownCategory = 353;
inline constexpr short kVerticalGridColourCategory = 354;
inline constexpr short kHorizontalGridColourCategory = 355;
// The perspective-grid tool, selected when the perspective grid is shown.
inline constexpr int kPerspectiveGridToolId = 25;

// Perspective grid to plain grid, plain grid to none and back (nothing without a current view).
void toggle_grid();
void set_perspective_grid_on(bool on);
void toggle_perspective_grid();
void toggle_snap_to_grid();
// True when the point changed.
bool set_grid_vanish(Point point);
bool set_grid_edges(Point point);
// The perspective spacing from a 16.16 value, rounded to whole pixels; the slider form reads the
// slot grid_spacing_stuffer gives the slider.
void grid_spacing_changeproc(int value16_16);
void grid_spacing_changeproc();
int32_t* grid_spacing_stuffer(void* slider);
void set_horizontal_grid_color(unsigned colour);
void set_vertical_grid_color(unsigned colour);
void set_horizontal_grid_visible(bool visible);
void set_vertical_grid_visible(bool visible);
void toggle_horizontal_grid_visible();
void toggle_vertical_grid_visible();

// The controls brought up to date without a change.
void update_grid_vanish();
void update_grid_edges();
void update_grid_spacing(bool force);
void update_horizontal_grid_color();
void update_vertical_grid_color();
void PB_update_grid_controls();

// The menu commands of the perspective grid: visibility from the control's value when it has
// one, else toggled; the colours, visibility and spacing back to their defaults; the two points
// put back at the next drawing.
void toggle_show_vertical_grid(const bool* controlValue);
void toggle_show_horizontal_grid(const bool* controlValue);
void reset_perspective_grid();
void reset_grid_position();
