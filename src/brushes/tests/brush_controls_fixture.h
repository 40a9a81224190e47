#pragma once
// A fixture for the brush control tests: the scripts ready, a plain current brush of radius 10
// (already built), the fake controls installed and no substitution.
#include <gtest/gtest.h>

#include "brush_test_support.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "engine/brush_variant_xml.h"
#include "fake_controls.h"

class BrushControlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(brush_scripts_ready());
    bdef = BrushDefinition();
    bdef.radius = 10.0f;
    built_bdef = bdef;
    FakeControls::instance().install();
    BrushSubstitution::SetDoor({});
    err_code = 0;
  }
  void TearDown() override {
    SetBrushControlsDoor({});
    BrushSubstitution::SetDoor({});
    SetBuildBrushDoor({});
  }
  FakeControls& controls() { return FakeControls::instance(); }
  // Every expression of the current brush on None, as every real variant has them.
  static void expressions_to_none() {
    for (int8_t BrushDefinition::*code :
         {&BrushDefinition::radius_animator, &BrushDefinition::angle_animator, &BrushDefinition::feature_size_animator,
          &BrushDefinition::flow_animator, &BrushDefinition::jitter_animator, &BrushDefinition::opacity_animator,
          &BrushDefinition::grain_animator, &BrushDefinition::graduation_animator, &BrushDefinition::bleed_animator,
          &BrushDefinition::resat_animator, &BrushDefinition::depth_animator, &BrushDefinition::rank1_animator,
          &BrushDefinition::rank2_animator, &BrushDefinition::rank3_animator, &BrushDefinition::volume_animator})
      bdef.*code = 1;
    built_bdef = bdef;
  }
};
