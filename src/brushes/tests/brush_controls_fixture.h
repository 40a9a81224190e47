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
};
