// The overlay layer's float geometry: conversions, comparisons and the rectangle helpers.
#include <gtest/gtest.h>

#include <vector>

#include "view/qn_geometry.h"

using namespace Vimbo::Neutral;
namespace Utility = Vimbo::Tessary::Utility;

namespace {

void expectRect(const QNRect& r, float x, float y, float w, float h, const char* what) {
    EXPECT_FLOAT_EQ(r.x(), x) << what;
    EXPECT_FLOAT_EQ(r.y(), y) << what;
    EXPECT_FLOAT_EQ(r.width(), w) << what;
    EXPECT_FLOAT_EQ(r.height(), h) << what;
}

TEST(QNGeometry, ComparisonsAndConversions) {
    EXPECT_NE(QNPoint(0, 0), QNPoint(0.0001f, 0));  // points: strictly below the tolerance
    EXPECT_EQ(QNSize(0, 0), QNSize(0.0001f, 0));    // sizes: up to it
    const QNCurve curve(QNPoint(0, 0), QNPoint(1, 1), QNPoint(2, 2), QNPoint(3, 3));
    EXPECT_EQ(curve, QNCurve(QNPoint(0, 0), QNPoint(1, 1), QNPoint(2, 2), QNPoint(3.00005f, 3)));
    EXPECT_NE(curve, QNCurve::ZeroCurve);

    const QNRect small(0.9f, 0.9f, 0.9f, 0.9f);
    const ::Rect classic = small;
    EXPECT_EQ(classic.top, 0);
    EXPECT_EQ(classic.left, 0);
    EXPECT_EQ(classic.bottom, 1);
    EXPECT_EQ(classic.right, 1);
    const Utility::Rect whole = small;
    EXPECT_EQ(whole.width, 0);
    EXPECT_EQ(whole.height, 0);
    const Utility::Point cut = QNPoint(-0.5f, 2.7f);
    EXPECT_EQ(cut.x, 0);
    EXPECT_EQ(cut.y, 2);
    const ::Point qd = QNPoint(70000.0f, -3.0f);
    EXPECT_EQ(qd.h, 4464);
    EXPECT_EQ(qd.v, -3);
    expectRect(QNRect(::Rect{10, 20, 40, 25}), 20, 10, 5, 30, "from classic");
    expectRect(QNRect(QNPoint(10, 10), QNSize(5, 5), true), 8, 8, 5, 5, "centred");

    const QNSize surface(200, 100);
    EXPECT_EQ(surface.flip(QNPoint(3, 0)), QNPoint(3, 99));
    expectRect(surface.flip(QNRect(3, 0, 10, 20)), 3, 80, 10, 20, "flip");
}

TEST(QNGeometry, RectangleHelpers) {
    const QNRect box(0, 0, 10, 10);
    EXPECT_TRUE(box.IntersectsWith(QNRect(10, 0, 5, 5)));
    EXPECT_FALSE(box.IntersectsWith(QNRect(10.5f, 0, 5, 5)));
    EXPECT_TRUE(box.IntersectsWith(QNRect(10, 10, 0, 0)));  // a zero size on the corner

    struct Case {
        const char* what;
        QNRect got;
        QNRect want;
    } cases[] = {
        {"clip disjoint", box.clipRect(QNRect(20, 20, 5, 5)), QNRect(20, 20, 0, 0)},
        {"clip", box.clipRect(QNRect(5, -5, 10, 10)), QNRect(5, 0, 5, 5)},
        {"union with empty", QNRect(0, 0, 0, 5).unionRect(QNRect(3, 3, 2, 2)), QNRect(3, 3, 2, 2)},
        {"union", QNRect(0, 0, 4, 4).unionRect(QNRect(2, 2, 4, 4)), QNRect(0, 0, 6, 6)},
        {"normalize negative", QNRect(10, 0, -5, 1).Normalize(), QNRect(4, 0, 7, 1)},
        {"normalize zero", QNRect(10, 0, 0, 1).Normalize(), QNRect(9, 0, 2, 1)},
        {"normalize positive", QNRect(1, 2, 3, 4).Normalize(), QNRect(1, 2, 3, 4)},
        {"expand", box.expand(2, 1), QNRect(-2, -1, 14, 12)},
        {"union delta", box.unionDelta(-3, 4), QNRect(-3, 0, 13, 14)},
        {"v scroll down", QNRect(0, 0, 100, 100).MakeVScrollDirtyRect(5), QNRect(0, 94, 100, 5)},
        {"h scroll right", QNRect(0, 0, 100, 100).MakeHScrollDirtyRect(5), QNRect(95, 0, 5, 100)},
        {"v scroll up", QNRect(0, 0, 100, 100).MakeVScrollDirtyRect(-5), QNRect(0, 0, 100, 5)},
        {"h scroll past", QNRect(0, 0, 100, 100).MakeHScrollDirtyRect(120), QNRect(0, 0, 100, 100)},
    };
    for (const Case& c : cases) expectRect(c.got, c.want.x(), c.want.y(), c.want.width(), c.want.height(), c.what);

    const QNPoint points[] = {{5, 7}, {2, 9}};
    expectRect(QNRect::ZeroRect.unionRectPointList(points, 2), 2, 7, 4, 3, "points");
    expectRect(QNRect::ZeroRect.unionRectPointList(points, 1), 5, 7, 1, 1, "one point");
    expectRect(box.unionRectPointList(points, 0), 0, 0, 10, 10, "no points");

    QNRect bands[4];
    ASSERT_EQ(QNRect(0, 0, 100, 100).GenerateEdgeRects(QNRect(20, 30, 50, 40), bands), 4);
    expectRect(bands[0], 0, 0, 100, 30, "top");
    expectRect(bands[1], 0, 70, 100, 30, "bottom");
    expectRect(bands[2], 0, 30, 20, 40, "left");
    expectRect(bands[3], 70, 30, 30, 40, "right");
    EXPECT_EQ(box.GenerateEdgeRects(QNRect(-5, -5, 20, 20), bands), 0);
    ASSERT_EQ(box.GenerateEdgeRects(QNRect(50, 50, 5, 5), bands), 1);
    expectRect(bands[0], 0, 0, 10, 10, "outside");
}

}  // namespace
