#pragma once
// Float geometry of the overlay drawing layer: points, sizes, rectangles and cubic curves in
// window coordinates of the edit area (origin top left, y down, one unit per screen pixel), with
// the rectangle helpers the display cache keeps its dirty areas with. Plain values.
#include "core/qd_point.h"
#include "core/rect.h"
#include "platform/screen_rect.h"

namespace Vimbo::Neutral {

inline constexpr float kGeometryTolerance = 0.0001f;

struct QNPoint {
    float x, y;
    QNPoint() = default;
    constexpr QNPoint(float x_, float y_) : x(x_), y(y_) {}
    QNPoint(const Tessary::Utility::Point& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
    QNPoint(const ::Point& p) : x(p.h), y(p.v) {}
    operator Tessary::Utility::Point() const;
    operator ::Point() const;
    bool operator==(const QNPoint& o) const;
    bool operator!=(const QNPoint& o) const { return !(*this == o); }
    static const QNPoint ZeroPoint;
};

struct QNRect;

struct QNSize {
    float width, height;
    QNSize() = default;
    constexpr QNSize(float w, float h) : width(w), height(h) {}
    QNSize(const Tessary::Utility::Size& s)
        : width(static_cast<float>(s.width)), height(static_cast<float>(s.height)) {}
    operator Tessary::Utility::Size() const;
    bool operator==(const QNSize& o) const;
    bool operator!=(const QNSize& o) const { return !(*this == o); }
    // Top-left coordinates into the bottom-left coordinates of a surface of this size: the
    // mirrored pixel row of a point, the mirrored span of a rectangle.
    QNPoint flip(const QNPoint& p) const { return QNPoint(p.x, height - p.y - 1); }
    QNRect flip(const QNRect& r) const;
    static const QNSize ZeroSize;
};

struct QNRect {
    QNPoint origin;
    QNSize size;
    QNRect() = default;
    constexpr QNRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr QNRect(QNPoint o, QNSize s) : origin(o), size(s) {}
    // Centred on the pixel `p` when `centred` (a 5 x 5 rectangle on (10, 10) starts at (8, 8)).
    QNRect(QNPoint p, QNSize s, bool centred);
    QNRect(const Tessary::Utility::Rect& r);
    QNRect(const ::Rect& r);
    operator Tessary::Utility::Rect() const;
    operator ::Rect() const;

    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    bool IntersectsWith(const QNRect& r) const;
    QNRect expand(float dx, float dy) const;
    QNRect unionDelta(float dx, float dy) const;
    QNRect clipRect(const QNRect& r) const;
    // The same whole pixels with a positive extent.
    QNRect Normalize() const;
    QNRect unionRect(const QNRect& r) const;
    // Grown, pixel-inclusively, to hold every point.
    QNRect unionRectPointList(const QNPoint* points, int count) const;
    // The strip left stale when the contents move by -dx (or -dy).
    QNRect MakeHScrollDirtyRect(float dx) const;
    QNRect MakeVScrollDirtyRect(float dy) const;
    // The parts of this rectangle outside `inner` (up to four bands); returns their count.
    int GenerateEdgeRects(const QNRect& inner, QNRect out[4]) const;
    static const QNRect ZeroRect;
};

struct QNCurve {
    QNPoint start, control1, control2, end;
    QNCurve() = default;
    constexpr QNCurve(QNPoint s, QNPoint c1, QNPoint c2, QNPoint e) : start(s), control1(c1), control2(c2), end(e) {}
    bool operator==(const QNCurve& o) const;
    bool operator!=(const QNCurve& o) const { return !(*this == o); }
    static const QNCurve ZeroCurve;
};

}  // namespace Vimbo::Neutral
