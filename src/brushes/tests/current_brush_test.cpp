// The current brush: derived globals, the order of the update, the data sources and the small
// questions over bdef.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/brush_object.h"
#include "engine/host_tables.h"

namespace {

std::vector<std::string> g_steps_run;

class CurrentBrushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = bdef;
    bdef = BrushDefinition();
    g_steps_run.clear();
  }
  void TearDown() override {
    bdef = saved_;
    SetBrushUpdateSteps(BrushUpdateSteps{});
  }
  BrushDefinition saved_;
};

TEST_F(CurrentBrushTest, GlobalsFollowTheFieldsInSixteenSixteen) {
  EXPECT_EQ(round_fixed(1.0f), 65536);
  EXPECT_EQ(round_fixed(-1.0f), -65535);
  EXPECT_EQ(round_fixed(-0.25f), -16383);
  bdef.radius = 20.0f;
  bdef.min_radius_fraction = 0.0f;
  bdef.opacity = 0.5f;
  bdef.base_angle = 1.5f;
  bdef.njitter = -3;
  bdef.ncubicintermediates = 4;
  bdef.dm_length = 3.0f;
  bdef.turn = -1.0f;
  update_brush_globals();
  const int32_t half_log = round_fixed(static_cast<float>(std::log(20.0f) * 0.5));
  EXPECT_EQ(mean_radius_log, half_log);
  EXPECT_EQ(radius_variance, half_log);
  EXPECT_EQ(global_opacity, 32768);
  EXPECT_EQ(global_base_angle, 98304);
  EXPECT_EQ(global_njitter, -3 * 65536);
  EXPECT_EQ(g_brush_inbetweens, 4);
  EXPECT_EQ(global_length, 3 * 65536);
  EXPECT_EQ(global_turn, -65535);
  bdef.min_radius_fraction = 0.25f;
  update_brush_globals();
  EXPECT_EQ(mean_radius_log, round_fixed(static_cast<float>((std::log(20.0) + std::log(5.0f)) * 0.5)));
  EXPECT_EQ(radius_variance, round_fixed(static_cast<float>(-(std::log(0.25) * 0.5))));
  EXPECT_EQ(global_min_radius_fraction, 16384);
}

#define LOG_STEP(name) [] { g_steps_run.push_back(#name); }

TEST_F(CurrentBrushTest, UpdateRunsItsStepsInTheFixedOrder) {
  BrushUpdateSteps steps;
  steps.update_transform = LOG_STEP(transform);
  steps.update_brush_well_globals = LOG_STEP(well);
  steps.update_airbrush_control_globals = LOG_STEP(airbrush);
  steps.update_brushctrl_mouse_globals = LOG_STEP(mouse);
  steps.update_liquid_ink_globals = [] { g_steps_run.push_back("ink after floats " + std::to_string(global_opacity)); };
  steps.update_impasto_globals = LOG_STEP(impasto);
  steps.update_water_globals = LOG_STEP(water);
  steps.update_digital_water_globals = LOG_STEP(digital_water);
  steps.update_oil_globals = [] { g_steps_run.push_back("oil before dm " + std::to_string(global_fanness)); };
  steps.update_hard_media_globals = [] { g_steps_run.push_back("hard after dm " + std::to_string(global_fanness)); };
  steps.set_pen_type = LOG_STEP(pen_type);
  steps.set_standard_store_level_procs = LOG_STEP(store_levels);
  steps.set_color_variability_panel = [](int type, int32_t h, int32_t, int32_t) {
    g_steps_run.push_back("panel " + std::to_string(type) + " " + std::to_string(h));
  };
  steps.inval_method_popup = LOG_STEP(method_popup);
  static BrushDefinition substitute;
  substitute.radius = std::exp(2.0f);
  substitute.grain = 0.25f;
  substitute.opacity = 1.0f;
  steps.substitute_brush = [] { return static_cast<const BrushDefinition*>(&substitute); };
  steps.set_substitution_values = [](int32_t radius, int32_t grain, int32_t opacity) {
    g_steps_run.push_back("substitution " + std::to_string(radius) + " " + std::to_string(grain) + " " +
                          std::to_string(opacity));
  };
  SetBrushUpdateSteps(steps);
  bdef.opacity = 1.0f;
  bdef.dm_fanness = 0.5f;
  bdef.color_variability_type = 2;
  bdef.h_jitter = 0.5f;
  global_fanness = 0;
  update_brush_globals();
  const std::vector<std::string> expected = {
      "transform", "well", "airbrush", "mouse", "ink after floats 65536", "impasto", "water", "digital_water",
      "oil before dm 0", "hard after dm 32768", "pen_type", "store_levels", "panel 2 32768", "method_popup",
      "substitution 131072 16384 65536"};
  EXPECT_EQ(g_steps_run, expected);
}

