// Offsetting selection paths: widen and contract of a square (mitre corners, collapse), a notch
// narrower than twice the distance, loops cut from an outline, the paths that take part and the
// border's pair, and the command's dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_widen.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/selection_trace.h"
#include "document/undo.h"
#include "document_fixture.h"

namespace frisket_widen_test {

constexpr int32_t kPx = 0x10000;

frisket* Poly(const std::vector<std::pair<double, double>>& pts, uint16_t flags = kFrisketSelected) {
    auto* f = new frisket();
    for (const auto& [x, y] : pts) f->points.push_back({int32_t(std::lround(x * kPx)), int32_t(std::lround(y * kPx))});
    f->points.push_back(f->points.front());
    f->point_count = static_cast<int16_t>(pts.size());
    f->flags = flags;
    frisket_bounds(f);
    return f;
}

frisket* Square(double x0, double y0, double x1, double y1, uint16_t flags = kFrisketSelected) {
    return Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, flags);
}

double Px(int32_t v) { return v / double(kPx); }

void ExpectBounds(frisket* f, double x0, double y0, double x1, double y1) {
    frisket_bounds(f);
    EXPECT_NEAR(Px(f->bounds[0]), x0, 0.01);
    EXPECT_NEAR(Px(f->bounds[1]), y0, 0.01);
    EXPECT_NEAR(Px(f->bounds[2]), x1, 0.01);
    EXPECT_NEAR(Px(f->bounds[3]), y1, 0.01);
}

class FrisketWiden : public DocumentTest {
protected:
    void TearDown() override {
        for (frisket* f : made) freefrisket(f);
        SetWidenHost(WidenHost{});
        widen_amount = contract_amount = border_amount = 10 * kPx;
        DocumentTest::TearDown();
    }
    frisket* Keep(frisket* f) {
        made.push_back(f);
        return f;
    }
    std::vector<frisket*> made;
};

TEST_F(FrisketWiden, ASquareGrowsWithMitreCornersShrinksAndVanishes) {
    frisket* f = Keep(Square(10, 10, 20, 20));
    orient_frisket(f, 0);
    ASSERT_EQ(widen_frisket(f, 3 * kPx, false), kWidenDone);
    ASSERT_EQ(f->point_count, 4);
    ExpectBounds(f, 7, 7, 23, 23);
    for (int i = 0; i < 4; ++i) {  // every corner sharp, on the grown square's corners
        EXPECT_NEAR(std::fabs(Px(f->points[i].x) - 15), 8, 0.01);
        EXPECT_NEAR(std::fabs(Px(f->points[i].y) - 15), 8, 0.01);
    }
    EXPECT_GT(f->control_point_count, 0) << "the Bezier form is refitted";

    frisket* g = Keep(Square(10, 10, 20, 20));
    orient_frisket(g, 0);
    ASSERT_EQ(widen_frisket(g, -3 * kPx, false), kWidenDone);
    ExpectBounds(g, 13, 13, 17, 17);

    // More than half the side: every edge turns round; the path keeps its points.
    frisket* h = Keep(Square(10, 10, 20, 20));
    orient_frisket(h, 0);
    EXPECT_EQ(widen_frisket(h, -6 * kPx, false), kWidenVanished);
    ExpectBounds(h, 10, 10, 20, 20);
}

TEST_F(FrisketWiden, NearDuplicatesGoAndStraightCornersGetNoMitre) {
    // A point 1/512 pixel from its successor, and a point on the straight top edge.
    frisket* f = Keep(Poly({{10, 10}, {15, 10}, {20, 10}, {20, 10 + 1.0 / 512}, {20, 20}, {10, 20}}));
    orient_frisket(f, 0);
    ASSERT_EQ(widen_frisket(f, 2 * kPx, false), kWidenDone);
    EXPECT_EQ(f->point_count, 5);
    ExpectBounds(f, 8, 8, 22, 22);
}

TEST_F(FrisketWiden, ANarrowNotchClosesWhenWidened) {
    // A notch 4 pixels wide and 10 deep in the bottom edge of a 40 x 40 square.
    frisket* f = Keep(Poly({{0, 0}, {40, 0}, {40, 40}, {22, 40}, {22, 30}, {18, 30}, {18, 40}, {0, 40}}));
    orient_frisket(f, 0);
    ASSERT_EQ(widen_frisket(f, 3 * kPx, false), kWidenDone);
    ExpectBounds(f, -3, -3, 43, 43);
    for (int i = 0; i < f->point_count; ++i) {
        const double x = Px(f->points[i].x), y = Px(f->points[i].y);
        EXPECT_FALSE(x > 0 && x < 40 && y > 0 && y < 42.9) << "a point inside the notch: " << x << ", " << y;
    }
}

