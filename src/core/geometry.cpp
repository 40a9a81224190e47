#include "core/geometry.h"

#include <cmath>

using geometry_detail::wrap_add;
using geometry_detail::wrap_sub;

namespace {
inline int16_t cut16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
}  // namespace

CFixedVector2 CFixedVector2::operator/(int s) const {
  if (s == 0) return *this;
  const int32_t r = ZFixDiv(0x10000, s);
  return {fixed_mul(x, r), fixed_mul(y, r)};
}

CFixedPoint2 CFixedPoint2::operator/(int s) const {
  if (s == 0) return *this;
  const int32_t r = ZFixDiv(0x10000, s);
  return {fixed_mul(x, r), fixed_mul(y, r)};
}

int32_t CFixedVector2::Length() const {
  const double s = static_cast<double>(x) * x + static_cast<double>(y) * y;
  return trunc_to_int(sqrt_(s));
}

void CFixedVector2::Normalize(CFixedVector2& out) const {
  if (x == 0 && y == 0) {
    out = *this;
  } else if (y == 0) {
    out = {x > 0 ? 0x10000 : -0x10000, 0};
  } else if (x == 0) {
    out = {0, y > 0 ? 0x10000 : -0x10000};
  } else {
    const double s = static_cast<double>(x) * x + static_cast<double>(y) * y;
    const double r = sqrtinv_(s, 0.0, 0.5f, 3.0f);
    out = {fixed_from_double(x * r), fixed_from_double(y * r)};
  }
}

void CFixedVector2::Normalize() { Normalize(*this); }

bool Vector2D::IsCloseTo(const Vector2D& o) const {
  const float dx = o.x - x, dy = o.y - y;
  return dx >= -1e-5f && dx <= 1e-5f && dy >= -1e-5f && dy <= 1e-5f;
}

void Vector2D::Normalize() {
  const float len = std::sqrt(x * x + y * y);
  x /= len;
  y /= len;
}

void FixedVector2toVector2D(const CFixedVector2& in, Vector2D& out) {
  out = {static_cast<float>(in.x) * (1.0f / 65536.0f), static_cast<float>(in.y) * (1.0f / 65536.0f)};
}

void FixedPoint2toVector2D(const CFixedPoint2& in, Vector2D& out) {
  out = {static_cast<float>(in.x) * (1.0f / 65536.0f), static_cast<float>(in.y) * (1.0f / 65536.0f)};
}

void Vector2DtoFixedPoint2(const Vector2D& in, CFixedPoint2& out) {
  auto conv = [](float v) {
    const float scaled = v * 65536.0f;
    if (scaled >= 2147483648.0f) return INT32_MAX;
    return trunc_to_int(scaled);
  };
  out = {conv(in.x), conv(in.y)};
}

// CBounds

void CBounds::Add(const CBounds& o) {
  if (o.left < left) left = o.left;
  if (o.top < top) top = o.top;
  if (o.right > right) right = o.right;
  if (o.bottom > bottom) bottom = o.bottom;
}

void CBounds::Intersect(const CBounds& o) {
  if (o.left > left) left = o.left;
  if (o.top > top) top = o.top;
  if (o.right < right) right = o.right;
  if (o.bottom < bottom) bottom = o.bottom;
}

void CBounds::ConvertToRect(CRect& r) const {
  r.left = cut16(left >> 16);
  r.top = cut16(top >> 16);
  r.right = cut16(static_cast<int32_t>((int64_t{right} + 0xFFFF) >> 16));
  r.bottom = cut16(static_cast<int32_t>((int64_t{bottom} + 0xFFFF) >> 16));
}

void CBounds::ConvertFromRect(const CRect& r) {
  if (r.right < r.left || r.bottom < r.top) {
    SetEmpty();
    return;
  }
  auto shift = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); };
  left = shift(r.left);
  top = shift(r.top);
  right = shift(r.right);
  bottom = shift(r.bottom);
}

void CBounds::Translate(const CFixedVector2& v) {
  if (IsEmpty()) return;
  left = wrap_add(left, v.x);
  right = wrap_add(right, v.x);
  top = wrap_add(top, v.y);
  bottom = wrap_add(bottom, v.y);
}

void CBounds::Scale(int s) {
  if (IsEmpty()) return;
  if (s == 0xC0000) {
    auto times12 = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 12u); };
    left = times12(left), top = times12(top), right = times12(right), bottom = times12(bottom);
    return;
  }
  left = fixed_mul(left, s);
  top = fixed_mul(top, s);
  right = fixed_mul(right, s);
  bottom = fixed_mul(bottom, s);
}

