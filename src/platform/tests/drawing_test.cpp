#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/color_value.h"
#include "platform/drawing.h"

using Vimbo::Tessary::Utility::Color;
namespace Ut = Vimbo::Tessary::Utility;

namespace {

// A layout-2 context with its buffer, released together.
struct Bitmap {
    Bitmap(int w, int h) : width(w), height(h) { context = CreateBitmapContext(w, h, &pixels); }
    ~Bitmap() {
        CGContextRelease(context);
        std::free(pixels);
    }
    // The four bytes of the pixel in column x of row y counted from the top of the buffer.
    std::vector<int> at(int x, int y) const {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int alpha(int x, int y) const { return pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    std::vector<unsigned char> bytes() const { return {pixels, pixels + static_cast<size_t>(width) * height * 4}; }
    int width, height;
    unsigned char* pixels = nullptr;
    CGContext* context = nullptr;
};

}  // namespace

TEST(Drawing, BitmapContextsStartZeroedAndKeepTheirLayouts) {
    Bitmap b(5, 3);
    ASSERT_NE(b.context, nullptr);
    EXPECT_EQ(b.bytes(), std::vector<unsigned char>(5 * 3 * 4, 0));
    EXPECT_EQ(CGBitmapContextGetData(b.context), b.pixels);
    // Layout 2: alpha, red, green, blue, premultiplied.
    CGContextSetRGBFillColor(b.context, 10 / 255.0f, 200 / 255.0f, 255 / 255.0f, 1);
    CGContextFillRect(b.context, CGRectMake(0, 0, 5, 3));
    EXPECT_EQ(b.at(4, 2), (std::vector<int>{255, 10, 200, 255}));
    CGContextSetRGBFillColor(b.context, 1, 0, 0, 0.5f);
    CGContextClearRect(b.context, CGRectMake(0, 0, 5, 3));
    CGContextFillRect(b.context, CGRectMake(0, 0, 5, 3));
    const std::vector<int> half = b.at(0, 0);
    EXPECT_NEAR(half[0], 128, 1);
    EXPECT_EQ(half[1], half[0]);  // premultiplied: red equals alpha
    EXPECT_EQ(half[2], 0);

    // Layout 5: red, green, blue, one unused byte.
    CGImage* image = CGImageCreateRGBA(4, 2);
    int size = 0;
    CGContext* argb = CreateARGBBitmapContext(image, size);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(size, 4 * 2 * 4);
    CGContextSetRGBFillColor(argb, 10 / 255.0f, 200 / 255.0f, 255 / 255.0f, 1);
    CGContextFillRect(argb, CGRectMake(0, 0, 4, 2));
    auto* raw = static_cast<unsigned char*>(CGBitmapContextGetData(argb));
    EXPECT_EQ((std::vector<int>{raw[0], raw[1], raw[2], raw[3]}), (std::vector<int>{10, 200, 255, 0}));
    CGContextRelease(argb);
    std::free(raw);
    CGImageRelease(image);
}

TEST(Drawing, BadBitmapSizesAllocateNothing) {
    struct Case {
        int w, h;
    } cases[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {INT_MAX, 2}, {2, INT_MAX}, {INT_MAX, INT_MAX}, {40000, 1}};
    for (const Case& c : cases) {
        unsigned char* pixels = reinterpret_cast<unsigned char*>(0x1);  // must stay untouched
        EXPECT_EQ(CreateBitmapContext(c.w, c.h, &pixels), nullptr) << c.w << " x " << c.h;
        EXPECT_EQ(pixels, reinterpret_cast<unsigned char*>(0x1));
    }
    EXPECT_EQ(CreateBitmapContext(2, 2, nullptr), nullptr);
    int size = 7;
    EXPECT_EQ(CreateARGBBitmapContext(nullptr, size), nullptr);
    EXPECT_EQ(size, 7);
    unsigned char bytes[16];
    EXPECT_EQ(CGBitmapContextCreate(bytes, 2, 2, 8, 8, 1), nullptr);  // a layout we do not draw
    EXPECT_EQ(CGBitmapContextCreate(bytes, 2, 2, 8, 4, 2), nullptr);  // rows too short
}

TEST(Drawing, ImagesDrawWithTheirTopRowUpAndComeBackStraight) {
    CGImage* image = CGImageCreateRGBA(2, 2);
    const uint8_t px[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 128}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) image->rgba[size_t(i) * 4 + c] = px[i][c];
    Bitmap b(2, 2);
    CGContextDrawImage(b.context, CGRectMake(0, 0, 2, 2), image);
    EXPECT_EQ(b.at(0, 0), (std::vector<int>{255, 255, 0, 0}));  // the image's top row at the top
    CGImage* back = CGBitmapContextCreateImage(b.context);
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(back->rgba[size_t(i) * 4 + c], px[i][c]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back->rgba[12 + c], px[3][c], 2);  // through premultiplication
    EXPECT_EQ(back->rgba[15], 128);
    CGImage* faded = CreateWithPremultipliedAlpha(image, 0.5f);
    ASSERT_NE(faded, nullptr);
    EXPECT_NEAR(faded->rgba[3], 128, 1);
    EXPECT_EQ(faded->rgba[0], 255);
    EXPECT_EQ(CreateWithPremultipliedAlpha(nullptr, 1), nullptr);
    CGImageRelease(faded);
    CGImageRelease(back);
    CGImageRelease(image);
}

TEST(Drawing, RoundedRectangles) {
    // Oval side 0: exactly the rectangle.
    for (auto ovals : {std::pair{0.0f, 6.0f}, std::pair{6.0f, 0.0f}}) {
        Bitmap b(20, 20);
        CGContextSetRGBFillColor(b.context, 1, 1, 1, 1);
        addRoundedRectToPath(b.context, CGRectMake(2, 3, 10, 12), ovals.first, ovals.second);
        CGContextFillPath(b.context);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // Bottom-left origin: rows 3..14 from the bottom are rows 5..16 from the top.
                const bool inside = x >= 2 && x < 12 && y >= 5 && y < 17;
                ASSERT_EQ(b.alpha(x, y), inside ? 255 : 0) << x << "," << y;
            }
    }
    // Corners 16 across and 8 high on a 40 x 30 rectangle at (0, 0).
    Bitmap b(40, 30);
    CGContextSetRGBFillColor(b.context, 1, 1, 1, 1);
    addRoundedRectToPath(b.context, CGRectMake(0, 0, 40, 30), 16, 8);
    CGContextFillPath(b.context);
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}}) EXPECT_EQ(b.alpha(x, y), 0) << x << "," << y;
    for (auto [x, y] : {std::pair{20, 0}, {20, 29}, {0, 15}, {39, 15}}) EXPECT_EQ(b.alpha(x, y), 255) << x << "," << y;
    // The top edge is straight from 16 to 24 and the side from 8 to 22: the corner ends there.
    EXPECT_LT(b.alpha(8, 0), 255);
    EXPECT_EQ(b.alpha(16, 0), 255);
    EXPECT_LT(b.alpha(0, 4), 255);
    EXPECT_EQ(b.alpha(0, 8), 255);

    // Negative and non-finite sizes: no crash; non-finite adds nothing, negative ovals mirror
    // twice into the same shape.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto [w, h] : {std::pair{nan, 4.0f}, {4.0f, inf}, {-inf, -inf}}) {
        Bitmap n(10, 10);
        addRoundedRectToPath(n.context, CGRectMake(0, 0, 10, 10), w, h);
        CGContextFillPath(n.context);
        EXPECT_EQ(n.bytes(), std::vector<unsigned char>(400, 0));
    }
    Bitmap neg(40, 30);
    CGContextSetRGBFillColor(neg.context, 1, 1, 1, 1);
    addRoundedRectToPath(neg.context, CGRectMake(0, 0, 40, 30), -16, -8);
    CGContextFillPath(neg.context);
    {
        const auto x = neg.bytes(), y = b.bytes();
        int worst = 0;
        for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
        EXPECT_LE(worst, 4);  // the same shape, up to the curves' antialiasing in a mirrored space
    }
    Bitmap back(20, 20);
    addRoundedRectToPath(back.context, CGRectMake(15, 15, -10, -10), 4, 4);
    CGContextFillPath(back.context);
    addRoundedRectToPath(back.context, CGRectMake(0, 0, std::numeric_limits<double>::quiet_NaN(), 5), 4, 4);
    CGContextFillPath(back.context);
    // The context still draws afterwards.
    CGContextSetRGBFillColor(back.context, 0, 0, 0, 1);
    CGContextFillRect(back.context, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(back.alpha(10, 10), 255);
}

