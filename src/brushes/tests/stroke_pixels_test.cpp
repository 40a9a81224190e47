// Strokes on real pixels through the live stroke functions and the brush engine: live and played
// strokes give the same pixels, one undo step restores them and redo repeats them; a layer is
// painted at its origin; a locked layer refuses the played stroke and changes nothing; a channel
// as drawing target takes the stroke instead of the image; a brush with stroke attributes paints
// through a temporary layer merged into its target as one undo step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "brush_test_support.h"
#include "brushes/build_brush.h"
#include "brushes/clone_points.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/stroke_playback.h"
#include "brushes/temporary_stroke_layer.h"
#include "document/channels.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/scripting_host.h"

namespace {

constexpr int W = 800, H = 600;
constexpr uint32_t kPaint = 0x00204080, kWhite = 0x00FFFFFF;
// Across the tile corners at 240 and 480, so the stroke touches many tiles.
const std::vector<std::pair<double, double>> kRoad = {{60, 80}, {300, 200}, {520, 260}, {700, 520}, {200, 560}};

std::vector<int> g_alerts;

int fix(double v) { return static_cast<int>(std::lround(v * 65536.0)); }

class StrokePixelsTest : public ::testing::Test {
 protected:
  static long long fixed_memory() { return 512; }
  std::string folder;
  canvas* doc = nullptr;

