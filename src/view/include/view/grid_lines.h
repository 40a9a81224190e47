#pragma once
// The line overlays that belong to the picture rather than to a tool: the grid (lines, dots or
// its perspective form) and the symmetry planes, given in picture coordinates, mapped through
// the view transform and drawn antialiased, one window pixel wide, into each finished span.
#include <cstdint>

#include "core/aaline.h"
#include "core/rect.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

class EditArea;

// What every line procedure draws through: the area, the span's window top and left, and the
// line rasteriser bound to the span's pixels.
struct GridLineContext {
    const EditArea* area = nullptr;
    int16_t top = 0, left = 0;
    CAALine line;
};

// Draws the grid and the symmetry planes into one span of `spanRect` (window coordinates).
void render_grid(EditArea& area, uint32_t* spanBuffer, const ::Rect& spanRect);
// Every overlay line inside a picture rectangle, each handed to `proc`.
void enumerate_grid_lines(const EditArea& area, void* context, ::Rect& pictureRect, GridLineProc proc);
void enumerate_perspective_grid_lines(const EditArea& area, void* context, GridLineProc proc);
void draw_symmetry_planes(const EditArea& area, void* context, GridLineProc proc);
// The 16.16 mapping, and the double-precision one for the long lines.
void render_line_proc(void* context, int* p0, int* p1, unsigned colour, int width);
void render_line_proc_prgrid(void* context, int* p0, int* p1, unsigned colour, int width);

}  // namespace Vimbo::Tessary::Document
