#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../view_internal.h"
#include "composite_fixture.h"
#include "document/canvas_transforms.h"
#include "document/composite_methods.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/flatten.h"
#include "document/layer_masks.h"
#include "document/masks.h"
#include "morvane/depth.h"
#include "raster/tile_manager.h"

namespace {

// Window pixel (x, y) shows picture pixel (x, y) scaled by `zoom`.
CanvasTransforms Aligned(int32_t zoom) {
    CanvasTransforms ct;
    const int32_t m[4] = {0x10000, 0, 0, 0x10000};
    ct.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), zoom, m);
    return ct;
}

class ViewCompositeTest : public CompositeTest {
protected:
    std::vector<uint32_t> View(Rect window, int32_t zoom = 0x10000, bool interpolate = false, bool keep = false) {
        const size_t n = static_cast<size_t>(window.bottom - window.top) * (window.right - window.left);
        std::vector<uint32_t> px(n, 0x12345678);
        CanvasTransforms ct = Aligned(zoom);
        doc->zoom = zoom;
        EXPECT_EQ(doc->Image(px.data(), window, ct, keep, doc, interpolate), keep);
        return px;
    }
    static int ResidentTiles(IPictureDatabase* db) {
        int n = 0;
        for (int i = 0; i < db->tiles_across * db->tiles_down; ++i) n += db->slots[i].tile != nullptr;
        return n;
    }
    // A layer of random pixels and transparency over `r`.
    layer* RandomLayer(Rect r, uint32_t seed) {
        layer* l = AddLayer(r, 0);
        Fill(l, r.bottom - r.top, r.right - r.left, Pattern(r.right - r.left, r.bottom - r.top, seed));
        return l;
    }
};

// Every composite method but dissolve, whose pattern is placed by the window position in the
// view and by the document position when flattened.
TEST_F(ViewCompositeTest, AtUnitZoomTheViewGivesTheFlattenedRows) {
    MakeDoc(300, 500, 0x00FFFFFF);
    Fill(doc, 300, 500, Pattern(500, 300, 7));
    cruiser_group* hidden_group = AddGroup();
    hidden_group->flags |= CRUISER_HIDDEN;
    cruiser_group* nested = AddGroup(AddGroup(hidden_group));
    int k = 0;
    for (int method = 0; method < kLayerCombineCount; ++method) {
        if (!layer_combine_key(method) || method == 9) continue;
        const int16_t top = static_cast<int16_t>((k * 23) % 200), left = static_cast<int16_t>((k * 37) % 380);
        layer* l = RandomLayer(Rect{top, left, static_cast<int16_t>(top + 90), static_cast<int16_t>(left + 110)},
                               static_cast<uint32_t>(method + 11));
        if (k % 3 == 1) {  // move one layer in three into the nested group
            remqueue(l);
            insqueue(nested->children.prev, l);
        }
        l->composite_method = static_cast<int16_t>(method);
        l->opacity = static_cast<uint16_t>(k % 4 == 0 ? 0xFFFF : 0x2000 + k * 0x0900);
        l->item_protect = k % 5 != 0;
        l->item_inverted = k % 7 == 3;
        l->image_protect = k % 6 == 2;
        l->image_inverted = k % 12 == 2;
        if (k % 8 == 5) l->flags |= CRUISER_HIDDEN;
        if (k % 4 == 2) {
            auto* mask = new layer_mask();
            mask->bounds = Rect{static_cast<int16_t>(top + 10), static_cast<int16_t>(left + 10),
                                static_cast<int16_t>(top + 70), static_cast<int16_t>(left + 100)};
            mask->flag = 2;
            picture_database::new_database(mask->db, l, 30, 60, 0xFFFFFFFF, tile_data_pixels, true, 0.0, 0.0);
            std::vector<unsigned char> values(90);
            for (int y = 0; y < 60; ++y) {
                for (int x = 0; x < 90; ++x) values[x] = static_cast<unsigned char>((x * 3 + y * 5) & 255);
                mask->db->pb_put_mask_packed(static_cast<short>(y), 0, 90, values.data());
            }
            l->layer_mask = mask;
        }
        ++k;
    }
    const Rect window{0, 0, 300, 500};
    const auto view = View(window);
    std::vector<uint32_t> row(500);
    for (int y = 0; y < 300; ++y) {
        ASSERT_TRUE(pb_get_composited(doc, y, 0, 500, row.data()));
        for (int x = 0; x < 500; ++x) ASSERT_EQ(view[static_cast<size_t>(y) * 500 + x], row[x]) << y << " " << x;
    }
    // At 400 % without interpolation each document pixel is a 4 x 4 block of the same value.
    const Rect zoomed{100, 200, 140, 1400};
    const auto big = View(zoomed, 0x40000);
    for (int y = zoomed.top; y < zoomed.bottom; y += 3) {
        ASSERT_TRUE(pb_get_composited(doc, y / 4, 0, 500, row.data()));
        for (int x = zoomed.left; x < zoomed.right; x += 5)
            ASSERT_EQ(big[static_cast<size_t>(y - zoomed.top) * 1200 + (x - zoomed.left)], row[x / 4]) << y << " " << x;
    }
}

