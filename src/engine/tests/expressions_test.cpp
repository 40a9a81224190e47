#include <cmath>

#include "core/color_math.h"
#include "engine/expressions.h"
#include "engine/random_data.h"
#include "engine_test_host.h"

using engine_test::EngineTest;

namespace {

class ExpressionTest : public EngineTest {
 protected:
  TessaryGlobalFunctions saved;
  BrushSavePnt point;
  BrushTrackingState tracking{&point, 0, 0, 0};
  void SetUp() override {
    EngineTest::SetUp();
    saved = glbFunc;
    set_jitter(false);
  }
  void TearDown() override { glbFunc = saved; }
  static void set_jitter(bool on) {
    glbFunc.UseJitter = on ? +[] { return true; } : +[] { return false; };
  }
  // Every entry of the jitter table reads `value`.
  static void fill_jitter_table(int32_t value) {
    for (int i = 0; i < BERandomData::kEntries; ++i) jitterRandomHelper->airrand[i] = value;
  }
};

}  // namespace

TEST_F(ExpressionTest, StylusAnimators) {
  EXPECT_EQ(get_animation_fraction(kAnimatorNone, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x10000);
  EXPECT_EQ(get_animation_fraction(kAnimatorNone, true, 0, kTreatScalar, &tracking, kControlOpacity), 0);
  EXPECT_EQ(get_animation_fraction(0, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x10000);
  point.pressure = 39322;
  EXPECT_EQ(get_animation_fraction(kAnimatorPressure, true, 0, kTreatScalar, &tracking, kControlOpacity), 26214);
  point.wheel = 0x20000;  // clamped
  EXPECT_EQ(get_animation_fraction(kAnimatorWheel, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x10000);
  point.bearing = 0x14000;  // a turn and a quarter: the fraction of the turn
  EXPECT_EQ(get_animation_fraction(kAnimatorBearing, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x4000);
  EXPECT_EQ(get_animation_fraction(kAnimatorBearing, false, 0, kTreatHalfTurn, &tracking, kControlOpacity), 0x8000);
  // Size follows 1 - sin(v pi): full at no bearing, none at half a turn.
  point.bearing = 0;
  EXPECT_EQ(get_animation_fraction(kAnimatorBearing, false, 0, kTreatScalar, &tracking, kControlSize), 0x10000);
  point.bearing = 0x8000;
  EXPECT_EQ(get_animation_fraction(kAnimatorBearing, false, 0, kTreatScalar, &tracking, kControlSize), 0);
  // Moving along the direction gives 1.0, across it 0.
  tracking.dir_x = 0x10000;
  EXPECT_EQ(get_animation_fraction(kAnimatorAngle, false, 0.0f, kTreatScalar, &tracking, kControlOpacity), 0x10000);
  EXPECT_EQ(get_animation_fraction(kAnimatorAngle, false, 1.5707964f, kTreatScalar, &tracking, kControlOpacity), 0);
  // Without a clone source the clone animator is at full strength.
  EXPECT_EQ(get_animation_fraction(kAnimatorClone, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x10000);
}

TEST_F(ExpressionTest, VelocityMovesAtMostASixtyFourthPerEvaluation) {
  host.bdef.use_brush_tracking = 1;
  host.bdef.brush_tracking_vscale = 1.0f;
  host.bdef.brush_tracking_vpower = 1.0f;
  host.bdef.velocity_bias = 1.0f;
  animation_start();
  tracking.speed = 0x10000 * 5;  // fast: the target value is 0
  int32_t previous = last_velocity;
  for (int i = 0; i < 10; ++i) {
    int32_t v = get_animation_fraction(kAnimatorVelocity, false, 0, kTreatScalar, &tracking, kControlSize);
    EXPECT_EQ(previous - v, 0x400);
    previous = v;
  }
  host.bdef.velocity_bias = 0.0f;  // no division by zero
  get_animation_fraction(kAnimatorVelocity, false, 0, kTreatScalar, &tracking, kControlSize);
}

TEST_F(ExpressionTest, JitterAndMinimumsByController) {
  set_jitter(true);
  fill_jitter_table(0x10000);
  host.bdef.opacity_jitter = 0.5f;
  EXPECT_EQ(get_animation_fraction(kAnimatorNone, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x8000);
  host.bdef.min_opacity_fraction = 0.25f;
  EXPECT_EQ(get_animation_fraction(kAnimatorNone, false, 0, kTreatScalar, &tracking, kControlOpacity), 40960);
  // Angle jitter wraps: 0.9 plus 0.2 becomes 0.1 (sample 1.0, jitter 0.2).
  host.bdef.angle_jitter = 0.2f;
  point.bearing = static_cast<int32_t>(0.9 * 65536);
  int32_t a = get_animation_fraction(kAnimatorBearing, false, 0, kTreatScalar, &tracking, kControlAngle);
  EXPECT_NEAR(a, 0.1 * 65536, 2);
  // The colour expression reflects above 1.0.
  host.bdef.graduation_jitter = 0.5f;
  EXPECT_EQ(get_animation_fraction(kAnimatorNone, false, 0, kTreatScalar, &tracking, kControlColor), 0x8000);
  // Jitter switched off in the interface: no jitter, no minimum.
  set_jitter(false);
  EXPECT_EQ(get_animation_fraction(kAnimatorNone, false, 0, kTreatScalar, &tracking, kControlOpacity), 0x10000);
}

TEST_F(ExpressionTest, SmoothJitterFollowsThePosition) {
  EXPECT_FLOAT_EQ(SmoothJitterHelper::GetSmoothScale(0.0f), 1.0f);
  EXPECT_NEAR(SmoothJitterHelper::GetSmoothScale(0.5f), 0.006f, 1e-6f);
  EXPECT_NEAR(SmoothJitterHelper::GetSmoothScale(0.1f), std::pow(0.9f, 16.0f), 1e-6f);
  SmoothJitterHelper helper;
  point.x = 10 << 16;
  point.y = 20 << 16;
  float phase = helper.triples[4].phase;
  int32_t v = helper.GetSmoothJitter(&tracking, 0.1f, kControlOpacity);
  EXPECT_GE(v, 0);
  EXPECT_LE(v, 0x10000);
  EXPECT_FLOAT_EQ(helper.triples[4].phase, phase + std::pow(0.9f, 16.0f));
  helper.Reset(3);
  EXPECT_FLOAT_EQ(helper.triples[8].phase, 3.0f);
}

TEST_F(ExpressionTest, ColourVariabilityAndColourExpression) {
  uint32_t c = rgb2hsv(0x00336699u) & 0xFFFFFF00u;
  EXPECT_FALSE(jitter_hsvcolor(2, nullptr, &c));
  host.bdef.h_jitter = 0.3f;
  host.bdef.s_jitter = 0.3f;
  host.bdef.v_jitter = 0.3f;
  EXPECT_TRUE(jitter_hsvcolor(1, nullptr, &c));
  EXPECT_TRUE(jitter_hsvcolor(2, nullptr, &c));
  for (int i = 0; i < 50; ++i) {
    uint32_t v = c;
    ASSERT_TRUE(jitter_hsvcolor(3, &tracking, &v));
    EXPECT_EQ(v & 0xFF, 0u);
  }
  host.bdef.color_variability_jitter_scale = 0.5f;  // smooth
  for (int i = 0; i < 50; ++i) {
    uint32_t v = c;
    jitter_hsvcolor(3, &tracking, &v);
    EXPECT_EQ(v & 0xFF, 0u);
    uint32_t rgb = 0x00808080u;
    jitter_rgbcolor(3, &tracking, &rgb);
    EXPECT_EQ(rgb >> 24, 0u);
  }
  // The colour expression runs from the background (f = 0) to the foreground (f = 1.0).
  host.bkg_color_rgb = 0x00FFFFFFu;
  host.bdef.graduation_animator = kAnimatorPressure;
  point.pressure = 0;
  uint32_t fg = 0x00102030u;
  EXPECT_TRUE(gradation_color(2, &tracking, &fg));
  ASSERT_TRUE(gradation_color(3, &tracking, &fg));
  EXPECT_EQ(fg, 0x00FFFFFFu);
  point.pressure = 0x10000;
  fg = 0x00102030u;
  gradation_color(3, &tracking, &fg);
  EXPECT_EQ(fg, 0x00102030u);
  EXPECT_FALSE(gradation_color(3, nullptr, &fg));
  // An empty colour set answers false.
  EXPECT_FALSE(jitter_color_set(3, &tracking, &fg));
}

TEST_F(ExpressionTest, PositionJitterStaysWithinTheRadius) {
  int position[2] = {100 << 16, 100 << 16};
  jitter_location(position, &tracking);  // "jitter" 0: unchanged
  EXPECT_EQ(position[0], 100 << 16);
  host.bdef.jitter = 1.0f;
  host.cur_radius = 10 << 16;
  bool moved = false;
  for (int i = 0; i < 50; ++i) {
    int p[2] = {100 << 16, 100 << 16};
    jitter_location(p, &tracking);
    double dx = (p[0] - (100 << 16)) / 65536.0, dy = (p[1] - (100 << 16)) / 65536.0;
    EXPECT_LE(std::hypot(dx, dy), 10.01);
    moved |= dx != 0 || dy != 0;
  }
  EXPECT_TRUE(moved);
}
