#include "core/affine.h"

#include <cmath>

using geometry_detail::wrap_add;
using geometry_detail::wrap_sub;

namespace {

constexpr double kUnit = 65536.0;

// Sum of two products formed in double precision and truncated once.
inline int32_t trunc_sum(int32_t p, int32_t x, int32_t q, int32_t y) {
  return trunc_to_int((static_cast<double>(p) * x + static_cast<double>(q) * y) / kUnit);
}

template <typename MapPoint>
void bound_corners(CBounds* b, MapPoint map) {
  if (b->IsEmpty()) return;
  CFixedPoint2 corners[4] = {{b->left, b->top}, {b->right, b->top}, {b->right, b->bottom},
                             {b->left, b->bottom}};
  b->SetEmpty();
  for (auto& p : corners) {
    map(p);
    if (p.x < b->left) b->left = p.x;
    if (p.y < b->top) b->top = p.y;
    if (p.x > b->right) b->right = p.x;
    if (p.y > b->bottom) b->bottom = p.y;
  }
}

}  // namespace

// CMasterAffine2D

void CMasterAffine2D::Init(bool fx, bool fy, double sx, double sy, double sh, double sc,
                           double an, const double* offset) {
  flipX = fx;
  flipY = fy;
  scaleX = sx;
  scaleY = sy;
  shear = sh;
  scale = sc;
  angle = an;
  offsetX = offset[0];
  offsetY = offset[1];
}

void CMasterAffine2D::SetIdentity() {
  const double zero[2] = {0.0, 0.0};
  Init(false, false, 1.0, 1.0, 0.0, 1.0, 0.0, zero);
}

bool CMasterAffine2D::Orthonormal() const {
  return !flipX && !flipY && scaleX == 1.0 && scaleY == 1.0 && shear == 0.0;
}

bool CMasterAffine2D::JustOffset() const { return Orthonormal() && scale == 1.0 && angle == 0.0; }

void CMasterAffine2D::VecTransform(double* v) const {
  const double s = std::sin(angle), k = std::cos(angle);
  const double x = flipX ? -v[0] : v[0];
  const double y = flipY ? -v[1] : v[1];
  v[0] = scaleX * scale * k * x + (shear * scale * k + scale * s) * scaleY * y;
  v[1] = -scaleX * scale * s * x + (scale * k - scale * s * shear) * scaleY * y;
}

void CMasterAffine2D::Transform(double* p) const {
  VecTransform(p);
  p[0] += offsetX;
  p[1] += offsetY;
}

// CAffine2D

void CAffine2D::Init(int a_, int b_, int c_, int d_, int tx_, int ty_) {
  a = a_, b = b_, c = c_, d = d_, tx = tx_, ty = ty_;
}

void CAffine2D::SetIdentity() { Init(0x10000, 0, 0, 0x10000, 0, 0); }

void CAffine2D::Fetch(int* a_, int* b_, int* c_, int* d_, int* tx_, int* ty_) const {
  *a_ = a, *b_ = b, *c_ = c, *d_ = d, *tx_ = tx, *ty_ = ty;
}

void CAffine2D::Translate(const CFixedVector2& v) {
  tx = wrap_add(tx, v.x);
  ty = wrap_add(ty, v.y);
}

void CAffine2D::Transform(const CFixedPoint2& in, CFixedPoint2& out) const {
  const int32_t x = in.x, y = in.y;
  if (b == 0 && c == 0) {
    if (a == 0x10000 && d == 0x10000)
      out = {wrap_add(x, tx), wrap_add(y, ty)};
    else
      out = {wrap_add(fixed_mul(a, x), tx), wrap_add(fixed_mul(d, y), ty)};
    return;
  }
  out = {wrap_add(trunc_sum(a, x, c, y), tx), wrap_add(trunc_sum(b, x, d, y), ty)};
}

void CAffine2D::VecTransform(CFixedVector2& v) const {
  const int32_t x = v.x, y = v.y;
  v.x = wrap_add(fixed_mul(a, x), fixed_mul(c, y));
  v.y = wrap_add(fixed_mul(b, x), fixed_mul(d, y));
}

double CAffine2D::determinant() const {
  return (a / kUnit) * (d / kUnit) - (b / kUnit) * (c / kUnit);
}

void CAffine2D::inverse_point(double u, double w, int32_t& x, int32_t& y) const {
  const double det = determinant();
  const double inv = det == 0.0 ? 0.0 : 1.0 / det;
  x = fixed_from_double((d / kUnit * u - c / kUnit * w) * inv);
  y = fixed_from_double((-b / kUnit * u + a / kUnit * w) * inv);
}

void CAffine2D::InverseTransform(CFixedPoint2& p) const {
  inverse_point((static_cast<double>(p.x) - tx) / kUnit, (static_cast<double>(p.y) - ty) / kUnit,
                p.x, p.y);
}

void CAffine2D::InverseTransformVec(CFixedVector2& v) const {
  inverse_point(v.x / kUnit, v.y / kUnit, v.x, v.y);
}

