// The parameter control protocol on opacity and grain, the selectors and the size model,
// through the script text form, playback and recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brush_controls_fixture.h"
#include "brush_test_support.h"
#include "brushes/brush_scripts.h"
#include "brushes/brush_size.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/dab_type.h"
#include "brushes/parameter_controls.h"
#include "core/fixed_point.h"
#include "engine/brush_variant_xml.h"
#include "fake_controls.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"

namespace {

BrushDefinition* g_substitute = nullptr;

class ControlsTest : public BrushControlsFixture {
 protected:
  void SetUp() override {
    BrushControlsFixture::SetUp();
    global_opacity = global_grain = 0;
    g_substitute = nullptr;
  }

  static Bytes parse(const std::string& text) { return parse_script(text); }
  static std::string print(const Bytes& tokens) { return print_script(tokens); }
  static void play(const Bytes& tokens) { play_script(tokens); }
};

TEST_F(ControlsTest, OpacityKeepsGlobalFieldAndControlsInStep) {
  RecordingChannel recording;
  set_brush_opacity(32768);
  EXPECT_EQ(global_opacity, 32768);
  EXPECT_EQ(bdef.opacity, 0.5f);
  EXPECT_TRUE(controls().saw("push 73 32768"));
  EXPECT_TRUE(recording.bytes().empty());  // the setter records nothing
  opacity_respond_proc();
  EXPECT_EQ(recording.bytes(), long_token(2, 32768));
  EXPECT_TRUE(controls().saw("state opacity 32768"));

  global_opacity = 16384;  // a slider drags the cell
  slider s;
  EXPECT_EQ(opacity_stuffer(&s), &global_opacity);
  EXPECT_EQ(s.value_cell, &global_opacity);
  opacity_changeproc();
  EXPECT_EQ(bdef.opacity, 0.25f);
  EXPECT_TRUE(controls().saw("push 73 16384 live"));
  EXPECT_FLOAT_EQ(get_brush_opacity(), 0.25f);
}

TEST_F(ControlsTest, OpacityTextParsesPrintsAndPlaysWhileRecording) {
  const Bytes tokens = parse("concentration_slider 50 percent\n");
  EXPECT_EQ(err_code, 0);
  EXPECT_EQ(tokens, long_token(2, 32768));
  EXPECT_EQ(print(tokens), "concentration_slider 50 percent\n");
  for (const char* bad : {"concentration_slider 50\n", "concentration_slider -5 percent\n"}) {
    const Bytes none = parse(bad);
    EXPECT_NE(err_code, 0) << bad;
    EXPECT_TRUE(none.empty()) << bad;
  }
  RecordingChannel recording;
  play(concat({long_token(2, 49152), long_token(1, 16384)}));
  EXPECT_EQ(global_opacity, 49152);
  EXPECT_EQ(bdef.opacity, 0.75f);
  EXPECT_EQ(global_grain, 16384);
  EXPECT_EQ(recording.bytes(), concat({long_token(2, 49152), long_token(1, 16384)}));
  EXPECT_EQ(print(parse("penetration_slider 25 percent\n")), "penetration_slider 25 percent\n");
  EXPECT_EQ(parse("build\n"), short_token(33, 0));
  EXPECT_EQ(print(parse("build\n")), "build\n");
}

TEST_F(ControlsTest, SubstitutionKeepsTheMainBrushGlobals) {
  static BrushDefinition substitute;
  substitute = BrushDefinition();
  BrushSubstitution::Door door;
  door.hasSubstitution = [] { return true; };
  door.getSubstitution = [] { return &substitute; };
  door.getCurrentBrush = [] { return &substitute; };
  door.getMainBrush = [] { return &bdef; };
  BrushSubstitution::SetDoor(door);
  global_opacity = 65536;
  global_grain = 65536;
  set_brush_opacity(16384);
  EXPECT_EQ(global_opacity, 65536);
  EXPECT_EQ(subst_opacity.get(), 16384);
  EXPECT_EQ(substitute.opacity, 0.25f);
  EXPECT_TRUE(controls().saw("push 73 16384"));
  set_brush_grain(32768);
  EXPECT_EQ(global_grain, 65536);
  EXPECT_EQ(substitute.grain, 0.5f);
  EXPECT_TRUE(controls().saw("push 47 65536"));
  EXPECT_FLOAT_EQ(get_brush_opacity(), 0.25f);

  RecordingChannel recording;
  opacity_respond_proc();
  grain_respond_proc();
  EXPECT_EQ(recording.bytes(), concat({long_token(2, 16384), long_token(1, 65536)}));
  // The substitution value's data source, changed from outside, runs the setter.
  subst_opacity.set_from_outside(8192);
  EXPECT_EQ(substitute.opacity, 0.125f);
}

TEST_F(ControlsTest, PrintOnAnEmptyChannelFailsAndPrintsNothing) {
  session_channel* channel = token_start(kChannelMemory, 0);
  char* buffer = nullptr;
  size_t size = 0;
  ochan = open_memstream(&buffer, &size);
  EXPECT_FALSE(proc_conc_slider(kScriptPrint, channel, nullptr, nullptr, false));
  std::fclose(ochan);
  ochan = nullptr;
  EXPECT_EQ(size, 0u);
  std::free(buffer);
  token_end(channel);
  session_term(channel);
  session_free(channel);
}

int g_controls_build_result = 0;
int fake_build(unsigned char*, bool) {
  if (g_controls_build_result == 0) built_bdef = bdef;
  return g_controls_build_result;
}

TEST_F(ControlsTest, DabTypeFallsBackAndAdjustsTheSource) {
  BuildBrushDoor build;
  build.build_brush = &fake_build;
  SetBuildBrushDoor(build);
  RecordingChannel recording;
  g_controls_build_result = 0;
  set_dab_type(0);  // already the dab type: nothing at all
  EXPECT_TRUE(controls().log.empty());
  EXPECT_TRUE(recording.bytes().empty());

  bdef.brush_source = 3;
  set_dab_type(11);
  EXPECT_EQ(bdef.brush_source, 0);
  EXPECT_EQ(recording.bytes(), concat({short_token(107, 0), short_token(57, 11)}));
  EXPECT_EQ(set_dab_type_counter, 0);

  bdef.brush_source = 5;
  set_dab_type(12);
  EXPECT_EQ(bdef.brush_source, 3);
  bdef.brush_source = 4;
  set_dab_type(13);
  set_dab_type(12);
  EXPECT_EQ(bdef.brush_source, 4);

  // A classic dab whose build fails: the previous type comes back, recorded alone.
  set_dab_type(0);
  const size_t before = recording.bytes().size();
  g_controls_build_result = 3;
  bdef.radius = 30.0f;  // so the circular dab needs a build
  set_dab_type(4);
  EXPECT_EQ(bdef.dab_type, 0);
  EXPECT_EQ(recording.bytes().size(), before);
  g_controls_build_result = 0;
  bdef.dab_type = 6;
  built_bdef = bdef;
  g_controls_build_result = 3;
  set_dab_type(0);  // fails; the brush-object dab type 6 needs no build, so it is restored and recorded
  EXPECT_EQ(bdef.dab_type, 6);
  const Bytes all = recording.bytes();
  EXPECT_EQ(Bytes(all.begin() + before, all.end()), short_token(57, 6));
}

TEST_F(ControlsTest, ControlGroupsFollowTheSelectors) {
  set_dab_type(9);  // airbrush
  EXPECT_EQ(controls().state_of(74), 1);
  EXPECT_EQ(controls().state_of(44), 0);
  EXPECT_EQ(controls().state_of(14), 1);   // boost for brush objects
  EXPECT_EQ(controls().state_of(153), 0);  // spacing only for classic dabs
  bdef.dab_type = 0;
  set_stroke_type(3);
  for (int c : {148, 149, 150, 159, 160, 13, 41, 173, 174, 79, 327}) EXPECT_EQ(controls().state_of(c), 0) << c;
  for (int c : {237, 239, 241}) EXPECT_EQ(controls().state_of(c), 1) << c;
  EXPECT_TRUE(controls().saw("push short 308 3 live"));
  set_stroke_type(0);
  for (int c : {148, 149, 150, 159, 41}) EXPECT_EQ(controls().state_of(c), 1) << c;
  EXPECT_EQ(controls().state_of(237), 0);

  EXPECT_EQ(print(parse("dab_type 6\nstroke_type 2\nbrush_source 4\n")), "dab_type 6\nstroke_type 2\nbrush_source 4\n");
}

TEST_F(ControlsTest, SizeIsStoredRoundedAndFollowsTheScriptScale) {
  set_max_radius(static_cast<int>(12.3456 * 65536));
  EXPECT_FLOAT_EQ(bdef.radius, FixExp(static_cast<int32_t>(std::log(12.35) * 65536 + 0.5)) / 65536.0f);
  EXPECT_TRUE(controls().saw("push 80 " + std::to_string(pdw_max_radius_log)));

  // Replayed with the mapping flag and a scale of 2.0, "max_size_slider" doubles the radius.
  const Bytes token = parse("max_size_slider 10.0\n");
  EXPECT_EQ(token, long_token(105, 655360));
  playback_state state{};
  state.mapped = 1;
  state.scale_x = state.scale_y = 131072;
  session_channel* channel = session_init(kChannelMemory, token.data() + 8, 4);
  RecordingChannel recording;
  ASSERT_TRUE(proc_max_radius_slider(kScriptPlay, channel, nullptr, reinterpret_cast<char**>(&state), false));
  session_term(channel);
  session_free(channel);
  EXPECT_NEAR(bdef.radius, 20.0f, 0.01f);
  EXPECT_EQ(recording.bytes(), long_token(105, static_cast<int32_t>(bdef.radius * 65536.0 + 0.5)));

  set_min_radius_fraction(0);
  EXPECT_EQ(radius_variance, pdw_max_radius_log / 2);
  EXPECT_EQ(print(parse("percent_of_size_slider 1.5\n")), "percent_of_size_slider    1.50000\n");
}

// The old "size_slider" carries the log of the mean size, "max_size_slider" the size in pixels:
// 8.0 in the first asks for an e^8 (about 2981) pixel brush, not an 8-pixel one.
TEST_F(ControlsTest, SizeSliderIsALogAndMaxSizeSliderIsPixels) {
  mean_radius_log = radius_variance = 0;
  bdef.min_radius_fraction = 1.0f;
  struct Row {
    const char* line;
    float radius;
  };
  for (const Row& row : {Row{"size_slider 2.07944\n", 8.0f}, Row{"size_slider 8.0\n", std::exp(8.0f)},
                         Row{"max_size_slider 8.0\n", 8.0f}}) {
    SCOPED_TRACE(row.line);
    bdef.radius = 10.0f;
    play(parse(row.line));
    EXPECT_NEAR(bdef.radius, row.radius, row.radius * 1e-3f);
  }
}

}  // namespace
