// Path editing without the window: hot spots, the press table, picking, the rubber band, and
// the commits of moving the mask and of moving, rotating, skewing and scaling paths, with undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_pick.h"
#include "document/frisket_transform.h"
#include "selection_fixture.h"

namespace frisket_pick_test {

constexpr int32_t kPx = 0x10000;

frisket* PickSquare(int x0, int y0, int x1, int y1, uint16_t flags) {
    auto* f = new frisket();
    f->flags = flags;
    f->points = {{x0 * kPx, y0 * kPx}, {x1 * kPx, y0 * kPx}, {x1 * kPx, y1 * kPx}, {x0 * kPx, y1 * kPx}, {x0 * kPx, y0 * kPx}};
    f->point_count = 4;
    frisket_bounds(f);
    return f;
}

struct PickLog {
    std::vector<std::pair<int, int>> translations;
    int recorded = 0;
};
PickLog gPick;

class FrisketPick : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        gPick = {};
        FrisketPickHost h;
        h.rec_translate_selection = [](int16_t dx, int16_t dy) { gPick.translations.emplace_back(dx, dy); };
        h.rec_frisket_selection = [](bool) { ++gPick.recorded; };
        SetFrisketPickHost(h);
        pick_shift = false;
    }
    void TearDown() override {
        SetFrisketPickHost(FrisketPickHost{});
        SelectionTest::TearDown();
    }
    frisket* Add(int x0, int y0, int x1, int y1, uint16_t flags = 0) {
        frisket* f = PickSquare(x0, y0, x1, y1, flags);
        insqueue(doc->friskets.prev, f);
        return f;
    }
    int Press(int x, int y, uint32_t modifiers, int* cursor) {
        const int32_t pt[2] = {x * kPx, y * kPx};
        return frisket_pointer_down_selecttool(doc, pt, modifiers, kPx, true, cursor);
    }
};

TEST_F(FrisketPick, HotSpotsLieOnTheBoundsAndAreSevenWindowPixelsWide) {
    const int32_t b[4] = {10 * kPx, 20 * kPx, 30 * kPx, 41 * kPx};
    const int32_t expected[8][2] = {{10, 20}, {10, 30}, {10, 41}, {20, 41}, {30, 41}, {30, 30}, {30, 20}, {20, 20}};
    for (int i = 0; i < 8; ++i) {
        int32_t p[2];
        frisket_hotspot_point(b, i, p);
        EXPECT_EQ(p[0], expected[i][0] * kPx) << i;
        EXPECT_EQ(p[1], (i == 1 || i == 5) ? (20 * kPx + 41 * kPx) / 2 : expected[i][1] * kPx) << i;
    }
    const int32_t spot[2] = {10 * kPx, 10 * kPx};
    for (auto [dx, dy, in] : std::vector<std::tuple<int, int, bool>>{{-3, -3, true}, {3, 3, true}, {4, 0, false}, {0, -4, false}}) {
        const int32_t pt[2] = {spot[0] + dx * kPx, spot[1] + dy * kPx};
        EXPECT_EQ(pt_in_hotspot(kPx, pt, spot), in) << dx << "," << dy;
    }
    EXPECT_EQ(GetFrisketHotSpotOffset(), 3);
    EXPECT_EQ(GetFrisketHotSpotSize(), 7);
}

