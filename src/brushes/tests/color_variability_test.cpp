// Colour variability: the type, the relabelled and disabled range sliders, the ranges through
// their setters, control names and scripts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "brush_controls_fixture.h"
#include "brush_test_support.h"
#include "brushes/brush_control_names.h"
#include "brushes/color_variability.h"

namespace {

std::map<short, std::string> g_titles;

class ColorVariabilityTest : public BrushControlsFixture {
 protected:
  void SetUp() override {
    BrushControlsFixture::SetUp();
    g_titles.clear();
    ColorVariabilityDoor door;
    door.set_slider_title_in_updt_cat = [](short category, const std::string& text) {
      g_titles[category] = text.empty() ? "(title)" : text;
    };
    SetColorVariabilityDoor(door);
  }
  void TearDown() override {
    SetColorVariabilityDoor({});
    BrushControlsFixture::TearDown();
  }
};

TEST_F(ColorVariabilityTest, TypeChangesAndTheSlidersThatApply) {
  set_color_variability_type(1);  // whatever came before, a change to RGB records
  {
    RecordingChannel recording;
    set_color_variability_type(2);
    set_color_variability_type(2);  // the same type again: nothing
    EXPECT_EQ(recording.bytes(), short_token(kColorVariabilityTypeParameter, 2));
  }
  EXPECT_EQ(bdef.color_variability_type, 2);

  struct Case {
    short type, stroke_type;
    bool enabled;
  };
  for (const Case& c : {Case{0, 0, true}, Case{1, 0, true}, Case{2, 0, false}, Case{3, 0, false}, Case{0, 3, false}}) {
    g_titles.clear();
    bdef.color_variability_type = c.type;
    bdef.stroke_type = c.stroke_type;
    update_color_variability_labels();
    EXPECT_TRUE(controls().saw("push short 110 " + std::to_string(c.type)));
    for (short category : {148, 149, 150}) {
      EXPECT_EQ(controls().state_of(category), c.enabled ? 1 : 0) << c.type << " " << category;
      EXPECT_EQ(g_titles.count(category), c.enabled ? 1u : 0u) << c.type;  // disabled sliders keep their titles
    }
  }
  EXPECT_EQ(print_script(short_token(kColorVariabilityTypeParameter, 3)), "color_variability_type 3\n");
}

TEST_F(ColorVariabilityTest, RangesThroughSetterCommandAndScript) {
  RecordingChannel recording;
  set_cvar_s(16384);
  EXPECT_EQ(global_s_jitter, 16384);
  EXPECT_EQ(bdef.s_jitter, 0.25f);
  EXPECT_TRUE(controls().saw("push 149 16384"));
  EXPECT_TRUE(recording.bytes().empty());
  controls().log.clear();
  set_cvar_s(16384);  // already held: nothing
  EXPECT_TRUE(controls().log.empty());

  ASSERT_TRUE(brush_control_fixed("Set Color Variability Value", 8192));
  EXPECT_EQ(bdef.v_jitter, 0.125f);
  EXPECT_TRUE(controls().saw("push 150 8192 live"));
  EXPECT_EQ(recording.bytes(), long_token(34, 8192));

  const Bytes token = parse_script("hue_variability_slider 25 percent\n");
  ASSERT_EQ(token, long_token(35, 16384));
  RecordingChannel replay;
  play_script(token);
  EXPECT_EQ(bdef.h_jitter, 0.25f);
  EXPECT_EQ(global_h_jitter, 16384);
  EXPECT_EQ(replay.bytes(), long_token(35, 16384));

  slider control;
  EXPECT_EQ(pp_cvar_h_stuffer(&control), &global_h_jitter);
}

}  // namespace
