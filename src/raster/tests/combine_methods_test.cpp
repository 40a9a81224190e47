#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "combine_kernel.h"
#include "morvane/mixing_tables.h"
#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "combine_one.h"

namespace {

class CombineMethodsTest : public ::testing::Test {
protected:
    void SetUp() override { RIP_instance()->InitializeFloatCombine(); }
    void TearDown() override {
        RIP_instance()->SetAbsorbtionDensityTables(nullptr, nullptr);
        RIP_instance()->FinalizeFloatCombine();
    }
    static void Opacity(unsigned short op) { RIP_instance()->SetFloatCombineOpacity(op); }
    static void UseMorvaneTables() {
        RIP_instance()->SetAbsorbtionDensityTables(const_cast<short*>(Morvane::getAbsorptionTable()),
                                                   const_cast<unsigned char*>(Morvane::getDensityTable()));
    }
};


uint32_t rgb_of(int r, int g, int b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

struct Member {
    CombineProc proc;
    uint32_t (*weight)(uint32_t ts, uint32_t td, uint32_t op);
};

// The weight each masking mode applies.
uint32_t weight_mask_flat(uint32_t ts, uint32_t, uint32_t op) { return ((65535 - 257 * ts) * op) >> 16; }
uint32_t weight_mask_norm(uint32_t ts, uint32_t td, uint32_t op) { return ((255 - ts) * td * op) >> 16; }
uint32_t weight_mask_inv(uint32_t ts, uint32_t td, uint32_t op) { return ((255 - ts) * (255 - td) * op) >> 16; }
uint32_t weight_invmask_flat(uint32_t ts, uint32_t, uint32_t op) { return (257 * ts * op) >> 16; }
uint32_t weight_invmask_norm(uint32_t ts, uint32_t td, uint32_t op) { return (ts * td * op) >> 16; }
uint32_t weight_invmask_inv(uint32_t ts, uint32_t td, uint32_t op) { return (ts * (255 - td) * op) >> 16; }
uint32_t weight_unmask_flat(uint32_t, uint32_t, uint32_t op) { return op; }
uint32_t weight_unmask_norm(uint32_t, uint32_t td, uint32_t op) { return (257 * td * op) >> 16; }
uint32_t weight_unmask_inv(uint32_t, uint32_t td, uint32_t op) { return ((65535 - 257 * td) * op) >> 16; }

// The nine integer members of a family with the weight each applies.
#define MEMBER(family, mode) {RIP_fc_##family##_##mode, weight_##mode},
#define MEMBERS(family) {RIP_COMBINE_MODES(MEMBER, family)}

struct MixFamily {
    const char* name;
    std::vector<Member> members;
};

std::vector<MixFamily> MixingFamilies() {
    return {
        {"mul", MEMBERS(mul)},           {"screen", MEMBERS(screen)},         {"darken", MEMBERS(darken)},
        {"lighten", MEMBERS(lighten)},   {"rev", MEMBERS(rev)},               {"hard_light", MEMBERS(hard_light)},
        {"overlay", MEMBERS(overlay)},   {"soft_light", MEMBERS(soft_light)}, {"hue", MEMBERS(hue)},
        {"saturation", MEMBERS(saturation)}, {"color", MEMBERS(color)},       {"luminosity", MEMBERS(luminosity)},
        {"colorize", MEMBERS(colorize)}, {"psc", MEMBERS(psc)},               {"zb", MEMBERS(zb)},
    };
}

TEST_F(CombineMethodsTest, ChannelBlendsAtFullWeight) {
    struct Case {
        const char* what;
        CombineProc proc;
        uint32_t s, d, want;
    } cases[] = {
        {"multiply by white", RIP_fc_mul_unmask_flat, 0x00FFFFFF, 0x33123456, 0x33123456},
        {"multiply by black", RIP_fc_mul_unmask_flat, 0x00000000, 0x33123456, 0x33000000},
        {"multiply 128 128, 255 77", RIP_fc_mul_unmask_flat, 0x0080FF00, 0x00804D00, 0x00404D00},
        {"screen black", RIP_fc_screen_unmask_flat, 0x00000000, 0x00123456, 0x00123456},
        {"screen white, 128 128", RIP_fc_screen_unmask_flat, 0x00FF8000, 0x00128000, 0x00FFC000},
        {"darken", RIP_fc_darken_unmask_flat, 0x00C80A64, 0x00323C64, 0x00320A64},
        {"lighten", RIP_fc_lighten_unmask_flat, 0x00C80A64, 0x00323C64, 0x00C83C64},
        {"reverse-out ignores the source colour", RIP_fc_rev_unmask_flat, 0x00ABCDEF, 0x7F10C0FF, 0x7FEF3F00},
        {"hard light 255/0, 128/77, 0/x", RIP_fc_hard_light_unmask_flat, 0x00FF8000, 0x00004D99, 0x00FE4D00},
        {"hard light 64/200, 200/100", RIP_fc_hard_light_unmask_flat, 0x0040C800, 0x00C86400, 0x0064BC00},
        {"overlay over 0, 0/255", RIP_fc_overlay_unmask_flat, 0x00FF0000, 0x0000FF00, 0x0000FE00},
        {"overlay 200/100, 100/200", RIP_fc_overlay_unmask_flat, 0x00C86400, 0x0064C800, 0x009CBC00},
        {"soft light 255/0, 0/255, 128/x", RIP_fc_soft_light_unmask_flat, 0x00FF0080, 0x0000FF4D, 0x003FBF4D},
        {"soft light 255/128, 0/128, 64/200", RIP_fc_soft_light_unmask_flat, 0x00FF0040, 0x008080C8, 0x009F60AF},
    };
    Opacity(65535);
    for (const Case& c : cases) EXPECT_EQ(Combine1(c.proc, c.d, c.s), c.want) << c.what;
    // Reverse-out at zero weight (a transparent source pixel when masked) leaves the destination.
    EXPECT_EQ(Combine1(RIP_fc_rev_mask_flat, 0x00123456, 0xFF000000), 0x00123456u);
    // Unmasked reverse-out never reads the layer.
    uint32_t flat = 0x7F10C0FF;
    RIP_fc_rev_unmask_flat(&flat, nullptr, 1);
    EXPECT_EQ(flat, 0x7FEF3F00u);
    // Masked by the picture below: top byte 255 inverts fully in norm (W = 65,534), 0 in inv.
    uint32_t d[2] = {0xFF10C0FF, 0x00123456};
    RIP_fc_rev_unmask_norm(d, nullptr, 2);
    EXPECT_EQ(d[0], 0xFFEF3F00u);
    EXPECT_EQ(d[1], 0x00123456u);
    RIP_fc_rev_unmask_inv(d, nullptr, 2);
    EXPECT_EQ(d[0], 0xFFEF3F00u);
    EXPECT_EQ(d[1], 0x00EDCBA9u);
}

// Every mixing member moves the destination toward the method's blend colour (what its
// full-weight member gives) by the weight of its modes, and keeps the top byte.
TEST_F(CombineMethodsTest, MixingMembersFollowTheWeightTable) {
    const uint32_t colours[][2] = {{0x00F0407F, 0x00103A99}, {0x00808080, 0x00C81E64}, {0x0020D040, 0x00505050}};
    const uint32_t tops[] = {0, 1, 128, 254, 255};
    for (const MixFamily& f : MixingFamilies())
        for (unsigned short op : {65535, 40000, 777})
            for (const auto& col : colours)
                for (uint32_t ts : tops)
                    for (uint32_t td : tops) {
                        const uint32_t s = ts << 24 | col[0], d = td << 24 | col[1];
                        Opacity(65535);
                        const uint32_t blend = Combine1(f.members[6].proc, d, s);
                        Opacity(op);
                        for (size_t k = 0; k < f.members.size(); ++k) {
                            if (std::string(f.name) == "saturation" && k == 5) continue;  // checked below
                            const uint32_t w = f.members[k].weight(ts, td, op);
                            const uint32_t want = (d & 0xFF000000u) | RIP_mix_colors(d, blend, static_cast<unsigned short>(w));
                            ASSERT_EQ(Combine1(f.members[k].proc, d, s), want)
                                << f.name << " member " << k << " op " << op << " ts " << ts << " td " << td;
                        }
                    }
}

TEST_F(CombineMethodsTest, DifferenceDarkensTheSourceByCoverage) {
    struct Case {
        const char* what;
        CombineProc proc;
        unsigned short op;
        uint32_t s, d, want;
    } cases[] = {
        {"opaque, both ways", RIP_fc_difference_mask_flat, 65535, 0x00C83200, 0x7F32C800, 0x7F969600},
        {"half transparent: source halved first", RIP_fc_difference_mask_flat, 65535, 0x80C80000, 0x00320000, 0x00320000},
        {"norm reaches full scale", RIP_fc_difference_mask_norm, 65535, 0x00FF0000, 0xFF000000, 0xFFFF0000},
        {"V = 0 keeps the destination", RIP_fc_difference_invmask_flat, 65535, 0x00FFFFFF, 0x00123456, 0x00123456},
        {"unmask at half opacity", RIP_fc_difference_unmask_flat, 32768, 0x00C8C8C8, 0x00000064, 0x00646400},
        {"unmask_inv fully masked below", RIP_fc_difference_unmask_inv, 65535, 0x00FFFFFF, 0xFF123456, 0xFF123456},
    };
    for (const Case& c : cases) {
        Opacity(c.op);
        EXPECT_EQ(Combine1(c.proc, c.d, c.s), c.want) << c.what;
    }
    // The coverage of each member, against a table of V computed from the top bytes.
    using V = uint32_t (*)(uint32_t ts, uint32_t td, uint32_t op);
    struct Row {
        CombineProc proc;
        V v;
    } rows[] = {
        {RIP_fc_difference_mask_flat, [](uint32_t ts, uint32_t, uint32_t op) { return ((65535 - 257 * ts) * op) >> 16; }},
        {RIP_fc_difference_mask_norm,
         [](uint32_t ts, uint32_t td, uint32_t op) { return (((66049u * (255 - ts) * td) >> 16) * op + 32767) / 65535; }},
        {RIP_fc_difference_mask_inv,
         [](uint32_t ts, uint32_t td, uint32_t op) {
             return (((66049u * (255 - ts) * (255 - td)) >> 16) * op + 32767) / 65535;
         }},
        {RIP_fc_difference_invmask_flat, [](uint32_t ts, uint32_t, uint32_t op) { return (257 * ts * op + 32767) / 65535; }},
        {RIP_fc_difference_invmask_norm,
         [](uint32_t ts, uint32_t td, uint32_t op) { return (((66049u * ts * td) >> 16) * op + 32767) / 65535; }},
        {RIP_fc_difference_invmask_inv,
         [](uint32_t ts, uint32_t td, uint32_t op) { return (((66049u * ts * (255 - td)) >> 16) * op + 32767) / 65535; }},
        {RIP_fc_difference_unmask_flat, [](uint32_t, uint32_t, uint32_t op) { return op; }},
        {RIP_fc_difference_unmask_norm, [](uint32_t, uint32_t td, uint32_t op) { return (257 * td * op) >> 16; }},
        {RIP_fc_difference_unmask_inv,
         [](uint32_t, uint32_t td, uint32_t op) { return ((65535 - 257 * td) * op + 32767) / 65535; }},
    };
    const uint32_t tops[] = {0, 1, 77, 128, 254, 255};
    for (unsigned short op : {65535, 30000, 1})
        for (size_t r = 0; r < std::size(rows); ++r)
            for (uint32_t ts : tops)
                for (uint32_t td : tops) {
                    Opacity(op);
                    const uint32_t v = rows[r].v(ts, td, op);
                    const int e = static_cast<int>((255u * v + 32767) / 65535), dc = 40;
                    const uint32_t want = td << 24 | static_cast<uint32_t>(e > dc ? e - dc : dc - e);
                    ASSERT_EQ(Combine1(rows[r].proc, td << 24 | 40u, ts << 24 | 255u), want)
                        << "row " << r << " op " << op << " ts " << ts << " td " << td;
                }
}

TEST_F(CombineMethodsTest, HueFormMethods) {
    Opacity(65535);
    struct Case {
        const char* what;
        CombineProc proc;
        uint32_t s, d, want;
    } cases[] = {
        {"hue over grey stays grey", RIP_fc_hue_unmask_flat, 0x00FF0000, 0x40777777, 0x40777777},
        {"color with a grey source", RIP_fc_color_unmask_flat, 0x00808080, 0x00FF4000, 0x00FFFFFF},
        {"colorize with a grey source", RIP_fc_colorize_unmask_flat, 0x00808080, 0x00FF0000, 0x00808080},
        {"luminosity over grey", RIP_fc_luminosity_unmask_flat, 0x00C85010, 0x00404040, 0x00C8C8C8},
        {"luminosity of black", RIP_fc_luminosity_unmask_flat, 0x00000000, 0x0012A456, 0x00000000},
        {"saturation: grey source kept", RIP_fc_saturation_mask_flat, 0x00505050, 0x00FF4000, 0x00FF4000},
        {"saturation invmask_inv: grey source", RIP_fc_saturation_invmask_inv, 0xFF505050, 0x00FF4000, 0x00FFFEFD},
        {"pseudocolor black over red", RIP_fc_psc_unmask_flat, 0x00000000, 0x00FF0000, 0x000101FF},
        {"pseudocolor grey 85 over red", RIP_fc_psc_unmask_flat, 0x00555555, 0x00FF0000, 0x00FF0101},
        {"pseudocolor grey 171 over red", RIP_fc_psc_unmask_flat, 0x00ABABAB, 0x00FF0000, 0x0001FF06},
        {"pseudocolor over grey", RIP_fc_psc_unmask_flat, 0x00ABABAB, 0x00606060, 0x00606060},
    };
    for (const Case& c : cases) EXPECT_EQ(Combine1(c.proc, c.d, c.s), c.want) << c.what;
}

TEST_F(CombineMethodsTest, PremultipliedFormsOverOpaquePixels) {
    struct Case {
        const char* what;
        CombineProc proc;
        unsigned short op;
        uint32_t s, d, want;
    } cases[] = {
        {"hard light 200/100, 64/200", RIP_fc_hard_light_mask_flat_alpha, 65535, 0x00C84000, 0x0064C800, 0x00BC6400},
        {"soft light 51/128, 224/128, 224/16", RIP_fc_soft_light_mask_flat_alpha, 65535, 0x0033E0E0, 0x00808010,
         0x00A6A800},
        {"multiply", RIP_fc_mul_mask_flat_alpha, 65535, 0x00FF8000, 0x00808080, 0x00804000},
        {"screen", RIP_fc_screen_mask_flat_alpha, 65535, 0x00FF0000, 0x00808080, 0x00FF8080},
        {"difference", RIP_fc_difference_mask_flat_alpha, 65535, 0x00C83200, 0x0032C864, 0x00969664},
        {"z-buffer: brighter destination on top at half", RIP_fc_zb_mask_flat_alpha, 32768, 0x00000000, 0x00FFFFFF,
         0x00808080},
        {"luminosity", RIP_fc_luminosity_mask_flat_alpha, 65535, 0x00000000, 0x00FF4000, 0x00000000},
    };
    for (const Case& c : cases) {
        Opacity(c.op);
        EXPECT_EQ(Combine1(c.proc, c.d, c.s), c.want) << c.what;
    }
    // The integer Z-buffer leaves the brighter destination alone.
    Opacity(32768);
    EXPECT_EQ(Combine1(RIP_fc_zb_mask_flat, 0x00FFFFFF, 0x00000000), 0x00FFFFFFu);
}

// Both pixels partly transparent, so that every term of each formula counts (the alphas differ,
// which also decides darken's and lighten's branch per channel). Values worked out by hand in
// double precision, none near a rounding boundary.
TEST_F(CombineMethodsTest, PremultipliedFormsOverPartialAlphas) {
    struct Case {
        const char* what;
        CombineProc proc;
        uint32_t s, d, want;
    } cases[] = {
        {"source over", RIP_fc_opacity_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1CA72777},
        {"multiply", RIP_fc_mul_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C572474},
        {"screen", RIP_fc_screen_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1CAA6EBD},
        {"darken", RIP_fc_darken_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C5B2777},
        {"lighten", RIP_fc_lighten_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1CA76BBB},
        {"reverse-out", RIP_fc_rev_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1CB54C51},
        {"difference", RIP_fc_difference_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C98638D},
        {"hard light", RIP_fc_hard_light_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C90299F},
        {"overlay", RIP_fc_overlay_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C6344B9},
        {"soft light, first rule", RIP_fc_soft_light_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C6983BC},
        {"soft light, dark destination", RIP_fc_soft_light_mask_flat_alpha, 0x20E0E0E0, 0x60101018, 0x0C484848},
        {"soft light, square root rule", RIP_fc_soft_light_mask_flat_alpha, 0x20E0E0E0, 0x60806040, 0x0CB8A693},
        // Blend colour (26, 123, 192): the destination's hue and saturation at the source's brightness.
        {"luminosity", RIP_fc_luminosity_mask_flat_alpha, 0x40C01060, 0x7020A0F0, 0x1C5859A4},
    };
    Opacity(65535);
    for (const Case& c : cases) EXPECT_EQ(Combine1(c.proc, c.d, c.s), c.want) << c.what;
}

// Over a fully transparent destination every formula reduces to the weighted source, as plain
// source over does; soft light included, whose colour ratio has no value there.
TEST_F(CombineMethodsTest, PremultipliedFormsOverTransparencyYieldTheSource) {
    CombineProc procs[] = {RIP_fc_mul_mask_flat_alpha,        RIP_fc_screen_mask_flat_alpha,
                           RIP_fc_darken_mask_flat_alpha,     RIP_fc_lighten_mask_flat_alpha,
                           RIP_fc_rev_mask_flat_alpha,        RIP_fc_difference_mask_flat_alpha,
                           RIP_fc_hard_light_mask_flat_alpha, RIP_fc_overlay_mask_flat_alpha,
                           RIP_fc_soft_light_mask_flat_alpha, RIP_fc_hue_mask_flat_alpha,
                           RIP_fc_saturation_mask_flat_alpha, RIP_fc_color_mask_flat_alpha,
                           RIP_fc_luminosity_mask_flat_alpha, RIP_fc_colorize_mask_flat_alpha,
                           RIP_fc_psc_mask_flat_alpha};
    const uint32_t sources[] = {0x00FFFFFF, 0x40C83210, 0x80000000, 0xFF123456, 0x00336699};
    for (unsigned short op : {65535, 20000})
        for (uint32_t s : sources)
            for (uint32_t d : {0xFF000000u, 0xFF808080u}) {
                Opacity(op);
                const uint32_t want = Combine1(RIP_fc_opacity_mask_flat_alpha, d, s);
                for (size_t k = 0; k < std::size(procs); ++k)
                    ASSERT_EQ(Combine1(procs[k], d, s), want) << k << " s " << std::hex << s << " d " << d;
            }
}

TEST_F(CombineMethodsTest, DyeAndGelCoverThroughTheTables) {
    UseMorvaneTables();
    const short* A = Morvane::getAbsorptionTable();
    const unsigned char* D = Morvane::getDensityTable();
    Opacity(65535);
    // A transparent source leaves the word untouched in dye's plain member only.
    EXPECT_EQ(Combine1(RIP_fc_dye_mask_flat, 0x77123456, 0xFF000000), 0x77123456u);
    EXPECT_EQ(Combine1(RIP_fc_dye_mask_norm, 0x00123456, 0x00000000),
              rgb_of(D[A[0x12]], D[A[0x34]], D[A[0x56]]));
    // Tables that invert each other: zero weight and a white source leave the destination.
    for (unsigned short op : {65535, 12345}) {
        Opacity(op);
        EXPECT_EQ(Combine1(RIP_fc_dye_invmask_flat, 0x22123456, 0x00ABCDEF), 0x22123456u);
        EXPECT_EQ(Combine1(RIP_fc_dye_unmask_flat, 0x22123456, 0x00FFFFFF), 0x22123456u);
        EXPECT_EQ(Combine1(RIP_fc_gelcover_invmask_flat, 0x22123456, 0x00ABCDEF), 0x22123456u);
    }
    // Full strength dye adds the densities.
    Opacity(65535);
    EXPECT_EQ(Combine1(RIP_fc_dye_unmask_flat, 0x00808080, 0x00808080),
              rgb_of(D[A[128] + A[128] * 65535 / 65536], D[A[128] + A[128] * 65535 / 65536],
                     D[A[128] + A[128] * 65535 / 65536]));
    // Gel cover: a full weight copies, one just below goes through the tables.
    EXPECT_EQ(Combine1(RIP_fc_gelcover_unmask_flat, 0x33123456, 0x00ABCDEF), 0x33ABCDEFu);
    auto gel = [&](int s, int d, uint32_t w) {
        const int g = static_cast<int>(w >> 1), q = (g * g) >> 14, r = (g * static_cast<int>((65535 - w) >> 1)) >> 14;
        const int x = d + ((q * (s - d)) >> 16);
        return D[A[x] + ((A[s] * r) >> 16)];
    };
    EXPECT_EQ(Combine1(RIP_fc_gelcover_mask_flat, 0x33123456, 0x00ABCDEF),
              0x33000000u | rgb_of(gel(0xAB, 0x12, 65534), gel(0xCD, 0x34, 65534), gel(0xEF, 0x56, 65534)));
    Opacity(32768);
    EXPECT_EQ(Combine1(RIP_fc_gelcover_unmask_norm, 0x80102030, 0x00F0E0D0),
              0x80000000u | rgb_of(gel(0xF0, 0x10, 16448), gel(0xE0, 0x20, 16448), gel(0xD0, 0x30, 16448)));
}

TEST_F(CombineMethodsTest, DensityPremultipliedTopBytes) {
    UseMorvaneTables();
    const unsigned char* D = Morvane::getDensityTable();
    Opacity(16256);
    EXPECT_EQ(Combine1(RIP_fc_dye_mask_flat_alpha, 0xFF000000, 0x00808080) >> 24, 191u);
    EXPECT_EQ(Combine1(RIP_fc_gelcover_mask_flat_alpha, 0xFF000000, 0x00808080) >> 24, 194u);
    // Over transparency, dye gives the source's own colour back through the inverse tables.
    EXPECT_EQ(Combine1(RIP_fc_dye_mask_flat_alpha, 0xFF000000, 0x00808080) & 0x00FFFFFFu, 0x00808080u);
    Opacity(65535);
    const uint32_t empty = 0xFF000000u | D[0] * 0x010101u;
    EXPECT_EQ(Combine1(RIP_fc_dye_mask_flat_alpha, 0xFF123456, 0xFF654321), empty);
    EXPECT_EQ(Combine1(RIP_fc_gelcover_mask_flat_alpha, 0xFF123456, 0xFF654321), empty);
    // Opaque over opaque: both stay opaque; white adds no density.
    EXPECT_EQ(Combine1(RIP_fc_dye_mask_flat_alpha, 0x00123456, 0x00FFFFFF), 0x00123456u);
    EXPECT_EQ(Combine1(RIP_fc_gelcover_mask_flat_alpha, 0x00123456, 0x00ABCDEF) >> 24, 0u);
}

// Linear tables, A[v] = 255 - v and D[i] = 255 - i (0 past 255), make each result a short hand
// calculation. Opaque 100 over opaque 200 at half opacity:
//   dye:           D[A[200] + (A[100] * 32768 >> 16)] = D[55 + 77] = 123
//   dye, alpha:    index (55 + 77.5) * 0.5 + 55 * 0.5 = 93.75 -> D[93] = 162
//   gel:           x = 200 - 25 = 175; D[A[175] + (155 * 16383 >> 16)] = D[80 + 38] = 137
//   gel, alpha:    w2 = u = 0.25, h = Ra = 1, x = 175; index (80 + 38.75) * 0.25 + 80 * 0.75 = 89.69 -> 166
// Over a fully transparent destination, same source and opacity:
//   dye, alpha:    Ra = 0.5, index 155 -> 100; top 255 - 127.5 truncated = 127
//   gel, alpha:    h = 0.25, Ra = 0.4375, x = 100; index 62.97 / 0.4375 = 143.9 -> 112; top 143.4 -> 143
TEST_F(CombineMethodsTest, DensityMethodsWithLinearTables) {
    static short absorption[256];
    static unsigned char density[511];
    for (int v = 0; v < 256; ++v) absorption[v] = static_cast<short>(255 - v);
    for (int i = 0; i < 511; ++i) density[i] = static_cast<unsigned char>(i > 255 ? 0 : 255 - i);
    RIP_instance()->SetAbsorbtionDensityTables(absorption, density);
    Opacity(32768);
    struct Case {
        const char* what;
        CombineProc proc;
        uint32_t d, want;
    } cases[] = {
        {"dye", RIP_fc_dye_unmask_flat, 0x00C8C8C8, 0x007B7B7B},
        {"dye, premultiplied", RIP_fc_dye_mask_flat_alpha, 0x00C8C8C8, 0x00A2A2A2},
        {"gel cover", RIP_fc_gelcover_unmask_flat, 0x00C8C8C8, 0x00898989},
        {"gel cover, premultiplied", RIP_fc_gelcover_mask_flat_alpha, 0x00C8C8C8, 0x00A6A6A6},
        {"dye over transparency", RIP_fc_dye_mask_flat_alpha, 0xFF000000, 0x7F646464},
        {"gel cover over transparency", RIP_fc_gelcover_mask_flat_alpha, 0xFF000000, 0x8F707070},
    };
    for (const Case& c : cases) EXPECT_EQ(Combine1(c.proc, c.d, 0x00646464), c.want) << c.what;
}

TEST_F(CombineMethodsTest, DensityMethodsWithoutTablesLeaveTheDestination) {
    Opacity(40000);
    for (CombineProc p : {RIP_fc_dye_unmask_flat, RIP_fc_gelcover_unmask_flat, RIP_fc_dye_mask_flat_alpha,
                          RIP_fc_gelcover_mask_flat_alpha})
        EXPECT_EQ(Combine1(p, 0x40123456, 0x00ABCDEF), 0x40123456u);
}

TEST_F(CombineMethodsTest, DissolveHashValues) {
    using combine_kernel::dissolve_random;
    const uint32_t row1[] = {30118, 57102, 48058, 430};
    for (int x = 1; x <= 4; ++x) EXPECT_EQ(dissolve_random(x, 1), row1[x - 1]) << x;
    EXPECT_EQ(dissolve_random(0, 0), 0u);
    const uint32_t row_minus1[] = {922, 14737, 28037, 26398};
    for (int x = 0; x <= 3; ++x) EXPECT_EQ(dissolve_random(x, -1), row_minus1[x]) << x;
}

TEST_F(CombineMethodsTest, DissolvePatternFollowsThePosition) {
    using combine_kernel::dissolve_random;
    Opacity(32768);
    RIP_instance()->ResetDissolveSeed();
    uint32_t d[4] = {0x11000000, 0x11000000, 0x11000000, 0x11000000};
    uint32_t s[4] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
    RIP_fc_dissolve_unmask_flat(d, s, 4);
    EXPECT_EQ(d[0], 0x11FFFFFFu);
    EXPECT_EQ(d[1], 0x11000000u);
    EXPECT_EQ(d[2], 0x11000000u);
    EXPECT_EQ(d[3], 0x11FFFFFFu);

    // The same position gives the same pattern; a split span matches the whole one.
    RIP_instance()->float_combine_setup(65535, false, 9, true, false, false, false, false, false);
    ASSERT_EQ(RIP_instance()->GetFloatCombineProc(), RIP_fc_dissolve_mask_flat);
    constexpr int n = 300;
    std::vector<uint32_t> src(n), whole(n, 0x05000000u), split(n, 0x05000000u), again(n, 0x05000000u);
    for (int i = 0; i < n; ++i) src[i] = static_cast<uint32_t>(i % 256) << 24 | 0x00ABCDEFu;
    RIP_instance()->SetCombineCoordinates(-7, 42);
    RIP_fc_dissolve_mask_flat(whole.data(), src.data(), n);
    RIP_instance()->SetCombineCoordinates(-7, 42);
    RIP_fc_dissolve_mask_flat(again.data(), src.data(), n);
    EXPECT_EQ(whole, again);
    RIP_instance()->SetCombineCoordinates(-7, 42);
    RIP_fc_dissolve_mask_flat(split.data(), src.data(), 123);
    RIP_instance()->SetCombineCoordinates(-7 + 123, 42);
    RIP_fc_dissolve_mask_flat(split.data() + 123, src.data() + 123, n - 123);
    EXPECT_EQ(whole, split);
    // Without positioning the next span carries on where the last one ended.
    std::vector<uint32_t> carried(n, 0x05000000u);
    RIP_instance()->SetCombineCoordinates(-7, 42);
    RIP_fc_dissolve_mask_flat(carried.data(), src.data(), 123);
    RIP_fc_dissolve_mask_flat(carried.data() + 123, src.data() + 123, n - 123);
    EXPECT_EQ(whole, carried);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = ((65535u - 257u * (src[i] >> 24)) * 65535u) >> 16;
        const bool replaced = dissolve_random(-7 + i, 42) < t;
        ASSERT_EQ(whole[i], replaced ? 0x05ABCDEFu : 0x05000000u) << i;
    }
}

TEST_F(CombineMethodsTest, DissolveDensityFollowsTheWeight) {
    using combine_kernel::dissolve_random;
    Opacity(65535);
    constexpr int n = 20000;
    std::vector<uint32_t> src(n, 0x00FFFFFFu), full(n, 0), transparent_src(n, 0xFFFFFFFFu);
    std::vector<uint32_t> masked(n, 0xFF000000u), unmasked(n, 0x00000000u);
    SetDissolvePosition(0, 3);
    RIP_fc_dissolve_mask_flat(full.data(), src.data(), n);
    int missed = 0;
    for (int i = 0; i < n; ++i) {
        const bool kept = dissolve_random(i, 3) >= 65534;
        missed += kept;
        ASSERT_EQ(full[i], kept ? 0u : 0x00FFFFFFu) << i;
    }
    EXPECT_LT(missed, 5);
    SetDissolvePosition(0, 3);
    RIP_fc_dissolve_invmask_norm(masked.data(), transparent_src.data(), n);
    SetDissolvePosition(0, 3);
    RIP_fc_dissolve_invmask_norm(unmasked.data(), transparent_src.data(), n);
    int replaced = 0;
    for (uint32_t v : masked) replaced += v == 0xFFFFFFFFu;
    EXPECT_GT(replaced, n * 98 / 100);
    EXPECT_LT(replaced, n);
    for (uint32_t v : unmasked) ASSERT_EQ(v, 0u);
}

// Each thread keeps its own pattern position: spans run at once on several threads give what
// they give one after another.
TEST_F(CombineMethodsTest, DissolveSpansOnSeveralThreads) {
    Opacity(30000);
    constexpr int rows = 64, n = 500;
    std::vector<uint32_t> src(static_cast<size_t>(rows) * n, 0x00FFFFFFu);
    std::vector<uint32_t> serial(src.size(), 0), parallel(src.size(), 0);
    RIP_instance()->float_combine_setup(30000, false, 9, false, false, false, false, false, false);
    for (int y = 0; y < rows; ++y)
        for (int x0 = 0; x0 < n; x0 += 100) {
            RIP_instance()->SetCombineCoordinates(x0, y);
            RIP_instance()->GetFloatCombineProc()(serial.data() + y * n + x0, src.data() + y * n + x0, 100);
        }
#pragma omp parallel for num_threads(std::min(4, IRIP::combine_slots)) schedule(dynamic, 1)
    for (int y = 0; y < rows; ++y)
        for (int x0 = 0; x0 < n; x0 += 100) {
            RIP_instance()->SetCombineCoordinates(x0, y);
            RIP_instance()->GetFloatCombineProc()(parallel.data() + y * n + x0, src.data() + y * n + x0, 100);
        }
    EXPECT_EQ(serial, parallel);
}

TEST_F(CombineMethodsTest, PremultipliedDissolveComposites) {
    Opacity(65535);
    SetDissolvePosition(1, 1);
    uint32_t d[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
    uint32_t s[4] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF};
    RIP_fc_dissolve_mask_flat_alpha(d, s, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], 0x00FFFFFFu) << i;
    // A transparent source has T = 0; its pixel r = 430 fails the test and stays as it was.
    EXPECT_EQ(d[3], 0xFF000000u);
    // At opacity 431 an opaque source has T = 430, exactly r of the pixel at (4, 1): equality
    // passes here (white at 431/65,536 over black gives 2) but not in the integer procedures.
    Opacity(431);
    uint32_t white = 0x00FFFFFF, premultiplied = 0, integer = 0;
    SetDissolvePosition(4, 1);
    RIP_fc_dissolve_mask_flat_alpha(&premultiplied, &white, 1);
    SetDissolvePosition(4, 1);
    RIP_fc_dissolve_mask_flat(&integer, &white, 1);
    EXPECT_EQ(premultiplied, 0x00020202u);
    EXPECT_EQ(integer, 0u);
}

