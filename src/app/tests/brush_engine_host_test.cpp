// The brush engine's host tables as the shell hands them over: every slot of both tables is
// walked by position, as the engine reads them; the shell's own operations sit at their slots,
// and services of later subsystems are off until installed, then reached through the same slot.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/brush_engine_host.h"
#include "brushes/jitter_panel.h"
#include "app/prefs.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "document/items.h"
#include "engine/host_tables.h"

namespace {

constexpr int kContextSlots = 69, kFunctionSlots = 89;

template <class Table>
std::vector<const void*> slots(const Table& table, int count) {
    std::vector<const void*> out(static_cast<size_t>(count));
    std::memcpy(out.data(), &table, sizeof(Table));
    return out;
}

class BrushEngineHostTest : public ::testing::Test {
protected:
    void SetUp() override { FillBrushEngineHostTables(context, functions); }
    void TearDown() override { SetBrushEngineServices(BrushEngineServices{}); }
    TessaryGlobalContext context{};
    TessaryGlobalFunctions functions{};
};

TEST_F(BrushEngineHostTest, EverySlotIsFilledInTheEnginesOrder) {
    static_assert(sizeof(TessaryGlobalContext) == kContextSlots * sizeof(void*));
    static_assert(sizeof(TessaryGlobalFunctions) == kFunctionSlots * sizeof(void*));
    const std::vector<const void*> f = slots(functions, kFunctionSlots);
    for (int i = 0; i < kFunctionSlots; ++i) EXPECT_NE(f[static_cast<size_t>(i)], nullptr) << "function slot " << i;
    const std::vector<const void*> c = slots(context, kContextSlots);
    for (int i = 0; i < kContextSlots; ++i) {
        if (i == 0 || i == 1 || i == 39) continue;  // reserved
        EXPECT_NE(c[static_cast<size_t>(i)], nullptr) << "context slot " << i;
    }
    // By position: the shell's variables and the stroke module's entries where the engine looks.
    EXPECT_EQ(c[42], static_cast<const void*>(&prefs[kPrefsPreserveTransparency]));
    EXPECT_EQ(c[43], static_cast<const void*>(&prefs[70]));
    EXPECT_EQ(c[59], static_cast<const void*>(&canvas::main_buffer));
    EXPECT_EQ(c[57], static_cast<const void*>(&main_drawing_picture));
    EXPECT_EQ(c[63], static_cast<const void*>(&bdef));
    auto address = [](auto fn) {
        const void* p = nullptr;
        std::memcpy(&p, &fn, sizeof(p));
        return p;
    };
    EXPECT_EQ(f[48], address(&set_drawing_buffer));
    EXPECT_EQ(f[75], address(&output_point_update));
    EXPECT_EQ(f[84], address(&get_latest_undo));
    EXPECT_EQ(f[85], address(&get_latest_redo));
    EXPECT_EQ(f[88], address(&Vimbo::Tessary::JitterUI::UseJitter));
}

TEST_F(BrushEngineHostTest, LaterServicesAreOffUntilInstalled) {
    // Off: unmapped tilt, flat paper, no wells, no liquid-ink buffers, no preview, no jitter.
    EXPECT_FLOAT_EQ(functions.GetMappedTiltHelper(0.25f), 0.25f);
    unsigned char grain[4] = {1, 2, 3, 4};
    functions.Paper_GetGrain(0, 0, 4, grain);
    EXPECT_EQ(grain[0], 255);
    EXPECT_EQ(grain[3], 255);
    uint32_t wells[4] = {};
    bool reversed = false;
    EXPECT_FALSE(functions.GetMixerBrushWells(wells, &reversed));
    EXPECT_EQ(functions.liquid_ink_getRowVal1(0), nullptr);
    EXPECT_EQ(functions.liquid_ink_getRowSize(), 0);
    EXPECT_FALSE(functions.IsDoingStrokePreview());
    EXPECT_FALSE(functions.UseJitter());
    EXPECT_EQ(functions.get_draw_style_brush_value(), 0);
    EXPECT_EQ(functions.get_latest_undo(nullptr), nullptr);
    EXPECT_EQ(functions.get_latest_redo(nullptr), nullptr);

    // Installed after the tables were handed over: reached through the same slots.
    BrushEngineServices services;
    services.mapped_tilt = [](float t) { return t * 2.0f; };
    services.doing_stroke_preview = [] { return true; };
    services.draw_style_brush_value = [] { return 1; };
    SetBrushEngineServices(services);
    EXPECT_FLOAT_EQ(functions.GetMappedTiltHelper(0.25f), 0.5f);
    EXPECT_TRUE(functions.IsDoingStrokePreview());
    EXPECT_EQ(functions.get_draw_style_brush_value(), 1);
    Vimbo::Tessary::JitterUI::m_bUseJitter = true;
    EXPECT_TRUE(functions.UseJitter());
    Vimbo::Tessary::JitterUI::m_bUseJitter = false;
}

}  // namespace
