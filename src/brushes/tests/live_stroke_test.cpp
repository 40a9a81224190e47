// The drawing target, the redraw extents with injected ticks, and a live stroke's tokens and
// selection caution, over a document model without pixels (the engine's entries are fakes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush_test_support.h"
#include "brushes/current_brush.h"
#include "brushes/brush_controls_door.h"
#include "brushes/live_stroke.h"
#include "engine/host_tables.h"
#include "brushes/stroke_tokens.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/masks.h"
#include "host/ticks.h"

namespace {

int32_t g_ticks = 1000;
int32_t fake_ticks() { return g_ticks; }

struct Seen {
  int redraws = 0, invalidations = 0, first = 0, next = 0, ends = 0;
  std::vector<short> alerts;
  std::vector<Rect> areas;
  Rect selection{0, 0, 0, 0};
} g_seen;

class LiveStrokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(brush_scripts_ready());
    g_seen = Seen{};
    g_ticks = 1000;
    SetTickCountSource(&fake_ticks);
    bdef = BrushDefinition();
    bdef.radius = 5.0f;
    LiveStrokeDoor door;
    door.brush_first_point = [](BrushSavePnt*) { ++g_seen.first; };
    door.brush_next_point = [](BrushSavePnt*) { ++g_seen.next; };
    door.brush_draw_end = [] { ++g_seen.ends; };
    door.draw_picture = [](canvas*, const Rect& area) {
      ++g_seen.redraws;
      g_seen.areas.push_back(area);
    };
    door.caution_alert = [](short alert, short) { g_seen.alerts.push_back(alert); };
    SetLiveStrokeDoor(door);
    DocumentHost host;
    host.inval_back = [](canvas*, cruiser*, const Rect*, bool, bool, const Rect*) { ++g_seen.invalidations; };
    SetDocumentHost(host);
    document.height = document.width = 500;
    paint_layer.height = paint_layer.width = 100;
    paint_layer.origin_h = 40;
    paint_layer.origin_v = 30;
    paint_layer.bounds = Rect{30, 40, 30, 40};
    canvas::main_buffer = &document;
  }
  void TearDown() override {
    canvas::main_buffer = nullptr;
    clear_drawing_buffer();
    SetLiveStrokeDoor({});
    SetDocumentHost({});
    SetTickCountSource(nullptr);
  }
  canvas document;
  layer paint_layer;
};

TEST_F(LiveStrokeTest, TargetFollowsTheLayerAndTheMaskList) {
  ASSERT_TRUE(set_drawing_buffer());
  EXPECT_EQ(main_drawing_picture, &document);  // no layer: the document itself
  document.selected_cruiser = &paint_layer;
  ASSERT_TRUE(set_drawing_buffer());
  EXPECT_EQ(main_drawing_picture, &paint_layer);
  EXPECT_EQ(main_drawing_buffer, &document);

  mask_entry channel;
  channel.type = 2;
  document.current_mask = &channel;
  ASSERT_TRUE(set_drawing_buffer());
  EXPECT_EQ(main_drawing_picture, &document);
  EXPECT_EQ(main_drawing_mask, &channel);

  paint_layer.flags |= CRUISER_LOCKED;
  EXPECT_FALSE(IsLayerLocked());  // a channel may always be painted
  document.current_mask = nullptr;
  EXPECT_TRUE(IsLayerLocked());
  EXPECT_FALSE(set_drawing_buffer());
  EXPECT_EQ(get_drawing_buffer(), &paint_layer);

  // A locked layer: the stroke paints and records nothing.
  RecordingChannel recording;
  BrushSavePnt p;
  draw_first_point(&p);
  EXPECT_EQ(g_seen.first, 0);
  EXPECT_TRUE(recording.bytes().empty());
}

