// Handle drags of a reference layer: scaling from an edge and proportionally from a corner,
// skewing an edge (and refusing a fold), rotating a full turn, and a click that changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "composite_fixture.h"
#include "document/layer_handles.h"
#include "document/layer_host.h"
#include "document/reference_drags.h"
#include "document/reference_layers.h"
#include "document/undo.h"
#include "document/undo_entry.h"

namespace reference_drags_test {

constexpr int32_t kOne = 65536;
std::vector<int> gDragTokens;

class ReferenceDrags : public CompositeTest {
protected:
    void SetUp() override {
        CompositeTest::SetUp();
        MakeDoc(100, 100, 0x00FFFFFFu);
        canvas::main_buffer = doc;
        update_undo_levels(16);
        saved = GetLayerHost();
        LayerHost h = saved;
        h.token_put = [](const void* data, short length, short type) {
            if (type == 6 && length == 8) gDragTokens.push_back(static_cast<const int16_t*>(data)[0]);
        };
        SetLayerHost(h);
        gDragTokens.clear();
        source = AddLayer(Rect{10, 20, 30, 60}, 0);  // 20 rows, 40 columns
        const ref_trans identity = identity_ref_trans(20, 10);
        ref = create_reference(source, &identity, false);
        ASSERT_NE(ref, nullptr);
        insqueue(doc->children.prev, static_cast<queue*>(ref));
        doc->set_selected_cruiser(ref);
    }
    void TearDown() override {
        SetLayerHost(saved);
        CompositeTest::TearDown();
    }
    static DragEvent At(double x, double y, bool shift = false) {
        DragEvent e;
        e.document[0] = static_cast<int32_t>(x * kOne);
        e.document[1] = static_cast<int32_t>(y * kOne);
        e.window = Point{static_cast<int16_t>(y * 4), static_cast<int16_t>(x * 4)};
        e.shift = shift;
        return e;
    }
    ref_trans T() { return get_ref_transform(ref); }
    LayerHost saved;
    layer* source = nullptr;
    layer* ref = nullptr;
};

TEST_F(ReferenceDrags, TopEdgeScalesOnlyVerticallyAndKeepsTheBottom) {
    floater_adjust_down(At(40, 10), DragPhase::kDown, kHandleTop);
    floater_adjust_down(At(40, 0), DragPhase::kMove, kHandleTop);
    const ref_trans t = T();
    EXPECT_EQ(t.forwards_yy, kOne * 3 / 2);
    EXPECT_EQ(t.forwards_xx, kOne);
    EXPECT_EQ(t.forwards_xy, 0);
    EXPECT_EQ(t.dest_x, 20 * kOne);
    EXPECT_EQ(t.dest_y, 0);
    floater_adjust_down(At(40, 0), DragPhase::kUp, kHandleTop);
    EXPECT_EQ(ref->bounds.top, 0);
    EXPECT_EQ(ref->bounds.bottom, 30);
    EXPECT_EQ(gDragTokens, (std::vector<int>{kTokenSetTransform}));
    undo(false);
    EXPECT_EQ(T().forwards_yy, kOne);
    EXPECT_EQ(ref->bounds.top, 10);
}

TEST_F(ReferenceDrags, ProportionalCornerTakesTheLongerSidesFactor) {
    floater_adjust_down(At(60, 10, true), DragPhase::kDown, kHandleTopRight);
    floater_adjust_down(At(80, 10), DragPhase::kMove, kHandleTopRight);
    EXPECT_EQ(T().forwards_xx, kOne * 3 / 2);
    EXPECT_EQ(T().forwards_yy, kOne * 3 / 2);
    // Past the anchor: a negative factor mirrors.
    floater_adjust_down(At(0, 10), DragPhase::kMove, kHandleTopRight);
    EXPECT_LT(T().forwards_xx, 0);
    floater_adjust_down(At(0, 10), DragPhase::kUp, kHandleTopRight);
}

TEST_F(ReferenceDrags, SkewMovesOneEdgeAndRefusesAFold) {
    floater_skew_down(At(20, 20), DragPhase::kDown, kHandleLeft);
    floater_skew_down(At(30, 20), DragPhase::kMove, kHandleLeft);
    EXPECT_EQ(T().dest_x, 30 * kOne);
    EXPECT_EQ(T().forwards_xx, kOne * 3 / 4);
    floater_skew_down(At(60, 20), DragPhase::kMove, kHandleLeft);  // onto the right edge: det 0
    EXPECT_EQ(T().forwards_xx, kOne * 3 / 4);
    floater_skew_down(At(60, 20), DragPhase::kUp, kHandleLeft);
    EXPECT_EQ(ref->bounds.left, 30);
    EXPECT_EQ(ref->bounds.right, 60);
}

TEST_F(ReferenceDrags, FullTurnReturnsAndAClickChangesNothing) {
    const ref_trans before = T();
    floater_rot_down(At(60, 10), DragPhase::kDown);
    const double cx = 40, cy = 20, radius = std::hypot(20.0, 10.0), a0 = std::atan2(-10.0, 20.0);
    for (int step = 1; step <= 8; ++step) {
        const double a = a0 + step * 3.14159265358979 / 4;
        floater_rot_down(At(cx + radius * std::cos(a), cy + radius * std::sin(a)), DragPhase::kMove);
    }
    EXPECT_NEAR(T().forwards_xx, before.forwards_xx, 64);
    EXPECT_NEAR(T().forwards_yx, before.forwards_yx, 64);
    EXPECT_NEAR(T().dest_x, before.dest_x, 64 * 20);
    floater_rot_down(At(60, 10), DragPhase::kUp);
    EXPECT_EQ(gDragTokens.size(), 1u);

    gDragTokens.clear();
    undo_stack_entry* newest = newest_undo_entry(doc);
    floater_adjust_down(At(40, 10), DragPhase::kDown, kHandleTop);
    floater_adjust_down(At(40, 10), DragPhase::kUp, kHandleTop);
    EXPECT_EQ(newest_undo_entry(doc), newest);
    EXPECT_TRUE(gDragTokens.empty());
}

}  // namespace reference_drags_test
