#pragma once
// Conversions between picture coordinates (document pixels) and window coordinates (pixels of
// an edit area's view) under a zoom, a rotation and a scroll position. All values are 16.16
// unless stated; every conversion reads its whole input first, so it may convert in place.
#include <cstdint>

#include "core/affine.h"
#include "core/qd_point.h"
#include "core/rect.h"

// Eight 16.16 values: the corners (left, top), (right, top), (left, bottom), (right, bottom) as
// x, y pairs.
struct rect4 {
    int32_t x0, y0, x1, y1, x2, y2, x3, y3;
};

class CanvasTransforms {
public:
    COffsetAffine2D to_picture;
    COffsetAffine2D to_window;

    // The picture anchor lands on the window anchor; the picture is scaled by `zoom` and rotated
    // by the 16.16 matrix (row by row) around it.
    void Init(const CFixedPoint2& picture_anchor, const CFixedPoint2& window_anchor, int32_t zoom,
              const int32_t matrix[4]);

    void picture_fixed_to_window_fixed(const CFixedPoint2* in, CFixedPoint2* out) const;
    void picture_fixed_to_window_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const;
    void picture_point_to_window_fixed(const Point* in, CFixedPoint2* out) const;
    void picture_fixed_to_window_point(const CFixedPoint2* in, Point* out) const;
    void picture_point_to_window_point(const Point* in, Point* out) const;
    void picture_rect_to_window_rect4(const Rect* in, rect4* out) const;
    void picture_rect_to_window_rect(const Rect* in, Rect* out) const;
    void picture_fixed_to_window_real64(const CFixedPoint2* in, double out[2]) const;

    void window_fixed_to_picture_fixed(const CFixedPoint2* in, CFixedPoint2* out) const;
    void window_fixed_to_picture_fixed_vector(const CFixedVector2* in, CFixedVector2* out) const;
    void window_fixed_to_picture_point(const CFixedPoint2* in, Point* out) const;
    void window_point_to_picture_fixed(const Point* in, CFixedPoint2* out) const;
    void window_point_to_picture_point(const Point* in, Point* out) const;
    void window_rect_to_picture_rect4(const Rect* in, rect4* out) const;
    void window_rect_to_picture_rect(const Rect* in, Rect* out) const;
};

class canvas;

// A point of the document window's local coordinates to global screen coordinates, in place,
// through the window (nothing changes for a null point or document, or without a window).
void convert_to_global(canvas* document, Point* point);

// 16.16 to whole pixels: floor((v + 15) / 65536), clamped (never wrapped) to 16 bits.
inline int16_t fixed_to_pixel(int64_t v) {
    const int64_t p = (v + 15) >> 16;
    return static_cast<int16_t>(p < -32768 ? -32768 : (p > 32767 ? 32767 : p));
}

// Bounding pixel rectangle of a rect4 (exclusive bottom and right).
void Rect4Bounds(const rect4* r, Rect* out);
// Bounding 16.16 rectangle of a rect4, unchanged coordinates.
struct long_rect {
    int32_t top, left, bottom, right;
};
struct long_point {
    int32_t v, h;
};
void longrect4Bounds(const rect4* r, long_rect* out);
// The four corners sorted by ascending y, equal y by ascending x (stable).
void OrientRect4(const rect4* in, rect4* out);
