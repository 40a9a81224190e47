#include <gtest/gtest.h>

#include <vector>

#include "composite_fixture.h"
#include "document/document_host.h"
#include "document/flatten.h"
#include "document/masks.h"
#include "morvane/depth.h"

namespace {

class FlattenTest : public CompositeTest {
protected:
    std::vector<uint32_t> Row(int row, int col, int count, CompositeOptions o = {}) {
        std::vector<uint32_t> out(static_cast<size_t>(count), 0xDEADBEEF);
        EXPECT_TRUE(pb_get_composited(doc, row, col, count, out.data(), o));
        return out;
    }
};

TEST_F(FlattenTest, AnEmptyDocumentGivesItsOwnRow) {
    MakeDoc(12, 30, 0x00FFFFFF);
    Put(doc, 3, 7, 0x40112233);
    std::vector<uint32_t> want(30, 0x00FFFFFF);
    want[7] = 0x40112233;
    EXPECT_EQ(Row(3, 0, 30), want);
    EXPECT_EQ(Row(3, 7, 1), std::vector<uint32_t>{0x40112233});
    // The background-mask option clears the document's mask plane.
    CompositeOptions clear;
    clear.clear_background_mask = true;
    EXPECT_EQ(Row(3, 7, 1, clear), std::vector<uint32_t>{0xFF112233});
}

TEST_F(FlattenTest, LayersCombineBottomUpWithTheirOwnAttributes) {
    MakeDoc(10, 10, 0x00FFFFFF);
    layer* red = AddLayer(Rect{0, 2, 10, 6}, 0x00FF0000);
    layer* half = AddLayer(Rect{0, 4, 10, 8}, 0x00000000);
    half->opacity = 0x8000;
    layer* hidden = AddLayer(Rect{0, 0, 10, 10}, 0x000000FF);
    hidden->flags |= CRUISER_HIDDEN;
    red->item_protect = half->item_protect = 1;
    const auto row = Row(5, 0, 10);
    EXPECT_EQ(row[1], 0x00FFFFFFu);                  // document only
    EXPECT_EQ(row[2], 0x00FF0000u);                  // red
    EXPECT_EQ(row[4], 0x007F0000u);                  // black at half over red
    EXPECT_EQ(row[6], 0x007F7F7Fu);                  // black at half over white
    EXPECT_EQ(row[8], 0x00FFFFFFu);                  // the hidden layer shows nowhere
    EXPECT_EQ(red->level, 1);
}

TEST_F(FlattenTest, HiddenDocumentAndLiquidInkSetTheTopBytes) {
    MakeDoc(4, 6, 0x00123456);
    doc->flags |= CRUISER_HIDDEN;
    EXPECT_EQ(Row(1, 0, 6), std::vector<uint32_t>(6, 0xFFFFFFFF));
    layer* l = AddLayer(Rect{0, 0, 4, 3}, 0x00AA0000);
    l->item_protect = 1;
    const auto row = Row(1, 0, 6);
    EXPECT_EQ(row[0], 0xFFAA0000u);  // the layer's colour over white, top byte kept
    EXPECT_EQ(row[5], 0xFFFFFFFFu);
    doc->flags &= ~CRUISER_HIDDEN;
    Put(doc, 1, 4, 0x80123456);
    layer* ink = AddLayer(Rect{0, 5, 1, 6}, 0xFF000000);  // covers no pixel of row 1 ...
    ink->kind = kItemLiquidInk;
    EXPECT_EQ(Row(1, 0, 6)[4] >> 24, 0x80u);
    ink->bounds = Rect{0, 5, 4, 6};  // ... and now one that does
    for (uint32_t p : Row(1, 0, 6)) EXPECT_EQ(p >> 24, 0u);
}

TEST_F(FlattenTest, GroupsAreEnteredAtAnyDepthAndTheirOwnFlagsIgnored) {
    MakeDoc(4, 4, 0x00FFFFFF);
    cruiser_group* hidden_group = AddGroup();
    hidden_group->flags |= CRUISER_HIDDEN;
    layer* inside = AddLayer(Rect{0, 0, 4, 1}, 0x00010203, hidden_group);
    cruiser_group* parent = nullptr;
    for (int i = 0; i < 20; ++i) parent = AddGroup(parent);
    layer* deep = AddLayer(Rect{0, 1, 4, 2}, 0x00040506, parent);
    // A raster item with children is composited before them.
    layer* holder = AddLayer(Rect{0, 2, 4, 4}, 0x00070809);
    AddLayer(Rect{0, 3, 4, 4}, 0x000A0B0C, holder);
    const auto row = Row(0, 0, 4);
    EXPECT_EQ(row, (std::vector<uint32_t>{0x00010203, 0x00040506, 0x00070809, 0x000A0B0C}));
    EXPECT_EQ(inside->level, 2);
    EXPECT_EQ(deep->level, 21);
}

TEST_F(FlattenTest, ExtendedSpanReachesOutsideTheDocument) {
    MakeDoc(3, 5, 0x00112233);
    std::vector<uint32_t> out(20, 0);
    ASSERT_TRUE(pb_get_composited_extended(doc, 1, -10, 20, out.data()));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[i], i >= 10 && i < 15 ? 0x00112233u : window_background_color) << i;
    ASSERT_TRUE(pb_get_composited_extended(doc, 3, 0, 5, out.data()));
    EXPECT_EQ(out[0], window_background_color);
}

