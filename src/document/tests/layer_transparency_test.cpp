#include <gtest/gtest.h>

#include <vector>

#include "composite_fixture.h"
#include "document/composite_methods.h"
#include "document/layer_transparency.h"
#include "document/temp_raster.h"

namespace {

struct Calls {
    std::vector<picture*> loaded;
    std::vector<Rect> loaded_bounds;  // taken at the call: a merged scrap is freed right after
    std::vector<uint32_t> scrap_row;
    int shapes_rendered = 0;
    int fail_shape = -1;
} g_calls;

// A fake shape renderer: a 4 x 4 opaque fill at the shape's bounds, no stroke.
bool fake_rasterize(shape* s, layer** fill, layer** stroke) {
    *fill = *stroke = nullptr;
    if (g_calls.shapes_rendered++ == g_calls.fail_shape) return false;
    if (s->values[3] == 1) return true;  // a shape that draws nothing
    layer* l = make_picture_scrap(4, 4, 0x00102030, false);
    l->bounds = s->bounds;
    l->origin_h = s->bounds.left;
    l->origin_v = s->bounds.top;
    *fill = l;
    return true;
}

class TransparencyTest : public CompositeTest {
protected:
    void SetUp() override {
        CompositeTest::SetUp();
        g_calls = Calls{};
        CompositeHost host;
        host.rasterize_shape = fake_rasterize;
        host.select_layer_transparency = [](canvas*, picture* p, int16_t) {
            g_calls.loaded.push_back(p);
            g_calls.loaded_bounds.push_back(p->bounds);
            g_calls.scrap_row.assign(static_cast<size_t>(p->bounds.right - p->bounds.left), 0);
            p->pd->pb_get(0, 0, static_cast<short>(g_calls.scrap_row.size()), g_calls.scrap_row.data());
        };
        SetCompositeHost(host);
    }
    shape* AddShape(Rect r, cruiser_group* parent = nullptr) {
        auto* s = new shape();
        s->bounds = r;
        s->flags = CRUISER_SHAPE_FILL;
        insqueue(ListOf(parent, doc)->prev, s);
        return s;
    }
};

TEST(MergeAlphaPixel, FollowsThePlainOverRule) {
    const struct {
        uint32_t d, s;
        uint16_t opacity;
        bool protect, inverted;
        uint32_t want;
    } cases[] = {
        {0xFF000000, 0x00112233, 0xFFFF, true, false, 0x00112233},  // opaque over nothing
        {0x00445566, 0x00112233, 0, true, false, 0x00445566},       // opacity 0 leaves it
        {0xFF000000, 0x80112233, 0xFFFF, true, false, 0x80112233},  // half over nothing
        {0xFF000000, 0x80112233, 0xFFFF, false, false, 0x00112233}, // item masking off: opaque
        {0xFF000000, 0x40112233, 0xFFFF, true, true, 0xBF112233},   // inverted transparency
        {0x00FFFFFF, 0x7F000000, 0xFFFF, true, false, 0x007F7F7F},  // half black over opaque white
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge_alpha_pixel(c.d, c.s, c.opacity, c.protect, c.inverted), c.want) << std::hex << c.d << " " << c.s;
}

TEST_F(TransparencyTest, ListsAndMergesUnionTheirAlpha) {
    MakeDoc(20, 20, 0x00FFFFFF);
    layer* a = AddLayer(Rect{0, 0, 2, 4}, 0x00AA0000);
    layer* b = AddLayer(Rect{1, 6, 3, 10}, 0x0000BB00);
    a->item_protect = b->item_protect = 1;
    cruiser_group* g = AddGroup();
    std::vector<picture*> pictures, temporaries;
    EXPECT_FALSE(rasterize_layers_list({g, doc, nullptr}, pictures, temporaries));
    EXPECT_FALSE(rasterize_layers_list({}, pictures, temporaries));
    shape* s = AddShape(Rect{4, 0, 8, 4});
    ASSERT_TRUE(rasterize_layers_list({a, s, b}, pictures, temporaries));
    ASSERT_EQ(pictures.size(), 3u);
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_EQ(pictures[0], a);
    EXPECT_EQ(pictures[1], temporaries[0]);
    layer* scrap = merge_alpha_channels(doc, pictures);
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(scrap->bounds.top, 0);
    EXPECT_EQ(scrap->bounds.right, 10);
    EXPECT_EQ(scrap->bounds.bottom, 8);
    std::vector<uint32_t> row(10);
    scrap->pd->pb_get(1, 0, 10, row.data());
    EXPECT_EQ(row[0], 0x00AA0000u);
    EXPECT_EQ(row[5], 0xFF000000u);
    EXPECT_EQ(row[6], 0x0000BB00u);
    scrap->Dispose();
    for (picture* t : temporaries) dispose_picture(t);
    EXPECT_EQ(merge_alpha_channels(doc, {}), nullptr);
    EXPECT_EQ(merge_alpha_channels(doc, {nullptr, a}), nullptr);
}

TEST_F(TransparencyTest, SelectionLoadsFollowTheItemsAndTheLayerSelection) {
    MakeDoc(20, 20, 0x00FFFFFF);
    layer* a = AddLayer(Rect{0, 0, 1, 2}, 0x00AA0000);
    layer* b = AddLayer(Rect{0, 4, 1, 6}, 0x0000BB00);
    a->item_protect = b->item_protect = 1;
    EXPECT_FALSE(select_layer_or_group_transparency(nullptr, a, kMaskReplace));
    EXPECT_FALSE(select_layer_or_group_transparency(doc, a, static_cast<mask_operation>(4)));
    EXPECT_FALSE(select_layer_or_group_transparency(doc, doc, kMaskReplace));
    // One layer: its own transparency.
    ASSERT_TRUE(select_layer_or_group_transparency(doc, a, kMaskAdd));
    ASSERT_EQ(g_calls.loaded.size(), 1u);
    EXPECT_EQ(g_calls.loaded[0], a);
    // Two selected layers: the union of their alpha, even when `item` is one of them.
    a->selected = b->selected = 1;
    ASSERT_TRUE(select_layer_or_group_transparency(doc, a, kMaskReplace));
    ASSERT_EQ(g_calls.loaded.size(), 2u);
    EXPECT_EQ(g_calls.scrap_row, (std::vector<uint32_t>{0x00AA0000, 0x00AA0000, 0xFF000000, 0xFF000000, 0x0000BB00,
                                                        0x0000BB00}));
    // A shape that draws nothing: false and no load.
    a->selected = b->selected = 0;
    shape* empty_shape = AddShape(Rect{5, 5, 9, 9});
    empty_shape->values[3] = 1;
    EXPECT_FALSE(select_layer_or_group_transparency(doc, empty_shape, kMaskReplace));
    EXPECT_EQ(g_calls.loaded.size(), 2u);
}

TEST_F(TransparencyTest, GroupLoadsItsSelectedLayers) {
    MakeDoc(20, 20, 0x00FFFFFF);
    cruiser_group* g = AddGroup();
    layer* in = AddLayer(Rect{0, 1, 1, 2}, 0x00010101, g);
    in->item_protect = 1;
    AddLayer(Rect{0, 3, 1, 4}, 0x00020202, g);  // not selected
    in->selected = 1;
    ASSERT_TRUE(select_layer_or_group_transparency(doc, g, kMaskReplace));
    ASSERT_EQ(g_calls.loaded.size(), 1u);
    EXPECT_EQ(g_calls.loaded_bounds[0].left, 1);
    EXPECT_EQ(g_calls.loaded_bounds[0].right, 2);
}

TEST_F(TransparencyTest, FittingMovesPixelsToTheCornerAndDropsTiles) {
    MakeDoc(600, 600, 0x00FFFFFF);
    layer* l = AddLayer(Rect{0, 0, 500, 500}, 0xFF000000);
    Put(l, 300, 260, 0x00123456);
    Put(l, 310, 270, 0x00654321);
    convert_layer_to_floater(l);
    EXPECT_EQ(l->origin_h, 260);
    EXPECT_EQ(l->origin_v, 300);
    EXPECT_EQ(l->width, 11);
    EXPECT_EQ(l->height, 11);
    EXPECT_EQ(l->pd->tiles_across, 1);
    EXPECT_EQ(l->pd->tiles_down, 1);
    EXPECT_EQ(l->content_h, 260);
    uint32_t v = 0;
    l->pd->pb_get(0, 0, 1, &v);
    EXPECT_EQ(v, 0x00123456u);
    l->pd->pb_get(10, 10, 1, &v);
    EXPECT_EQ(v, 0x00654321u);
    // Already in the corner: the pixels stay, only the store shrinks.
    layer* corner = AddLayer(Rect{0, 0, 480, 480}, 0xFF000000);
    Put(corner, 0, 0, 0x00ABCDEF);
    convert_layer_to_floater(corner);
    EXPECT_EQ(corner->pd->tiles_across, 1);
    corner->pd->pb_get(0, 0, 1, &v);
    EXPECT_EQ(v, 0x00ABCDEFu);
}

TEST_F(TransparencyTest, TemporaryRastersOfShapes) {
    MakeDoc(40, 40, 0x00FFFFFF);
    shape* plain = AddShape(Rect{0, 0, 4, 4});
    shape* one_point = AddShape(Rect{0, 0, 4, 4});
    one_point->point_count = 1;
    shape* hidden = AddShape(Rect{10, 10, 14, 14});
    hidden->flags |= CRUISER_HIDDEN;
    shape* stroke_only = AddShape(Rect{0, 0, 4, 4});
    stroke_only->flags = CRUISER_SHAPE_STROKE;  // width 0: nothing to paint
    EXPECT_EQ(rasterize_all_shapes_temporary(doc, false), 1);
    EXPECT_NE(plain->fill_raster, nullptr);
    EXPECT_EQ(hidden->fill_raster, nullptr);
    EXPECT_EQ(rasterize_all_shapes_temporary(doc, true), 2);
    EXPECT_NE(hidden->fill_raster, nullptr);
    release_all_shapes_temporary(doc);
    EXPECT_EQ(hidden->fill_raster, nullptr);
    EXPECT_EQ(plain->fill_raster, nullptr);
    // An opaque method-0 shape above every raster layer stays a vector; under a raster layer
    // that overlaps it, it is marked.
    EXPECT_FALSE(plain->flags & CRUISER_TEMP_RASTER);
    remqueue(plain);
    insqueue(&doc->children, plain);  // to the bottom
    AddLayer(Rect{2, 2, 6, 6}, 0x00000000);
    mark_cruisers_needing_rasterization(doc, false);
    EXPECT_TRUE(plain->flags & CRUISER_TEMP_RASTER);
    EXPECT_FALSE(hidden->flags & CRUISER_TEMP_RASTER);
}

}  // namespace