// At 100 % without rotation the view copies and combines whole tile rows; it must give the tile
// walk's pixels exactly: every method (dissolve placed by window position too), opacities, the
// masking flags, layers hanging over every edge, a dragged layer, windows at odd offsets
// reaching past the document, and a background kept or filled; on one thread and on several.
TEST_F(ViewCompositeTest, TheRowPathGivesTheTileWalksPixels) {
    MakeDoc(487, 613, 0x00FFFFFF);
    Fill(doc, 487, 613, Pattern(613, 487, 5));
    int k = 0;
    for (int method = 0; method < kLayerCombineCount; ++method) {
        if (!layer_combine_key(method)) continue;
        const int16_t top = static_cast<int16_t>((k * 97) % 560 - 60), left = static_cast<int16_t>((k * 151) % 700 - 80);
        const int16_t h = static_cast<int16_t>(70 + (k * 53) % 300), w = static_cast<int16_t>(90 + (k * 71) % 320);
        layer* l = RandomLayer(Rect{top, left, static_cast<int16_t>(top + h), static_cast<int16_t>(left + w)},
                               static_cast<uint32_t>(method + 3));
        l->composite_method = static_cast<int16_t>(method);
        l->opacity = static_cast<uint16_t>(k % 3 == 0 ? 0xFFFF : 0x1234 + k * 0x0A11);
        l->item_protect = k % 4 != 1;
        l->item_inverted = k % 5 == 2;
        l->image_protect = k % 6 == 3;
        l->image_inverted = k % 7 == 3;
        l->selected = k == 4;
        ++k;
    }
    CompositeHost host;
    host.drag_delta = [](int16_t* dx, int16_t* dy) {
        *dx = -7;
        *dy = 13;
    };
    SetCompositeHost(host);
    struct Case {
        int ox, oy;  // the picture pixel under window pixel (0, 0)
        Rect window;
        bool keep;
    } cases[] = {{0, 0, {0, 0, 487, 613}, false},      {37, -11, {3, 5, 300, 411}, false},
                 {-250, 140, {17, 9, 263, 777}, true}, {400, 300, {0, 0, 251, 333}, false},
                 {5, 7, {100, 250, 101, 251}, false},  {0, 0, {480, 0, 520, 613}, false}};
    doc->zoom = 0x10000;
    const int32_t m[4] = {0x10000, 0, 0, 0x10000};
    const int before = view::direct_pass_count;
    for (const Case& c : cases) {
        CanvasTransforms ct;
        ct.Init(CFixedPoint2(c.ox * 65536, c.oy * 65536), CFixedPoint2(0, 0), 0x10000, m);
        const size_t n = static_cast<size_t>(c.window.bottom - c.window.top) * (c.window.right - c.window.left);
        std::vector<uint32_t> walk(n);
        for (size_t i = 0; i < n; ++i) walk[i] = static_cast<uint32_t>(i * 2654435761u);
        std::vector<uint32_t> rows = walk, threaded = walk;
        // The tile walk, the row path on one thread, and on four (rows spread over them).
        for (int form : {0, 1, 4}) {
            view_direct_path = form != 0;
            view_direct_threads = form;
            RIP_instance()->ResetDissolveSeed();
            Rect w = c.window;
            doc->Image(form == 0 ? walk.data() : form == 1 ? rows.data() : threaded.data(), w, ct, c.keep, doc, true);
        }
        view_direct_path = true;
        view_direct_threads = 1;
        ASSERT_EQ(rows, walk) << c.ox << " " << c.oy;
        ASSERT_EQ(threaded, walk) << c.ox << " " << c.oy;
    }
    EXPECT_EQ(view::direct_pass_count - before, 12);
}

