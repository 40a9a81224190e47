#include <algorithm>
#include <random>
#include <vector>

#include "document/items.h"
#include "engine/random_data.h"
#include "engine_test_host.h"
#include "cover_weights.h"
#include "engine/brush_records.h"
#include "engine/dab_store.h"

using engine_test::EngineTest;
using engine_test::install_density_tables;

namespace {

constexpr uint32_t pixel(int t, int r, int g, int b) { return vp::pack(t, r, g, b); }

// One span of up to a tile row with its own rows.
struct Span {
  std::vector<uint32_t> dst, clone, mask;
  std::vector<uint8_t> coverage, grain;
  VectorBrushMessage message;

  explicit Span(int n, uint32_t fill = 0, uint8_t cov = 255)
      : dst(n, fill), clone(n, 0), mask(n, 0xFF000000u), coverage(n, cov), grain(n, 255) {
    message.mode = MASK_NONE;
    message.count = static_cast<int16_t>(n);
    bind();
  }
  Span(const Span& other) : dst(other.dst), clone(other.clone), mask(other.mask), coverage(other.coverage),
                            grain(other.grain), message(other.message) {
    bind();
  }
  void bind() {
    message.dst = dst.data();
    message.clone = clone.data();
    message.mask = mask.data();
    message.coverage = coverage.data();
    message.grain = grain.data();
  }
  VectorBrushMessage* operator&() { return &message; }
};

class VectorProcTest : public EngineTest {
 protected:
  canvas document;
  layer item;

  void SetUp() override {
    EngineTest::SetUp();
    host.main_drawing_buffer = &document;
    on_layer();
    saved_.assign(beRandomHelper->airrand, beRandomHelper->airrand + BERandomData::kEntries);
    saved_cursor_ = beRandomHelper->cursors[0];
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), beRandomHelper->airrand);
    beRandomHelper->cursors[0] = saved_cursor_;
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
  }
  void on_canvas() { host.main_drawing_picture = &document; }
  void on_layer() { host.main_drawing_picture = &item; }
  void set_noise(int32_t v) {
    std::fill(beRandomHelper->airrand, beRandomHelper->airrand + BERandomData::kEntries, v);
  }
  // Entry i holds 5461 + i, so the cursor position tells how many values were taken.
  void number_noise() {
    for (int i = 0; i < BERandomData::kEntries; ++i) beRandomHelper->airrand[i] = 5461 + i % 191;
    beRandomHelper->cursors[0] = beRandomHelper->airrand;
  }
  long noise_taken() const { return beRandomHelper->cursors[0] - beRandomHelper->airrand; }

 private:
  std::vector<int32_t> saved_;
  int32_t* saved_cursor_ = nullptr;
};

}  // namespace

TEST_F(VectorProcTest, UnflatteningTablePinnedEntries) {
  struct Case {
    int m, x, value;
  } cases[] = {{64, 192, 171}, {1, 255, 255}, {254, 254, 0}, {128, 200, 145}, {0, 37, 37}, {255, 37, 37}, {77, 77, 0}};
  for (const Case& c : cases) EXPECT_EQ(mRecipArrayData[c.m][c.x], c.value) << c.m << "," << c.x;
  for (int m = 1; m < 255; ++m) {
    EXPECT_EQ(mRecipArrayData[m][m], 0);
    EXPECT_EQ(mRecipArrayData[m][255], 255);
  }
  for (float v : g_rand) {
    ASSERT_GE(v, -0.5f);
    ASSERT_LE(v, 0.5f);
  }
}

TEST_F(VectorProcTest, TransparencyAwareCoverMatchesPinnedPixels) {
  state->alter_transparency = 1;
  struct Case {
    uint32_t before, paint;
    uint8_t coverage;
    uint32_t after;
  } cases[] = {
      {pixel(128, 0, 0, 0), pixel(0, 255, 0, 0), 255, pixel(0, 255, 0, 0)},
      {pixel(128, 0, 0, 0), pixel(0, 255, 0, 0), 128, pixel(64, 171, 0, 0)},
      {pixel(255, 0, 0, 0), pixel(0, 0, 0, 255), 128, pixel(127, 0, 0, 255)},
      {pixel(0, 10, 20, 30), pixel(0, 0, 0, 255), 90, 0},  // stays opaque: checked below
  };
  for (const Case& c : cases) {
    Span s(1, c.before, c.coverage);
    s.clone[0] = c.paint;
    clone_pen_opacity(&s, state);
    if (c.after) EXPECT_EQ(s.dst[0], c.after);
    else EXPECT_EQ(s.dst[0] >> 24, 0u);
  }
  uint32_t t0, r, g, b;
  (void)t0, (void)r, (void)g, (void)b;
  int T, R, G, B;
  EXPECT_FALSE(trans_mask_load(pixel(128, 0, 0, 0), 0, T, R, G, B));
  ASSERT_TRUE(trans_mask_load(pixel(128, 0, 0, 0), 128, T, R, G, B));
  EXPECT_EQ(T, 64);
  EXPECT_EQ(R, 128);
  uint32_t out;
  trans_mask_store(&out, 64, 192, 64, 64);
  EXPECT_EQ(out, pixel(64, 171, 0, 0));
}

