#include "core/color_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/brush_state.h"
#include "core/mix_channel.h"

namespace {

// Pixels written as (transparency, red, green, blue).
constexpr unsigned px(unsigned t, unsigned r, unsigned g, unsigned b) {
  return (t << 24) | (r << 16) | (g << 8) | b;
}
constexpr unsigned kRed = px(0, 255, 0, 0);
constexpr unsigned kGreen = px(0, 0, 255, 0);
constexpr unsigned kBlue = px(0, 0, 0, 255);
constexpr unsigned kWhite = px(0, 255, 255, 255);
constexpr unsigned kBlack = px(0, 0, 0, 0);
constexpr unsigned kCyan = px(0, 0, 255, 255);
constexpr unsigned kMagenta = px(0, 255, 0, 255);
constexpr unsigned kYellow = px(0, 255, 255, 0);
constexpr unsigned kGrey = px(0, 128, 128, 128);

unsigned hue_of(unsigned word) { return word >> 24; }

// The one channel mix every integer colour mix goes through, with values worked by hand.
TEST(ColorMix, ChannelMixTable) {
  struct Case {
    int x, y, g, half_down, half_up;
  } const cases[] = {
      {0, 255, 0, 0, 0},              // weight 0 keeps x
      {0, 255, 32767, 255, 255},      // the top weight reaches y exactly
      {255, 0, 32767, 0, 0},
      {0, 255, 16384, 127, 128},      // 4,177,920 + bias over 32,768: 127.99997 or 128
      {0, 1, 16384, 0, 1},            // an exact half: down, or up
      {1, 0, 16384, 0, 1},            // -16,384 + 16,383 shifts to -1 (the shift floors)
      {100, 51, 16384, 75, 76},       // a step of -24.5: down to -25, or up to -24
      {200, 10, 1, 200, 200},         // a step far below one rounds away
      {10, 200, 32000, 196, 196},     // 190 x 32,000 / 32,768 = 185.55: both round to 186
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mix_channel(c.x, c.y, c.g), c.half_down) << c.x << " " << c.y << " " << c.g;
    EXPECT_EQ(mix_channel<MixRounding::HalfUp>(c.x, c.y, c.g), c.half_up) << c.x << " " << c.y << " " << c.g;
  }
  // The word form mixes red, green and blue alike and clears the top byte.
  EXPECT_EQ(mix_rgb(px(77, 0, 255, 1), px(9, 255, 0, 0), 16384), px(0, 127, 127, 0));
  EXPECT_EQ(mix_rgb<MixRounding::HalfUp>(px(77, 0, 255, 1), px(9, 255, 0, 0), 16384), px(0, 128, 128, 1));
}