TEST_F(ViewCompositeTest, HiddenDocumentShowsChecksUnderItsItems) {
    MakeDoc(40, 40, 0x00123456);
    doc->flags |= CRUISER_HIDDEN;
    AddLayer(Rect{20, 20, 40, 40}, 0x00ABCDEF);
    const auto px = View(Rect{0, 0, 40, 40});
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xCCCCCCu);
    EXPECT_EQ(px[8] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[8 * 40 + 8] & 0xFFFFFF, 0xCCCCCCu);
    EXPECT_EQ(px[30 * 40 + 30] & 0xFFFFFF, 0xABCDEFu);
}

TEST_F(ViewCompositeTest, WindowOutsideTheDocumentLoadsNoTile) {
    MakeDoc(300, 300, 0x00FFFFFF);
    layer* l = RandomLayer(Rect{0, 0, 300, 300}, 3);
    RIP_instance()->GetTileManager()->memory_prep(1ull << 40);  // nothing resident to begin with
    const int before = ResidentTiles(doc->pd) + ResidentTiles(l->pd);
    const auto px = View(Rect{400, 400, 480, 480});
    EXPECT_EQ(ResidentTiles(doc->pd) + ResidentTiles(l->pd), before);
    for (uint32_t v : px) ASSERT_EQ(v, window_background_color);
    EXPECT_EQ(View(Rect{400, 400, 480, 480}, 0x10000, false, true)[0], 0x12345678u);  // kept background
}

TEST_F(ViewCompositeTest, ConstantTransparentTilesOfItemsAreSkipped) {
    MakeDoc(480, 480, 0x00FFFFFF);
    layer* empty_layer = AddLayer(Rect{0, 0, 480, 480}, 0xFF000000);
    View(Rect{0, 0, 480, 480});
    EXPECT_EQ(ResidentTiles(empty_layer->pd), 0);
    Put(empty_layer, 250, 250, 0x00000000);  // one tile gets pixels
    View(Rect{0, 0, 480, 480});
    EXPECT_EQ(ResidentTiles(empty_layer->pd), 1);
}

TEST_F(ViewCompositeTest, NeighboursLoadAtTheZoomsEdge) {
    MakeDoc(480, 480, 0x00FFFFFF);
    const struct {
        int32_t zoom;
        int16_t right;
        bool loads;
    } cases[] = {{0x8000, 237, false}, {0x8000, 238, true}, {0x10000, 238, false}, {0x10000, 239, true},
                 {0x20000, 239, false}, {0x20000, 240, true}};
    for (const auto& c : cases) {
        view::TileSet tiles;
        const Rect local{0, 0, c.right, c.right};
        ASSERT_TRUE(view::loadTiles(doc->pd, 0, 0, local, true, c.zoom, false, tiles));
        EXPECT_EQ(tiles.px[view::kRight] != nullptr, c.loads) << c.zoom << " " << c.right;
        EXPECT_EQ(tiles.px[view::kLowerRight] != nullptr, c.loads);
        view::TileSet plain;
        ASSERT_TRUE(view::loadTiles(doc->pd, 0, 0, local, false, c.zoom, false, plain));
        EXPECT_EQ(plain.px[view::kRight], nullptr);
    }
    view::TileSet last;  // no neighbour past the last tile column
    ASSERT_TRUE(view::loadTiles(doc->pd, 1, 1, Rect{0, 0, 240, 240}, true, 0x10000, false, last));
    EXPECT_EQ(last.px[view::kRight], nullptr);
}

