// Brush substitution: a tool's own brush swapped in for a stroke and back, with the user's
// built dab set kept aside instead of rebuilt.
#include <gtest/gtest.h>

#include <vector>

#include "brushes/brush_controls_door.h"
#include "brushes/brush_substitution.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/spooler.h"
#include "brushes/stroke_playback.h"
#include "core/fixed_point.h"
#include "engine/brush_variant_xml.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"

namespace {

struct SubstPush {
  short category;
  int32_t value;
};
std::vector<SubstPush> g_subst_pushes;
int g_subst_ghost_invalidations = 0;

BrushDefinition subst_round_brush(float radius) {
  BrushDefinition b;
  b.radius = radius;
  b.min_radius_fraction = 1.0f;
  b.radius_log = 1.1f;
  b.thinness = 1.0f;
  b.min_x_squeeze = b.max_x_squeeze = b.min_y_squeeze = b.max_y_squeeze = 1.0f;
  b.squeeze_log = 1.1f;
  b.profile = kProfileCubic;
  b.dab_opacity = b.hardness = b.opacity = b.grain = 1.0f;
  b.advance = 0.25f;
  b.min_advance = 1.0f;
  b.pen_type = 1;
  return b;
}

aa_pen** subst_pens() { return *glbTessary.pen_vector; }

class BrushSubstitutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BrushSubstitutionService::finalize();
    g_subst_pushes.clear();
    g_subst_ghost_invalidations = 0;
    BrushControlsDoor door;
    door.update_fixed_dispatcher = [](short category, int32_t value, bool) {
      g_subst_pushes.push_back({category, value});
    };
    door.invalidate_brush_ghost = [] { ++g_subst_ghost_invalidations; };
    SetBrushControlsDoor(door);
    bdef = subst_round_brush(10.0f);
    built_bdef = BrushDefinition();
    ASSERT_EQ(build_current_dab(), 0);
    user_pens = subst_pens();
    ASSERT_NE(user_pens, nullptr);
    eraser = subst_round_brush(4.0f);
    stamp = subst_round_brush(6.0f);
  }
  void TearDown() override {
    BrushSubstitutionService::finalize();
    SetBrushControlsDoor({});
  }
  BrushSubstitutionService& service() { return BrushSubstitutionService::instance(); }

  aa_pen** user_pens = nullptr;
  BrushDefinition eraser, stamp;
};

TEST_F(BrushSubstitutionTest, AStrokeSwitchesToTheSubstituteAndBackWithoutRebuildingTheUsersBrush) {
  service().setSubstitution(&eraser);
  ASSERT_EQ(g_subst_pushes.size(), 1u);
  EXPECT_EQ(g_subst_pushes[0].category, 80);
  EXPECT_EQ(g_subst_pushes[0].value, FixLog(round_fixed(4.0f)));
  EXPECT_EQ(bdef.radius, 10.0f);  // installed, not yet current
  EXPECT_EQ(BrushSubstitution::instance().getCurrentBrush(), &eraser);
  EXPECT_EQ(BrushSubstitution::instance().getMainBrush(), &bdef);

  bdef.opacity = 0.5f;  // an edit of the user's brush before the stroke
  switch_to_substitute_brush();
  EXPECT_TRUE(service().isSubstituting());
  EXPECT_EQ(bdef.radius, 4.0f);
  EXPECT_NE(subst_pens(), nullptr);
  EXPECT_NE(subst_pens(), user_pens);
  EXPECT_EQ(built_bdef.radius, 4.0f);  // the substitute's own dab set
  EXPECT_EQ(BrushSubstitution::instance().getCurrentBrush(), &bdef);
  EXPECT_EQ(BrushSubstitution::instance().getSubstitution(), &bdef);
  EXPECT_EQ(BrushSubstitution::instance().getMainBrush()->opacity, 0.5f);

  bdef.radius = 7.0f;  // a size change while the substitute paints stays with it
  switch_to_main_brush();
  EXPECT_FALSE(service().isSubstituting());
  EXPECT_EQ(eraser.radius, 7.0f);
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(bdef.opacity, 0.5f);
  EXPECT_EQ(subst_pens(), user_pens);  // the kept set, not a new build
  EXPECT_EQ(built_bdef.radius, 10.0f);
  EXPECT_EQ(BrushSubstitution::instance().getCurrentBrush(), &eraser);

  switch_to_main_brush();  // a second end changes nothing
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(subst_pens(), user_pens);

  // Ended while the substitute is current, the object frees the user's kept set (the leak
  // checker of the address-sanitising build watches this).
  switch_to_substitute_brush();
  BrushSubstitutionService::finalize();
  EXPECT_NE(subst_pens(), nullptr);
  EXPECT_EQ(BrushSubstitution::instance().getCurrentBrush(), &bdef);
}

