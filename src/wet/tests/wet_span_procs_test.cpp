// The dab procedures of the watercolour layer, one span at a time: the deposits of the classic
// and lattice methods, the water they add, the mask modes, and the edges where a method must
// change nothing or must still run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/brush_state.h"
#include "engine/brush_definition.h"
#include "engine/color_converter.h"
#include "engine/host_tables.h"
#include "wet/lattice_data.h"
#include "wet/wet_span_procs.h"

namespace wet_span_test {

uint32_t densities(int r, int g, int b) { return dyePixel::StoreLimit(r, g, b); }
uint32_t water_word(float w) {
    uint32_t u;
    std::memcpy(&u, &w, sizeof u);
    return u;
}
float water_of(uint32_t u) {
    float w;
    std::memcpy(&w, &u, sizeof w);
    return w;
}

// One span of `n` pixels with every coverage, grain and mask value given, on a brush record of
// its own; the procedures read the brush through the engine's context.
class WetSpans : public ::testing::Test {
protected:
    void SetUp() override {
        ColorConverter::Initialize();
        saved = glbTessary.bdef;
        glbTessary.bdef = &brush;
        brush.opacity = 1.0f;
        brush.grain = 0.0f;
        brush.wetness = 38.0f;
        brush.lbm_wetness = 0.5f;
        brush.concentration = 1.0f;
        state.cur_color = 0x000000;  // black: every density 1023
    }
    void TearDown() override { glbTessary.bdef = saved; }

    void Span(int n, uint8_t coverage, uint32_t dst_word, uint32_t aux_word, uint16_t mode = MASK_NONE,
              uint8_t mask_top = 255, uint8_t grain_byte = 128) {
        dst.assign(size_t(n), dst_word);
        aux.assign(size_t(n), aux_word);
        cov.assign(size_t(n), coverage);
        grain.assign(size_t(n), grain_byte);
        mask.assign(size_t(n), uint32_t(mask_top) << 24);
        m = VectorBrushMessage{};
        m.mode = static_cast<uint16_t>(mode | 0xA000);
        m.count = static_cast<int16_t>(n);
        m.dst = dst.data();
        m.aux = aux.data();
        m.coverage = cov.data();
        m.grain = grain.data();
        m.mask = mask.data();
    }

