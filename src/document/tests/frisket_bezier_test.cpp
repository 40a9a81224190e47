// The Bezier form of selection paths: fitting a polygon (corners, straight stretches, the
// quarter splits of a round outline, cleaning), flattening back, containment with holes, bounds,
// the window rectangle and the segment walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_bezier.h"
#include "document_fixture.h"

namespace frisket_bezier_test {

constexpr int32_t kPx = 0x10000;

// A path of the given pixel points, closed by a copy of the first, with its bounds.
frisket* Polygon(const std::vector<std::pair<double, double>>& pts) {
    auto* f = new frisket();
    for (const auto& [x, y] : pts) f->points.push_back({static_cast<int32_t>(std::lround(x * kPx)), static_cast<int32_t>(std::lround(y * kPx))});
    f->points.push_back(f->points.front());
    f->point_count = static_cast<int16_t>(pts.size());
    f->bounds[0] = f->bounds[1] = INT32_MAX;
    f->bounds[2] = f->bounds[3] = INT32_MIN;
    for (const frisket_point& p : f->points) {
        f->bounds[0] = std::min(f->bounds[0], p.x), f->bounds[2] = std::max(f->bounds[2], p.x);
        f->bounds[1] = std::min(f->bounds[1], p.y), f->bounds[3] = std::max(f->bounds[3], p.y);
    }
    return f;
}

frisket* Gon(int sides, double cx, double cy, double radius) {
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k < sides; ++k) {
        const double a = 2 * M_PI * k / sides;
        pts.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    return Polygon(pts);
}

class FrisketBezier : public DocumentTest {};

TEST_F(FrisketBezier, ASquareFitsToFourStraightSegmentsAndFlattensBack) {
    frisket* f = Polygon({{10, 10}, {90, 10}, {90, 90}, {10, 90}});
    frisket_to_bezier(f, nullptr, false);
    ASSERT_EQ(f->control_point_count, 4);
    EXPECT_EQ(f->flags & (kFrisketSelected | kFrisketControlPoints | kFrisketBezierClosed),
              kFrisketSelected | kFrisketControlPoints | kFrisketBezierClosed);
    for (int i = 0; i < 4; ++i) {
        const frisket_control_point& c = f->control_points[i];
        const frisket_control_point& z = f->control_points[(i + 1) % 4];
        EXPECT_EQ(c.kind, kBezierPointKind);
        EXPECT_EQ(c.handle1_x, c.anchor_x);
        EXPECT_EQ(c.handle1_y, c.anchor_y);
        EXPECT_EQ(c.handle2_x, z.anchor_x);
        EXPECT_EQ(c.handle2_y, z.anchor_y);
    }
    EXPECT_EQ(f->control_points[0].anchor_x, 10 * kPx);
    EXPECT_EQ(f->bounds[2], 90 * kPx);

    bezier_to_frisket(f);
    EXPECT_EQ(f->point_count, 4);
    ASSERT_EQ(f->points.size(), 5u);
    EXPECT_EQ(f->points[2].x, 90 * kPx);
    EXPECT_EQ(f->points[2].y, 90 * kPx);
    EXPECT_EQ(f->points[4].x, f->points[0].x);
    EXPECT_EQ(f->flags & kFrisketControlPoints, 0);
    freefrisket(f);
}

TEST_F(FrisketBezier, ARoundOutlineFitsToFourCurvesAtItsTurningPoints) {
    frisket* f = Gon(64, 100, 100, 50);
    frisket_to_bezier(f, nullptr, false);
    ASSERT_EQ(f->control_point_count, 4);
    const double expected[4][2] = {{150, 100}, {100, 150}, {50, 100}, {100, 50}};  // points 0, 16, 32, 48
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(f->control_points[i].anchor_x / double(kPx), expected[i][0], 1e-3) << i;
        EXPECT_NEAR(f->control_points[i].anchor_y / double(kPx), expected[i][1], 1e-3) << i;
    }
    // The curves stay close to the circle once flattened.
    bezier_to_frisket(f);
    ASSERT_GT(f->point_count, 16);
    for (int i = 0; i < f->point_count; ++i) {
        const double r = std::hypot(f->points[i].x / double(kPx) - 100, f->points[i].y / double(kPx) - 100);
        EXPECT_NEAR(r, 50, 0.6) << i;
    }
    freefrisket(f);
}