TEST_F(VectorProcTest, DitheredPenCoverMovesByOneFromNoise16448) {
  set_brush_state_opacity(0x8000);
  ASSERT_EQ(state->opacity_m16447, 8224);
  state->cur_color = pixel(0, 255, 0, 0);
  for (int32_t noise : {16447, 16448, 27306}) {
    set_noise(noise);
    Span s(1, pixel(0, 0, 0, 0), 1);
    pen_opacity(&s, state);
    EXPECT_EQ(vp::red(s.dst[0]), noise >= 16448 ? 1 : 0) << noise;
  }
  // The rounding add alone and the transparency-aware form (s8 = 0) leave it.
  Span plain(1, pixel(0, 0, 0, 0), 1);
  plain.clone[0] = state->cur_color;
  clone_pen_opacity(&plain, state);
  EXPECT_EQ(plain.dst[0], 0u);
  state->alter_transparency = 1;
  set_noise(27306);
  Span ta(1, pixel(0, 0, 0, 0), 1);
  pen_opacity(&ta, state);
  EXPECT_EQ(ta.dst[0], 0u);
}

TEST_F(VectorProcTest, PenCoverTakesOneNoiseValuePerBlendedPixel) {
  state->cur_color = pixel(0, 200, 100, 50);
  number_noise();
  Span s(9, pixel(0, 0, 0, 0));
  s.coverage = {0, 255, 0, 3, 255, 255, 0, 0, 9};
  s.bind();
  pen_opacity(&s, state);
  EXPECT_EQ(noise_taken(), 5);
  EXPECT_EQ(s.dst[0], 0u);
  EXPECT_EQ(s.dst[1], pixel(0, 200, 100, 50));  // full weight reaches the colour with any noise
  pen_opacity(&s, state);  // the cursor runs on across spans
  EXPECT_EQ(noise_taken(), 10);
  // Transparency-aware: pixels with s8 = 0 take none.
  state->alter_transparency = 1;
  set_brush_state_opacity(0x8000);  // coverage 1 gives s8 = 0
  Span ta(4, pixel(255, 0, 0, 0));
  ta.coverage = {1, 255, 0, 200};
  ta.bind();
  pen_opacity(&ta, state);
  EXPECT_EQ(noise_taken(), 12);
  EXPECT_EQ(ta.dst[0], pixel(255, 0, 0, 0));
  // A bad mode or an empty span takes none and paints nothing.
  Span bad(3, pixel(0, 1, 2, 3));
  bad.message.mode = 7;
  pen_opacity(&bad, state);
  pen_opacity_SSE(&bad, state);
  bad.message.mode = MASK_NONE;
  bad.message.count = 0;
  pen_opacity(&bad, state);
  EXPECT_EQ(noise_taken(), 12);
  EXPECT_EQ(bad.dst[0], pixel(0, 1, 2, 3));
}

TEST_F(VectorProcTest, CanvasSelectionLimitsCoversAndKeepsItsTopByte) {
  on_canvas();
  number_noise();
  state->cur_color = pixel(0, 255, 255, 255);
  state->alter_transparency = 1;  // ignored on the canvas in modes 2 and 3
  Span s(2, pixel(0, 10, 10, 10));
  s.dst[1] = pixel(255, 10, 10, 10);
  s.message.mode = MASK_NORMAL;
  pen_opacity(&s, state);
  EXPECT_EQ(s.dst[0], pixel(0, 10, 10, 10));
  EXPECT_EQ(s.dst[1] >> 24, 255u);
  EXPECT_GE(vp::red(s.dst[1]), 254);
  EXPECT_EQ(noise_taken(), 2);  // the unselected pixel still takes its value
  for (VectorProc proc : {flat_overwrite, grain_pen_opacity, grain_flat_opacity, clone_pen_opacity}) {
    Span t(1, pixel(0, 10, 10, 10));
    t.clone[0] = state->cur_color;
    t.message.mode = MASK_NORMAL;
    proc(&t, state);
    EXPECT_EQ(t.dst[0], pixel(0, 10, 10, 10));
  }
}

TEST_F(VectorProcTest, FlatOverwriteUsesCoverageOnlyAsAGate) {
  state->cur_color = pixel(0, 1, 2, 3);
  Span s(3, pixel(77, 200, 200, 200));
  s.coverage = {1, 255, 0};
  s.bind();
  flat_overwrite(&s, state);
  EXPECT_EQ(s.dst[0], pixel(77, 1, 2, 3));
  EXPECT_EQ(s.dst[1], pixel(77, 1, 2, 3));
  EXPECT_EQ(s.dst[2], pixel(77, 200, 200, 200));

  state->alter_transparency = 1;
  Span clear(1, pixel(255, 0, 0, 0));
  flat_overwrite(&clear, state);
  EXPECT_EQ(clear.dst[0], pixel(0, 1, 2, 3));

  state->opacity_u16 = 255;  // k = 127, s8 = 0
  state->cur_color = pixel(0, 255, 0, 0);
  Span weak(1, pixel(0, 0, 0, 0));
  flat_overwrite(&weak, state);
  EXPECT_EQ(weak.dst[0], 0u);
  state->alter_transparency = 0;
  flat_overwrite(&weak, state);
  EXPECT_EQ(weak.dst[0], pixel(0, 1, 0, 0));
}

