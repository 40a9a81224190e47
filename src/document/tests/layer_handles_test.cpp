// Transform handles: the frame of a reference layer (on the rotated source, not its hull), the
// 7 x 7 hit square, locked and hidden items, and the squares and covered area of the current
// layer.
#include <gtest/gtest.h>

#include "composite_fixture.h"
#include "document/layer_handles.h"
#include "document/reference_layers.h"

namespace layer_handles_test {

class LayerHandles : public CompositeTest {
protected:
    void SetUp() override {
        CompositeTest::SetUp();
        MakeDoc(100, 100, 0x00FFFFFFu);
        canvas::main_buffer = doc;
        source = AddLayer(Rect{10, 20, 30, 60}, 0);
        const ref_trans identity = identity_ref_trans(20, 10);
        ref = create_reference(source, &identity, false);
        ASSERT_NE(ref, nullptr);
        insqueue(doc->children.prev, static_cast<queue*>(ref));
        ref->selected = 1;
        doc->set_selected_cruiser(ref);
    }
    Point Window(short index) {
        int32_t p[kHandleCount][2];
        EXPECT_TRUE(floater_handle_points(ref, p));
        Point w{0, 0};
        doc->_picture_fixed_to_window_point(p[index], &w);
        return w;
    }
    layer* source = nullptr;
    layer* ref = nullptr;
};

TEST_F(LayerHandles, FrameFollowsTheSourceThroughTheTransform) {
    int32_t p[kHandleCount][2];
    ASSERT_TRUE(floater_handle_points(ref, p));
    EXPECT_EQ(p[kHandleTopLeft][0], 20 << 16);
    EXPECT_EQ(p[kHandleBottomRight][0], 59 << 16);  // the last pixel
    EXPECT_EQ(p[kHandleTop][0], 40 << 16);
    EXPECT_EQ(p[kHandleLeft][1], 20 << 16);
    // A 45-degree turn puts the corners on the turned rectangle: the top-left corner moves.
    ref_trans t = get_ref_transform(ref);
    const standard_xform turn{65536, 65536, 51472, 0};
    standard_xform_to_transform(&turn, &t);
    set_ref_transform(ref, t);
    redo_reference(ref);
    ASSERT_TRUE(floater_handle_points(ref, p));
    EXPECT_EQ(p[kHandleTopLeft][0], 20 << 16);  // the transform's fixed point
    EXPECT_GT(std::abs(p[kHandleTopRight][1] - p[kHandleTopLeft][1]), 10 << 16);  // no longer level
    EXPECT_GT(p[kHandleTopRight][0] - ref->bounds.left * 65536, 0);
}

TEST_F(LayerHandles, HitSquareLockedAndHidden) {
    const Point c = Window(kHandleTopRight);
    short index = -1;
    EXPECT_TRUE(rt_floater_hotspots(doc, Point{static_cast<int16_t>(c.v - 3), static_cast<int16_t>(c.h - 3)}, &index));
    EXPECT_EQ(index, kHandleTopRight);
    index = -1;
    EXPECT_FALSE(rt_floater_hotspots(doc, Point{c.v, static_cast<int16_t>(c.h + 4)}, &index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(rt_floater_hotspots(doc, Point{static_cast<int16_t>(c.v + 4), c.h}, &index));
    // Locked: drawn, not hit. Hidden: neither.
    ref->flags |= CRUISER_LOCKED;
    EXPECT_FALSE(rt_floater_hotspots(doc, c, &index));
    Rect squares[kHandleCount];
    EXPECT_EQ(floater_handle_squares(doc, squares), kHandleCount);
    EXPECT_EQ(squares[0].bottom - squares[0].top, 7);
    ref->flags = CRUISER_HIDDEN;
    EXPECT_EQ(floater_handle_squares(doc, squares), 0);
    Rect area{1, 2, 3, 4};
    transformed_floater_handles_rect(doc, area);
    EXPECT_EQ(area.left, 2);  // untouched
    ref->flags = 0;
    transformed_floater_handles_rect(doc, area);
    EXPECT_EQ(area.left, Window(kHandleTopLeft).h - 27);
    EXPECT_EQ(area.bottom, Window(kHandleBottomRight).v + 28);
    // An ordinary layer has no handles.
    int32_t p[kHandleCount][2];
    EXPECT_FALSE(floater_handle_points(source, p));
}

}  // namespace layer_handles_test
