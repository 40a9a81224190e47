#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/rect.h"
#include "platform/image_buffer.h"

using Vimbo::Tessary::Utility::ImageBuffer;
using Vimbo::Tessary::Utility::PixelBuffer;

namespace {

constexpr unsigned int kInk = 0x11223344u;
constexpr unsigned int kPaper = 0u;

// Which pixels of a 10 x 10 picture hold the ink, as a string of rows ("#" ink, "." paper).
std::string Picture(ImageBuffer const& b) {
    std::string s;
    for (unsigned long y = 0; y < b.getHeight(); ++y) {
        for (unsigned long x = 0; x < b.getWidth(); ++x) s += b.getSinglePixel(x, y) == kInk ? '#' : '.';
        s += '\n';
    }
    return s;
}

std::string Expected(unsigned long w, unsigned long h, std::function<bool(int, int)> inked) {
    std::string s;
    for (unsigned long y = 0; y < h; ++y) {
        for (unsigned long x = 0; x < w; ++x) s += inked(int(x), int(y)) ? '#' : '.';
        s += '\n';
    }
    return s;
}

struct DrawCase {
    const char* name;
    std::function<void(PixelBuffer&)> draw;
    std::function<bool(int, int)> inked;
};

TEST(PixelBufferDrawing, ClipsOrdersAndIncludesBothEnds) {
    const DrawCase cases[] = {
        {"fill", [](PixelBuffer& v) { v.fill(kInk); }, [](int, int) { return true; }},
        {"fillRect in order", [](PixelBuffer& v) { v.fillRect(1, 1, 3, 3, kInk); },
         [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3; }},
        {"fillRect reversed", [](PixelBuffer& v) { v.fillRect(3, 3, 1, 1, kInk); },
         [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3; }},
        {"fillRect before the origin", [](PixelBuffer& v) { v.fillRect(-5, -5, 0, 0, kInk); },
         [](int x, int y) { return x == 0 && y == 0; }},
        {"fillRect past the right edge", [](PixelBuffer& v) { v.fillRect(10, 0, 20, 5, kInk); },
         [](int, int) { return false; }},
        {"fillRect over everything", [](PixelBuffer& v) { v.fillRect(-32768, -32768, 32767, 32767, kInk); },
         [](int, int) { return true; }},
        {"fillRect one pixel", [](PixelBuffer& v) { v.fillRect(9, 9, 9, 9, kInk); },
         [](int x, int y) { return x == 9 && y == 9; }},
        {"fillRect Rect all zero", [](PixelBuffer& v) { v.fillRect(::Rect{0, 0, 0, 0}, kInk); },
         [](int x, int y) { return x == 0 && y == 0; }},
        {"fillRect Rect inclusive", [](PixelBuffer& v) { v.fillRect(::Rect{2, 1, 4, 5}, kInk); },
         [](int x, int y) { return x >= 1 && x <= 5 && y >= 2 && y <= 4; }},
        {"drawHLine whole row", [](PixelBuffer& v) { v.drawHLine(0, 9, 0, kInk); },
         [](int, int y) { return y == 0; }},
        {"drawHLine reversed and clipped", [](PixelBuffer& v) { v.drawHLine(20, 7, 4, kInk); },
         [](int x, int y) { return y == 4 && x >= 7; }},
        {"drawHLine below the view", [](PixelBuffer& v) { v.drawHLine(0, 9, 10, kInk); },
         [](int, int) { return false; }},
        {"drawVLine right of the view", [](PixelBuffer& v) { v.drawVLine(10, 0, 9, kInk); },
         [](int, int) { return false; }},
        {"drawVLine reversed", [](PixelBuffer& v) { v.drawVLine(2, 6, 3, kInk); },
         [](int x, int y) { return x == 2 && y >= 3 && y <= 6; }},
        {"drawRect border", [](PixelBuffer& v) { v.drawRect(0, 0, 9, 9, kInk); },
         [](int x, int y) { return x == 0 || y == 0 || x == 9 || y == 9; }},
        {"drawRect Rect", [](PixelBuffer& v) { v.drawRect(::Rect{1, 2, 4, 6}, kInk); },
         [](int x, int y) {
             return ((y == 1 || y == 4) && x >= 2 && x <= 6) || ((x == 2 || x == 6) && y >= 1 && y <= 4);
         }},
        {"drawRect partly outside", [](PixelBuffer& v) { v.drawRect(-3, 5, 12, 20, kInk); },
         [](int, int y) { return y == 5; }},
    };
    for (const DrawCase& c : cases) {
        ImageBuffer b;
        ASSERT_TRUE(b.makeSolidPicture(10, 10, kPaper));
        {
            PixelBuffer view = b.accessPixels();
            c.draw(view);
        }
        EXPECT_EQ(Picture(b), Expected(10, 10, c.inked)) << c.name;
    }
}

TEST(PixelBufferDrawing, BorderFrameColoursExactly36Pixels) {
    ImageBuffer b;
    b.makeSolidPicture(10, 10, kPaper);
    b.accessPixels().drawRect(0, 0, 9, 9, kInk);
    int inked = 0;
    for (unsigned long y = 0; y < 10; ++y)
        for (unsigned long x = 0; x < 10; ++x) inked += b.getSinglePixel(x, y) == kInk;
    EXPECT_EQ(inked, 36);
}

TEST(PixelBufferDrawing, RowsAreTheRealWidthApartOnNonSquarePictures) {
    ImageBuffer b;
    b.makeSolidPicture(7, 3, kPaper);
    b.accessPixels().fillRect(5, 1, 100, 1, kInk);
    EXPECT_EQ(Picture(b), ".......\n.....##\n.......\n");
}

TEST(PixelBufferDrawing, ViewsWithoutPixelsDrawNothing) {
    PixelBuffer none;
    none.fill(kInk);
    none.fillRect(0, 0, 5, 5, kInk);
    EXPECT_EQ(none.getPixels(), nullptr);
    EXPECT_EQ(none.getWidth(), 0u);

    ImageBuffer empty;
    PixelBuffer v = empty.accessPixels();
    v.fill(kInk);
    EXPECT_EQ(v.getWidth(), 0u);
}

TEST(PixelBufferLock, ViewsHoldTheLockWhileTheyLive) {
    ImageBuffer b;
    b.makeBlankPicture(4, 4);
    EXPECT_FALSE(b.locked());
    {
        PixelBuffer first = b.accessPixels();
        EXPECT_EQ(first.getOwner(), &b);
        EXPECT_EQ(first.getPixels(), b.getPixels());
        EXPECT_EQ(first.getWidth(), 4u);
        {
            PixelBuffer second(first);
            EXPECT_TRUE(b.locked());
        }
        EXPECT_TRUE(b.locked());
    }
    EXPECT_FALSE(b.locked());
}

TEST(PixelBufferLock, AssignmentMovesTheLockAndSelfAssignmentKeepsIt) {
    ImageBuffer a, b;
    a.makeBlankPicture(2, 2);
    b.makeBlankPicture(3, 3);
    PixelBuffer va = a.accessPixels();
    PixelBuffer& alias = va;
    va = alias;
    EXPECT_TRUE(a.locked());
    {
        PixelBuffer vb = b.accessPixels();
        va = vb;
        EXPECT_FALSE(a.locked());
        EXPECT_EQ(va.getWidth(), 3u);
    }
    EXPECT_TRUE(b.locked());  // va still holds it
    PixelBuffer empty;
    va = empty;
    EXPECT_FALSE(b.locked());
}

TEST(PixelBufferLock, SwapExchangesViewsWithoutCounting) {
    ImageBuffer a, b;
    a.makeBlankPicture(2, 2);
    b.makeBlankPicture(3, 3);
    {
        PixelBuffer va = a.accessPixels();
        PixelBuffer vb = b.accessPixels();
        va.swap(vb);
        EXPECT_EQ(va.getOwner(), &b);
        EXPECT_EQ(vb.getOwner(), &a);
        EXPECT_TRUE(a.locked());
        EXPECT_TRUE(b.locked());
    }
    EXPECT_FALSE(a.locked());
    EXPECT_FALSE(b.locked());
}

}  // namespace
