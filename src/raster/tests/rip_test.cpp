#include <omp.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine_fixture.h"
#include "raster/combine.h"
#include "raster/random_data.h"
#include "raster/raster_color.h"
#include "combine_one.h"

namespace {

class FacadeTest : public EngineTest {};

TEST_F(FacadeTest, InitLeavesEveryThreadSlotEmpty) {
    IRIP* rip = RIP_instance();
    EXPECT_EQ(rip, RIP_instance());
    ASSERT_TRUE(rip->init());
    EXPECT_EQ(RIP_instance(), rip);
    ASSERT_EQ(IRIP::combine_slots, omp_get_max_threads());
    for (int k = 0; k < IRIP::combine_slots; ++k) {
        EXPECT_EQ(IRIP::float_combine_proc[k], nullptr);
        EXPECT_EQ(IRIP::float_combine_opacity[k], 0);
        EXPECT_EQ(IRIP::set_combine_coords[k], nullptr);
    }
    EXPECT_EQ(transfer_table_green, transfer_table_red + 256);
    EXPECT_EQ(transfer_table_alpha, transfer_table_red + 768);

    std::unique_ptr<IPictureDatabase> db(rip->CreatePictureDatabase(1, 1, 0xFF000000u, tile_data_pixels, 0, 0));
    EXPECT_TRUE(db->valid);
    EXPECT_EQ(db->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(rip->GetTileManager(), ITileManager::instance());
    EXPECT_TRUE(rip->IsTileServerMemorySwapOn());
    EXPECT_FALSE(rip->IsTileServerMemorySwapPossible());
    rip->SetTileServerToMemorySwap(false);
    EXPECT_FALSE(rip->IsTileServerMemorySwapOn());
    rip->SetTileServerToMemorySwap(true);
}

int g_coord_calls = 0;
void CountCoords(int, int) { ++g_coord_calls; }

TEST_F(FacadeTest, SettersCoverAllSlotsOutsideAndOneSlotInsideParallelRegions) {
    IRIP* rip = RIP_instance();
    ASSERT_TRUE(rip->init());
    rip->SetFloatCombineProc(RIP_fc_max_mask_flat);
    rip->SetFloatCombineOpacity(500);
    for (int k = 0; k < IRIP::combine_slots; ++k) {
        EXPECT_EQ(IRIP::float_combine_opacity[k], 500);
        EXPECT_EQ(IRIP::float_combine_proc[k], RIP_fc_max_mask_flat);
    }
    g_coord_calls = 0;
    rip->SetCombineCoordinates(1, 2);
    EXPECT_EQ(g_coord_calls, 0);
    IRIP::set_combine_coords[0] = CountCoords;
    rip->SetCombineCoordinates(1, 2);
    EXPECT_EQ(g_coord_calls, 1);

    const int n = std::min(IRIP::combine_slots, 4);
    std::vector<unsigned short> seen(n);
    std::vector<CombineProc> procs(n);
#pragma omp parallel num_threads(n)
    {
        int k = omp_get_thread_num();
        rip->SetFloatCombineOpacity(static_cast<unsigned short>(1000 + k));
        if (k == 1) rip->SetFloatCombineProc(RIP_fc_zero_opacity);
#pragma omp barrier
        seen[k] = IRIP::GetFloatCombineOpacity();
        procs[k] = rip->GetFloatCombineProc();
    }
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(seen[k], 1000 + k);
        EXPECT_EQ(procs[k], k == 1 ? RIP_fc_zero_opacity : RIP_fc_max_mask_flat);
    }
    rip->FinalizeFloatCombine();
    rip->FinalizeFloatCombine();
    EXPECT_EQ(IRIP::float_combine_proc, nullptr);
}

TEST(RasterColorTest, MixingAndItsRounding) {
    EXPECT_EQ(RIP_mix_colors(0x000000, 0xFFFFFF, 32768), 0x7F7F7Fu);
    EXPECT_EQ(RIP_mix_colors(0xFFFFFF, 0x000000, 32768), 0x7F7F7Fu);
    EXPECT_EQ(RIP_mix_colors(0xAA123456, 0x55654321, 0), 0x123456u);
    EXPECT_EQ(RIP_mix_colors(0xAA123456, 0x55654321, 1), 0x123456u);
    EXPECT_EQ(RIP_mix_colors(0xAA123456, 0x55654321, 65534), 0x654321u);
    EXPECT_EQ(RIP_mix_colors(0xAA123456, 0x55654321, 65535), 0x654321u);
    EXPECT_EQ(RIP_mix_colors_mask(0x00000000, 0xFF000000, 65535), 0xFF000000u);
    EXPECT_EQ(RIP_mix_colors_float(0x000000, 0xFFFFFF, 0.9999999f), 0xFFFFFFu);
    EXPECT_EQ(RIP_mix_colors_float(0x000000, 0xFFFFFF, 1.0f), 0xFFFFFFu);
    EXPECT_EQ(RIP_mix_colors_float(0x000000, 0xFFFFFF, 0.0f), 0u);
}

TEST(RasterColorTest, HueForms) {
    struct Case {
        unsigned (*f)(unsigned);
        unsigned in, out;
    } cases[] = {
        {RIP_rgb2hsb, 0x00FF0000, 0x55FFFF00}, {RIP_rgb2hsb, 0x0000FF00, 0xABFFFF00},
        {RIP_rgb2hsb, 0x000000FF, 0x00FFFF00}, {RIP_rgb2hsb, 0x80404040, 0x00004080},
        {RIP_rgb2hsv, 0x0000FF00, 0xAAFF8000}, {RIP_rgb2hsv, 0x00FFFF00, 0x80FF8000},
        {RIP_rgb2hsv, 0x00FF0000, 0x55FF8000}, {RIP_rgb2hsb, 0x00FFFF00, 0x7FFFFF00},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(RIP_hsv2rgb(RIP_rgb2hsv(0x00FF0000)), 0x00FF0101u);
    EXPECT_EQ(RIP_hsb2rgb(RIP_rgb2hsb(0x00FFFF00)), 0x00FFFB00u);
    // Saturation 0 is a grey of the brightness or lightness; bits 0-7 become the top byte.
    EXPECT_EQ(RIP_hsb2rgb(0x77004012u), 0x12404040u);
    EXPECT_EQ(RIP_hsv2rgb(0x77004012u), 0x12404040u);
}

TEST(RasterColorTest, PremultipliedForm) {
    EXPECT_EQ(RIP_unpremultiply_alpha(0, 0.5f, 0.5f, 0.5f), 0xFF000000u);
    EXPECT_EQ(RIP_unpremultiply_alpha(1, 1, 0, 0.5f), 0x00FF0080u);
    float a, r, g, b;
    RIP_premultiply_alpha(0x80FF0000u, a, r, g, b);
    EXPECT_FLOAT_EQ(a, 1.0f - 128.0f * (1.0f / 255.0f));
    EXPECT_EQ(r, a);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(ClampChannel(-1), 0.0f);
    EXPECT_EQ(ClampChannel(2), 1.0f);
}

TEST(RasterColorTest, ValuesOutsideTheRangeStayDefined) {
    const float nan = std::nanf("");
    EXPECT_EQ(RIP_unpremultiply_alpha(nan, 0.5f, 0.5f, 0.5f), 0xFF000000u);
    // So small an alpha makes 255 / a infinite.
    EXPECT_EQ(RIP_unpremultiply_alpha(1e-40f, 1e-40f, 0.0f, 0.0f), 0xFFFF0000u);
    EXPECT_EQ(RIP_unpremultiply_alpha(2.0f, 1.0f, 1.0f, 1.0f) >> 24, 0u);
    EXPECT_EQ(RIP_mix_colors_float(0x123456, 0xFFFFFF, nan), 0x123456u);
    EXPECT_EQ(RIP_mix_colors_float(0x123456, 0xFFFFFF, -1.0f), 0x123456u);
    EXPECT_EQ(RIP_mix_colors_float(0x000000, 0xFFFFFF, 0.5f), 0x7F7F7Fu);
}

TEST(RasterColorTest, DensityMixFloorsNegativeAbsorption) {
    static short absorption[256];
    static unsigned char density[256];
    for (int v = 0; v < 256; ++v) {
        absorption[v] = static_cast<short>(v - 128);
        density[v] = static_cast<unsigned char>(v);
    }
    RIP_instance()->SetAbsorbtionDensityTables(absorption, density);
    // 72 + floor(-128 * w / 65536): -1 for w = 1, not 0.
    EXPECT_EQ(RIP_colormix1(0x00C8C8C8, 0x00000000, 1), 0x00474747u);
    EXPECT_EQ(RIP_colormix1(0x00C8C8C8, 0x00000000, 0), 0x00484848u);
    EXPECT_EQ(RIP_colormix1(0x00C8C8C8, 0x00FFFFFF, 65535), 0x00C6C6C6u);  // 72 + floor(127 * 65535 / 65536)
    RIP_instance()->SetAbsorbtionDensityTables(nullptr, nullptr);
    EXPECT_EQ(RIP_colormix1(0x7F102030, 0x00FFFFFF, 100), 0x00102030u);
}

TEST(RasterColorTest, DensityMixUsesTheHostTables) {
    static short absorption[256];
    static unsigned char density[256 * 9 + 1];
    for (int v = 0; v < 256; ++v) absorption[v] = static_cast<short>(255 - v);
    for (int i = 0; i < 256 * 9 + 1; ++i) density[i] = static_cast<unsigned char>(i <= 255 ? 255 - i : 0);
    RIP_instance()->SetAbsorbtionDensityTables(absorption, density);
    EXPECT_EQ(RIP_colormix1(0x00102030, 0x00FFFFFF, 0), 0x00102030u);
    EXPECT_EQ(RIP_colormix1(0x00FFFFFF, 0x00000000, 65535), 0x00010101u);
    RIP_instance()->SetAbsorbtionDensityTables(nullptr, nullptr);
}

void SetOpacity(unsigned short op) {
    RIP_instance()->InitializeFloatCombine();
    RIP_instance()->SetFloatCombineOpacity(op);
}


TEST(CombineTest, OpacityMethodEdgeCases) {
    SetOpacity(65535);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_flat, 0x80102030, 0x00FFEEDD), 0x80FFEEDDu);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_flat, 0x80102030, 0xFFFFEEDD), 0x80102030u);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_norm, 0xFF000000, 0x00FFFFFF), 0xFFFDFDFDu);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_norm, 0x00000000, 0x00FFFFFF), 0x00000000u);
    EXPECT_EQ(Combine1(RIP_fc_opacity_invmask_flat, 0x00000000, 0x00FFFFFF), 0x00000000u);
    EXPECT_EQ(Combine1(RIP_fc_opacity_invmask_flat, 0x00000000, 0xFFFFFFFF), 0x00FFFFFFu);
    SetOpacity(32768);
    EXPECT_EQ(Combine1(RIP_fc_opacity_unmask_flat, 0x00000000, 0xFFFFFFFF), 0x007F7F7Fu);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_flat_alpha, 0x00000000, 0x00FFFFFF), 0x00808080u);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_flat_alpha, 0xFF000000, 0x00FFFFFF), 0x7FFFFFFFu);
    SetOpacity(65535);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_flat_alpha, 0xFF000000, 0x80FFFFFF), 0x80FFFFFFu);
    EXPECT_EQ(Combine1(RIP_fc_opacity_mask_flat_alpha, 0xFF000000, 0xFF123456), 0xFF000000u);
}