TEST_F(FrisketPick, APressChoosesItsOperationAndCursor) {
    int cursor = 0;
    // No paths: the mask is dragged when the press is inside the selection.
    EXPECT_EQ(Press(50, 50, 0, &cursor), kPressNothing);
    EXPECT_EQ(cursor, -1);
    SetSel(50, 50, 0);
    selection_active(doc) = 1;
    selection_bounds(doc) = Rect{50, 50, 51, 51};
    mask_selection(doc) = 1;
    EXPECT_EQ(Press(50, 50, 0, &cursor), kPressMoveMask);
    EXPECT_EQ(cursor, 216);
    EXPECT_EQ(Press(50, 50, kPickCommand | kPickOption, &cursor), kPressSelectionToPath);
    EXPECT_EQ(cursor, 407);

    frisket* a = Add(100, 100, 200, 200, kFrisketSelected);
    Add(250, 100, 300, 150);
    struct Case {
        int x, y;
        uint32_t modifiers;
        int operation, cursor;
    };
    const Case cases[] = {
        {200, 100, 0, kPressScale, 116},                     // hot spot 6 scales
        {200, 100, kPickCommand, kPressRotate, 217},         // with command it rotates
        {100, 150, kPickCommand, kPressSkew, 123},           // side 1
        {150, 200, kPickCommand, kPressSkew, 122},           // side 3
        {130, 101, 0, kPressMove, 216},                      // on the selected outline
        {130, 101, kPickOption, kPressDuplicate, 402},
        {150, 150, 0, kPressMove, 216},                      // inside, far from the outline
        {251, 120, 0, kPressPickThenMove, 407},              // the unselected path
        {251, 120, kPickShift, kPressPickThenMove, 408},
        {251, 120, kPickOption, kPressPickDuplicate, 402},
        {10, 10, 0, kPressDragSelect, 407},
        {10, 10, kPickShift, kPressDragSelect, 408},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Press(c.x, c.y, c.modifiers, &cursor), c.operation) << c.x << "," << c.y << " " << c.modifiers;
        EXPECT_EQ(cursor, c.cursor) << c.x << "," << c.y;
    }
    (void)a;
}

TEST_F(FrisketPick, PickingPrefersTheFirstAppendedAndFallsBackToInside) {
    frisket* first = Add(0, 0, 10, 10);
    frisket* second = Add(12, 0, 22, 10);
    const int32_t between[2] = {11 * kPx, 5 * kPx};
    EXPECT_EQ(frisket_under_point(doc, between, 2 * kPx, nullptr), first);  // equally near: the first
    const int32_t inside[2] = {17 * kPx, 5 * kPx};
    bool selected = true;
    EXPECT_EQ(frisket_under_point(doc, inside, 2 * kPx, &selected), second);
    EXPECT_FALSE(selected);

    // Pick then move: only the picked path stays selected.
    first->flags |= kFrisketSelected;
    EXPECT_TRUE(frisket_pick_then_trans(doc, inside, kPx, false));
    EXPECT_FALSE(first->flags & kFrisketSelected);
    EXPECT_TRUE(second->flags & kFrisketSelected);
}

TEST_F(FrisketPick, TheRubberBandSelectsTouchedPathsAndTogglesWhenExtending) {
    frisket* a = Add(0, 0, 10, 10);
    frisket* b = Add(20, 0, 30, 10);
    frisket* c = Add(40, 0, 50, 10);
    const int32_t band[4] = {30 * kPx, 12 * kPx, 5 * kPx, 5 * kPx};  // corners in any order; touches b's edge
    frisket_dragsel_commit(doc, band, false);
    EXPECT_TRUE(a->flags & kFrisketSelected);
    EXPECT_TRUE(b->flags & kFrisketSelected);
    EXPECT_FALSE(c->flags & kFrisketSelected);
    const int32_t band2[4] = {25 * kPx, 0, 45 * kPx, 5 * kPx};
    frisket_dragsel_commit(doc, band2, true);
    EXPECT_FALSE(b->flags & kFrisketSelected);
    EXPECT_TRUE(c->flags & kFrisketSelected);
    pick_shift = false;
}

