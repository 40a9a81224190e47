#include "view/qn_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vimbo::Neutral {

const QNPoint QNPoint::ZeroPoint{0, 0};
const QNSize QNSize::ZeroSize{0, 0};
const QNRect QNRect::ZeroRect{0, 0, 0, 0};
const QNCurve QNCurve::ZeroCurve{QNPoint::ZeroPoint, QNPoint::ZeroPoint, QNPoint::ZeroPoint, QNPoint::ZeroPoint};

namespace {

int32_t trunc32(float v) { return static_cast<int32_t>(std::trunc(v)); }
// The low 16 bits of a truncated value.
int16_t low16(float v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(trunc32(v)))); }

}  // namespace

QNPoint::operator Tessary::Utility::Point() const { return Tessary::Utility::Point{trunc32(x), trunc32(y)}; }
QNPoint::operator ::Point() const { return ::Point{low16(y), low16(x)}; }

bool QNPoint::operator==(const QNPoint& o) const {
    return std::fabs(x - o.x) < kGeometryTolerance && std::fabs(y - o.y) < kGeometryTolerance;
}

QNSize::operator Tessary::Utility::Size() const { return Tessary::Utility::Size{trunc32(width), trunc32(height)}; }

bool QNSize::operator==(const QNSize& o) const {
    return std::fabs(width - o.width) <= kGeometryTolerance && std::fabs(height - o.height) <= kGeometryTolerance;
}

QNRect QNSize::flip(const QNRect& r) const { return QNRect(r.x(), height - (r.y() + r.height()), r.width(), r.height()); }

bool QNCurve::operator==(const QNCurve& o) const {
    return start == o.start && control1 == o.control1 && control2 == o.control2 && end == o.end;
}

QNRect::QNRect(QNPoint p, QNSize s, bool centred) : origin(p), size(s) {
    if (!centred) return;
    origin.x = p.x + (s.width - 1) * -0.5f;
    origin.y = p.y + (s.height - 1) * -0.5f;
}

QNRect::QNRect(const Tessary::Utility::Rect& r)
    : origin(static_cast<float>(r.x), static_cast<float>(r.y)),
      size(static_cast<float>(r.width), static_cast<float>(r.height)) {}

QNRect::QNRect(const ::Rect& r)
    : origin(r.left, r.top), size(static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)) {}

QNRect::operator Tessary::Utility::Rect() const {
    return Tessary::Utility::Rect{trunc32(origin.x), trunc32(origin.y), trunc32(size.width), trunc32(size.height)};
}

QNRect::operator ::Rect() const {
    return ::Rect{low16(origin.y), low16(origin.x), low16(origin.y + size.height), low16(origin.x + size.width)};
}

bool QNRect::IntersectsWith(const QNRect& r) const {
    return !(x() > r.x() + r.width() || r.x() > x() + width() || y() > r.y() + r.height() || r.y() > y() + height());
}

QNRect QNRect::expand(float dx, float dy) const { return QNRect(x() - dx, y() - dy, width() + 2 * dx, height() + 2 * dy); }

QNRect QNRect::unionDelta(float dx, float dy) const {
    QNRect r = *this;
    if (dx < 0) {
        r.origin.x += dx;
        r.size.width -= dx;
    } else {
        r.size.width += dx;
    }
    if (dy < 0) {
        r.origin.y += dy;
        r.size.height -= dy;
    } else {
        r.size.height += dy;
    }
    return r;
}

QNRect QNRect::clipRect(const QNRect& r) const {
    const float nx = std::max(x(), r.x()), ny = std::max(y(), r.y());
    const float nw = std::max(0.0f, std::min(x() + width(), r.x() + r.width()) - nx);
    const float nh = std::max(0.0f, std::min(y() + height(), r.y() + r.height()) - ny);
    return QNRect(nx, ny, nw, nh);
}

QNRect QNRect::Normalize() const {
    const float right = x() + width() - 1, bottom = y() + height() - 1;
    const float nx = std::min(x(), right), ny = std::min(y(), bottom);
    return QNRect(nx, ny, std::max(x(), right) - nx + 1, std::max(y(), bottom) - ny + 1);
}

QNRect QNRect::unionRect(const QNRect& r) const {
    if (r.isEmpty()) return *this;
    if (isEmpty()) return r;
    const float nx = std::min(x(), r.x()), ny = std::min(y(), r.y());
    return QNRect(nx, ny, std::max(x() + width(), r.x() + r.width()) - nx,
                  std::max(y() + height(), r.y() + r.height()) - ny);
}

QNRect QNRect::unionRectPointList(const QNPoint* points, int count) const {
    if (count <= 0) return *this;
    float minX, minY, maxX, maxY;
    int i = 0;
    if (isEmpty()) {
        minX = maxX = points[0].x;
        minY = maxY = points[0].y;
        i = 1;
    } else {
        minX = x();
        minY = y();
        maxX = x() + width() - 1;
        maxY = y() + height() - 1;
    }
    for (; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    return QNRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

QNRect QNRect::MakeHScrollDirtyRect(float dx) const {
    if (std::fabs(dx) >= width()) return *this;
    if (dx > 0) return QNRect(x() + width() - dx, y(), dx, height());
    return QNRect(x(), y(), -dx, height());
}

QNRect QNRect::MakeVScrollDirtyRect(float dy) const {
    if (std::fabs(dy) >= height()) return *this;
    if (dy > 0) return QNRect(x(), y() + height() - dy - 1, width(), dy);
    return QNRect(x(), y(), width(), -dy);
}

int QNRect::GenerateEdgeRects(const QNRect& inner, QNRect out[4]) const {
    const QNRect c = inner.clipRect(*this);
    if (c.width() <= 0 || c.height() <= 0) {
        out[0] = *this;
        return 1;
    }
    int n = 0;
    auto add = [&](const QNRect& r) {
        if (r.width() > 0 && r.height() > 0) out[n++] = r;
    };
    add(QNRect(x(), y(), width(), c.y() - y()));
    add(QNRect(x(), c.y() + c.height(), width(), (y() + height()) - (c.y() + c.height())));
    add(QNRect(x(), c.y(), c.x() - x(), c.height()));
    add(QNRect(c.x() + c.width(), c.y(), (x() + width()) - (c.x() + c.width()), c.height()));
    return n;
}

}  // namespace Vimbo::Neutral
