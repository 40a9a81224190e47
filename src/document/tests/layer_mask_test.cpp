#include <omp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "document/combine_setup.h"
#include "document/composite_host.h"
#include "document/flatten.h"
#include "document/floating_items.h"
#include "document/layer_masks.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "selection_fixture.h"

namespace {

class LayerMaskTest : public SelectionTest {
protected:
    // A raster layer over `r` (document pixels), every pixel `fill`, made the current layer.
    layer* AddLayer(Rect r, uint32_t fill = 0x00102030u) {
        layer* l = make_floating_picture(doc, r, fill, true, 0, 0, false);
        l->bounds = r;
        l->origin_h = r.left;
        l->origin_v = r.top;
        insqueue(doc->children.prev, l);
        doc->set_selected_cruiser(l);
        return l;
    }
    static unsigned At(const layer_mask* m, int row, int col) {
        uint8_t v;
        m->get_row(row, col, 1, &v);
        return v;
    }
    static void Set(layer_mask* m, int row, int col, uint8_t v) {
        m->db->pb_put_mask_packed(static_cast<short>(row - m->bounds.top), static_cast<short>(col - m->bounds.left), 1, &v);
    }
    static bool Eq(const Rect& a, const Rect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    std::vector<int> Tokens() const {
        std::vector<int> t;
        for (const auto& [n, v] : g_selection_log.tokens) t.push_back(n);
        return t;
    }
    static uint32_t Pixel(picture* p, int row, int col) {
        return p->pd->GetPixel(static_cast<short>(row - p->origin_v), static_cast<short>(col - p->origin_h));
    }
    static void PutPixel(picture* p, int row, int col, uint32_t v) {
        p->pd->pb_put(static_cast<short>(row - p->origin_v), static_cast<short>(col - p->origin_h), 1, &v);
    }
};

#define EXPECT_RECT(r, t, l, b, rt) EXPECT_TRUE(Eq(r, Rect{t, l, b, rt})) << (r).top << "," << (r).left << "," << (r).bottom << "," << (r).right

TEST_F(LayerMaskTest, NewMaskCoversTheCanvasAndUndoTakesItAway) {
    layer* l = AddLayer(Rect{10, 20, 110, 220});
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    ASSERT_NE(m, nullptr);
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 400);
    EXPECT_RECT(m->mask_rect(), -10, -20, 290, 380);
    EXPECT_RECT(m->GetUpdateRect(), 10, 20, 110, 220);
    EXPECT_TRUE(m->enabled());
    EXPECT_EQ(m->default_value, 255);
    for (int y : {0, 150, 299})
        for (int x : {0, 239, 240, 399}) EXPECT_EQ(At(m, y, x), 255u) << y << "," << x;
    EXPECT_EQ(Tokens(), std::vector<int>{kTokenNewLayerMask});
    ASSERT_NE(doc->current_mask, nullptr);
    EXPECT_EQ(doc->current_mask->type, kMaskEntryLayerMask);
    EXPECT_EQ(m->visible, 0);
    // A second New Layer Mask leaves the mask alone: no step, no token.
    new_layer_mask();
    EXPECT_EQ(l->layer_mask, m);
    EXPECT_EQ(Tokens().size(), 1u);
    undo(false);
    EXPECT_EQ(l->layer_mask, nullptr);
    redo();
    EXPECT_EQ(l->layer_mask, m);
}

TEST_F(LayerMaskTest, LayerOutOfTheCanvasOnTheLeftStartsTheMaskAtItsLeft) {
    layer* l = AddLayer(Rect{20, -50, 60, 100});
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 300, 400}, 255));
    EXPECT_RECT(l->layer_mask->GetFullRect(), 0, -50, 300, 400);
    EXPECT_RECT(l->layer_mask->mask_rect(), -20, 0, 280, 450);
}

