#include "morvane/wet_paint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "morvane/mixing_tables.h"

namespace {

int red(uint32_t w) { return static_cast<int>(w >> 16 & 0xFF); }
int green(uint32_t w) { return static_cast<int>(w >> 8 & 0xFF); }

// Canvas rows: no paint changes nothing, paint darkens subtractively (white paint is invisible,
// paint over white shows itself), the selection byte stays, and the wet row is left as it was.
TEST(MorvaneWetPaint, CanvasRowTakesPaintSubtractively) {
    std::vector<uint32_t> row = {0x80FFFFFF, 0x40FFFFFF, 0xFF808080, 0x00FFFFFF};
    const std::vector<uint32_t> wet = {0, 0x41FF8040, 0x41FFFFFF, 0x41000000};
    std::vector<uint32_t> wet_copy = wet;
    Morvane::applyWetPaint(row.data(), wet_copy.data(), 4, 0.0f);
    EXPECT_EQ(row[0], 0x80FFFFFFu);
    EXPECT_EQ(row[1], 0x40FF8040u);  // paint over white is the paint
    EXPECT_EQ(row[2], 0xFF808080u);  // white paint leaves grey alone
    EXPECT_EQ(row[3], 0x00000000u);  // black paint makes black
    EXPECT_EQ(wet_copy, wet);
    // Two layers of the same paint are darker than one: absorptions add.
    std::vector<uint32_t> twice = {0xFF808080};
    const uint32_t grey = 0x41808080;
    Morvane::applyWetPaint(twice.data(), &grey, 1, 0.0f);
    const short* abs = Morvane::getAbsorptionTable();
    EXPECT_EQ(red(twice[0]), Morvane::getDensityTable()[2 * abs[0x80]]);
}

// The amount deepens the fringe only where the paint ends; inside a flat wash and at amount 0
// every pixel gets the same colour.
TEST(MorvaneWetPaint, AmountDarkensTheFringeOnly) {
    const std::vector<uint32_t> wet = {0, 0x41A0A0A0, 0x41A0A0A0, 0x41A0A0A0, 0};
    std::vector<uint32_t> flat(5, 0xFFFFFFFF), fringe(5, 0xFFFFFFFF);
    Morvane::applyWetPaint(flat.data(), wet.data(), 5, 0.0f);
    Morvane::applyWetPaint(fringe.data(), wet.data(), 5, 1.0f);
    EXPECT_EQ(flat[1], flat[2]);
    EXPECT_EQ(flat[2], fringe[2]);  // inside the wash
    EXPECT_LT(green(fringe[1]), green(flat[1]));
    EXPECT_LT(green(fringe[3]), green(flat[3]));
    EXPECT_EQ(fringe[0], 0xFFFFFFFFu);
}

// Layer rows keep what the pixel shows over white, and paint never makes a pixel clearer.
TEST(MorvaneWetPaint, LayerRowShowsPaintOverWhite) {
    struct Case {
        uint32_t pixel, wet, expected;
    } cases[] = {
        {0xFF000000, 0x41FF8040, 0x40FF5500},  // clear pixel: the paint, as opaque as it needs
        {0xFF000000, 0x41FFFFFF, 0xFF000000},  // white paint on a clear pixel: still clear
        {0x00808080, 0x41FFFFFF, 0x00808080},  // opaque grey stays opaque
        {0x12345678, 0, 0x12345678},           // no paint
    };
    for (const Case& c : cases) {
        uint32_t px = c.pixel;
        Morvane::applyWetPaintLayer(&px, &c.wet, 1, 1.0f);
        EXPECT_EQ(px, c.expected) << std::hex << c.pixel << " " << c.wet;
    }
    // Light paint on a clear pixel leaves it partly clear, showing the paint over white.
    uint32_t px = 0xFF000000;
    const uint32_t light = 0x41FFC0C0;
    Morvane::applyWetPaintLayer(&px, &light, 1, 0.0f);
    const int t = static_cast<int>(px >> 24);
    EXPECT_EQ(t, 0xC0);
    EXPECT_EQ(t + (red(px) * (255 - t) + 127) / 255, 0xFF);
}

}  // namespace
