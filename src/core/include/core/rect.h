#pragma once
// Integer rectangles: the 32-bit CRect of the newer classes and the 16-bit Rect/TRect of the
// classic code. Pixel coordinates, y downwards; right and bottom edges are exclusive.
#include <cstdint>

struct CPoint {
    int32_t x;
    int32_t y;
};

struct CVector {
    int32_t x;
    int32_t y;
};

// The platform's 16-bit rectangle, and the program's own type of the same layout.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct TRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

namespace rect_detail {
// 32-bit arithmetic that wraps instead of overflowing.
constexpr int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
} // namespace rect_detail

class CRect {
public:
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    // Left uninitialised, as callers that fill every field expect.
    CRect() = default;
    // Note the argument order: top before left, bottom before right.
    constexpr CRect(int t, int l, int b, int r) : left(l), top(t), right(r), bottom(b) {}

    void TPut(const TRect& r) {
        left = r.left;
        top = r.top;
        right = r.right;
        bottom = r.bottom;
    }
    void TGet(TRect& r) const {
        r.left = static_cast<int16_t>(left);
        r.top = static_cast<int16_t>(top);
        r.right = static_cast<int16_t>(right);
        r.bottom = static_cast<int16_t>(bottom);
    }

    bool Inside(const CRect& o) const {
        return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom;
    }
    // Rectangles that only touch are outside each other.
    bool Outside(const CRect& o) const {
        return !(right > o.left && bottom > o.top && left < o.right && top < o.bottom);
    }
    bool PtInside(const CPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

    void TopLeft(CPoint& p) const { p = {left, top}; }
    void TopRight(CPoint& p) const { p = {right, top}; }
    void BottomRight(CPoint& p) const { p = {right, bottom}; }
    void BottomLeft(CPoint& p) const { p = {left, bottom}; }
    void GetPoints(CPoint& tl, CPoint& tr, CPoint& br, CPoint& bl) const {
        TopLeft(tl);
        TopRight(tr);
        BottomRight(br);
        BottomLeft(bl);
    }
    // 32-bit sums (wrapping), halved with truncation toward zero.
    void Center(CPoint& c) const {
        c.x = rect_detail::Add(left, right) / 2;
        c.y = rect_detail::Add(top, bottom) / 2;
    }

    // The empty, neutral state for accumulating unions with Add and AddPoint.
    void Nullify() {
        left = top = INT32_MAX;
        right = bottom = INT32_MIN;
    }
    void Add(const CRect& o) {
        if (o.left < left) left = o.left;
        if (o.top < top) top = o.top;
        if (o.right > right) right = o.right;
        if (o.bottom > bottom) bottom = o.bottom;
    }
    void Intersect(const CRect& o) {
        if (o.left > left) left = o.left;
        if (o.top > top) top = o.top;
        if (o.right < right) right = o.right;
        if (o.bottom < bottom) bottom = o.bottom;
    }
    // Grows the rectangle so that the point's pixel is covered.
    void AddPoint(const CPoint& p) {
        if (p.x < left) left = p.x;
        if (p.x >= right) right = rect_detail::Add(p.x, 1);
        if (p.y < top) top = p.y;
        if (p.y >= bottom) bottom = rect_detail::Add(p.y, 1);
    }

    // Moving and insetting skip empty rectangles, so a nullified one never overflows.
    void Translate(const CVector& v) {
        if (IsEmptyForMove()) return;
        left = rect_detail::Add(left, v.x);
        right = rect_detail::Add(right, v.x);
        top = rect_detail::Add(top, v.y);
        bottom = rect_detail::Add(bottom, v.y);
    }
    CRect& operator+=(const CVector& v) {
        Translate(v);
        return *this;
    }
    CRect& operator-=(const CVector& v) {
        if (IsEmptyForMove()) return *this;
        left = rect_detail::Sub(left, v.x);
        right = rect_detail::Sub(right, v.x);
        top = rect_detail::Sub(top, v.y);
        bottom = rect_detail::Sub(bottom, v.y);
        return *this;
    }
    void Inset(int dx, int dy) {
        if (IsEmptyForMove()) return;
        left = rect_detail::Add(left, dx);
        right = rect_detail::Sub(right, dx);
        top = rect_detail::Add(top, dy);
        bottom = rect_detail::Sub(bottom, dy);
    }

    void SetTopLeft(const CPoint& p) {
        left = p.x;
        top = p.y;
    }
    void SetTopRight(const CPoint& p) {
        right = p.x;
        top = p.y;
    }
    void SetBottomRight(const CPoint& p) {
        right = p.x;
        bottom = p.y;
    }
    void SetBottomLeft(const CPoint& p) {
        left = p.x;
        bottom = p.y;
    }

private:
    // Zero width or height is not empty here: such a rectangle still moves and insets.
    bool IsEmptyForMove() const { return right < left || bottom < top; }
};

// Classic 16-bit helpers; all arithmetic wraps in 16 bits.
bool rects_overlap(const Rect* a, const Rect* b);
bool RectOutsideRect(Rect* a, Rect* b);
void offset_rect(Rect* r, short dh, short dv);
void inset_rect(Rect* r, short dh, short dv);
void merge_rect(const Rect* src, Rect* dst);
void intersect_rect(const Rect* src, Rect* dst);
// Clips r to clip and moves the same edges of partner by the same amounts, keeping a source
// rectangle aligned with its destination.
void parallel_clip_rect(Rect* r, Rect* partner, const Rect* clip);
