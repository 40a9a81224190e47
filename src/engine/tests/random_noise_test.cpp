#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "engine/random_data.h"

using Vimbo::Tessary::BrushEngine::Noise;
using Vimbo::Tessary::BrushEngine::PerlinNoise;
using Vimbo::Tessary::BrushEngine::SimplexNoise;

namespace {

// Builds a table while the run time reports `threads` threads.
std::vector<long> cursor_starts(int threads) {
  int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  BERandomData table(false);
  omp_set_num_threads(saved);
  std::vector<long> starts;
  for (int t = 0; t < table.n_cursors; ++t) starts.push_back(table.cursors[t] - table.airrand);
  return starts;
}

}  // namespace

TEST(BERandomData, CursorsStartSpreadOverTheTable) {
  EXPECT_EQ(cursor_starts(4), (std::vector<long>{0, 47, 94, 141}));
  EXPECT_EQ(cursor_starts(1), (std::vector<long>{0}));
  std::vector<long> many = cursor_starts(200);
  ASSERT_EQ(many.size(), 200u);
  for (long s : many) EXPECT_EQ(s, 0);
}

TEST(BERandomData, RestrictedRangeAndGuardCopies) {
  BERandomData table(false);
  table.Reset(424242);
  for (int i = 0; i < BERandomData::kRegular; ++i) {
    EXPECT_GE(table.airrand[i], 5461);
    EXPECT_LE(table.airrand[i], 27306);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table.airrand[191 + i], table.airrand[i]);
  EXPECT_EQ(table.airrand_end, table.airrand + 191);
}

TEST(BERandomData, SameSeedSameTable) {
  BERandomData a(true), b(true);
  a.Reset(777);
  b.Reset(777);
  for (int i = 0; i < BERandomData::kEntries; ++i) EXPECT_EQ(a.airrand[i], b.airrand[i]);
  std::vector<int32_t> first(a.airrand, a.airrand + 191);
  a.Reset(777);
  EXPECT_EQ(std::vector<int32_t>(a.airrand, a.airrand + 191), first);
  a.Reset(778);
  EXPECT_NE(std::vector<int32_t>(a.airrand, a.airrand + 191), first);
}

TEST(BERandomData, ReadersRunTheCycleOf191Values) {
  BERandomData table(false);
  for (int i = 0; i < BERandomData::kEntries; ++i) table.airrand[i] = i;
  table.cursors[0] = table.airrand + 189;
  EXPECT_EQ(table.Get(0), 189);
  EXPECT_EQ(table.Get(0), 190);
  EXPECT_EQ(table.Get(0), 0);

  BERandomDataQuick quick;
  table.cursors[0] = table.airrand + 189;
  table.init_airrand_quick(0, quick);
  int32_t four[4];
  quick.Get_XMM(four);  // through the guard copies
  EXPECT_EQ(four[0], 189);
  EXPECT_EQ(four[3], 192);
  EXPECT_EQ(quick.cursor - quick.table, 2);  // four on along the 191-value cycle
  EXPECT_EQ(quick.Get(), 2);
  table.end_airrand_quick(0, quick);
  EXPECT_EQ(table.cursors[0], table.airrand + 3);
}

TEST(Noise, TablesAreTheReferencePermutationWrittenTwice) {
  EXPECT_EQ(Noise::Permutations[0], 151);
  EXPECT_EQ(Noise::Permutations[5], 15);
  EXPECT_EQ(Noise::Permutations[256], 151);
  EXPECT_EQ(Noise::PermutationsMod16[0], 151 % 16);
  EXPECT_EQ(Noise::Gradients[15][1], -1);
  EXPECT_FLOAT_EQ(SimplexNoise::F2, 0.36602542f);
  EXPECT_FLOAT_EQ(SimplexNoise::G2, 0.21132487f);
}

TEST(Noise, PerlinIsZeroOnTheLatticeAndRepeatsEvery256) {
  for (float x : {-3.0f, -1.0f, 0.0f, 2.0f, 255.0f})
    for (float y : {-2.0f, 0.0f, 7.0f}) {
      EXPECT_EQ(PerlinNoise::Noise(x, y), 0.0f);
      EXPECT_EQ(PerlinNoise::Noise(x, y, -5.0f), 0.0f);
    }
  bool some_nonzero = false;
  for (float x : {0.3f, 1.7f, 12.25f, -4.6f}) {
    float v = PerlinNoise::Noise(x, 0.4f, 2.2f);
    some_nonzero |= v != 0.0f;
    EXPECT_NEAR(PerlinNoise::Noise(x + 256.0f, 0.4f, 2.2f), v, 1e-4f);
    EXPECT_NEAR(PerlinNoise::Noise(x, 0.4f + 256.0f), PerlinNoise::Noise(x, 0.4f), 1e-4f);
    EXPECT_LE(std::fabs(v), 1.5f);
  }
  EXPECT_TRUE(some_nonzero);
}

TEST(Noise, OctaveSumsClampThePersistence) {
  const float x = 3.3f, y = 1.9f, z = 0.7f;
  for (float p : {0.0f, 0.5f, 1.0f, 3.0f}) {
    EXPECT_FLOAT_EQ(PerlinNoise::Noise(1, p, x, y), PerlinNoise::Noise(x, y));
    EXPECT_FLOAT_EQ(SimplexNoise::Noise(1, p, x, y, z), SimplexNoise::Noise(x, y, z));
  }
  EXPECT_FLOAT_EQ(PerlinNoise::Noise(4, -1.0f, x, y, z), PerlinNoise::Noise(x, y, z));
  float mean = (PerlinNoise::Noise(x, y) + PerlinNoise::Noise(2 * x, 2 * y) + PerlinNoise::Noise(4 * x, 4 * y)) / 3;
  EXPECT_NEAR(PerlinNoise::Noise(3, 2.0f, x, y), mean, 1e-6f);
  EXPECT_EQ(PerlinNoise::Noise(0, 0.5f, x, y), 0.0f);
}

TEST(Noise, SimplexStaysInRangeAndVaries) {
  float lo = 0, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    float x = i * 0.173f - 50, y = i * 0.071f + 3, z = i * 0.029f;
    float a = SimplexNoise::Noise(x, y), b = SimplexNoise::Noise(x, y, z);
    lo = std::min({lo, a, b});
    hi = std::max({hi, a, b});
  }
  EXPECT_LT(lo, -0.2f);
  EXPECT_GT(hi, 0.2f);
  EXPECT_GE(lo, -1.5f);
  EXPECT_LE(hi, 1.5f);
}
