#include "core/pixel16.h"

#include <gtest/gtest.h>

namespace {

constexpr Pixel16 P16(unsigned cov, unsigned r, unsigned g, unsigned b) {
    return Pixel16((cov << 15) | (r << 10) | (g << 5) | b);
}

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
