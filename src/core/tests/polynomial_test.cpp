#include "core/polynomial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/cubic.h"

namespace {

TEST(Polynomial, LinearAndQuadratic) {
  double x = 42;
  EXPECT_EQ(solve_linear(0, 5, &x), 0);
  EXPECT_EQ(x, 42);
  EXPECT_EQ(solve_linear(2, 4, &x), 1);
  EXPECT_EQ(x, -2);

  struct Case { double a, b, c; int n; double re1, re2, im1, im2; };
  const Case cases[] = {
      {1, -3, 2, 2, 2, 1, 9, 9},   // imaginary parts untouched
      {1, 0, 1, 0, 0, 0, 1, -1},
      {1, 5, 0, 2, 0, -5, 9, 9},
      {-2, 0, 8, 2, -2, 2, 9, 9},
  };
  for (const auto& c : cases) {
    double re1 = 9, re2 = 9, im1 = 9, im2 = 9;
    EXPECT_EQ(solve_quadratic(c.a, c.b, c.c, &re1, &re2, &im1, &im2), c.n);
    EXPECT_DOUBLE_EQ(re1, c.re1);
    EXPECT_DOUBLE_EQ(re2, c.re2);
    EXPECT_DOUBLE_EQ(im1, c.im1);
    EXPECT_DOUBLE_EQ(im2, c.im2);
  }
  double u = 7, v = 7, w = 7, z = 7;
  EXPECT_EQ(solve_quadratic(0, 1, 1, &u, &v, &w, &z), -1);
  EXPECT_EQ(u + v + w + z, 28);
}

TEST(Polynomial, Cubic) {
  double r0, r1, r2, i1 = 99, i2 = 99;
  EXPECT_EQ(solve_cubic(1, -6, 11, -6, &r0, &r1, &r2, &i1, &i2), 3);
  EXPECT_NEAR(r0, 3, 1e-12);
  EXPECT_NEAR(r1, 1.000000002, 1e-9);  // the short constant for the root of 3 shows
  EXPECT_NEAR(r2, 1.999999998, 1e-9);
  EXPECT_NE(r1, 1.0);
  EXPECT_EQ(i1, 99);

  EXPECT_EQ(solve_cubic(1, 0, 0, -8, &r0, &r1, &r2, &i1, &i2), 1);
  EXPECT_NEAR(r0, 2, 1e-12);
  EXPECT_NEAR(r1, -1, 1e-12);
  EXPECT_NEAR(r2, -1, 1e-12);
  EXPECT_NEAR(i1, std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(i2, -std::sqrt(3.0), 1e-12);

  EXPECT_EQ(solve_cubic(1, -3, 3, -1, &r0, &r1, &r2, &i1, &i2), 2);
  EXPECT_NEAR(r0, 1, 1e-12);
  EXPECT_NEAR(r1, 1, 1e-12);
  EXPECT_NEAR(r2, 1, 1e-12);

  EXPECT_EQ(solve_cubic(1, 1, 0, 0, &r0, &r1, &r2, &i1, &i2), 3);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, -1);
  EXPECT_EQ(solve_cubic(1, 0, 1, 0, &r0, &r1, &r2, &i1, &i2), 1);  // x (x^2 + 1)
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, -1);
  EXPECT_EQ(solve_cubic(0, 1, 1, 1, &r0, &r1, &r2, &i1, &i2), -1);
}