TEST_F(VectorProcTest, CloneFlagsObeyAndCopyTheSourceSelection) {
  host.bdef.clone_flags = kCloneObeySourceSelection;
  Span flat(2, pixel(0, 0, 0, 0));
  flat.clone = {pixel(127, 9, 9, 9), pixel(128, 9, 9, 9)};
  flat.bind();
  clone_flat_overwrite(&flat, state);
  EXPECT_EQ(flat.dst[0], pixel(0, 9, 9, 9));
  EXPECT_EQ(flat.dst[1], pixel(0, 0, 0, 0));

  Span pen(2, pixel(0, 0, 0, 0));
  pen.clone = {pixel(255, 200, 200, 200), pixel(0, 200, 200, 200)};
  pen.bind();
  clone_pen_opacity(&pen, state);
  EXPECT_EQ(pen.dst[0], pixel(0, 0, 0, 0));
  EXPECT_EQ(pen.dst[1], pixel(0, 200, 200, 200));

  on_canvas();
  host.bdef.clone_flags = kCloneCopySourceSelection;
  Span copy(2, pixel(200, 0, 0, 0));
  copy.dst[1] = pixel(30, 0, 0, 0);
  copy.clone = {pixel(50, 1, 1, 1), pixel(50, 1, 1, 1)};
  copy.bind();
  clone_pen_opacity(&copy, state);
  EXPECT_EQ(copy.dst[0] >> 24, 50u);
  EXPECT_EQ(copy.dst[1] >> 24, 30u);

  // Mode 2 on a layer, transparency-aware, copy flag: the flat clone keeps the aware form,
  // the pen clone takes the plain form and writes the lesser top byte.
  on_layer();
  state->alter_transparency = 1;
  Span f2(1, pixel(100, 50, 50, 50));
  f2.mask[0] = 0xFF000000u;
  f2.clone[0] = pixel(20, 250, 250, 250);
  f2.message.mode = MASK_NORMAL;
  Span p2(f2);
  clone_flat_overwrite(&f2, state);
  EXPECT_LT(f2.dst[0] >> 24, 20u);  // nearly opaque after a full-weight aware cover
  clone_pen_opacity(&p2, state);
  EXPECT_EQ(p2.dst[0] >> 24, 20u);
}

TEST_F(VectorProcTest, GrainFactorAndGrainCovers) {
  EXPECT_EQ(vp::grain_factor(0x8000, 100), 178u);
  EXPECT_EQ(vp::grain_factor(0, 17), 255u);
  EXPECT_EQ(vp::grain_factor(0x10000, 17), 17u);

  state->grain = 0x8000;
  state->cur_color = pixel(0, 255, 255, 255);
  Span s(1, pixel(0, 0, 0, 0));
  s.grain[0] = 100;
  vp::PixelWeight w = vp::grain_pen_weight(&s.message, state, 0, MASK_NONE, false);
  EXPECT_EQ(w.k, 22872);
  EXPECT_EQ(w.s8, 178);
  grain_pen_opacity(&s, state);
  EXPECT_EQ(vp::red(s.dst[0]), 178);

  state->grain = 0x10000;
  Span none(1, pixel(0, 0, 0, 0));
  none.grain[0] = 0;
  grain_pen_opacity(&none, state);
  grain_flat_opacity(&none, state);
  EXPECT_EQ(none.dst[0], 0u);

  // The flat form ignores the grain setting and the coverage strength.
  state->grain = 0;
  Span flat(2, pixel(0, 0, 0, 0));
  flat.coverage = {1, 255};
  flat.grain = {128, 128};
  flat.bind();
  grain_flat_opacity(&flat, state);
  EXPECT_EQ(flat.dst[0], flat.dst[1]);
  EXPECT_GT(vp::red(flat.dst[0]), 100);

  // Masked rows at full strength reach 32,512; a zero mask gives nothing.
  Span masked(1, pixel(0, 0, 0, 0));
  masked.message.mode = MASK_NORMAL;
  masked.mask[0] = 0xFF000000u;
  EXPECT_EQ(vp::grain_pen_weight(&masked.message, state, 0, MASK_NORMAL, false).k, 32512);
  masked.mask[0] = 0;
  EXPECT_EQ(vp::grain_pen_weight(&masked.message, state, 0, MASK_NORMAL, false).k, 0);
  EXPECT_EQ(vp::grain_pen_weight(&masked.message, state, 0, MASK_INVERTED, false).k, 32512);

  // Mode 1 at full strength makes a layer pixel opaque in the aware form.
  state->alter_transparency = 1;
  Span clear(1, pixel(255, 0, 0, 0));
  grain_pen_opacity(&clear, state);
  EXPECT_EQ(clear.dst[0], pixel(0, 255, 255, 255));
}

TEST_F(VectorProcTest, SubtractiveProceduresBuildUpAndScaleDensity) {
  install_density_tables(state);
  state->cur_color = pixel(0, 255, 128, 0);
  Span s(2, pixel(9, 200, 200, 200));
  s.coverage = {0, 255};
  s.bind();
  pen_subtractive(&s, state);
  EXPECT_EQ(s.dst[0], pixel(9, 200, 200, 200));
  // Full strength: s16 = 65,534, so the brush absorption adds almost whole.
  EXPECT_EQ(s.dst[1], pixel(9, 200, 74, 0));

  Span remove(1, pixel(0, 200, 100, 0));
  pen_remove_density(&remove, state);
  EXPECT_EQ(remove.dst[0], pixel(0, 255, 255, 255));  // f = 1: almost white
  Span increase(1, pixel(0, 200, 100, 0));
  pen_increase_density(&increase, state);
  // f = 65,535: just under twice the density.
  EXPECT_EQ(increase.dst[0], pixel(0, 146, 0, 0));

  // Masked layer rows of the grain form reach s8 = 254 at most: a clear pixel keeps T' = 1.
  state->alter_transparency = 1;
  Span clear(1, pixel(255, 255, 255, 255));
  clear.message.mode = MASK_NORMAL;
  clear.mask[0] = 0xFF000000u;
  grain_pen_subtractive(&clear, state);
  EXPECT_EQ(clear.dst[0] >> 24, 1u);
  Span clear1(1, pixel(255, 255, 255, 255));
  pen_subtractive(&clear1, state);
  EXPECT_EQ(clear1.dst[0] >> 24, 0u);
  state->alter_transparency = 0;

  // Threshold: grain 0 paints only grain byte 0; grain16 >= 8192 passes every full pixel.
  state->grain_u16 = 0;
  Span th(2, pixel(0, 255, 255, 255));
  th.grain = {0, 1};
  th.bind();
  grain_threshold_subtractive(&th, state);
  EXPECT_NE(th.dst[0], pixel(0, 255, 255, 255));
  EXPECT_EQ(th.dst[1], pixel(0, 255, 255, 255));
  state->grain_u16 = 8192;
  Span all(1, pixel(0, 255, 255, 255));
  all.grain[0] = 255;
  grain_threshold_subtractive(&all, state);
  EXPECT_NE(all.dst[0], pixel(0, 255, 255, 255));

  // Inverted mode over a mask of 255 never changes the pixel.
  for (VectorProc proc : {grain_threshold_subtractive, pen_remove_density}) {
    Span inv(1, pixel(0, 100, 100, 100));
    inv.message.mode = MASK_INVERTED;
    inv.mask[0] = 0xFF000000u;
    proc(&inv, state);
    EXPECT_EQ(inv.dst[0], pixel(0, 100, 100, 100));
  }
}