void CAffine2D::Inverse() {
  const double det = determinant();
  const double inv = det == 0.0 ? 0.0 : 1.0 / det;
  const double ra = a / kUnit, rb = b / kUnit, rc = c / kUnit, rd = d / kUnit;
  const double rtx = tx / kUnit, rty = ty / kUnit;
  a = fixed_from_double(rd * inv);
  b = fixed_from_double(-rb * inv);
  c = fixed_from_double(-rc * inv);
  d = fixed_from_double(ra * inv);
  tx = fixed_from_double(-(rd * rtx - rc * rty) * inv);
  ty = fixed_from_double((rb * rtx - ra * rty) * inv);
}

int CAffine2D::GetScale() const {
  return fixed_from_double(std::sqrt(static_cast<double>(GetScaleSquared())));
}

float CAffine2D::GetScaleSquared() const {
  const int32_t det = wrap_sub(fixed_mul(a, d), fixed_mul(b, c));
  return std::fabs(static_cast<float>(det) * (1.0f / 65536.0f));
}

void CAffine2D::TransformBounds(CBounds* bounds) const {
  bound_corners(bounds, [this](CFixedPoint2& p) { Transform(p); });
}

void CAffine2D::InverseTransformBounds(CBounds* bounds) const {
  bound_corners(bounds, [this](CFixedPoint2& p) { InverseTransform(p); });
}

void CAffine2D::SetScaling(int s, const CFixedPoint2& centre) {
  a = fixed_mul(a, s);
  b = fixed_mul(b, s);
  c = fixed_mul(c, s);
  d = fixed_mul(d, s);
  const double k = (kUnit - s) / kUnit;
  tx = wrap_add(tx, trunc_to_int((static_cast<double>(centre.x) - tx) * k));
  ty = wrap_add(ty, trunc_to_int((static_cast<double>(centre.y) - ty) * k));
}

void CAffine2D::ComposeBefore(const CAffine2D* o) {
  const CAffine2D t = *this;
  auto sum = [](int32_t p, int32_t q) { return wrap_add(p, q); };
  a = sum(fixed_mul(t.a, o->a), fixed_mul(t.c, o->b));
  b = sum(fixed_mul(t.b, o->a), fixed_mul(t.d, o->b));
  c = sum(fixed_mul(t.a, o->c), fixed_mul(t.c, o->d));
  d = sum(fixed_mul(t.b, o->c), fixed_mul(t.d, o->d));
  tx = sum(sum(fixed_mul(t.a, o->tx), fixed_mul(t.c, o->ty)), t.tx);
  ty = sum(sum(fixed_mul(t.b, o->tx), fixed_mul(t.d, o->ty)), t.ty);
}

void CAffine2D::Master(const CMasterAffine2D* m) {
  const double s = std::sin(m->angle), k = std::cos(m->angle);
  const double fx = m->flipX ? -1.0 : 1.0, fy = m->flipY ? -1.0 : 1.0;
  a = fixed_from_double(fx * (m->scaleX * m->scale * k));
  b = fixed_from_double(fx * (-m->scaleX * m->scale * s));
  c = fixed_from_double(fy * ((m->shear * m->scale * k + m->scale * s) * m->scaleY));
  d = fixed_from_double(fy * ((m->scale * k - m->scale * s * m->shear) * m->scaleY));
  tx = fixed_from_double(m->offsetX);
  ty = fixed_from_double(m->offsetY);
}

void CAffine2D::ComputeMaster(CMasterAffine2D& m) const {
  const double ra = a / kUnit, rb = b / kUnit, rc = c / kUnit, rd = d / kUnit;
  m.flipX = false;
  m.flipY = false;
  m.scaleX = m.scaleY = m.shear = m.angle = 1.0;
  m.offsetX = tx / kUnit;
  m.offsetY = ty / kUnit;
  m.scale = std::sqrt(ra * ra + rb * rb);
  if (m.scale == 0.0) return;
  const double k = ra / m.scale, s = -rb / m.scale;
  m.angle = std::atan2(s, k);
  const double u = rd * k + rc * s;
  if (u / m.scale < 0.0) {
    m.flipY = true;
    m.scaleY = -u / m.scale;
  } else {
    m.scaleY = u / m.scale;
  }
  m.shear = k != 0.0 ? (rc / u - s) / k : -(rd / u - k) / s;
  if (m.shear > -1e-6 && m.shear < 1e-6) m.shear = 0.0;
}

// COffsetAffine2D

void COffsetAffine2D::Init(int a_, int b_, int c_, int d_, int dx, int dy, int sx, int sy) {
  a = a_, b = b_, c = c_, d = d_, destX = dx, destY = dy, srcX = sx, srcY = sy;
}

void COffsetAffine2D::SetIdentity() { Init(0x10000, 0, 0, 0x10000, 0, 0, 0, 0); }

