// The differences between two brush records as parameter changes: order, encodings, the build
// step, the method, and a played recording that rebuilds the changed brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "brush_controls_fixture.h"
#include "brush_test_support.h"
#include "brushes/modified_fields.h"

namespace {

Bytes differences(const BrushDefinition& now, const BrushDefinition& before) {
  RecordingChannel recording;
  encode_modified_fields(now, before, nullptr);
  return recording.bytes();
}

// The (token, parameter) pairs of a recording.
std::vector<std::pair<int, int>> token_list(const Bytes& tokens) {
  std::vector<std::pair<int, int>> out;
  for (size_t at = 0; at + 8 <= tokens.size();) {
    out.emplace_back(tokens[at] << 8 | tokens[at + 1], tokens[at + 2] << 8 | tokens[at + 3]);
    at += static_cast<size_t>(tokens[at + 6]) << 8 | tokens[at + 7];
  }
  return out;
}

template <class T>
void perturb_Fixed(T& field, uint32_t) { field += 0.25f; }
template <class T>
void perturb_Value(T& field, uint32_t) { field = static_cast<T>(field + 1); }
template <class T>
void perturb_ShortFixed(T& field, uint32_t) { field = static_cast<T>(field + 1); }
template <class T>
void perturb_Bool(T& field, uint32_t) { field = field ? 0 : 1; }
template <class T>
void perturb_Bit(T& field, uint32_t bit) { field = static_cast<T>(field ^ bit); }
template <class T>
void perturb_Animator(T& field, uint32_t) { field = static_cast<T>(field + 1); }

struct ModifiedRow {
  int parameter;
  bool is_long;
  void (*perturb)(BrushDefinition&);
};
constexpr bool long_encoding(const char* how) { return how[0] == 'F' || how[0] == 'S'; }
#define MODIFIED_TEST_ROW(parameter, how, field, extra) \
  {parameter, long_encoding(#how), [](BrushDefinition& b) { perturb_##how(b.field, extra); }},
const std::vector<ModifiedRow> kShapeRows = {BRUSH_MODIFIED_SHAPE_FIELDS(MODIFIED_TEST_ROW)};
const std::vector<ModifiedRow> kOtherRows = {BRUSH_MODIFIED_EARLY_FIELDS(MODIFIED_TEST_ROW)
                                                 BRUSH_MODIFIED_LATE_FIELDS(MODIFIED_TEST_ROW)};
#undef MODIFIED_TEST_ROW

// A brush whose expressions are all None, as every real variant has them.
class ModifiedFieldsTest : public BrushControlsFixture {
 protected:
  void SetUp() override {
    BrushControlsFixture::SetUp();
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

TEST_F(ModifiedFieldsTest, EachFieldAloneRecordsItsOwnParameter) {
  const BrushDefinition before = bdef;
  EXPECT_TRUE(differences(before, before).empty());
  for (const std::vector<ModifiedRow>* rows : {&kShapeRows, &kOtherRows}) {
    for (const ModifiedRow& row : *rows) {
      SCOPED_TRACE(row.parameter);
      BrushDefinition now = before;
      row.perturb(now);
      std::vector<std::pair<int, int>> expected = {{row.is_long ? 5 : 6, row.parameter}};
      if (rows == &kShapeRows) expected.emplace_back(6, kModifiedBuildParameter);
      EXPECT_EQ(token_list(differences(now, before)), expected);
    }
  }
}

TEST_F(ModifiedFieldsTest, EncodingsOfTheParts) {
  const BrushDefinition before = bdef;
  BrushDefinition now = before;
  now.radius = 0.5f;
  now.min_radius_fraction = before.min_radius_fraction;
  EXPECT_EQ(differences(now, before),
            concat({long_token(105, 32768), long_token(106, 0), short_token(kModifiedBuildParameter, 0)}));

  now = before;
  now.thinness = -0.5f;
  EXPECT_EQ(differences(now, before), concat({long_token(31, -32767), short_token(kModifiedBuildParameter, 0)}));

  BrushDefinition two = before, five = before;
  two.post_diffuse = 2;
  five.post_diffuse = 5;
  EXPECT_EQ(differences(five, two), long_token(49, 327680));

  now = before;
  now.behavior_flags = 0x8000u;  // FlowInvert
  EXPECT_EQ(differences(now, before), short_token(94, 1));
  now.behavior_flags = 0x1u;  // a bit no control records
  EXPECT_TRUE(differences(now, before).empty());

  BrushDefinition one = before, eleven = before;
  one.angle_animator = one.rank1_animator = 1;
  eleven.angle_animator = eleven.rank1_animator = 11;
  EXPECT_EQ(differences(one, eleven), short_token(52, 1));  // 11 is beyond the angle pop-up: counts as None

  now = before;
  now.spread = std::numeric_limits<float>::quiet_NaN();
  BrushDefinition also_nan = before;
  also_nan.spread = now.spread;
  EXPECT_EQ(token_list(differences(now, also_nan)), (std::vector<std::pair<int, int>>{{5, 95}}));
}

bool g_has_plugin_brush = false;
bool fake_plugin_name(unsigned char* counted) {
  if (!g_has_plugin_brush) return false;
  counted[0] = 4;
  std::memcpy(counted + 1, "Rust", 4);
  return true;
}

TEST_F(ModifiedFieldsTest, MethodByNumberOrByPluginBrushName) {
  BrushDefinition before = bdef, now = bdef;
  before.pen_type = 2;
  now.pen_type = 5;
  EXPECT_EQ(differences(now, before), short_token(3, 5));

  BrushControlsDoor door = brush_controls_door();
  door.plugin_brush_name = &fake_plugin_name;
  SetBrushControlsDoor(door);
  now.pen_type = 120;
  g_has_plugin_brush = false;
  EXPECT_EQ(differences(now, before), short_token(3, 2));
  g_has_plugin_brush = true;
  const Bytes named = differences(now, before);
  ASSERT_EQ(token_list(named).size(), 1u);
  EXPECT_EQ(token_list(named)[0].first, kPluginMethodToken);
  EXPECT_NE(std::search(named.begin(), named.end(), std::begin("Rust"), std::begin("Rust") + 4), named.end());

  // Into one given channel rather than every recording session.
  RecordingChannel everyone;
  session_channel* own = token_start(kChannelMemory, 0);
  encode_modified_fields(now, before, own);
  EXPECT_GT(own->cursor - *own->buffer, 0);
  EXPECT_TRUE(everyone.bytes().empty());
  token_end(own);
  session_term(own);
  session_free(own);
}

// The recorded differences, played onto the old brush, give the new one (fields whose controls
// play their parameter back, with values 16.16 holds exactly).
TEST_F(ModifiedFieldsTest, PlayedDifferencesRebuildTheBrush) {
  const BrushDefinition before = bdef;
  BrushDefinition now = before;
  now.thinness = 0.5f;
  now.base_angle = 1.25f;
  now.rand_rad = 0.75f;
  now.advance = 0.125f;
  now.jitter = 1.5f;
  now.grain = 0.25f;
  now.opacity = 0.75f;
  now.direction_opacity = 2.0f;
  now.njitter = 12;
  now.clone_jitter_amount = 3;
  now.ncubicintermediates = 5;
  now.dm_fanness = 0.5f;
  now.behavior_flags = 0x4u | 0x8000u;
  now.radius_animator = 4;
  now.rank2_animator = 3;
  now.continuous_time_deposition = 1;
  now.dab_type = 6;
  now.feature_size = 2.0f;
  now.boost = 0.5f;
  const Bytes tokens = differences(now, before);
  bdef = before;
  update_brush_globals();
  play_script(tokens);
  EXPECT_EQ(std::memcmp(&bdef, &now, sizeof now), 0);
}

}  // namespace