TEST(Polynomial, Quartic) {
  double r[4], i[4];
  auto solve = [&](double a, double b, double c, double d, double e) {
    for (int k = 0; k < 4; ++k) r[k] = i[k] = 99;
    return solve_quartic(a, b, c, d, e, &r[0], &r[1], &r[2], &r[3], &i[0], &i[1], &i[2], &i[3]);
  };
  EXPECT_EQ(solve(1, 0, -5, 0, 4), 4);
  EXPECT_NEAR(r[0], 1, 1e-12);
  EXPECT_NEAR(r[1], -1, 1e-12);
  EXPECT_NEAR(r[2], 2, 1e-12);
  EXPECT_NEAR(r[3], -2, 1e-12);

  EXPECT_EQ(solve(1, 0, 0, 0, 1), 0);
  const double h = std::sqrt(2.0) / 2;
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(std::fabs(r[k]), h, 1e-12);
    EXPECT_NEAR(std::fabs(i[k]), h, 1e-12);
  }

  EXPECT_EQ(solve(1, 0, 0, 0, 0), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r[k], 0) << k;
  EXPECT_EQ(solve(0, 1, 1, 1, 1), -1);

  // General case through the resolvent cubic: (x-1)(x-2)(x-3)(x+4), and one with a complex pair.
  EXPECT_EQ(solve(1, -2, -13, 38, -24), 4);
  double sorted[4] = {r[0], r[1], r[2], r[3]};
  std::sort(sorted, sorted + 4);
  // The resolvent's short root-of-3 constant leaves errors of a few 1e-9.
  EXPECT_NEAR(sorted[0], -4, 1e-8);
  EXPECT_NEAR(sorted[1], 1, 1e-8);
  EXPECT_NEAR(sorted[2], 2, 1e-8);
  EXPECT_NEAR(sorted[3], 3, 1e-8);
  // (x - 1)(x - 2)(x^2 + 1) = x^4 - 3x^3 + 3x^2 - 3x + 2: two real roots at the front.
  EXPECT_EQ(solve(1, -3, 3, -3, 2), 2);
  EXPECT_EQ(i[0], 0);
  EXPECT_EQ(i[1], 0);
  EXPECT_NEAR(std::min(r[0], r[1]), 1, 1e-9);
  EXPECT_NEAR(std::max(r[0], r[1]), 2, 1e-9);
  EXPECT_NEAR(r[2], 0, 1e-9);
  EXPECT_NEAR(std::fabs(i[2]), 1, 1e-9);
  EXPECT_NEAR(i[3], -i[2], 1e-12);
}

TEST(Polynomial, ComplexHelpers) {
  EXPECT_NEAR(cube_root(-27), -3, 1e-14);
  EXPECT_EQ(cube_root(0), 0);
  double re, im;
  complex_sqrt(-4, 0, &re, &im);
  EXPECT_NEAR(re, 0, 1e-15);
  EXPECT_NEAR(im, 2, 1e-15);
  complex_sqrt(0, 0, &re, &im);
  EXPECT_TRUE(std::isnan(re));
  EXPECT_TRUE(std::isnan(im));
  complex_multiply(1, 2, 3, 4, &re, &im);
  EXPECT_EQ(re, -5);
  EXPECT_EQ(im, 10);
}

TEST(Cubic, OneDimensional) {
  CubicCurve c{0, 1, 2, 3, 0, 0, 0, 0};
  c.BezierGeomToCoef();
  EXPECT_EQ(c.k3, 0);
  EXPECT_EQ(c.k2, 0);
  EXPECT_EQ(c.k1, 3);
  EXPECT_EQ(c.k0, 0);
  EXPECT_EQ(c.EvaluateAt(0.5f), 1.5f);
  c.CatmullGeomToCoef();
  EXPECT_EQ(c.k3, 0);
  EXPECT_EQ(c.k2, 0);
  EXPECT_EQ(c.k1, 1);
  EXPECT_EQ(c.k0, 1);
  EXPECT_EQ(c.EvaluateAt(1.0f), 2.0f);
  const float q[4] = {0, 1, 2, 3};
  c.CatmullToBezierGeom(q);
  EXPECT_EQ(c.p0, 1.0f);
  EXPECT_FLOAT_EQ(c.p1, 1.3333333f);
  EXPECT_FLOAT_EQ(c.p2, 1.6666667f);
  EXPECT_EQ(c.p3, 2.0f);
  EXPECT_EQ(c.k0, 1);  // coefficients untouched
}

TEST(Cubic, TwoDimensional) {
  CubicCurve2D c;
  const CPoint2D q[4] = {{0, 0}, {1, 10}, {2, 20}, {3, 30}};
  c.CatmullGeomToCoef(q);
  const CPoint2D end = c.EvaluateAt(1.0f);
  EXPECT_EQ(end.x, 2.0f);
  EXPECT_EQ(end.y, 20.0f);
  c.p0 = {0, 0}, c.p1 = {0, 1}, c.p2 = {1, 1}, c.p3 = {1, 0};
  c.BezierGeomToCoef();
  const CPoint2D mid = c.EvaluateAt(0.5f);
  EXPECT_FLOAT_EQ(mid.x, 0.5f);
  EXPECT_FLOAT_EQ(mid.y, 0.75f);
  c.CatmullToBezierGeom(q);
  EXPECT_FLOAT_EQ(c.p1.y, 13.333333f);
  EXPECT_EQ(c.p3.x, 2.0f);
}

}  // namespace
