// Every slider, check box and expression pop-up of the brush, from their tables: changed through
// the control, the named command and the script, and the recorded changes played back onto the
// brush they started from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brush_controls_fixture.h"
#include "brush_test_support.h"
#include "brushes/brush_control_names.h"
#include "brushes/brush_options.h"
#include "brushes/brush_sliders.h"
#include "engine/brush_variant_xml.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/expression_controllers.h"
#include "fake_controls.h"

namespace {

struct SliderRow {
  const char* keyword;
  short number;
  SliderParameterType type;
  int32_t* global;
  SliderKind kind;
  short category, second;
  const char* control;
  void (*changeproc)();
  int32_t* (*stuffer)(slider*);
  double (*field)();
};

#define SLIDER_TEST_ROW(prefix, setter, handler, number, keyword, type, global, field, kind, category, second, label, \
                        minimum, maximum, control)                                                                  \
  {keyword, number,         type, &global, SliderKind::kind, category, second, control, &prefix##_changeproc,       \
   &prefix##_stuffer, [] { return static_cast<double>(bdef.field); }},
const std::vector<SliderRow> kSliderRows = {BRUSH_SLIDERS(SLIDER_TEST_ROW)};
#undef SLIDER_TEST_ROW

int32_t whole_of(int32_t x) { return (x + 32768) >> 16; }
bool is_whole(SliderKind k) { return k == SliderKind::WholeClone || k == SliderKind::Whole || k == SliderKind::Count; }
bool commits_when_set(SliderKind k) { return k == SliderKind::Bristle || k == SliderKind::ScaleSize; }

// The value a row's field should hold for a 16.16 value, and what its controls show.
double expected_field(const SliderRow& r, int32_t v) { return is_whole(r.kind) ? whole_of(v) : v / 65536.0; }
std::string shown(const SliderRow& r, int32_t v, bool live) {
  const std::string tail = live ? " live" : "";
  if (r.kind == SliderKind::Count) return "push short " + std::to_string(r.category) + " " + std::to_string(whole_of(v)) + tail;
  const int32_t value = is_whole(r.kind) ? whole_of(v) * 65536 : v;
  return "push " + std::to_string(r.category) + " " + std::to_string(value) + tail;
}

std::string sample_text(const SliderRow& r) {
  switch (r.type) {
    case kSliderPercent: return std::string(r.keyword) + " 50 percent\n";
    case kSliderDegrees: return std::string(r.keyword) + " 90 degrees\n";
    default: return std::string(r.keyword) + " 2.5\n";
  }
}

int32_t payload_value(const Bytes& token) {
  return static_cast<int32_t>(static_cast<uint32_t>(token[8]) << 24 | static_cast<uint32_t>(token[9]) << 16 |
                              static_cast<uint32_t>(token[10]) << 8 | token[11]);
}

// The parameter tokens of a recording, without the dab builds that rebuilding sliders record.
Bytes without_builds(const Bytes& tokens) {
  const Bytes build = short_token(33, 0);
  Bytes out;
  for (size_t at = 0; at + 8 <= tokens.size();) {
    const size_t length = static_cast<size_t>(tokens[at + 6]) << 8 | tokens[at + 7];
    const Bytes token(tokens.begin() + at, tokens.begin() + at + length);
    if (token != build) out.insert(out.end(), token.begin(), token.end());
    at += length;
  }
  return out;
}

bool same_brush(const BrushDefinition& a, const BrushDefinition& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class BrushControlFamiliesTest : public BrushControlsFixture {
 protected:
  void SetUp() override {
    BrushControlsFixture::SetUp();
    baseline = bdef;
  }
  void reset_brush() {
    bdef = baseline;
    built_bdef = baseline;
    controls().log.clear();
  }
  int count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : FakeControls::instance().log) n += l == line;
    return n;
  }
  BrushDefinition baseline;
};

