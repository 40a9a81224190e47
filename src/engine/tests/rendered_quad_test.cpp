#include "engine/rendered_quad.h"

#include <gtest/gtest.h>

namespace {

CRenderedQuad quad_pointing(float dx, float dy, int tag = 0) {
  CRenderedQuad q;
  q.SetExtents(tag, tag + 1, 0, 0);
  q.SetPoints(CColorMixTabletPoint{}, CColorMixTabletPoint{}, CColorMixTabletPoint{dx, dy, 0, 0, 0});
  return q;
}

}  // namespace

// Rows are recorded from the second on (the first is shared with the previous quad), and a
// pixel counts as painted only inside its row's recorded interior.
TEST(RenderedQuadTest, RowsRecordTheirPaintedInterior) {
  CRenderedQuad q;
  q.SetExtents(10, 20, 5, 9);
  EXPECT_EQ(q.mLineCount, 4u);
  q.SetLineInfo(0, 5, 10, 19);
  q.SetLineInfo(1, 6, 12, 15);
  q.SetLineInfo(4, 9, 10, 19);
  q.SetLineInfo(2, 99, 10, 19);  // a record for another row
  EXPECT_TRUE(q.IsRendered(12, 6));
  EXPECT_TRUE(q.IsRendered(15, 6));
  EXPECT_FALSE(q.IsRendered(16, 6));
  EXPECT_FALSE(q.IsRendered(12, 5));
  EXPECT_FALSE(q.IsRendered(12, 7));
  EXPECT_FALSE(q.IsRendered(12, 9));
  q.SetExtents(10, 20, 5, 5);
  EXPECT_EQ(q.mLineCount, 0u);
  EXPECT_FALSE(q.IsRendered(12, 6));
}

// Crossings of a segment with the leading edge from (0, 0) to (10, 0).
TEST(RenderedQuadTest, SegmentsCrossingTheLeadingEdge) {
  CRenderedQuad q;
  q.SetPoints(CColorMixTabletPoint{0, 0}, CColorMixTabletPoint{10, 0}, CColorMixTabletPoint{1, 0});
  struct Case {
    CColorMixTabletPoint a, b;
    bool crosses;
    float x, y;
  } cases[] = {
      {{5, -5}, {5, 5}, true, 5, 0},
      {{2, 4}, {6, -4}, true, 4, 0},
      {{10, 0}, {10, 5}, true, 10, 0},  // touching at an end point
      {{0, 3}, {0, 0}, true, 0, 0},
      {{2, 0}, {8, 0}, false, 0, 0},   // collinear, overlapping
      {{5, 1}, {5, 5}, false, 0, 0},
      {{11, -5}, {11, 5}, false, 0, 0},
  };
  for (const Case& c : cases) {
    CColorMixTabletPoint at;
    EXPECT_EQ(q.SelfIntersect(c.a, c.b, at), c.crosses) << c.a.x << "," << c.a.y;
    if (c.crosses) {
      EXPECT_FLOAT_EQ(at.x, c.x);
      EXPECT_FLOAT_EQ(at.y, c.y);
    } else {
      EXPECT_EQ(at.x, CRenderedQuad::kNoCrossing);
    }
  }
}

// The array keeps 16 copies, newest first, and drops old quads that point back against the
// newest, keeping the three after it whatever their direction.
TEST(RenderedQuadTest, ArrayKeepsSixteenAndDropsThoseThatPointBack) {
  CQuadArray array;
  for (int k = 1; k <= 17; ++k) array.Push(quad_pointing(1, 0, k));
  EXPECT_EQ(array.mQuads[0]->mLeft, 17);
  EXPECT_EQ(array.mQuads[15]->mLeft, 2);
  CRenderedQuad original;
  original.SetExtents(0, 4, 0, 3);
  array.Push(original);
  original.SetLineInfo(1, 1, 0, 3);
  EXPECT_FALSE(array.mQuads[0]->IsRendered(1, 1));  // the copy has rows of its own

  array.Reset();
  for (int k = 15; k >= 0; --k) array.Push(k == 2 || k >= 4 ? quad_pointing(-1, 0, k) : quad_pointing(1, 0, k));
  array.FilterQuads();
  EXPECT_NE(array.mQuads[2], nullptr);
  EXPECT_NE(array.mQuads[3], nullptr);
  for (int k = 4; k < CQuadArray::kSlots; ++k) EXPECT_EQ(array.mQuads[k], nullptr) << k;
  // A gentle turn keeps everything.
  array.Reset();
  for (int k = 0; k < 8; ++k) array.Push(quad_pointing(k < 4 ? 0.6f : 1.0f, k < 4 ? 0.8f : 0.0f, k));
  array.FilterQuads();
  EXPECT_NE(array.mQuads[7], nullptr);
}
