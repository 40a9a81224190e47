#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/image_effects.h"

namespace {

CGImage* Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    CGImage* image = CGImageCreateRGBA(w, h);
    for (size_t i = 0; i < image->rgba.size(); i += 4)
        image->rgba[i] = r, image->rgba[i + 1] = g, image->rgba[i + 2] = b, image->rgba[i + 3] = a;
    return image;
}

// Varied colour and alpha (no fully transparent pixel).
CGImage* Varied(int w, int h) {
    CGImage* image = CGImageCreateRGBA(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image->rgba.data() + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(x * 37), p[1] = uint8_t(y * 91), p[2] = uint8_t(x * y), p[3] = uint8_t(1 + (x * 13 + y * 7) % 255);
        }
    return image;
}

struct Spread {
    double mean = 0, deviation = 0;
};

// The alpha-weighted mean and standard deviation of the glow's columns, in the glow's
// coordinates (pixel index plus the image's origin).
Spread ColumnSpread(const CGImage* g, int origin) {
    double sum = 0, first = 0, second = 0;
    for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
            const double a = g->rgba[(size_t(y) * g->width + x) * 4 + 3];
            const double X = x + origin;
            sum += a, first += a * X, second += a * X * X;
        }
    Spread s;
    s.mean = first / sum;
    s.deviation = std::sqrt(second / sum - s.mean * s.mean);
    return s;
}

}  // namespace

TEST(ImageEffects, ColourMatrixEffects) {
    CGImage* image = Varied(9, 7);
    CGImage* same = CreateDisabledEffect(image, 1.0f);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->rgba, image->rgba);
    CGImage* half = CreateDisabledEffect(image, 0.5f);
    ASSERT_NE(half, nullptr);
    for (size_t i = 0; i < image->rgba.size(); i += 4) {
        EXPECT_NEAR(half->rgba[i + 3], image->rgba[i + 3] / 2.0, 1) << i;
        if (half->rgba[i + 3] >= 32) {  // colour unchanged where enough alpha is left to carry it
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(half->rgba[i + c], image->rgba[i + c], 4) << i;
        }
    }
    CGImage* plain = colorizeImage(0, 0, 0, image);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->rgba, image->rgba);
    CGImage* tinted = colorizeImage(10 / 255.0f, 1.0f, 0, image);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->rgba[4 * 2 + 0], std::min(255, image->rgba[4 * 2 + 0] + 10));
    EXPECT_EQ(tinted->rgba[4 * 2 + 1], 255);
    EXPECT_EQ(tinted->rgba[4 * 2 + 3], image->rgba[4 * 2 + 3]);
    for (CGImage* i : {same, half, plain, tinted}) CGImageRelease(i);

    // Null, empty or not-a-number input: null.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CGImage empty;
    EXPECT_EQ(CreateDisabledEffect(nullptr, 1), nullptr);
    EXPECT_EQ(CreateDisabledEffect(&empty, 1), nullptr);
    EXPECT_EQ(CreateDisabledEffect(image, nan), nullptr);
    EXPECT_EQ(colorizeImage(nan, 0, 0, image), nullptr);
    EXPECT_EQ(CreateHoverGlowEffect(nullptr), nullptr);
    EXPECT_EQ(glowImage(image, CIColor{nan, 0, 0, 1}, 1.1f, 3), nullptr);
    EXPECT_EQ(glowImage(image, kHoverGlowColour, nan, 3), nullptr);
    EXPECT_EQ(glowImage(image, kHoverGlowColour, 1.1f, nan), nullptr);
    EXPECT_EQ(glowImage(image, kHoverGlowColour, 1.1f, -1), nullptr);
    EXPECT_EQ(glowImage(image, kHoverGlowColour, 1e9f, 3), nullptr);  // an extent past any bitmap
    CGImageRelease(image);
}

