#include "morvane/mixing_tables.h"

#include <gtest/gtest.h>

#include "core/brush_state.h"
#include "core/color_math.h"

namespace {

TEST(MorvaneMixingTables, AbsorptionIsADensityAndDensityInvertsIt) {
  const short* abs = Morvane::getAbsorptionTable();
  const unsigned char* den = Morvane::getDensityTable();
  ASSERT_NE(abs, nullptr);
  ASSERT_NE(den, nullptr);
  EXPECT_EQ(abs[255], 0);  // white absorbs nothing
  EXPECT_EQ(abs[0], Morvane::kMaxAbsorption);
  for (int v = 0; v < 256; ++v) {
    EXPECT_GE(abs[v], 0) << v;
    EXPECT_LE(abs[v], Morvane::kMaxAbsorption) << v;
    if (v > 0) {
      EXPECT_LT(abs[v], abs[v - 1]) << v;  // strictly darker, strictly more
    }
    EXPECT_EQ(den[abs[v]], v) << v;
  }
  EXPECT_EQ(den[Morvane::kDensityTableSize - 1], 0);
  // Densities only fall as absorption grows (the inverse of a falling function), to a unit.
  for (int s = 1; s < Morvane::kDensityTableSize; ++s) EXPECT_LE(den[s], den[s - 1] + 1) << s;
}

TEST(MorvaneMixingTables, SubtractiveMixesThroughTheCore) {
  BrushStateRec state;
  BrushStateRec* saved = pBSR;
  pBSR = &state;
  Morvane::InstallColorMixTables();
  ASSERT_TRUE(load_colormix_tables());
  EXPECT_EQ(state.absorption_table, Morvane::getAbsorptionTable());
  EXPECT_EQ(state.density_table, Morvane::getDensityTable());

  const unsigned white = 0x00FFFFFF, cyan = 0x0000FFFF, yellow = 0x00FFFF00;
  // Mixing with white changes nothing; cyan and yellow pigments make green.
  EXPECT_EQ(colormix1(cyan, white, 65535), cyan);
  EXPECT_EQ(colormix3(0x00336699, white, 65535), 0x00336699u);
  EXPECT_EQ(colormix1(cyan, yellow, 65535), 0x0000FF00u);
  // A weak mix with black darkens without reaching black; the strong mix goes further.
  const unsigned weak = colormix1(0x00808080, 0x00000000, 8192);
  const unsigned strong = colormix3(0x00808080, 0x00000000, 8192);
  EXPECT_LT(weak & 0xFF, 0x80u);
  EXPECT_LT(strong & 0xFF, weak & 0xFF);
  // Every pair of channel values at the strongest weight stays inside the density table
  // (the sanitizer build would catch a read past its end).
  for (unsigned x = 0; x < 256; x += 5)
    for (unsigned y = 0; y < 256; y += 3) (void)colormix3(x, y, 65535);
  EXPECT_EQ(colormix3(0, 0, 65535), 0u);

  pBSR = saved;
  SetColorMixTableProvider({nullptr, nullptr});
}

}  // namespace
