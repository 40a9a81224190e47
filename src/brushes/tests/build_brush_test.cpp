// Building the classic dab set on demand, the Build command and its script parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush_test_support.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "scripting/registry.h"

namespace {

int g_builds = 0;
int g_build_result = 0;
int counting_build(unsigned char*, bool) {
  ++g_builds;
  if (g_build_result == 0) built_bdef = bdef;
  return g_build_result;
}

class BuildBrushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bdef = BrushDefinition();
    bdef.radius = 10.0f;
    built_bdef = bdef;
    g_builds = 0;
    g_build_result = 0;
    BuildBrushDoor door;
    door.build_brush = &counting_build;
    SetBuildBrushDoor(door);
    set_build_brush_enabled(true);
  }
  void TearDown() override { SetBuildBrushDoor(BuildBrushDoor{}); }
};

const std::vector<unsigned char> kBuildToken{0x00, 0x06, 0x00, 0x21, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00};

TEST_F(BuildBrushTest, OnlyDabShapingChangesNeedABuild) {
  bdef.radius = 10.0005f;
  EXPECT_FALSE(pdef_modified());
  bdef.radius = 10.002f;
  EXPECT_TRUE(pdef_modified());
  bdef.dab_type = 6;  // a brush object never needs one
  EXPECT_FALSE(pdef_modified());
  bdef.dab_type = 0;
  bdef.stroke_type = 3;
  EXPECT_FALSE(pdef_modified());
  bdef.stroke_type = 0;
  bdef.radius = 10.0f;
  bdef.profile = 2;
  EXPECT_TRUE(pdef_modified());
  bdef.profile = 0;
  bdef.hardness = 0.5f;
  EXPECT_TRUE(pdef_modified());
  bdef.hardness = 0.0f;
  bdef.opacity = 0.5f;  // not a shaping field
  EXPECT_FALSE(pdef_modified());
}

TEST_F(BuildBrushTest, StandardTestBuildsRecordsAndDefers) {
  RecordingChannel channel;
  EXPECT_EQ(standard_build_test(false, false), 0);
  EXPECT_EQ(g_builds, 0);
  bdef.radius = 12.0f;
  EXPECT_EQ(standard_build_test(false, false), 0);
  EXPECT_EQ(g_builds, 1);
  EXPECT_EQ(channel.bytes(), kBuildToken);

  set_build_brush_enabled(false);
  EXPECT_EQ(standard_build_test(false, true), 1);
  EXPECT_EQ(g_builds, 1);
  set_build_brush_enabled(true);

  bdef.radius = 14.0f;
  g_build_result = 11;
  EXPECT_EQ(standard_build_test(true, false), 11);
  EXPECT_EQ(channel.bytes(), kBuildToken);  // a failed build records nothing
  EXPECT_EQ(built_bdef.radius, 12.0f);
}

TEST_F(BuildBrushTest, BuildCommandRecordsOnlyWhenTheBrushMatches) {
  RecordingChannel channel;
  g_build_result = 5;
  bdef.radius = 20.0f;
  build_btn_proc();
  EXPECT_TRUE(channel.bytes().empty());
  g_build_result = 0;
  build_btn_proc();
  EXPECT_EQ(channel.bytes(), kBuildToken);
  EXPECT_EQ(g_builds, 2);
}

TEST_F(BuildBrushTest, AngleReport) {
  unsigned char out[256];
  angle_report_proc(102944, out, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "90");
  angle_report_proc(-205888, out, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "-180");
}

}  // namespace
