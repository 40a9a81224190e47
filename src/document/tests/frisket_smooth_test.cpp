// Smoothing selection paths: a large square keeps straight middles and gets round corners, a
// tiny outline collapses, and the command enters groups, rebuilds the mask and records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_pick.h"
#include "document/frisket_smooth.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document_fixture.h"

namespace frisket_smooth_test {

constexpr int32_t kPx = 0x10000;

frisket* SmoothPoly(const std::vector<std::pair<double, double>>& pts, uint16_t flags = kFrisketSelected) {
    auto* f = new frisket();
    for (const auto& [x, y] : pts) f->points.push_back({int32_t(std::lround(x * kPx)), int32_t(std::lround(y * kPx))});
    f->points.push_back(f->points.front());
    f->point_count = static_cast<int16_t>(pts.size());
    f->flags = flags;
    frisket_bounds(f);
    return f;
}

double CornerDistance(const frisket_point& p, double side) {
    double best = 1e9;
    for (double cx : {0.0, side})
        for (double cy : {0.0, side}) best = std::min(best, std::hypot(p.x / double(kPx) - cx, p.y / double(kPx) - cy));
    return best;
}

class FrisketSmooth : public DocumentTest {};

TEST_F(FrisketSmooth, ASquareKeepsStraightMiddlesAndRoundsItsCorners) {
    frisket* f = SmoothPoly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    EXPECT_EQ(relax_frisket(f), 0);
    ASSERT_GT(f->point_count, 8);
    EXPECT_EQ(f->points.front().x, f->points.back().x);
    EXPECT_EQ(f->points.front().y, f->points.back().y);
    for (int i = 0; i < f->point_count; ++i) {
        EXPECT_LT(CornerDistance(f->points[i], 100), 15) << "point " << i << " lies on a straight middle";
        EXPECT_GT(CornerDistance(f->points[i], 100), 1) << "corner " << i << " kept sharp";
    }
    EXPECT_NEAR(f->bounds[0] / double(kPx), 0, 0.05);
    EXPECT_NEAR(f->bounds[2] / double(kPx), 100, 0.05);
    freefrisket(f);

    // Everything within half a pixel: one point and its repeat.
    frisket* tiny = SmoothPoly({{5, 5}, {5.2, 5}, {5.2, 5.2}, {5, 5.2}});
    relax_frisket(tiny);
    EXPECT_EQ(tiny->point_count, 1);
    EXPECT_EQ(tiny->points.size(), 2u);
    freefrisket(tiny);
}

TEST_F(FrisketSmooth, TheCommandEntersGroupsRebuildsTheMaskAndRecords) {
    canvas* doc = make_picture(120, 120, "s", 0xFFFFFFFFu, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    static int recorded = 0;
    recorded = 0;
    FrisketPickHost host;
    host.rec_frisket_selection = [](bool create_undo) { recorded += create_undo ? 1 : 100; };
    SetFrisketPickHost(host);
    relax_set(doc);
    EXPECT_EQ(recorded, 0) << "nothing selected: nothing done";

    frisket* group = new frisket();
    group->is_group = 1;
    group->flags = kFrisketSelected | kFrisketRendered;
    frisket* member = SmoothPoly({{10, 10}, {110, 10}, {110, 110}, {10, 110}}, kFrisketRendered);
    insqueue(group->sub_paths.prev, member);
    insqueue(doc->friskets.prev, group);
    relax_set(doc);
    EXPECT_EQ(recorded, 1);
    EXPECT_GT(member->point_count, 8) << "the member is smoothed";
    EXPECT_EQ(group->point_count, 0);
    EXPECT_TRUE(paths_rendered(doc));
    const auto sel = [doc](int y, int x) { return doc->pd->GetPixel(short(y), short(x)) >> 24; };
    EXPECT_EQ(sel(60, 60), 0u);
    EXPECT_EQ(sel(10, 10), 255u) << "the rounded corner leaves the old corner out";
    EXPECT_EQ(sel(12, 60), 0u);
    SetFrisketPickHost(FrisketPickHost{});
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

}  // namespace frisket_smooth_test