TEST(Drawing, GradientEndsAndStripsMatchTheDirectDraw) {
    const Color black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), blue(0, 0, 255);
    const int W = 8, H = 1000;
    Bitmap direct(W, H);
    DrawGradient(direct.context, red, blue, Ut::Point{0, 0}, Ut::Point{0, H});
    // First colour at the start (the bottom row), second at the end (the top row).
    EXPECT_EQ(direct.at(3, H - 1), (std::vector<int>{255, 255, 0, 0}));
    EXPECT_EQ(direct.at(3, 0), (std::vector<int>{255, 0, 0, 255}));

    // The extent drawn as strips, in any order and any heights, equals one direct draw.
    Bitmap whole(W, H), strips(W, H);
    const Ut::Rect extent{0, 100, W, 800};
    DrawGradient(whole.context, black, white, extent, extent);
    const int cuts[] = {100, 130, 131, 400, 777, 900};
    for (int i = 4; i >= 0; --i)
        DrawGradient(strips.context, black, white, Ut::Rect{0, cuts[i], W, cuts[i + 1] - cuts[i]}, extent);
    EXPECT_EQ(strips.bytes(), whole.bytes());
    // Nothing outside the extent; exact colours at its ends.
    EXPECT_EQ(whole.at(0, H - 1 - 99), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(whole.at(0, H - 1 - 100), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(whole.at(0, H - 1 - 899), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(whole.at(0, H - 1 - 900), (std::vector<int>{0, 0, 0, 0}));
    // An off-centre strip shows its own part of the gradient, not a mirrored one.
    Bitmap strip(W, H);
    DrawGradient(strip.context, black, white, Ut::Rect{0, 150, W, 20}, extent);
    EXPECT_EQ(strip.at(0, H - 1 - 160), whole.at(0, H - 1 - 160));
    EXPECT_EQ(strip.at(0, H - 1 - 149), (std::vector<int>{0, 0, 0, 0}));

    CGGradient* g = CreateGradient(Color(128, 1, 2, 3), white);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->components[0][3], 128 / 255.0f);
    EXPECT_FLOAT_EQ(g->components[0][2], 3 / 255.0f);
    CGGradientRelease(g);
}
