// Tracing the selection mask into paths, and Convert Selection to Path with the real tracer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_render.h"
#include "document/selection_trace.h"
#include "selection_fixture.h"

namespace {


class SelectionTraceTest : public SelectionTest {
protected:
    void Fill(const Rect& r, unsigned m) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) SetSel(y, x, m);
    }
    frisket* Trace(const Rect& r) {
        frisket* g = generate_frisket_from_mask(doc, &r);
        traced.reset(g);
        return g;
    }
    static std::vector<frisket*> Members(const frisket* g) {
        std::vector<frisket*> v;
        for (queue* q = g->sub_paths.next; q != &g->sub_paths; q = q->next) v.push_back(frisket::FromQueue(q));
        return v;
    }
    struct Owner {
        frisket* f = nullptr;
        void reset(frisket* g) {
            if (f) freefrisket(f);
            f = g;
        }
        ~Owner() { reset(nullptr); }
    } traced;
};

TEST_F(SelectionTraceTest, SquareGivesOneThinnedOutlineHalfAPixelOut) {
    Fill(Rect{10, 20, 20, 30}, 0);
    frisket* g = Trace(Rect{0, 0, 300, 400});
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->is_group);
    auto m = Members(g);
    ASSERT_EQ(m.size(), 1u);
    frisket* f = m[0];
    EXPECT_EQ(f->flags, kFrisketRendered);
    // Four straight runs thinned to their ends and four corner diagonals.
    EXPECT_EQ(f->point_count, 8);
    EXPECT_TRUE(f->points.front().x == f->points.back().x && f->points.front().y == f->points.back().y);
    // The 128 crossing between 0 and 255 lies 128/255 of a pixel out from the boundary centres
    // (computed from the left or upper centre, as the cells do).
    const int32_t from_outside = 127 * kOne / 255, from_inside = 128 * kOne / 255;
    EXPECT_EQ(f->bounds[0], 19 * kOne + kOne / 2 + from_outside);
    EXPECT_EQ(f->bounds[1], 9 * kOne + kOne / 2 + from_outside);
    EXPECT_EQ(f->bounds[2], 29 * kOne + kOne / 2 + from_inside);
    EXPECT_EQ(f->bounds[3], 19 * kOne + kOne / 2 + from_inside);
    EXPECT_EQ(R(selection_bounds(doc)), R(Rect{0, 0, 300, 400}));
}

TEST_F(SelectionTraceTest, RingNestsItsHoleAndABorderSelectionCloses) {
    Fill(Rect{50, 50, 90, 90}, 0);
    Fill(Rect{60, 60, 80, 80}, 255);
    Fill(Rect{0, 0, 20, 30}, 0);  // touches the picture's corner
    frisket* g = Trace(Rect{0, 0, 300, 400});
    ASSERT_NE(g, nullptr);
    auto m = Members(g);
    ASSERT_EQ(m.size(), 2u);
    const frisket* ring = m[0]->bounds[0] > 40 * kOne ? m[0] : m[1];
    const frisket* corner = ring == m[0] ? m[1] : m[0];
    ASSERT_EQ(countqueue(const_cast<queue*>(&ring->sub_paths)), 1);
    const frisket* hole = static_cast<const frisket*>(ring->sub_paths.next);
    EXPECT_TRUE(hole->flags & kFrisketInverted);
    EXPECT_GT(hole->bounds[0], 60 * kOne);  // the unselected square's edge
    EXPECT_LT(hole->bounds[0], 60 * kOne + kOne / 2);
    // The corner block is closed along the picture's edge, half a pixel beyond it.
    EXPECT_LT(corner->bounds[0], 0);
    EXPECT_LT(corner->bounds[1], 0);
    EXPECT_TRUE(emptyqueue(const_cast<queue*>(&corner->sub_paths)));
    const int32_t inside_hole[2] = {70 * kOne, 70 * kOne}, in_ring[2] = {55 * kOne, 55 * kOne};
    EXPECT_FALSE(pt_in_frisket(inside_hole, ring));
    EXPECT_TRUE(pt_in_frisket(in_ring, ring));
}