void CBounds::ScaleAboutCenter(int s) {
  if (IsEmpty()) return;
  const int32_t cx = wrap_add(left, right) >> 1;
  const int32_t cy = wrap_add(top, bottom) >> 1;
  auto about = [s](int32_t e, int32_t c) { return wrap_add(c, fixed_mul(wrap_sub(e, c), s)); };
  left = about(left, cx);
  right = about(right, cx);
  top = about(top, cy);
  bottom = about(bottom, cy);
}

void CBounds::Inset(int dx, int dy) {
  if (IsEmpty()) return;
  left = wrap_add(left, dx);
  right = wrap_sub(right, dx);
  top = wrap_add(top, dy);
  bottom = wrap_sub(bottom, dy);
}

// CBounds2D

void CBounds2D::Add(const CBounds2D& o) {
  if (o.left < left) left = o.left;
  if (o.top < top) top = o.top;
  if (o.right > right) right = o.right;
  if (o.bottom > bottom) bottom = o.bottom;
}

void CBounds2D::Intersect(const CBounds2D& o) {
  if (o.left > left) left = o.left;
  if (o.top > top) top = o.top;
  if (o.right < right) right = o.right;
  if (o.bottom < bottom) bottom = o.bottom;
}

void CBounds2D::ConvertToRect(CRect& r) const {
  r.left = truefloor(left);
  r.top = truefloor(top);
  r.right = trueceiling(right);
  r.bottom = trueceiling(bottom);
}

void CBounds2D::ConvertFromRect(const CRect& r) {
  if (r.right < r.left || r.bottom < r.top) {
    SetEmpty();
    return;
  }
  left = static_cast<float>(r.left);
  top = static_cast<float>(r.top);
  right = static_cast<float>(r.right);
  bottom = static_cast<float>(r.bottom);
}

void CBounds2D::Translate(const CFixedVector2& v) {
  if (IsEmpty()) return;
  const float dx = static_cast<float>(v.x) / 65536.0f;
  const float dy = static_cast<float>(v.y) / 65536.0f;
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

void CBounds2D::Scale(float s) {
  if (IsEmpty()) return;
  left *= s;
  top *= s;
  right *= s;
  bottom *= s;
}

void CBounds2D::ScaleAboutCenter(float s) {
  if (IsEmpty()) return;
  const float cx = (left + right) * 0.5f;
  const float cy = (top + bottom) * 0.5f;
  left = cx + (left - cx) * s;
  right = cx + (right - cx) * s;
  top = cy + (top - cy) * s;
  bottom = cy + (bottom - cy) * s;
}

void CBounds2D::Inset(float dx, float dy) {
  if (IsEmpty()) return;
  left += dx;
  right -= dx;
  top += dy;
  bottom -= dy;
}

// Fixed2DVector

double Fixed2DVector::Dot(const Fixed2DVector& o) const {
  return (static_cast<double>(x) * o.x + static_cast<double>(y) * o.y) / 4294967296.0;
}

double Fixed2DVector::LengthSquared() const {
  return (static_cast<double>(x) * x + static_cast<double>(y) * y) / 4294967296.0;
}

double Fixed2DVector::Length() const { return std::sqrt(LengthSquared()); }

Fixed2DVector Fixed2DVector::Normalize() const {
  const double len = Length();
  if (len == 0.0) return {0, 0};
  return {fixed_from_double(x / 65536.0 / len), fixed_from_double(y / 65536.0 / len)};
}

// TExtents2D

void TExtents2D::EnLarge(const Vector2D& p) {
  if (p.y > bottom) bottom = p.y;
  if (p.y < top) top = p.y;
  if (p.x > right) right = p.x;
  if (p.x < left) left = p.x;
}

void TExtents2D::FromRect(const Rect& r) {
  left = r.left;
  top = r.top;
  right = r.right;
  bottom = r.bottom;
}

void TExtents2D::GetRect(Rect& r) const {
  r.left = cut16(trunc_to_int(left));
  r.top = cut16(trunc_to_int(top));
  r.right = cut16(trunc_to_int(right));
  r.bottom = cut16(trunc_to_int(bottom));
}

void TExtents2D::GetCenter(Vector2D& c) const {
  c = {(left + right) * 0.5f, (top + bottom) * 0.5f};
}

bool TExtents2D::Overlap(const TExtents2D& o) const {
  return !(o.left > right || left > o.right || o.top > bottom || top > o.bottom);
}
