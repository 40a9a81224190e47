#include "core/aaline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Canvas {
    std::vector<CPixel> px;
    CPicture pic;
    CRect clip;
    CAALine line;
    Canvas(int w, int h, CPixel fill) : px(size_t(w) * h, fill) {
        TKVPixelBucket b{};
        b.baseAddress = reinterpret_cast<char*>(px.data());
        b.rowBytes = w * 4;
        b.width = w;
        b.height = h;
        b.depth = b.storedDepth = 32;
        b.bytesPerPixel = 4;
        b.topDown = 1;
        b.valid = 1;
        pic = CPicture(&b);
        clip = CRect(0, 0, h, w);
        line.clip = &clip;
        line.target = &pic;
    }
    CPixel at(int x, int y) const { return px[size_t(y) * pic.width + x]; }
};

TEST(AALine, HorizontalSegmentCoversItsRowExactly) {
    Canvas c(32, 12, 0x7F000000u);
    c.line.LineTo(10, 5, 20, 5, 65536, 0x00FFFFFFu);
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(c.at(x, 5), (x >= 10 && x < 20) ? 0x7FFFFFFFu : 0x7F000000u) << x;
        EXPECT_EQ(c.at(x, 4), 0x7F000000u);
        EXPECT_EQ(c.at(x, 6), 0x7F000000u);
    }
}

TEST(AALine, HalfStrengthBlendsHalfCoverage) {
    Canvas c(32, 12, 0);
    c.line.LineTo(10, 5, 20, 5, 32768, 0x00FF0000u);
    // Coverage 128: k = 128 * 257 = 32,896; (32,896 * 255 + 32,768) >> 16 = 128.
    EXPECT_EQ(c.at(15, 5), 0x00800000u);
}

TEST(AALine, StrengthAboveOneIsFullCoverage) {
    Canvas full(16, 16, 0), strong(16, 16, 0);
    full.line.LineTo(1.3f, 2.2f, 12.7f, 9.1f, 65536, 0x00FFFFFFu);
    strong.line.LineTo(1.3f, 2.2f, 12.7f, 9.1f, 1e12f, 0x00FFFFFFu);
    EXPECT_EQ(strong.px, full.px);
    // A coordinate that is not a number draws nothing.
    Canvas c(8, 8, 0);
    const auto before = c.px;
    c.line.LineTo(1, std::nanf(""), 6, 2, 65536, 0xFFFFFF);
    c.line.LineTo(std::nanf(""), 1, 2, 6, 65536, 0xFFFFFF);
    EXPECT_EQ(c.px, before);
}

TEST(AALine, NothingWithoutTargetOrStrengthOrWhenFarOutside) {
    Canvas c(16, 16, 0);
    const auto before = c.px;
    c.line.LineTo(-10, 3, -5, 8, 65536, 0xFFFFFF);
    c.line.LineTo(1, 1, 9, 3, 0, 0xFFFFFF);
    c.line.target = nullptr;
    c.line.LineTo(1, 1, 9, 3, 65536, 0xFFFFFF);
    EXPECT_EQ(c.px, before);
    float x0 = -10, y0 = 3, t0 = 0, x1 = -5, y1 = 8, t1 = 1;
    EXPECT_FALSE(c.line.Clip(x0, y0, t0, x1, y1, t1));
}

TEST(AALine, ClipMovesEndpointsAndParameters) {
    Canvas c(16, 16, 0);
    float x0 = -8, y0 = 4, t0 = 0, x1 = 8, y1 = 4, t1 = 1;
    ASSERT_TRUE(c.line.Clip(x0, y0, t0, x1, y1, t1));
    EXPECT_FLOAT_EQ(x0, -2.0f);
    EXPECT_FLOAT_EQ(t0, 6.0f / 16.0f);
    EXPECT_FLOAT_EQ(x1, 8.0f);
}

TEST(AALine, TransparencyNeverChangesAndClipHolds) {
    Canvas c(20, 20, 0x33000000u);
    c.clip = CRect(2, 2, 15, 15); // top, left, bottom, right
    for (int i = 0; i < 40; ++i) {
        const float a = i * 0.157f;
        c.line.LineTo(10, 10, 10 + 14 * std::cos(a), 10 + 14 * std::sin(a), 65536, 0x00FFFFFFu);
    }
    bool touched = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(c.at(x, y) >> 24, 0x33u);
            const bool inClip = x >= 2 && x < 15 && y >= 2 && y < 15;
            if (!inClip) {
                EXPECT_EQ(c.at(x, y), 0x33000000u) << x << "," << y;
            }
            touched |= c.at(x, y) != 0x33000000u;
        }
    EXPECT_TRUE(touched);
}

TEST(AALine, ClipLargerThanTargetStaysInsideTheBuffer) {
    Canvas c(8, 8, 0);
    c.clip = CRect(-50, -50, 50, 50);
    c.line.LineTo(-20, 3, 30, 4, 65536, 0xFFFFFF);
    c.line.LineTo(3, -20, 4, 30, 65536, 0xFFFFFF);
    EXPECT_NE(c.at(0, 3), 0u);
}

TEST(AALine, ShortSegmentInOneColumnGetsBothEnds) {
    Canvas c(8, 4, 0);
    c.line.LineTo(0.25f, 0, 0.75f, 0, 65536, 0x0000FF);
    // Starting end joined with f = 192: d = 192, g = (65,536 / 192) * 192 / 256 = 255, c = 255;
    // then the other end scaled plainly: 255 * 192 / 256 = 191, blended as 191 * 257.
    EXPECT_EQ(c.at(0, 0) & 0xFF, 191u);
    EXPECT_EQ(c.at(1, 0), 0u);
}

} // namespace
