#include <gtest/gtest.h>

#include <cmath>

#include "engine/warp_lib.h"

namespace {
const double kUnitSquare[8] = {0, 0, 1, 0, 1, 1, 0, 1};
void expect_matrix(const double* M, const double* expected) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(M[i], expected[i], 1e-12) << i;
}
}  // namespace

TEST(WarpLib, AffineMapThroughThreePointPairs) {
  double M[9];
  find_affine_map(0, 0, 1, 0, 0, 1, 2, 3, 4, 3, 2, 5, M);
  const double expected[9] = {2, 0, 0, 0, 2, 0, 2, 3, 1};
  expect_matrix(M, expected);
  double P[9] = {0, 0, 1, 1, 0, 1, 0, 1, 1}, Q[9] = {2, 3, 1, 4, 3, 1, 2, 5, 1}, R[9];
  mat_find_affine_map(P, Q, R);
  expect_matrix(R, expected);
  double inv[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  invert_affine_mat(M, inv);
  double back[9];
  mat_mul3(back, M, inv);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_matrix(back, I);
  double v[3] = {1, 1, 1}, out[3];
  vec_mul3(out, v, M);
  EXPECT_DOUBLE_EQ(out[0], 4);
  EXPECT_DOUBLE_EQ(out[1], 5);
}

TEST(WarpLib, SingularAffineInverseCopiesTheMatrix) {
  double M[9] = {2, 4, 0, 1, 2, 0, 7, 8, 1}, out[9];
  invert_affine_mat(M, out);
  expect_matrix(out, M);
}

TEST(WarpLib, AffineFormsInFixedPointAndPixels) {
  const double form[6] = {1, 0, 0, 1, 0.5, -2};
  EXPECT_EQ(lxf_x(0x10000, 0, form), 0x18000);
  EXPECT_EQ(lxf_y(0, 0x10000, form), -0x10000);
  const double big[6] = {1, 0, 0, 1, 40000.7 - 3, -12.9 - 4};
  EXPECT_EQ(lxf_x_short(3, 4, big), 32767);
  EXPECT_EQ(lxf_y_short(3, 4, big), -12);
  const double small[6] = {1, 0, 0, 1, -40000, 0};
  EXPECT_EQ(lxf_x_short(0, 0, small), -32768);
}

TEST(WarpLib, UnitSquareMapsAreIdentities) {
  double coef[8], M[9], Minv[9];
  setup_bilinear_quad_mapping(kUnitSquare, coef);
  const double expected_coef[8] = {0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(coef[i], expected_coef[i]);
  setup_perspective_square_to_quad_mapping(kUnitSquare, M);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_matrix(M, I);
  setup_perspective_quad_to_square_mapping(kUnitSquare, Minv);
  double p[2] = {0.3, 0.8};
  for (int ccw : {0, 1}) {
    double uv[2];
    map_bilinear_quad_to_square(p, uv, coef, ccw);
    EXPECT_NEAR(uv[0], 0.3, 1e-12);
    EXPECT_NEAR(uv[1], 0.8, 1e-12);
  }
  double q[2];
  map_3x3_norm(p, q, Minv);
  EXPECT_NEAR(q[0], 0.3, 1e-12);
  EXPECT_NEAR(q[1], 0.8, 1e-12);
}

TEST(WarpLib, QuadToQuadMapsCarryCornersAndRoundTrip) {
  const double dest[8] = {10, 10, 50, 12, 55, 60, 8, 45};
  const double src[8] = {100, 0, 140, 0, 140, 40, 100, 40};
  int ccw = is_bilinear_ccw(dest);
  for (int k = 0; k < 4; ++k) {
    double out[2];
    single_bilinear_quad_map(dest, src, dest + 2 * k, out, ccw);
    EXPECT_NEAR(out[0], src[2 * k], 1e-6);
    EXPECT_NEAR(out[1], src[2 * k + 1], 1e-6);
    single_perspective_quad_map(dest, src, dest + 2 * k, out);
    EXPECT_NEAR(out[0], src[2 * k], 1e-6);
    EXPECT_NEAR(out[1], src[2 * k + 1], 1e-6);
  }
  // An interior point goes there and back.
  double p[2] = {30, 30}, there[2], back[2];
  single_perspective_quad_map(dest, src, p, there);
  single_perspective_quad_map(src, dest, there, back);
  EXPECT_NEAR(back[0], 30, 1e-6);
  EXPECT_NEAR(back[1], 30, 1e-6);
  // In place.
  double inplace[2] = {30, 30};
  single_perspective_quad_map(dest, src, inplace, inplace);
  EXPECT_NEAR(inplace[0], there[0], 1e-9);
}

TEST(WarpLib, WrappingRepeatsTheSourcePeriodically) {
  EXPECT_DOUBLE_EQ(wrap_unit(-0.25), 0.75);
  EXPECT_DOUBLE_EQ(wrap_unit(1.0), 0.0);
  EXPECT_DOUBLE_EQ(wrap_unit(2.5), 0.5);
  const double src[8] = {100, 0, 140, 0, 140, 40, 100, 40};
  double a[2] = {0.25, 0.5}, b[2] = {1.25, -0.5}, ma[2], mb[2];
  single_bilinear_quad_wrap_map(kUnitSquare, src, a, ma, 0);
  single_bilinear_quad_wrap_map(kUnitSquare, src, b, mb, 0);
  EXPECT_NEAR(ma[0], mb[0], 1e-9);
  EXPECT_NEAR(ma[1], mb[1], 1e-9);
  single_perspective_quad_wrap_map(kUnitSquare, src, b, mb);
  EXPECT_NEAR(mb[0], 110, 1e-9);
  EXPECT_NEAR(mb[1], 20, 1e-9);
}

TEST(WarpLib, OrientationAndCentroid) {
  EXPECT_EQ(is_bilinear_ccw(kUnitSquare), 0);
  const double reversed[8] = {0, 1, 1, 1, 1, 0, 0, 0};
  EXPECT_EQ(is_bilinear_ccw(reversed), 1);
  const double flat[8] = {0, 0, 1, 0, 2, 0, 3, 0};
  EXPECT_EQ(is_bilinear_ccw(flat), 0);
  const double square[8] = {0, 0, 2, 0, 2, 2, 0, 2};
  double cx = -1, cy = -1, area = -1;
  EXPECT_EQ(poly_centroid(square, 4, &cx, &cy, &area), 0);
  EXPECT_DOUBLE_EQ(cx, 1);
  EXPECT_DOUBLE_EQ(cy, 1);
  EXPECT_DOUBLE_EQ(area, 4);
  cx = cy = area = -1;
  EXPECT_EQ(poly_centroid(square, 2, &cx, &cy, &area), 1);
  EXPECT_EQ(area, -1);
  EXPECT_EQ(poly_centroid(flat, 4, &cx, &cy, &area), 2);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(cx, -1);
}

// Degenerate point sets and quadrilaterals give the identity or the unchanged point, never NaN.
TEST(WarpLib, DegenerateInputsNeverGiveNaN) {
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double M[9];
  find_affine_map(1, 1, 1, 1, 1, 1, 5, 5, 6, 6, 7, 7, M);  // coincident
  expect_matrix(M, I);
  find_affine_map(0, 0, 1, 1, 2, 2, 5, 5, 6, 6, 7, 7, M);  // collinear
  expect_matrix(M, I);
  const double quads[][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},     // a point
      {0, 0, 1, 0, 2, 0, 3, 0},     // a line
      {0, 0, 1, 1, 2, 2, 0, 5},     // corners 0, 1, 2 collinear
      {0, 0, 4, 0, 4, 0, 0, 0},     // corners 1 and 2 coincide, 0 and 3 coincide
      {0, 0, 2, 0, 2, 2, 0, 2},     // a plain square for the pair
      {5, 5, 5, 5, 9, 9, 9, 9},
  };
  const double probes[][2] = {{0.5, 0.5}, {-3, 7}, {1e6, -1e6}, {2, 0}};
  for (const auto& dest : quads)
    for (const auto& src : quads)
      for (const auto& p : probes)
        for (int ccw : {0, 1}) {
          double out[4];
          single_bilinear_quad_map(dest, src, p, out, ccw);
          single_bilinear_quad_wrap_map(dest, src, p, out + 2, ccw);
          for (double v : out) ASSERT_TRUE(std::isfinite(v));
          single_perspective_quad_map(dest, src, p, out);
          single_perspective_quad_wrap_map(dest, src, p, out + 2);
          for (double v : out) ASSERT_TRUE(std::isfinite(v));
        }
  // Corners 1, 2, 3 collinear: the identity matrix.
  const double collinear[8] = {0, 0, 1, 0, 2, 0, 3, 0};
  setup_perspective_square_to_quad_mapping(collinear, M);
  expect_matrix(M, I);
  // A vanishing inverse-bilinear equation keeps the point.
  double coef[8];
  setup_bilinear_quad_mapping(quads[0], coef);
  double p[2] = {3, 4}, uv[2];
  map_bilinear_quad_to_square(p, uv, coef, 0);
  EXPECT_EQ(uv[0], 3);
  EXPECT_EQ(uv[1], 4);
}
