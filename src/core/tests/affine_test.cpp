#include "core/affine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

CAffine2D affine(int a, int b, int c, int d, int tx, int ty) {
  CAffine2D t;
  t.Init(a, b, c, d, tx, ty);
  return t;
}

CFixedPoint2 mapped(const CAffine2D& t, CFixedPoint2 p) {
  t.Transform(p);
  return p;
}

void expect_point(const CFixedPoint2& p, int x, int y, int tolerance = 0) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

TEST(Affine, ForwardMappingsTruncate) {
  CAffine2D id;
  id.SetIdentity();
  expect_point(mapped(id, {0x12345, -0x10000}), 0x12345, -0x10000);
  expect_point(mapped(affine(0x20000, 0, 0, 0x8000, 0, 0), {3, 5}), 6, 2);
  expect_point(mapped(affine(0x8000, 0, 0, 0x8000, 0, 0), {-3, -3}), -1, -1);
  expect_point(mapped(affine(0x10000, 0, 0, 0x10000, 7, -7), {1, 1}), 8, -6);

  // Transform truncates the sum once, VecTransform each product: they can differ by a unit.
  const CAffine2D t = affine(0x8000, 0x8000, 0x8000, 0x8000, 0, 0);
  const CFixedPoint2 p = mapped(t, {1, 1});
  CFixedVector2 v(1, 1);
  t.VecTransform(v);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(v.x, 0);

  CAffine2D moved = t;
  moved.Translate(CFixedVector2(5, 6));
  int a, b, c, d, tx, ty;
  moved.Fetch(&a, &b, &c, &d, &tx, &ty);
  EXPECT_EQ(tx, 5);
  EXPECT_EQ(ty, 6);
  EXPECT_EQ(a, 0x8000);
}

TEST(Affine, InverseAndRoundTrip) {
  CAffine2D singular = affine(0x10000, 0x20000, 0x10000, 0x20000, 5, 5);
  CFixedPoint2 p(0x30000, 0x40000);
  singular.InverseTransform(p);
  expect_point(p, 0, 0);
  singular.Inverse();
  EXPECT_EQ(singular.a | singular.b | singular.c | singular.d | singular.tx | singular.ty, 0);

  const CAffine2D t = affine(0x12000, 0x3400, -0x2800, 0xE000, 0x50000, -0x20000);
  for (CFixedPoint2 q : {CFixedPoint2(0, 0), CFixedPoint2(0x123456, -0x98765), CFixedPoint2(-7, 99)}) {
    CFixedPoint2 r = mapped(t, q);
    t.InverseTransform(r);
    expect_point(r, q.x, q.y, 1);
  }
  CAffine2D twice = t;
  twice.Inverse();
  // The inverse maps like InverseTransform, to a unit or so.
  CFixedPoint2 q(0x40000, 0x10000), r = q;
  t.InverseTransform(r);
  expect_point(mapped(twice, q), r.x, r.y, 2);
  twice.Inverse();
  EXPECT_NEAR(twice.a, t.a, 1);
  EXPECT_NEAR(twice.b, t.b, 1);
  EXPECT_NEAR(twice.c, t.c, 1);
  EXPECT_NEAR(twice.d, t.d, 1);
  EXPECT_NEAR(twice.tx, t.tx, 2);
  EXPECT_NEAR(twice.ty, t.ty, 2);

  CFixedVector2 v(0x20000, 0x10000);
  affine(0x20000, 0, 0, 0x10000, 99, 99).InverseTransformVec(v);
  EXPECT_EQ(v, CFixedVector2(0x10000, 0x10000));
}

