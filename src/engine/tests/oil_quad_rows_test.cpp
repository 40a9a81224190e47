#include "oil_quad_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct OilPixelCall {
  int x;
  float u, v, coverage;
  bool cap;
};

std::vector<OilPixelCall> oil_walk(const CColorMixTabletPoint& P1, const CColorMixTabletPoint& P2,
                                   const CColorMixTabletPoint& P3, const CColorMixTabletPoint& P4, int row) {
  float ys[4] = {P1.y, P2.y, P3.y, P4.y};
  std::sort(ys, ys + 4);
  const oil_quad::Frame f = oil_quad::make_frame(P1, P2, P3, P4, ys[1], ys[2], 1000);
  std::vector<OilPixelCall> calls;
  oil_quad::walk_row(
      oil_quad::row_span(f, row),
      [&](int x, oil_quad::UV uv, float coverage, bool cap) {
        calls.push_back({x, uv.u, uv.v, coverage, cap});
        return true;
      },
      [](int) { return false; });
  return calls;
}

}  // namespace

// Moving straight down, both sides are vertical: a side at 10.0 gives a left ramp over columns
// 10 and 11 of which only 11 is painted, at full coverage; v runs across the brush.
TEST(OilQuadRowsTest, VerticalSidesRampAtTheirColumn) {
  const auto calls = oil_walk({10, 0}, {30, 0}, {10, 20}, {30, 20}, 10);
  ASSERT_EQ(calls.size(), 19u);
  EXPECT_EQ(calls.front().x, 11);
  EXPECT_TRUE(calls.front().cap);
  EXPECT_FLOAT_EQ(calls.front().coverage, 1.0f);
  EXPECT_EQ(calls.back().x, 29);
  EXPECT_TRUE(calls.back().cap);
  EXPECT_FALSE(calls[5].cap);
  EXPECT_FLOAT_EQ(calls[9].v, 0.5f);  // column 20
  EXPECT_FLOAT_EQ(calls[9].u, 0.5f);
}

// Moving straight right, the sides are flat: rows cross the previous and the new edge, with
// plain ends and no ramp; u runs along the sweep.
TEST(OilQuadRowsTest, FlatSidesGivePlainEnds) {
  const auto calls = oil_walk({0, 10}, {0, 30}, {20, 10}, {20, 30}, 20);
  ASSERT_EQ(calls.size(), 20u);
  EXPECT_EQ(calls.front().x, 0);
  EXPECT_EQ(calls.back().x, 19);
  for (const OilPixelCall& c : calls) EXPECT_FALSE(c.cap);
  EXPECT_FLOAT_EQ(calls[10].u, 0.5f);
  EXPECT_FLOAT_EQ(calls[10].v, 0.5f);
  // A sloped side ramps in over its slope.
  const auto sloped = oil_walk({0, 10}, {0, 30}, {20, 0}, {20, 30}, 5);
  ASSERT_FALSE(sloped.empty());
  EXPECT_TRUE(sloped.front().cap);
  EXPECT_LT(sloped.front().coverage, 1.0f);
  // Rows outside the quad and a quad collapsed to a point paint nothing.
  EXPECT_TRUE(oil_walk({0, 10}, {0, 30}, {20, 10}, {20, 30}, 40).empty());
  EXPECT_TRUE(oil_walk({5, 5}, {5, 5}, {5, 5}, {5, 5}, 5).empty());
}

// The recorded interior shrinks past the uncovered pixels at either end; skipped pixels change
// nothing.
TEST(OilQuadRowsTest, InteriorRecordsTheCoveredRun) {
  oil_quad::Span s;
  s.x0 = s.x1 = 0;
  s.x2 = s.x3 = 20;
  s.oR = 20;
  const oil_quad::Interior in =
      oil_quad::walk_row(s, [](int x, oil_quad::UV, float, bool) { return x >= 5 && x < 18; },
                         [](int x) { return x == 2 || x == 19; });
  EXPECT_EQ(in.first, 4);  // 0, 1, 3, 4 uncovered (2 skipped)
  EXPECT_EQ(in.last, 18);  // 18 uncovered (19 skipped)
}
