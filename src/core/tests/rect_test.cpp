#include "core/rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

void ExpectRect(const CRect& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

void ExpectRect(const Rect& r, int top, int left, int bottom, int right) {
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
}

TEST(CRect, ConstructorTakesTopLeftBottomRight) {
    CRect r(10, 20, 30, 40);
    ExpectRect(r, 20, 10, 40, 30);
}

TEST(CRect, QueriesTreatRightAndBottomAsExclusive) {
    CRect r(0, 0, 10, 10); // left 0, top 0, right 10, bottom 10
    EXPECT_TRUE(r.PtInside({0, 0}));
    EXPECT_TRUE(r.PtInside({9, 9}));
    EXPECT_FALSE(r.PtInside({10, 0}));
    EXPECT_FALSE(r.PtInside({0, 10}));
    EXPECT_FALSE(r.PtInside({-1, 5}));

    CRect touching(0, 10, 10, 20);
    EXPECT_TRUE(r.Outside(touching));
    EXPECT_TRUE(touching.Outside(r));
    CRect overlapping(5, 9, 6, 20);
    EXPECT_FALSE(r.Outside(overlapping));

    EXPECT_TRUE(CRect(2, 2, 8, 8).Inside(r));
    EXPECT_TRUE(r.Inside(r));
    EXPECT_FALSE(CRect(2, 2, 11, 8).Inside(r));

    CPoint tl, tr, br, bl;
    CRect q(1, 2, 3, 4);
    q.GetPoints(tl, tr, br, bl);
    EXPECT_EQ(tl.x, 2);
    EXPECT_EQ(tl.y, 1);
    EXPECT_EQ(tr.x, 4);
    EXPECT_EQ(tr.y, 1);
    EXPECT_EQ(br.x, 4);
    EXPECT_EQ(br.y, 3);
    EXPECT_EQ(bl.x, 2);
    EXPECT_EQ(bl.y, 3);
}

TEST(CRect, CenterTruncatesTowardZero) {
    CPoint c;
    CRect(-3, -3, 0, 0).Center(c);
    EXPECT_EQ(c.x, -1);
    EXPECT_EQ(c.y, -1);
    CRect(0, 0, 5, 5).Center(c);
    EXPECT_EQ(c.x, 2);
    // The 32-bit sum wraps rather than overflowing.
    CRect(0, INT_MAX, 0, INT_MAX).Center(c);
    EXPECT_EQ(c.x, -1);
}

TEST(CRect, NullifiedIsTheNeutralElementOfUnions) {
    CRect r;
    r.Nullify();
    ExpectRect(r, INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    r.AddPoint({5, 7});
    ExpectRect(r, 5, 7, 6, 8);
    r.AddPoint({2, 9});
    ExpectRect(r, 2, 7, 6, 10);

    CRect u;
    u.Nullify();
    u.Add(CRect(1, 2, 3, 4));
    ExpectRect(u, 2, 1, 4, 3);
    u.Add(CRect(-5, 10, 0, 12));
    ExpectRect(u, 2, -5, 12, 3);

    // A nullified rectangle is empty, so moving it leaves the extremes alone.
    CRect n;
    n.Nullify();
    n.Translate({100, 100});
    n += CVector{1, 1};
    n -= CVector{1, 1};
    n.Inset(-3, -3);
    ExpectRect(n, INT_MAX, INT_MAX, INT_MIN, INT_MIN);
}

TEST(CRect, IntersectionOfDisjointRectanglesIsEmptyAndStaysPut) {
    CRect r(0, 0, 10, 10);
    r.Intersect(CRect(20, 20, 30, 30));
    EXPECT_TRUE(r.right < r.left || r.bottom < r.top);
    CRect before = r;
    r.Translate({5, 5});
    r.Inset(1, 1);
    ExpectRect(r, before.left, before.top, before.right, before.bottom);

    // Touching rectangles intersect to zero width, which is not empty: it still moves.
    CRect t(0, 0, 10, 10);
    t.Intersect(CRect(0, 10, 10, 20));
    ExpectRect(t, 10, 0, 10, 10);
    t.Translate({1, 2});
    ExpectRect(t, 11, 2, 11, 12);
}

TEST(CRect, MoveInsetAndCornerSetters) {
    CRect r(10, 20, 30, 40);
    r += CVector{1, -2};
    ExpectRect(r, 21, 8, 41, 28);
    r -= CVector{1, -2};
    ExpectRect(r, 20, 10, 40, 30);
    r.Inset(2, 3);
    ExpectRect(r, 22, 13, 38, 27);
    r.Inset(-2, -3);
    ExpectRect(r, 20, 10, 40, 30);
    r.Inset(15, 0); // may turn inside out; the result is not tested
    ExpectRect(r, 35, 10, 25, 30);

    CRect s(0, 0, 0, 0);
    s.SetTopLeft({1, 2});
    s.SetBottomRight({3, 4});
    ExpectRect(s, 1, 2, 3, 4);
    s.SetTopRight({7, 8});
    s.SetBottomLeft({5, 6});
    ExpectRect(s, 5, 8, 7, 6);
}

TEST(CRect, SixteenBitExchange) {
    CRect r(0, 0, 0, 70000);
    TRect t;
    r.TGet(t);
    EXPECT_EQ(t.right, 4464);

    TRect in{-5, -6, 100, 200}; // top, left, bottom, right
    CRect c;
    c.TPut(in);
    ExpectRect(c, -6, -5, 200, 100);
}

TEST(ClassicRect, OverlapNeedsSharedPixels) {
    Rect a{0, 0, 10, 10};
    Rect sharesEdge{0, 10, 10, 20};
    Rect crossing{5, 5, 15, 15};
    EXPECT_FALSE(rects_overlap(&a, &sharesEdge));
    EXPECT_TRUE(RectOutsideRect(&a, &sharesEdge));
    EXPECT_TRUE(rects_overlap(&a, &crossing));
    EXPECT_FALSE(RectOutsideRect(&a, &crossing));
}

TEST(ClassicRect, OffsetInsetMergeIntersect) {
    Rect r{10, 20, 30, 40};
    offset_rect(&r, 5, -5); // horizontal first
    ExpectRect(r, 5, 25, 25, 45);
    inset_rect(&r, 2, 1);
    ExpectRect(r, 6, 27, 24, 43);

    Rect wrap{0, 32767, 0, 32767};
    offset_rect(&wrap, 1, 0);
    EXPECT_EQ(wrap.left, -32768);

    Rect dst{0, 0, 10, 10};
    Rect src{-5, 3, 5, 20};
    merge_rect(&src, &dst);
    ExpectRect(dst, -5, 0, 10, 20);
    Rect clip{2, 2, 8, 8};
    intersect_rect(&clip, &dst);
    ExpectRect(dst, 2, 2, 8, 8);
}

TEST(ClassicRect, ParallelClipMovesThePartnerAlike) {
    Rect r{0, -10, 100, 50};
    Rect partner{200, 300, 300, 360};
    Rect clip{0, 0, 80, 40};
    parallel_clip_rect(&r, &partner, &clip);
    ExpectRect(r, 0, 0, 80, 40);
    ExpectRect(partner, 200, 310, 280, 350);

    // Edges already inside are untouched.
    Rect inner{10, 10, 20, 20};
    Rect p2{0, 0, 10, 10};
    parallel_clip_rect(&inner, &p2, &clip);
    ExpectRect(inner, 10, 10, 20, 20);
    ExpectRect(p2, 0, 0, 10, 10);
}

} // namespace