TEST_F(VectorProcTest, SinglePrecisionUnflattenDiffersFromTheTableIn321Pairs) {
  int differ = 0;
  for (int m = 1; m <= 254; ++m) {
    float q = 255.0f / static_cast<float>(255 - m);
    for (int x = m; x <= 255; ++x) {
      int single = vp::unflatten_single_channel(x, m, q);
      EXPECT_LE(std::abs(single - mRecipArrayData[m][x]), 1);
      differ += single != mRecipArrayData[m][x];
    }
  }
  EXPECT_EQ(differ, 321);
  EXPECT_EQ(vp::unflatten_single_channel(128, 1, 255.0f / 254.0f), 128);
  EXPECT_EQ(mRecipArrayData[1][128], 127);
}

TEST_F(VectorProcTest, FourPixelCoverBlendMatchesTheScalarBlend) {
  int C_r[4] = {255, 0, 17, 128}, C_g[4] = {0, 255, 99, 128}, C_b[4] = {3, 3, 200, 0};
  int r[4] = {0, 255, 60, 127}, g[4] = {10, 20, 30, 40}, b[4] = {250, 0, 1, 255};
  int k[4] = {32767, 1, 16384, 9000};
  int er[4], eg[4], eb[4];
  for (int i = 0; i < 4; ++i) {
    er[i] = vp::cover(r[i], C_r[i], k[i], 16384);
    eg[i] = vp::cover(g[i], C_g[i], k[i], 16384);
    eb[i] = vp::cover(b[i], C_b[i], k[i], 16384);
  }
  pen_opacity_sse2_no_noise(C_r, C_g, C_b, r, g, b, k);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i], er[i]);
    EXPECT_EQ(g[i], eg[i]);
    EXPECT_EQ(b[i], eb[i]);
  }
}

namespace {

struct TwinCase {
  const char* name;
  VectorProc scalar;
  VectorProc twin;
  bool clone;
};

}  // namespace