TEST(Affine, ScaleComposeAndBounds) {
  const CAffine2D two = affine(0x20000, 0, 0, 0x20000, 0, 0);
  EXPECT_EQ(two.GetScale(), 0x20000);
  EXPECT_EQ(two.GetScaleSquared(), 4.0f);
  CAffine2D id;
  id.SetIdentity();
  EXPECT_EQ(id.GetScaleSquared(), 1.0f);
  EXPECT_EQ(affine(0, 0x10000, 0x10000, 0, 0, 0).GetScaleSquared(), 1.0f);  // |det|

  const CAffine2D A = affine(0x18000, 0x2000, -0x4000, 0x10000, 0x30000, 0x10000);
  const CAffine2D B = affine(0x10000, -0x8000, 0x8000, 0x20000, -0x10000, 0x50000);
  CAffine2D same = A;
  same.ComposeBefore(&id);
  EXPECT_EQ(std::memcmp(&same, &A, sizeof A), 0);
  CAffine2D AB = A;
  AB.ComposeBefore(&B);
  const CFixedPoint2 p(0x23456, -0x11111);
  const CFixedPoint2 expected = mapped(A, mapped(B, p));
  expect_point(mapped(AB, p), expected.x, expected.y, 3);

  CAffine2D s = A;
  s.SetScaling(0x20000, CFixedPoint2(0x10000, 0x10000));
  // The scaling about the centre follows the transform: centre + 2 (A(p) - centre).
  const CFixedPoint2 ap = mapped(A, p), sp = mapped(s, p);
  EXPECT_NEAR(sp.x, 0x10000 + 2 * (ap.x - 0x10000), 4);
  EXPECT_NEAR(sp.y, 0x10000 + 2 * (ap.y - 0x10000), 4);

  CBounds empty;
  empty.SetEmpty();
  A.TransformBounds(&empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.left, INT32_MAX);
  CBounds point{0x10000, 0x20000, 0x10000, 0x20000};
  A.TransformBounds(&point);
  const CFixedPoint2 m = mapped(A, {0x10000, 0x20000});
  EXPECT_EQ(point.left, m.x);
  EXPECT_EQ(point.right, m.x);
  EXPECT_EQ(point.top, m.y);
  EXPECT_EQ(point.bottom, m.y);
  CBounds box{0, 0, 0x10000, 0x10000};
  affine(0, 0x10000, -0x10000, 0, 0, 0).TransformBounds(&box);  // quarter turn
  EXPECT_EQ(box.left, -0x10000);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 0x10000);
  box.SetTopLeft({0, 0});
  affine(0x10000, 0, 0, 0x10000, 0x10000, 0).InverseTransformBounds(&box);
  EXPECT_EQ(box.left, -0x10000);
}

TEST(Affine, DecompositionAndRebuild) {
  struct Case {
    const char* what;
    CAffine2D t;
    bool flipY;
    double scale, scaleY, shear, angle;
  };
  const Case cases[] = {
      {"identity", affine(0x10000, 0, 0, 0x10000, 0, 0), false, 1, 1, 0, 0},
      {"quarter turn", affine(0, -0x10000, 0x10000, 0, 0, 0), false, 1, 1, 0, std::numbers::pi / 2},
      // b = 0 gives s = -0.0, and atan2(-0.0, -1) is -pi: the stated algorithm's sign.
      {"mirror", affine(-0x10000, 0, 0, 0x10000, 0, 0), true, 1, 1, 0, -std::numbers::pi},
      {"scale 2", affine(0x20000, 0, 0, 0x20000, 0, 0), false, 2, 1, 0, 0},
  };
  for (const auto& c : cases) {
    CMasterAffine2D m;
    c.t.ComputeMaster(m);
    EXPECT_FALSE(m.flipX) << c.what;
    EXPECT_EQ(m.flipY, c.flipY) << c.what;
    EXPECT_EQ(m.scaleX, 1.0) << c.what;
    EXPECT_DOUBLE_EQ(m.scale, c.scale) << c.what;
    EXPECT_DOUBLE_EQ(m.scaleY, c.scaleY) << c.what;
    EXPECT_EQ(m.shear, c.shear) << c.what;
    EXPECT_DOUBLE_EQ(m.angle, c.angle) << c.what;
  }

  CMasterAffine2D collapsed;
  affine(0, 0, 0x10000, 0x10000, 0x18000, 0).ComputeMaster(collapsed);
  EXPECT_EQ(collapsed.scale, 0.0);
  EXPECT_EQ(collapsed.angle, 1.0);  // the work ends early
  EXPECT_EQ(collapsed.offsetX, 1.5);

  for (const CAffine2D& t : {affine(0x12000, 0x3400, -0x2800, 0xE000, 0x50000, -0x20000),
                             affine(-0x10000, 0, 0, 0x10000, 0, 0),
                             affine(0x8000, -0x6000, 0x1000, -0x9000, 3, 4)}) {
    CMasterAffine2D m;
    t.ComputeMaster(m);
    CAffine2D r;
    r.Master(&m);
    EXPECT_NEAR(r.a, t.a, 1);
    EXPECT_NEAR(r.b, t.b, 1);
    EXPECT_NEAR(r.c, t.c, 1);
    EXPECT_NEAR(r.d, t.d, 1);
    EXPECT_EQ(r.tx, t.tx);
    EXPECT_EQ(r.ty, t.ty);
    // The description maps points the way the matrix does.
    double p[2] = {1.5, -2.0};
    m.Transform(p);
    const CFixedPoint2 q = mapped(t, {0x18000, -0x20000});
    EXPECT_NEAR(p[0], q.x / 65536.0, 1e-4);
    EXPECT_NEAR(p[1], q.y / 65536.0, 1e-4);
  }

  CMasterAffine2D m;
  m.SetIdentity();
  EXPECT_TRUE(m.JustOffset());
  m.angle = 0.5;
  EXPECT_TRUE(m.Orthonormal());
  EXPECT_FALSE(m.JustOffset());
  m.flipX = true;
  EXPECT_FALSE(m.Orthonormal());
  const double off[2] = {2.0, 3.0};
  m.Init(true, false, 1, 1, 0, 1, 0, off);
  double v[2] = {1.0, 1.0};
  m.VecTransform(v);
  EXPECT_EQ(v[0], -1.0);
  EXPECT_EQ(v[1], 1.0);
  double p[2] = {1.0, 1.0};
  m.Transform(p);
  EXPECT_EQ(p[0], 1.0);
  EXPECT_EQ(p[1], 4.0);
}