TEST_F(BrushControlFamiliesTest, EverySliderChangesThroughCommandScriptAndSlider) {
  for (const SliderRow& r : kSliderRows) {
    SCOPED_TRACE(r.keyword);
    reset_brush();
    *r.global = 0;
    // The script text reads to one token that prints back to the same token.
    const Bytes token = parse_script(sample_text(r));
    ASSERT_EQ(err_code, 0);
    ASSERT_EQ(token.size(), 12u);
    EXPECT_EQ(token, long_token(r.number, payload_value(token)));
    EXPECT_EQ(parse_script(print_script(token)), token);
    const int32_t v = payload_value(token);

    // The named command: setter, then respond procedure.
    Bytes recorded;
    {
      RecordingChannel recording;
      ASSERT_TRUE(brush_control_fixed(r.control, v));
      recorded = recording.bytes();
    }
    EXPECT_EQ(*r.global, v);
    EXPECT_DOUBLE_EQ(r.field(), expected_field(r, v));
    EXPECT_TRUE(controls().saw(shown(r, v, false)));
    EXPECT_EQ(without_builds(recorded), commits_when_set(r.kind) ? concat({long_token(r.number, v), long_token(r.number, v)})
                                                 : long_token(r.number, v));
    const BrushDefinition changed = bdef;

    // The recording played onto the starting brush gives the same brush again.
    reset_brush();
    *r.global = 0;
    play_script(recorded);
    EXPECT_EQ(*r.global, v);
    EXPECT_TRUE(same_brush(bdef, changed));

    // A slider drags the global through its cell; the change procedure shows it live.
    slider control;
    ASSERT_EQ(r.stuffer(&control), r.global);
    ASSERT_EQ(control.value_cell, r.global);
    const int32_t dragged = v / 3;
    *control.value_cell = dragged;
    r.changeproc();
    EXPECT_DOUBLE_EQ(r.field(), expected_field(r, dragged));
    EXPECT_TRUE(controls().saw(shown(r, dragged, true)));
  }
}

TEST_F(BrushControlFamiliesTest, WholeNumberSlidersRoundAndSkipUnchangedValues) {
  RecordingChannel recording;
  set_cja(163840);
  EXPECT_EQ(global_cja, 163840);
  EXPECT_EQ(bdef.clone_jitter_amount, 3);
  EXPECT_TRUE(controls().saw("push 97 196608"));
  controls().log.clear();
  set_cja(163840);
  clone_loc_changeproc();  // rounds to the stored 3: nothing to show
  EXPECT_TRUE(controls().log.empty());

  set_njitter(10 * 65536);
  EXPECT_EQ(bdef.njitter, 10);
  EXPECT_TRUE(controls().saw("push 230 655360"));
  EXPECT_TRUE(controls().saw("push 281 655360"));

  set_ncubicintermediates(229376);
  EXPECT_EQ(bdef.ncubicintermediates, 4);
  EXPECT_EQ(g_brush_inbetweens, 4);
  EXPECT_TRUE(controls().saw("push short 231 4"));
  EXPECT_TRUE(recording.bytes().empty());  // setters of these families record nothing
  EXPECT_EQ(print_script(long_token(111, 262144)), "n_multi_slider    4.00000\n");
  EXPECT_EQ(print_script(long_token(28, 205888)), "base_angle_slider 180 degrees\n");
}

TEST_F(BrushControlFamiliesTest, MappedPlaybackScalesOnlyTheMinimumSpacing) {
  playback_state state{};
  state.mapped = 1;
  state.scale_x = state.scale_y = 32768;
  for (short number : {10, 9}) {
    const Bytes token = long_token(number, 65536);
    session_channel* channel = session_init(kChannelMemory, const_cast<unsigned char*>(token.data()) + 8, 4);
    RecordingChannel recording;
    const script_proc handler = number == 10 ? proc_min_advance_slider : proc_advance_slider;
    ASSERT_TRUE(handler(kScriptPlay, channel, nullptr, reinterpret_cast<char**>(&state), false));
    session_term(channel);
    session_free(channel);
    const int32_t expected = number == 10 ? 32768 : 65536;
    EXPECT_EQ(number == 10 ? global_min_advance : global_advance, expected);
    EXPECT_EQ(recording.bytes(), long_token(number, expected));
  }
}

TEST_F(BrushControlFamiliesTest, DeformableSliderReleaseRecordsAndShowsNothing) {
  set_fanness(32768);
  EXPECT_EQ(bdef.dm_fanness, 0.5f);
  EXPECT_TRUE(controls().saw("ghost"));
  EXPECT_TRUE(controls().saw("variant preview"));
  controls().log.clear();
  RecordingChannel recording;
  fanness_respond_proc();
  EXPECT_EQ(recording.bytes(), long_token(180, 32768));
  EXPECT_TRUE(controls().log.empty());
}

TEST_F(BrushControlFamiliesTest, CombinedDirectionPlaysIntoEveryDirection) {
  const Bytes token = parse_script("direction_slider 50 percent\n");
  ASSERT_EQ(token, long_token(kCombinedDirectionParameter, 32768));
  EXPECT_EQ(print_script(token), "direction_slider 50 percent\n");
  RecordingChannel recording;
  play_script(token);
  std::vector<Bytes> expected;
  for (short number = 152; number <= 164; ++number) expected.push_back(long_token(number, 32768));
  Bytes all;
  for (const Bytes& b : expected) all.insert(all.end(), b.begin(), b.end());
  EXPECT_EQ(recording.bytes(), all);  // thirteen tokens, none numbered 110
  for (short category = 26; category <= 38; ++category)
    EXPECT_TRUE(controls().saw("push " + std::to_string(category) + " 32768")) << category;
  EXPECT_EQ(count("variant preview"), 13);
  EXPECT_EQ(global_direction_angle, 32768);
  EXPECT_EQ(global_direction_volume, 32768);
  EXPECT_EQ(bdef.direction_color, 0.5f);
  EXPECT_EQ(bdef.direction_rank, 0.5f);

  EXPECT_EQ(print_script(long_token(160, 102944)), "direction_opacity_slider 90 degrees\n");
  EXPECT_EQ(print_script(long_token(154, 102944)), "direction_color_slider 157 percent\n");
  EXPECT_TRUE(parse_script("direction_color_slider 90 degrees\n").empty());
  EXPECT_NE(err_code, 0);
}

