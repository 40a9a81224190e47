#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(FixedVector, LengthAndNormalize) {
  const CFixedVector2 v(0x30000, 0x40000);
  EXPECT_EQ(v.Length(), 0x50000);
  EXPECT_EQ(v.LengthSquared(), 0x190000);
  CFixedVector2 n;
  v.Normalize(n);
  EXPECT_EQ(n, CFixedVector2(0x999A, 0xCCCD));
  EXPECT_EQ(v, CFixedVector2(0x30000, 0x40000));  // the const form leaves it alone

  struct Case { CFixedVector2 in, out; };
  const Case cases[] = {
      {{-5, 0}, {-0x10000, 0}},
      {{0, 7}, {0, 0x10000}},
      {{0, 0}, {0, 0}},
      {{-0x30000, -0x40000}, {-0x999A, -0xCCCD}},
      {{1, 1}, {46341, 46341}},  // 0.70710678 * 65,536 = 46,340.95
  };
  for (const auto& c : cases) {
    CFixedVector2 w = c.in;
    w.Normalize();
    EXPECT_EQ(w, c.out) << c.in.x << "," << c.in.y;
  }
  EXPECT_EQ(CFixedVector2(0, 0).Length(), 0);
  EXPECT_EQ(CFixedVector2(INT32_MIN, INT32_MIN).Length(), INT32_MIN);  // out of 16.16 range
}

TEST(FixedVector, ScalingAndProducts) {
  const CFixedVector2 v(0x30001, -0x30001);
  EXPECT_EQ(v / 0, v);
  EXPECT_EQ(v / 0x20000, CFixedVector2(0x18000, -0x18000));  // halves, truncating
  EXPECT_EQ(v * 0x8000, CFixedVector2(0x18000, -0x18000));
  CFixedVector2 w = v;
  w *= 0x20000;
  EXPECT_EQ(w, CFixedVector2(0x60002, -0x60002));
  w /= 0x30000;  // reciprocal 21,845 (rounded), then truncating product
  EXPECT_EQ(w, CFixedVector2(fixed_mul(0x60002, 21845), fixed_mul(-0x60002, 21845)));

  const CFixedVector2 ex(0x10000, 0), ey(0, 0x10000);
  EXPECT_EQ(ex & ey, 0x10000);
  EXPECT_EQ(ey & ex, -0x10000);
  EXPECT_EQ(ex | ey, 0);
  EXPECT_EQ(CFixedVector2(0x20000, 3) | CFixedVector2(0x8000, 0x8000), 0x10000 + 1);

  CFixedPoint2 p(0x10000, 0x20000);
  p += CFixedVector2(1, 2);
  EXPECT_FALSE(p != CFixedPoint2(0x10001, 0x20002));
  const CFixedPoint2 q = p - CFixedVector2(1, 2);
  EXPECT_FALSE(q != CFixedPoint2(0x10000, 0x20000));
  EXPECT_EQ(CFixedVector2(INT32_MAX, 0) - CFixedVector2(-1, 0), CFixedVector2(INT32_MIN, 0));
  EXPECT_FALSE(CFixedPoint2(CPoint{3, -2}) != CFixedPoint2(0x30000, -0x20000));
  EXPECT_FALSE((CFixedPoint2(0x10000, 0) + CFixedPoint2(0x10000, 5)) != CFixedPoint2(0x20000, 5));
}

TEST(FixedVector, FloatConversions) {
  CFixedPoint2 p;
  Vector2DtoFixedPoint2({40000.0f, 1.5f}, p);
  EXPECT_EQ(p.x, 0x7FFFFFFF);
  EXPECT_EQ(p.y, 0x18000);
  Vector2DtoFixedPoint2({-40000.0f, -1.5f}, p);
  EXPECT_EQ(p.x, INT32_MIN);
  EXPECT_EQ(p.y, -0x18000);
  Vector2D v;
  FixedVector2toVector2D(CFixedVector2(0x18000, -0x4000), v);
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -0.25f);
  FixedPoint2toVector2D(CFixedPoint2(0x10000, 0), v);
  EXPECT_EQ(v.x, 1.0f);
}