TEST(CombineTest, OpacityWeightsFollowTheTable) {
    using W = uint32_t (*)(uint32_t ts, uint32_t td, uint32_t op);
    struct Case {
        CombineProc proc;
        W weight;
    } cases[] = {
        {RIP_fc_opacity_mask_flat, [](uint32_t ts, uint32_t, uint32_t op) { return ((65535 - 257 * ts) * op) >> 16; }},
        {RIP_fc_opacity_mask_norm, [](uint32_t ts, uint32_t td, uint32_t op) { return ((255 - ts) * td * op) >> 16; }},
        {RIP_fc_opacity_mask_inv,
         [](uint32_t ts, uint32_t td, uint32_t op) { return ((255 - ts) * (255 - td) * op) >> 16; }},
        {RIP_fc_opacity_invmask_flat, [](uint32_t ts, uint32_t, uint32_t op) { return (257 * ts * op) >> 16; }},
        {RIP_fc_opacity_invmask_norm, [](uint32_t ts, uint32_t td, uint32_t op) { return (ts * td * op) >> 16; }},
        {RIP_fc_opacity_invmask_inv, [](uint32_t ts, uint32_t td, uint32_t op) { return (ts * (255 - td) * op) >> 16; }},
        {RIP_fc_opacity_unmask_flat, [](uint32_t, uint32_t, uint32_t op) { return op; }},
        {RIP_fc_opacity_unmask_norm, [](uint32_t, uint32_t td, uint32_t op) { return (257 * td * op) >> 16; }},
        {RIP_fc_opacity_unmask_inv, [](uint32_t, uint32_t td, uint32_t op) { return ((65535 - 257 * td) * op) >> 16; }},
        {RIP_fc_max_mask_norm, [](uint32_t ts, uint32_t td, uint32_t) { return (255 - ts) * td; }},
        {RIP_fc_max_mask_inv, [](uint32_t ts, uint32_t td, uint32_t) { return (255 - ts) * (255 - td); }},
        {RIP_fc_max_invmask_flat, [](uint32_t ts, uint32_t, uint32_t) { return 257 * ts; }},
        {RIP_fc_max_invmask_norm, [](uint32_t ts, uint32_t td, uint32_t) { return ts * td; }},
        {RIP_fc_max_invmask_inv, [](uint32_t ts, uint32_t td, uint32_t) { return ts * (255 - td); }},
        {RIP_fc_max_unmask_norm, [](uint32_t, uint32_t td, uint32_t) { return 257 * td; }},
        {RIP_fc_max_unmask_inv, [](uint32_t, uint32_t td, uint32_t) { return 65535 - 257 * td; }},
    };
    const unsigned short opacities[] = {65535, 40000, 777};
    const uint32_t tops[] = {0, 1, 100, 128, 254, 255};
    for (unsigned short op : opacities) {
        SetOpacity(op);
        for (size_t k = 0; k < std::size(cases); ++k)
            for (uint32_t ts : tops)
                for (uint32_t td : tops) {
                    const uint32_t s = ts << 24 | 0x00F0407Fu, d = td << 24 | 0x00103A99u;
                    const uint32_t w = cases[k].weight(ts, td, op);
                    const uint32_t want = (d & 0xFF000000u) | RIP_mix_colors(d, s, static_cast<unsigned short>(w));
                    ASSERT_EQ(Combine1(cases[k].proc, d, s), want) << k << " op " << op << " ts " << ts << " td " << td;
                }
    }
}