// ---- Check boxes ----

struct CheckBoxRow {
  const char* keyword;
  short number, category;
  bool shows_given;
  const char* control;
  void (*setter)(short);
  bool (*state)();
};

#define CHECK_BOX_TEST_ROW(setter, changeproc, handler, number, keyword, category, field, shows, label, control) \
  {keyword, number, category, OptionShows::shows == OptionShows::GivenValue, control, &setter,                   \
   [] { return check_box_state(field); }},
bool check_box_state(uint8_t BrushDefinition::*byte) { return bdef.*byte != 0; }
bool check_box_state(uint32_t bit) { return (bdef.behavior_flags & bit) != 0; }
const std::vector<CheckBoxRow> kCheckBoxRows = {BRUSH_CHECK_BOXES(CHECK_BOX_TEST_ROW)};
#undef CHECK_BOX_TEST_ROW

TEST_F(BrushControlFamiliesTest, EveryCheckBoxTogglesRecordsAndPlaysBack) {
  for (const CheckBoxRow& r : kCheckBoxRows) {
    SCOPED_TRACE(r.keyword);
    reset_brush();
    const std::string category = std::to_string(r.category);
    Bytes recorded;
    {
      RecordingChannel recording;
      ASSERT_TRUE(brush_control_bool(r.control, true));
      EXPECT_TRUE(r.state());
      EXPECT_TRUE(controls().saw("push bool " + category + " 1"));
      EXPECT_TRUE(controls().saw("variant preview"));
      recorded = recording.bytes();
    }
    EXPECT_EQ(recorded, short_token(r.number, 1));
    const BrushDefinition on = bdef;
    ASSERT_TRUE(brush_control_bool(r.control, false));
    EXPECT_FALSE(r.state());

    reset_brush();
    play_script(recorded);
    EXPECT_TRUE(same_brush(bdef, on));

    // Script text: "checked" / "unchecked" and nothing else.
    EXPECT_EQ(parse_script(std::string(r.keyword) + " checked\n"), short_token(r.number, 1));
    EXPECT_EQ(print_script(short_token(r.number, 0)), std::string(r.keyword) + " unchecked\n");
    EXPECT_EQ(print_script(short_token(r.number, 2)), std::string(r.keyword) + " checked\n");
    EXPECT_TRUE(parse_script(std::string(r.keyword) + " on\n").empty());

    // A played 2 is stored as on, shown as given (or as the state) and recorded as read.
    reset_brush();
    RecordingChannel replay;
    play_script(short_token(r.number, 2));
    EXPECT_TRUE(r.state());
    EXPECT_TRUE(controls().saw(r.shows_given ? "push short " + category + " 2" : "push bool " + category + " 1"));
    EXPECT_FALSE(controls().saw("variant preview"));
    EXPECT_EQ(replay.bytes(), short_token(r.number, 2));

    // The setter shows and records nothing.
    reset_brush();
    r.setter(5);
    EXPECT_TRUE(r.state());
    EXPECT_TRUE(controls().saw(r.shows_given ? "push short " + category + " 5" : "push bool " + category + " 1"));
    EXPECT_EQ(replay.bytes(), short_token(r.number, 2));
  }
  EXPECT_TRUE(brush_control_bool(kFeatureInvertAlias, true));
  EXPECT_TRUE(bdef.behavior_flags & 0x4000u);
}

TEST_F(BrushControlFamiliesTest, CheckBoxesTouchOnlyTheirOwnBit) {
  for (const CheckBoxRow& r : kCheckBoxRows) {
    SCOPED_TRACE(r.keyword);
    bdef.behavior_flags = 0;
    r.setter(1);
    const uint32_t mine = bdef.behavior_flags;
    EXPECT_LE(__builtin_popcount(mine), 1);
    bdef.behavior_flags = 0xFFFFFFFFu;
    r.setter(0);
    EXPECT_EQ(bdef.behavior_flags, 0xFFFFFFFFu & ~mine);
  }
}

// ---- Expression pop-ups ----

struct PopupRow {
  const char* keyword;
  short number, category, direction;
  ExpressionRule rule;
  const int32_t* direction_global;
  const char* control;
  short (*valueproc)();
  int8_t BrushDefinition::*code;
};