TEST(ImageEffects, GlowsOfASquareAndOfALonePixel) {
    struct Case {
        CGImage* (*effect)(const CGImage*);
        float scale, radius;
        std::vector<int> inside;
    } cases[] = {
        {CreateHoverGlowEffect, kHoverGlowScale, kHoverGlowRadius, {255, 195, 38}},
        {CreateSelectedGlowEffect, kSelectedGlowScale, kSelectedGlowRadius, {64, 152, 247}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CGImage* square = Filled(64, 64, 255, 255, 255, 255);
        CGImage* g = c.effect(square);
        ASSERT_NE(g, nullptr);
        const int origin = glowImageOrigin(c.scale, c.radius);
        const int margin = static_cast<int>(std::ceil(3 * c.radius));
        // The whole moved and blurred extent: scale x (p + radius) from 0 to 64, grown by 3 radii.
        EXPECT_EQ(origin, static_cast<int>(std::floor(c.scale * c.radius)) - margin);
        const int end = static_cast<int>(std::ceil(c.scale * (64 + c.radius))) + margin;
        EXPECT_EQ(g->width, end - origin);
        EXPECT_EQ(g->height, end - origin);
        // Inside the moved square, beyond 3 radii from its edges: the full glow colour.
        const double lo = c.scale * c.radius + 3 * c.radius, hi = c.scale * (64 + c.radius) - 3 * c.radius;
        for (int y = static_cast<int>(std::ceil(lo)); y + 1 < hi; ++y)
            for (int x = static_cast<int>(std::ceil(lo)); x + 1 < hi; ++x) {
                const uint8_t* p = g->rgba.data() + (size_t(y - origin) * g->width + size_t(x - origin)) * 4;
                ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                          (std::vector<int>{c.inside[0], c.inside[1], c.inside[2], 255}))
                    << x << "," << y;
            }
        // Nothing at the corners of the extent.
        EXPECT_EQ(g->rgba[3], 0);
        CGImageRelease(g);
        CGImageRelease(square);

        for (int p : {0, 10, 31}) {
            // A lone pixel in each row (a column: a lone pixel's own glow is too faint for 8-bit
            // alpha to show its tails).
            CGImage* dot = Filled(32, 32, 0, 0, 0, 0);
            for (int y = 0; y < 32; ++y) {
                uint8_t* px = dot->rgba.data() + (size_t(y) * 32 + p) * 4;
                px[0] = px[1] = px[2] = px[3] = 255;
            }
            CGImage* glow = c.effect(dot);
            ASSERT_NE(glow, nullptr);
            const Spread s = ColumnSpread(glow, origin);
            EXPECT_NEAR(s.mean, c.scale * (p + c.radius), 0.5) << p;
            EXPECT_NEAR(s.deviation, c.radius, 0.1 * c.radius) << p;
            CGImageRelease(glow);
            CGImageRelease(dot);
        }
    }
}

// Glows of different sizes one after another reuse the buffers of earlier ones: every glow is the
// glow its icon gets first, whatever came before it (a buffer reused without clearing, or one
// taken too small, would show here).
TEST(ImageEffects, GlowsInAnyOrderAreTheGlowsMadeFirst) {
    std::vector<CGImage*> icons = {Varied(40, 30), Varied(200, 160), Filled(7, 90, 10, 200, 30, 255), Varied(64, 64)};
    std::vector<std::vector<uint8_t>> first;
    for (CGImage* icon : icons) {
        CGImage* g = CreateHoverGlowEffect(icon);
        ASSERT_NE(g, nullptr);
        first.push_back(g->rgba);
        CGImageRelease(g);
    }
    for (int round = 0; round < 2; ++round)
        for (size_t k = icons.size(); k-- > 0;) {
            SCOPED_TRACE(k);
            CGImage* g = CreateHoverGlowEffect(icons[k]);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->rgba, first[k]);
            CGImageRelease(g);
        }
    for (CGImage* icon : icons) CGImageRelease(icon);
}
