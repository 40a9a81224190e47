// Colour quantisation: the histogram, the cut's palettes, the inverse table and error diffusion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "core/colour_quantize.h"

namespace {

QuantizeQD::ColorTable QuantTable(int n, uint16_t fill = 0x1234) {
    QuantizeQD::ColorTable t;
    t.entries.resize(size_t(n));
    for (int i = 0; i < n; ++i) t.entries[size_t(i)] = {uint16_t(i), fill, fill, fill};
    return t;
}
uint32_t QuantRgb(const QuantizeQD::ColorEntry& e) {
    return uint32_t(e.red >> 8) << 16 | uint32_t(e.green >> 8) << 8 | uint32_t(e.blue >> 8);
}
// The palette of a picture of the given pixels cut into n colours.
QuantizeQD::ColorTable QuantCut(const std::vector<uint32_t>& pixels, int n, int size = 256) {
    ColourQuantizer q;
    EXPECT_TRUE(q.init_quantize(5));
    q.add_popularity(pixels.data(), int(pixels.size()), 5);
    auto t = QuantTable(size);
    EXPECT_TRUE(q.do_median_cut(t, 0, n, 5));
    return t;
}

}  // namespace

// One colour gives one entry (black, white, or the centre of its cell); an empty histogram gives
// white when it may split and black when it may not; other entries keep what they held.
TEST(ColourQuantize, PalettesOfFewColours) {
    struct Case {
        const char* what;
        std::vector<uint32_t> pixels;
        int n;
        uint32_t entry0;
    };
    const Case cases[] = {
        {"black", std::vector<uint32_t>(50, 0x000000), 16, 0x000000},
        {"white", std::vector<uint32_t>(50, 0xFFFFFF), 16, 0xFFFFFF},
        {"red", std::vector<uint32_t>(50, 0xFF0000), 16, 0xFC0404},
        {"empty, may split", {}, 16, 0xFFFFFF},
        {"empty, one colour", {}, 1, 0x000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = QuantCut(c.pixels, c.n, 20);
        EXPECT_EQ(QuantRgb(t.entries[0]), c.entry0);
        EXPECT_EQ(t.entries[1].red, 0x1234) << "entries without a box keep their contents";
        EXPECT_EQ(t.entries[19].red, 0x1234);
    }
}

// Distinct colours each get an entry; with 256 entries the leaves fill 0..127, then 255 down.
TEST(ColourQuantize, LeavesFillTheTableFromBothEnds) {
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 200; ++i) {
        const uint32_t r = uint32_t(i % 6) * 40 + 20, g = uint32_t(i / 6 % 6) * 40 + 20, b = uint32_t(i / 36) * 40 + 20;
        pixels.insert(pixels.end(), 10, r << 16 | g << 8 | b);
    }
    const auto t = QuantCut(pixels, 256);
    std::set<uint32_t> got;
    for (int i = 0; i < 128; ++i) got.insert(QuantRgb(t.entries[size_t(i)]));
    for (int i = 255; i > 255 - 72; --i) got.insert(QuantRgb(t.entries[size_t(i)]));
    EXPECT_EQ(got.size(), 200u) << "every distinct colour is an entry of its own";
    for (int i = 128; i <= 255 - 72; ++i) EXPECT_EQ(t.entries[size_t(i)].red, 0x1234) << i;
    // Each colour's cell centre: levels 20, 60 ... fall in cells 2, 7 ... (centre 20, 60 ...).
    EXPECT_TRUE(got.count(0x141414));

    // Fewer entries than colours: as many distinct entries as asked for.
    const auto few = QuantCut(pixels, 16, 16);
    std::set<uint32_t> distinct;
    for (const auto& e : few.entries) distinct.insert(QuantRgb(e));
    EXPECT_EQ(distinct.size(), 16u);
}

// A counter stops at 65,535; the pixels it cannot count are not in the total.
TEST(ColourQuantize, CountersSaturate) {
    ColourQuantizer q;
    ASSERT_TRUE(q.init_quantize(5));
    std::vector<uint32_t> pixels(70000, 0x102030);
    q.add_popularity(pixels.data(), int(pixels.size()), 5);
    EXPECT_EQ(q.total_popularity(), 65535u);
    q.term_quantize();
    EXPECT_FALSE(q.has_histogram());
}

// The inverse table maps every cell to the nearest entry by steps between cells; two entries in
// one cell name each other and the earlier keeps the cell.
TEST(ColourQuantize, InverseTable) {
    QuantizeQD::ColorTable t = QuantTable(4, 0);
    auto set = [&](int i, int r, int g, int b) { t.entries[size_t(i)] = {uint16_t(i), uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)}; };
    set(0, 0, 0, 0);
    set(1, 255, 255, 255);
    set(2, 250, 250, 250);  // the same 5-bit cell as entry 1
    set(3, 255, 0, 0);
    QuantizeQD::ITab itab;
    ASSERT_TRUE(ColourQuantizer::compute_itable(t, itab, 5));
    auto at = [&](int r, int g, int b) { return itab.cells[size_t(r >> 3 << 10 | g >> 3 << 5 | b >> 3)]; };
    EXPECT_EQ(at(0, 0, 0), 0);
    EXPECT_EQ(at(255, 255, 255), 1);
    EXPECT_EQ(at(240, 10, 10), 3);
    EXPECT_EQ(at(20, 30, 10), 0);
    EXPECT_EQ(at(200, 220, 230), 1);
    EXPECT_EQ(itab.duplicates, 1);
    EXPECT_EQ(itab.shares[1], 2);
    EXPECT_EQ(itab.shares[2], 1);
    EXPECT_EQ(itab.shares[3], 3);
    EXPECT_EQ(itab.cells.size(), 32768u);
}

// Diffusion: refused below 4 bits; a mid grey between black and white comes out as a mix of
// both in about equal shares, while a dark grey stays black because each error is limited; a row
// longer than the set-up width has only that many indexes written.
TEST(ColourQuantize, ErrorDiffusion) {
    QuantizeQD::ColorTable t = QuantTable(2, 0);
    t.entries[1] = {1, 0xFF00, 0xFF00, 0xFF00};
    QuantizeQD::ITab coarse, fine;
    ASSERT_TRUE(ColourQuantizer::compute_itable(t, coarse, 3));
    ASSERT_TRUE(ColourQuantizer::compute_itable(t, fine, 5));
    ColourQuantizer q;
    EXPECT_FALSE(q.diffusion_setup(100, t, coarse));
    for (auto [grey, low, high] : {std::tuple{0x808080u, 1400, 2600}, std::tuple{0x202020u, 0, 0}}) {
        ASSERT_TRUE(q.diffusion_setup(100, t, fine));
        std::vector<uint32_t> row(120, grey);
        std::vector<uint8_t> out(120, 9);
        int ones = 0;
        for (int y = 0; y < 40; ++y) {
            q.diffusion_calc(row.data(), out.data(), 120);
            for (int x = 0; x < 100; ++x) ones += out[size_t(x)];
            EXPECT_EQ(out[100], 9);
        }
        EXPECT_GE(ones, low) << grey;
        EXPECT_LE(ones, high) << grey;
        q.diffusion_term();
    }
}