TEST_F(LayerMaskTest, ApplyTileReadsTheDefaultOutsideTheMask) {
    layer* l = AddLayer(Rect{0, 0, 300, 400});
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 300, 250}, 9));
    layer_mask* m = l->layer_mask;
    std::vector<uint8_t> row(400);
    for (int i = 0; i < 400; ++i) row[size_t(i)] = static_cast<uint8_t>(i % 200);
    for (int y = 0; y < 300; ++y) m->db->pb_put_mask_packed(static_cast<short>(y), 0, 400, row.data());
    // Wholly outside, and straddling the right edge at column 400.
    const uint8_t* t = m->GetApplyTile(0, 480, nullptr);
    for (int r : {0, 100, 239})
        for (int c : {0, 120, 239}) EXPECT_EQ(t[r * 960 + c], 9);
    t = m->GetApplyTile(240, 240, nullptr);
    EXPECT_EQ(t[0], 240 % 200);
    EXPECT_EQ(t[159], 399 % 200);
    EXPECT_EQ(t[160], 9);         // column 400
    EXPECT_EQ(t[60 * 960 + 5], 9);  // row 300
    EXPECT_EQ(t[59 * 960 + 5], 245 % 200);
    // Another layer's mask read in this mask's geometry.
    layer* other = AddLayer(Rect{0, 0, 300, 400});
    ASSERT_TRUE(new_layer_mask(other, Rect{0, 0, 300, 400}, 1));
    EXPECT_EQ(m->GetApplyTile(0, 0, other)[10], 1);
}

// The layer adjuster's moves refit the mask around the moved layer, alone and inside a group.
TEST_F(LayerMaskTest, AdjusterMovesRefitTheMask) {
    layer* l = AddLayer(Rect{0, 0, 300, 400});
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    for (int x = 0; x < 400; ++x) Set(m, 7, x, static_cast<uint8_t>(x % 250));
    const bool recording = tran_record;
    tran_record = false;
    tran_xoff = 100, tran_yoff = 0;
    translate_floater(l);
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 500);
    EXPECT_RECT(m->layer_rect, 0, 100, 300, 500);
    for (int x : {0, 123, 399}) EXPECT_EQ(At(m, 7, x + 100), unsigned(x % 250));
    add_delta_group(l, 0, 50);
    EXPECT_RECT(m->GetFullRect(), 0, 0, 350, 500);
    for (int x : {0, 123, 399}) EXPECT_EQ(At(m, 57, x + 100), unsigned(x % 250));
    tran_xoff = tran_yoff = 0;
    tran_record = recording;
}

TEST_F(LayerMaskTest, MovingRightGrowsTheMaskAndUndoCropsItBack) {
    layer* l = AddLayer(Rect{0, 0, 300, 400});
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    for (int x = 0; x < 400; ++x) Set(m, 7, x, static_cast<uint8_t>(x % 250));
    const Rect saved = m->mask_rect();
    const Rect canvas{0, 0, 300, 400};
    ASSERT_TRUE(layer_mask_cover_oversize(l, canvas, true));  // before the move: already fitted
    offset_rect(&l->bounds, 100, 0);
    l->origin_h = 100;
    ASSERT_TRUE(layer_mask_cover_oversize(l, canvas, false));
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 500);
    EXPECT_RECT(m->layer_rect, 0, 100, 300, 500);
    for (int x : {0, 50, 99}) EXPECT_EQ(At(m, 7, x), 255u);
    for (int x : {0, 123, 399}) EXPECT_EQ(At(m, 7, x + 100), unsigned(x % 250));
    // The move undone: the layer goes back and the mask is cropped to its saved rectangle.
    ASSERT_TRUE(undo_layer_mask_cover_oversize(l, canvas, true, &saved));
    offset_rect(&l->bounds, -100, 0);
    l->origin_h = 0;
    ASSERT_TRUE(undo_layer_mask_cover_oversize(l, canvas, false, &saved));
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 400);
    for (int x : {0, 123, 399}) EXPECT_EQ(At(m, 7, x), unsigned(x % 250));
    // The same move as an undoable step: undo crops, redo grows again.
    ASSERT_TRUE(init_operations_undo(77, doc));
    ASSERT_NE(add_undo_trans(l, 100, 0), nullptr);
    undo_host_default::translate_floater(l, 100, 0, nullptr);
    done_with_undo();
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 500);
    undo(false);
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 400);
    EXPECT_RECT(l->bounds, 0, 0, 300, 400);
    for (int x : {0, 123, 399}) EXPECT_EQ(At(m, 7, x), unsigned(x % 250));
    redo();
    EXPECT_RECT(m->GetFullRect(), 0, 0, 300, 500);
    EXPECT_EQ(At(m, 7, 223), 123u);
}

