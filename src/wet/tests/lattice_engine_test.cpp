#include "wet/lattice_switches.h"
#include "wet/water_color_layer.h"
#include "wet_fixture.h"

using wet_test::WetTest;

namespace {

class LatticeEngine : public WetTest {};

TEST_F(LatticeEngine, StabilisationNeedsTwoCloseLowLevelsInARow) {
    struct Case {
        std::vector<float> levels;
        std::vector<bool> answers;
    } cases[] = {
        {{0.05f, 0.05f, 0.05f}, {false, false, true}},
        {{0.05f, 0.2f, 0.05f, 0.05f, 0.05f}, {false, false, false, false, true}},
        {{0.125f, 0.125f, 0.125f, 0.125f}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        engine()->ResetStabilization();
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(engine()->IsWaterStabilized(c.levels[i]), c.answers[i]) << "call " << i;
    }
}

}  // namespace

namespace {

// Every database handle of the engine, in creation order.
std::vector<IPictureDatabase*> all_databases(LBM_Watercolor* e) {
    std::vector<IPictureDatabase*> v;
    for (LBM_Water* w : e->water)
        for (int i = 0; i < LBM_Water::kCount; ++i) v.push_back(w->handles()[i]);
    for (LBM_Pigment* p : e->pigment)
        for (int i = 0; i < LBM_Pigment::kCount; ++i) v.push_back(p->handles()[i]);
    for (LBM_Oil* o : e->oil)
        for (int i = 0; i < LBM_Oil::kCount; ++i) v.push_back(o->handles()[i]);
    v.push_back(e->paper_grain_db);
    v.push_back(e->flow_grain_db);
    return v;
}

int resident_tiles(IPictureDatabase* db) {
    int n = 0;
    for (int i = 0; i < db->tiles_across * db->tiles_down; ++i) n += db->slots[i].tile != nullptr;
    return n;
}

int g_fail_at = -1;
int g_created = 0;

IPictureDatabase* failing_create(short w, short h, unsigned bg, tile_data_type t) {
    return g_created++ == g_fail_at ? nullptr : wet_host_default::create_database(w, h, bg, t);
}

TEST_F(LatticeEngine, ReadyMakesTwentyDatabasesWithNoTileResident) {
    ASSERT_TRUE(engine()->IsReady(4000, 3000, false));
    const auto dbs = all_databases(engine());
    ASSERT_EQ(dbs.size(), 20u);
    for (IPictureDatabase* db : dbs) {
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->tiles_across, 17);
        EXPECT_EQ(db->tiles_down, 13);
        EXPECT_EQ(resident_tiles(db), 0);
    }
    EXPECT_EQ(engine()->paper_grain_db->data_type, tile_data_integer);
    EXPECT_EQ(engine()->pigment[0]->pigment_g_db->data_type, tile_data_float);
    // The flat paper of the default door.
    EXPECT_EQ(engine()->paper_grain_db->GetPixel(2999, 3999), 128u);
    EXPECT_EQ(engine()->flow_grain_db->GetPixel(0, 0), 128u);
    // The same size again keeps the databases; a new size makes new ones.
    ASSERT_TRUE(engine()->IsReady(4000, 3000, true));
    EXPECT_EQ(all_databases(engine()), dbs);
    ASSERT_TRUE(engine()->IsReady(500, 300, false));
    EXPECT_EQ(engine()->water[0]->flow_db_0->tiles_across, 3);
    EXPECT_EQ(engine()->width, 500);
}

// A database of any set that cannot be made: one alert, nothing left, size 0, not ready.
TEST_F(LatticeEngine, FailedDatabaseLeavesNothing) {
    WetHost host = GetWetHost();
    host.create_database = failing_create;
    SetWetHost(host);
    const struct {
        const char* set;
        int call;
    } cases[] = {{"water 1", 1}, {"water 2", 4}, {"pigment 1", 6}, {"pigment 2", 9}, {"pigment 3", 10},
                 {"oil 1", 12}, {"oil 2", 15}, {"oil 3", 16}, {"paper grain", 18}, {"flow grain", 19}};
    for (const auto& c : cases) {
        wet_test::alerts().clear();
        g_created = 0;
        g_fail_at = c.call;
        EXPECT_FALSE(engine()->IsReady(600, 500, false)) << c.set;
        EXPECT_EQ(wet_test::alerts(), (std::vector<short>{11})) << c.set;
        for (IPictureDatabase* db : all_databases(engine())) EXPECT_EQ(db, nullptr) << c.set;
        EXPECT_EQ(engine()->width, 0);
        EXPECT_EQ(engine()->height, 0);
        EXPECT_FALSE(engine()->DatabasesAreCreated());
    }
    g_fail_at = -1;
}

TEST_F(LatticeEngine, CanvasBeyondTheWetBookkeepingIsRefused) {
    EXPECT_FALSE(engine()->IsReady(100, kMaxLatticeRows + 1, false));
    EXPECT_FALSE(engine()->IsReady(32000, 10000, false));  // 134 x 42 tiles
    EXPECT_EQ(wet_test::alerts(), (std::vector<short>{11, 11}));
    EXPECT_FALSE(engine()->DatabasesAreCreated());
}

TEST_F(LatticeEngine, ClearOnlyTouchesAWetSimulation) {
    ASSERT_TRUE(engine()->IsReady(480, 480, false));
    IPictureDatabase* water = engine()->water[0]->flow_db_0;
    unsigned v = 0x12345;
    water->pb_put(300, 300, 1, &v);
    engine()->is_dry = true;
    ASSERT_TRUE(engine()->IsReady(480, 480, true));
    EXPECT_EQ(water->GetPixel(300, 300), 0x12345u);  // dry: nothing touched
    engine()->is_dry = false;
    ASSERT_TRUE(engine()->IsReady(480, 480, true));
    EXPECT_EQ(water->GetPixel(300, 300), 0u);
    EXPECT_TRUE(engine()->is_dry);
    // Tiles that never held anything stay out of memory.
    EXPECT_EQ(resident_tiles(engine()->water[1]->flow_db_0), 0);
}

TEST_F(LatticeEngine, DryBorderGrowsWithinTheLayer) {
    water_color_layer layer_for_border;
    layer_for_border.width = 100;
    layer_for_border.height = 50;
    layer_for_border.wet_rect = Rect{2, 10, 40, 97};
    engine()->AssignWCLayer(&layer_for_border);
    engine()->AddDryBorder(4);
    const Rect r = layer_for_border.wet_rect;
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.bottom, 44);
    EXPECT_EQ(r.right, 99);
    engine()->UnlinkWCLayer(&layer_for_border);
}

}  // namespace