TEST(Bounds, FixedBoxes) {
  CRect r;
  CBounds b{0x18000, -0x8000, 0x28000, 0x10001};
  b.ConvertToRect(r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, -1);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 2);

  CBounds e;
  e.SetEmpty();
  EXPECT_EQ(e.Width(), 0);
  EXPECT_EQ(e.Height(), 0);
  e.ConvertToRect(r);  // the empty state stays empty: 32,767 .. -32,768
  EXPECT_EQ(r.left, 32767);
  EXPECT_EQ(r.right, -32768);
  CBounds box{1, 2, 3, 4};
  e.Add(box);
  EXPECT_EQ(std::memcmp(&e, &box, sizeof box), 0);

  CBounds s{0, 0, 0x40000, 0x20000};
  s.ScaleAboutCenter(0x20000);
  EXPECT_EQ(s.left, -0x20000);
  EXPECT_EQ(s.top, -0x10000);
  EXPECT_EQ(s.right, 0x60000);
  EXPECT_EQ(s.bottom, 0x30000);

  CBounds t{1, 2, 0x10000, 0x10000};
  t.Scale(0xC0000);
  EXPECT_EQ(t.left, 12);
  EXPECT_EQ(t.top, 24);
  t.Scale(0x8000);
  EXPECT_EQ(t.left, 6);
  EXPECT_EQ(t.right, 0x60000);
  t.Inset(1, 2);
  EXPECT_EQ(t.left, 7);
  EXPECT_EQ(t.right, 0x5FFFF);
  EXPECT_EQ(t.top, 14);
  t.Translate(CFixedVector2(-7, 0));
  EXPECT_EQ(t.left, 0);
  CFixedPoint2 c;
  CBounds{-3, 0, 0, 5}.Center(c);
  EXPECT_EQ(c.x, -1);  // -3 / 2 truncates toward zero
  EXPECT_EQ(c.y, 2);

  // Operations marked "unless empty" leave the empty state alone.
  CBounds f;
  f.SetEmpty();
  f.Translate(CFixedVector2(5, 5));
  f.Scale(0x20000);
  f.Inset(-1, -1);
  f.ScaleAboutCenter(0x20000);
  EXPECT_EQ(f.left, INT32_MAX);
  EXPECT_EQ(f.bottom, INT32_MIN);

  CBounds g;
  g.ConvertFromRect(CRect(0, 0, -1, 5));  // bottom < top: empty
  EXPECT_TRUE(g.IsEmpty());
  g.ConvertFromRect(CRect(1, 2, 3, 4));   // top, left, bottom, right
  EXPECT_EQ(g.left, 0x20000);
  EXPECT_EQ(g.top, 0x10000);
  EXPECT_EQ(g.right, 0x40000);
  EXPECT_EQ(g.bottom, 0x30000);
  CBounds h{0, 0, 0x10000, 0x10000};
  h.Intersect(CBounds{0x8000, -5, 0x20000, 0x8000});
  EXPECT_EQ(h.left, 0x8000);
  EXPECT_EQ(h.top, 0);
  EXPECT_EQ(h.right, 0x10000);
  EXPECT_EQ(h.bottom, 0x8000);
}

TEST(Bounds, FloatBoxes) {
  CRect r;
  CBounds2D b{-0.5f, 2.0f, 3.25f, 4.0f};
  b.ConvertToRect(r);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 4);

  CBounds2D e;
  e.SetEmpty();
  uint32_t bits;
  std::memcpy(&bits, &e.left, 4);
  EXPECT_EQ(bits, 0x7CF0BDC2u);
  std::memcpy(&bits, &e.right, 4);
  EXPECT_EQ(bits, 0xFCF0BDC2u);
  EXPECT_EQ(e.Width(), 0.0f);
  e.Add(b);
  EXPECT_EQ(e.left, -0.5f);
  EXPECT_EQ(e.bottom, 4.0f);

  CBounds2D s{0, 0, 4, 2};
  s.ScaleAboutCenter(2.0f);
  EXPECT_EQ(s.left, -2.0f);
  EXPECT_EQ(s.right, 6.0f);
  EXPECT_EQ(s.top, -1.0f);
  s.Translate(CFixedVector2(0x8000, -0x10000));
  EXPECT_EQ(s.left, -1.5f);
  EXPECT_EQ(s.top, -2.0f);
  s.Inset(0.5f, 1.0f);
  EXPECT_EQ(s.Width(), 7.0f);
  EXPECT_EQ(s.Height(), 2.0f);
  CPoint2D c;
  s.Center(c);
  EXPECT_EQ(c.x, 2.5f);
}

TEST(FixedToolVector, Arithmetic) {
  const Fixed2DVector v(0x30000, -0x10000);
  const Fixed2DVector z = v / 0;
  EXPECT_EQ(z.x, INT32_MIN);
  EXPECT_EQ(z.y, INT32_MIN);
  const Fixed2DVector zero(0, 0);
  const Fixed2DVector n0 = zero.Normalize();
  EXPECT_EQ(n0.x, 0);
  EXPECT_EQ(n0.y, 0);
  const Fixed2DVector n = Fixed2DVector(0x30000, 0x40000).Normalize();
  EXPECT_EQ(n.x, 0x999A);
  EXPECT_EQ(n.y, 0xCCCD);
  EXPECT_DOUBLE_EQ(Fixed2DVector(0x30000, 0x40000).Length(), 5.0);
  EXPECT_DOUBLE_EQ(v.Dot(Fixed2DVector(0x20000, 0x20000)), 4.0);
  const Fixed2DVector m = v * Fixed2DVector(0x8000, 3);
  EXPECT_EQ(m.x, 0x18000);
  EXPECT_EQ(m.y, -3);  // -65,536 * 3 / 65,536
}

TEST(FloatBoxes, TextExtents) {
  TExtents2D a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{10.5f, 0, 20, 10};
  EXPECT_TRUE(a.Overlap(b));
  EXPECT_FALSE(a.Overlap(c));
  a.EnLarge({-2, 12});
  EXPECT_EQ(a.left, -2.0f);
  EXPECT_EQ(a.bottom, 12.0f);
  Rect r;
  TExtents2D{-1.7f, 2.9f, 40000.0f, 3.0f}.GetRect(r);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, -25536);
  TExtents2D d;
  d.FromRect(Rect{1, 2, 3, 4});
  EXPECT_EQ(d.top, 1.0f);
  EXPECT_EQ(d.left, 2.0f);
  EXPECT_TRUE((TExtents2D{5, 0, 4, -10}).IsEmpty());
  EXPECT_FALSE((TExtents2D{5, 0, 5, -10}).IsEmpty());  // vertical edges are not tested
  Vector2D p{1.0f, 1.0f}, q{1.000005f, 0.999995f}, far{1.0001f, 1.0f};
  EXPECT_TRUE(p.IsCloseTo(q));
  EXPECT_FALSE(p.IsCloseTo(far));
  Vector2D u{3, 4};
  u.Normalize();
  EXPECT_FLOAT_EQ(u.x, 0.6f);
}

}  // namespace