  void SetUp() override {
    ASSERT_TRUE(brush_scripts_ready());
    g_alerts.clear();
    ScriptingHost host = scripting_host();
    saved_host_ = host;
    host.stop_alert = [](short n) -> short {
      g_alerts.push_back(n);
      return 0;
    };
    host.stop_alert_text = [](short n, short index, const TKVStringUTF8&, short) -> short {
      g_alerts.push_back(n * 1000 + index);
      return 0;
    };
    host.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
    SetScriptingHost(host);
    char templ[] = "/tmp/tessary-brush-pixels-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder = templ;
    SetInstalledMemoryQuery(&StrokePixelsTest::fixed_memory);
    RIP_instance()->init();
    RIP_instance()->SetSystemPreferences(folder.c_str());
    RIP_instance()->SetPhysicalMemoryUsage(75);
    doc = make_picture(H, W, folder + "/pixels.tsy", kWhite, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    bdef = BrushDefinition();
    bdef.radius = 12.0f;
    bdef.min_radius_fraction = 1.0f;
    bdef.radius_log = 1.1f;
    bdef.thinness = 1.0f;
    bdef.min_x_squeeze = bdef.max_x_squeeze = bdef.min_y_squeeze = bdef.max_y_squeeze = 1.0f;
    bdef.squeeze_log = 1.1f;
    bdef.profile = kProfileCubic;
    bdef.dab_opacity = bdef.hardness = bdef.opacity = bdef.grain = 1.0f;
    bdef.advance = 0.25f;
    bdef.min_advance = 1.0f;
    bdef.resat = 1.0f;
    bdef.pen_type = 1;  // "FlatOverwrite": no dither, so strokes painted twice give the same pixels
    bdef.radius_animator = bdef.angle_animator = bdef.opacity_animator = bdef.grain_animator = 1;
    bdef.depth_animator = 1;
    bdef.z_drawing_mask = 1;
    built_bdef = BrushDefinition();
    glbTessary.BSR->cur_color = kPaint;
    update_transform();
    set_pen_type();
    ASSERT_EQ(standard_build_test(false, false), 0);
    ASSERT_FALSE(pdef_modified());
  }
  void TearDown() override {
    clear_drawing_buffer();
    dispose_brush();
    dispose_store_contexts();
    main_drawing_undo = false;
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
    deinitializeDisplayCode();
    RIP_terminate();
    ITileManager::instance()->close_temp_file();
    ITileManager::finalize();
    SetInstalledMemoryQuery(nullptr);
    SetScriptingHost(saved_host_);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  static std::vector<uint32_t> pixels(picture* p) {
    std::vector<uint32_t> out(static_cast<size_t>(p->width) * p->height);
    for (int r = 0; r < p->height; ++r)
      p->pd->pb_get(static_cast<short>(r), 0, p->width, reinterpret_cast<unsigned*>(out.data() + size_t(r) * p->width));
    return out;
  }
  static uint32_t at(picture* p, int row, int col) {
    uint32_t v = 0;
    p->pd->pb_get(static_cast<short>(row), static_cast<short>(col), 1, reinterpret_cast<unsigned*>(&v));
    return v;
  }

  // A live stroke in document coordinates, as the brush tool hands it over; the tokens it
  // recorded.
  static Bytes live_stroke(const std::vector<std::pair<double, double>>& road) {
    RecordingChannel recording;
    BrushSavePnt p;
    p.pressure = 0x10000;
    for (size_t i = 0; i < road.size(); ++i) {
      p.x = fix(road[i].first);
      p.y = fix(road[i].second);
      p.time = static_cast<uint32_t>(i * 2);
      BrushSavePnt q = p;
      if (i == 0) draw_first_point(&q);
      else draw_next_point(&q);
    }
    draw_end();
    return recording.bytes();
  }

  layer* make_layer(int left, int top, int width, int height) {
    NewLayerOptions options;
    options.with_undo = options.record = options.busy_cursor = options.invalidate = false;
    layer* l = create_floater(doc, left, top, width, height, options);
    if (l) doc->set_selected_cruiser(l);
    return l;
  }

 private:
  ScriptingHost saved_host_;
};

TEST_F(StrokePixelsTest, LiveAndPlayedStrokesPaintTheSamePixelsWithOneUndoStep) {
  const std::vector<uint32_t> paper = pixels(doc);
  const Bytes tokens = live_stroke(kRoad);
  const std::vector<uint32_t> painted = pixels(doc);
  ASSERT_NE(painted, paper);
  EXPECT_EQ(at(doc, 80, 60) & kWhite, kPaint);     // under the first point
  EXPECT_EQ(at(doc, 520, 700) & kWhite, kPaint);   // at a corner of the road, three tiles further
  EXPECT_EQ(at(doc, 20, 700) & kWhite, kWhite);    // far from it
  EXPECT_TRUE(g_alerts.empty());

  undo(false);
  EXPECT_EQ(pixels(doc), paper);
  redo();
  EXPECT_EQ(pixels(doc), painted);
  undo(false);
  ASSERT_EQ(pixels(doc), paper);

  // The recorded tokens, played back, and their text form read back and played.
  play_script(tokens);
  EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
  EXPECT_EQ(pixels(doc), painted);
  undo(false);
  ASSERT_EQ(pixels(doc), paper);
  const std::string text = print_script(tokens);
  play_script(parse_script(text));
  EXPECT_EQ(pixels(doc), painted) << text;
  undo(false);
  EXPECT_EQ(pixels(doc), paper);
}

// A dithering method at half opacity: the played stroke draws the same noise as the live one.
TEST_F(StrokePixelsTest, PlayedDitheringStrokeRepeatsTheLiveNoise) {
  bdef.pen_type = 2;  // "Opacity", dithered
  bdef.opacity = 0.5f;
  set_pen_type();
  const std::vector<uint32_t> paper = pixels(doc);
  const Bytes tokens = live_stroke(kRoad);
  const std::vector<uint32_t> painted = pixels(doc);
  ASSERT_NE(painted, paper);
  undo(false);
  ASSERT_EQ(pixels(doc), paper);
  play_script(tokens);
  EXPECT_TRUE(pixels(doc) == painted);
  undo(false);
  bdef.pen_type = 1;
  bdef.opacity = 1.0f;
  set_pen_type();
}

TEST_F(StrokePixelsTest, ALayerIsPaintedAtItsOriginAndThePaperStays) {
  layer* l = make_layer(100, 50, 500, 400);
  ASSERT_NE(l, nullptr);
  const std::vector<uint32_t> paper = pixels(doc), clear = pixels(l);
  const Bytes tokens = live_stroke({{150, 100}, {400, 300}});
  const std::vector<uint32_t> painted = pixels(l);
  EXPECT_EQ(pixels(doc), paper);
  EXPECT_EQ(at(l, 100 - l->origin_v, 150 - l->origin_h), 0x00000000u | kPaint);  // opaque paint
  EXPECT_EQ(at(l, 300 - l->origin_v, 400 - l->origin_h) & kWhite, kPaint);
  EXPECT_EQ(at(l, 10, 480), clear[10 * l->width + 480]);
  undo(false);
  ASSERT_EQ(pixels(l), clear);
  play_script(tokens);
  EXPECT_EQ(pixels(l), painted);
  EXPECT_EQ(pixels(doc), paper);
}

TEST_F(StrokePixelsTest, ALockedLayerRefusesTheStrokeAndNothingChanges) {
  layer* l = make_layer(100, 50, 500, 400);
  ASSERT_NE(l, nullptr);
  const Bytes tokens = live_stroke({{150, 100}, {400, 300}});
  undo(false);
  const std::vector<uint32_t> paper = pixels(doc), clear = pixels(l);
  l->flags |= CRUISER_LOCKED;
  EXPECT_TRUE(IsLayerLocked());
  live_stroke({{150, 100}, {400, 300}});
  play_script(tokens);
  EXPECT_EQ(last_playback_end(), PlaybackEnd::kTokenFailed);
  EXPECT_EQ(last_failed_token(), 1);
  EXPECT_EQ(g_alerts, std::vector<int>{606});
  EXPECT_EQ(pixels(l), clear);
  EXPECT_EQ(pixels(doc), paper);
}

// Stroke starts that cannot paint: each stops the playback with its alert and nothing changes;
// a cloning brush without a clone source skips its stroke unless the answer is to stop.
TEST_F(StrokePixelsTest, StrokeStartsThatCannotPaintChangeNothing) {
  const Bytes tokens = live_stroke({{150, 100}, {400, 300}});
  undo(false);
  layer* l = make_layer(100, 50, 500, 400);
  ASSERT_NE(l, nullptr);
  const std::vector<uint32_t> paper = pixels(doc), clear = pixels(l);
  static short answer = 0;
  ScriptingHost host = scripting_host();
  host.stop_alert_text = [](short n, short index, const TKVStringUTF8&, short) -> short {
    g_alerts.push_back(n * 1000 + index);
    return answer;
  };
  SetScriptingHost(host);
  struct Case {
    const char* what;
    int16_t layer_kind;
    int16_t pen_type;
    short answer;
    PlaybackEnd end;
    int alert;
  } cases[] = {
      {"group layer", kItemGroup, 1, 0, PlaybackEnd::kTokenFailed, 219},
      {"plain brush on a watercolour layer", kItemWatercolor, 1, 0, PlaybackEnd::kTokenFailed, 111 * 1000 + 130},
      {"plain brush on a liquid-ink layer", kItemLiquidInk, 1, 0, PlaybackEnd::kTokenFailed, 627},
      {"clone brush without a source, skipped", kItemRaster, 11, 0, PlaybackEnd::kScriptEnd, 111 * 1000 + 110},
      {"clone brush without a source, stopped", kItemRaster, 11, 2, PlaybackEnd::kAborted, 111 * 1000 + 110},
  };
  for (const Case& c : cases) {
    g_alerts.clear();
    l->kind = c.layer_kind;
    bdef.pen_type = c.pen_type;
    answer = c.answer;
    play_script(tokens);
    EXPECT_EQ(last_playback_end(), c.end) << c.what;
    EXPECT_EQ(g_alerts, std::vector<int>{c.alert}) << c.what;
    EXPECT_EQ(pixels(l), clear) << c.what;
    EXPECT_EQ(pixels(doc), paper) << c.what;
  }
  l->kind = kItemRaster;
}

// The stroke goes to the channel: the engine is handed the document with the channel as its
// mask target, the channel takes the brush value (the low byte of the colour) under the
// stroke and keeps its values elsewhere, and the image itself is left alone.
TEST_F(StrokePixelsTest, AChannelAsTargetTakesTheStrokeAndTheImageStays) {
  user_mask* channel = new_user_mask(doc, doc, "ink");
  ASSERT_NE(channel, nullptr);
  mask_list_reset();
  mask_entry* entry = find_mask_entry_from_user_mask(channel);
  ASSERT_NE(entry, nullptr);
  doc->current_mask = entry;
  set_pen_type();  // the procedures follow the target, as when the channel is chosen
  const std::vector<uint32_t> paper = pixels(doc);
  auto value = [&](int row, int col) {
    unsigned char v = 0;
    get_mask_span_packed(channel, static_cast<short>(row), static_cast<short>(col), 1, &v);
    return static_cast<int>(v);
  };
  const int brush_value = static_cast<int>(glbTessary.BSR->cur_color & 255);
  const int away = value(200, 400);
  ASSERT_NE(value(80, 150), brush_value);
  BrushSavePnt p;
  p.x = fix(60);
  p.y = fix(80);
  p.pressure = 0x10000;
  draw_first_point(&p);
  EXPECT_EQ(main_drawing_mask, entry);
  EXPECT_EQ(main_drawing_picture, doc);
  EXPECT_EQ(glbTessary.BSR->alter_transparency, 0);
  p.x = fix(300);
  draw_next_point(&p);
  draw_end();
  EXPECT_EQ(pixels(doc), paper);
  EXPECT_EQ(value(80, 150), brush_value);  // "FlatOverwrite" at full opacity sets the value
  EXPECT_EQ(value(80, 300), brush_value);
  EXPECT_EQ(value(200, 400), away);
  doc->current_mask = nullptr;
}

// Half the stroke opacity: while the stroke runs its dabs land in a private temporary layer over
// the target; at the end the target takes them at half strength in one undo step, and the
// temporary layer is gone. Each case paints a layer or, with no layer current, the document.
TEST_F(StrokePixelsTest, StrokeAttributesPaintThroughATemporaryLayerMergedAsOneUndoStep) {
  for (const bool on_layer : {true, false}) {
    SCOPED_TRACE(on_layer ? "layer" : "document");
    layer* l = on_layer ? make_layer(100, 50, 500, 400) : nullptr;
    if (on_layer) {
      ASSERT_NE(l, nullptr);
    } else {
      doc->set_selected_cruiser(nullptr);
    }
    picture* target = on_layer ? static_cast<picture*>(l) : doc;
    bdef.use_stroke_attributes = true;
    bdef.stroke_opacity = 0.5f;
    bdef.merge_mode = 0;
    const std::vector<uint32_t> before = pixels(target), paper = pixels(doc);
    const Rect bounds = target->bounds;
    const int entries = countqueue(&doc->undo_queue);

    BrushSavePnt p;
    p.pressure = 0x10000;
    p.x = fix(150);
    p.y = fix(100);
    draw_first_point(&p);
    layer* buddy = mTemporalBuddy.buddy();
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(doc->selected_cruiser, buddy);
    EXPECT_TRUE(buddy->isPrivateLayer());
    EXPECT_TRUE(buddy->flags & CRUISER_IS_BUDDY);
    EXPECT_TRUE(target->flags & CRUISER_HAS_BUDDY);
    EXPECT_EQ(buddy->opacity, 32767);
    EXPECT_EQ(buddy->origin_h, on_layer ? l->origin_h : 0);
    EXPECT_EQ(buddy->origin_v, on_layer ? l->origin_v : 0);
    EXPECT_EQ(main_drawing_picture, buddy);
    p.x = fix(400);
    p.y = fix(300);
    draw_next_point(&p);
    EXPECT_EQ(pixels(target), before);  // nothing reaches the target before the stroke ends
    draw_end();

    EXPECT_FALSE(mTemporalBuddy.IsBuddyActive());
    EXPECT_EQ(doc->selected_cruiser, on_layer ? static_cast<cruiser*>(l) : nullptr);
    EXPECT_FALSE(target->flags & CRUISER_HAS_BUDDY);
    EXPECT_EQ(countqueue(&doc->undo_queue), entries + 1);
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
      EXPECT_FALSE(static_cast<cruiser*>(q)->flags & CRUISER_IS_BUDDY);
    const int row = 200 - (on_layer ? l->origin_v : 0), col = 275 - (on_layer ? l->origin_h : 0);
    const uint32_t mid = at(target, row, col);
    if (on_layer) {
      const uint32_t opacity = 255 - (mid >> 24);
      EXPECT_GT(opacity, 100u) << std::hex << mid;
      EXPECT_LT(opacity, 155u) << std::hex << mid;
      EXPECT_EQ(pixels(doc), paper);
      EXPECT_LE(l->bounds.top, 100);
      EXPECT_GE(l->bounds.bottom, 300);
    } else {
      const uint32_t blue = mid & 0xFF;  // between the paper's 0xFF and the paint's 0x80
      EXPECT_GT(blue, 0x90u) << std::hex << mid;
      EXPECT_LT(blue, 0xF0u) << std::hex << mid;
      EXPECT_EQ(doc->bounds.top, bounds.top);
      EXPECT_EQ(doc->bounds.bottom, bounds.bottom);
    }
    const std::vector<uint32_t> painted = pixels(target);
    undo(false);
    EXPECT_EQ(pixels(target), before);
    redo();
    EXPECT_EQ(pixels(target), painted);
    undo(false);
    bdef.use_stroke_attributes = false;
  }
}

// A temporary layer left by a stroke that never ended is dropped unmerged, with its entry, by the
// next start, also when the brush no longer uses stroke attributes; without one, the end changes
// nothing.
TEST_F(StrokePixelsTest, ALeftoverTemporaryLayerIsDroppedWithoutMerging) {
  const std::vector<uint32_t> paper = pixels(doc);
  bdef.use_stroke_attributes = true;
  bdef.stroke_opacity = 1.0f;
  BrushSavePnt p;
  p.pressure = 0x10000;
  p.x = fix(150);
  p.y = fix(100);
  const int before_stroke = countqueue(&doc->undo_queue);
  draw_first_point(&p);
  ASSERT_TRUE(mTemporalBuddy.IsBuddyActive());
  done_with_undo();
  bdef.use_stroke_attributes = false;
  mTemporalBuddy.InitBuddy();
  EXPECT_EQ(countqueue(&doc->undo_queue), before_stroke);  // its entry went with it
  EXPECT_FALSE(mTemporalBuddy.IsBuddyActive());
  EXPECT_EQ(doc->selected_cruiser, nullptr);
  EXPECT_FALSE(doc->flags & CRUISER_HAS_BUDDY);
  EXPECT_TRUE(emptyqueue(&doc->children));
  mTemporalBuddy.FinalizeBuddy();
  EXPECT_EQ(pixels(doc), paper);

  // A temporary layer that took no paint (its stroke opened no entry) merges nothing and leaves
  // the user's previous step in the history.
  live_stroke({{150, 100}, {400, 300}});
  const std::vector<uint32_t> painted = pixels(doc);
  const int entries = countqueue(&doc->undo_queue);
  bdef.use_stroke_attributes = true;
  mTemporalBuddy.InitBuddy();
  ASSERT_TRUE(mTemporalBuddy.IsBuddyActive());
  mTemporalBuddy.FinalizeBuddy();
  EXPECT_FALSE(mTemporalBuddy.IsBuddyActive());
  EXPECT_EQ(countqueue(&doc->undo_queue), entries);
  EXPECT_EQ(pixels(doc), painted);
  bdef.use_stroke_attributes = false;
  undo(false);
  EXPECT_EQ(pixels(doc), paper);
}

// A script that ends between a stroke's points still closes the stroke: with stroke attributes
// the temporary layer is merged and gone, and the stroke is one undo step.
TEST_F(StrokePixelsTest, AScriptEndingInsideAStrokeClosesIt) {
  bdef.use_stroke_attributes = true;
  bdef.stroke_opacity = 1.0f;
  const std::vector<uint32_t> paper = pixels(doc);
  Bytes tokens = live_stroke(kRoad);
  const std::vector<uint32_t> painted = pixels(doc);
  undo(false);
  ASSERT_EQ(pixels(doc), paper);
  constexpr size_t kStrokeEndBytes = 8;  // the stroke end is a bare token header
  ASSERT_GE(tokens.size(), kStrokeEndBytes);
  ASSERT_EQ(tokens[tokens.size() - kStrokeEndBytes + 1], 3);
  tokens.resize(tokens.size() - kStrokeEndBytes);
  const int entries = countqueue(&doc->undo_queue);
  play_script(tokens);
  EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
  EXPECT_FALSE(mTemporalBuddy.IsBuddyActive());
  EXPECT_EQ(pixels(doc), painted);
  EXPECT_EQ(countqueue(&doc->undo_queue), entries + 1);
  undo(false);
  EXPECT_EQ(pixels(doc), paper);
  bdef.use_stroke_attributes = false;
}

// Frames saved during playback: a long multipoint token moves on to the next frame between its
// points, never after its last one, and each frame keeps its part of the stroke as its own undo
// step. A skipped stroke advances the frames too but leaves the history alone.
TEST_F(StrokePixelsTest, FramesSavedDuringPlaybackAdvanceInsideAStroke) {
  const std::vector<uint32_t> paper = pixels(doc);
  const Bytes tokens = live_stroke(kRoad);  // one multipoint token of five points
  const std::vector<uint32_t> painted = pixels(doc);
  undo(false);
  static int pages = 0;
  ScriptingHost host = scripting_host();
  host.start_frame_output = [] { return true; };
  host.frame_page_up = [] {
    ++pages;
    return true;
  };
  host.document_changed = [](void*) { return false; };  // no advances between tokens
  SetScriptingHost(host);
  save_frames_on_playback = true;
  frame_time_delta = 0;
  constexpr int kInsideStroke = 3, kAtScriptEnd = 1;

  const int entries = countqueue(&doc->undo_queue);
  pages = 0;
  play_script(tokens);
  EXPECT_EQ(pages, kInsideStroke + kAtScriptEnd);
  EXPECT_EQ(pixels(doc), painted);
  EXPECT_EQ(countqueue(&doc->undo_queue), entries + kInsideStroke + 1);
  for (int i = 0; i <= kInsideStroke; ++i) undo(false);
  EXPECT_EQ(pixels(doc), paper);

  bdef.pen_type = 11;  // a cloning method without a clone source: the answer 0 skips the stroke
  const int before_skip = countqueue(&doc->undo_queue);
  pages = 0;
  play_script(tokens);
  EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
  EXPECT_EQ(pages, kInsideStroke + kAtScriptEnd);
  EXPECT_EQ(countqueue(&doc->undo_queue), before_skip);
  EXPECT_EQ(pixels(doc), paper);
  bdef.pen_type = 1;
  save_frames_on_playback = false;
}

// A reference layer is committed into an image layer before the stroke paints it; while it
// stays a reference layer the stroke is read but not painted.
TEST_F(StrokePixelsTest, AReferenceLayerIsCommittedBeforeAPlayedStroke) {
  const Bytes tokens = live_stroke({{150, 100}, {400, 300}});
  undo(false);
  layer* l = make_layer(100, 50, 500, 400);
  ASSERT_NE(l, nullptr);
  const std::vector<uint32_t> paper = pixels(doc), clear = pixels(l);
  const StrokePlaybackDoor saved = GetStrokePlaybackDoor();
  for (const bool commits : {false, true}) {
    SCOPED_TRACE(commits ? "committed" : "left a reference");
    StrokePlaybackDoor door = saved;
    if (commits) door.commit_to_floater = [](cruiser* item) { static_cast<layer*>(item)->reference_kind = 0; };
    SetStrokePlaybackDoor(door);
    l->reference_kind = 1;
    play_script(tokens);
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
    EXPECT_EQ(l->reference_kind, commits ? 0 : 1);
    EXPECT_EQ(pixels(l) != clear, commits);
    EXPECT_EQ(pixels(doc), paper);
  }
  SetStrokePlaybackDoor(saved);
}

// With the clone crosshair on, a cloning stroke keeps the marker on the source pixel that each
// point samples: the one-point type's offset applied to the point; the marker goes at the end.
TEST_F(StrokePixelsTest, TheCloneMarkerFollowsTheSampledSourcePixel) {
  const LiveStrokeDoor saved = GetLiveStrokeDoor();
  LiveStrokeDoor door = saved;
  door.clone_crosshair = [] { return true; };
  SetLiveStrokeDoor(door);
  static int moves = 0;
  moves = 0;
  CloneControlDoor clone_door;
  clone_door.picture_point_to_window_point = [](canvas*, Point p, Point* window) {
    *window = Point{static_cast<int16_t>(p.v + 1), static_cast<int16_t>(p.h + 2)};
    return true;
  };
  clone_door.move_clone_marker = [](Point, Point) { ++moves; };
  SetCloneControlDoor(clone_door);
  clone_source = doc;
  set_clone_type(1, false, true);
  add_clone_src_cp(Point{100, 50});   // v, h
  add_clone_dest_cp(Point{150, 200});  // so the source lies 150 left and 50 up
  bdef.pen_type = 11;                  // a cloning method
  set_pen_type();

  BrushSavePnt p;
  p.pressure = 0x10000;
  p.x = fix(300);
  p.y = fix(200);
  draw_first_point(&p);
  EXPECT_FALSE(clone_marker_onscreen);
  p.x = fix(400);
  p.y = fix(250);
  draw_next_point(&p);
  EXPECT_TRUE(clone_marker_onscreen);
  EXPECT_EQ(last_clone_marker_ps.h, 250);
  EXPECT_EQ(last_clone_marker_ps.v, 200);
  EXPECT_EQ(last_clone_marker.h, 252);
  draw_end();
  EXPECT_FALSE(clone_marker_onscreen);
  EXPECT_EQ(moves, 3);  // shown at the start (erased), moved once, erased at the end
  undo(false);

  SetCloneControlDoor(CloneControlDoor{});
  SetLiveStrokeDoor(saved);
  set_clone_type(0, false, true);
  clone_source = nullptr;
  bdef.pen_type = 1;
  set_pen_type();
}

}  // namespace
