#pragma once
// 2-D value types: 16.16 fixed-point points, vectors and bounds, their single-precision twins,
// and the smaller vector families of the tools and the text code. Default constructors leave
// the fields unset. 32-bit sums wrap instead of overflowing.
#include <cstdint>

#include "core/fixed_point.h"
#include "core/rect.h"

namespace geometry_detail {
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
}  // namespace geometry_detail

class CFixedVector2 {
 public:
  int32_t x;
  int32_t y;

  CFixedVector2() = default;
  constexpr CFixedVector2(int x_, int y_) : x(x_), y(y_) {}

  // Each component times the 16.16 factor s, truncated.
  CFixedVector2 operator*(int s) const { return {fixed_mul(x, s), fixed_mul(y, s)}; }
  CFixedVector2& operator*=(int s) { return *this = *this * s; }
  // Division by the 16.16 value s through its rounded reciprocal; s of 0 changes nothing.
  CFixedVector2 operator/(int s) const;
  CFixedVector2& operator/=(int s) { return *this = *this / s; }
  CFixedVector2 operator-() const { return {geometry_detail::wrap_neg(x), geometry_detail::wrap_neg(y)}; }
  bool operator==(const CFixedVector2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CFixedVector2& o) const { return !(*this == o); }
  CFixedVector2& operator+=(const CFixedVector2& o) {
    x = geometry_detail::wrap_add(x, o.x);
    y = geometry_detail::wrap_add(y, o.y);
    return *this;
  }
  CFixedVector2& operator-=(const CFixedVector2& o) {
    x = geometry_detail::wrap_sub(x, o.x);
    y = geometry_detail::wrap_sub(y, o.y);
    return *this;
  }

  // Squared length in 16.16, each square truncated.
  int32_t LengthSquared() const {
    return geometry_detail::wrap_add(fixed_mul(x, x), fixed_mul(y, y));
  }
  // Length in 16.16 by the fast square root.
  int32_t Length() const;
  // Unit length in place; the zero vector stays zero.
  void Normalize();
  void Normalize(CFixedVector2& out) const;
};

class CFixedPoint2 {
 public:
  int32_t x;
  int32_t y;

  CFixedPoint2() = default;
  constexpr CFixedPoint2(int x_, int y_) : x(x_), y(y_) {}
  // Integer pixels to 16.16 (wrapping).
  explicit CFixedPoint2(const CPoint& p)
      : x(static_cast<int32_t>(static_cast<uint32_t>(p.x) << 16)),
        y(static_cast<int32_t>(static_cast<uint32_t>(p.y) << 16)) {}

  CFixedPoint2 operator*(int s) const { return {fixed_mul(x, s), fixed_mul(y, s)}; }
  CFixedPoint2& operator*=(int s) { return *this = *this * s; }
  CFixedPoint2 operator/(int s) const;
  CFixedPoint2& operator/=(int s) { return *this = *this / s; }
  CFixedPoint2 operator-() const { return {geometry_detail::wrap_neg(x), geometry_detail::wrap_neg(y)}; }
  bool operator!=(const CFixedPoint2& o) const { return x != o.x || y != o.y; }
  CFixedPoint2& operator+=(const CFixedVector2& v) {
    x = geometry_detail::wrap_add(x, v.x);
    y = geometry_detail::wrap_add(y, v.y);
    return *this;
  }
};

inline CFixedPoint2 operator+(const CFixedPoint2& p, const CFixedVector2& v) {
  return {geometry_detail::wrap_add(p.x, v.x), geometry_detail::wrap_add(p.y, v.y)};
}
inline CFixedPoint2 operator+(const CFixedVector2& v, const CFixedPoint2& p) { return p + v; }
inline CFixedPoint2 operator+(const CFixedPoint2& a, const CFixedPoint2& b) {
  return {geometry_detail::wrap_add(a.x, b.x), geometry_detail::wrap_add(a.y, b.y)};
}
inline CFixedPoint2 operator-(const CFixedPoint2& p, const CFixedVector2& v) {
  return {geometry_detail::wrap_sub(p.x, v.x), geometry_detail::wrap_sub(p.y, v.y)};
}
inline CFixedVector2 operator-(const CFixedVector2& a, const CFixedVector2& b) {
  return {geometry_detail::wrap_sub(a.x, b.x), geometry_detail::wrap_sub(a.y, b.y)};
}
// Cross product in 16.16: (a.x b.y - a.y b.x) / 65,536 in double precision, truncated.
inline int operator&(const CFixedVector2& a, const CFixedVector2& b) {
  return trunc_to_int((static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x) / 65536.0);
}
// Dot product in 16.16, each product truncated.
inline int operator|(const CFixedVector2& a, const CFixedVector2& b) {
  return geometry_detail::wrap_add(fixed_mul(a.x, b.x), fixed_mul(a.y, b.y));
}

