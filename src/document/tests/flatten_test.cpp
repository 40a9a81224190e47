#include <gtest/gtest.h>

#include <vector>

#include "composite_fixture.h"
#include "document/document_host.h"
#include "document/flatten.h"
#include "document/masks.h"
#include "morvane/depth.h"
#include "morvane/impasto.h"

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

TEST_F(FlattenTest, ColumnsAndNeighbourhoodsAgreeWithTheRows) {
    MakeDoc(20, 30, 0x00FFFFFF);
    Fill(doc, 20, 30, Pattern(30, 20, 3));
    layer* low = AddLayer(Rect{2, 3, 15, 25}, 0);
    Fill(low, 13, 22, Pattern(22, 13, 4));
    low->item_protect = 1;
    layer* high = AddLayer(Rect{5, 0, 20, 12}, 0);
    Fill(high, 15, 12, Pattern(12, 15, 5));
    high->item_protect = 1;
    high->opacity = 0x7000;
    high->composite_method = 12;
    std::vector<std::vector<uint32_t>> rows(20, std::vector<uint32_t>(30)), below(20, std::vector<uint32_t>(30));
    for (int y = 0; y < 20; ++y) {
        ASSERT_TRUE(pb_get_composited_below_floater(doc, nullptr, y, 0, 30, rows[y].data()));
        ASSERT_TRUE(pb_get_composited_below_floater(doc, high, y, 0, 30, below[y].data()));
    }
    std::vector<uint32_t> column(20);
    for (int x : {0, 4, 11, 29}) {
        ASSERT_TRUE(pb_get_column_composited(doc, 0, x, 20, column.data(), false));
        for (int y = 0; y < 20; ++y) ASSERT_EQ(column[y], rows[y][x]) << x << " " << y;
        ASSERT_TRUE(pb_get_column_composited_below_floater(doc, high, 3, x, 17, column.data()));
        for (int y = 3; y < 20; ++y) ASSERT_EQ(column[y - 3], below[y][x]) << x << " " << y;
    }
    EXPECT_FALSE(pb_get_column_composited(doc, 5, 0, 16, column.data(), false));  // past the bottom
    EXPECT_FALSE(pb_get_column_composited(doc, 0, 30, 1, column.data(), false));
    uint32_t upper[2], lower[2];
    uint16_t fx = 0, fy = 0;
    ASSERT_TRUE(pb_get_tmap_comp_neighborhood_below_floater(doc, nullptr, (7 << 16) + 0x4000, (9 << 16) + 0xC000, upper,
                                                            lower, &fx, &fy));
    EXPECT_EQ(fx, 0x4000);
    EXPECT_EQ(fy, 0xC000);
    EXPECT_EQ(upper[0], rows[9][7]);
    EXPECT_EQ(upper[1], rows[9][8]);
    EXPECT_EQ(lower[0], rows[10][7]);
    EXPECT_EQ(lower[1], rows[10][8]);
    ASSERT_TRUE(pb_get_tmap_comp_neighborhood_below_floater(doc, high, 7 << 16, 9 << 16, upper, lower, &fx, &fy));
    EXPECT_EQ(upper[0], below[9][7]);
}

TEST_F(FlattenTest, PreviewTakesTheTargetsPixelsFromThePreview) {
    MakeDoc(6, 8, 0x00FFFFFF);
    layer* l = AddLayer(Rect{0, 2, 6, 6}, 0x80000000);  // half-transparent black
    l->item_protect = 1;
    const Rect r{0, -2, 6, 10};  // reaches two pixels past each side
    std::vector<uint32_t> preview(6 * 12, 0x000000FF), out(6 * 12, 0);
    // The document as target: its rows are the preview.
    ASSERT_TRUE(pb_get_composited_bitmap_preview(doc, out.data(), 6, 12, r, preview.data(), false, doc));
    EXPECT_EQ(out[0], window_background_color);
    EXPECT_EQ(out[11], window_background_color);
    EXPECT_EQ(out[2], 0x000000FFu);
    EXPECT_EQ(out[2 + 4] & 0xFF, 0x80u);  // the layer's black at half over the blue preview
    // The layer as target: the preview's colours with the layer's own transparency.
    ASSERT_TRUE(pb_get_composited_bitmap_preview(doc, out.data(), 6, 12, r, preview.data(), false, l));
    EXPECT_EQ(out[2], 0x00FFFFFFu);
    EXPECT_EQ(out[2 + 3], 0x008080FFu);
    // The whole layer: the preview combined as it is (opaque blue).
    ASSERT_TRUE(pb_get_composited_bitmap_preview(doc, out.data(), 6, 12, r, preview.data(), true, l));
    EXPECT_EQ(out[2 + 3], 0x000000FFu);
    EXPECT_FALSE(pb_get_composited_bitmap_preview(doc, out.data(), 6, 11, r, preview.data(), false, l));
}