TEST(ColorMix, WeightedMixes) {
  struct Case { const char* what; unsigned got, expected; };
  const Case cases[] = {
      {"half red/blue", mix_colors(kRed, kBlue, 32768), px(0, 127, 0, 127)},
      {"weight 0 drops transparency", mix_colors(px(18, 52, 86, 120), kRed, 0), px(0, 52, 86, 120)},
      {"full weight", mix_colors(px(9, 1, 2, 3), px(7, 200, 100, 50), 65535), px(0, 200, 100, 50)},
      {"mask full", mix_colors_mask(px(128, 255, 0, 0), kBlue, 65535), kBlue},
      {"mask half", mix_colors_mask(px(200, 0, 0, 0), px(0, 0, 0, 0), 32768), px(100, 0, 0, 0)},
      {"float half", mix_colors_float(kRed, kBlue, 0.5f), px(0, 127, 0, 127)},
      {"float 1", mix_colors_float(kRed, kBlue, 1.0f), kBlue},
      {"float 2", mix_colors_float(kRed, kBlue, 2.0f), kBlue},
      {"float 0", mix_colors_float(kRed, kBlue, 0.0f), kRed},
      // Weights that round to 1.0 or lie below 0 take the nearest end instead of wrapping.
      {"float just below 1", mix_colors_float(kRed, kBlue, 0.999999f), kBlue},
      {"float negative", mix_colors_float(kRed, kBlue, -0.5f), kRed},
      {"remove from white", remove_color(kGrey, kWhite, 32768), px(0, 65, 65, 65)},
      {"remove from black", remove_color(kGrey, kBlack, 65535), kWhite},
      {"remove limited low", remove_color(px(0, 10, 10, 10), kWhite, 65535), kBlack},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what << std::hex << " got " << c.got;
}

TEST(ColorMix, RowMixersMatchScalarRule) {
  std::vector<unsigned> a(23), b(23);
  unsigned s = 12345;
  for (size_t i = 0; i < a.size(); ++i) {
    s = s * 1103515245u + 12345u;
    a[i] = s;
    s = s * 1103515245u + 12345u;
    b[i] = s;
  }
  for (float f : {0.0f, 0.25f, 0.5f, 0.7731f, 0.99999f, 1.0f, -1.0f}) {
    for (int count : {0, 3, 4, 7, 23}) {
      std::vector<unsigned> d = a;
      mix_colors_float_SSE2(d.data(), b.data(), f, count);
      for (int i = 0; i < 23; ++i)
        EXPECT_EQ(d[i], i < count ? mix_colors_float(a[i], b[i], f) : a[i]) << f << " " << i;
      d = a;
      mix_colors_float_const_SSE2(d.data(), b[5], f, count);
      for (int i = 0; i < 23; ++i)
        EXPECT_EQ(d[i], i < count ? mix_colors_float(a[i], b[5], f) : a[i]) << f << " " << i;
    }
  }
}

// A small consistent absorption/density pair: absorption 255 - v, density its inverse.
short g_abs[256];
unsigned char g_den[9 * 255 + 1];
const short* fake_abs() { return g_abs; }
const unsigned char* fake_den() { return g_den; }
const short* no_table() { return nullptr; }

TEST(ColorMix, SubtractiveMixThroughTables) {
  for (int v = 0; v < 256; ++v) g_abs[v] = static_cast<short>(255 - v);
  for (int s = 0; s < 9 * 255 + 1; ++s) g_den[s] = static_cast<unsigned char>(s > 255 ? 0 : 255 - s);

  BrushStateRec state;
  BrushStateRec* saved = pBSR;
  pBSR = nullptr;
  SetColorMixTableProvider({&fake_abs, &fake_den});
  EXPECT_FALSE(load_colormix_tables());  // no engine state yet
  pBSR = &state;
  SetColorMixTableProvider({&no_table, &fake_den});
  EXPECT_FALSE(load_colormix_tables());
  SetColorMixTableProvider({&fake_abs, &fake_den});
  ASSERT_TRUE(load_colormix_tables());
  EXPECT_EQ(state.absorptionTable, g_abs);
  EXPECT_EQ(state.densityTable, g_den);

  // a = (0, 200, 255, 100): absorptions 55, 0, 155; b = (0, 155, 0, 255): 100, 255, 0.
  const unsigned a = px(9, 200, 255, 100), b = px(0, 155, 0, 255);
  EXPECT_EQ(colormix1(a, b, 0), px(0, 200, 255, 100));
  // w = 32,768: half of b's absorption (floor) added.
  EXPECT_EQ(colormix1(a, b, 32768), px(0, 150, 128, 100));
  // colormix3 is eight times stronger: 100 * 8192 / 8192 = 100, 255 -> 255.
  EXPECT_EQ(colormix3(a, b, 8192), px(0, 100, 0, 100));
  // The largest index stays inside 9 * max + 1 entries.
  EXPECT_EQ(colormix3(kBlack, kBlack, 65535), kBlack);
  pBSR = saved;
  SetColorMixTableProvider({nullptr, nullptr});
}

TEST(ColorMix, TransMix) {
  struct Case { const char* what; unsigned got, expected; };
  const Case cases[] = {
      {"opaque q", TransMix(kRed, kBlue, 32768), px(0, 128, 0, 128)},
      {"transparent q", TransMix(kRed, px(255, 0, 0, 255), 32768), px(128, 255, 0, 0)},
      {"half transparent q", TransMix(kRed, px(128, 0, 0, 255), 32768), px(64, 171, 0, 85)},
      {"weight 0", TransMix(kRed, px(128, 0, 0, 255), 0), px(128, 0, 0, 255)},
      {"all p", TransMix(kRed, px(128, 0, 0, 255), 65536), kRed},
      {"equal colours", TransMix(px(0, 10, 20, 30), px(100, 10, 20, 30), 40000), px(39, 10, 20, 30)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what << std::hex << " got " << c.got;
  // Weights outside 0 to 65,536 act as the nearest end (a negative weight could otherwise
  // reach a division by zero in the white removal).
  for (unsigned q : {kBlue, px(128, 0, 0, 255), px(128, 255, 255, 255), px(37, 200, 255, 255)}) {
    EXPECT_EQ(TransMix(kRed, q, -65536), TransMix(kRed, q, 0)) << std::hex << q;
    EXPECT_EQ(TransMix(kRed, q, INT32_MIN), TransMix(kRed, q, 0)) << std::hex << q;
    EXPECT_EQ(TransMix(kRed, q, INT32_MAX), TransMix(kRed, q, 65536)) << std::hex << q;
  }
}

TEST(ColorHue, PackedHueLightnessSaturation) {
  struct Case { unsigned p; unsigned hue; };
  const Case hues[] = {{kRed, 85}, {kGreen, 170}, {kBlue, 0}, {kCyan, 213},
                       {kMagenta, 42}, {kYellow, 128}, {px(0, 0, 128, 255), 235}};
  for (const auto& c : hues) EXPECT_EQ(hue_of(rgb2hsv(c.p)), c.hue) << std::hex << c.p;

  EXPECT_EQ(rgb2hsv(kRed), (85u << 24) | (255u << 16) | (128u << 8));
  EXPECT_EQ(hsv2rgb(rgb2hsv(kRed)), px(0, 255, 1, 1));
  EXPECT_EQ(rgb2hsv(px(18, 255, 0, 0)) & 0xFF, 18u);
  EXPECT_EQ(hsv2rgb(rgb2hsv(px(18, 255, 0, 0))), px(18, 255, 1, 1));
  EXPECT_EQ(rgb2hsv(kGrey), 128u << 8);
  EXPECT_EQ(hsv2rgb(rgb2hsv(kGrey)), kGrey);
  // Lightness above 128 uses 511 - sum.
  EXPECT_EQ(rgb2hsv(px(0, 255, 128, 128)), (85u << 24) | (254u << 16) | (192u << 8));
  EXPECT_EQ(rgb2hsv(kWhite), 255u << 8);
  // Every band of the reverse conversion comes back near its source.
  for (unsigned p : {kRed, kGreen, kBlue, kCyan, kMagenta, kYellow, px(0, 200, 40, 90),
                     px(0, 30, 180, 60), px(0, 90, 60, 220), px(0, 220, 200, 10)}) {
    const unsigned q = hsv2rgb(rgb2hsv(p));
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((q >> shift) & 0xFF), static_cast<int>((p >> shift) & 0xFF), 6)
          << std::hex << p << " -> " << q;
  }
}

TEST(ColorHue, PackedHueSaturationBrightness) {
  EXPECT_EQ(rgb2hsb(kRed), (85u << 24) | (255u << 16) | (255u << 8));
  EXPECT_EQ(hsb2rgb(rgb2hsb(kRed)), kRed);
  EXPECT_EQ(hue_of(rgb2hsb(kGreen)), 171u);
  EXPECT_EQ(hue_of(rgb2hsb(kCyan)), 213u);
  EXPECT_EQ(hsb2rgb(rgb2hsb(kCyan)), px(0, 0, 251, 255));
  EXPECT_EQ(rgb2hsb(px(77, 50, 50, 50)), (50u << 8) | 77u);
  EXPECT_EQ(hsb2rgb(rgb2hsb(px(77, 50, 50, 50))), px(77, 50, 50, 50));
  EXPECT_EQ(rgb2hsb(kBlack), 0u);
}

TEST(ColorHue, TwelveBitTriple) {
  short t[3];
  rgb2hsv2(kRed, t);
  EXPECT_EQ(t[0], 1365);
  EXPECT_EQ(t[1], 4095);
  EXPECT_EQ(t[2], 2048);
  EXPECT_EQ(hsv2rgb2(t), kRed);
  rgb2hsv2(kGrey, t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 0);
  EXPECT_EQ(t[2], 2056);
  rgb2hsv2(kGreen, t);
  EXPECT_EQ(t[0], 2731);
  rgb2hsv2(kBlue, t);
  EXPECT_EQ(t[0], 0);
  for (unsigned p : {kGreen, kBlue, kCyan, kMagenta, kYellow, px(0, 200, 40, 90)}) {
    rgb2hsv2(p, t);
    const unsigned q = hsv2rgb2(t);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((q >> shift) & 0xFF), static_cast<int>((p >> shift) & 0xFF), 2)
          << std::hex << p << " -> " << q;
  }
  // Out-of-range triples stay inside their bytes.
  const short wild[3] = {4095, 4095, 4095};
  EXPECT_EQ(hsv2rgb2(wild) >> 24, 0u);
  // Far outside: no overflow in between, and each channel stays clamped to its byte.
  for (short v : {short{32767}, short{-32768}, short{5000}}) {
    const short far[3] = {v, v, v};
    EXPECT_EQ(hsv2rgb2(far) >> 24, 0u) << v;
  }
}

TEST(ColorHue, GreyAndFloatColour) {
  struct Case { unsigned p, expected; };
  const Case greys[] = {{kWhite, kWhite},
                        {px(0, 254, 254, 254), px(0, 253, 253, 253)},
                        {px(0, 1, 1, 1), kBlack},
                        {kRed, px(0, 76, 76, 76)},
                        {px(127, 128, 128, 128), px(0, 127, 127, 127)}};
  for (const auto& c : greys) EXPECT_EQ(rgb2gray(c.p), c.expected) << std::hex << c.p;

  const TColorRGB c(px(0, 255, 128, 0));
  EXPECT_EQ(c.red, 1.0f);
  EXPECT_NEAR(c.green, 0.50196f, 1e-5f);
  EXPECT_EQ(c.blue, 0.0f);
  EXPECT_EQ(TColorRGB(1.2f, -0.1f, 0.5f).ConvertToPixel(), px(0, 255, 0, 127));
}

}  // namespace