TEST(CombineTest, MaxAndMaskViewKeepTheDestinationTopByte) {
    EXPECT_EQ(Combine1(RIP_fc_max_mask_flat, 0x44102030, 0x00AABBCC), 0x44AABBCCu);
    EXPECT_EQ(Combine1(RIP_fc_max_mask_flat, 0x44102030, 0xFFAABBCC), 0x44102030u);
    EXPECT_EQ(Combine1(RIP_fc_max_unmask_flat, 0x44102030, 0xFFAABBCC), 0x44AABBCCu);
    EXPECT_EQ(Combine1(RIP_fc_max_viewmask_flat, 0x77123456, 0x40FFFFFF), 0x77404040u);
    SetOpacity(65535);
    EXPECT_EQ(Combine1(RIP_fc_viewmask_flat, 0x77123456, 0x40FFFFFF), 0x77404040u);
    EXPECT_EQ(Combine1(RIP_fc_zero_opacity, 0x77123456, 0x40FFFFFF), 0x77123456u);

    // Every integer procedure leaves the top byte; the max forms match the opacity forms at
    // full opacity except where their weights drop the factor 65,535/65,536.
    CombineProc integer[] = {RIP_fc_opacity_mask_flat,   RIP_fc_opacity_mask_norm,  RIP_fc_opacity_mask_inv,
                             RIP_fc_opacity_invmask_flat, RIP_fc_opacity_invmask_norm, RIP_fc_opacity_invmask_inv,
                             RIP_fc_opacity_unmask_flat, RIP_fc_opacity_unmask_norm, RIP_fc_opacity_unmask_inv,
                             RIP_fc_max_mask_flat,       RIP_fc_max_mask_norm,      RIP_fc_max_mask_inv,
                             RIP_fc_max_invmask_flat,    RIP_fc_max_invmask_norm,   RIP_fc_max_invmask_inv,
                             RIP_fc_max_unmask_flat,     RIP_fc_max_unmask_norm,    RIP_fc_max_unmask_inv,
                             RIP_fc_viewmask_flat};
    unsigned state = 12345;
    for (CombineProc p : integer)
        for (int i = 0; i < 200; ++i) {
            state = state * 1103515245u + 12345u;
            unsigned d = state;
            state = state * 1103515245u + 12345u;
            unsigned s = state;
            ASSERT_EQ(Combine1(p, d, s) >> 24, d >> 24);
        }
    // Count 0 and negative counts leave the destination alone.
    unsigned d = 1, s = 0;
    RIP_fc_max_unmask_flat(&d, &s, 0);
    RIP_fc_opacity_mask_flat_alpha(&d, &s, -3);
    EXPECT_EQ(d, 1u);
}