struct CPoint2D {
  float x;
  float y;
};

struct Vector2D {
  float x;
  float y;

  // Both differences within 1e-5, inclusive.
  bool IsCloseTo(const Vector2D& o) const;
  // Divides by the length; a zero vector gives not-a-number components.
  void Normalize();
};

void FixedVector2toVector2D(const CFixedVector2& in, Vector2D& out);
void FixedPoint2toVector2D(const CFixedPoint2& in, Vector2D& out);
// 2^31 or more gives 0x7FFFFFFF; otherwise truncated (below -2^31: 0x80000000).
void Vector2DtoFixedPoint2(const Vector2D& in, CFixedPoint2& out);

// Closed 16.16 box; empty when right < left or bottom < top.
struct CBounds {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;

  static constexpr int32_t kEmptyLow = INT32_MAX;   // left and top of the empty state
  static constexpr int32_t kEmptyHigh = INT32_MIN;  // right and bottom of the empty state

  bool IsEmpty() const { return right < left || bottom < top; }
  void SetEmpty() {
    left = top = kEmptyLow;
    right = bottom = kEmptyHigh;
  }
  void Add(const CBounds& o);
  void Intersect(const CBounds& o);
  void ConvertToRect(CRect& r) const;
  void ConvertFromRect(const CRect& r);
  void Translate(const CFixedVector2& v);
  void Scale(int s);
  void ScaleAboutCenter(int s);
  void Inset(int dx, int dy);
  int32_t Width() const { return IsEmpty() ? 0 : geometry_detail::wrap_sub(right, left); }
  int32_t Height() const { return IsEmpty() ? 0 : geometry_detail::wrap_sub(bottom, top); }
  void TopLeft(CFixedPoint2& p) const { p = {left, top}; }
  void TopRight(CFixedPoint2& p) const { p = {right, top}; }
  void BottomRight(CFixedPoint2& p) const { p = {right, bottom}; }
  void BottomLeft(CFixedPoint2& p) const { p = {left, bottom}; }
  void SetTopLeft(const CFixedPoint2& p) { left = p.x, top = p.y; }
  void SetTopRight(const CFixedPoint2& p) { right = p.x, top = p.y; }
  void SetBottomRight(const CFixedPoint2& p) { right = p.x, bottom = p.y; }
  void SetBottomLeft(const CFixedPoint2& p) { left = p.x, bottom = p.y; }
  void Center(CFixedPoint2& c) const {
    c = {geometry_detail::wrap_add(left, right) / 2, geometry_detail::wrap_add(top, bottom) / 2};
  }
};

// Closed float box in pixels; the empty state is 1e37 / -1e37.
struct CBounds2D {
  float left;
  float top;
  float right;
  float bottom;

  static constexpr float kEmptyLow = 1e37f;
  static constexpr float kEmptyHigh = -1e37f;

  bool IsEmpty() const { return right < left || bottom < top; }
  void SetEmpty() {
    left = top = kEmptyLow;
    right = bottom = kEmptyHigh;
  }
  void Add(const CBounds2D& o);
  void Intersect(const CBounds2D& o);
  void ConvertToRect(CRect& r) const;
  void ConvertFromRect(const CRect& r);
  void Translate(const CFixedVector2& v);
  void Scale(float s);
  void ScaleAboutCenter(float s);
  void Inset(float dx, float dy);
  float Width() const { return IsEmpty() ? 0.0f : right - left; }
  float Height() const { return IsEmpty() ? 0.0f : bottom - top; }
  void TopLeft(CPoint2D& p) const { p = {left, top}; }
  void TopRight(CPoint2D& p) const { p = {right, top}; }
  void BottomRight(CPoint2D& p) const { p = {right, bottom}; }
  void BottomLeft(CPoint2D& p) const { p = {left, bottom}; }
  void SetTopLeft(const CPoint2D& p) { left = p.x, top = p.y; }
  void SetTopRight(const CPoint2D& p) { right = p.x, top = p.y; }
  void SetBottomRight(const CPoint2D& p) { right = p.x, bottom = p.y; }
  void SetBottomLeft(const CPoint2D& p) { left = p.x, bottom = p.y; }
  void Center(CPoint2D& c) const { c = {(left + right) * 0.5f, (top + bottom) * 0.5f}; }
};

