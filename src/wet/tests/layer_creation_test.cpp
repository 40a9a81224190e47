#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "wet/water_color_layer.h"
#include "wet/watercolor_creation.h"
#include "wet_fixture.h"

using wet_test::alerts;
using wet_test::test_brush;
using wet_test::WetTest;

namespace {

struct Log {
    std::vector<short> tokens;
    std::vector<int> rows;
    int commit_offers = 0;
};
Log g_log;

class WetLayerCreation : public WetTest {
protected:
    canvas* doc = nullptr;

    void SetUp() override {
        WetTest::SetUp();
        g_log = {};
        LayerHost layers;
        layers.index_string = [](short list, short index, std::string& out) {
            if (list != 1 || index != kWatercolorNameTemplate) return false;
            out = "Watercolor %d";
            return true;
        };
        SetLayerHost(layers);
        UndoHost undo;
        undo.rec_token = [](short t) { g_log.tokens.push_back(t); };
        SetUndoHost(undo);
        WetHost host = GetWetHost();
        host.layers_item_added = [](canvas*, cruiser*, cruiser*, int row) { g_log.rows.push_back(row); };
        host.commit_to_floater_dialog = [](cruiser*) { ++g_log.commit_offers; };
        SetWetHost(host);
        doc = make_picture(700, 1000, "d", 0xFFFFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        SetLayerHost(LayerHost{});
        SetUndoHost(UndoHost{});
        WetTest::TearDown();
    }
    int children() { return countqueue(&doc->children); }
};

TEST_F(WetLayerCreation, NewLayerCoversTheDocumentAndAMarginInWholeTiles) {
    ASSERT_TRUE(do_new_water_color_layer(false, false));
    auto* l = current_water_color_layer();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->origin_h, -50);
    EXPECT_EQ(l->origin_v, -50);
    EXPECT_EQ(l->bounds.top, -50);
    EXPECT_EQ(l->bounds.left, -50);
    EXPECT_EQ(l->bounds.bottom, 750);
    EXPECT_EQ(l->bounds.right, 1050);
    EXPECT_EQ(l->width, 1200);
    EXPECT_EQ(l->height, 960);
    EXPECT_EQ(l->name, "Watercolor 1");
    EXPECT_EQ(l->composite_method, 1);
    EXPECT_EQ(l->all_dry, 1);
    EXPECT_EQ(l->flow_type, kFlowNone);
    for (picture_database* h : {&l->pd, &l->sus_water(), &l->sus_dye(), &l->paper_dye()}) ASSERT_TRUE(h->valid());
    EXPECT_EQ(l->pd->background, 0xFFFFFFFFu);
    EXPECT_EQ(l->sus_water()->data_type, tile_data_float);
    EXPECT_EQ(l->paper_dye()->data_type, tile_data_dye);
    // One undo entry 307, the layer current, one token 307, the row at the top.
    ASSERT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_EQ(newest_undo_entry(doc)->op_code, kNewWatercolorLayerCode);
    EXPECT_EQ(doc->selected_cruiser, l);
    EXPECT_EQ(g_log.tokens, (std::vector<short>{kNewWatercolorLayerCode}));
    EXPECT_EQ(g_log.rows, (std::vector<int>{0}));
    // A second one is numbered after the first.
    ASSERT_TRUE(do_new_water_color_layer(false, false));
    EXPECT_EQ(current_water_color_layer()->name, "Watercolor 2");
}

TEST_F(WetLayerCreation, PlacementFollowsNearCurrent) {
    layer* a = make_picture_scrap(10, 10, 0, false);
    layer* b = make_picture_scrap(10, 10, 0, false);
    insqueue(doc->children.prev, a);
    insqueue(doc->children.prev, b);
    // No current layer: the bottom of the stack.
    auto* bottom = water_color_layer::Create(doc, true, false, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(doc->children.next, bottom);
    EXPECT_EQ(g_log.rows.back(), 2);
    // Just above the current layer.
    doc->set_selected_cruiser(a);
    auto* above = water_color_layer::Create(doc, true, false, nullptr);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(a->next, above);
    EXPECT_EQ(g_log.rows.back(), 1);
    // Not near the current layer: always on top, row 0.
    auto* top = water_color_layer::Create(doc, false, false, nullptr);
    EXPECT_EQ(doc->children.prev, top);
    EXPECT_EQ(g_log.rows.back(), 0);
}

TEST_F(WetLayerCreation, BareLayerIsWholeTilesAndUnlinked) {
    Rect r{10, 20, 251, 261};  // 241 x 241
    water_color_layer* l = water_color_layer::Create(doc, &r);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->width, 480);
    EXPECT_EQ(l->height, 480);
    EXPECT_EQ(l->origin_h, 20);
    EXPECT_EQ(l->origin_v, 10);
    EXPECT_EQ(l->last_paint_ticks, 0);
    EXPECT_EQ(l->next, nullptr);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    dispose_cruiser(l);
    EXPECT_EQ(water_color_layer::Create(nullptr, nullptr), nullptr);
}

TEST_F(WetLayerCreation, NoPathMakesALayerWiderThanTheWetCodeHandles) {
    Rect wide{0, 0, 100, 32767};
    EXPECT_EQ(water_color_layer::Create(doc, &wide), nullptr);
    Rect wider{0, -20000, 100, 20000};
    EXPECT_EQ(water_color_layer::Create(doc, &wider), nullptr);
    // Documents are smaller, but the operation checks what its margin and tiles make of any size.
    const Rect saved = doc->bounds;
    doc->bounds = Rect{0, 0, 100, 32700};
    EXPECT_FALSE(do_new_water_color_layer(false, false));
    doc->bounds = saved;
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

// A lattice brush needs the simulation; when it cannot be made for the size nothing is left.
TEST_F(WetLayerCreation, FailedSimulationLeavesNoLayerEntryOrRow) {
    use_lattice_watercolor_brush();
    WetHost host = GetWetHost();
    host.create_database = [](short w, short h, unsigned bg, tile_data_type t) -> IPictureDatabase* {
        if (t == tile_data_integer) return nullptr;  // the grain databases
        return wet_host_default::create_database(w, h, bg, t);
    };
    SetWetHost(host);
    EXPECT_FALSE(do_new_water_color_layer(false, false));
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(g_log.rows.empty());
    EXPECT_TRUE(g_log.tokens.empty());
    EXPECT_EQ(alerts(), (std::vector<short>{kMemoryAlert}));
    EXPECT_FALSE(engine()->DatabasesAreCreated());
}

TEST_F(WetLayerCreation, WetOilOwnerRules) {
    // Over a text layer: the commit offer, no layer.
    auto* text = new text_cruiser();
    insqueue(doc->children.prev, text);
    doc->set_selected_cruiser(text);
    EXPECT_FALSE(do_new_water_color_layer(true, true));
    EXPECT_EQ(g_log.commit_offers, 1);
    EXPECT_EQ(countqueue(&doc->children), 1);
    // Over a raster layer: just above it, sized like it, lifted into the simulation.
    layer* owner = make_picture_scrap(300, 500, 0xFF000000, false);
    owner->origin_h = 7;
    owner->origin_v = 9;
    owner->bounds = Rect{9, 7, 309, 507};
    insqueue(doc->children.next, owner);
    doc->set_selected_cruiser(owner);
    ASSERT_TRUE(do_new_water_color_layer(true, true));
    auto* oil = current_water_color_layer();
    ASSERT_NE(oil, nullptr);
    EXPECT_EQ(owner->next, oil);
    EXPECT_EQ(oil->is_oil_layer, 1);
    EXPECT_EQ(oil->composite_method, 8);
    EXPECT_EQ(oil->origin_h, 7);
    EXPECT_EQ(oil->width, 720);
    EXPECT_EQ(oil->height, 480);
    EXPECT_FALSE(oil->paper_dye().valid());
    EXPECT_EQ(oil->pd->background, 0xFF000000u);
    EXPECT_EQ(engine()->oil_owner, owner);
    EXPECT_TRUE(engine()->IsNewOilLayer());
    EXPECT_FALSE(engine()->creating_oil_layer);
    EXPECT_TRUE(g_log.tokens.empty());
}

}  // namespace
