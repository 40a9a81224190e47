#include "core/pixel16.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using core_test::P16;


TEST(Pixel16Compositors, MixEnds) {
    const Pixel16 a = P16(1, 3, 4, 5), b = P16(0, 31, 0, 17);
    EXPECT_EQ(mix16(a, b, 65536), b);
    EXPECT_EQ(mix16(a, b, 65535), P16(1, 31, 0, 17));
    EXPECT_EQ(mix16(a, b, 0), a);
    EXPECT_EQ(mix_colors16(a, b, 65535), P16(0, 31, 0, 17));
}

TEST(Pixel16Compositors, FullOpacityFlatForms) {
    Pixel16 d = P16(1, 31, 31, 31);
    int cov = 32768;
    composite_flat_color16(0, 65536, &d, 0, &cov, 1);
    EXPECT_EQ(d, P16(1, 16, 16, 16));
    d = P16(0, 0, 0, 0);
    composite_flat_color16(0, 65536, &d, P16(0, 31, 31, 31), &cov, 1);
    EXPECT_EQ(d, P16(0, 15, 15, 15));
    unsigned char m = 255;
    d = P16(1, 1, 1, 1);
    composite_flat_color8_16(0, 65536, &d, P16(0, 9, 9, 9), &m, 1);
    EXPECT_EQ(d, P16(1, 9, 9, 9));
    m = 0;
    d = P16(1, 1, 1, 1);
    composite_flat_color8_inverse16(0, 65536, &d, P16(0, 9, 9, 9), &m, 1);
    EXPECT_EQ(d, P16(0, 9, 9, 9));
    Pixel16 row[3] = {P16(1, 1, 1, 1), P16(1, 1, 1, 1), P16(1, 1, 1, 1)};
    composite_overlay_flat_color16(0, 65536, row, P16(0, 2, 3, 4), 3);
    EXPECT_EQ(row[2], P16(0, 2, 3, 4));
}

TEST(Pixel16Compositors, MultiplyAndGating) {
    Pixel16 d = P16(0, 31, 31, 31), s = P16(1, 31, 31, 31);
    int cov = 65536;
    composite_scan16(6, 65536, &d, &s, &cov, 1);
    EXPECT_EQ(d, P16(1, 30, 30, 30));
    // Bit 15 clear in the source: nothing is drawn, in either mode and at any opacity.
    for (short mode : {short(0), short(6)})
        for (int op : {65536, 1000}) {
            Pixel16 dd = P16(1, 5, 5, 5), ss = P16(0, 31, 31, 31);
            composite_scan16_alpha(mode, op, &dd, &ss, 1);
            composite_scan16_flat_color(mode, op, &dd, &ss, 1, P16(1, 0, 0, 0));
            EXPECT_EQ(dd, P16(1, 5, 5, 5));
        }
    Pixel16 dd = P16(0, 5, 5, 5), ss = P16(1, 31, 31, 31);
    composite_scan16_alpha(0, 65536, &dd, &ss, 1);
    EXPECT_EQ(dd, ss);
}