// 16.16 vector of the perspective and symmetry tools; products and quotients in double
// precision, truncated toward zero (a zero divisor gives 0x80000000).
class Fixed2DVector {
 public:
  int32_t x;
  int32_t y;

  Fixed2DVector() = default;
  constexpr Fixed2DVector(int x_, int y_) : x(x_), y(y_) {}
  constexpr explicit Fixed2DVector(int v) : x(v), y(v) {}
  Fixed2DVector(const Fixed2DVector&) = default;
  Fixed2DVector& operator=(const Fixed2DVector&) = default;
  Fixed2DVector& operator=(int v) {
    x = y = v;
    return *this;
  }

  Fixed2DVector operator-() const { return {geometry_detail::wrap_neg(x), geometry_detail::wrap_neg(y)}; }
  Fixed2DVector operator+(const Fixed2DVector& o) const {
    return {geometry_detail::wrap_add(x, o.x), geometry_detail::wrap_add(y, o.y)};
  }
  Fixed2DVector operator-(const Fixed2DVector& o) const {
    return {geometry_detail::wrap_sub(x, o.x), geometry_detail::wrap_sub(y, o.y)};
  }
  Fixed2DVector operator+(int v) const { return *this + Fixed2DVector(v); }
  Fixed2DVector operator-(int v) const { return *this - Fixed2DVector(v); }
  Fixed2DVector operator*(const Fixed2DVector& o) const { return {mul(x, o.x), mul(y, o.y)}; }
  Fixed2DVector operator*(int s) const { return {mul(x, s), mul(y, s)}; }
  Fixed2DVector operator/(const Fixed2DVector& o) const { return {div(x, o.x), div(y, o.y)}; }
  Fixed2DVector operator/(int s) const { return {div(x, s), div(y, s)}; }
  Fixed2DVector& operator+=(const Fixed2DVector& o) { return *this = *this + o; }
  Fixed2DVector& operator-=(const Fixed2DVector& o) { return *this = *this - o; }
  Fixed2DVector& operator+=(int v) { return *this = *this + v; }
  Fixed2DVector& operator-=(int v) { return *this = *this - v; }
  Fixed2DVector& operator*=(const Fixed2DVector& o) { return *this = *this * o; }
  Fixed2DVector& operator*=(int s) { return *this = *this * s; }
  Fixed2DVector& operator/=(const Fixed2DVector& o) { return *this = *this / o; }
  Fixed2DVector& operator/=(int s) { return *this = *this / s; }

  // Real units: (x o.x + y o.y) / 2^32 and so on.
  double Dot(const Fixed2DVector& o) const;
  double LengthSquared() const;
  double Length() const;
  // The unit vector, rounded to 16.16; the zero vector gives (0, 0).
  Fixed2DVector Normalize() const;

 private:
  static int32_t mul(int32_t a, int32_t b) {
    return trunc_to_int(static_cast<double>(a) * static_cast<double>(b) / 65536.0);
  }
  static int32_t div(int32_t a, int32_t b) {
    return trunc_to_int(static_cast<double>(a) / static_cast<double>(b) * 65536.0);
  }
};

// Float box of the text code.
struct TExtents2D {
  float left;
  float top;
  float right;
  float bottom;

  void EnLarge(const Vector2D& p);
  void FromRect(const Rect& r);
  // Each edge truncated toward zero and cut to 16 bits.
  void GetRect(Rect& r) const;
  void GetCenter(Vector2D& c) const;
  // Boxes that touch overlap.
  bool Overlap(const TExtents2D& o) const;
  // Only the horizontal edges are tested.
  bool IsEmpty() const { return right < left; }
};