void COffsetAffine2D::Fetch(int* a_, int* b_, int* c_, int* d_, int* dx, int* dy, int* sx,
                            int* sy) const {
  if (a_) *a_ = a;
  if (b_) *b_ = b;
  if (c_) *c_ = c;
  if (d_) *d_ = d;
  if (dx) *dx = destX;
  if (dy) *dy = destY;
  if (sx) *sx = srcX;
  if (sy) *sy = srcY;
}

void COffsetAffine2D::Translate(const CFixedVector2& v) {
  destX = wrap_add(destX, v.x);
  destY = wrap_add(destY, v.y);
}

void COffsetAffine2D::TranslateSource(const CFixedVector2& v) {
  srcX = wrap_add(srcX, v.x);
  srcY = wrap_add(srcY, v.y);
}

void COffsetAffine2D::Transform(const CFixedPoint2& in, CFixedPoint2& out) const {
  const int32_t u = wrap_sub(in.x, srcX), w = wrap_sub(in.y, srcY);
  if (b == 0 && c == 0) {
    if (a == 0x10000 && d == 0x10000)
      out = {wrap_add(in.x, wrap_sub(destX, srcX)), wrap_add(in.y, wrap_sub(destY, srcY))};
    else
      out = {wrap_add(fixed_mul(a, u), destX), wrap_add(fixed_mul(d, w), destY)};
    return;
  }
  out = {wrap_add(trunc_sum(a, u, c, w), destX), wrap_add(trunc_sum(b, u, d, w), destY)};
}

void COffsetAffine2D::Transform(double* p) const {
  if (b == 0 && c == 0) {
    if (a == 0x10000 && d == 0x10000) {
      p[0] += static_cast<double>(destX) - srcX;
      p[1] += static_cast<double>(destY) - srcY;
    } else {
      p[0] = destX + a * (p[0] - srcX) / kUnit;
      p[1] = destY + d * (p[1] - srcY) / kUnit;
    }
    return;
  }
  const double u = p[0] - srcX, w = p[1] - srcY;
  p[0] = destX + (a * u + c * w) / kUnit;
  p[1] = destY + (b * u + d * w) / kUnit;
}

void COffsetAffine2D::VecTransform(CFixedVector2& v) const {
  if (b == 0 && c == 0) {
    if (a == 0x10000 && d == 0x10000) return;
    v = {fixed_mul(a, v.x), fixed_mul(d, v.y)};
    return;
  }
  v = {trunc_sum(a, v.x, c, v.y), trunc_sum(b, v.x, d, v.y)};
}

void COffsetAffine2D::InverseTransform(CFixedPoint2& p) const {
  if (b == 0 && c == 0) {
    if (a == 0x10000 && d == 0x10000) {
      p = {wrap_add(p.x, wrap_sub(srcX, destX)), wrap_add(p.y, wrap_sub(srcY, destY))};
      return;
    }
    const double product = (a / kUnit) * (d / kUnit);
    const double inv = product == 0.0 ? 0.0 : 1.0 / product;
    p.x = wrap_add(srcX, fixed_from_double((d / kUnit) * inv * (static_cast<double>(p.x) - destX) / kUnit));
    p.y = wrap_add(srcY, fixed_from_double((a / kUnit) * inv * (static_cast<double>(p.y) - destY) / kUnit));
    return;
  }
  const double det = (a / kUnit) * (d / kUnit) - (b / kUnit) * (c / kUnit);
  const double inv = det == 0.0 ? 0.0 : 1.0 / det;
  const double u = (static_cast<double>(p.x) - destX) / kUnit;
  const double w = (static_cast<double>(p.y) - destY) / kUnit;
  p.x = wrap_add(srcX, fixed_from_double((d / kUnit * u - c / kUnit * w) * inv));
  p.y = wrap_add(srcY, fixed_from_double((-b / kUnit * u + a / kUnit * w) * inv));
}

void COffsetAffine2D::Inverse() {
  const double ra = a / kUnit, rb = b / kUnit, rc = c / kUnit, rd = d / kUnit;
  const double det = ra * rd - rb * rc;
  const double inv = det == 0.0 ? 0.0 : 1.0 / det;
  a = fixed_from_double(rd * inv);
  b = fixed_from_double(-rb * inv);
  c = fixed_from_double(-rc * inv);
  d = fixed_from_double(ra * inv);
  const int32_t dx = destX, dy = destY;
  destX = srcX;
  destY = srcY;
  srcX = dx;
  srcY = dy;
}

int COffsetAffine2D::GetScale() const {
  const double det = (static_cast<double>(a) * d - static_cast<double>(b) * c) / 4294967296.0;
  return fixed_from_double(std::sqrt(std::fabs(det)));
}

float COffsetAffine2D::GetScaleSquared() const {
  const double det = (static_cast<double>(a) * d - static_cast<double>(b) * c) / 4294967296.0;
  return static_cast<float>(fixed_from_double(std::fabs(det)));
}

void COffsetAffine2D::TransformBounds(CBounds* bounds) const {
  bound_corners(bounds, [this](CFixedPoint2& p) { Transform(p); });
}
