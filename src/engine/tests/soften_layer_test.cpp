#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "engine/soften_layer.h"

namespace {

// A float layer over vectors of its own.
struct Floats {
  std::vector<float> data, scratch;
  CFloatLayer layer;
  Floats(int rows, int cols, float value = 0.0f)
      : data(static_cast<size_t>(rows) * cols, value), scratch(data.size()) {
    layer.rows = static_cast<int16_t>(rows);
    layer.cols = static_cast<int16_t>(cols);
    layer.data = data.data();
    layer.scratch = scratch.data();
  }
  float& at(int r, int c) { return data[static_cast<size_t>(r) * layer.cols + c]; }
};

struct Pixels {
  std::vector<uint32_t> data, scratch;
  CPixelLayer layer;
  Pixels(int rows, int cols, uint32_t value = 0)
      : data(static_cast<size_t>(rows) * cols, value), scratch(data.size()) {
    layer.rows = static_cast<int16_t>(rows);
    layer.cols = static_cast<int16_t>(cols);
    layer.data = data.data();
    layer.scratch = scratch.data();
  }
};

// Fills a layer with a fixed, uneven pattern.
void pattern(Floats& f) {
  for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = static_cast<float>((i * 37) % 101);
}

}  // namespace

TEST(SoftenLayerTest, AmountsBelowTwoChangeNothingAndTwoIsOneFullPass) {
  Floats a(20, 24), b(20, 24);
  pattern(a);
  pattern(b);
  const std::vector<float> before = a.data;
  a.layer.Soften(1.9f);
  EXPECT_EQ(a.data, before);
  a.layer.Soften(2.0f);  // spacing 1, then spacing 2 at weight 0
  CFloatLayer temp;
  temp.rows = b.layer.rows;
  temp.cols = b.layer.cols;
  temp.data = b.scratch.data();
  b.layer.SoftenConvolution(&temp, 1);
  temp.data = nullptr;
  EXPECT_EQ(a.data, b.data);
  EXPECT_NE(a.data, before);
}

TEST(SoftenLayerTest, ThreeIsOnePassThenAWeightedSpacingTwoPass) {
  Floats a(20, 24), b(20, 24);
  pattern(a);
  pattern(b);
  a.layer.Soften(3.0f);
  CFloatLayer temp;
  temp.rows = b.layer.rows;
  temp.cols = b.layer.cols;
  temp.data = b.scratch.data();
  b.layer.SoftenConvolution(&temp, 1);
  b.layer.InterpolatedSoftenConvolution(&temp, 2, static_cast<float>(std::log(3.0) / std::log(2.0)) - 1.0f);
  temp.data = nullptr;
  EXPECT_EQ(a.data, b.data);
}

TEST(SoftenLayerTest, ConstantLayersStayConstant) {
  for (float amount : {2.0f, 3.0f, 7.5f, 100.0f, 1000.0f}) {
    Floats f(16, 37, 42.25f);
    f.layer.Soften(amount);
    for (float v : f.data) ASSERT_FLOAT_EQ(v, 42.25f) << amount;
    Pixels p(16, 37, 0x80FF10C3u);
    p.layer.Soften(amount);
    for (uint32_t v : p.data) ASSERT_EQ(v, 0x80FF10C3u) << amount;
  }
}

// A 16 x 16 layer allows spacings up to 8; log2(1000) - 3 would weigh the last pass by 6.97,
// which is limited to 1: the result is four full passes, and bytes stay bytes.
TEST(SoftenLayerTest, SmallLayerCapsThePassesAndTheLastWeight) {
  Floats a(16, 16), b(16, 16);
  pattern(a);
  pattern(b);
  a.layer.Soften(1000.0f);
  CFloatLayer temp;
  temp.rows = temp.cols = 16;
  temp.data = b.scratch.data();
  for (int spacing : {1, 2, 4, 8}) b.layer.SoftenConvolution(&temp, spacing);
  temp.data = nullptr;
  EXPECT_EQ(a.data, b.data);
  const auto [lo, hi] = std::minmax_element(a.data.begin(), a.data.end());
  EXPECT_GE(*lo, 0.0f);
  EXPECT_LE(*hi, 100.0f);

  // Extremes next to each other: an overweighted pass would leave 0..255 and wrap.
  Pixels p(16, 16);
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = (i / 16 + i % 16) % 2 ? 0xFFFFFFFFu : 0u;
  p.layer.Soften(1000.0f);
  for (uint32_t v : p.data)
    for (int shift : {0, 8, 16, 24}) {
      const int byte = static_cast<int>((v >> shift) & 255);
      EXPECT_GT(byte, 64);
      EXPECT_LT(byte, 192);
    }
}

TEST(SoftenLayerTest, AnImpulseSpreadsSymmetricallyAndKeepsItsSum) {
  Floats f(33, 33);
  f.at(16, 16) = 1.0f;
  f.layer.Soften(5.0f);
  for (int r = 0; r < 33; ++r)
    for (int c = 0; c < 33; ++c) {
      ASSERT_FLOAT_EQ(f.at(r, c), f.at(32 - r, c));
      ASSERT_FLOAT_EQ(f.at(r, c), f.at(r, 32 - c));
      ASSERT_FLOAT_EQ(f.at(r, c), f.at(c, r));
    }
  EXPECT_NEAR(std::accumulate(f.data.begin(), f.data.end(), 0.0), 1.0, 1e-5);
  EXPECT_LT(f.at(16, 16), 0.2f);
  EXPECT_GT(f.at(16, 19), 0.0f);

  // The byte layer spreads an impulse the same way in each channel, mirrored alike.
  Pixels p(33, 33);
  p.data[16 * 33 + 16] = 0xFF00FF00u;
  p.layer.Soften(5.0f);
  for (int r = 0; r < 33; ++r)
    for (int c = 0; c < 33; ++c) {
      const uint32_t v = p.data[static_cast<size_t>(r) * 33 + c];
      ASSERT_EQ(v, p.data[static_cast<size_t>(32 - r) * 33 + c]);  // rounding between the passes
      ASSERT_EQ(v, p.data[static_cast<size_t>(r) * 33 + 32 - c]);   // breaks only the transposition
      ASSERT_EQ(v & 0x00FF00FFu, 0u);
      ASSERT_EQ((v >> 24) & 255, (v >> 8) & 255);
    }
}

TEST(SoftenLayerTest, Sidebearing) {
  EXPECT_EQ(CFloatLayer::SoftenSidebearing(4.0f), 6);
  EXPECT_EQ(CFloatLayer::SoftenSidebearing(0.0f), 0);
  EXPECT_EQ(CPixelLayer::SoftenSidebearing(0.5f), 1);
  EXPECT_EQ(CPixelLayer::SoftenSidebearing(10.0f), 13);
}

TEST(SoftenLayerTest, TinyLayersAreLeftAlone) {
  Floats f(1, 5, 3.0f);
  f.at(0, 2) = 9.0f;
  const std::vector<float> before = f.data;
  f.layer.Soften(50.0f);
  EXPECT_EQ(f.data, before);
}
