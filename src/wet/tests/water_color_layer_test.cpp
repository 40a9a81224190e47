#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_records.h"
#include "wet/scan_rows.h"
#include "wet/water_color_layer.h"
#include "wet_fixture.h"

using wet_test::test_brush;
using wet_test::WetTest;

namespace {

int g_dry_calls = 0;

class WetLayer : public WetTest {
protected:
    canvas* doc = nullptr;
    void SetUp() override {
        WetTest::SetUp();
        g_dry_calls = 0;
        WetHost host = GetWetHost();
        host.dry_water_color_layer = [] { ++g_dry_calls; };
        SetWetHost(host);
        doc = make_picture(200, 300, "d", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        WetTest::TearDown();
    }
    static void brush(int32_t dab, int16_t pen) {
        test_brush().dab_type = dab;
        test_brush().pen_type = pen;
    }
};

TEST_F(WetLayer, FlowTypeFollowsTheBrushInEffect) {
    struct Case {
        int32_t dab;
        int16_t pen;
        int32_t flow;
    } cases[] = {
        {kDabCircular, 25, kFlowLatticeWatercolor},     {kDabComputedElliptic, 29, kFlowLatticeWatercolor},
        {kDabCaptured, 30, kFlowLatticeOil},            {kDabSinglePixel, 30, kFlowLatticeOil},
        {kDabEraser, 25, kFlowClassic},  // a substituted eraser
        {kDabCamelHair, 30, kFlowClassic},              {kDabCircular, 24, kFlowClassic},
        {kDabStaticBristle, 31, kFlowClassic},
    };
    water_color_layer l;
    for (const Case& c : cases) {
        brush(c.dab, c.pen);
        l.SetFlowType();
        EXPECT_EQ(l.flow_type, c.flow) << "dab " << c.dab << " pen " << c.pen;
    }
}

TEST_F(WetLayer, WetMediaSwitchEndsAPhaseOnlyWhenTheBrushNoLongerFits) {
    struct Case {
        int32_t flow;
        int16_t pen;
        bool after_oil_commit;
        short newest_code;  // of the newest committed undo entry, -1 for none
        bool ends;
        int dry_calls;
    } cases[] = {
        {kFlowClassic, 25, true, -1, true, 1},     // classic paint, lattice brush: dried
        {kFlowClassic, 0, true, -1, false, 0},     // classic brush keeps painting
        {kFlowLatticeWatercolor, 30, true, -1, true, 0},
        {kFlowLatticeWatercolor, 27, true, -1, false, 0},
        {kFlowLatticeOil, 30, true, 72, true, 0},  // after an automatic stroke
        {kFlowLatticeOil, 30, false, 72, false, 0},
        {kFlowLatticeOil, 30, true, 1, false, 0},
        {kFlowLatticeOil, 25, false, -1, true, 0},
        {kFlowNone, 30, true, 72, false, 0},
        {kFlowNone, 25, true, -1, false, 0},
    };
    ASSERT_TRUE(engine()->IsReady(240, 240, false));  // finalising needs the simulation
    water_color_layer l;
    for (const Case& c : cases) {
        doc->clean_undo_stack();
        if (c.newest_code >= 0) {
            ASSERT_TRUE(init_operations_undo(c.newest_code, doc));
            done_with_undo();
        }
        g_dry_calls = 0;
        engine()->is_dry = false;
        brush(kDabCircular, c.pen);
        l.flow_type = c.flow;
        const bool ends = l.CheckForWetMediaSwitch(c.after_oil_commit);
        EXPECT_EQ(ends, c.ends) << "flow " << c.flow << " pen " << c.pen << " code " << c.newest_code;
        EXPECT_EQ(l.flow_type, c.ends ? kFlowNone : c.flow);
        EXPECT_EQ(g_dry_calls, c.dry_calls);
        // A lattice phase that ends is finalised.
        EXPECT_EQ(engine()->is_dry, c.ends && c.flow != kFlowClassic);
    }
}

TEST_F(WetLayer, PosingHidesTheWetDatabasesAndCommitKeepsOnlyThePixels) {
    Rect r{0, 0, 200, 300};
    water_color_layer* l = water_color_layer::Create(doc, &r);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    unsigned px = 0xFF123456;
    l->pd->pb_put(5, 6, 1, &px);
    l->PoseAsFloatingPictureType(true);
    EXPECT_EQ(l->kind, kItemRaster);
    EXPECT_FALSE(l->sus_water().valid() || l->sus_dye().valid() || l->paper_dye().valid());
    EXPECT_TRUE(l->pd.valid());
    l->PoseAsFloatingPictureType(false);
    EXPECT_EQ(l->kind, kItemWatercolor);
    EXPECT_TRUE(l->sus_water().valid() && l->sus_dye().valid() && l->paper_dye().valid());

    layer* below = make_picture_scrap(10, 10, 0, false);
    insqueue(&doc->children, below);
    ASSERT_TRUE(init_operations_undo(284, doc));
    ASSERT_TRUE(l->Commit());
    done_with_undo();
    ASSERT_EQ(countqueue(&doc->children), 2);
    auto* plain = static_cast<layer*>(cruiser::FromQueue(doc->children.prev));
    EXPECT_EQ(below->next, plain);
    EXPECT_EQ(plain->kind, kItemRaster);
    EXPECT_EQ(plain->pd->GetPixel(5, 6), 0xFF123456u);
    EXPECT_FALSE(plain->wd.valid() || plain->fd.valid() || plain->dd.valid());
    EXPECT_EQ(doc->selected_cruiser, plain);
    // Undo puts the watercolour layer back in its place.
    undo(false);
    EXPECT_EQ(cruiser::FromQueue(doc->children.prev), static_cast<cruiser*>(l));
    EXPECT_EQ(l->kind, kItemWatercolor);
}

TEST_F(WetLayer, CommitWithoutACopyChangesNothing) {
    WetHost host = GetWetHost();
    host.duplicate_layer = [](layer*) -> layer* { return nullptr; };
    SetWetHost(host);
    Rect r{0, 0, 20, 20};
    water_color_layer* l = water_color_layer::Create(doc, &r);
    insqueue(doc->children.prev, l);
    EXPECT_FALSE(l->Commit());
    EXPECT_EQ(doc->children.next, l);
    EXPECT_EQ(l->kind, kItemWatercolor);
    EXPECT_TRUE(l->sus_water().valid());
}

TEST_F(WetLayer, DestroyedLayerIsUnlinkedFromTheSimulation) {
    Rect r{0, 0, 20, 20};
    water_color_layer* l = water_color_layer::Create(doc, &r);
    engine()->AssignWCLayer(l);
    engine()->AssignWCLayer(nullptr);  // changes nothing
    EXPECT_EQ(engine()->wc_layer, l);
    water_color_layer other;
    engine()->UnlinkWCLayer(&other);
    EXPECT_EQ(engine()->wc_layer, l);
    dispose_cruiser(l);
    EXPECT_EQ(engine()->wc_layer, nullptr);
}

TEST_F(WetLayer, InitLayersPreparesTheCallingThreadsRows) {
    water_color_layer_buffers* rows = water_color_layer_buffers::instance();
    ASSERT_TRUE(rows->is_ready(32767));
    EXPECT_FALSE(rows->is_ready(32768));
    uint32_t* dye = rows->get_sus_dye_scan();
    dye[0] = 5;
    dye[300] = 7;
    water_color_layer l;
    l.width = 300;
    ASSERT_TRUE(l.init_layers());
    EXPECT_EQ(dye[0], 0xFFFFFFFFu);
    EXPECT_EQ(dye[299], 0xFFFFFFFFu);
    EXPECT_EQ(dye[300], 7u);
    EXPECT_NE(water_color_layer::dtab, nullptr);
    EXPECT_EQ(water_color_layer::atab[128], 102);
    l.width = -1;
    EXPECT_FALSE(l.init_layers());
    // Scan rows stop at their width.
    uint32_t* paper = rows->get_paper_dye_scan();
    std::fill_n(paper, kScanRowEntries, 9u);
    rows->init_paper_dye_scan(40000);
    EXPECT_EQ(std::count(paper, paper + kScanRowEntries, 0u), static_cast<long>(kScanRowEntries));
}

}  // namespace