TEST_F(ViewCompositeTest, SmallTileBudgetLooksTheSameAsALargeOne) {
    // The window shows the written quarter of the document at 50 %.
    MakeDoc(4096, 4096, 0x00FFFFFF);
    Fill(doc, 2048, 2048, Pattern(2048, 2048, 5));
    RandomLayer(Rect{100, 300, 1900, 1500}, 6)->item_protect = 1;
    const Rect window{0, 0, 1024, 1024};
    const auto large = View(window, 0x8000, true);
    Budget(static_cast<uint32_t>(5 * bufferGuardCount + 24));  // the sampler's grabbed tiles plus two dozen
    RIP_instance()->GetTileManager()->memory_prep(1ull << 40);
    const auto small = View(window, 0x8000, true);
    EXPECT_EQ(large, small);
}

TEST_F(ViewCompositeTest, DraggedItemsMoveAndStrokeLayersShowInTheirOwner) {
    MakeDoc(20, 20, 0x00FFFFFF);
    layer* moving = AddLayer(Rect{0, 0, 5, 5}, 0x00FF0000);
    moving->selected = 1;
    layer* still = AddLayer(Rect{10, 10, 15, 15}, 0x0000FF00);
    CompositeHost host;
    host.drag_delta = [](int16_t* dx, int16_t* dy) {
        *dx = 3;
        *dy = 2;
    };
    SetCompositeHost(host);
    auto px = View(Rect{0, 0, 20, 20});
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[2 * 20 + 3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[12 * 20 + 12] & 0xFFFFFF, 0x00FF00u);
    SetCompositeHost(CompositeHost{});

    // A stroke layer following a layer with a buddy is shown only combined into it.
    still->flags |= CRUISER_HAS_BUDDY;
    layer* stroke = AddLayer(Rect{10, 10, 15, 15}, 0xFF000000);
    stroke->item_protect = 1;
    Put(stroke, 1, 1, 0x000000FF);
    px = View(Rect{0, 0, 20, 20});
    EXPECT_EQ(px[11 * 20 + 11] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(px[12 * 20 + 12] & 0xFFFFFF, 0x00FF00u);
    uint32_t v = 0;  // the layer's stored pixels are unchanged
    still->pd->pb_get(1, 1, 1, &v);
    EXPECT_EQ(v, 0x0000FF00u);
}

TEST_F(ViewCompositeTest, DepthViewOfAHiddenDocumentShowsOnlyItsItems) {
    MakeDoc(20, 20, 0x00FFFFFF);
    picture_database::new_database(doc->dd, doc, 20, 20, 0x00090000, tile_data_pixels, true, 0.0, 0.0);
    doc->flags |= CRUISER_HIDDEN;
    layer* l = AddLayer(Rect{0, 0, 10, 10}, 0x00000000);
    picture_database::new_database(l->dd, l, 10, 10, 0x000A0000, tile_data_pixels, true, 0.0, 0.0);
    l->depth_method = 1;
    std::vector<uint32_t> px(400, 0);
    Rect window{0, 0, 20, 20};
    CanvasTransforms ct = Aligned(0x10000);
    doc->ImageDepth(px.data(), window, ct, false, doc, false);
    EXPECT_EQ(px[15 * 20 + 15], Morvane::kEmptyDepth);
    EXPECT_GT(Morvane::depth_height(px[5 * 20 + 5]), Morvane::kSurfaceHeight);
}

layer_mask* g_shown_mask = nullptr;

TEST_F(ViewCompositeTest, AViewedLayerMaskShowsAloneAsGrey) {
    MakeDoc(10, 10, 0x00FFFFFF);
    layer* other = AddLayer(Rect{0, 0, 10, 10}, 0x00FF0000);
    layer* current = AddLayer(Rect{0, 0, 10, 10}, 0x0000FF00);
    auto* mask = new layer_mask();
    mask->bounds = Rect{0, 0, 10, 10};
    mask->flag = 2;
    picture_database::new_database(mask->db, current, 3, 10, 0xFFFFFFFF, tile_data_pixels, true, 0.0, 0.0);
    unsigned char values[10] = {0, 30, 60, 90, 120, 150, 180, 210, 240, 255};
    for (int y = 0; y < 10; ++y) mask->db->pb_put_mask_packed(static_cast<short>(y), 0, 10, values);
    current->layer_mask = mask;
    current->mask_display = 1;
    mask_entry entry;
    entry.type = kMaskEntryLayerMask;
    entry.mask = mask;
    doc->current_mask = &entry;
    doc->selected_cruiser = current;
    g_shown_mask = mask;
    CompositeHost host;
    host.layer_mask_visible = [](const layer_mask* m) { return m == g_shown_mask; };
    host.is_layer_mask_visible = [](picture*) { return true; };
    host.get_visible_user_mask = [](picture* p) -> user_mask* { return p->layer_mask; };
    SetCompositeHost(host);
    auto px = View(Rect{0, 0, 10, 10});
    for (int x = 0; x < 10; ++x) EXPECT_EQ(px[3 * 10 + x] & 0xFFFFFF, values[x] * 0x010101u) << x;
    // The document's own mask shown alone: no item is drawn.
    SetCompositeHost(CompositeHost{});
    current->mask_display = 0;
    doc->mask_display_alone = 1;
    px = View(Rect{0, 0, 10, 10});
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
    (void)other;
    doc->current_mask = nullptr;
    doc->selected_cruiser = nullptr;
}

TEST_F(ViewCompositeTest, RotatedInterpolatedViewKeepsFlatAreasAndTheBackground) {
    MakeDoc(600, 600, 0x00FFFFFF);
    layer* l = AddLayer(Rect{150, 150, 450, 450}, 0x00336699);
    l->item_protect = 1;
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    const int32_t m[4] = {static_cast<int32_t>(std::lround(std::cos(angle) * 65536)),
                          static_cast<int32_t>(std::lround(-std::sin(angle) * 65536)),
                          static_cast<int32_t>(std::lround(std::sin(angle) * 65536)),
                          static_cast<int32_t>(std::lround(std::cos(angle) * 65536))};
    const int32_t zoom = static_cast<int32_t>(0.37 * 65536);
    CanvasTransforms ct;
    ct.Init(CFixedPoint2(300 * 65536, 300 * 65536), CFixedPoint2(200 * 65536, 150 * 65536), zoom, m);
    doc->zoom = zoom;
    Rect window{0, 0, 300, 400};
    std::vector<uint32_t> px(300 * 400, 0);
    EXPECT_FALSE(doc->Image(px.data(), window, ct, false, doc, true));
    EXPECT_EQ(px[150 * 400 + 200] & 0xFFFFFF, 0x336699u);  // the middle of the layer
    EXPECT_EQ(px[0], window_background_color);               // a corner outside the rotated page
    EXPECT_EQ(px[40 * 400 + 200] & 0xFFFFFF, 0xFFFFFFu);     // the page outside the layer
}

picture* g_wet_picture = nullptr;

TEST_F(ViewCompositeTest, WetAndMarkerPaintShowOverTheStoredTile) {
    MakeDoc(20, 20, 0x00FFFFFF);
    layer* l = AddLayer(Rect{0, 0, 20, 20}, 0x00000000);
    g_wet_picture = l;
    CompositeHost host;
    host.has_wet = [](picture* p, WetKind, WetTest) { return p == g_wet_picture; };
    // Wet paint covers columns 0 to 9 in red, marker paint columns 5 to 14 in blue.
    host.read_wet_row = [](picture*, WetKind kind, int, int col, int n, uint32_t* out) {
        for (int i = 0; i < n; ++i) {
            const int x = col + i;
            out[i] = kind == WetKind::Wet ? (x < 10 ? 0x00FF0000u : 0u) : (x >= 5 && x < 15 ? 0x000000FFu : 0u);
        }
    };
    host.apply_wet = [](picture*, WetApply, uint32_t* pixels, const uint32_t* wet, int n, int) {
        for (int i = 0; i < n; ++i)
            if (wet[i]) pixels[i] = (pixels[i] & 0xFF000000u) | wet[i];
    };
    SetCompositeHost(host);
    const auto px = View(Rect{0, 0, 20, 20});
    EXPECT_EQ(px[3 * 20 + 2] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[3 * 20 + 7] & 0xFFFFFF, 0x0000FFu);  // marker over wet paint
    EXPECT_EQ(px[3 * 20 + 17] & 0xFFFFFF, 0x000000u);
    uint32_t stored = 1;
    l->pd->pb_get(3, 2, 1, &stored);
    EXPECT_EQ(stored, 0u);  // the stored tile is untouched
    // Flattened rows show the wet paint (marker paint is the view's only).
    std::vector<uint32_t> row(20);
    ASSERT_TRUE(pb_get_composited(doc, 3, 0, 20, row.data()));
    EXPECT_EQ(row[7] & 0xFFFFFF, 0xFF0000u);
    g_wet_picture = nullptr;
}

}  // namespace