TEST_F(FrisketBezier, NearDuplicatesAndPointsInLineGoBeforeFitting) {
    frisket* f = Polygon({{10, 10}, {50, 10}, {90, 10}, {90, 90}, {90.03, 90.02}, {10, 90}, {10, 50}});
    frisket_to_bezier(f, nullptr, false);
    EXPECT_EQ(f->point_count, 4);
    EXPECT_EQ(f->points.size(), 5u);
    EXPECT_EQ(f->control_point_count, 4);
    freefrisket(f);
}

TEST_F(FrisketBezier, ContainmentSeesHolesAndNeedsAClosedBezierForm) {
    frisket* outer = Gon(64, 100, 100, 50);
    frisket* hole = Polygon({{90, 90}, {110, 90}, {110, 110}, {90, 110}});
    int centre[2] = {100 * kPx, 100 * kPx}, ring[2] = {130 * kPx, 100 * kPx + kPx / 2}, outside[2] = {160 * kPx, 100 * kPx};
    EXPECT_FALSE(point_inside_bezier(outer, ring));  // no Bezier form yet
    frisket_to_bezier(outer, nullptr, false);
    EXPECT_TRUE(point_inside_bezier(outer, centre));
    EXPECT_TRUE(point_inside_bezier(outer, ring));
    EXPECT_FALSE(point_inside_bezier(outer, outside));
    frisket_to_bezier(hole, nullptr, false);
    insqueue(outer->sub_paths.prev, hole);
    EXPECT_FALSE(point_inside_bezier(outer, centre));
    EXPECT_TRUE(point_inside_bezier(outer, ring));

    // A group contains what any member contains; it is never fitted itself, its members are.
    auto* group = new frisket();
    group->is_group = 1;
    frisket* member = Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    insqueue(group->sub_paths.prev, member);
    frisket_to_bezier(group, nullptr, false);
    EXPECT_EQ(group->control_point_count, 0);
    EXPECT_EQ(member->control_point_count, 4);
    int inside_member[2] = {10 * kPx, 10 * kPx};
    EXPECT_TRUE(point_inside_bezier(group, inside_member));
    EXPECT_FALSE(point_inside_bezier(group, centre));
    freefrisket(group);
    freefrisket(outer);
}

TEST_F(FrisketBezier, BoundsWindowRectangleAndSegmentWalk) {
    frisket* f = Polygon({{10, 20}, {30, 20}, {30, 40}});
    Rect untouched{1, 2, 3, 4};
    auto identity = [](int32_t x, int32_t y, void*) { return Point{static_cast<int16_t>(y >> 16), static_cast<int16_t>(x >> 16)}; };
    EXPECT_TRUE(bezier_frisket_rect(identity, nullptr, f, &untouched));
    EXPECT_EQ(untouched.top, 1);
    int b[4];
    bezier_frisket_bounds(f, b);
    EXPECT_GT(b[0], b[2]);  // empty without control points

    frisket_to_bezier(f, nullptr, false);
    ASSERT_GT(f->control_point_count, 0);
    bezier_frisket_bounds(f, b);
    EXPECT_EQ(b[0], 10 * kPx);
    EXPECT_EQ(b[3], 40 * kPx);
    Rect r{};
    EXPECT_FALSE(bezier_frisket_rect(identity, nullptr, f, &r));
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.right, 34);
    EXPECT_EQ(r.bottom, 44);

    static int pieces, restarts;
    pieces = restarts = 0;
    bezier_segments(f, [](int*, int*, short j) {
        ++pieces;
        if (j == 0) ++restarts;
    });
    EXPECT_EQ(restarts, f->control_point_count);
    bezier_to_frisket(f);
    EXPECT_EQ(pieces, f->point_count);
    freefrisket(f);
}

}  // namespace frisket_bezier_test

namespace frisket_bezier_test {

// A gentle arc running smoothly into a long straight stretch before the last point: the
// straight stretch keeps its own segment, so the outline still passes through its end.
TEST_F(FrisketBezier, AStraightStretchBeforeTheLastPointKeepsItsSegment) {
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k <= 8; ++k) pts.emplace_back(10 + 4 * k, 10 + 0.02 * k * k);
    const double sx = 4, sy = 0.02 * 2 * 8;  // the arc's direction at its end
    pts.emplace_back(42 + 30 * sx, 10 + 0.02 * 64 + 30 * sy);
    frisket* f = Polygon(pts);
    frisket_to_bezier(f, nullptr, false);
    bool anchored = false;
    for (int i = 0; i < f->control_point_count; ++i)
        anchored |= std::abs(f->control_points[i].anchor_x / double(kPx) - pts[8].first) < 1e-3;
    EXPECT_TRUE(anchored);
    freefrisket(f);
}

}  // namespace frisket_bezier_test
