#include <cmath>
#include <memory>

#include "wet/lattice_data.h"
#include "wet/scan_rows.h"
#include "wet_fixture.h"

using wet_test::test_brush;
using wet_test::WetTest;

namespace {

class LatticeTables : public WetTest {};

TEST_F(LatticeTables, LookupTablesAsBuiltAtConstruction) {
    LBM_Watercolor fresh;
    EXPECT_EQ(fresh.grain_lut[0], 0.0f);
    EXPECT_EQ(fresh.grain_lut[255], 1.0f);
    EXPECT_NEAR(fresh.grain_lut[128], 0.5029f, 0.0001f);
    for (int i = 0; i < kLatticeLutSize; ++i) ASSERT_FLOAT_EQ(fresh.flow_lut[i], i / 255.0f);
    EXPECT_EQ(fresh.viscosity_lut[0], 0.0f);
    EXPECT_NEAR(fresh.viscosity_lut[23], 0.50f, 0.01f);
    EXPECT_LT(fresh.viscosity_lut[45], 1.0f);
    for (int i = 46; i < kLatticeLutSize; ++i) ASSERT_EQ(fresh.viscosity_lut[i], 1.0f) << i;
    for (int i = 0; i <= 25; ++i) ASSERT_EQ(fresh.pickup_lut[i], 0.0f) << i;
    EXPECT_GT(fresh.pickup_lut[26], 0.0f);
    EXPECT_LT(fresh.pickup_lut[254], 1.0f);
    EXPECT_EQ(fresh.pickup_lut[255], 1.0f);
    EXPECT_EQ(fresh.absorption_lut[0], 1.0f);
    EXPECT_GT(fresh.absorption_lut[63], 0.0f);
    for (int i = 64; i < kLatticeLutSize; ++i) ASSERT_EQ(fresh.absorption_lut[i], 0.0f) << i;
    // The panel's rebuild for a brush viscosity of 0.3.
    fresh.BuildViscosityLUT(0.3f);
    EXPECT_LT(fresh.viscosity_lut[76], 1.0f);
    for (int i = 77; i < kLatticeLutSize; ++i) ASSERT_EQ(fresh.viscosity_lut[i], 1.0f) << i;
}

TEST_F(LatticeTables, ConstantsAndWindFactors) {
    LBM_Watercolor fresh;
    EXPECT_FLOAT_EQ(fresh.d2q9_weights[0], 4.0f / 9);
    EXPECT_FLOAT_EQ(fresh.d2q9_weights[8], 1.0f / 36);
    EXPECT_FLOAT_EQ(fresh.d2q5_weights[1], 1.0f / 6);
    EXPECT_EQ(fresh.ey[2], 1);  // north is the previous row
    const float at_zero[8] = {1, 0, -1, 0, 0.7071f, -0.7071f, -0.7071f, 0.7071f};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(fresh.wind_factor[k], at_zero[k], 0.0001f) << k;
    test_brush().diffuse_direction = 1.570796f;
    fresh.UpdateParameters();
    EXPECT_NEAR(fresh.wind_factor[1], 1.0f, 1e-6f);  // north now points along the wind
    EXPECT_NEAR(fresh.wind_factor[3], -1.0f, 1e-6f);
}

TEST_F(LatticeTables, ParametersFromTheBrush) {
    LBM_Watercolor e;
    BrushDefinition& b = test_brush();
    b.relaxation = 0.7f;
    b.viscosity = 0.5f;
    b.evaporation = 0.2f;
    b.paper_absorption = 0.4f;
    b.fixture_rate = 0.5f;
    b.pickup_rate = 0.3f;
    b.granulation = 0.8f;
    b.pigment_weight = 0.6f;
    b.blend_rate = 0.25f;
    b.diffuse_accurate = 0;
    e.UpdateParameters();
    EXPECT_FLOAT_EQ(e.relaxation, 0.2f);  // "diffuse-accurate" off
    EXPECT_FLOAT_EQ(e.viscosity, 0.5f);
    EXPECT_FLOAT_EQ(e.evaporation, 0.06f);
    EXPECT_FLOAT_EQ(e.absorption, 0.02f);
    EXPECT_FLOAT_EQ(e.fixture, 0.0625f);
    EXPECT_FLOAT_EQ(e.pickup, 0.09f);
    EXPECT_FLOAT_EQ(e.granulation, 0.02f);
    EXPECT_FLOAT_EQ(e.oil_blend_rate, 0.75f);  // an oil field keeps its value in a watercolour step
    b.diffuse_accurate = 1;
    e.oil_mode = true;
    e.UpdateParameters();
    EXPECT_FLOAT_EQ(e.relaxation, 0.7f);
    EXPECT_FLOAT_EQ(e.oil_blend_rate, 0.25f);
    EXPECT_FLOAT_EQ(e.oil_blend_scale, 75.25f);
    EXPECT_FLOAT_EQ(e.oil_fixture, 1.0f - 0.025f * 0.25f);
    b.fixture_rate = 0.0f;
    e.UpdateParameters();
    EXPECT_EQ(e.oil_fixture, 0.0f);
    EXPECT_FLOAT_EQ(e.fixture, 0.0625f);  // a watercolour field keeps its value in an oil step
}

TEST_F(LatticeTables, PackedFields) {
    struct Case {
        float v;
        uint32_t ten, sixteen;
    } cases[] = {{1.0f, 1023, 65535}, {1.0004f, 1023, 65535}, {-0.2f, 0, 0}, {0.0f, 0, 0},
                 {0.5f, 512, 32768},  {NAN, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(pack10(c.v), c.ten) << c.v;
        EXPECT_EQ(pack16(c.v), c.sixteen) << c.v;
    }
    float all_ones[9];
    std::fill_n(all_ones, 9, 1.0f);
    uint32_t w[3];
    write_d2q9(all_ones, w);
    for (uint32_t word : w) EXPECT_EQ(word, 1023u << 20 | 1023u << 10 | 1023u);
    const float q5[5] = {0.4f, 0.1f, 0.2f, 0.3f, 0.05f};
    uint32_t w5[2];
    write_d2q5(q5, w5);
    EXPECT_EQ(w5[1] & 1023u, 0u);
    float back[5];
    read_d2q5(w5, back);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(back[i], q5[i], 0.0005f);
    float f9[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, r9[9];
    write_d2q9(f9, w);
    EXPECT_EQ(w[0] >> 20, pack10(0.1f));          // rest in the high field
    EXPECT_EQ((w[0] >> 10) & 1023u, pack10(0.3f));  // north in the middle
    read_d2q9(w, r9);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r9[i], f9[i], 0.0005f);
    EXPECT_EQ(dyePixel::StoreLimit(2000, 5, 1023), 1023u << 20 | 5u << 10 | 1023u);
    EXPECT_EQ(dyePixel::StoreLimit(-3, 1024, 0), 1023u << 10);
}

TEST_F(LatticeTables, WetSpansAndTileFlags) {
    WetData& w = engine()->wet;
    w.ResetTileSpans();
    w.ResetGlobalSpans();
    w.ResetWetTileFlags();
    w.ResetTouchedTileFlags();
    auto fresh = std::make_unique<WetData>();
    EXPECT_EQ(fresh->global_spans_dst, fresh->global_spans_a);
    EXPECT_EQ(fresh->tile_spans[5].first, 241);
    EXPECT_EQ(fresh->tile_spans[5].last, -1);
    WetSpan* const dst = w.global_spans_dst;
    Rect extent{32767, 32767, -32768, -32768};
    w.Update(extent, Rect{240, 480, 0, 0}, 7);
    EXPECT_EQ(extent.top, 32767);  // no wet row: unchanged
    EXPECT_EQ(w.wet_tile_flags[7], 0);
    EXPECT_EQ(w.touched_tile_flags[7], 0);
    EXPECT_EQ(w.processed_tile_flags[7], 1);
    w.tile_spans[3].add(10);
    w.tile_spans[3].add(4);
    w.tile_spans[9].add(200);
    w.global_spans_dst[249] = WetSpan{490, 495, 1};
    w.Update(extent, Rect{240, 480, 0, 0}, 7);
    EXPECT_EQ(extent.top, 243);
    EXPECT_EQ(extent.bottom, 249);
    EXPECT_EQ(extent.left, 484);
    EXPECT_EQ(extent.right, 680);
    EXPECT_EQ(w.global_spans_dst[243].first, 484);
    EXPECT_EQ(w.global_spans_dst[243].last, 490);
    EXPECT_EQ(w.global_spans_dst[249].first, 490);  // merged with what the step already had
    EXPECT_EQ(w.global_spans_dst[249].last, 680);
    EXPECT_EQ(w.wet_tile_flags[7], 1);
    EXPECT_EQ(w.touched_tile_flags[7], 1);
    w.SwapGlobalSpans();
    EXPECT_NE(w.global_spans_dst, dst);
    w.SwapGlobalSpans();
    EXPECT_EQ(w.global_spans_dst, dst);
}

TEST_F(LatticeTables, CursorsMoveInStep) {
    std::vector<uint32_t> a(kTileValues * 2), b(kTileValues * 2);
    LBM_Flow_Data_D2Q5 c;
    c.word0() = a.data();
    c.word1() = b.data();
    LBM_Flow_Data_D2Q5 next_row(c, kTileSide);
    for (int i = 0; i < kTileSide; ++i) c.increment();
    EXPECT_EQ(c.word0(), next_row.word0());
    EXPECT_EQ(c.word1(), b.data() + kTileSide);
    LBM_Pigment_Data none;
    EXPECT_EQ(none.rb(), nullptr);
}

TEST_F(LatticeTables, RandomBufferResetsRepeatably) {
    RandomBuffer::Init(kRandomBufferCount);
    ASSERT_EQ(RandomBuffer::Count(), kRandomBufferCount);
    RandomBuffer::Init(5);  // a second Init keeps the buffer
    EXPECT_EQ(RandomBuffer::Count(), kRandomBufferCount);
    sWaterColorRandomBufferReseter.Reset(12345);
    std::vector<float> first(RandomBuffer::m_pBuffer, RandomBuffer::m_pEnd);
    EXPECT_EQ(RandomBuffer::m_pCurr - RandomBuffer::m_pBuffer, 12345 % kRandomBufferCount);
    RandomBuffer::Reset(12345);
    EXPECT_EQ(std::vector<float>(RandomBuffer::m_pBuffer, RandomBuffer::m_pEnd), first);
    EXPECT_EQ(RandomBuffer::m_pCurr - RandomBuffer::m_pBuffer, 2345);
    for (float v : first) ASSERT_TRUE(v > 0.0f && v <= 1.0f);
    // Reading past the end starts again at the first value.
    RandomBuffer::m_pCurr = RandomBuffer::m_pEnd - 1;
    EXPECT_EQ(RandomBuffer::Next(), first.back());
    EXPECT_EQ(RandomBuffer::Next(), first.front());
    EXPECT_EQ(RandomBuffer::m_pCurr, RandomBuffer::m_pBuffer);
    RandomBuffer::Reset(-7);
    EXPECT_EQ(RandomBuffer::m_pCurr - RandomBuffer::m_pBuffer, kRandomBufferCount - 7);
}

TEST_F(LatticeTables, DiffusionBuffersOnlyGrow) {
    ASSERT_TRUE(use_diffusion_buffers(300));
    uint32_t* row = diffusion_buffers::rdbuf[4];
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(use_diffusion_buffers(200));
    EXPECT_EQ(diffusion_buffers::rdbuf[4], row);
    EXPECT_EQ(diffusion_buffers::rwbuffersize, 300);
    ASSERT_TRUE(use_diffusion_buffers(1000));
    EXPECT_EQ(diffusion_buffers::rwbuffersize, 1000);
    for (int i = 0; i < kDiffusionRows; ++i)
        for (uint32_t** set : {diffusion_buffers::rdbuf, diffusion_buffers::wdbuf, diffusion_buffers::rwbuf,
                               diffusion_buffers::wwbuf})
            EXPECT_NE(set[i], nullptr);
}

}  // namespace
