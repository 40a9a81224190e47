#pragma once
// Thin antialiased lines of one colour drawn into a 32-bit view: one pixel thick across the
// line, coverage in 16.16 per column (lines nearer the horizontal) or per row, the colour
// blended into red, green and blue with the transparency byte left alone. The segment's
// starting end joins smoothly onto a previous segment; its other end is cut plainly.
#include "core/pixel_view.h"
#include "core/rect.h"

class CAALine {
public:
    CAALine() = default;

    // Draws from (x0, y0) to (x1, y1) in the target's pixel coordinates with the colour's red,
    // green and blue (top byte ignored). strength is a coverage factor in 16.16 (65,536 and
    // above: full). Nothing is drawn without a target or clip, or for strength <= 0.
    void LineTo(float x0, float y0, float x1, float y1, float strength, unsigned int colour);
    // Clips the segment against clip grown by 2 pixels on every side, moving the line
    // parameters t0, t1 along; false when nothing is left.
    bool Clip(float& x0, float& y0, float& t0, float& x1, float& y1, float& t1);
    // x0 < x1 and |x1 - x0| > |y1 - y0|; forward when (x0, y0) is the starting point.
    void HorizInner(float x0, float y0, float x1, float y1, float strength, unsigned int colour, bool forward);
    // y0 < y1 and |y1 - y0| >= |x1 - x0|, with x and y exchanged.
    void VertInner(float x0, float y0, float x1, float y1, float strength, unsigned int colour, bool forward);

    CRect* clip = nullptr;      // the only pixels that may change (right and bottom exclusive)
    CPicture* target = nullptr; // the view drawn into
};
