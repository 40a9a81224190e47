// The wet media wired in at start-up: their idle animation runs from the program's idle table,
// and the live stroke's door carries their wet-area entries.
#include <gtest/gtest.h>

#include <string>

#include "app/features.h"
#include "app/quorvel_bridge.h"
#include "app/startup.h"
#include "brushes/live_stroke.h"
#include "document/items.h"
#include "engine/digital_wet.h"
#include "fake_framework.h"
#include "host/ticks.h"
#include "view/idle_table.h"
#include "wet/water_color_layer.h"

using namespace Vimbo::Tessary;

namespace {

int32_t gNow = 5000;
int32_t fakeTicks() { return gNow; }

// The delay the idle table keeps for the wet-paint entry, or -1 when it sleeps (absent: -2).
int wetPaintDelay(const std::string& state) {
    const std::size_t at = state.find("->wet-paint atDelay: ");
    if (at == std::string::npos) return -2;
    const std::size_t inactive = state.find("Inactive delayed events:");
    if (inactive != std::string::npos && at > inactive) return -1;
    return std::stoi(state.substr(at + std::string("->wet-paint atDelay: ").size()));
}

class WetMediaStartup : public ::testing::Test {
protected:
    testing_framework::FakeRoot root;
    canvas doc;
    water_color_layer wet;

    void SetUp() override {
        FeatureSet names;
        staticFeaturesInitialize(names);
        setFeaturesEnabled(names);
        QuorvelBridge::UseRoot(&root);
        QuorvelBridge::sInstance = &root;
        SetTickCountSource(fakeTicks);
        VTIdleTable::globalIdleTable().reset();
        ASSERT_TRUE(loadTessary());
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        doc.selected_cruiser = nullptr;
        VTIdleTable::globalIdleTable().reset();
        SetTickCountSource(nullptr);
        QuorvelBridge::UseRoot(nullptr);
        QuorvelBridge::sInstance = nullptr;
    }
};

TEST_F(WetMediaStartup, IdleTableRunsTheWetLayersAnimation) {
    VTIdleTable& table = VTIdleTable::globalIdleTable();
    EXPECT_EQ(wetPaintDelay(table.dumpState()), 0);
    // A wet layer painted with delayed diffusion: the entry answers the 30 ticks it still waits.
    wet.all_dry = 0;
    wet.delayed_diffuse = 1;
    doc.selected_cruiser = &wet;
    canvas::main_buffer = &doc;
    gNow += 12;
    table.idleReceived();
    EXPECT_EQ(wetPaintDelay(table.dumpState()), 30) << table.dumpState();
    // Without a wet layer the entry sleeps until the user acts.
    canvas::main_buffer = nullptr;
    gNow += 40;
    table.idleReceived();
    EXPECT_EQ(wetPaintDelay(table.dumpState()), -1) << table.dumpState();
    // Loading again replaces the entry instead of adding a second one.
    ASSERT_TRUE(loadTessary());
    const std::string state = table.dumpState();
    EXPECT_EQ(state.find("wet-paint"), state.rfind("wet-paint")) << state;
}

TEST_F(WetMediaStartup, LiveStrokeDoorCarriesTheWetEntries) {
    const LiveStrokeDoor& door = GetLiveStrokeDoor();
    EXPECT_EQ(door.unite_wet_area, &wet_unite_area);
    EXPECT_EQ(door.flush_wet_layer, &wet_flush_layer);
    EXPECT_EQ(door.apply_digital_wet, &digital_wet_stroke_end);
    // A dab on the wet layer through the door opens its wet area.
    door.unite_wet_area(&wet, Rect{10, 20, 30, 40});
    EXPECT_EQ(wet.all_dry, 0);
    EXPECT_EQ(wet.wet_rect.left, 20);
    EXPECT_EQ(wet.full_reflow, 1);
}

}  // namespace
