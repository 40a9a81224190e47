#include <gtest/gtest.h>

#include "engine/color_converter.h"

namespace {

TEST(ColorConverter, TablesHoldTheirPinnedEntries) {
    ColorConverter::Initialize();
    const int16_t* atab = ColorConverter::m_atab;
    const uint8_t* dtab = ColorConverter::m_dtab;
    ASSERT_NE(atab, nullptr);
    ASSERT_NE(dtab, nullptr);
    struct { int c; int density; } densities[] = {{0, 1023}, {1, 821}, {2, 719}, {64, 205}, {128, 102}, {255, 0}};
    for (auto d : densities) EXPECT_EQ(atab[d.c], d.density) << "atab[" << d.c << "]";
    struct { int d; int c; } channels[] = {{0, 255}, {102, 128}, {2 * 102, 64}, {821, 1}, {924, 1}, {925, 0}};
    for (auto c : channels) EXPECT_EQ(dtab[c.d], c.c) << "dtab[" << c.d << "]";
    for (int d = 925; d < ColorConverter::kDensityEntries; ++d) ASSERT_EQ(dtab[d], 0) << d;
    // Round trips are exact but for a few values near white, which come back one lower.
    for (int c : {1, 2, 10, 50, 100, 128, 200, 255}) EXPECT_EQ(dtab[atab[c]], c);
    EXPECT_EQ(dtab[atab[254]], 253);
}

TEST(ColorConverter, ASecondInitializeKeepsTheTables) {
    ColorConverter::Initialize();
    int16_t* atab = ColorConverter::m_atab;
    uint8_t* dtab = ColorConverter::m_dtab;
    ColorConverter::Initialize();
    EXPECT_EQ(ColorConverter::m_atab, atab);
    EXPECT_EQ(ColorConverter::m_dtab, dtab);
    EXPECT_EQ(atab[128], 102);
}

}  // namespace