TEST_F(LayerMaskTest, GrowthToTheRightIsInPlaceAndToTheLeftInWholeTiles) {
    layer* l = AddLayer(Rect{0, 0, 300, 400});
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    Set(m, 5, 5, 77);
    IPictureDatabase* before = m->db.get();
    l->bounds.right = 1200;
    ASSERT_TRUE(layer_mask_cover_oversize(l, Rect{0, 0, 300, 400}, false));
    EXPECT_EQ(m->db.get(), before);
    EXPECT_RECT(m->GetFullRect(), 0, 0, 480, 1920);
    EXPECT_EQ(before->tiles_across, 2);
    EXPECT_EQ(At(m, 5, 5), 77u);
    EXPECT_EQ(At(m, 250, 1500), 255u);
    l->bounds.left = -10;
    ASSERT_TRUE(layer_mask_cover_oversize(l, Rect{0, 0, 300, 400}, false));
    const Rect f = m->GetFullRect();
    EXPECT_EQ(f.left, -10);
    EXPECT_EQ((f.right - f.left) % 960, 0);
    EXPECT_EQ((f.bottom - f.top) % 240, 0);
    EXPECT_EQ(At(m, 5, 5), 77u);
    EXPECT_EQ(At(m, 5, -5), 255u);
}

TEST_F(LayerMaskTest, RefitBeyondTheCoordinateRangeIsRefusedAndChangesNothing) {
    layer* l = AddLayer(Rect{0, 0, 300, 400});
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    Set(m, 3, 3, 42);
    const Rect full = m->GetFullRect(), fit = m->layer_rect;
    IPictureDatabase* db = m->db.get();
    // Moved to -32,000 over a canvas 1,000 wide, and grown to the right so far that whole tiles
    // no longer fit 16 bits: neither mask could be addressed.
    const struct {
        Rect bounds, canvas;
    } cases[] = {{Rect{0, -32000, 300, -31600}, Rect{0, 0, 300, 1000}}, {Rect{0, 0, 300, 32700}, Rect{0, 0, 300, 400}}};
    for (const auto& c : cases) {
        l->bounds = c.bounds;
        EXPECT_FALSE(layer_mask_cover_oversize(l, c.canvas, false)) << c.bounds.left;
        EXPECT_TRUE(Eq(m->GetFullRect(), full));
        EXPECT_TRUE(Eq(m->layer_rect, fit));
        EXPECT_EQ(m->db.get(), db);
        EXPECT_EQ(db->tiles_across, 1);
        EXPECT_EQ(At(m, 3, 3), 42u);
    }
}

TEST_F(LayerMaskTest, FlipsMirrorAboutTheAxisAndGrow) {
    layer* l = AddLayer(Rect{0, 0, 100, 200});
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 100, 200}, 200));
    layer_mask* m = l->layer_mask;
    for (int x = 0; x < 200; ++x) Set(m, 0, x, static_cast<uint8_t>(x));
    // Axis at the left edge: the width doubles to the left.
    ASSERT_TRUE(m->FlipHorizontal(0));
    EXPECT_RECT(m->GetFullRect(), 0, -200, 100, 200);
    for (int x : {0, 17, 199}) EXPECT_EQ(At(m, 0, -1 - x), unsigned(x));
    for (int x : {0, 100, 199}) EXPECT_EQ(At(m, 0, x), 255u);
    // Axis near the bottom: the height doubles downwards, unwritten rows hold the default.
    Set(m, 10, -1, 5);
    ASSERT_TRUE(m->FlipVertical(90));
    EXPECT_RECT(m->GetFullRect(), 0, -200, 180, 200);
    EXPECT_EQ(At(m, 2 * 90 - 1 - 10, -1), 5u);
    EXPECT_EQ(At(m, 2 * 90 - 1 - 0, -1), 0u);
    EXPECT_EQ(At(m, 0, -1), 200u);
}

TEST_F(LayerMaskTest, ResampleByTwoAndOneDoublesTheWidth) {
    layer* l = AddLayer(Rect{10, 20, 110, 220});
    ASSERT_TRUE(new_layer_mask(l, Rect{10, 20, 110, 220}, 255));
    layer_mask* m = l->layer_mask;
    for (int x = 20; x < 220; ++x) Set(m, 50, x, static_cast<uint8_t>(x));
    ASSERT_TRUE(m->Resample(2.0f, 1.0f));
    EXPECT_RECT(m->layer_rect, 10, 40, 110, 440);
    EXPECT_RECT(m->mask_rect(), 0, 0, 100, 400);
    EXPECT_EQ(m->db->tiles_across, 1);
    EXPECT_EQ(At(m, 50, 40), 20u);
    EXPECT_EQ(At(m, 50, 40 + 2 * 100 + 1), 120u);
}

