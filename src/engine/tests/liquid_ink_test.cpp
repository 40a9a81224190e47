// Liquid ink: the metaball's influence and its operations on the ink height and colour fields
// of a liquid-ink layer, by liquid-ink type, with the selection limit.
#include "engine/liquid_ink.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "document/picture_factory.h"
#include "core/color_math.h"
#include "engine/bristle_set.h"
#include "engine/brush_records.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

TEST(Metaball, InfluenceAcrossTheBand) {
    liquid_ink_layer l;
    struct Case {
        float smoothness, d;
        bool touched;
        float influence;
    } cases[] = {
        {0.0f, 0.0f, true, 1.0f},   {0.0f, 10.0f, true, 1.0f},   // a hard disc, its edge included
        {0.0f, 10.01f, false, 0.0f},
        {0.5f, 5.0f, true, 1.0f},   {0.5f, 10.0f, true, 0.5f},   {0.5f, 15.0f, true, 0.0f},
        {0.5f, 15.01f, false, 0.0f},
        {1.0f, 0.0f, true, 1.0f},   {1.0f, 10.0f, true, 0.5f},   {1.0f, 20.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        metaball m;
        m.radius = 10.0f;
        m.smoothness = c.smoothness;
        l.Synchronize(&m);
        float f = -1.0f;
        EXPECT_EQ(m.Influence(c.d * c.d, f), c.touched) << c.smoothness << " " << c.d;
        if (c.touched) {
            EXPECT_NEAR(f, c.influence, 1e-6) << c.smoothness << " " << c.d;
        }
    }
    metaball m;
    m.x = -2.5f;
    m.y = 3.0f;
    m.radius = 2.0f;
    m.smoothness = 0.5f;
    l.Synchronize(&m);
    EXPECT_EQ(m.pixels.left, -6);   // floor of -5.5
    EXPECT_EQ(m.pixels.right, 1);   // ceiling of 0.5
    EXPECT_EQ(m.pixels.top, 0);
    EXPECT_EQ(m.pixels.bottom, 6);
}

class LiquidInkTest : public RasterEngineTest {
protected:
    liquid_ink_layer ink;
    canvas* doc = nullptr;

    void SetUp() override {
        RasterEngineTest::SetUp();
        ink.width = ink.height = 120;
        ASSERT_TRUE(ink.CreateInkDatabases());
        doc = make_picture(120, 120, "d", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        host.main_drawing_buffer = doc;
        host.main_drawing_picture = &ink;
        host.bdef.volume = 1.0f;
        host.bdef.smoothness = 0.0f;
        host.BSR.drawing_mode = 1;
    }
    void TearDown() override {
        ink.wd.release();
        ink.dd.release();
        dispose_picture(doc);
        RasterEngineTest::TearDown();
    }
    float height(int x, int y) {
        unsigned bits = ink.dd->GetPixel(static_cast<short>(y), static_cast<short>(x));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    uint32_t colour(int x, int y) { return ink.wd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    Rect Render(int16_t type, float x, float y, float radius) {
        host.bdef.liquid_ink_type = type;
        Rect touched;
        ink.RenderLiquidInk(x, y, radius, 0x00204080, 1.0f, touched);
        return touched;
    }
};

// Ink raises the height in a hard disc; erasing pulls it to -0.5 exactly; resist lowers the
// height and lays no colour; an unknown type paints nothing and touches nothing.
TEST_F(LiquidInkTest, HeightEraseAndResist) {
    Rect touched = Render(kInkOnly, 50.0f, 50.0f, 5.0f);
    EXPECT_EQ(touched.left, 45);
    EXPECT_EQ(touched.right, 55);
    EXPECT_FLOAT_EQ(height(50, 50), 1.0f);
    EXPECT_FLOAT_EQ(height(54, 53), 1.0f);  // corner distance exactly 5: inside the hard disc
    EXPECT_FLOAT_EQ(height(55, 51), 0.0f);
    EXPECT_EQ(colour(50, 50), 0xFF000000u);  // ink only: no colour
    Render(kInkErase, 50.0f, 50.0f, 5.0f);
    EXPECT_EQ(height(50, 50), -0.5f);
    EXPECT_EQ(height(47, 50), -0.5f);
    EXPECT_FLOAT_EQ(height(56, 50), 0.0f);
    Render(kInkResist, 80.0f, 80.0f, 4.0f);
    EXPECT_FLOAT_EQ(height(80, 80), -1.0f);
    EXPECT_EQ(colour(80, 80), 0xFF000000u);
    touched = Render(0, 20.0f, 20.0f, 4.0f);
    EXPECT_EQ(touched.top, 32767);
    EXPECT_EQ(touched.bottom, -32768);
    EXPECT_FLOAT_EQ(height(20, 20), 0.0f);
}

// The colour metaball measures from pixel centres and reaches half a pixel further than the
// height metaball of the same radius.
TEST_F(LiquidInkTest, ColourReachesHalfAPixelFurther) {
    Render(kInkPlusColor, 50.5f, 50.5f, 5.0f);
    EXPECT_EQ(colour(50, 50) & 0x00FFFFFF, 0x00204080u);
    EXPECT_EQ(colour(50, 50) >> 24, 0u);
    EXPECT_NE(colour(45, 50), 0xFF000000u);    // centre 5 away: inside 5.5
    EXPECT_FLOAT_EQ(height(45, 50), 0.0f);      // corner about 5.52 away: outside 5
    EXPECT_EQ(colour(44, 50), 0xFF000000u);
}

// The selection limits every change: mode 2 paints only where the mask byte is set, mode 3
// only where it is clear.
TEST_F(LiquidInkTest, SelectionModesLimitTheInk) {
    std::vector<unsigned> unselected(60, 0x00FFFFFF);
    for (short y = 0; y < 120; ++y) doc->pd->pb_put(y, 0, 60, unselected.data());
    for (uint8_t mode : {uint8_t{2}, uint8_t{3}}) {
        host.BSR.drawing_mode = mode;
        ink.dd.release();
        ink.wd.release();
        ASSERT_TRUE(ink.CreateInkDatabases());
        Render(kInkPlusColor, 60.0f, 60.0f, 8.0f);
        const bool left_painted = mode == 3;
        EXPECT_EQ(height(56, 60) != 0.0f, left_painted) << int(mode);
        EXPECT_EQ(height(64, 60) != 0.0f, !left_painted) << int(mode);
        // Unpainted ink stays fully clear (a zero-weight mix may still set its colour bytes).
        EXPECT_EQ(colour(56, 60) >> 24 != 255, left_painted) << int(mode);
        EXPECT_EQ(colour(64, 60) >> 24 != 255, !left_painted) << int(mode);
    }
}

// The four-wide colour form rounds the coverage to nearest where the pixel-by-pixel form
// truncates (1024.25 + 0.5 gives 1025 against 1024, where red mixes one step further), and only colourless clear ink takes TransMix's
// shortcut; a row too short for a block of four is done pixel by pixel.
TEST_F(LiquidInkTest, FourWideColourFormRoundsItsCoverage) {
    const float opacity = 1024.25f / 65536.0f;
    const unsigned grey = 0x00808080, paint = 0x00204080;
    for (bool four_wide : {false, true}) {
        g_BrushEngine_SSE = four_wide;
        ink.wd.release();
        ASSERT_TRUE(ink.CreateInkDatabases());
        std::vector<unsigned> row(120, grey);
        for (short y = 40; y < 60; ++y) ink.wd->pb_put(y, 0, 120, row.data());
        host.bdef.liquid_ink_type = kColorOnly;
        Rect touched;
        ink.RenderLiquidInk(50.0f, 50.0f, 6.0f, paint, opacity, touched);
        EXPECT_EQ(colour(50, 50), TransMix(paint, grey, four_wide ? 1025 : 1024)) << four_wide;
    }
    g_BrushEngine_SSE = true;
    EXPECT_NE(TransMix(paint, grey, 1025), TransMix(paint, grey, 1024));
    EXPECT_EQ(TransMixFourWide(paint, 0xFF000000u, 32768), TransMix(paint, 0xFF000000u, 32768));
    EXPECT_NE(TransMixFourWide(paint, 0xFF123456u, 32768), TransMix(paint, 0xFF123456u, 32768));
    // Opaque pixels mix alike in both forms.
    for (int w : {0, 1, 12345, 32768, 65535, 65536}) EXPECT_EQ(TransMixFourWide(paint, grey, w), TransMix(paint, grey, w)) << w;
}

// Soften metaballs pull the height towards the softened block (here a stand-in filter that
// lifts every value to 1), negated for resist; one too large for the work buffer is shrunk
// around its centre until its block fits.
TEST_F(LiquidInkTest, SoftenPullsTowardsTheSoftenedBlockAndShrinksToFit) {
    LiquidInkSoften soften;
    soften.heights = [](float* block, int w, int h, float, float*) { std::fill(block, block + w * h, 1.0f); };
    SetLiquidInkSoften(soften);
    host.bdef.liquid_ink_type = kSoftenInkOnly;
    Rect touched;
    ink.RenderLiquidInk(30.0f, 30.0f, 5.0f, 0, 1.0f, touched);
    EXPECT_FLOAT_EQ(height(30, 30), 1.0f);
    EXPECT_FLOAT_EQ(height(36, 30), 0.0f);
    metaball m;
    m.x = m.y = 90.0f;
    m.radius = 4.0f;
    m.resist = true;
    ink.Synchronize(&m);
    ink.AddSoftenMetaball(&m, 10.0f);
    EXPECT_FLOAT_EQ(height(90, 90), -1.0f);  // 0 - (1 - 0)

    liquid_ink_layer big;
    big.width = big.height = 800;
    ASSERT_TRUE(big.CreateInkDatabases());
    metaball huge;
    huge.x = huge.y = 400.0f;
    huge.radius = 1000.0f;
    big.Synchronize(&huge);
    big.AddSoftenMetaball(&huge, 10.0f);
    auto at = [&](int x, int y) {
        unsigned bits = big.dd->GetPixel(static_cast<short>(y), static_cast<short>(x));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    EXPECT_FLOAT_EQ(at(400, 400), 1.0f);
    EXPECT_FLOAT_EQ(at(400, 400 - 355), 1.0f);  // within the largest radius the buffer allows
    EXPECT_FLOAT_EQ(at(400, 400 - 370), 0.0f);  // beyond it: untouched
    EXPECT_FLOAT_EQ(huge.radius, 1000.0f);      // the caller's metaball keeps its radius
    big.wd.release();
    big.dd.release();
    SetLiquidInkSoften(LiquidInkSoften{});
}

}  // namespace

namespace {

std::vector<std::array<int, 3>> g_touched;  // database kind (0 pixels, 1 colour, 2 height), column, row
liquid_ink_layer* g_touched_layer = nullptr;

int record_touch(IPictureDatabase* db, short column, short row, bool, IPictureDatabase*) {
    const int kind = db == g_touched_layer->pd.get() ? 0 : db == g_touched_layer->wd.get() ? 1 : 2;
    g_touched.push_back({kind, column, row});
    return 0;
}

}  // namespace

// A bristle set saves the tiles its segments can reach, each once per database; an empty set
// saves nothing.
TEST_F(LiquidInkTest, BristleSetPretouchesTheTilesOfItsPath) {
    liquid_ink_layer wide;
    wide.width = wide.height = 600;
    ASSERT_TRUE(wide.CreateInkDatabases());
    picture_database::new_database(wide.pd, &wide, 600, 600, 0xFFFFFFFF, tile_data_pixels, false, 0.0, 0.0);
    ASSERT_TRUE(wide.pd.valid());
    const auto saved = glbFunc.touch_tile;
    glbFunc.touch_tile = record_touch;
    g_touched_layer = &wide;
    g_touched.clear();
    TBristlePoint bristles[2] = {};
    TSpeckleDef set;
    set.bristles = bristles;
    wide.PretouchTiles(set, 5.0f);
    EXPECT_TRUE(g_touched.empty());
    // One bristle crosses from the first tile column into the second; the other stays put.
    bristles[0].prev_x = 100.0f, bristles[0].prev_y = 100.0f, bristles[0].x = 250.0f, bristles[0].y = 100.0f;
    bristles[1].prev_x = 110.0f, bristles[1].prev_y = 110.0f, bristles[1].x = 110.0f, bristles[1].y = 236.0f;
    set.bristle_count = 2;
    wide.PretouchTiles(set, 5.0f);
    // No undo entry keeps ink copies here, so only the pixels are saved: rows 95 .. 241 reach
    // the second tile row.
    const std::vector<std::array<int, 3>> expected = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}};
    EXPECT_EQ(g_touched, expected);
    glbFunc.touch_tile = saved;
    wide.pd.release();
    wide.wd.release();
    wide.dd.release();
}

// A bristle's path gets metaballs every advance x size, carried across calls by its
// vectorization state; a short move places none; an unknown type still moves the state.
TEST_F(LiquidInkTest, VectorPlacesMetaballsAlongTheBristlePath) {
    host.bdef.liquid_ink_type = kInkOnly;
    host.bdef.feature_size = 100.0f;
    host.bdef.bristle_fraction = 0.05f;  // metaballs of size 5
    host.bdef.advance = 1.0f;
    host.bdef.volume_animator = kAnimatorNone;
    TBristlePoint bristle{};
    bristle.size_factor = bristle.volume_factor = 1.0f;
    TVectorizationState s{10.0f, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    auto move_to = [&](float x) {
        BrushSavePnt p;
        p.x = static_cast<int32_t>(x * 65536);
        p.y = 10 << 16;
        p.pressure = 1 << 16;
        p.tilt = 3 << 16;
        BrushTrackingState t;
        t.point = &p;
        bristle.x = x;
        bristle.y = 10.0f;
        Rect touched;
        ink.RenderLiquidInkVector(&s, &t, &bristle, 0.0f, 0.0f, 0.0f, 0x00204080, touched);
        return touched;
    };
    // Balls at 10, 15, 20 and 25: the next one waits for the path to pass 30.
    Rect touched = move_to(30.0f);
    EXPECT_EQ(touched.left, 5);
    EXPECT_EQ(touched.right, 30);
    EXPECT_EQ(touched.top, 5);
    EXPECT_EQ(touched.bottom, 15);
    EXPECT_FLOAT_EQ(s.x, 30.0f);
    EXPECT_FLOAT_EQ(s.tilt, 3.0f);
    EXPECT_FLOAT_EQ(s.distance_to_go, 0.0f);
    EXPECT_GT(height(27, 10), 0.0f);
    EXPECT_FLOAT_EQ(height(32, 10), 0.0f);
    touched = move_to(40.0f);  // 30 and 35
    EXPECT_EQ(touched.left, 25);
    EXPECT_EQ(touched.right, 40);
    EXPECT_GT(height(32, 10), 0.0f);
    // The same spacing either way: the heights repeat every 5 pixels along the path.
    for (int x = 15; x < 30; ++x) EXPECT_FLOAT_EQ(height(x, 10), height(x + 5, 10)) << x;

    s.distance_to_go = 5.0f;
    touched = move_to(42.0f);
    EXPECT_EQ(touched.top, 32767);
    EXPECT_FLOAT_EQ(s.distance_to_go, 3.0f);
    EXPECT_FLOAT_EQ(s.x, 42.0f);
    host.bdef.liquid_ink_type = 0;
    touched = move_to(80.0f);
    EXPECT_EQ(touched.bottom, -32768);
    EXPECT_FLOAT_EQ(s.distance_to_go, 0.0f);  // balls at 45 .. 75, painting nothing
    EXPECT_FLOAT_EQ(height(60, 10), 0.0f);
}