TEST_F(CurrentBrushTest, SubtractiveAndBuildUpQuestions) {
  struct Case {
    int dab, method, stroke, source;
    bool subtractive, gel, lerp;
  } const cases[] = {
      {0, 3, 0, 0, true, true, false},    {0, 2, 0, 0, false, false, true},
      {0, 26, 0, 0, false, true, false},  {0, 64, 0, 0, false, false, false},
      {0, 3, 3, 0, false, false, true},   {5, 3, 0, 0, false, false, true},
      {13, 19, 0, 5, true, true, false},  {13, 19, 0, 4, false, false, true},
      {27, 45, 0, 0, true, true, false},  {0, 1, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    bdef.dab_type = c.dab;
    bdef.pen_type = static_cast<int16_t>(c.method);
    bdef.stroke_type = static_cast<int16_t>(c.stroke);
    bdef.brush_source = static_cast<int16_t>(c.source);
    EXPECT_EQ(brush_is_subtractive(), c.subtractive) << c.dab << "/" << c.method;
    setup_brush_buildup_cover_flags();
    EXPECT_EQ(layer_needs_gel, c.gel) << c.dab << "/" << c.method;
    EXPECT_EQ(layer_needs_lerp, c.lerp) << c.dab << "/" << c.method;
  }
}

TEST_F(CurrentBrushTest, DataSourcesReportsAndArea) {
  g_bdef_ScaleFeatureToSize = false;
  EXPECT_EQ(bdef.use_feature_scaling, 0);
  g_bdef_ScaleFeatureToSize = true;
  EXPECT_EQ(bdef.use_feature_scaling, 1);
  sBrushMultiCore = true;
  EXPECT_EQ(bdef.use_multicore, 1);
  sBrushMultiCore = false;
  EXPECT_EQ(bdef.use_multicore, 0);

  EXPECT_TRUE(GetScaleFeatureWithSize());
  BrushUpdateSteps steps;
  steps.full_script_playback = [] { return true; };
  SetBrushUpdateSteps(steps);
  EXPECT_FALSE(GetScaleFeatureWithSize());

  unsigned char out[256];
  int_report_proc(98304, out, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "2");
  int_report_proc(-98304, out, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "-1");

  bdef.radius = 10.0f;
  bdef.thinness = 0.5f;
  bdef.profile = 2;
  EXPECT_FLOAT_EQ(get_brush_area(), static_cast<float>(3.14159265358979 * 25.0 * 0.5));
  bdef.profile = 8;
  EXPECT_FLOAT_EQ(get_brush_area(), static_cast<float>(3.14159265358979 * 100.0 * 0.5));
  set_brush_size_flags(-1);
  EXPECT_EQ(bdef.brush_control_flags2, 0xFFFFFFFFu);
  EXPECT_EQ(get_brush_size_flags(), -1);
}

}  // namespace

namespace {

class CountingBrush : public CBrush {
 public:
  CountingBrush() : CBrush(0, nullptr) {}
  int setups = 0;
  void SetUp() override { ++setups; }
  void SetUpStroke(picture*, canvas*, mask_entry*) override {}
  void PaintVector(BrushTrackingState*, BrushTrackingState*, bool, BlendMode, bool) override {}
  void EndStroke(CRect&) override {}
  CPixel GetColor() override { return 0; }
  void SetColor(CPixel) override {}
};

TEST_F(CurrentBrushTest, ClassicDabsLeaveTheBrushObjectsAlone) {
  CBrushGlobals* globals = *glbTessary.fBrushGlobals;
  ASSERT_NE(globals, nullptr);
  CBrush* saved[kStrokeCopies];
  std::copy(globals->current, globals->current + kStrokeCopies, saved);
  CountingBrush counting;
  for (auto& current : globals->current) current = &counting;
  for (int dab : {0, 3, 4, 27}) {
    bdef.dab_type = dab;
    update_brush_globals();
    set_up_new_brushes();
    EXPECT_EQ(counting.setups, 0) << dab;
    EXPECT_EQ(globals->current[23], &counting) << dab;
  }
  bdef.dab_type = 40;  // beyond the known dab types the current objects stay and are set up again
  set_up_new_brushes();
  EXPECT_EQ(counting.setups, kStrokeCopies);
  std::copy(saved, saved + kStrokeCopies, globals->current);
}

}  // namespace