TEST_F(LayerMaskTest, ApplyScalesOpacityByTheMaskRounded) {
    layer* l = AddLayer(Rect{0, 0, 2, 4});
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 2, 4}, 128));
    const uint32_t t[4] = {0x00112233u, 0x80112233u, 0xFE112233u, 0xFF112233u};
    for (int x = 0; x < 4; ++x) PutPixel(l, 0, x, t[x]);
    for (int x = 0; x < 4; ++x) PutPixel(l, 1, x, t[x]);
    for (int x = 0; x < 4; ++x) Set(l->layer_mask, 1, x, 255);
    ASSERT_TRUE(apply_layer_mask(l));
    for (int x = 0; x < 4; ++x) {
        const uint32_t tr = t[x] >> 24;
        EXPECT_EQ(Pixel(l, 0, x) >> 24, 255 - ((255 - tr) * 128 + 127) / 255) << x;
        EXPECT_EQ(Pixel(l, 0, x) & 0xFFFFFF, 0x112233u);
        EXPECT_EQ(Pixel(l, 1, x), t[x]) << "a mask of 255 changes nothing";
    }
    EXPECT_EQ(Pixel(l, 0, 0) >> 24, 127u);
    EXPECT_EQ(Pixel(l, 0, 3) >> 24, 255u);
}

TEST_F(LayerMaskTest, FromTransparencyAndItsUndoGiveBackEveryPixel) {
    layer* l = AddLayer(Rect{0, 0, 4, 256});
    std::vector<uint32_t> original(256);
    for (int x = 0; x < 256; ++x) original[size_t(x)] = uint32_t(x) << 24 | 0x00ABCDEFu;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) PutPixel(l, y, x, original[size_t(x)]);
    new_layer_mask_from_trans(nullptr);
    ASSERT_NE(l->layer_mask, nullptr);
    EXPECT_EQ(Tokens(), std::vector<int>{kTokenNewLayerMaskFromTrans});
    for (int x : {0, 127, 128, 254}) {
        EXPECT_EQ(Pixel(l, 2, x) >> 24, 0u) << x;
        EXPECT_EQ(At(l->layer_mask, 2, x), unsigned(255 - x));
    }
    EXPECT_EQ(Pixel(l, 2, 255), original[255]);  // fully transparent stays
    undo(false);
    EXPECT_EQ(l->layer_mask, nullptr);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(Pixel(l, 3, x), original[size_t(x)]) << x;
    redo();
    ASSERT_NE(l->layer_mask, nullptr);
    EXPECT_EQ(Pixel(l, 3, 100) >> 24, 0u);
    EXPECT_EQ(At(l->layer_mask, 3, 100), 155u);
}

TEST_F(LayerMaskTest, ApplyDeleteAndEnableWithTheirUndo) {
    layer* l = AddLayer(Rect{0, 0, 3, 3}, 0x00445566u);
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    Set(m, 1, 1, 0);
    layer_mask_enable();
    layer_mask_enable();
    EXPECT_TRUE(m->enabled());
    EXPECT_EQ(Tokens().size(), 1u) << "enabling records nothing";
    layer_mask_apply();
    EXPECT_EQ(l->layer_mask, nullptr);
    EXPECT_EQ(Pixel(l, 1, 1) >> 24, 255u);
    EXPECT_EQ(Pixel(l, 0, 0), 0x00445566u);
    undo(false);
    EXPECT_EQ(l->layer_mask, m);
    EXPECT_EQ(Pixel(l, 1, 1), 0x00445566u);
    layer_mask_delete();
    EXPECT_EQ(l->layer_mask, nullptr);
    EXPECT_EQ(doc->current_mask->type, kMaskEntrySelection);
    undo(false);
    EXPECT_EQ(l->layer_mask, m);
    EXPECT_EQ(Tokens(), (std::vector<int>{kTokenNewLayerMask, kTokenApplyLayerMask, kTokenDeleteLayerMask}));
}

