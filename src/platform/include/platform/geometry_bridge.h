#pragma once
// Bridges between the program's geometry (origin top left, y growing downwards; Rect is x, y,
// width, height with y the top edge) and the window system's (origin bottom left, y upwards,
// double-precision origin and size). Every flip uses only the height of a reference frame, never
// its origin, except where a rule says "measured from the frame's top edge".
#include <cstddef>

#include "platform/cg_geometry.h"
#include "platform/color_value.h"
#include "platform/screen_rect.h"

// Program rectangle (x, H - height - y, width, height) of a window-system one, each truncated
// toward zero; H is frame's height.
Vimbo::Tessary::Utility::Rect VimboRectFromNSRect(CGRect rect, CGRect frame);
// Window-system rectangle with origin (x, H - height - y) and size (width, height).
CGRect VimboMakeNSRect(int x, int y, int width, int height, CGRect frame);
// Program point (x, H - y), each truncated toward zero.
Vimbo::Tessary::Utility::Point VimboPointFromNSPoint(CGPoint point, CGRect frame);
// Window-system point (x, H - y).
CGPoint VimboMakeNSPoint(int x, int y, CGRect frame);

namespace Vimbo::Tessary::Utility {

// (x, F.y + F.height - y), truncated: a point measured down from the top edge of the frame F (a
// screen's visible area), where the flips above measure from its height alone.
Point PointRelativeToFrameTop(CGPoint point, CGRect frame);

// The window-system point (round(x), round(P.height - y)) against the primary screen's full frame
// P, rounding half away from zero.
CGPoint PointRelativeToPrimaryScreen(double x, double y, CGRect primaryFrame);

// The window system's point-in-rectangle rule: left and bottom edges inside, right and top edges
// outside; an empty rectangle holds nothing.
bool NSPointInRect(CGPoint point, CGRect rect);

// A point in global screen coordinates as a program point on the screen that holds it: the first
// of the visible frames that holds the point once its height is increased by its origin's y; the
// answer is (x, T - y) truncated, T being that enlarged height (the visible area's top edge).
// False, with the point untouched, when no screen holds it.
bool PointFromGlobalPoint(CGPoint point, CGRect const* visibleFrames, size_t count, Point& out);

// A colour for the window system's device RGB space: each byte divided by 255 in single precision.
struct DeviceRGBColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};
DeviceRGBColor ToDeviceRGBColor(Color const& colour);

}  // namespace Vimbo::Tessary::Utility
