#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "document/selection_drag.h"
#include "selection_fixture.h"

namespace {


class SelectionDragTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        const int32_t unrotated[4] = {kOne, 0, 0, kOne};
        doc->transforms.Init(CFixedPoint2{0, 0}, CFixedPoint2{0, 0}, kOne, unrotated);  // window = picture
    }
    static SelectionDragEvent At(int v, int h, uint16_t flags = 0) {
        return SelectionDragEvent{Point{static_cast<int16_t>(v), static_cast<int16_t>(h)}, flags};
    }
    // A whole drag: mouse down, the moves, mouse up at the last one.
    void Drag(std::vector<SelectionDragEvent> events, short tool_style = 0, bool oval = false) {
        auto step = oval ? sel_oval_down : sel_down;
        step(events.front(), tool_style, 0);
        for (size_t i = 1; i < events.size(); ++i) step(events[i], tool_style, i + 1 == events.size() ? 2 : 1);
    }
    static void ExpectRect(const Rect& r, Rect want, const char* what) {
        EXPECT_EQ(r.top, want.top) << what;
        EXPECT_EQ(r.left, want.left) << what;
        EXPECT_EQ(r.bottom, want.bottom) << what;
        EXPECT_EQ(r.right, want.right) << what;
    }
};

TEST_F(SelectionDragTest, DragsMakeRectanglesAsTheKeysSay) {
    Drag({At(10, 10), At(5, 5), At(0, 0)});
    ExpectRect(doc->selection_rect, Rect{0, 0, 11, 11}, "up and left");
    EXPECT_TRUE(rect_selection(doc));
    EXPECT_TRUE(is_selection(doc));
    EXPECT_EQ(Sel(10, 10), 0u);
    EXPECT_EQ(Sel(11, 11), 255u);
    ASSERT_FALSE(g_selection_log.tokens.empty());
    EXPECT_EQ(g_selection_log.tokens.back(),
              (std::pair<int, std::vector<int16_t>>{kTokenRectangleSelection, {0, 0, 11, 11, 1, 0}}));

    struct Case {
        const char* name;
        std::vector<SelectionDragEvent> events;
        Rect want;
        int style;
    };
    const Case cases[] = {
        {"shift held from the start adds, unconstrained", {At(50, 50, kModShift), At(55, 60, kModShift)}, {50, 50, 56, 61}, 1},
        {"shift pressed again squares", {At(50, 50), At(55, 60), At(55, 60, kModShift)}, {50, 50, 61, 61}, 0},
        {"option pressed again draws from the centre", {At(50, 50), At(55, 60), At(55, 60, kModOption)}, {45, 40, 56, 61}, 0},
        {"option held from the start subtracts", {At(50, 50, kModOption), At(20, 70, kModOption)}, {20, 50, 51, 71}, 2},
        {"clamped to the picture", {At(290, 390), At(400, 500)}, {290, 390, 300, 400}, 0},
    };
    for (const Case& c : cases) {
        g_selection_log.tokens.clear();
        Drag(c.events);
        ExpectRect(doc->selection_rect, c.want, c.name);
        ASSERT_FALSE(g_selection_log.tokens.empty()) << c.name;
        EXPECT_EQ(g_selection_log.tokens.back().second.back(), c.style) << c.name;
    }
}

TEST_F(SelectionDragTest, AClickDeselectsAndKeepsTheOldRectangle) {
    g_selection_log.tokens.clear();
    Drag({At(100, 100), At(104, 104)});  // 5 x 5 pixels: a selection
    EXPECT_EQ(g_selection_log.tokens.back().first, kTokenRectangleSelection);
    g_selection_log.tokens.clear();
    Drag({At(100, 100), At(103, 103)});  // 4 x 4: a click
    ExpectRect(doc->selection_rect, Rect{100, 100, 105, 105}, "the old rectangle back");
    EXPECT_FALSE(is_selection(doc));
    EXPECT_EQ(g_selection_log.tokens.back().first, kTokenDeselect);
}

TEST_F(SelectionDragTest, ModesCombineWithThePresentSelection) {
    struct Case {
        short mode;
        unsigned inside_old, inside_new, overlap;
    };
    // The old selection (10..30 square) and the new rectangle (20..40 square) overlap in 20..30.
    for (const Case& c : {Case{0, 255, 0, 0}, Case{1, 0, 0, 0}, Case{2, 0, 255, 255}, Case{3, 255, 255, 0}}) {
        const Rect old{10, 10, 30, 30}, fresh{20, 20, 40, 40};
        make_rect_selection(doc, &old, 0, false);
        make_rect_selection(doc, &fresh, c.mode, true);
        EXPECT_EQ(Sel(12, 12), c.inside_old) << c.mode;
        EXPECT_EQ(Sel(35, 35), c.inside_new) << c.mode;
        EXPECT_EQ(Sel(25, 25), c.overlap) << c.mode;
        EXPECT_EQ(rect_selection(doc), c.mode == 0 ? 1 : 0) << c.mode;
        // Undo gives the old rectangle back, every byte.
        undo(false);
        EXPECT_EQ(Sel(12, 12), 0u) << c.mode;
        EXPECT_EQ(Sel(35, 35), 255u) << c.mode;
        EXPECT_EQ(Sel(25, 25), 0u) << c.mode;
    }
}