TEST_F(FrisketPick, MovesRotationsAndScalesCommitWithUndo) {
    frisket* f = Add(100, 100, 200, 150, kFrisketSelected);
    frisket* other = Add(0, 0, 10, 10);
    frisket_trans_commit(doc, 5 * kPx, -3 * kPx);
    EXPECT_EQ(f->bounds[0], 105 * kPx);
    EXPECT_EQ(f->bounds[1], 97 * kPx);
    EXPECT_EQ(other->bounds[0], 0);
    EXPECT_EQ(gPick.recorded, 1);
    undo(false);
    f = frisket::FromQueue(doc->friskets.prev->prev);
    EXPECT_EQ(f->bounds[0], 100 * kPx);

    // A quarter turn about the centre: the 100 x 50 box becomes 50 x 100.
    const int32_t anchor[2] = {150 * kPx, 125 * kPx}, press[2] = {200 * kPx, 125 * kPx}, quarter[2] = {150 * kPx, 175 * kPx};
    EXPECT_FALSE(frisket_rotation(anchor, press, press));
    ASSERT_TRUE(frisket_rotation(anchor, press, quarter));
    frisket_rot_commit(doc);
    EXPECT_NEAR(f->bounds[2] - f->bounds[0], 50 * kPx, kPx / 8);
    EXPECT_NEAR(f->bounds[3] - f->bounds[1], 100 * kPx, kPx / 8);
    undo(false);
    f = frisket::FromQueue(doc->friskets.prev->prev);

    // Scale by hot spot 4 (anchor at hot spot 0) to double width, proportional.
    int32_t a[2];
    frisket_scale_anchor(4, f->bounds, a);
    EXPECT_EQ(a[0], 100 * kPx);
    EXPECT_EQ(a[1], 100 * kPx);
    const int32_t d[2] = {200 * kPx, 150 * kPx}, p[2] = {300 * kPx, 160 * kPx};
    int32_t fx, fy;
    frisket_scale_factors(4, a, d, p, true, &fx, &fy);
    EXPECT_EQ(fx, 2 * kPx);
    EXPECT_EQ(fy, 2 * kPx);
    frisket_scale_factors(4, a, d, p, false, &fx, &fy);
    EXPECT_EQ(fy, static_cast<int32_t>(1.2 * kPx));
    // A side hot spot ignores the other axis; past the anchor the scale mirrors, keeping its sign.
    const int32_t mirrored[2] = {0, 400 * kPx};
    frisket_scale_factors(5, a, d, mirrored, true, &fx, &fy);
    EXPECT_EQ(fx, -1 * kPx);
    EXPECT_EQ(fy, kPx);
    frisket_scale_factors(4, a, d, p, true, &fx, &fy);
    frisket_scale_commit(doc, a, fx, fy);
    EXPECT_EQ(f->bounds[2], 300 * kPx);
    EXPECT_EQ(f->bounds[3], 200 * kPx);
    EXPECT_EQ(mag_x_factor, kPx);  // reset after the commit
    undo(false);
    f = frisket::FromQueue(doc->friskets.prev->prev);
    EXPECT_EQ(f->bounds[2], 200 * kPx);

    // Skew by side hot spot 1 (anchor on the right side): a drag down shears.
    int32_t sa[2];
    EXPECT_EQ(frisket_skew_anchor(1, f->bounds, sa), 123);
    const int32_t sd[2] = {100 * kPx, 125 * kPx}, sp[2] = {100 * kPx, 175 * kPx};
    frisket_skew_factors(sa, sd, sp);
    EXPECT_EQ(skew_x_factor, 0);
    EXPECT_EQ(skew_y_factor, -kPx / 2);
    frisket_skew_commit(doc);
    EXPECT_NE(f->points[0].y, 100 * kPx);
}

TEST_F(FrisketPick, TheMaskMovesByWholePixelsUnlessItWouldLeaveThePicture) {
    SetSel(10, 10, 0);
    selection_bounds(doc) = Rect{10, 10, 11, 11};
    selection_active(doc) = 1;
    EXPECT_FALSE(sel_trans(doc, 1000, 0));
    EXPECT_TRUE(gPick.translations.empty());
    ASSERT_TRUE(sel_trans(doc, 3, 2));
    EXPECT_EQ(Sel(12, 13), 0u);
    EXPECT_EQ(Sel(10, 10), 255u);
    EXPECT_EQ(R(selection_bounds(doc)), (std::array<int, 4>{12, 13, 13, 14}));
    ASSERT_EQ(gPick.translations.size(), 1u);
    EXPECT_EQ(gPick.translations[0], std::make_pair(3, 2));
    undo(false);
    EXPECT_EQ(Sel(10, 10), 0u);
}

TEST_F(FrisketPick, OvalPointsFollowTheInscribedEllipse) {
    const Rect r{0, 0, 20, 40};
    int16_t out[8];
    generate_oval_points(kPx, &r, 4, out);
    // y first: right, bottom, left, top of the ellipse, whose radii are half a pixel short of
    // the rectangle's so that its points stay on pixels inside it.
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 39);
    EXPECT_EQ(out[2], 19);
    EXPECT_EQ(out[3], 19);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[6], 0);
}

}  // namespace frisket_pick_test
