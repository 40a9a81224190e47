// The one-byte span procedures of channel, layer-mask and selection targets.
#include <algorithm>
#include <vector>

#include "engine/brush_records.h"
#include "engine_test_host.h"

using engine_test::EngineTest;
using engine_test::install_density_tables;

namespace {

// A span of n pixels of `stride` bytes each, the target byte at `offset`; the other bytes of
// every pixel hold 0x5A so a stray write shows.
struct ByteSpan {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> mask;
  std::vector<uint8_t> coverage, grain;
  int stride, offset;
  VectorBrushMessage message;

  ByteSpan(int n, int stride_, int offset_, uint8_t fill, uint8_t cov = 255)
      : bytes(n * stride_, 0x5A), mask(n, 0xFF000000u), coverage(n, cov), grain(n, 255), stride(stride_),
        offset(offset_) {
    for (int i = 0; i < n; ++i) at(i) = fill;
    message.mode = MASK_NONE;
    message.count = static_cast<int16_t>(n);
    message.dst = reinterpret_cast<uint32_t*>(bytes.data() + offset);
    message.mask = mask.data();
    message.coverage = coverage.data();
    message.grain = grain.data();
  }
  uint8_t& at(int i) { return bytes[i * stride + offset]; }
  void run(VectorProc proc, BrushStateRec* st) {
    st->mask_param = static_cast<uint16_t>(stride);
    proc(&message, st);
  }
  bool others_untouched() const {
    for (size_t k = 0; k < bytes.size(); ++k)
      if (static_cast<int>(k % stride) != offset && bytes[k] != 0x5A) return false;
    return true;
  }
};

class MaskProcTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    state->mask_param = 1;
    state->mask_channel = 0;
    state->cur_color = 255;
    set_brush_state_opacity(0x10000);
    set_grain(0x10000);
  }
  void set_grain(int32_t g) {
    const ScaledForms f = scaled_forms(g);
    state->grain = g;
    state->grain_m16447 = f.m16447;
    state->grain_m516 = f.m516;
    state->grain_m258 = f.m258;
    state->grain_u16 = f.u16;
    state->grain_m257 = f.m257;
  }
};

}  // namespace

// Full opacity and coverage: the covers reach their target in one dab, the level raise gives
// 255, and the opacity-0.5 flat overwrite moves every covered pixel by the same weight whatever
// its coverage.
TEST_F(MaskProcTest, CoversReachTheirTargets) {
  struct Case {
    VectorProc proc;
    uint8_t before, cov;
    int32_t opacity;
    uint32_t color;
    uint8_t after;
  };
  const Case cases[] = {
      {pen_mask, 0, 255, 0x10000, 255, 255},
      {pen_mask, 255, 255, 0x10000, 0, 0},
      {pen_mask, 40, 0, 0x10000, 255, 40},               // no coverage, no change
      {flat_mask_overwrite, 0, 1, 0x8000, 255, 128},     // coverage 1 moves as far as 255
      {flat_mask_overwrite, 0, 255, 0x8000, 255, 128},
      {mask_eraser, 200, 255, 0x10000, 0, 255},          // towards clear whatever the colour
      {mask_eraser, 0, 128, 0x8000, 0, 64},
      {pen_zbuf_mask, 0, 255, 0x10000, 0, 255},
      {pen_zbuf_mask, 200, 128, 0x10000, 0, 200},        // never lowered
      {pen_zbuf_mask, 100, 255, 0x10000, 0, 255},
      {grain_pen_opacity_mask, 0, 255, 0x10000, 255, 255},
  };
  for (const Case& c : cases) {
    set_brush_state_opacity(c.opacity);
    state->cur_color = c.color;
    ByteSpan span(3, 4, 3, c.before, c.cov);
    span.run(c.proc, state);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(span.at(i), c.after) << int(c.before) << " " << int(c.cov);
    EXPECT_TRUE(span.others_untouched());
  }
}

// A mask value limits painting; inverted, its complement does; other modes leave the span.
TEST_F(MaskProcTest, MaskModesLimitPainting) {
  struct Case {
    uint16_t mode;
    uint32_t mask_top;
    uint8_t after;
  };
  const Case cases[] = {
      {MASK_NORMAL, 0, 0},     {MASK_NORMAL, 255, 255}, {MASK_INVERTED, 0, 255},
      {MASK_INVERTED, 255, 0}, {0, 0, 0},               {4, 255, 0},
  };
  for (VectorProc proc : {pen_mask, flat_mask_overwrite, pen_zbuf_mask, grain_pen_opacity_mask}) {
    for (const Case& c : cases) {
      ByteSpan span(2, 1, 0, 0);
      span.message.mode = c.mode;
      std::fill(span.mask.begin(), span.mask.end(), c.mask_top << 24);
      span.run(proc, state);
      EXPECT_NEAR(span.at(0), c.after, 2) << c.mode << " " << c.mask_top;
    }
  }
}

// The band-pass and threshold procedures paint only where the grain lets them.
TEST_F(MaskProcTest, GrainDecidesBandPassAndThreshold) {
  install_density_tables(state);
  // Band-pass: g >> 3 at or above k lays nothing, below it paints.
  for (VectorProc proc : {grain_bandpass_opacity_mask, grain_bandpass_subtractive_mask}) {
    state->cur_color = proc == grain_bandpass_opacity_mask ? 255 : 0;
    ByteSpan span(2, 1, 0, 128);
    span.grain = {255, 0};
    set_grain(0x0F00);  // k = (3840 x 255) >> 16 = 14: g 255 gives 31 >= 14, g 0 gives 0
    span.run(proc, state);
    EXPECT_EQ(span.at(0), 128);
    EXPECT_NE(span.at(1), 128);
  }
  // Threshold: (grain16 x c) >> 13 against g.
  set_grain(0x0800);  // (2048 x 255) >> 13 = 63
  for (VectorProc proc : {grain_threshold_overwrite_mask, grain_threshold_subtractive_mask}) {
    state->cur_color = 0;
    ByteSpan span(2, 1, 0, 200);
    span.grain = {64, 63};
    span.run(proc, state);
    EXPECT_EQ(span.at(0), 200);
    EXPECT_LT(span.at(1), 200);
  }
  // Masked threshold: a zero mask never paints.
  ByteSpan span(1, 1, 0, 200);
  span.message.mode = MASK_NORMAL;
  span.mask[0] = 0;
  span.grain = {0};
  state->cur_color = 0;
  span.run(grain_threshold_overwrite_mask, state);
  EXPECT_EQ(span.at(0), 200);
}

// The subtractive twins build towards black: with absorption 255 - v the brush value 0 at full
// strength adds 255 to the absorption, and repeated dabs never lighten.
TEST_F(MaskProcTest, SubtractiveMasksDarken) {
  install_density_tables(state);
  state->cur_color = 128;
  for (VectorProc proc : {pen_subtractive_mask, grain_pen_subtractive_mask, bandpass_subtractive_mask}) {
    ByteSpan span(1, 4, 0, 255);
    uint8_t last = 255;
    for (int dab = 0; dab < 3; ++dab) {
      span.run(proc, state);
      EXPECT_LE(span.at(0), last);
      last = span.at(0);
    }
    EXPECT_LT(last, 255);
    EXPECT_TRUE(span.others_untouched());
  }
  // Without the tables nothing changes.
  state->absorption_table = nullptr;
  ByteSpan span(1, 1, 0, 255);
  span.run(pen_subtractive_mask, state);
  EXPECT_EQ(span.at(0), 255);
}