// A mask made by the layer-mask code, its layer moved afterwards: the view fits the mask to the
// moved layer before drawing, and both compositors then scale the layer by the moved values.
TEST_F(ViewCompositeTest, RealLayerMasksMoveWithTheirLayerInBothCompositors) {
    MakeDoc(300, 500, 0x00FFFFFF);
    Fill(doc, 300, 500, Pattern(500, 300, 3));
    layer* l = RandomLayer(Rect{20, 30, 200, 330}, 5);
    l->item_protect = 1;
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 300, 500}, 255));
    layer_mask* m = l->layer_mask;
    auto pattern = [](int x, int y) { return static_cast<unsigned char>((x * 7 + y * 3) & 255); };
    std::vector<unsigned char> values(500);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 500; ++x) values[size_t(x)] = pattern(x, y);
        m->db->pb_put_mask_packed(static_cast<short>(y), 0, 500, values.data());
    }
    offset_rect(&l->bounds, 40, 25);
    l->origin_h = static_cast<int16_t>(l->origin_h + 40);
    l->origin_v = static_cast<int16_t>(l->origin_v + 25);
    std::vector<uint32_t> row(500);
    for (bool enabled : {true, false}) {
        m->set_enabled(enabled);
        const auto view = View(Rect{0, 0, 300, 500});
        const Rect full = m->GetFullRect();
        EXPECT_TRUE(full.top == 0 && full.left == 0 && full.bottom == 325 && full.right == 540);
        unsigned char v;
        m->get_row(150, 240, 1, &v);
        EXPECT_EQ(v, pattern(200, 125));
        for (int y = 0; y < 300; ++y) {
            ASSERT_TRUE(pb_get_composited(doc, y, 0, 500, row.data()));
            for (int x = 0; x < 500; ++x) ASSERT_EQ(view[size_t(y) * 500 + x], row[size_t(x)]) << y << " " << x;
        }
    }
    // The enabled mask changed what the layer shows.
    m->set_enabled(true);
    ASSERT_TRUE(pb_get_composited(doc, 150, 0, 500, row.data()));
    std::vector<uint32_t> unmasked(500);
    m->set_enabled(false);
    ASSERT_TRUE(pb_get_composited(doc, 150, 0, 500, unmasked.data()));
    EXPECT_NE(row, unmasked);
}
