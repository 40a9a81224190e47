// The two tip controls over one code space: what each shows for a brush, the changes through
// their control names, and the recorded tips played back.
#include <gtest/gtest.h>

#include <cstring>

#include "brush_controls_fixture.h"
#include "brush_test_support.h"
#include "brushes/brush_control_names.h"
#include "brushes/dab_profile.h"

namespace {

class DabProfileTest : public BrushControlsFixture {
 protected:
  void brush(int dab_type, bool deformable, int profile, int oil_profile) {
    bdef.dab_type = dab_type;
    bdef.behavior_flags = deformable ? static_cast<uint32_t>(kBehaviorDeformableBrush) : 0u;
    bdef.profile = profile;
    bdef.oil_profile = oil_profile;
    built_bdef = bdef;
  }
};

TEST_F(DabProfileTest, WhatTheControlsShow) {
  struct Case {
    int dab_type;
    bool deformable;
    int profile, oil_profile;
    short tip, oil_tip;
  };
  const Case cases[] = {
      {0, false, 4, 10, 3, 7},   // circular: the profile, whatever the oil profile holds
      {5, false, 4, 4, 7, 7},    // camel hair, not deformable: no classic tip
      {5, true, 1, 10, 7, 2},    // deformable with an oil tip
      {5, true, 5, 5, 4, 7},     // deformable with a classic tip
      {26, false, 2, 3, 2, 7},   // digital oil with a classic tip
      {24, false, 2, 13, 7, 5},  // bristle blend: oil tips only
      {1, false, 3, 3, 7, 7},    // single pixel
  };
  for (const Case& c : cases) {
    brush(c.dab_type, c.deformable, c.profile, c.oil_profile);
    EXPECT_EQ(get_profile_value(), c.tip) << c.dab_type;
    EXPECT_EQ(get_oil_profile_value(), c.oil_tip) << c.dab_type;
  }
}

TEST_F(DabProfileTest, ChangesRecordTheStoredCodeAndPlayBack) {
  brush(5, false, 1, 1);
  Bytes recorded;
  {
    RecordingChannel recording;
    ASSERT_TRUE(brush_control_short("Set Brush Tip", 2));
    EXPECT_EQ(bdef.profile, 3);
    EXPECT_EQ(bdef.oil_profile, 3);
    EXPECT_EQ(get_profile_value(), 7);  // camel hair still shows no classic tip
    EXPECT_TRUE(controls().saw("push short 86 7"));
    EXPECT_TRUE(controls().saw("variant preview"));
    recorded = recording.bytes();
  }
  ASSERT_GE(recorded.size(), 10u);
  EXPECT_EQ(Bytes(recorded.begin(), recorded.begin() + 10), short_token(kBrushTipParameter, 3));

  brush(26, true, 1, 1);
  RecordingChannel recording;
  ASSERT_TRUE(brush_control_short("Set Artists Oils Brush Tip", 2));
  EXPECT_EQ(bdef.oil_profile, 10);
  EXPECT_EQ(get_profile_value(), 7);
  EXPECT_EQ(get_oil_profile_value(), 2);
  ASSERT_TRUE(brush_control_short("Set Brush Tip", 4));
  EXPECT_EQ(bdef.profile, 5);
  EXPECT_EQ(bdef.oil_profile, 5);
  EXPECT_EQ(get_oil_profile_value(), 7);
  const Bytes before = recording.bytes();
  controls().log.clear();
  external_set_profile(4);  // what the control shows already: nothing at all
  EXPECT_EQ(recording.bytes(), before);
  EXPECT_TRUE(controls().log.empty());

  // A recorded tip plays back as the stored code.
  brush(0, false, 1, 1);
  play_script(parse_script("brush_tip 3\n"));
  EXPECT_EQ(bdef.profile, 3);
  EXPECT_EQ(get_profile_value(), 2);
  EXPECT_FALSE(controls().saw("variant preview"));
  EXPECT_EQ(print_script(short_token(kOilBrushTipParameter, 9)), "oil_brush_tip 9\n");
}

}  // namespace
