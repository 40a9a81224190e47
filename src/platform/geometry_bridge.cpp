#include "platform/geometry_bridge.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero into 32 bits. Window-system values come from outside the program, so NaN
// gives 0 and values past the range stop at its ends instead of reaching an undefined conversion.
int32_t toInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

Vimbo::Tessary::Utility::Rect VimboRectFromNSRect(CGRect rect, CGRect frame) {
    Vimbo::Tessary::Utility::Rect r;
    r.x = toInt(rect.origin.x);
    r.y = toInt(frame.size.height - rect.size.height - rect.origin.y);
    r.width = toInt(rect.size.width);
    r.height = toInt(rect.size.height);
    return r;
}

CGRect VimboMakeNSRect(int x, int y, int width, int height, CGRect frame) {
    CGRect r;
    r.origin.x = x;
    r.origin.y = frame.size.height - static_cast<double>(height) - static_cast<double>(y);
    r.size.width = width;
    r.size.height = height;
    return r;
}

Vimbo::Tessary::Utility::Point VimboPointFromNSPoint(CGPoint point, CGRect frame) {
    Vimbo::Tessary::Utility::Point p;
    p.x = toInt(point.x);
    p.y = toInt(frame.size.height - point.y);
    return p;
}

CGPoint VimboMakeNSPoint(int x, int y, CGRect frame) {
    CGPoint p;
    p.x = x;
    p.y = frame.size.height - static_cast<double>(y);
    return p;
}

namespace Vimbo::Tessary::Utility {

Point PointRelativeToFrameTop(CGPoint point, CGRect frame) {
    Point p;
    p.x = toInt(point.x);
    p.y = toInt(frame.origin.y + frame.size.height - point.y);
    return p;
}

CGPoint PointRelativeToPrimaryScreen(double x, double y, CGRect primaryFrame) {
    // std::round rounds half away from zero.
    return CGPoint{std::round(x), std::round(primaryFrame.size.height - y)};
}

bool NSPointInRect(CGPoint point, CGRect rect) {
    return point.x >= rect.origin.x && point.y >= rect.origin.y && point.x < rect.origin.x + rect.size.width &&
           point.y < rect.origin.y + rect.size.height;
}

bool PointFromGlobalPoint(CGPoint point, CGRect const* visibleFrames, size_t count, Point& out) {
    if (!visibleFrames) return false;
    for (size_t i = 0; i < count; ++i) {
        CGRect area = visibleFrames[i];
        area.size.height += area.origin.y;
        if (!NSPointInRect(point, area)) continue;
        out.x = toInt(point.x);
        out.y = toInt(area.size.height - point.y);
        return true;
    }
    return false;
}

DeviceRGBColor ToDeviceRGBColor(Color const& colour) {
    return DeviceRGBColor{colour.R / 255.0f, colour.G / 255.0f, colour.B / 255.0f, colour.A / 255.0f};
}

}  // namespace Vimbo::Tessary::Utility