TEST_F(SelectionDragTest, OvalDragSelectsTheInscribedOval) {
    Drag({At(0, 0), At(39, 59)}, 0, true);
    EXPECT_TRUE(is_selection(doc));
    EXPECT_FALSE(rect_selection(doc));
    EXPECT_EQ(Sel(20, 30), 0u);   // centre
    EXPECT_EQ(Sel(0, 0), 255u);   // corner
    EXPECT_EQ(Sel(20, 1), 0u);    // inside near the left end
    EXPECT_EQ(Sel(1, 10), 255u);  // outside near the top
    bool partial = false;
    for (int x = 0; x < 60; ++x) partial = partial || (Sel(5, x) > 0 && Sel(5, x) < 255);
    EXPECT_TRUE(partial);
}

TEST(ScissorTest, KeepsTheBoxInside) {
    picture p;
    p.width = 100;
    p.height = 50;
    Point pt{-3, 98};
    scissor(&p, &pt, 5);
    EXPECT_EQ(pt.v, 0);
    EXPECT_EQ(pt.h, 95);
}

}  // namespace

namespace {

TEST(ConstrainRectTest, KeepsTheRatioInsideTheBounds) {
    const Rect bounds{0, 0, 100, 100};
    struct Case {
        const char* what;
        Point anchor, point;
        double ratio;
        bool centred;
        std::array<int, 4> expected;
    } cases[] = {
        {"square from a wide drag", {10, 10}, {30, 50}, 1.0, false, {10, 10, 30, 30}},
        {"two to one", {10, 10}, {30, 50}, 2.0, false, {10, 10, 30, 50}},
        {"up and left stops at the edges", {10, 10}, {-50, -5}, 1.0, false, {0, 0, 10, 10}},
        {"right edge limits the width, the ratio the height", {10, 90}, {50, 150}, 1.0, false, {10, 90, 20, 100}},
        {"centred on the anchor", {50, 50}, {70, 90}, 1.0, true, {30, 30, 70, 70}},
        {"centred near an edge is limited on both sides", {50, 5}, {90, 90}, 1.0, true, {45, 0, 55, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect out{0, 0, 0, 0};
        constrain_rect(&c.anchor, &c.point, &out, &bounds, 1, c.ratio, c.centred);
        EXPECT_EQ(R(out), c.expected);
        EXPECT_GE(out.left, bounds.left);
        EXPECT_LE(out.right, bounds.right);
    }
}

TEST_F(SelectionDragTest, ScreenPixelPicturePixelsPerScreenPixel) {
    const std::pair<int32_t, int> cases[] = {{0x10000, 1}, {0x20000, 1}, {0x8000, 2}, {0x4000, 4}, {0x6666, 3}, {0x5555, 3}};
    for (auto [zoom, expected] : cases) {
        doc->zoom = zoom;
        EXPECT_EQ(screen_pixel_picture_width(doc), expected) << zoom;
    }
    EXPECT_EQ(screen_pixel_picture_width(nullptr), 1);
}

TEST_F(SelectionDragTest, SelWindowSelectsTheVisiblePartOfTheCanvas) {
    static Rect visible;
    SelectionHost s = GetSelectionHost();
    s.has_edit_area = [](canvas*) { return true; };
    s.visible_window_rect = [](canvas*, Rect* out) {
        *out = visible;
        return true;
    };
    SetSelectionHost(s);
    visible = Rect{10, 20, 50, 80};
    sel_window(doc);
    EXPECT_TRUE(rect_selection(doc));
    EXPECT_EQ(R(doc->selection_rect), R(Rect{10, 20, 50, 80}));
    EXPECT_EQ(Sel(10, 20), 0u);
    EXPECT_EQ(Sel(50, 20), 255u);
    visible = Rect{-10, -10, 900, 900};  // scrolled past the canvas: clipped to it
    sel_window(doc);
    EXPECT_EQ(R(doc->selection_rect), R(Rect{0, 0, 300, 400}));
    do_selection_remove(doc);
    doc->view_angle = 0x10000;  // a rotated view selects nothing
    sel_window(doc);
    EXPECT_FALSE(is_selection(doc));
    doc->view_angle = 0;
}

}  // namespace