TEST_F(LiveStrokeTest, SubtractiveFirstStrokeTurnsAFreshLayerToGel) {
  document.selected_cruiser = &paint_layer;
  paint_layer.floater_flag = 1;
  bdef.pen_type = 3;  // Subtractive
  ASSERT_TRUE(set_drawing_buffer());
  EXPECT_EQ(paint_layer.composite_method, 1);
}

TEST_F(LiveStrokeTest, ExtentsFlushAtMostEveryOtherTick) {
  document.selected_cruiser = &paint_layer;
  BrushSavePnt p;
  p.x = 50 << 16;
  p.y = 40 << 16;
  draw_first_point(&p);
  EXPECT_EQ(p.x, 10 << 16);  // layer coordinates
  EXPECT_EQ(p.y, 10 << 16);
  Rect dab{5, 5, 15, 15};
  output_point_update(&dab, 0, false);
  g_ticks += 1;
  output_point_update(&dab, 0, false);
  EXPECT_EQ(g_seen.redraws, 0);  // same tick and the next: nothing yet
  g_ticks += 1;
  Rect later{20, 20, 30, 30};
  output_point_update(&later, 0, false);
  ASSERT_EQ(g_seen.redraws, 1);
  EXPECT_EQ(g_seen.areas[0].top, 35);  // the union of the pending dabs, in document coordinates
  EXPECT_EQ(g_seen.areas[0].left, 45);
  EXPECT_EQ(g_seen.areas[0].bottom, 60);
  EXPECT_EQ(g_seen.areas[0].right, 70);
  output_point_update(&dab, 0, true);  // forced: at once
  EXPECT_EQ(g_seen.redraws, 2);
  output_point_update(&dab, 0, false);
  draw_end();  // once more at stroke end
  EXPECT_EQ(g_seen.redraws, 3);
  EXPECT_EQ(g_seen.ends, 1);
  // The layer grew to what was painted, within its size.
  EXPECT_EQ(paint_layer.bounds.top, 35);
  EXPECT_EQ(paint_layer.bounds.right, 70);

  draw_in_output_point = false;
  output_point_update(&dab, 0, true);
  EXPECT_EQ(g_seen.redraws, 3);
  EXPECT_FALSE(draw_extents_virgin);
}

TEST_F(LiveStrokeTest, AStrokeRecordsItsTokensInLayerCoordinates) {
  document.selected_cruiser = &paint_layer;
  RecordingChannel recording;
  BrushSavePnt p;
  p.x = 41 << 16;
  p.y = 31 << 16;
  p.pressure = 0x8000;
  draw_first_point(&p);
  for (int i = 0; i < 2; ++i) {
    BrushSavePnt q = p;
    q.x = (42 + i) << 16;
    q.y = 31 << 16;
    draw_next_point(&q);
  }
  draw_end();
  EXPECT_EQ(g_seen.first, 1);
  EXPECT_EQ(g_seen.next, 2);
  const std::string text = print_script(recording.bytes());
  EXPECT_EQ(text.substr(0, 13), "stroke_start\n");
  EXPECT_NE(text.find("pnt x    1.00 y    1.00"), std::string::npos) << text;
  EXPECT_NE(text.find("pnt x    3.00 y    1.00"), std::string::npos) << text;
}

TEST_F(LiveStrokeTest, StrokeOutsideAConfiningSelectionWarnsOnce) {
  LiveStrokeDoor door;
  door.draw_picture = [](canvas*, const Rect&) {};
  door.caution_alert = [](short alert, short) { g_seen.alerts.push_back(alert); };
  door.confined_to_selection = [](picture*) { return true; };
  door.selection_caution_enabled = [] { return true; };
  door.selection_bounds = [](picture*, Rect& bounds) {
    bounds = g_seen.selection;
    return true;
  };
  SetLiveStrokeDoor(door);
  document.selected_cruiser = &paint_layer;
  struct Case {
    Rect selection;
    size_t alerts;
  } const cases[] = {{{60, 60, 80, 80}, 1}, {{20, 20, 40, 40}, 0}};  // far away; within 10 pixels
  for (const Case& c : cases) {
    g_seen.alerts.clear();
    g_seen.selection = c.selection;
    BrushSavePnt p;
    draw_first_point(&p);
    Rect dab{0, 0, 14, 14};
    output_point_update(&dab, 0, false);
    output_point_update(&dab, 0, false);
    draw_end();
    EXPECT_EQ(g_seen.alerts.size(), c.alerts);
    if (c.alerts) {
      EXPECT_EQ(g_seen.alerts[0], 222);
    }
  }
}

}  // namespace

