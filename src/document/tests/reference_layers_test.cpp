// Reference layers: the point mappings and the two transform forms, rendering from the source in
// nearest and bilinear form (edges, rotation hull, identity), and re-rendering after a change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "composite_fixture.h"
#include "document/frisket.h"
#include "document/reference_layers.h"

namespace reference_layers_test {

constexpr int32_t kOne = 65536;

class ReferenceLayers : public CompositeTest {
protected:
    void SetUp() override {
        CompositeTest::SetUp();
        MakeDoc(60, 60, 0x00FFFFFFu);
        canvas::main_buffer = doc;
    }
    // A source of h rows and w columns at (top, left), pixel (r, c) = r * 16 + c.
    layer* Source(int top, int left, int h, int w) {
        layer* s = AddLayer(Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + h),
                                 static_cast<int16_t>(left + w)},
                            0xFF000000u);  // clear outside its pixels
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) Put(s, r, c, static_cast<uint32_t>(r * 16 + c));
        return s;
    }
    static uint32_t At(picture* p, int row, int col) {
        uint32_t v = 0;
        p->pd->pb_get(static_cast<short>(row - p->origin_v), static_cast<short>(col - p->origin_h), 1, &v);
        return v;
    }
};

TEST_F(ReferenceLayers, IdentityRendersTheSourcesOwnPixelsAndHoldsAUse) {
    layer* s = Source(5, 7, 4, 6);
    const ref_trans t = identity_ref_trans(7, 5);
    layer* r = create_reference(s, &t, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(s->use_count, 2);  // its own and the reference's
    EXPECT_EQ(r->bounds.top, 5);
    EXPECT_EQ(r->bounds.right, 13);
    EXPECT_EQ(r->item_protect, 1);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 6; ++col) EXPECT_EQ(At(r, 5 + row, 7 + col), static_cast<uint32_t>(row * 16 + col));
    // One five-point path around the source's image when the mask is not retained.
    redo_reference(r);
    ASSERT_FALSE(emptyqueue(&r->friskets));
    const frisket* f = frisket::FromQueue(r->friskets.next);
    EXPECT_EQ(f->points.size(), 5u);
    EXPECT_EQ(f->points[2].x - f->points[0].x, 6 * kOne);
    r->Dispose();
    EXPECT_EQ(s->use_count, 1);  // still alive in the document
}

TEST_F(ReferenceLayers, QuarterTurnGivesTheTransposedHullWithClearCorners) {
    layer* s = Source(0, 0, 20, 10);  // 20 rows, 10 columns
    ref_trans t = identity_ref_trans(0, 0);
    const standard_xform quarter{kOne, kOne, 102944, 0};
    standard_xform_to_transform(&quarter, &t);
    t.dest_x = 20 * kOne;  // keeps the turned image right of the origin
    t.dest_y = 20 * kOne;
    layer* r = create_reference(s, &t, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bounds.bottom - r->bounds.top, 10);
    EXPECT_EQ(r->bounds.right - r->bounds.left, 20);
    r->Dispose();

    // A 45 degree turn of a square leaves its hull's corners clear.
    layer* sq = Source(0, 0, 10, 10);
    ref_trans u = identity_ref_trans(5, 5);
    const standard_xform eighth{kOne, kOne, 51472, 0};
    standard_xform_to_transform(&eighth, &u);
    u.dest_x = u.dest_y = 30 * kOne;
    layer* q = create_reference(sq, &u, false);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(At(q, q->bounds.top, q->bounds.left) >> 24, 0xFFu);
    EXPECT_EQ(At(q, q->bounds.bottom - 1, q->bounds.right - 1) >> 24, 0xFFu);
    q->Dispose();
}

TEST_F(ReferenceLayers, HalfPixelEdgesDependOnTheInterpolation) {
    layer* s = Source(0, 0, 4, 4);
    // Shifted right by a quarter pixel: layer column 0's corner maps a quarter left of the source.
    ref_trans t = identity_ref_trans(0, 0);
    t.dest_x = kOne / 4;
    layer* r = create_reference(s, &t, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(At(r, 1, 0), s->pd->background);  // nearest: outside
    EXPECT_EQ(At(r, 1, 4), 16u + 3u);                                           // last column read
    ref_interpolation(r) = kReferenceBilinear;
    render_reference(r);
    EXPECT_EQ(At(r, 1, 0), 16u);                    // bilinear: the first column
    EXPECT_EQ(At(r, 1, 4), s->pd->background);       // past the right half of the last column
    // An ordinary layer renders nothing.
    const uint32_t before = At(r, 1, 1);
    r->reference_kind = kReferenceNone;
    ref_interpolation(r) = kReferenceNearest;
    render_reference(r);
    EXPECT_EQ(At(r, 1, 1), before);
    r->reference_kind = kReferenceLayer;
    r->Dispose();
}

TEST_F(ReferenceLayers, TransformFormsConvertBothWays) {
    ref_trans t = identity_ref_trans(0, 0);
    const standard_xform slanted{kOne, kOne, 0, 51472};
    standard_xform_to_transform(&slanted, &t);
    EXPECT_NEAR(t.forwards_xx, kOne, 4);
    EXPECT_NEAR(t.forwards_yx, 0, 4);
    EXPECT_NEAR(t.forwards_xy, -kOne, 8);
    EXPECT_NEAR(t.forwards_yy, kOne, 8);

    const standard_xform turned{kOne * 3 / 2, kOne * 3 / 2, 30000, 0};
    standard_xform_to_transform(&turned, &t);
    const ref_trans before = t;
    standard_xform back{};
    transform_to_standard_xform(&t, &back);
    standard_xform_to_transform(&back, &t);
    EXPECT_NEAR(t.forwards_xx, before.forwards_xx, 8);
    EXPECT_NEAR(t.forwards_xy, before.forwards_xy, 8);
    EXPECT_NEAR(t.forwards_yx, before.forwards_yx, 8);
    EXPECT_NEAR(t.forwards_yy, before.forwards_yy, 8);
    // The mappings undo each other.
    int32_t p[2] = {7 * kOne, -3 * kOne};
    reference_to_instance(&t, p);
    instance_to_reference(&t, p);
    EXPECT_NEAR(p[0], 7 * kOne, 16);
    EXPECT_NEAR(p[1], -3 * kOne, 16);
}

TEST_F(ReferenceLayers, RedoMovesTheLayerToItsNewPlace) {
    layer* s = Source(0, 0, 4, 4);
    ref_trans t = identity_ref_trans(0, 0);
    layer* r = create_reference(s, &t, false);
    ASSERT_NE(r, nullptr);
    t.dest_x = 20 * kOne;
    t.dest_y = 10 * kOne;
    set_ref_transform(r, t);
    redo_reference(r);
    EXPECT_EQ(r->bounds.left, 20);
    EXPECT_EQ(r->bounds.top, 10);
    EXPECT_EQ(At(r, 12, 23), 2u * 16 + 3);
    r->Dispose();
}

}  // namespace reference_layers_test