TEST(OffsetAffine, MappingsAndInverse) {
  COffsetAffine2D t;
  t.Init(0x10000, 0, 0, 0x10000, 0x50000, 0, 0x10000, 0x10000);
  CFixedPoint2 p(0, 0);
  t.Transform(p);
  expect_point(p, 0x40000, -0x10000);
  t.InverseTransform(p);
  expect_point(p, 0, 0);
  COffsetAffine2D inv = t;
  inv.Inverse();
  int dx, sx;
  inv.Fetch(nullptr, nullptr, nullptr, nullptr, &dx, nullptr, &sx, nullptr);
  EXPECT_EQ(dx, 0x10000);
  EXPECT_EQ(sx, 0x50000);

  COffsetAffine2D two;
  two.Init(0x20000, 0, 0, 0x20000, 0, 0, 0, 0);
  EXPECT_EQ(two.GetScale(), 0x20000);
  EXPECT_EQ(two.GetScaleSquared(), 262144.0f);
  COffsetAffine2D id;
  id.SetIdentity();
  EXPECT_EQ(id.GetScaleSquared(), 65536.0f);

  // Diagonal case: divisions by the diagonal, a zero diagonal maps to the source offset.
  COffsetAffine2D diag;
  diag.Init(0x20000, 0, 0, 0x8000, 0x10000, 0x10000, 0x30000, 0x30000);
  CFixedPoint2 q(0x70000, 0x20000);
  diag.Transform(q);
  diag.InverseTransform(q);
  expect_point(q, 0x70000, 0x20000);
  COffsetAffine2D flat;
  flat.Init(0, 0, 0, 0x10000, 0, 0, 0x30000, 0x40000);
  CFixedPoint2 z(0x12345, 0x6789);
  flat.InverseTransform(z);
  expect_point(z, 0x30000, 0x40000);

  // General case round trip, and the double form agrees with the integer one.
  COffsetAffine2D g;
  g.Init(0xE000, 0x3000, -0x2000, 0x11000, 0x40000, -0x8000, 0x12345, 0x23456);
  CFixedPoint2 r(0x56789, -0x1234), r0 = r;
  g.Transform(r);
  double dp[2] = {static_cast<double>(r0.x), static_cast<double>(r0.y)};
  g.Transform(dp);
  EXPECT_NEAR(dp[0], r.x, 1.0);
  EXPECT_NEAR(dp[1], r.y, 1.0);
  g.InverseTransform(r);
  expect_point(r, r0.x, r0.y, 1);
  COffsetAffine2D gi = g;
  gi.Inverse();
  CFixedPoint2 s = r0;
  g.Transform(s);
  gi.Transform(s);
  expect_point(s, r0.x, r0.y, 3);

  CFixedVector2 v(0x10000, 0x10000);
  id.VecTransform(v);
  EXPECT_EQ(v, CFixedVector2(0x10000, 0x10000));
  diag.VecTransform(v);
  EXPECT_EQ(v, CFixedVector2(0x20000, 0x8000));
  g.Translate(CFixedVector2(1, 2));
  g.TranslateSource(CFixedVector2(3, 4));
  EXPECT_EQ(g.destX, 0x40001);
  EXPECT_EQ(g.srcY, 0x2345A);
  CBounds b{0, 0, 0x10000, 0x10000};
  t.TransformBounds(&b);
  EXPECT_EQ(b.left, 0x40000);
  EXPECT_EQ(b.top, -0x10000);
  EXPECT_EQ(b.right, 0x50000);
}

}  // namespace