TEST_F(LayerMaskTest, CommandsWithoutALayerOrMaskDoNothing) {
    layer_mask_apply();
    layer_mask_delete();
    layer_mask_enable();
    new_layer_mask();
    new_layer_mask_from_trans(nullptr);
    EXPECT_TRUE(Tokens().empty());
    EXPECT_EQ(doc->get_latest_undo(), nullptr);
}

TEST_F(LayerMaskTest, CopyGivesTheOtherLayerTheSameValuesAndGeometry) {
    layer* a = AddLayer(Rect{0, 0, 50, 60});
    layer* b = AddLayer(Rect{0, 0, 50, 60});
    ASSERT_TRUE(new_layer_mask(a, Rect{0, 0, 300, 400}, 255));
    Set(a->layer_mask, 4, 5, 33);
    a->layer_mask->set_enabled(false);
    ASSERT_TRUE(copy_layer_mask(doc, a, b, Rect{0, 0, 300, 400}));
    ASSERT_NE(b->layer_mask, nullptr);
    EXPECT_NE(b->layer_mask, a->layer_mask);
    EXPECT_EQ(At(b->layer_mask, 4, 5), 33u);
    EXPECT_FALSE(b->layer_mask->enabled());
    EXPECT_TRUE(Eq(b->layer_mask->GetFullRect(), a->layer_mask->GetFullRect()));
}

TEST_F(LayerMaskTest, DrawingOriginIsTheMasksCornerWhilePaintingIt) {
    layer* l = AddLayer(Rect{20, 30, 60, 90});
    new_layer_mask();
    ASSERT_EQ(doc->current_mask->type, kMaskEntryLayerMask);
    EXPECT_EQ(GetOrgX(l), 0);
    EXPECT_EQ(GetOrgY(l), 0);
    select_mask(doc, get_nth_mask(doc, 0), true);
    EXPECT_EQ(GetOrgX(l), 30);
    EXPECT_EQ(GetOrgY(l), 20);
}

// Every thread of a team larger than the one the mask was made for reads its own tiles at once,
// under a tile budget that makes the reads go through the swap file.
TEST_F(LayerMaskTest, ApplyTilesFromEveryThreadAtOnce) {
    Close();
    Open(1200, 1920);
    layer* l = AddLayer(Rect{0, 0, 1200, 1920});
    const int before = omp_get_max_threads();
    omp_set_num_threads(2);
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 1200, 1920}, 255));
    omp_set_num_threads(before);
    layer_mask* m = l->layer_mask;
    std::vector<uint8_t> row(1920);
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1920; ++x) row[size_t(x)] = static_cast<uint8_t>((x / 240 + y / 240 * 8) * 3);
        m->db->pb_put_mask_packed(static_cast<short>(y), 0, 1920, row.data());
    }
    Budget(24);
    std::atomic<int> wrong{0};
#pragma omp parallel for schedule(dynamic) num_threads(8)
    for (int i = 0; i < 5 * 8 * 4; ++i) {
        const int tile = i % 40, r = tile / 8, c = tile % 8;
        const uint8_t* t = m->GetApplyTile(static_cast<short>(r * 240), static_cast<short>(c * 240), nullptr);
        const uint8_t want = static_cast<uint8_t>((c + r * 8) * 3);
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 240; x += 11)
                if (t[y * 960 + x] != want) ++wrong;
    }
    EXPECT_EQ(wrong.load(), 0);
}

// The compositors scale a layer's opacity by the real mask's values, rounded.
TEST_F(LayerMaskTest, FlatteningAppliesTheLayersMask) {
    Close();
    Open(2, 3);
    layer* l = AddLayer(Rect{0, 0, 2, 3}, 0x00000000u);
    l->item_protect = 1;  // composited with its transparency
    new_layer_mask();
    layer_mask* m = l->layer_mask;
    Set(m, 0, 1, 128);
    Set(m, 0, 2, 0);
    uint32_t out[3];
    ASSERT_TRUE(pb_get_composited(doc, 0, 0, 3, out));
    EXPECT_EQ(out[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(out[1] & 0xFF, 127u);
    EXPECT_EQ(out[2] & 0xFFFFFF, 0xFFFFFFu);
    layer_mask_enable();
    ASSERT_TRUE(pb_get_composited(doc, 0, 0, 3, out));
    EXPECT_EQ(out[2] & 0xFFFFFF, 0u);
}

}  // namespace