    BrushDefinition brush;
    BrushDefinition* saved = nullptr;
    BrushStateRec state;
    VectorBrushMessage m;
    std::vector<uint32_t> dst, aux, mask;
    std::vector<uint8_t> cov, grain;
};

// On dry paper the build-up's pigment is divided by the new water only: full coverage of a black
// brush at grain 0 lays the brush density, and the water rises by a tenth of s x 10.
TEST_F(WetSpans, BuildupOnDryPaperLaysTheBrushDensity) {
    Span(1, 255, 0, water_word(0.0f));
    wet_LBM_buildup(&m, &state);
    EXPECT_EQ(dyePixel::red(dst[0]), 1022u);  // 1023 x o (65535 x 1.5259e-5) truncated
    EXPECT_EQ(dyePixel::blue(dst[0]), 1022u);
    EXPECT_NEAR(water_of(aux[0]), 0.1f * 0.5f * 10.0f, 1e-4f);
    // A second dab on the wet pixel mixes by water volume and the water moves toward 10.
    wet_LBM_buildup(&m, &state);
    EXPECT_GT(water_of(aux[0]), 0.5f);
    EXPECT_LE(dyePixel::red(dst[0]), 1023u);
}

// The table of methods at the edges the brush settings give.
TEST_F(WetSpans, ZeroOpacityOrWetnessLeavesTheWetLatticeMethodsAlone) {
    struct Case {
        const char* name;
        VectorProc proc;
        bool changes_with_dry_brush;  // methods 28 and 29 run their formulas regardless
    } cases[] = {
        {"buildup", wet_LBM_buildup, false},       {"cover", wet_LBM_cover, false},
        {"replace", wet_LBM_replace, false},       {"oil", wet_LBM_oil, false},
        {"dried buildup", wet_LBM_add_dried_buildup, true}, {"dried cover", wet_LBM_add_dried_cover, true},
    };
    for (const Case& c : cases) {
        brush.lbm_wetness = 0.0f;
        const uint32_t before = densities(100, 100, 100);
        Span(4, 200, before, densities(10, 10, 10));
        c.proc(&m, &state);
        const bool changed = dst[0] != before || aux[0] != densities(10, 10, 10);
        EXPECT_EQ(changed, c.changes_with_dry_brush) << c.name << " with no lattice wetness";
        brush.lbm_wetness = 0.5f;
        state.opacity_u16 = 0;
        Span(4, 200, before, densities(10, 10, 10));
        c.proc(&m, &state);
        EXPECT_EQ(dst[0], before) << c.name << " at zero opacity";
        state.opacity_u16 = 0xFFFF;
    }
}

// Cover never lowers a density; replace blends by coverage; the dried cover caps at the brush's
// density times the concentration, cutting down what lies above it.
TEST_F(WetSpans, CoverReplaceAndTheDriedCap) {
    state.cur_color = 0x808080;
    const int a = ColorConverter::m_atab[0x80];
    Span(1, 255, densities(1000, 0, 1000), water_word(1.0f));
    wet_LBM_cover(&m, &state);
    EXPECT_NEAR(int(dyePixel::red(dst[0])), 1000, 1);
    EXPECT_NEAR(int(dyePixel::green(dst[0])), a, 1);
    Span(1, 255, densities(1000, 0, 1000), water_word(1.0f));
    wet_LBM_replace(&m, &state);
    EXPECT_NEAR(int(dyePixel::red(dst[0])), a, 1);
    brush.concentration = 0.5f;
    Span(1, 255, 0, densities(1000, 0, 1000));
    wet_LBM_add_dried_cover(&m, &state);
    EXPECT_EQ(int(dyePixel::red(aux[0])), int(0.5f * float(a)));
    EXPECT_NEAR(int(dyePixel::green(aux[0])), int(0.25f * float(a)), 1) << "below the cap the sum stays";
    EXPECT_EQ(dst[0], 0u) << "the dried methods write only the dried pigment";
}

// Mask modes: the normal mask skips value 0, the inverted mask skips 255, other modes change
// nothing; coverage 0 is always skipped.
TEST_F(WetSpans, MaskModesSkipTheirPixels) {
    struct Case {
        uint16_t mode;
        uint8_t mask;
        uint8_t coverage;
        bool painted;
    } cases[] = {
        {MASK_NONE, 0, 255, true},        {MASK_NORMAL, 0, 255, false}, {MASK_NORMAL, 128, 255, true},
        {MASK_INVERTED, 255, 255, false}, {MASK_INVERTED, 0, 255, true}, {0, 128, 255, false},
        {4, 128, 255, false},             {MASK_NONE, 0, 0, false},
    };
    for (const Case& c : cases)
        for (VectorProc proc : {wet_LBM_buildup, grain_wet_subtractive, wet_LBM_oil}) {
            Span(2, c.coverage, 0, water_word(0.0f), c.mode, c.mask);
            proc(&m, &state);
            EXPECT_EQ(dst[0] != 0, c.painted) << "mode " << c.mode << " mask " << int(c.mask) << " coverage "
                                              << int(c.coverage);
        }
}

// The classic methods: the grain weight reaches 383 at grain byte 255, so one dab moves a density
// past the brush value; the subtractive form adds to it; both add water without a bound.
TEST_F(WetSpans, ClassicDepositsAndWater) {
    state.cur_color = 0x808080;
    const int a = ColorConverter::m_atab[0x80];
    Span(1, 255, densities(0, 0, 0), water_word(0.0f), MASK_NONE, 255, 255);
    grain_wet_subtractive(&m, &state);
    EXPECT_GT(int(dyePixel::red(dst[0])), a);
    EXPECT_NEAR(water_of(aux[0]), 255.0f * 0.003921569f * 38.0f, 1e-3f);
    Span(1, 255, densities(1000, 0, 1000), water_word(50.0f));
    wet_subtractive(&m, &state);
    EXPECT_EQ(dyePixel::red(dst[0]), 1023u);
    EXPECT_NEAR(int(dyePixel::green(dst[0])), a, 1);
    EXPECT_GT(water_of(aux[0]), 50.0f);
}

// Removing density at full strength scales both the wet and the dried pigment to 0.
TEST_F(WetSpans, RemoveDensityAtFullStrengthClearsBoth) {
    Span(3, 255, densities(1023, 512, 7), densities(300, 1023, 1));
    wet_remove_density(&m, &state);
    EXPECT_EQ(dst[0], 0u);
    EXPECT_EQ(aux[0], 0u);
}

// Oil composites the brush colour over the pixel's colour; a clear pixel takes the brush colour
// with the brush's alpha.
TEST_F(WetSpans, OilCompositesTheBrushColour) {
    state.cur_color = 0xFF8000;
    brush.grain = 0.0f;
    Span(1, 255, 0, water_word(0.0f));
    wet_LBM_oil(&m, &state);
    EXPECT_EQ(dst[0], 0xFFFF8000u);
    Span(1, 128, 0xFF0000FFu, water_word(0.0f));
    wet_LBM_oil(&m, &state);
    EXPECT_EQ(dst[0] >> 24, 0xFFu);
    const int red = int(dst[0] >> 16 & 255), blue = int(dst[0] & 255);
    EXPECT_NEAR(red, 128, 1);  // half coverage: half the brush over half the old colour
    EXPECT_NEAR(blue, 127, 1);
    EXPECT_GT(water_of(aux[0]), 0.0f);
}

}  // namespace wet_span_test