#include <fstream>

#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"

namespace {

using namespace Vimbo::Tessary::DataBinding;

bool g_tracking = false;

// The pause switch comes back from the preferences at start-up and keeps the wet layer still.
TEST_F(LatticeEngine, PauseSwitchRestoredAtStartUpStopsTheAnimation) {
    const std::string config = folder + "/config";
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::filesystem::create_directories(config + "/Tessary");
    std::ofstream(config + "/Tessary/UserPrefs.xml")
        << "<preferences><datasource name=\"LBM-PauseDiffusion\">"
        << w_to_utf8(ValueText<bool>::toText(true)) << "</datasource></preferences>";
    DataSourceSerializer::FinalizeInstances();
    DataSourceSerializer::_ResetValidation();
    EXPECT_TRUE(g_bPauseDiffusion.isPersisted());
    DataSourceRegistry::instance()->initialize();
    EXPECT_TRUE(g_bPauseDiffusion.getValue());

    WetHost host = GetWetHost();
    host.stroke_tracking = [] { return g_tracking; };
    SetWetHost(host);
    engine()->is_dry = false;
    EXPECT_FALSE(engine()->IsAnimating());
    g_bPauseDiffusion = false;
    EXPECT_TRUE(engine()->IsAnimating());
    g_tracking = true;
    EXPECT_FALSE(engine()->IsAnimating());
    g_tracking = false;
    engine()->is_dry = true;
    EXPECT_FALSE(engine()->IsAnimating());
    // The flow-map switch is not stored and starts off.
    EXPECT_FALSE(Vimbo::Tessary::LBM_WatercolorUI::instance()->use_flowmap_as_source.getValue());

    DataSourceSerializer::FinalizeInstances();
    DataSourceSerializer::_ResetValidation();
    ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

// A patterned paper fills the grain databases row by row; without the flow-map switch both
// hold the paper's grain.
TEST_F(LatticeEngine, GrainComesFromThePaperUnlessTheFlowMapIsChosen) {
    WetHost host = GetWetHost();
    host.paper_grain_row = [](int row, int column, int count, uint8_t* out) {
        for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((row * 7 + column + i) & 0xFF);
    };
    host.flow_map_grain_row = [](int, int, int count, uint8_t* out) { std::fill_n(out, count, uint8_t{9}); };
    SetWetHost(host);
    ASSERT_TRUE(engine()->IsReady(300, 250, false));
    EXPECT_EQ(engine()->paper_grain_db->GetPixel(249, 299), static_cast<unsigned>((249 * 7 + 299) & 0xFF));
    EXPECT_EQ(engine()->flow_grain_db->GetPixel(249, 299), engine()->paper_grain_db->GetPixel(249, 299));
    Vimbo::Tessary::LBM_WatercolorUI::instance()->use_flowmap_as_source = true;
    engine()->UpdateGrainData();
    EXPECT_EQ(engine()->flow_grain_db->GetPixel(100, 100), 9u);
    EXPECT_EQ(engine()->paper_grain_db->GetPixel(0, 5), 5u);  // the paper stays in its own
    Vimbo::Tessary::LBM_WatercolorUI::instance()->use_flowmap_as_source = false;
}

}  // namespace