// Randomised spans: the twin equals its procedure except in the four-pixel blocks of the
// transparency-aware form and of the clone forms' source scaling, where it may differ by one
// per channel.
TEST_F(VectorProcTest, TwinsEqualTheirProceduresOnRandomSpans) {
  const TwinCase twins[] = {{"pen", pen_opacity, pen_opacity_SSE, false},
                            {"clone pen", clone_pen_opacity, clone_pen_opacity_SSE, true},
                            {"grain pen", grain_pen_opacity, grain_pen_opacity_SSE, false},
                            {"grain clone", grain_clone_opacity, grain_clone_opacity_SSE, true},
                            {"band-pass", grain_bandpass_opacity, grain_bandpass_opacity_SSE, false},
                            {"clone band-pass", grain_clone_bandpass_opacity, grain_clone_bandpass_opacity_SSE, true}};
  std::mt19937 rng(20261217);
  auto byte = [&] { return static_cast<int>(rng() & 255); };
  set_noise(21000);
  int compared = 0, single_differences = 0;
  for (const TwinCase& t : twins) {
    for (int trial = 0; trial < 400; ++trial) {
      int count = trial < 8 ? trial : static_cast<int>(rng() % 241);
      int mode = trial % 17 == 0 ? 7 : 1 + static_cast<int>(rng() % 3);
      bool canvas = rng() & 1;
      state->alter_transparency = rng() & 1;
      host.bdef.clone_flags = t.clone ? static_cast<uint8_t>(rng() & 3) : 0;
      state->grain = static_cast<int32_t>(rng() % 0x10001);
      set_brush_state_opacity(static_cast<int32_t>(rng() % 0x10001));
      state->cur_color = static_cast<uint32_t>(rng());
      canvas ? on_canvas() : on_layer();
      Span s(std::max(count, 1));
      s.message.count = static_cast<int16_t>(count);
      s.message.mode = static_cast<uint16_t>(mode);
      for (int i = 0; i < count; ++i) {
        bool empty_block = (i / 4) % 5 == 2;
        s.coverage[i] = empty_block || rng() % 7 == 0 ? 0 : static_cast<uint8_t>(byte());
        s.grain[i] = static_cast<uint8_t>(byte());
        s.dst[i] = static_cast<uint32_t>(rng());
        s.clone[i] = static_cast<uint32_t>(rng());
        s.mask[i] = static_cast<uint32_t>(rng());
      }
      Span twin(s);
      t.scalar(&s, state);
      t.twin(&twin, state);
      bool zero_opacity = state->opacity_m516 == 0 || state->opacity_m16447 == 0 || state->opacity_m257 == 0 ||
                          state->grain_u16 == 0 || state->grain_m257 == 0;
      bool single_blocks = state->alter_transparency || (host.bdef.clone_flags & kCloneObeySourceSelection);
      for (int i = 0; i < count; ++i) {
        if (s.dst[i] == twin.dst[i]) continue;
        // Only where the twin returns at once at a zero opacity form, or in its single-precision blocks.
        bool allowed_block = single_blocks && i < (count & ~3);
        ASSERT_TRUE(zero_opacity || allowed_block) << t.name << " trial " << trial << " pixel " << i;
        if (zero_opacity) continue;
        ++single_differences;
        // A source scaling one step apart may change s8 and so the new transparency.
        if (host.bdef.clone_flags & kCloneObeySourceSelection) continue;
        for (int shift : {0, 8, 16})
          EXPECT_LE(std::abs(int((s.dst[i] >> shift) & 255) - int((twin.dst[i] >> shift) & 255)), 1);
        EXPECT_LE(std::abs(int(s.dst[i] >> 24) - int(twin.dst[i] >> 24)), 1);
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 400 * static_cast<int>(std::size(twins)));
  EXPECT_GT(single_differences, 0);  // the single-precision blocks were exercised
}

// The band-pass cut: at the full grain setting L = c - 1; the grain byte / 8 is cut off and the
// strength climbs by 8 per level to full 32 levels later (black painted towards white).
TEST_F(VectorProcTest, BandPassCutsTheCoverageAtTheGrainLevel) {
  host.bdef.min_grain = 0.0f;  // the grain setting as given
  host.bdef.max_grain = 1.0f;
  state->cur_color = pixel(0, 255, 255, 255);
  struct Case {
    uint8_t c, g, expected;
  };
  const Case cases[] = {{1, 0, 0}, {2, 0, 8}, {32, 0, 248}, {33, 0, 255},  {32, 255, 0},
                        {33, 255, 8}, {63, 255, 248}, {64, 255, 255}, {200, 7, 255}};
  for (const Case& c : cases) {
    Span s(1, pixel(0, 0, 0, 0), c.c);
    s.grain[0] = c.g;
    grain_bandpass_opacity(&s, state);
    EXPECT_EQ(s.dst[0], pixel(0, c.expected, c.expected, c.expected)) << int(c.c) << " " << int(c.g);
  }
  // A small grain setting never reaches full strength: L is at most 31.
  set_brush_state_grain(8192);
  Span weak(1, pixel(0, 0, 0, 0), 255);
  weak.grain[0] = 0;
  grain_bandpass_opacity(&weak, state);
  EXPECT_EQ(weak.dst[0], pixel(0, 248, 248, 248));
  set_brush_state_grain(0x10000);
  // Mode 2 with a mask of 0 paints nothing; the transparency-aware form makes a clear pixel
  // opaque at full strength.
  Span masked(1, pixel(0, 0, 0, 0));
  masked.grain[0] = 0;
  masked.mask[0] = 0;
  masked.message.mode = MASK_NORMAL;
  grain_bandpass_opacity(&masked, state);
  EXPECT_EQ(masked.dst[0], pixel(0, 0, 0, 0));
  state->alter_transparency = 1;
  Span clear(1, pixel(255, 0, 0, 0));
  clear.grain[0] = 0;
  grain_bandpass_opacity(&clear, state);
  EXPECT_EQ(clear.dst[0], pixel(0, 255, 255, 255));
  // Copy-source-selection: the lesser top byte, even at zero weight.
  state->alter_transparency = 0;
  host.bdef.clone_flags = kCloneCopySourceSelection;
  Span copy(2, pixel(200, 0, 0, 0));
  copy.grain[0] = copy.grain[1] = 0;
  copy.clone = {pixel(40, 9, 9, 9), pixel(230, 9, 9, 9)};
  copy.bind();
  grain_clone_bandpass_opacity(&copy, state);
  EXPECT_EQ(copy.dst[0], pixel(40, 9, 9, 9));
  EXPECT_EQ(copy.dst[1], pixel(200, 9, 9, 9));
  host.bdef.clone_flags = 0;
}

// The band-pass build-up adds A - 1 of the brush's absorption at full strength and nothing
// under the cut; the grain form also cuts at the grain byte / 8.
TEST_F(VectorProcTest, BandPassBuildUpAddsAbsorptionAboveTheCut) {
  install_density_tables(state);
  state->cur_color = pixel(0, 155, 205, 255);  // absorptions 100, 50, 0
  Span s(3, pixel(0, 250, 250, 250));
  s.coverage = {1, 2, 33};
  s.bind();
  bandpass_subtractive(&s, state);
  EXPECT_EQ(s.dst[0], pixel(0, 250, 250, 250));
  // a = 8: strength 2,056 adds (A x 2056) >> 16 = 3 and 1 absorption.
  EXPECT_EQ(s.dst[1], pixel(0, 247, 249, 250));
  EXPECT_EQ(s.dst[2], pixel(0, 151, 201, 250));
  Span g(2, pixel(0, 250, 250, 250), 33);
  g.grain = {0, 255};
  g.bind();
  grain_bandpass_subtractive(&g, state);
  EXPECT_EQ(g.dst[0], pixel(0, 151, 201, 250));
  EXPECT_EQ(g.dst[1], pixel(0, 247, 249, 250));  // L = 32 against 31: a = 8, strength 2,056
  g.coverage[1] = 32;  // L = 31 against 31: cut
  g.dst[1] = pixel(0, 250, 250, 250);
  grain_bandpass_subtractive(&g, state);
  EXPECT_EQ(g.dst[1], pixel(0, 250, 250, 250));
}

// Threshold overwrite: the grain byte at or under (c x grain16) >> 13 takes the flat colour.
TEST_F(VectorProcTest, ThresholdOverwriteByGrainAndCoverage) {
  host.bdef.min_grain = 0.0f;
  host.bdef.max_grain = 1.0f;
  state->cur_color = pixel(77, 10, 20, 30);
  struct Case {
    int32_t grain;
    uint8_t c, g;
    bool painted;
  };
  const Case cases[] = {{0x10000, 31, 247, true}, {0x10000, 31, 248, false}, {0x10000, 32, 255, true},
                        {8192, 100, 100, true},   {8192, 100, 101, false},   {0, 255, 0, true},
                        {0, 255, 1, false}};
  for (const Case& c : cases) {
    set_brush_state_grain(c.grain);
    Span s(1, pixel(255, 200, 200, 200), c.c);
    s.grain[0] = c.g;
    grain_threshold_overwrite(&s, state);
    EXPECT_EQ(s.dst[0], c.painted ? pixel(255, 10, 20, 30) : pixel(255, 200, 200, 200))
        << c.grain << " " << int(c.c) << " " << int(c.g);
  }
  set_brush_state_grain(0x10000);
  state->alter_transparency = 1;  // a clear layer pixel becomes opaque
  Span clear(1, pixel(255, 200, 200, 200));
  clear.grain[0] = 0;
  grain_threshold_overwrite(&clear, state);
  EXPECT_EQ(clear.dst[0], pixel(0, 10, 20, 30));
  on_canvas();  // the selection value is kept, and a value of 0 is never painted in mode 2
  Span sel(2, pixel(0, 200, 200, 200));
  sel.dst[1] = pixel(90, 200, 200, 200);
  sel.grain = {0, 0};
  sel.bind();
  sel.message.mode = MASK_NORMAL;
  grain_threshold_overwrite(&sel, state);
  EXPECT_EQ(sel.dst[0], pixel(0, 200, 200, 200));
  EXPECT_EQ(sel.dst[1], pixel(90, 10, 20, 30));
}

// The colorize methods map a byte under the brush through the table from the background colour
// (entry 0) to the current colour (entry 255).
// The eraser covers with the paper colour at the pen's weight and never changes a top byte.
TEST_F(VectorProcTest, EraserCoversWithThePaperAndKeepsTheTopByte) {
  struct Case {
    bool canvas;
    uint16_t mode;
    uint32_t paper, before, after;
  } cases[] = {
      {true, MASK_NONE, pixel(0, 0x12, 0x34, 0x56), pixel(77, 0, 128, 255), pixel(77, 0x12, 0x34, 0x56)},
      {true, MASK_NONE, pixel(200, 0x12, 0x34, 0x56), pixel(77, 0, 128, 255), pixel(77, 0x12, 0x34, 0x56)},
      {true, MASK_NORMAL, pixel(0, 0x12, 0x34, 0x56), pixel(0, 0, 128, 255), pixel(0, 0, 128, 255)},
      {true, MASK_INVERTED, pixel(0, 0x12, 0x34, 0x56), pixel(0, 0, 128, 255), pixel(0, 0x12, 0x34, 0x56)},
      {false, MASK_NONE, pixel(0, 0xFF, 0xFF, 0xFF), pixel(255, 0, 0, 0), pixel(255, 0xFF, 0xFF, 0xFF)},
      {false, MASK_NORMAL, pixel(0, 0xFF, 0xFF, 0xFF), pixel(255, 0, 0, 0), pixel(255, 0, 0, 0)},  // mask row 0
  };
  for (const Case& c : cases) {
    c.canvas ? on_canvas() : on_layer();
    state->paper_color = c.paper;
    state->alter_transparency = 1;  // no transparency-aware form
    Span s(1, c.before);
    s.mask[0] = 0;
    s.message.mode = c.mode;
    pen_eraser(&s, state);
    EXPECT_EQ(s.dst[0], c.after) << c.canvas << " " << c.mode << " " << std::hex << c.paper;
  }
  Span none(1, pixel(5, 5, 5, 5), 0);  // no coverage: untouched
  pen_eraser(&none, state);
  EXPECT_EQ(none.dst[0], pixel(5, 5, 5, 5));
}

// Digital wet paint: an empty word paints from white, the coverage byte follows the even / odd
// rule and carries the lock bit when there is no diffusion; preserved transparency starts no
// paint over a clear layer pixel.
TEST_F(VectorProcTest, DigitalWetCoverageLockAndPreservedTransparency) {
  install_density_tables(state);
  state->cur_color = pixel(0, 0, 128, 255);  // absorptions 255, 127, 0
  state->wet_mode = 0;
  on_canvas();
  Span empty(1, 0, 100);
  empty.grain[0] = 127;  // grain term 128: concentration about 1 (E = 255)
  grain_digital_wet_subtractive(&empty, state);
  EXPECT_EQ(empty.dst[0], pixel(100, 1, 129, 255));
  struct Case {
    int word_top, c, kept;
  } rules[] = {{100, 60, 100}, {100, 61, 61}, {101, 60, 101}, {101, 97, 97}, {101, 121, 101}};
  for (const Case& r : rules) {
    Span one(1, pixel(r.word_top, 255, 255, 255), static_cast<uint8_t>(r.c));
    digital_wet_diffuse_subtractive(&one, state);
    EXPECT_EQ(vp::top(one.dst[0]), r.kept) << r.word_top << " " << r.c;
  }
  state->wet_mode = 2;  // no diffusion afterwards: the lock bit
  Span locked(1, pixel(100, 255, 255, 255), 60);
  grain_digital_wet_subtractive(&locked, state);
  EXPECT_EQ(vp::top(locked.dst[0]), 102);
  Span lifted(1, pixel(0x40, 100, 155, 200), 255);
  lifted.message.mode = MASK_NORMAL;
  lifted.mask[0] = 0;  // no weight, but the word is rewritten with its lock bit
  digital_wet_remove_density(&lifted, state);
  EXPECT_EQ(lifted.dst[0], pixel(0x42, 100, 155, 200));
  Span dry(1, 0, 255);  // an empty word is not lifted
  digital_wet_remove_density(&dry, state);
  EXPECT_EQ(dry.dst[0], 0u);

  on_layer();
  state->alter_transparency = 0;  // preserve transparency
  std::vector<uint32_t> layer_pixels = {pixel(255, 0, 0, 0), pixel(255, 0, 0, 0), pixel(0, 0, 0, 0)};
  Span wet(3, 0, 255);
  wet.dst[1] = pixel(40, 200, 200, 200);
  wet.mask.assign(3, 0xFF000000u);
  wet.message.aux = layer_pixels.data();
  grain_digital_wet_subtractive(&wet, state);
  EXPECT_EQ(wet.dst[0], 0u);                   // clear layer pixel, no wet paint yet
  EXPECT_NE(wet.dst[1], pixel(40, 200, 200, 200));  // wet paint already there goes on
  EXPECT_NE(wet.dst[2], 0u);                   // opaque layer pixel
}

// The marker writes ink no lighter than what the marker word holds; equal lightness overwrites.
TEST_F(VectorProcTest, MarkerInkNeverBuildsUp) {
  install_density_tables(state);
  state->cur_color = pixel(0, 0, 0, 0);  // black ink, absorption 255
  on_canvas();
  Span first(1, 0, 255);
  first.grain[0] = 255;
  grain_marker_opacity(&first, state);
  EXPECT_EQ(first.dst[0], pixel(2, 2, 2, 2));  // D = 65,024: density[253]
  grain_marker_opacity(&first, state);
  EXPECT_EQ(first.dst[0], pixel(2, 2, 2, 2));
  Span weaker(1, pixel(2, 2, 2, 2), 100);
  weaker.grain[0] = 255;
  grain_marker_opacity(&weaker, state);
  EXPECT_EQ(weaker.dst[0], pixel(2, 2, 2, 2));
  state->opacity_u16 = 0;
  state->opacity_m257 = 0;
  Span faint(2, 0, 255);
  faint.dst[1] = pixel(2, 2, 2, 2);
  grain_marker_opacity(&faint, state);
  EXPECT_EQ(faint.dst[0], pixel(255, 255, 255, 255));  // density[0] where the word is empty
  EXPECT_EQ(faint.dst[1], pixel(2, 2, 2, 2));
  state->opacity_u16 = 0xFFFF;
  state->opacity_m257 = 257;

  on_layer();
  state->alter_transparency = 0;
  std::vector<uint32_t> clear = {pixel(255, 0, 0, 0), pixel(255, 0, 0, 0)};
  Span gated(2, 0, 255);
  gated.dst[1] = pixel(200, 200, 200, 200);
  gated.grain.assign(2, 255);
  gated.bind();
  gated.message.aux = clear.data();
  grain_marker_opacity(&gated, state);
  EXPECT_EQ(gated.dst[0], 0u);
  EXPECT_EQ(gated.dst[1], pixel(2, 2, 2, 2));
}

// Impasto depth: raising and digging by coverage and depth, levelling to the flat depth, shares
// by grain, luminance and saturation, smoothing towards the average, and the well's pull.
TEST_F(VectorProcTest, DepthProceduresRaiseDigLevelAndShare) {
  auto run = [&](VectorProc proc, uint32_t depth_word, uint8_t flags, uint8_t grain = 255, uint32_t clone = 0,
                 uint16_t mode = MASK_NONE, uint8_t coverage = 255) {
    Span s(1, 0, coverage);
    std::vector<uint32_t> depth = {depth_word};
    s.message.depth = depth.data();
    s.message.mode = mode;
    s.grain[0] = grain;
    s.clone[0] = clone;
    s.mask[0] = 0;
    state->z_drawing_mask = flags;
    proc(&s, state);
    return depth[0];
  };
  state->depth_8_8 = 0x0100;  // depth 1.0
  state->smoothing = 0;
  struct Case {
    VectorProc proc;
    uint32_t before;
    uint8_t flags, grain;
    uint32_t clone, after;
  } cases[] = {
      {vp_pen, 0xABCD0000u | 1000, 2, 255, 0, 0xABCD0000u | 1511},  // (65,535 x 256) >> 15 = 511
      {vp_pen, 1000, 10, 255, 0, 489},
      {vp_pen, 300, 10, 255, 0, 0},
      {vp_pen, 65300, 2, 255, 0, 65535},
      {vp_pen_limit, 32700, 2, 255, 0, 32768},
      {vp_pen_limit, 33000, 2, 255, 0, 32768},
      {vp_pen_limit, 20000, 10, 255, 0, 20511},  // the dig bit is not used
      {vp_pen_grain, 1000, 2, 0, 0, 1000},       // grain 0: no share
      {vp_pen_grain, 1000, 6, 0, 0, 1000 + 509},  // inverted: (255 x 65,535) >> 15
      {vp_clone, 1000, 2, 255, 0x00FFFFFF, 1511},
      {vp_clone, 1000, 6, 255, 0x00FFFFFF, 1000},
      {vp_weaving, 1000, 2, 255, 0x00808080, 1000},  // grey: no saturation
      {vp_weaving, 1000, 2, 255, 0x00FF0000, 1000 + ((255 * 65535) >> 12)},
      {vp_vector, 1000, 2, 255, 40000, 39999},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(c.proc, c.before, c.flags, c.grain, c.clone), c.after) << (&c - cases);
  // Repeated levelling settles exactly at the flat depth, never crossing it.
  uint32_t low = 30000, high = 36000;
  for (int k = 0; k < 20; ++k) {
    low = run(vp_pen_limit, low, 2);
    high = run(vp_pen_limit, high, 2);
    ASSERT_LE(low, 32768u);
    ASSERT_GE(high, 32768u);
  }
  EXPECT_EQ(low, 32768u);
  EXPECT_EQ(high, 32768u);
  // Masked out, or not covered: unchanged.
  EXPECT_EQ(run(vp_pen, 1000, 2, 255, 0, MASK_NORMAL), 1000u);
  EXPECT_EQ(run(vp_pen, 1000, 2, 255, 0, MASK_NONE, 0), 1000u);
  EXPECT_EQ(run(vp_pen, 1000, 2, 255, 0, MASK_INVERTED), 1509u);  // weight 65,279
  EXPECT_EQ(run(vp_vector, 1000, 2, 255, 40000, MASK_NONE, 128), (32896u * 40000 + (65535 - 32896u) * 1000) >> 16);
  // Smoothing moves the depth towards the average under the dab first.
  state->smoothing = 0x10000;
  state->smoothing_8_8 = 0x0100;
  state->depth_8_8 = 0;
  z_average = 3000;
  EXPECT_EQ(run(vp_pen, 1000, 2), 2999u);
  EXPECT_EQ(run(vp_vector, 1000, 2, 255, 1000), 999u);  // the well's pull has no smoothing
  z_average = 0;
}

TEST_F(VectorProcTest, ColorizeMapsTheMaskOrTheGrainThroughTheTable) {
  state->cur_color = pixel(0, 255, 0, 0);
  state->bkg_color = pixel(0, 0, 0, 255);
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = pixel(0, i, 0, 255 - i);
  state->mask_table = nullptr;
  Span none(1, pixel(255, 9, 9, 9));
  mask_colorize(&none, state);  // no table: nothing
  EXPECT_EQ(none.dst[0], pixel(255, 9, 9, 9));
  state->mask_table = table;
  Span m(3, pixel(0, 50, 50, 50));
  m.dst[1] = pixel(255, 50, 50, 50);
  m.dst[2] = pixel(128, 50, 50, 50);
  mask_colorize(&m, state);
  EXPECT_EQ(m.dst[0], pixel(0, 0, 0, 255));
  EXPECT_EQ(m.dst[1], pixel(255, 255, 0, 0));
  EXPECT_EQ(m.dst[2], pixel(128, 128, 0, 127));
  Span zero(1, pixel(0, 50, 50, 50));
  zero.message.mode = MASK_NORMAL;  // the pixel's own top byte 0 is a weight of 0
  mask_colorize(&zero, state);
  EXPECT_EQ(zero.dst[0], pixel(0, 50, 50, 50));

  Span g(2, pixel(0, 50, 50, 50));
  g.grain = {255, 0};
  g.bind();
  grain_colorize(&g, state);
  EXPECT_EQ(g.dst[0], pixel(0, 255, 0, 0));
  EXPECT_EQ(g.dst[1], pixel(0, 0, 0, 255));
  state->alter_transparency = 1;  // a clear layer pixel becomes opaque in the table colour
  Span clear(1, pixel(255, 50, 50, 50));
  clear.grain[0] = 255;
  grain_colorize(&clear, state);
  EXPECT_EQ(clear.dst[0], pixel(0, 255, 0, 0));
  // The table the brush builds runs from the background to the current colour.
  state->mask_table = nullptr;
  build_mask_table();
  const auto* built = static_cast<const uint32_t*>(host.BSR.mask_table);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built[0], host.BSR.bkg_color & 0x00FFFFFFu);
  EXPECT_EQ(built[255], host.BSR.cur_color & 0x00FFFFFFu);
}

// The alpha blend lays the colour "over" the pixel in floating point; only mode 1 paints.
TEST_F(VectorProcTest, AlphaBlendOverTheLayerPixel) {
  state->cur_color = pixel(0, 200, 100, 0);
  state->grain = 0;  // grain weight 1 everywhere
  Span masked(2, pixel(255, 1, 2, 3));
  masked.message.mode = MASK_NORMAL;
  pen_alpha_blend(&masked, state);
  EXPECT_EQ(masked.dst[0], pixel(255, 1, 2, 3));
  state->alter_transparency = 1;
  Span s(2, pixel(0, 0, 0, 0));
  s.dst[1] = pixel(255, 0, 0, 0);
  pen_alpha_blend(&s, state);
  // The opaque pixel stays opaque, the jittered strength (0.94 to 1.06) lands near the colour.
  EXPECT_EQ(s.dst[0] >> 24, 0u);
  EXPECT_NEAR(int(vp::red(s.dst[0])), 200, 13);
  EXPECT_NEAR(int(vp::green(s.dst[0])), 100, 7);
  // The clear pixel takes the paint colour and a top byte of about (1 - a) x 255.
  EXPECT_LE(s.dst[1] >> 24, 16u);
  EXPECT_NEAR(int(vp::red(s.dst[1])), 200, 1);
  EXPECT_NEAR(int(vp::green(s.dst[1])), 100, 1);
  set_brush_state_opacity(0);  // a = 0 keeps every pixel, clear ones included
  Span none(2, pixel(255, 7, 8, 9));
  none.dst[1] = pixel(40, 7, 8, 9);
  pen_alpha_blend(&none, state);
  EXPECT_EQ(none.dst[0], pixel(255, 7, 8, 9));
  EXPECT_EQ(none.dst[1], pixel(40, 7, 8, 9));
  float E = 1.0f, R = 0.5f, G = 0.5f, B = 0.5f;  // an opaque pixel under a half-strength layer
  alpha_blend(0.5f, 1.0f, 0.0f, 0.0f, E, R, G, B);
  EXPECT_FLOAT_EQ(E, 1.0f);
  EXPECT_FLOAT_EQ(R, 0.75f);
  EXPECT_FLOAT_EQ(G, 0.25f);
}