namespace {

int g_caution_updates = 0;

TEST_F(LiveStrokeTest, CautionIconFollowsTheLayerMethodAndNotifiesOnChange) {
  LiveStrokeDoor door;
  door.update_caution_controls = [] { ++g_caution_updates; };
  SetLiveStrokeDoor(door);
  g_caution_updates = 0;
  show_brush_caution_icon = false;
  document.selected_cruiser = &paint_layer;
  paint_layer.composite_method = 1;  // Gel
  bdef.pen_type = 2;                 // Opacity needs the default method
  display_brush_caution_icon();
  EXPECT_TRUE(show_brush_caution_icon);
  display_brush_caution_icon();
  EXPECT_EQ(g_caution_updates, 1);  // no change, no second notice
  paint_layer.floater_flag = 1;     // an untouched layer never shows it
  display_brush_caution_icon();
  EXPECT_FALSE(show_brush_caution_icon);
  EXPECT_EQ(g_caution_updates, 2);
  paint_layer.floater_flag = 0;
  bdef.pen_type = 3;  // Subtractive wants Gel: fine
  display_brush_caution_icon();
  EXPECT_FALSE(show_brush_caution_icon);
}

}  // namespace

namespace {

TEST_F(LiveStrokeTest, DepthBrushesPrepareTheTargetsDepth) {
  static int impasto = 0, toggles = 0;
  impasto = toggles = 0;
  LiveStrokeDoor door;
  door.create_impasto = [](canvas*) { ++impasto; };
  door.toggle_impasto = [](canvas*) { ++toggles; };
  SetLiveStrokeDoor(door);
  document.selected_cruiser = &paint_layer;
  bdef.z_drawing_mask = 1;  // colour only
  ASSERT_TRUE(set_drawing_buffer());
  EXPECT_EQ(impasto, 0);
  EXPECT_EQ(paint_layer.depth_method, 0);
  bdef.z_drawing_mask = 3;  // colour and depth
  ASSERT_TRUE(set_drawing_buffer());
  EXPECT_EQ(impasto, 1);
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(paint_layer.depth_method, 1);
}

}  // namespace

namespace {

TEST_F(LiveStrokeTest, RubberStampClonesFromTheDocumentOnlyDuringEachCall) {
  BrushControlsDoor controls;
  controls.current_tool = [] { return 27; };
  SetBrushControlsDoor(controls);
  static picture* seen_source = nullptr;
  LiveStrokeDoor door;
  door.brush_first_point = [](BrushSavePnt*) { seen_source = *glbTessary.clone_source; };
  SetLiveStrokeDoor(door);
  layer former;
  *glbTessary.clone_source = &former;
  document.selected_cruiser = &paint_layer;
  BrushSavePnt p;
  draw_first_point(&p);
  EXPECT_EQ(seen_source, &document);
  EXPECT_EQ(*glbTessary.clone_source, &former);
  paint_layer.flags |= CRUISER_LOCKED;  // a call that ends early restores it too
  draw_first_point(&p);
  EXPECT_EQ(*glbTessary.clone_source, &former);
  paint_layer.flags &= ~CRUISER_LOCKED;
  // A cloning brush without a source records its start and paints nothing.
  SetBrushControlsDoor({});
  *glbTessary.clone_source = nullptr;
  seen_source = &former;
  bdef.clone_sample = 1;
  draw_first_point(&p);
  EXPECT_EQ(seen_source, &former);
}

}  // namespace