TEST(Pixel16Compositors, WeightedFormsAndCoverageBit) {
    // Multiply below full weight keeps the destination's bit 15; at full weight the product is
    // stored whole with the source's (or the colour's) bit 15.
    struct Case {
        short mode;
        int opacity, coverage;
        Pixel16 d, s, want;
    } cases[] = {
        // Product of (20, 10, 31) and (31, 16, 8): (19, 5, 7); weight 32,768 goes half way, rounded.
        {6, 65536, 32768, P16(1, 20, 10, 31), P16(0, 31, 16, 8), P16(1, 20, 8, 19)},
        {6, 65536, 65536, P16(1, 20, 10, 31), P16(0, 31, 16, 8), P16(0, 19, 5, 7)},
        {6, 32768, 65536, P16(0, 20, 10, 31), P16(1, 31, 16, 8), P16(0, 20, 8, 19)},
        // Normal at another opacity: weight rule, then mix16 (15 * 16,384 + 16,384) >> 15 = 8.
        {0, 32768, 65536, P16(0, 0, 0, 0), P16(1, 15, 31, 1), P16(0, 8, 16, 1)},
        // Normal at full opacity: coverage 0 or below leaves the pixel, 65,536 stores it whole.
        {0, 65536, -5, P16(0, 3, 3, 3), P16(1, 31, 31, 31), P16(0, 3, 3, 3)},
        {0, 65536, 65537, P16(0, 3, 3, 3), P16(1, 31, 31, 31), P16(1, 31, 31, 31)},
    };
    for (const auto& c : cases) {
        Pixel16 d = c.d, s = c.s;
        int cov = c.coverage;
        composite_scan16(c.mode, c.opacity, &d, &s, &cov, 1);
        EXPECT_EQ(d, c.want) << c.mode << " " << c.opacity << " " << c.coverage;
        d = c.d;
        composite_flat_color16(c.mode, c.opacity, &d, c.s, &cov, 1);
        EXPECT_EQ(d, c.want) << c.mode << " " << c.opacity << " " << c.coverage;
    }
    // The gated forms weigh by the opacity; bit 15 of the product comes from the source or colour.
    Pixel16 d = P16(0, 20, 10, 31), s = P16(1, 31, 16, 8);
    composite_scan16_alpha(6, 65536, &d, &s, 1);
    EXPECT_EQ(d, P16(1, 19, 5, 7));
    d = P16(1, 20, 10, 31);
    composite_scan16_flat_color(6, 65536, &d, &s, 1, P16(0, 31, 16, 8));
    EXPECT_EQ(d, P16(0, 19, 5, 7));
    // Mask forms: mask 0 leaves the pixel at any opacity; mask 255 at full opacity stores the source.
    for (int op : {65536, 40000}) {
        Pixel16 dd = P16(0, 1, 2, 3), ss = P16(1, 30, 30, 30);
        unsigned char m = 0;
        composite_scan8_16(0, op, &dd, &ss, &m, 1);
        composite_flat_color8_16(0, op, &dd, ss, &m, 1);
        EXPECT_EQ(dd, P16(0, 1, 2, 3));
        m = 255;
        composite_flat_color8_inverse16(0, op, &dd, ss, &m, 1);
        EXPECT_EQ(dd, P16(0, 1, 2, 3));
    }
    Pixel16 dd = P16(0, 1, 2, 3), ss = P16(1, 30, 30, 30);
    unsigned char m = 255;
    composite_scan8_16(0, 65536, &dd, &ss, &m, 1);
    EXPECT_EQ(dd, ss);
}

TEST(Pixel16Compositors, OverlayMixMatchesPerPixelRuleAtEveryAlignment) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 400; ++trial) {
        const int offset = int(rng() % 9), n = int(rng() % 40);
        std::vector<Pixel16> row(64);
        for (auto& p : row) {
            const unsigned k = rng() % 4;
            p = k == 0 ? Pixel16(0) : k == 1 ? Pixel16(0xFFFF) : Pixel16(rng());
        }
        const Pixel16 colour = trial % 5 == 0 ? Pixel16(0x7FFF) : trial % 5 == 1 ? Pixel16(0) : Pixel16(rng());
        static const int edge[] = {1, 2, 3, 32768, 65534, 65535};
        const int op = trial % 2 ? edge[rng() % 6] : int(1 + rng() % 65535);
        std::vector<Pixel16> want = row;
        for (int i = offset; i < offset + n; ++i)
            want[i] = mix16(want[i], colour, op);
        composite_overlay_flat_color16(0, op, row.data() + offset, colour, short(n));
        ASSERT_EQ(row, want) << "trial " << trial;
    }
}

TEST(Pixel16Compositors, OtherModesDoNothing) {
    for (short mode : {short(1), short(5), short(7), short(17), short(-1)}) {
        Pixel16 d = P16(1, 5, 6, 7), s = P16(1, 31, 31, 31);
        int cov = 65536;
        unsigned char m = 255;
        composite_scan16(mode, 65536, &d, &s, &cov, 1);
        composite_scan8_16(mode, 65536, &d, &s, &m, 1);
        composite_overlay_flat_color16(mode, 65536, &d, s, 1);
        EXPECT_EQ(d, P16(1, 5, 6, 7));
    }
}

} // namespace