TEST_F(FrisketWiden, ASmallLoopIsCutAndALargeOneKept) {
    // The edge from (20, 20) to (12, 20) is crossed at (14, 20) by the edge back down.
    frisket* f = Keep(Poly({{0, 0}, {20, 0}, {20, 20}, {12, 20}, {14, 22}, {14, 18}, {0, 20}}));
    trim_self_intersections(f, nullptr);
    ASSERT_EQ(f->point_count, 6);
    EXPECT_EQ(f->points[3].x, 14 * kPx);
    EXPECT_EQ(f->points[3].y, 20 * kPx);
    EXPECT_EQ(f->points[4].y, 18 * kPx);
    EXPECT_EQ(f->points[6].x, f->points[0].x);

    // A figure of eight whose first lobe is the smaller: the longer one is what stays.
    frisket* g = Keep(Poly({{0, 0}, {2, 2}, {2, 0}, {-20, 20}, {-20, -20}}));
    trim_self_intersections(g, nullptr);
    frisket_bounds(g);
    EXPECT_LT(Px(g->bounds[0]), -19) << "the large lobe stays";
}

TEST_F(FrisketWiden, ThePathsThatTakePartAndTheBordersPair) {
    queue q;
    initqueue(&q);
    frisket* plain = Square(0, 0, 10, 10);
    frisket* untouched = Square(50, 0, 60, 10, 0);
    frisket* open_group = new frisket();
    open_group->is_group = open_group->is_open = 1;
    frisket* member = Square(20, 0, 30, 10);
    frisket* idle = Square(35, 0, 45, 10, 0);
    insqueue(open_group->sub_paths.prev, member);
    insqueue(open_group->sub_paths.prev, idle);
    frisket* closed = new frisket();
    closed->is_group = 1;
    frisket* inside = Square(70, 0, 80, 10, 0);
    insqueue(closed->sub_paths.prev, inside);
    for (frisket* f : {plain, untouched, open_group, closed}) insqueue(q.prev, f);
    widen_amount = 2 * kPx;
    widen_queue(&q, false, kWidenGrow);
    std::vector<frisket*> top;
    for (queue* e = q.next; e != &q; e = e->next) top.push_back(frisket::FromQueue(e));
    ASSERT_EQ(top.size(), 4u);
    ExpectBounds(top[0], -2, -2, 12, 12);
    EXPECT_TRUE(top[0]->flags & kFrisketSelected);
    ExpectBounds(top[1], 50, 0, 60, 10);
    ExpectBounds(frisket::FromQueue(open_group->sub_paths.next), 18, -2, 32, 12);
    ExpectBounds(frisket::FromQueue(open_group->sub_paths.prev), 35, 0, 45, 10);
    ExpectBounds(inside, 70, 0, 80, 10);

    // Border: the path stays, inverted, behind a grown copy put at the front.
    border_amount = 4 * kPx;
    closed->flags |= kFrisketSelected;
    widen_queue(&closed->sub_paths, false, kWidenBorder);
    EXPECT_EQ(frisket::FromQueue(closed->sub_paths.next), inside) << "an unselected member inside stays as it is";
    widen_queue(&q, false, kWidenBorder);
    frisket* front = frisket::FromQueue(q.next);
    ExpectBounds(front, -6, -6, 16, 16);
    EXPECT_FALSE(front->flags & kFrisketInverted);
    EXPECT_TRUE(frisket::FromQueue(q.next->next)->flags & kFrisketInverted);
    ASSERT_EQ(closed->sub_paths.next->next, closed->sub_paths.prev) << "a selected group's members are all offset";
    EXPECT_TRUE(inside->flags & kFrisketInverted);
    free_frisket_queue(&q);
}

TEST_F(FrisketWiden, TheCommandAsksUntilTheDistanceFitsTheDocument) {
    canvas* doc = make_picture(40, 60, "w", 0xFFFFFFFFu, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    update_undo_levels(8);
    insqueue(doc->friskets.prev, Square(10, 10, 30, 30));
    static std::vector<float> answers;
    static std::vector<std::string> shown;
    static float started = 0;
    answers = {0.5f, 41.f, 4.9f};
    shown.clear();
    WidenHost host;
    host.run_dialog = [](const char* title, const char*, float* pixels) -> short {
        shown.push_back(title);
        started = *pixels;
        if (answers.empty()) return 2;
        *pixels = answers.front();
        answers.erase(answers.begin());
        return 1;
    };
    host.message = [](const char*, const char* key) { shown.push_back(key); };
    SetWidenHost(host);
    do_widen(kWidenContract, true);
    EXPECT_EQ(shown, (std::vector<std::string>{"Title2", "Warning", "Title2", "Warning", "Title2"}));
    EXPECT_EQ(started, 10.f) << "the dialog starts from the widen distance";
    EXPECT_EQ(contract_amount, 4 * kPx);
    ExpectBounds(frisket::FromQueue(doc->friskets.next), 14, 14, 26, 26);
    undo(false);
    ExpectBounds(frisket::FromQueue(doc->friskets.next), 10, 10, 30, 30);

    // Leaving the dialog changes nothing.
    shown.clear();
    do_widen(kWidenGrow, true);
    EXPECT_EQ(shown.size(), 1u);
    ExpectBounds(frisket::FromQueue(doc->friskets.next), 10, 10, 30, 30);
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

}  // namespace frisket_widen_test
