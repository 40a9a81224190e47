#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/geometry_bridge.h"

using Vimbo::Tessary::Utility::Color;
using Vimbo::Tessary::Utility::Point;
using VRect = Vimbo::Tessary::Utility::Rect;

namespace {

CGRect R(double x, double y, double w, double h) { return CGRect{CGPoint{x, y}, CGSize{w, h}}; }

// A screen's visible area without menu bar and Dock.
const CGRect kVisible = R(0, 40, 1440, 820);

TEST(GeometryBridge, FlipsAgainstTheFrameHeightOnly) {
    const CGPoint p = VimboMakeNSPoint(100, 0, kVisible);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 820);

    const CGRect r = VimboMakeNSRect(10, 20, 100, 50, kVisible);
    EXPECT_EQ(r.origin.x, 10);
    EXPECT_EQ(r.origin.y, 750);
    EXPECT_EQ(r.size.width, 100);
    EXPECT_EQ(r.size.height, 50);

    EXPECT_EQ(VimboPointFromNSPoint(CGPoint{100, 820}, kVisible), (Point{100, 0}));
    // The frame's origin plays no part.
    EXPECT_EQ(VimboPointFromNSPoint(CGPoint{5, 10}, R(300, -200, 1, 30)), (Point{5, 20}));
}

TEST(GeometryBridge, RectanglesRoundTripAndTruncateTowardZero) {
    const int cases[][4] = {{10, 20, 100, 50}, {0, 0, 0, 0}, {-30, -5, 7, 900}, {1439, 819, 1, 1}};
    for (const auto& c : cases) {
        const CGRect ns = VimboMakeNSRect(c[0], c[1], c[2], c[3], kVisible);
        const VRect back = VimboRectFromNSRect(ns, kVisible);
        EXPECT_EQ(back.x, c[0]);
        EXPECT_EQ(back.y, c[1]);
        EXPECT_EQ(back.width, c[2]);
        EXPECT_EQ(back.height, c[3]);
        const Point p = VimboPointFromNSPoint(VimboMakeNSPoint(c[0], c[1], kVisible), kVisible);
        EXPECT_EQ(p, (Point{c[0], c[1]}));
    }
    // y = 820 - 10.5 - 0.25 = 809.25 -> 809; x -3.7 -> -3 (toward zero, not down).
    const VRect r = VimboRectFromNSRect(R(-3.7, 0.25, 5.9, 10.5), kVisible);
    EXPECT_EQ(r.x, -3);
    EXPECT_EQ(r.y, 809);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 10);
    EXPECT_EQ(VimboPointFromNSPoint(CGPoint{-0.9, 820.5}, kVisible), (Point{0, 0}));
}

TEST(GeometryBridge, WildWindowSystemValuesStayDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Point p = VimboPointFromNSPoint(CGPoint{nan, 1e300}, kVisible);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, std::numeric_limits<int32_t>::min());
    const VRect r = VimboRectFromNSRect(R(1e20, 0, -1e20, nan), kVisible);
    EXPECT_EQ(r.x, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(r.width, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.height, 0);
}

TEST(GeometryBridge, ScreenRules) {
    using namespace Vimbo::Tessary::Utility;
    EXPECT_EQ(PointRelativeToFrameTop(CGPoint{100, 860}, kVisible), (Point{100, 0}));
    EXPECT_EQ(PointRelativeToFrameTop(CGPoint{7, 40}, kVisible), (Point{7, 820}));

    const CGPoint q = PointRelativeToPrimaryScreen(10.5, 0.4, R(0, 0, 1440, 900));
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 900);  // 899.6 rounds up
    const CGPoint n = PointRelativeToPrimaryScreen(-2.5, 900.5, R(0, 0, 1440, 900));
    EXPECT_EQ(n.x, -3);  // half away from zero
    EXPECT_EQ(n.y, -1);

    // Left and bottom edges inside, right and top outside.
    const struct {
        CGPoint p;
        bool inside;
    } cases[] = {{{0, 40}, true}, {{1439.9, 859.9}, true}, {{1440, 100}, false}, {{100, 860}, false},
                 {{-0.1, 100}, false}, {{100, 39.9}, false}};
    for (const auto& c : cases) EXPECT_EQ(NSPointInRect(c.p, kVisible), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(NSPointInRect(CGPoint{0, 0}, R(0, 0, 0, 10)));
}

TEST(GeometryBridge, GlobalPointsFindTheirScreen) {
    using namespace Vimbo::Tessary::Utility;
    // A primary screen and one to its right, taller and placed higher.
    const CGRect screens[] = {kVisible, R(1440, 100, 1920, 1000)};
    Point out{-1, -1};
    // On the primary: its stretched height is 820 + 40 = 860.
    ASSERT_TRUE(PointFromGlobalPoint(CGPoint{100.7, 60.2}, screens, 2, out));
    EXPECT_EQ(out, (Point{100, 799}));
    // The menu-bar band above the visible area still belongs to the primary (860 <= y < 900 does
    // not: the stretched rectangle is [40, 900)).
    ASSERT_TRUE(PointFromGlobalPoint(CGPoint{5, 880}, screens, 2, out));
    EXPECT_EQ(out, (Point{5, -20}));
    ASSERT_TRUE(PointFromGlobalPoint(CGPoint{2000, 150}, screens, 2, out));
    EXPECT_EQ(out, (Point{2000, 950}));  // T = 1000 + 100
    // Off every screen: no answer, the point untouched.
    out = Point{-1, -1};
    EXPECT_FALSE(PointFromGlobalPoint(CGPoint{-50, 50}, screens, 2, out));
    EXPECT_FALSE(PointFromGlobalPoint(CGPoint{5, 10}, screens, 2, out));  // the Dock strip
    EXPECT_FALSE(PointFromGlobalPoint(CGPoint{5, 100}, nullptr, 0, out));
    EXPECT_EQ(out, (Point{-1, -1}));
}

TEST(GeometryBridge, ColoursBecomeDeviceFractions) {
    using namespace Vimbo::Tessary::Utility;
    const DeviceRGBColor c = ToDeviceRGBColor(Color(255, 255, 128, 0));
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_FLOAT_EQ(c.green, 128.0f / 255.0f);
    EXPECT_NEAR(c.green, 0.50196, 1e-5);
    EXPECT_EQ(c.blue, 0.0f);
    EXPECT_EQ(c.alpha, 1.0f);
    const DeviceRGBColor t = ToDeviceRGBColor(Color(0, 1, 2, 3));
    EXPECT_EQ(t.alpha, 0.0f);
    EXPECT_FLOAT_EQ(t.blue, 3.0f / 255.0f);
}

}  // namespace