TEST_F(BrushSubstitutionTest, SwitchesThatDoNotApplyLeaveTheCurrentBrushAlone) {
  switch_to_substitute_brush();  // nothing installed
  EXPECT_FALSE(service().isSubstituting());
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(subst_pens(), user_pens);
  EXPECT_EQ(BrushSubstitution::instance().getCurrentBrush(), &bdef);
  EXPECT_EQ(BrushSubstitution::instance().getSubstitution(), nullptr);

  service().setSubstitution(&eraser);
  service().substitutionAllowed(false);
  service().switchToSubstitution();
  EXPECT_FALSE(service().isSubstituting());
  EXPECT_EQ(bdef.radius, 10.0f);
  service().substitutionAllowed(true);
  service().switchToSubstitution();
  EXPECT_EQ(bdef.radius, 4.0f);

  // A tool that keeps its substitute for its whole use: stroke ends leave it current.
  service().substitutionAllowed(false);
  service().switchToMain();
  EXPECT_TRUE(service().isSubstituting());
  EXPECT_EQ(bdef.radius, 4.0f);
  service().substitutionAllowed(true);
  service().switchToMain();
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(subst_pens(), user_pens);
}

TEST_F(BrushSubstitutionTest, ReplacingOrRemovingTheSubstituteKeepsTheUsersBrush) {
  service().setSubstitution(&eraser);
  service().switchToSubstitution();
  service().setSubstitution(&stamp);  // another tool's definition while active
  EXPECT_TRUE(service().isSubstituting());
  EXPECT_EQ(bdef.radius, 6.0f);
  EXPECT_EQ(BrushSubstitution::instance().getMainBrush()->radius, 10.0f);
  service().switchToMain();
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(subst_pens(), user_pens);
  EXPECT_EQ(eraser.radius, 4.0f);

  // Stopping while active puts the user's brush back and publishes its size.
  service().switchToSubstitution();
  g_subst_pushes.clear();
  service().stopSubstitution();
  EXPECT_FALSE(service().hasSubstitution());
  EXPECT_FALSE(service().isSubstituting());
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(subst_pens(), user_pens);
  EXPECT_EQ(pdw_max_radius_log, FixLog(round_fixed(10.0f)));
  ASSERT_EQ(g_subst_pushes.size(), 1u);
  EXPECT_EQ(g_subst_pushes[0].value, pdw_max_radius_log);

  // Stopping while inactive only forgets it; removing with null does the same.
  service().setSubstitution(&eraser);
  const int ghosts = g_subst_ghost_invalidations;
  service().stopSubstitution();
  EXPECT_EQ(g_subst_ghost_invalidations, ghosts + 1);
  EXPECT_EQ(BrushSubstitution::instance().getCurrentBrush(), &bdef);
  service().setSubstitution(&eraser);
  service().setSubstitution(nullptr);
  service().switchToSubstitution();
  EXPECT_EQ(bdef.radius, 10.0f);
}

TEST_F(BrushSubstitutionTest, PlaybackAndSpoolerSwitchesReachTheSubstitution) {
  service().setSubstitution(&eraser);
  StrokePlaybackDoor playback;  // the defaults playback, the brush tool and clone clicks use
  ASSERT_NE(playback.switch_to_substitution, nullptr);
  playback.switch_to_substitution();
  EXPECT_EQ(bdef.radius, 4.0f);
  SpoolerViewDoor spooler;
  ASSERT_NE(spooler.switch_to_main, nullptr);
  spooler.switch_to_main();
  EXPECT_EQ(bdef.radius, 10.0f);
  EXPECT_EQ(subst_pens(), user_pens);
}

}  // namespace