TEST(RandomDataTest, TableValuesCursorsAndReset) {
    RIP::RRandomData* r = RIP::RRandomData::instance();
    ASSERT_EQ(r, RIP::RRandomData::instance());
    std::multiset<int> values;
    for (int i = 0; i < 191; ++i) {
        EXPECT_GE(r->table[i], 5461);
        EXPECT_LE(r->table[i], 27306);
        values.insert(r->table[i]);
    }
    r->Reset(1234);
    std::vector<int> first(r->table, r->table + 191);
    // One thread's 191 reads return the table once; the 192nd starts over.
    std::multiset<int> read;
    for (int i = 0; i < 191; ++i) read.insert(r->get_airrand_token(0));
    EXPECT_EQ(read, std::multiset<int>(first.begin(), first.end()));
    EXPECT_EQ(r->get_airrand_token(0), first[0]);
    r->Reset(1234);
    EXPECT_EQ(std::vector<int>(r->table, r->table + 191), first);
    if (r->n_cursors > 1) {
        EXPECT_EQ(r->cursors[1], r->table + 191 / r->n_cursors);
    }
    RIP::RRandomData::finalize();
    EXPECT_EQ(RIP::RRandomData::m_instance, nullptr);
}

TEST(RandomDataTest, CursorsStartAStepApartAndWrap) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(8);
    RIP::RRandomData* r = RIP::RRandomData::instance();
    r->Reset(77);
    ASSERT_EQ(r->n_cursors, 8);
    EXPECT_EQ(r->cursors[0], r->table);
    EXPECT_EQ(r->cursors[7], r->table + 161);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(r->get_airrand_token(7), r->table[161 + i]);
    EXPECT_EQ(r->get_airrand_token(7), r->table[0]);  // the 31st read wraps
    // A thread number outside the table's slots reads through slot 0.
    EXPECT_EQ(r->get_airrand_token(8), r->table[0]);
    EXPECT_EQ(r->get_airrand_token(-1), r->table[1]);
    omp_set_num_threads(200);
    r->Reset(77);
    for (int t = 0; t < r->n_cursors; ++t) ASSERT_EQ(r->cursors[t], r->table);
    omp_set_num_threads(saved);
    RIP::RRandomData::finalize();
}

}  // namespace