TEST_F(FlattenTest, BelowFloaterStopsAtTheItem) {
    MakeDoc(2, 4, 0x00FFFFFF);
    layer* bottom = AddLayer(Rect{0, 0, 2, 4}, 0x00FF0000);
    layer* top = AddLayer(Rect{0, 0, 2, 4}, 0x0000FF00);
    std::vector<uint32_t> out(4);
    ASSERT_TRUE(pb_get_composited_below_floater(doc, bottom, 0, 0, 4, out.data()));
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0x00FFFFFF));
    ASSERT_TRUE(pb_get_composited_below_floater(doc, top, 0, 0, 4, out.data()));
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0x00FF0000));
}

TEST_F(FlattenTest, EnabledLayerMaskScalesTheLayersOpacity) {
    MakeDoc(2, 3, 0x00FFFFFF);
    layer* l = AddLayer(Rect{0, 0, 2, 3}, 0x00000000);
    l->item_protect = 1;
    auto* mask = new layer_mask();
    mask->bounds = Rect{0, 0, 2, 3};
    mask->flag = 2;  // enabled
    picture_database::new_database(mask->db, l, 1, 2, 0xFFFFFFFF, tile_data_pixels, true, 0.0, 0.0);
    unsigned char values[3] = {255, 128, 0};
    mask->db->pb_put_mask_packed(0, 0, 3, values);
    l->layer_mask = mask;
    const auto row = Row(0, 0, 3);
    EXPECT_EQ(row[0], 0x00000000u);  // a full mask changes nothing
    EXPECT_EQ(row[1] & 0xFF, 0x7Fu);
    EXPECT_EQ(row[2], 0x00FFFFFFu);
    EXPECT_EQ(l->mask_cache_dirty, 1);  // no cache: composited itself
    mask->flag = 0;
    EXPECT_EQ(Row(0, 0, 3)[2], 0x00000000u);
}