TEST_F(CombineMethodsTest, ZBufferShowsOnlyBrighterSource) {
    Opacity(65535);
    EXPECT_EQ(Combine1(RIP_fc_zb_unmask_flat, 0x20102030, 0x00FFFFFF), 0x20FFFFFFu);
    // Same luminance (30 R + 59 G + 11 B) in two different colours: not shown.
    EXPECT_EQ(Combine1(RIP_fc_zb_unmask_flat, 0x200B0000, 0x0000001E), 0x200B0000u);
    EXPECT_EQ(Combine1(RIP_fc_zb_unmask_flat, 0x20FFFFFF, 0x00FFFFFF), 0x20FFFFFFu);
}

#define ALL10(m)                                                                                               \
    RIP_fc_##m##_mask_flat, RIP_fc_##m##_mask_norm, RIP_fc_##m##_mask_inv, RIP_fc_##m##_invmask_flat,          \
        RIP_fc_##m##_invmask_norm, RIP_fc_##m##_invmask_inv, RIP_fc_##m##_unmask_flat, RIP_fc_##m##_unmask_norm, \
        RIP_fc_##m##_unmask_inv, RIP_fc_##m##_mask_flat_alpha

// Every integer member keeps the destination's top byte; no member touches anything for a count
// of 0 or less.
TEST_F(CombineMethodsTest, EveryProcedureKeepsTopByteAndIgnoresEmptySpans) {
    UseMorvaneTables();
    const CombineProc all[] = {ALL10(mul),        ALL10(screen),     ALL10(darken),    ALL10(lighten),
                               ALL10(difference), ALL10(rev),        ALL10(hard_light), ALL10(overlay),
                               ALL10(soft_light), ALL10(hue),        ALL10(saturation), ALL10(color),
                               ALL10(luminosity), ALL10(colorize),   ALL10(psc),        ALL10(dye),
                               ALL10(gelcover),   ALL10(dissolve),   ALL10(zb)};
    unsigned state = 99;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (unsigned short op : {65535, 31000, 1}) {
        Opacity(op);
        for (size_t k = 0; k < std::size(all); ++k) {
            const bool premultiplied = k % 10 == 9;
            for (int i = 0; i < 100; ++i) {
                const unsigned d = next(), s = next();
                const unsigned r = Combine1(all[k], d, s);
                if (!premultiplied) {
                    ASSERT_EQ(r >> 24, d >> 24) << k;
                }
            }
            unsigned d = 0x12345678, s = 0;
            all[k](&d, &s, 0);
            all[k](&d, &s, -5);
            ASSERT_EQ(d, 0x12345678u) << k;
        }
    }
}

}  // namespace