TEST_F(FlattenTest, DepthPreviewTakesTheTargetsCoverageFromThePreview) {
    MakeDoc(3, 6, 0x00FFFFFF);
    picture_database::new_database(doc->dd, doc, 6, 3, 0xFF090000, tile_data_pixels, true, 0.0, 0.0);
    layer* flat = AddLayer(Rect{0, 0, 3, 6}, 0x00000000);
    std::vector<uint32_t> preview(6, 0xFF000000), depth(6);
    preview[2] = 0x40000000;
    ASSERT_TRUE(pb_get_depth_composited_preview(doc, 1, 0, 6, depth.data(), flat, preview.data()));
    EXPECT_EQ(depth[0] >> 24, 255u);   // the preview is transparent there
    EXPECT_EQ(depth[2] >> 24, 0x40u);
    ASSERT_TRUE(pb_get_depth_composited(doc, nullptr, 1, 0, 6, depth.data()));
    EXPECT_EQ(depth[0] >> 24, 0u);     // the layer itself is opaque
}

struct DepthCall {
    int row, col, n;
    bool operator==(const DepthCall&) const = default;
};
std::vector<DepthCall> g_depth_calls;

TEST_F(FlattenTest, ImpastoRowsReuseThePreviousRowsDepth) {
    MakeDoc(20, 20, 0x00808080);
    picture_database::new_database(doc->dd, doc, 20, 20, 0xFF090000, tile_data_pixels, true, 0.0, 0.0);
    CEmap emap;
    doc->impasto_on = true;
    doc->impasto_emap = &emap;
    auto* s = new shape();  // a shape over the whole document records the depth rows built
    s->bounds = Rect{0, 0, 20, 20};
    s->flags = CRUISER_SHAPE_FILL;
    insqueue(doc->children.prev, s);
    CompositeHost host;
    host.render_shape_row = [](shape*, ShapePart, int row, int col, int n, uint32_t*, bool depth) {
        if (depth) g_depth_calls.push_back({row, col, n});
    };
    SetCompositeHost(host);
    g_depth_calls.clear();
    composite_start();
    for (int row : {10, 11, 12}) Row(row, 0, 20);
    EXPECT_EQ(g_depth_calls, (std::vector<DepthCall>{{9, 0, 20}, {10, 0, 20}, {11, 0, 20}, {12, 0, 20}}));
    g_depth_calls.clear();
    Row(14, 5, 6);  // not the next row: the row above is built again, from column 4
    EXPECT_EQ(g_depth_calls, (std::vector<DepthCall>{{13, 4, 7}, {14, 4, 7}}));
    g_depth_calls.clear();
    Row(0, 0, 20);  // row 0 is its own row above
    EXPECT_EQ(g_depth_calls, (std::vector<DepthCall>{{0, 0, 20}}));
    // The column form shades too, one depth pixel at a time.
    g_depth_calls.clear();
    composite_start();
    std::vector<uint32_t> column(4);
    ASSERT_TRUE(pb_get_column_composited(doc, 2, 3, 4, column.data(), false));
    EXPECT_EQ(g_depth_calls.size(), 10u);  // columns 2 and 3, rows 1 to 5
    doc->impasto_emap = nullptr;
}

}  // namespace