TEST_F(FlattenTest, HostileSpansAreRefusedWithoutAWrite) {
    MakeDoc(5, 5, 0x00FFFFFF);
    std::vector<uint32_t> out(kCompositeSpanMax + 8, 0xA5A5A5A5);
    const struct {
        int row, col, count;
    } cases[] = {{0, 0, 0}, {0, 0, -1}, {0, 0, kCompositeSpanMax + 1}, {-1, 0, 3}, {5, 0, 3}, {0, -1, 3}, {0, 3, 3},
                 {0, 0, 32767}};
    for (const auto& c : cases) {
        EXPECT_FALSE(pb_get_composited(doc, c.row, c.col, c.count, out.data())) << c.row << " " << c.col << " " << c.count;
        EXPECT_FALSE(pb_get_composited_below_floater(doc, nullptr, c.row, c.col, c.count, out.data()));
    }
    EXPECT_FALSE(pb_get_composited_extended(doc, 0, 0, 0, out.data()));
    EXPECT_FALSE(pb_get_composited_extended(doc, 0, 0, kCompositeSpanMax + 1, out.data()));
    EXPECT_FALSE(pb_get_composited_bitmap(doc, out.data(), 2, 2, Rect{0, 0, 3, 3}));
    EXPECT_FALSE(pb_get_composited(nullptr, 0, 0, 1, out.data()));
    for (uint32_t v : out) ASSERT_EQ(v, 0xA5A5A5A5u);
    set_buffer_alpha(out.data(), 0, -4);
    EXPECT_EQ(out[0], 0xA5A5A5A5u);
}

TEST_F(FlattenTest, BitmapEqualsTheRows) {
    MakeDoc(30, 40, 0x00FFFFFF);
    Fill(doc, 30, 40, Pattern(40, 30, 1));
    layer* l = AddLayer(Rect{5, 5, 25, 35}, 0);
    Fill(l, 20, 30, Pattern(30, 20, 2));
    l->item_protect = 1;
    l->opacity = 0x9000;
    const Rect r{2, 3, 28, 38};
    std::vector<uint32_t> bitmap(26 * 40);
    ASSERT_TRUE(pb_get_composited_bitmap(doc, bitmap.data(), 26, 40, r));
    for (int y = 0; y < 26; ++y) {
        const auto row = Row(r.top + y, r.left, 35);
        for (int x = 0; x < 35; ++x) ASSERT_EQ(bitmap[y * 40 + x], row[x]) << y << " " << x;
    }
}

TEST_F(FlattenTest, FlatPaintOverImpastoRemovesItsCoverage) {
    MakeDoc(3, 6, 0x00FFFFFF);
    picture_database::new_database(doc->dd, doc, 6, 3, 0xFF090000, tile_data_pixels, true, 0.0, 0.0);
    layer* flat = AddLayer(Rect{0, 0, 3, 3}, 0x00000000);
    Put(flat, 1, 1, 0x80000000);
    std::vector<uint32_t> depth(6);
    ASSERT_TRUE(pb_get_depth_composited(doc, nullptr, 1, 0, 6, depth.data()));
    EXPECT_EQ(depth[0] >> 24, 0u);     // covered by opaque flat paint
    EXPECT_EQ(depth[1] >> 24, 0x80u);  // in proportion to its opacity
    EXPECT_EQ(depth[5] >> 24, 255u);   // the document's impasto, uncovered
    EXPECT_EQ(Morvane::depth_height(depth[5]), 0x090000);
    doc->flags |= CRUISER_HIDDEN;  // a hidden document has no height of its own
    ASSERT_TRUE(pb_get_depth_composited(doc, nullptr, 1, 0, 6, depth.data()));
    EXPECT_EQ(depth[5], Morvane::kEmptyDepth);
}

TEST_F(FlattenTest, LayerRenderedAloneSkipsImpastoForDepthMethodZero) {
    MakeDoc(4, 4, 0x00FFFFFF);
    layer* l = AddLayer(Rect{0, 0, 4, 4}, 0x00336699);
    std::vector<uint32_t> out(4);
    ASSERT_TRUE(pb_get_layer_rendered(doc, l, 2, 0, 4, out.data()));
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0x00336699));
    EXPECT_TRUE(get_wet_combined(static_cast<picture*>(l), 2, 0, 4, out.data()));
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0x00336699));
}

}  // namespace