#define POPUP_TEST_ROW(changeproc, valueproc, handler, field, number, keyword, category, direction, rule, show, \
                       direction_global, label, maximum, control)                                              \
  {keyword, number, category, direction, ExpressionRule::rule, direction_global, control, &valueproc,          \
   &BrushDefinition::field},
const std::vector<PopupRow> kPopupRows = {BRUSH_EXPRESSION_POPUPS(POPUP_TEST_ROW)};
#undef POPUP_TEST_ROW

TEST_F(BrushControlFamiliesTest, EveryExpressionPopupChoosesRecordsAndPlaysBack) {
  for (const PopupRow& r : kPopupRows) {
    SCOPED_TRACE(r.keyword);
    reset_brush();
    bdef.*r.code = kExpressionNone;
    baseline = bdef;
    bdef.stroke_type = 3;  // the nozzle ranks' direction slider needs an image hose
    Bytes recorded;
    {
      RecordingChannel recording;
      ASSERT_TRUE(brush_control_short(r.control, 2));
      recorded = recording.bytes();
    }
    EXPECT_EQ(bdef.*r.code, kExpressionDirection);
    EXPECT_EQ(r.valueproc(), 2);
    EXPECT_EQ(recorded, short_token(r.number, 3));
    EXPECT_EQ(controls().state_of(r.direction), 1);
    EXPECT_TRUE(controls().saw("variant preview"));
    const BrushDefinition chosen = bdef;

    ASSERT_TRUE(brush_control_short(r.control, 3));  // Pressure: no direction slider
    EXPECT_EQ(controls().state_of(r.direction), 0);

    reset_brush();
    bdef.stroke_type = 3;
    RecordingChannel replay;
    play_script(recorded);
    EXPECT_TRUE(same_brush(bdef, chosen));
    EXPECT_EQ(replay.bytes(), recorded);
    EXPECT_TRUE(controls().saw("push short " + std::to_string(r.category) + " 2 live"));
    if (r.direction_global) {
      EXPECT_TRUE(controls().saw("push " + std::to_string(r.direction) + " " + std::to_string(*r.direction_global)));
    }
    EXPECT_FALSE(controls().saw("variant preview"));

    EXPECT_EQ(print_script(short_token(r.number, 4)), std::string(r.keyword) + " 4\n");
    EXPECT_EQ(parse_script(std::string(r.keyword) + " 4\n"), short_token(r.number, 4));
  }
}

TEST_F(BrushControlFamiliesTest, ExpressionRulesOfTheDirectionSlider) {
  bdef.radius_animator = kExpressionNone;
  radius_changeproc(2);
  EXPECT_TRUE(controls().saw("push short 175 2"));
  {
    RecordingChannel recording;
    controls().log.clear();
    radius_changeproc(2);  // the same index again: nothing at all
    EXPECT_TRUE(controls().log.empty());
    EXPECT_TRUE(recording.bytes().empty());
    flow_changeproc(2);
    flow_changeproc(2);  // flow runs again
    EXPECT_EQ(recording.bytes(), concat({short_token(83, 3), short_token(83, 3)}));
  }
  bdef.dab_type = 13;
  bdef.jitter_animator = kExpressionNone;
  jitter_changeproc(2);
  EXPECT_EQ(bdef.jitter_animator, kExpressionDirection);
  EXPECT_EQ(controls().state_of(33), 0);

  bdef.stroke_type = 3;
  bdef.rank2_animator = kExpressionDirection;
  bdef.rank1_animator = kExpressionDirection;
  rank1_changeproc(0);
  EXPECT_EQ(controls().state_of(35), 1);
  bdef.stroke_type = 0;
  rank1_changeproc(2);
  EXPECT_EQ(controls().state_of(35), 0);

  // Through the liquid-ink panel's list: an index past the end selects nothing.
  bdef.volume_animator = kExpressionNone;
  {
    RecordingChannel recording;
    expr_volume_changeproc(2);
    expr_volume_changeproc(2);
    expr_volume_changeproc(40);
    EXPECT_EQ(recording.bytes(), concat({short_token(135, 3), short_token(135, 0)}));
  }
  EXPECT_EQ(volume_valueproc(), -1);
  EXPECT_EQ(print_script(short_token(52, 11)), "rank_1 11\n");
}

TEST_F(BrushControlFamiliesTest, UnknownControlNamesAndKindsAreRefused) {
  EXPECT_FALSE(brush_control_fixed("Set Nothing", 1));
  EXPECT_FALSE(brush_control_bool("Set Brush Angle", true));
  EXPECT_FALSE(brush_control_short("Toggle Spread Bristles", 1));
  EXPECT_TRUE(brush_control_fixed("Set Brush Opacity", 32768));
  EXPECT_EQ(global_opacity, 32768);
}

}  // namespace