TEST_F(SelectionTraceTest, SinglePixelsSpecksAndSaddles) {
    struct Case {
        const char* what;
        unsigned value;
        size_t paths;
    } cases[] = {
        {"a fully selected pixel stays as a small diamond", 0, 1},
        {"a pixel of 100 gives a speck, dropped", 100, 0},
        {"a pixel of 128 is not selected", 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(Rect{100, 100, 101, 101}, c.value);
        frisket* g = Trace(Rect{90, 90, 110, 110});
        EXPECT_EQ(g ? Members(g).size() : 0u, c.paths);
        if (g) {
            EXPECT_EQ(Members(g)[0]->point_count, 4);
        }
        Fill(Rect{100, 100, 101, 101}, 255);
    }
    // Two blocks meeting at one corner: the saddle joins the diagonal pair whose values differ
    // less, the selected pair on a tie.
    for (unsigned lower : {0u, 60u}) {
        SCOPED_TRACE(lower);
        Fill(Rect{10, 10, 13, 13}, 0);
        Fill(Rect{13, 13, 16, 16}, lower);
        frisket* g = Trace(Rect{0, 0, 40, 40});
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(Members(g).size(), lower == 0 ? 1u : 2u);
        Fill(Rect{10, 10, 16, 16}, 255);
    }
    EXPECT_EQ(Trace(Rect{0, 0, 300, 400}), nullptr);  // nothing selected
    EXPECT_EQ(Trace(Rect{10, 10, 10, 40}), nullptr);  // empty rectangle
}

TEST_F(SelectionTraceTest, RepresentativesGoFirstAndTracedGroupsStay) {
    auto* group = new frisket();
    group->is_group = 1;
    auto* rep = new frisket();
    rep->flags = kFrisketRepresentative;
    insqueue(group->sub_paths.prev, rep);
    insqueue(doc->friskets.prev, group);
    Fill(Rect{10, 10, 20, 20}, 0);
    const Rect whole{0, 0, 300, 400};
    frisket* first = generate_frisket_from_mask(doc, &whole);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(emptyqueue(&doc->friskets));  // the representative and its emptied group are gone
    insqueue(doc->friskets.prev, first);
    frisket* second = Trace(Rect{0, 0, 300, 400});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(countqueue(&doc->friskets), 1);  // the first trace carries only the rendered flag
    EXPECT_NE(first->name, second->name);
}

// Convert Selection to Path, then rendering the path without antialiasing, gives back a
// two-valued mask exactly; undo gives back every mask byte.
TEST_F(SelectionTraceTest, ConvertToPathRoundTripsATwoValuedMask) {
    const Rect blocks[] = {{10, 10, 40, 60}, {60, 100, 140, 220}, {180, 30, 190, 33}, {200, 250, 290, 390}};
    for (const Rect& r : blocks) Fill(r, 0);
    Fill(Rect{80, 130, 120, 190}, 255);  // a hole in the second block
    Fill(Rect{95, 150, 105, 170}, 0);    // an island in the hole
    dirty_selection(nullptr);
    external_set_pencil(2);
    const auto before = Read(doc->pd.get(), 400, 300);
    const bool antialiased = selection_antialiased;
    selection_antialiased = false;
    do_selection_to_path(doc);
    selection_antialiased = antialiased;
    ASSERT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_TRUE(paths_rendered(doc));
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
}

TEST_F(SelectionTraceTest, OrientAndPointQueries) {
    frisket f;
    f.points = {{0, 0}, {0, 10 * kOne}, {10 * kOne, 10 * kOne}, {10 * kOne, 0}, {0, 0}};
    f.point_count = 4;
    frisket_bounds(&f);
    orient_frisket(&f, 0);
    EXPECT_EQ(f.points[1].x, 10 * kOne);  // reversed to the positive turn
    orient_frisket(&f, 0);
    EXPECT_EQ(f.points[1].x, 10 * kOne);  // already so: unchanged
    const int32_t in[2] = {5 * kOne, 5 * kOne}, out[2] = {11 * kOne, 5 * kOne};
    EXPECT_TRUE(pt_in_frisket(in, &f));
    EXPECT_FALSE(pt_in_frisket(out, &f));
    f.flags |= kFrisketNoArea;
    EXPECT_FALSE(pt_in_frisket(in, &f));
    EXPECT_FALSE(pt_in_frisket(in, nullptr));
}

}  // namespace
