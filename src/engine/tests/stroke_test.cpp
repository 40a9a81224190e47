#include <omp.h>
#include <stdlib.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "core/mip.h"
#include "engine/clip_rotation.h"
#include "engine/brush_object.h"
#include "engine/dab_store.h"
#include "engine/image_hose.h"
#include "engine/digital_wet.h"
#include "engine/media_procs.h"
#include "engine/pen_set.h"
#include "engine/pixel_well.h"
#include "engine/stroke.h"
#include "engine_test_host.h"
#include "raster/rip.h"
#include "raster/picture_database.h"
#include "raster/swap_file.h"
#include "raster/tile.h"
#include "raster/tile_manager.h"

using engine_test::EngineTest;


#include "stroke_test_fixture.h"

namespace {

std::vector<std::pair<int, int>>& stored() {
  static std::vector<std::pair<int, int>> s;
  return s;
}
// Records where each dab's centre pixel went (x then y, 16.16 of the dab position).
void counting_store(void*, Point, int* position, void*, BrushStateRec*) {
  stored().emplace_back(position[0], position[1]);
}

}  // namespace

TEST_F(StrokeTest, OpaqueStrokePaintsTheColourAndLeavesTheRestWhite) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  stroke({{100, 100}, {300, 100}, {300, 400}});
  EXPECT_EQ(pixel(100, 100), 0x00204080u);  // centre of the first dab: full coverage, full opacity
  EXPECT_EQ(pixel(100, 200), 0x00204080u);
  EXPECT_EQ(pixel(250, 300), 0x00204080u);
  EXPECT_EQ(pixel(400, 300), 0x00204080u);
  EXPECT_EQ(pixel(100, 125), 0x00204080u);  // inside the band swept by the dabs
  EXPECT_EQ(pixel(100, 330), 0x00FFFFFFu);  // beyond the last dab's edge
  EXPECT_EQ(pixel(600, 900), 0x00FFFFFFu);
  const uint32_t edge = pixel(100 - 19, 200);  // soft edge between paper and paint
  EXPECT_NE(edge, 0x00204080u);
  EXPECT_NE(edge, 0x00FFFFFFu);
}

TEST_F(StrokeTest, DabsFollowTheAdvance) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  install_store_proc(counting_store);
  stored().clear();
  stroke({{100, 100}, {130, 100}});
  // Advance 0.25 of radius 20: a dab at the first point, then every 5 pixels up to 30.
  std::vector<std::pair<int, int>> expected;
  for (int k = 0; k <= 6; ++k) expected.emplace_back(fix(100 + 5 * k), fix(100));
  EXPECT_EQ(stored(), expected);
  EXPECT_EQ(phase[0], fix(5));
  // The same position again lays nothing.
  stored().clear();
  BrushSavePnt p;
  p.x = fix(130);
  p.y = fix(100);
  BrushEngine_brush_next_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
  EXPECT_TRUE(stored().empty());
}

TEST_F(StrokeTest, MirrorLinesPaintReflectedCopies) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  install_store_proc(counting_store);
  // One reflection: (90, 120) about (100, 100) at angle 0 gives (110, 120).
  int position[2] = {fix(90), fix(120)};
  int bearing = 0x4000, rotation = 0;
  double centre[2] = {100, 100};
  mirror_point(position, bearing, rotation, params, 0.0, centre);
  EXPECT_EQ(position[0], fix(110));
  EXPECT_EQ(position[1], fix(120));
  EXPECT_EQ(bearing, 0x4000);  // a quarter turn stays a quarter turn
  // Two lines (vertical and horizontal through the centre): four copies.
  double angles[2] = {0.0, M_PI / 2};
  stored().clear();
  stroke({{90, 120}}, 2, angles, centre);
  ASSERT_EQ(stored().size(), 4u);
  std::vector<std::pair<int, int>> got(stored().begin(), stored().end());
  std::sort(got.begin(), got.end());
  std::vector<std::pair<int, int>> expected = {
      {fix(90), fix(80)}, {fix(90), fix(120)}, {fix(110), fix(80)}, {fix(110), fix(120)}};
  EXPECT_EQ(got, expected);
  // A count above 12 is refused.
  stored().clear();
  double many[13] = {};
  stroke({{90, 120}}, 13, many, centre);
  EXPECT_TRUE(stored().empty());
}

TEST_F(StrokeTest, StrokeIsUndoneTileByTile) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  // Across tile corners (240 and 480) so that many tiles are copied before their first change.
  stroke({{200, 200}, {500, 260}, {700, 500}});
  done_with_undo();
  const std::vector<uint32_t> painted = all_pixels();
  EXPECT_NE(painted, before);
  undo(false);
  EXPECT_EQ(all_pixels(), before);
  host.main_drawing_undo = false;

}

// Large dabs of a method without dither: the rows of each dab go to several threads, and the
// pixels are the same on one, two and all threads.
TEST_F(StrokeTest, NonDitheredStrokeIsTheSameOnAnyThreadCount) {
  host.bdef.pen_type = 1;  // "FlatOverwrite"
  host.bdef.radius = 70.0f;
  host.bdef.advance = 0.5f;
  set_pen_type();
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  auto paint = [&](int threads) {
    host.bdef.use_multicore = threads != 1;
    return paint_on_threads(before, threads, [&] { stroke({{200, 200}, {500, 260}}); });  // over the tile corner at (240, 240)
  };
  const std::vector<uint32_t> one = paint(1);
  EXPECT_NE(one, before);
  const std::vector<uint32_t> two = paint(2);
  const std::vector<uint32_t> all = paint(0);
  EXPECT_TRUE(one == two);
  EXPECT_TRUE(one == all);
}

TEST_F(StrokeTest, BadInputPaintsNothing) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  stroke({{-500, -500}, {-300, -500}});  // wholly outside the picture
  stroke({{5000, 300}, {6000, 300}});
  // Moves longer than 16.16 lengths reach lay nothing (and do not overflow).
  stroke({{30000, -30000}, {-30000, -30000}, {30000, 30000}});
  EXPECT_EQ(all_pixels(), before);
  // No pen set: nothing is laid.
  dispose_brush();
  stroke({{100, 100}, {300, 100}});
  EXPECT_EQ(all_pixels(), before);
  // A method whose span procedure is not built yet lays nothing.
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  host.bdef.pen_type = 22;
  set_pen_type();
  stroke({{100, 100}, {300, 100}});
  EXPECT_EQ(all_pixels(), before);
}

namespace {

// A stand-in for the eraser's span procedure: paper white wherever the dab covers.
void erase_to_white(VectorBrushMessage* m, BrushStateRec*) {
  for (int i = 0; i < m->count; ++i)
    if (m->coverage[i]) m->dst[i] = (m->dst[i] & 0xFF000000u) | 0x00FFFFFFu;
}

}  // namespace

// The eraser dab goes through its own store and tile procedures, copies every tile before its
// first change, and is undone like any stroke.
TEST_F(StrokeTest, EraserDabErasesThroughItsStoreAndIsUndone) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  stroke({{100, 100}, {400, 100}});
  const std::vector<uint32_t> painted = all_pixels();
  ASSERT_EQ(pixel(100, 250), 0x00204080u);
  const MediaSpanProcs saved = media_span_procs;
  media_span_procs.pen_eraser = erase_to_white;
  host.bdef.dab_type = kDabEraser;
  set_pen_type();
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  stroke({{230, 100}, {270, 100}});  // across the tile edge at column 240
  done_with_undo();
  EXPECT_EQ(pixel(100, 250), 0x00FFFFFFu);
  EXPECT_EQ(pixel(100, 235), 0x00FFFFFFu);
  EXPECT_EQ(pixel(100, 150), 0x00204080u);
  EXPECT_EQ(vectorproc, vector_nop);  // the eraser's passes put the slot back
  undo(false);
  EXPECT_EQ(all_pixels(), painted);
  host.main_drawing_undo = false;
  media_span_procs = saved;
}

// The wet store lays only into watercolour layers, but sets the wet mode either way.
TEST_F(StrokeTest, WetStoreLaysNothingOutsideAWatercolourLayer) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  static int spans = 0;
  spans = 0;
  const MediaSpanProcs saved = media_span_procs;
  media_span_procs.grain_wet_subtractive = [](VectorBrushMessage*, BrushStateRec*) { ++spans; };
  host.bdef.pen_type = 22;
  host.bdef.post_diffuse = 3;
  set_pen_type();
  host.BSR.wet_mode = 2;
  stroke({{100, 100}, {300, 100}});
  EXPECT_EQ(host.BSR.wet_mode, 0);  // post-diffuse above 0
  EXPECT_EQ(spans, 0);
  EXPECT_EQ(all_pixels(), before);
  media_span_procs = saved;
}

namespace {

// A square dab of one coverage value, its centre in the middle.
std::vector<unsigned char> square_dab(int side, unsigned char coverage) {
  std::vector<unsigned char> block(kPenHeaderBytes + side * side, coverage);
  pen_header h{static_cast<int16_t>(side), static_cast<int16_t>(side), static_cast<int16_t>(side / 2),
               static_cast<int16_t>(side / 2)};
  std::memcpy(block.data(), &h, sizeof h);
  return block;
}

}  // namespace

// A hard drop pushes the pixels under the dab along the stroke by grain x radius; with
// opacity the pushed colour turns toward the current colour; threads do not change the result.
TEST_F(StrokeTest, DropPushesPixelsAlongTheStroke) {
  host.bdef.radius = 80.0f;  // clone buffers large enough for the dabs below
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  std::vector<uint32_t> row(W);
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) row[c] = c < 200 ? 0x00000000u : 0x00FFFFFFu;
    doc->pd->pb_put(static_cast<short>(r), 0, W, reinterpret_cast<unsigned*>(row.data()));
  }
  const std::vector<uint32_t> before = all_pixels();
  host.bdef.pen_type = 32;  // "HardDrop"
  set_pen_type();
  ASSERT_EQ(current_store_proc(), drop_store);
  host.stroke_direc = 0;
  host.cur_radius = 10 << 16;
  host.BSR.grain = 0x10000;
  host.BSR.opacity_m257 = 0;
  auto dab = square_dab(21, 255);
  // No direction yet: nothing moves.
  host.stroke_direc = 100 << 16;
  drop_store(dab.data(), Point{100, 205}, nullptr, doc, &host.BSR);
  EXPECT_EQ(all_pixels(), before);
  host.stroke_direc = 0;
  drop_store(dab.data(), Point{100, 205}, nullptr, doc, &host.BSR);
  EXPECT_EQ(pixel(100, 205), 0x000000u);  // taken from column 195
  EXPECT_EQ(pixel(90, 209), 0x000000u);
  EXPECT_EQ(pixel(100, 210), 0xFFFFFFu);  // taken from column 200
  EXPECT_EQ(pixel(89, 205), 0xFFFFFFu);   // above the dab
  // Zero coverage keeps the pixel.
  auto empty = square_dab(21, 0);
  const std::vector<uint32_t> pushed = all_pixels();
  drop_store(empty.data(), Point{300, 205}, nullptr, doc, &host.BSR);
  EXPECT_EQ(all_pixels(), pushed);
  // Full opacity at full coverage turns the moved colour into the current colour.
  host.BSR.cur_color = 0x00204080;
  host.BSR.opacity_m257 = 257;
  drop_store(dab.data(), Point{400, 205}, nullptr, doc, &host.BSR);
  const uint32_t mixed = pixel(400, 205);
  EXPECT_LE(std::abs(static_cast<int>(mixed & 0xFF) - 0x80), 1);
  EXPECT_LE(std::abs(static_cast<int>(mixed >> 16 & 0xFF) - 0x20), 1);
  // A dab large enough to share its rows among threads gives the same pixels on one thread.
  host.BSR.opacity_m257 = 0;
  host.bdef.use_multicore = 1;
  auto big = square_dab(151, 200);
  auto run = [&](int threads) {
    return paint_on_threads(before, threads, [&] { drop_store(big.data(), Point{300, 230}, nullptr, doc, &host.BSR); });
  };
  const std::vector<uint32_t> one = run(1);
  EXPECT_NE(one, before);
  EXPECT_TRUE(one == run(0));
}

// Directional grain at pressure 0 is the flat grain lifted by 128; the span procedure works on
// a copy of the picture's pixels that is written back.
TEST_F(StrokeTest, DirectionalGrainAtNoPressureLiftsFlatGrain) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  auto saved_grain = glbFunc.Paper_GetGrain;
  glbFunc.Paper_GetGrain = [](int16_t, int16_t, int16_t count, unsigned char* out) { std::fill(out, out + count, 100); };
  static std::vector<int> grains;
  grains.clear();
  VectorProc saved = vectorproc;
  vectorproc = [](VectorBrushMessage* m, BrushStateRec*) {
    for (int i = 0; i < m->count; ++i) {
      grains.push_back(m->grain[i]);
      if (m->coverage[i]) m->dst[i] = 0x00010203;
    }
  };
  host.bdef.behavior_flags = 0;
  stroke_pressure = 0;
  stroke_direction = 0.7f;
  auto dab = square_dab(9, 255);
  dirgrain_store(dab.data(), Point{50, 60}, nullptr, doc, &host.BSR);
  EXPECT_EQ(grain_direction_kernel[4], 16384);
  ASSERT_EQ(grains.size(), 81u);
  EXPECT_TRUE(std::all_of(grains.begin(), grains.end(), [](int g) { return g == 228; }));
  EXPECT_EQ(pixel(50, 60), 0x00010203u);
  EXPECT_EQ(pixel(46, 56), 0x00010203u);
  EXPECT_EQ(pixel(45, 56), 0x00FFFFFFu);
  // At full pressure the kernel's outer weights add up to the whole amount.
  stroke_pressure = 0x10000;
  dirgrain_store(dab.data(), Point{50, 60}, nullptr, doc, &host.BSR);
  int outer = 0;
  for (int k = 0; k < 9; ++k)
    if (k != 4) outer += std::abs(grain_direction_kernel[k]);
  EXPECT_NEAR(outer, 16384, 4);
  EXPECT_EQ(grain_direction_kernel[4], 0);
  vectorproc = saved;
  glbFunc.Paper_GetGrain = saved_grain;
}

// A digital-wet stroke gives the document its wet record and database at the first point and
// paints the wet database, not the pixels; a marker stroke paints the marker database, which the
// stroke end dries into the pixels.
TEST_F(StrokeTest, DigitalWetStrokesPaintTheirDatabases) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  const MediaSpanProcs saved = media_span_procs;
  auto wet_paint = [](VectorBrushMessage* m, BrushStateRec*) {
    for (int i = 0; i < m->count; ++i)
      if (m->coverage[i] == 255) m->dst[i] = 0xFF204080u;
  };
  media_span_procs.digital_wet_remove_density = wet_paint;
  media_span_procs.grain_marker_opacity = wet_paint;
  host.bdef.pen_type = 42;
  set_pen_type();
  stroke({{100, 100}, {200, 100}});
  ASSERT_NE(doc->digital_wet, nullptr);
  ASSERT_TRUE(doc->fd.valid());
  EXPECT_EQ(doc->digital_wet->pending, 1);
  unsigned wet = 0;
  doc->fd->pb_get(100, 150, 1, &wet);
  EXPECT_EQ(wet, 0xFF204080u);
  EXPECT_EQ(all_pixels(), before);  // the wet paint stays out of the pixels
  host.bdef.pen_type = 45;
  set_pen_type();
  stroke({{100, 300}, {200, 300}});
  EXPECT_TRUE(doc->td.valid());
  EXPECT_EQ(doc->digital_wet->pending, 0);
  EXPECT_NE(pixel(300, 150), 0x00FFFFFFu);  // dried into the pixels at the stroke's end
  EXPECT_EQ(pixel(500, 150), 0x00FFFFFFu);
  delete doc->digital_wet;
  doc->digital_wet = nullptr;
  media_span_procs = saved;
}

// A clone dab without a source lays nothing; one larger than the clone buffer is refused with
// alert 24; the picture is untouched either way.
TEST_F(StrokeTest, CloneDabsWithoutSourceOrTooLargeLayNothing) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  static std::vector<short> alerts;
  alerts.clear();
  auto saved_alert = glbFunc.stop_alert;
  glbFunc.stop_alert = [](short id) { alerts.push_back(id); };
  host.bdef.pen_type = 11;
  set_pen_type();
  host.clone_source = nullptr;
  stroke({{100, 100}, {300, 100}});
  EXPECT_EQ(all_pixels(), before);
  EXPECT_TRUE(alerts.empty());
  host.clone_source = doc;
  const int side = host.clone_buf_width + 2;
  auto big = square_dab(side, 255);
  clone_store(big.data(), Point{300, 300}, nullptr, doc, &host.BSR);
  EXPECT_EQ(alerts, std::vector<short>{24});
  EXPECT_EQ(all_pixels(), before);
  host.clone_source = nullptr;
  glbFunc.stop_alert = saved_alert;
}

// A lone dab of a wet brush on a watercolour layer grows the layer's wet area through the
// media's door by the clipped dab rectangle; a dry brush, or another kind of picture, does not.
// (The watercolour dab types 19 to 23 count as wet too; their stores need the wet media.)
TEST_F(StrokeTest, LoneWetDabGrowsTheWatercolourWetArea) {
  static std::vector<std::pair<picture*, Rect>> united;
  united.clear();
  SetWetAreaUniter([](picture* p, const Rect& r) { united.emplace_back(p, r); });
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const auto kind = doc->kind;
  int position[2] = {fix(5), fix(160)};  // the dab reaches past the left edge
  Rect changed{};
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  EXPECT_TRUE(united.empty());  // not a watercolour layer
  doc->kind = kItemWatercolor;
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  EXPECT_TRUE(united.empty());  // a dry brush
  host.bdef.wet = 1;
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  ASSERT_EQ(united.size(), 1u);
  EXPECT_EQ(united[0].first, static_cast<picture*>(doc));
  EXPECT_EQ(united[0].second.left, 0);  // clipped to the picture
  EXPECT_LE(united[0].second.top, 160 - 19);
  EXPECT_GE(united[0].second.bottom, 160 + 19);
  host.bdef.wet = 0;
  doc->kind = kind;
  SetWetAreaUniter(nullptr);
}

// One dab outside a stroke: painted at the position with the given fractions, its area given
// back; without a pen set or a needed clone source nothing is laid.
TEST_F(StrokeTest, DabOfPaintLaysOneDabAndReportsItsArea) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::vector<uint32_t> before = all_pixels();
  int position[2] = {fix(150), fix(160)};
  Rect changed{};
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  EXPECT_EQ(pixel(160, 150), 0x00204080u);
  EXPECT_EQ(pixel(160, 200), 0x00FFFFFFu);
  EXPECT_LE(changed.top, 160 - 19);
  EXPECT_GE(changed.bottom, 160 + 19);
  EXPECT_LE(changed.left, 150 - 19);
  EXPECT_GE(changed.right, 150 + 19);
  EXPECT_LT(changed.right - changed.left, 48);
  EXPECT_EQ(host.BSR.cur_color, 0x00204080u);  // colours restored
  // Opacity 0 lays nothing visible.
  const std::vector<uint32_t> once = all_pixels();
  position[0] = fix(400);
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0, 0, 0, 0, false, nozzle);
  EXPECT_EQ(all_pixels(), once);
  // Clone colour without a source, and no pen set: nothing, an empty area at the pixel.
  host.bdef.clone_sample = 1;
  host.clone_source = nullptr;
  position[0] = fix(600);
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  host.bdef.clone_sample = 0;
  dispose_brush();
  dab_of_paint(position, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  EXPECT_EQ(changed.top, 160);
  EXPECT_EQ(changed.left, 600);
  EXPECT_EQ(changed.bottom, 160);
  EXPECT_EQ(all_pixels(), once);
  EXPECT_NE(once, before);
}

// A radius that is not a number, negative or 0 builds nothing and a stroke lays nothing; one
// beyond the configured largest brush is held at that size.
TEST_F(StrokeTest, RadiusIsLimitedToTheLargestBrush) {
  const std::vector<uint32_t> before = all_pixels();
  for (float radius : {std::nanf(""), -5.0f, 0.0f}) {
    host.bdef.radius = radius;
    build_brush(nullptr, nullptr);
    stroke({{100, 100}, {300, 100}});
    EXPECT_EQ(all_pixels(), before) << radius;
    dispose_brush();
  }
  auto saved = glbFunc.ValueForMaxBrushRadius;
  glbFunc.ValueForMaxBrushRadius = [] { return 30.0f; };
  for (float radius : {5000.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    host.bdef.radius = radius;
    ASSERT_EQ(build_brush(nullptr, nullptr), 0) << radius;
    EXPECT_EQ(host.bdef.radius, 30.0f);
  }
  stroke({{100, 100}, {300, 100}});
  EXPECT_EQ(pixel(100, 200), 0x00204080u);
  EXPECT_NE(pixel(100 + 25, 200), 0x00FFFFFFu);  // wider than the fixture's radius of 20
  EXPECT_EQ(pixel(100 + 35, 200), 0x00FFFFFFu);
  glbFunc.ValueForMaxBrushRadius = saved;
}

// A tile whose undo copy fails is left unpainted; the other tiles of the stroke are painted.
TEST_F(StrokeTest, FailedUndoCopyLeavesOnlyThatTileUnpainted) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  static decltype(glbFunc.touch_tile) real_touch = nullptr;
  real_touch = glbFunc.touch_tile;
  glbFunc.touch_tile = [](IPictureDatabase* db, short column, short row, bool save, IPictureDatabase* undo) {
    return column == 1 ? 1 : real_touch(db, column, row, save, undo);
  };
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  stroke({{100, 100}, {600, 100}});  // tile columns 0, 1 and 2
  done_with_undo();
  EXPECT_EQ(pixel(100, 150), 0x00204080u);
  EXPECT_EQ(pixel(100, 300), 0x00FFFFFFu);
  EXPECT_EQ(pixel(100, 238), 0x00204080u);  // the dabs' parts on tile column 0 are there
  EXPECT_EQ(pixel(100, 241), 0x00FFFFFFu);
  EXPECT_EQ(pixel(100, 550), 0x00204080u);
  host.main_drawing_undo = false;
  glbFunc.touch_tile = real_touch;
}

namespace {

constexpr uint32_t kRed = 0x00FF0000, kWhite = 0x00FFFFFF;

void put_pixel(canvas* doc, int row, int col, uint32_t p) {
  doc->pd->pb_put(static_cast<short>(row), static_cast<short>(col), 1, reinterpret_cast<unsigned*>(&p));
}


// The well pixel at (dx, dy) from the hot spot of well k.
uint32_t well_pixel(DefaultHostGlobals& host, int k, int dx, int dy) {
  const Rect& w = host.wellbuf_rect;
  return brush_buffers.wellbuf[k][(dy - w.top) * (w.right - w.left) + (dx - w.left)] & 0x00FFFFFF;
}

}  // namespace

// A smeary brush without resaturation or bleed carries the picture it was loaded with: a red
// stripe under the stroke's start is laid again wherever the stroke goes; with resaturation 1
// the single-colour well serves instead.
TEST_F(StrokeTest, PixelWellCarriesThePictureAlong) {
  for (int r = 60; r < 140; ++r)
    for (int c = 100; c < 110; ++c) put_pixel(doc, r, c, kRed);
  BrushDefinition& d = host.bdef;
  d.behavior_flags = 0x40;  // two-dimensional well
  d.resat = 0.0f;
  d.bleed = 0.0f;
  set_pen_type();
  EXPECT_EQ(tileproc, regular_clone_tile);
  EXPECT_EQ(vectorproc, XLatVectorProc(clone_pen_opacity));
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  pixel_well_init(Point{100, 105}, 0, 0);
  EXPECT_EQ(well_pixel(host, 0, 0, 0), kRed);
  EXPECT_EQ(well_pixel(host, 0, 10, 0), kWhite);
  stroke({{105, 100}, {305, 100}});
  EXPECT_EQ(pixel(100, 305), kRed);    // the stripe, 200 pixels on
  EXPECT_EQ(pixel(100, 315), kWhite);  // what lay right of the stripe at the start
  EXPECT_EQ(pixel(100, 60), kWhite);
  // Resaturation 1: no pixel well, the plain chain and the current colour.
  d.resat = 1.0f;
  EXPECT_FALSE(use_pixel_well());
  set_pen_type();
  EXPECT_EQ(tileproc, regular_tile);
  stroke({{105, 300}, {305, 300}});
  EXPECT_EQ(pixel(300, 305), 0x00204080u);
}

// Depth wells: filled from the depth under the start (edges repeated), raised by the dab's depth,
// smoothed along the motion from the second dab on, and ploughed towards the depth picked up.
TEST_F(StrokeTest, DepthWellLoadsRaisesSmoothsAndPloughs) {
  picture_database::new_database(doc->dd, doc, W, H, 0x8000, tile_data_integer, false, 0.0, 0.0);
  ASSERT_TRUE(doc->dd.valid());
  auto put_depth = [&](int row, int col, uint32_t v) {
    doc->dd->pb_put(static_cast<short>(row), static_cast<short>(col), 1, reinterpret_cast<unsigned*>(&v));
  };
  for (int r = 95; r < 105; ++r) put_depth(r, 0, 60000);
  BrushDefinition& d = host.bdef;
  d.plow = 1.0f;
  d.z_drawing_mask = 3;  // colour and depth
  d.z_drawing_type = 1;
  d.depth = 0.0f;
  ASSERT_TRUE(use_pixel_well_depth());
  set_pen_type();
  EXPECT_EQ(impastotileproc, regular_clone_depth_tile);
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const Rect w = host.wellbuf_rect;
  const int stride = w.right - w.left;
  auto at = [&](int dx, int dy) -> uint32_t& {
    return reinterpret_cast<uint32_t*>(brush_buffers.wellbuf_depth[0])[(dy - w.top) * stride + (dx - w.left)];
  };
  // At the left edge: the columns left of the picture repeat column 0.
  pixel_well_depth_init(0, Point{100, 2});
  EXPECT_EQ(at(-2, 0) & 0xFFFF, 60000u);
  EXPECT_EQ(at(w.left, 0) & 0xFFFF, 60000u);
  EXPECT_EQ(at(0, 0) & 0xFFFF, 0x8000u);
  EXPECT_TRUE(pixel_well_depth_new[0]);
  // A dab over flat paint: with plough 1 the well under it becomes the flat level.
  auto dab5 = square_dab(5, 255);
  pen_header* dab = reinterpret_cast<pen_header*>(dab5.data());
  at(0, 0) = 50000;
  pixel_well_depth_preproc(0, Point{300, 300}, dab);
  EXPECT_FALSE(pixel_well_depth_new[0]);
  EXPECT_EQ(clone_buf_depth_org, &at(-2, -2));
  EXPECT_EQ(edges(clone_rect), (std::array<int, 4>{298, 298, 303, 303}));
  pixel_well_depth_postproc(0, Point{300, 300}, dab);
  EXPECT_EQ(at(0, 0), 0x8000u);
  EXPECT_EQ(edges(last_wellbuf_rect[0]), (std::array<int, 4>{-2, -2, 3, 3}));
  doc->dd.release();
}

// An impasto stroke raises the depth raster under it through the method's depth procedure, and
// the levelling type brings raised paint back to the flat depth.
TEST_F(StrokeTest, ImpastoStrokesRaiseAndLevelTheDepth) {
  picture_database::new_database(doc->dd, doc, W, H, 0x8000, tile_data_integer, false, 0.0, 0.0);
  ASSERT_TRUE(doc->dd.valid());
  auto depth_at = [&](int row, int col) {
    unsigned v = 0;
    doc->dd->pb_get(static_cast<short>(row), static_cast<short>(col), 1, &v);
    return static_cast<int>(v & 0xFFFF);
  };
  BrushDefinition& d = host.bdef;
  d.z_drawing_mask = 3;  // colour and depth
  d.z_drawing_type = 1;
  d.depth = 1.0f;
  d.smoothing = 0.0f;
  set_pen_type();
  ASSERT_EQ(impastovectorproc, vp_pen);
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  stroke({{200, 100}, {300, 100}});
  EXPECT_GT(depth_at(100, 250), 0x8000 + 200);
  EXPECT_EQ(depth_at(100, 350), 0x8000);
  EXPECT_EQ(depth_at(200, 250), 0x8000);
  d.z_drawing_type = 2;
  set_pen_type();
  ASSERT_EQ(impastovectorproc, vp_pen_limit);
  for (int k = 0; k < 3; ++k) stroke({{200, 100}, {300, 100}});
  EXPECT_EQ(depth_at(100, 250), 0x8000);
  doc->dd.release();
}

// With two mirror lines the four depth wells are filled at the same chained reflections as the
// pixel wells.
TEST_F(StrokeTest, DepthWellsOfMirroredCopies) {
  picture_database::new_database(doc->dd, doc, W, H, 0x8000, tile_data_integer, false, 0.0, 0.0);
  ASSERT_TRUE(doc->dd.valid());
  BrushDefinition& d = host.bdef;
  d.plow = 0.5f;
  d.z_drawing_mask = 3;
  d.z_drawing_type = 1;
  ASSERT_TRUE(use_pixel_well_depth());
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::pair<int, int> points[] = {{90, 120}, {110, 120}, {110, 80}, {90, 80}};
  for (size_t k = 0; k < 4; ++k) {
    uint32_t v = static_cast<uint32_t>(1000 * (k + 1));
    doc->dd->pb_put(static_cast<short>(points[k].second), static_cast<short>(points[k].first), 1,
                    reinterpret_cast<unsigned*>(&v));
  }
  doc->mirror_count = 2;
  doc->mirror_angles[0] = 0.0;
  doc->mirror_angles[1] = M_PI / 2;
  doc->mirror_center[0] = 100;
  doc->mirror_center[1] = 100;
  for (bool& fresh : pixel_well_depth_new) fresh = false;
  pixel_well_depth_init(Point{120, 90}, 0, 0);
  const Rect w = host.wellbuf_rect;
  const int at_hot_spot = (0 - w.top) * (w.right - w.left) + (0 - w.left);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(reinterpret_cast<uint32_t*>(brush_buffers.wellbuf_depth[k])[at_hot_spot] & 0xFFFF, 1000u * (k + 1)) << k;
    EXPECT_TRUE(pixel_well_depth_new[k]);
  }
  EXPECT_FALSE(pixel_well_depth_new[4]);
  doc->mirror_count = 0;
  doc->dd.release();
}

// The depth well's arithmetic: the dab's depth raises, digs or flattens; smoothing moves each
// word towards the average along the motion, keeping its upper bits.
TEST_F(StrokeTest, DepthWellResaturationAndSmoothing) {
  struct Case {
    int16_t type;
    uint16_t mask;
    uint32_t before, after;
  };
  const Case cases[] = {{1, 2, 100, 116}, {1, 2, 65530, 65535}, {1, 10, 10, 0}, {2, 2, 0x7FF8, 0x8000},
                        {2, 2, 0x9000, 0x9000 - 16}};
  host.BSR.depth = 0x10000;  // 16 a dab
  for (const Case& c : cases) {
    host.bdef.z_drawing_type = c.type;
    host.bdef.z_drawing_mask = c.mask;
    uint32_t word = c.before | 0xABCD0000u;
    process_depth_well_resat(&word, 0, 0, 1);
    EXPECT_EQ(word, c.after) << c.type << " " << c.before;
  }
  host.BSR.depth = 0;  // no depth: nothing
  uint32_t word = 77;
  process_depth_well_resat(&word, 0, 0, 1);
  EXPECT_EQ(word, 77u);

  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const Rect w = host.wellbuf_rect;
  const int stride = w.right - w.left;
  auto* well = reinterpret_cast<uint32_t*>(brush_buffers.wellbuf_depth[0]);
  uint32_t* origin = well + (0 - w.top) * stride + (0 - w.left);
  origin[0] = 0;
  origin[1] = 0xABCD0000u | 40000;
  origin[2] = 40000;
  host.bdef.smoothing = 1.0f;
  process_depth_well_smoothing(0, origin, 1, 3, 0, 0);  // no motion: nothing
  EXPECT_EQ(origin[0], 0u);
  process_depth_well_smoothing(0, origin, 1, 3, 0, 2);  // two samples: the word and its right neighbour
  EXPECT_EQ(origin[0], 10000u);
  EXPECT_EQ(origin[1], 0xABCD0000u | 39999);
  EXPECT_EQ(origin[2], 39999u);
  host.bdef.smoothing = 0.0f;
  process_depth_well_smoothing(0, origin, 1, 3, 0, 2);
  EXPECT_EQ(origin[0], 10000u);
}

namespace {

// A stand-in for the deformable media: records what each copy's brush was told.
struct DeformableLog {
  int brushes[kStrokeCopies] = {};
  std::vector<std::string> events;
};
DeformableLog& deformable_log() {
  static DeformableLog log;
  return log;
}
int copy_of(void* brush) { return static_cast<int>(static_cast<int*>(brush) - deformable_log().brushes); }

}  // namespace

// A deformable brush per stroke copy: made and told the point at the first point, told every
// later point, ended with the stroke; none without the option or with a plug-in stroke, and
// classic dabs paint as usual while the media are absent.
TEST_F(StrokeTest, DeformableBrushFollowsEachStrokeCopy) {
  DeformableLog& log = deformable_log();
  log.events.clear();
  DeformableBrushDoor door;
  door.create = [](int copy, const BrushDefinition&) -> void* {
    deformable_log().events.push_back("create " + std::to_string(copy));
    return &deformable_log().brushes[copy];
  };
  door.update = [](void* brush, BrushSavePnt& p, bool first) {
    deformable_log().events.push_back((first ? "first " : "next ") + std::to_string(copy_of(brush)) + " " +
                                      std::to_string(p.x >> 16));
  };
  door.terminate = [](void* brush) { deformable_log().events.push_back("end " + std::to_string(copy_of(brush))); };
  SetDeformableBrushDoor(door);
  host.bdef.behavior_flags = 0x400000;  // "DeformableBrush"
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  stroke({{100, 100}, {120, 100}});
  EXPECT_EQ(log.events, (std::vector<std::string>{"create 0", "first 0 100", "next 0 120", "end 0"}));
  EXPECT_EQ(pDeformableBitmapBrush[0], nullptr);
  // Two mirror lines: four copies, each with its own brush.
  log.events.clear();
  double angles[2] = {0.0, M_PI / 2};
  double centre[2] = {500.0, 350.0};
  stroke({{100, 100}, {120, 100}}, 2, angles, centre);
  EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(), [](const std::string& e) { return e.rfind("create", 0) == 0; }), 4);
  EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(), [](const std::string& e) { return e.rfind("end", 0) == 0; }), 4);
  // Without the option, or with a plug-in stroke procedure: none.
  log.events.clear();
  host.bdef.behavior_flags = 0;
  stroke({{100, 200}, {120, 200}});
  firstpointproc = [](picture*, BrushTrackingState*) {};
  host.bdef.behavior_flags = 0x400000;
  stroke({{100, 200}, {120, 200}});
  firstpointproc = nullptr;
  EXPECT_TRUE(log.events.empty());
  // The media absent: the option changes nothing.
  SetDeformableBrushDoor({});
  stroke({{100, 300}, {120, 300}});
  EXPECT_EQ(pixel(300, 110), 0x00204080u);
  EXPECT_EQ(pDeformableBitmapBrush[0], nullptr);
  BrushEngineSetDoingStrokePreview(true);
  EXPECT_TRUE(GetDoingStrokePreview());
  BrushEngineSetDoingStrokePreview(false);
}

// The sub-pixel choice for rake bristles: x = 10.3 with four shifts takes column 10 and the dab
// of shift 1; without a set, the integer pixel and no dab.
TEST_F(StrokeTest, SubPixelChoiceForRakeBristles) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  aa_pen* pen = pen_at(0, 0, 0);
  ASSERT_NE(pen, nullptr);
  const int B = pen->subsamples;
  ASSERT_GT(B, 1);
  int position[2] = {fix(10.0 + 1.0 / B + 0.01), fix(20.0)};
  Point pixel{};
  pen_header** dab = nullptr;
  aa_brush_coerce(position, pen, &pixel, &dab);
  EXPECT_EQ(pixel.h, 10);
  EXPECT_EQ(pixel.v, 20);
  EXPECT_EQ(reinterpret_cast<Handle>(dab), pen->dabs[1]);
  aa_brush_coerce(position, nullptr, &pixel, &dab);
  EXPECT_EQ(pixel.h, 10);
  EXPECT_EQ(dab, nullptr);
}

// Loading clamps to the picture, repeating its edge pixels, and sees transparent pixels over
// white; a larger dab repeats the previous footprint's edges; resaturation mixes towards the
// current colour and bleed towards what was picked up, by their amounts.
TEST_F(StrokeTest, PixelWellLoadsExpandsResaturatesAndBleeds) {
  host.bdef.behavior_flags = 0x40;
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const Rect w = host.wellbuf_rect;
  ASSERT_LT(w.left, -10);
  // At the left edge: columns left of the picture repeat column 0 of each row.
  put_pixel(doc, 50, 0, kRed);
  put_pixel(doc, 51, 0, 0xFF000080);  // fully transparent where transparency is altered
  host.BSR.alter_transparency = 1;
  pixel_well_init(0, Point{50, 2});
  EXPECT_EQ(well_pixel(host, 0, -2, 0), kRed);
  EXPECT_EQ(well_pixel(host, 0, -10, 0), kRed);
  EXPECT_EQ(well_pixel(host, 0, -10, 1), kWhite);
  EXPECT_EQ(brush_buffers.wellbuf[0][(1 - w.top) * (w.right - w.left) + (-2 - w.left)] >> 24, 0xFFu);
  EXPECT_EQ(edges(last_wellbuf_rect[0]), edges(w));
  host.BSR.alter_transparency = 0;

  // Expansion: last paint in a 3 x 3 square, a 5 x 5 dab.
  uint32_t* well = brush_buffers.wellbuf[0];
  const int stride = w.right - w.left;
  auto at = [&](int dx, int dy) -> uint32_t& { return well[(dy - w.top) * stride + (dx - w.left)]; };
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) at(dx, dy) = static_cast<uint32_t>(0x10 * (dy + 2) + (dx + 2));
  const Rect last{-1, -1, 2, 2};
  auto dab5 = square_dab(5, 255);
  auto* header = reinterpret_cast<pen_header*>(dab5.data());
  EXPECT_TRUE(check_expand_2d_well(header, well, &w, &last));
  EXPECT_EQ(at(-2, 0), at(-1, 0));
  EXPECT_EQ(at(2, 1), at(1, 1));
  EXPECT_EQ(at(0, -2), at(0, -1));
  EXPECT_EQ(at(-2, 2), at(-2, 1));
  EXPECT_EQ(at(-2, 2), 0x31u);
  const Rect same{-2, -2, 3, 3};
  EXPECT_FALSE(check_expand_2d_well(header, well, &w, &same));

  // Resaturation 0.5 (r x r) towards the current colour, then bleed 0.5 towards the picture
  // picked up under the dab.
  host.bdef.resat = static_cast<float>(std::sqrt(0.5));
  host.bdef.bleed = 0.5f;
  host.BSR.cur_color = 0x00000000;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) at(dx, dy) = 0x00C8C8C8;
  last_wellbuf_rect[0] = Rect{-2, -2, 3, 3};
  pixel_well_preproc(0, Point{300, 300}, header);
  EXPECT_EQ(at(0, 0), 0x00646464u);  // 200 halfway to black
  EXPECT_EQ(edges(clone_rect), (std::array<int, 4>{298, 298, 303, 303}));
  pixel_well_postproc(0, Point{300, 300}, header);
  const uint32_t bled = at(0, 0);
  EXPECT_NEAR(static_cast<int>(bled & 255), (100 + 255) / 2, 1);  // halfway to the white paper
  EXPECT_EQ(bled >> 24, 0u);
  EXPECT_EQ(edges(last_wellbuf_rect[0]), (std::array<int, 4>{-2, -2, 3, 3}));
}

// With mirror lines every copy's well is loaded at its chained reflection of the start; a
// multi-colour brush loads them all at the dropper's point.
TEST_F(StrokeTest, PixelWellsOfMirroredCopies) {
  double x = 90, y = 120;
  const double centre[2] = {100, 100};
  mirror_point(x, y, 0, 0, 0.0, centre);
  EXPECT_DOUBLE_EQ(x, 110);
  EXPECT_DOUBLE_EQ(y, 120);
  host.bdef.behavior_flags = 0x40;
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  const std::pair<int, int> points[] = {{90, 120}, {110, 120}, {110, 80}, {90, 80}};
  for (size_t k = 0; k < 4; ++k)
    put_pixel(doc, points[k].second, points[k].first, static_cast<uint32_t>(0x00100000 * (k + 1)));
  doc->mirror_count = 2;
  doc->mirror_angles[0] = 0.0;
  doc->mirror_angles[1] = M_PI / 2;
  doc->mirror_center[0] = 100;
  doc->mirror_center[1] = 100;
  for (Rect& r : last_wellbuf_rect) r = Rect{0, 0, 0, 0};
  pixel_well_init(Point{120, 90}, 0, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(well_pixel(host, k, 0, 0), 0x00100000u * (k + 1)) << k;
  EXPECT_EQ(edges(last_wellbuf_rect[4]), (std::array<int, 4>{0, 0, 0, 0}));  // copies beyond 2 n are not loaded
  // Multi-colour loading from the dropper's point.
  host.bdef.behavior_flags |= 0x200000;
  multi_color_loading_setup(Point{80, 90});
  pixel_well_init(Point{120, 90}, 0, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(well_pixel(host, k, 0, 0), 0x00400000u) << k;
  multicol_source_valid = false;
  doc->mirror_count = 0;
}

namespace {

// Fills the document: left of `split` with `left`, from it on with `right`.
void fill_document(canvas* doc, int width, int height, uint32_t left, uint32_t right, int split) {
  std::vector<uint32_t> row(width);
  for (int c = 0; c < width; ++c) row[c] = c < split ? left : right;
  for (int r = 0; r < height; ++r) doc->pd->pb_put(static_cast<short>(r), 0, width, reinterpret_cast<unsigned*>(row.data()));
}

}  // namespace

// The comb streaks along the stroke: at full coverage and opacity a uniform grey of 128 stays,
// 200 stretches to 255; no coverage, no opacity or no direction leave the pixels; the clone
// comb needs a source; the setters install the stores alone.
TEST_F(StrokeTest, CombStretchesContrastAlongTheStroke) {
  host.bdef.radius = 40.0f;
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  fill_document(doc, W, H, 0x00808080, 0x00C8C8C8, 500);
  const std::vector<uint32_t> before = all_pixels();
  set_comb_brush_type();
  EXPECT_EQ(current_store_proc(), comb_store);
  EXPECT_EQ(vectorproc, nullptr);
  host.cur_radius = 10 << 16;
  host.BSR.grain = 0x10000;
  host.BSR.opacity_m257 = 257;
  host.BSR.drawing_mode = 1;
  auto dab = square_dab(21, 255);
  host.stroke_direc = 100 << 16;  // no direction yet
  comb_store(dab.data(), Point{100, 200}, nullptr, doc, &host.BSR);
  EXPECT_EQ(all_pixels(), before);
  host.stroke_direc = 0;
  host.BSR.opacity_m257 = 0;
  comb_store(dab.data(), Point{100, 200}, nullptr, doc, &host.BSR);
  EXPECT_EQ(all_pixels(), before);
  auto empty = square_dab(21, 0);
  host.BSR.opacity_m257 = 257;
  comb_store(empty.data(), Point{100, 200}, nullptr, doc, &host.BSR);
  EXPECT_EQ(all_pixels(), before);
  comb_store(dab.data(), Point{100, 200}, nullptr, doc, &host.BSR);
  comb_store(dab.data(), Point{100, 700}, nullptr, doc, &host.BSR);
  EXPECT_EQ(pixel(100, 200), 0x00808080u);
  EXPECT_EQ(pixel(95, 205), 0x00808080u);
  EXPECT_EQ(pixel(100, 700), 0x00FFFFFFu);
  EXPECT_EQ(pixel(100, 720), 0x00C8C8C8u);  // beyond the dab
  // The clone comb without a clone source does nothing.
  const std::vector<uint32_t> combed = all_pixels();
  host.clone_source = nullptr;
  clone_comb_store(dab.data(), Point{300, 300}, nullptr, doc, &host.BSR);
  EXPECT_EQ(all_pixels(), combed);
  set_pen_type();
}

// The random store adds grain-shaped noise: on the median grain only the dither term, between
// -2 and 0 at grain 1.0, whatever the coverage; the same pixels on one thread and on all.
TEST_F(StrokeTest, RandomStoreAddsDitherOnMedianGrain) {
  host.bdef.radius = 80.0f;
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  fill_document(doc, W, H, 0x00646464, 0x00646464, W);
  set_random_brush_type();
  EXPECT_EQ(current_store_proc(), random_store);
  host.BSR.grain = 0x10000;
  host.bdef.use_multicore = 1;
  auto big = square_dab(151, 0);
  const std::vector<uint32_t> before = all_pixels();
  auto run = [&](int threads) {
    return paint_on_threads(before, threads, [&] { random_store(big.data(), Point{300, 300}, nullptr, doc, &host.BSR); });
  };
  const std::vector<uint32_t> one = run(1);
  int changed = 0;
  for (int r = 225; r < 375; ++r)
    for (int c = 225; c < 375; ++c) {
      const uint32_t p = one[static_cast<size_t>(r) * W + c];
      const int v = static_cast<int>(p & 255);
      ASSERT_GE(v, 100 - 2);
      ASSERT_LE(v, 100);
      EXPECT_EQ(p & 255, (p >> 8) & 255);
      changed += v != 100;
    }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(one[100 * W + 100], 0x00646464u);  // outside the dab
  EXPECT_TRUE(one == run(0));
  set_pen_type();
}

// A 3,000-pixel stroke over a 4,096 x 4,096 picture whose tiles, with the undo copies, are sent
// out to the swap file between the steps: undo restores every pixel of the band the stroke
// crossed, and redo repeats the stroke exactly.
TEST_F(StrokeTest, StrokeOverASwappingPictureIsUndoneAndRedone) {
  constexpr int kSide = 4096, kTop = 1900, kRows = 300;
  canvas* big = make_picture(kSide, kSide, folder + "/big.tsy", 0x00FFFFFF, false, false);
  ASSERT_NE(big, nullptr);
  canvas::main_buffer = big;
  host.main_drawing_picture = big;
  host.main_drawing_buffer = big;
  host.main_buffer = big;
  ITileManager* tiles = ITileManager::instance();
  ASSERT_TRUE(tiles->temp_file_open || tiles->open_temp_file(false));
  auto swap_out = [&] { tiles->memory_prep(tiles->GetTotalMemForApp()); };  // every unlocked tile goes out
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  auto band = [&] {
    std::vector<uint32_t> out(static_cast<size_t>(kSide) * kRows);
    for (int r = 0; r < kRows; ++r)
      big->pd->pb_get(static_cast<short>(kTop + r), 0, kSide, reinterpret_cast<unsigned*>(out.data() + static_cast<size_t>(r) * kSide));
    return out;
  };
  const std::vector<uint32_t> before = band();
  ASSERT_TRUE(init_undo(big, false, 1, nullptr));
  host.main_drawing_undo = true;
  std::vector<std::pair<double, double>> road;
  for (int d = 0; d <= 3000; d += 4) road.emplace_back(500.0 + d, 2048.0 + 80.0 * std::sin(d / 200.0));
  stroke(road);
  done_with_undo();
  host.main_drawing_undo = false;
  const std::vector<uint32_t> painted = band();
  EXPECT_NE(painted, before);
  swap_out();
  EXPECT_GT(tiles->file_places, 20);  // the painted tiles and their undo copies went out
  undo(false);
  swap_out();
  EXPECT_TRUE(band() == before);
  redo();
  swap_out();
  EXPECT_TRUE(band() == painted);
  dispose_brush();
  dispose_picture(big);
  canvas::main_buffer = doc;
  host.main_drawing_picture = doc;
  host.main_drawing_buffer = doc;
  host.main_buffer = doc;
}

namespace {

// Records what the stroke pipeline asks of a brush object.
class RecordingBrush : public CBrush {
 public:
  using CBrush::CBrush;
  std::string calls;
  std::vector<int32_t> xs;
  void SetUp() override {}
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override {
    picture_ = p;
    canvas_ = c;
    mask = m;
    calls += 's';
  }
  void PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, BlendMode mode, bool) override {
    calls += first ? 'F' : 'v';
    EXPECT_EQ(first, from == nullptr);
    EXPECT_EQ(mode, kBlendMix);
    xs.push_back(to->point->x);
  }
  void EndStroke(CRect&) override { calls += 'e'; }
  CPixel GetColor() override { return 0; }
  void SetColor(CPixel) override {}
};

std::vector<int>& rake_points() {
  static std::vector<int> p;
  return p;
}

}  // namespace

// Dab types painted by objects: the copy's object is set up and painted at the first point,
// then whenever the stroke has moved more than a quarter radius (times boost), and ended once;
// without an object nothing happens. Rake strokes hand their points to the bristle code.
TEST_F(StrokeTest, BrushObjectsAndRakesTakeTheirBranches) {
  CBrushGlobals globals;
  CBrushGlobals* saved = host.fBrushGlobals;
  host.fBrushGlobals = &globals;
  RecordingBrush brush(0, &globals);
  host.bdef.dab_type = 10;  // painted by an object
  host.bdef.radius = 20.0f;
  host.bdef.boost = 1.0f;
  const std::vector<uint32_t> before = all_pixels();
  stroke({{100, 100}, {103, 100}, {106, 100}, {112, 100}});  // no object: nothing
  EXPECT_EQ(all_pixels(), before);
  globals.current[0] = &brush;
  stroke({{100, 100}, {103, 100}, {106, 100}, {112, 100}});
  EXPECT_EQ(brush.calls, "sFvve");  // 3 is within 5 pixels of 100; 106 and 112 are not
  EXPECT_EQ(brush.xs, (std::vector<int32_t>{fix(100), fix(106), fix(112)}));
  EXPECT_EQ(brush.picture_, doc);
  EXPECT_EQ(all_pixels(), before);
  globals.current[0] = nullptr;
  host.fBrushGlobals = saved;
  // Rake strokes.
  host.bdef.dab_type = kDabCircular;
  host.bdef.stroke_type = 2;
  const RakePointProc saved_first = rake_first_point, saved_next = rake_next_point;
  rake_first_point = [](int copy, BrushSavePnt* p, StrokeParams&) { rake_points().push_back(copy * 10000 + (p->x >> 16)); };
  rake_next_point = rake_first_point;
  rake_points().clear();
  stroke({{100, 100}, {130, 100}});
  EXPECT_EQ(rake_points(), (std::vector<int>{100, 130}));
  rake_first_point = saved_first;
  rake_next_point = saved_next;
  host.bdef.stroke_type = 0;
}

// The selection under a layer's row comes from the document at the layer's origin; where the
// document does not reach, the row reads as selected nowhere (0xFF000000 marks outside).
TEST_F(StrokeTest, SelectionRowUnderALayerIsPlacedByItsOrigin) {
  for (int c = 0; c < 5; ++c) put_pixel(doc, 60, 120 + c, 0x80000000u | static_cast<uint32_t>(c));
  layer lay;
  lay.width = 400;
  lay.height = 300;
  lay.origin_h = 100;
  lay.origin_v = 50;
  uint32_t row[8];
  selection_row(&lay, 10, 20, 5, row);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(row[c], 0x80000000u | static_cast<uint32_t>(c)) << c;
  selection_row(doc, 60, 120, 2, row);  // the document itself: no origin
  EXPECT_EQ(row[1], 0x80000001u);
  selection_row(&lay, 700, 20, 4, row);  // below the document
  EXPECT_EQ(row[0], 0xFF000000u);
  std::fill(row, row + 8, 0u);
  selection_row(&lay, 10, W - 100 - 3, 8, row);  // crosses the document's right edge
  EXPECT_EQ(row[2] >> 24, 0u);                    // paper, unselected
  EXPECT_EQ(row[3], 0xFF000000u);
  EXPECT_EQ(row[7], 0xFF000000u);
}

namespace {

// A nozzle of 2 rows x 4 columns of 20 x 20 items, item k filled with colour kItemColour + k.
constexpr uint32_t kItemColour = 0x00102030;
canvas* make_nozzle(const std::string& folder) {
  canvas* nozzle = make_picture(40, 80, folder + "/nozzle.tsy", 0x00FFFFFF, false, false);
  std::vector<uint32_t> row(80);
  for (int r = 0; r < 40; ++r) {
    for (int c = 0; c < 80; ++c) row[c] = kItemColour + static_cast<uint32_t>((r / 20) * 4 + c / 20);
    nozzle->pd->pb_put(static_cast<short>(r), 0, 80, reinterpret_cast<unsigned*>(row.data()));
  }
  return nozzle;
}

StructuredCloneParams nozzle_params(canvas* nozzle, short* counters) {
  StructuredCloneParams p;
  p.cols = 4;
  p.item_width = p.item_height = 20;
  p.rank_1_items = 8;
  p.index_rank = 1;
  p.last_rank1 = counters;
  p.last_rank2 = counters + 1;
  p.last_rank3 = counters + 2;
  p.source = nozzle;
  return p;
}

}  // namespace

// Items by rank: sequential counters run 1, 2, 3, 0, 1 after loading; fractions pick by
// proportion, two ranks combine.
TEST(ImageHose, ItemsByRank) {
  short counters[3] = {0, 0, 0};
  StructuredCloneParams p;
  p.rank_1_items = 4;
  p.last_rank1 = counters;
  std::vector<int> items;
  for (int i = 0; i < 5; ++i) items.push_back(image_hose_item(p, kSequentialRank, 0, 0, true));
  EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 0, 1}));
  p.rank_1_items = 10;
  EXPECT_EQ(image_hose_item(p, 0x8000, 0, 0, true), 5);
  p.index_rank = 2;
  p.rank_2_items = 4;
  EXPECT_EQ(image_hose_item(p, 0x8000, 0xC000, 0, true), 35);
}

// The unrotated item: on the grid, clipped at the corner, refused outside the nozzle (388) and
// when rotated; a span from x = -3 writes 7 pixels; into a channel, the item's luminance.
TEST_F(StrokeTest, ImageHoseStoresItems) {
  canvas* nozzle = make_nozzle(folder);
  short counters[3] = {0, 0, 0};
  StructuredCloneParams p = nozzle_params(nozzle, counters);
  static std::vector<short> alerts;
  alerts.clear();
  auto saved_alert = glbFunc.stop_alert;
  glbFunc.stop_alert = [](short id) { alerts.push_back(id); };
  Rect changed{};
  // On the grid: (35.4, 12.6) takes columns 20 to 39, rows 0 to 19.
  p.grid = 1;
  int at[2] = {fix(35.4), fix(12.6)};
  ASSERT_TRUE(structured_clone_store(doc, at, 0x4000, 0, 0, 0x10000, 0x10000, &changed, true, p));  // item 2
  EXPECT_EQ(edges(changed), (std::array<int, 4>{0, 20, 20, 40}));
  EXPECT_EQ(pixel(0, 20), kItemColour + 2);
  EXPECT_EQ(pixel(19, 39), kItemColour + 2);
  EXPECT_EQ(pixel(20, 20), 0x00FFFFFFu);
  // Free placement over the top-left corner: clipped.
  p.grid = 0;
  int corner[2] = {fix(205), fix(5)};
  ASSERT_TRUE(structured_clone_store(doc, corner, 0x2000, 0, 0, 0, 0x10000, &changed, true, p));  // item 1
  EXPECT_EQ(edges(changed), (std::array<int, 4>{0, 195, 15, 215}));
  EXPECT_EQ(pixel(0, 195), kItemColour + 1);
  // An item beyond the nozzle stores nothing.
  const std::vector<uint32_t> before = all_pixels();
  p.rank_1_items = 9;
  EXPECT_FALSE(structured_clone_store(doc, at, 0xF000, 0, 0, 0, 0x10000, &changed, true, p));  // item 8
  EXPECT_EQ(alerts, std::vector<short>{388});
  p.rank_1_items = 8;
  EXPECT_EQ(all_pixels(), before);
  // A span starting left of the picture.
  std::vector<unsigned> span(10, 0x00000000u);
  output_image_hose_span(doc, span.data(), -3, 300, 10, false, false, false);
  EXPECT_EQ(pixel(300, 6), 0u);
  EXPECT_EQ(pixel(300, 7), 0x00FFFFFFu);
  // Into a channel: an opaque item writes its luminance and leaves the pixels.
  user_mask* channel = new_user_mask(doc, doc, "ink");
  ASSERT_NE(channel, nullptr);
  mask_list_reset();
  doc->current_mask = find_mask_entry_from_user_mask(channel);
  ASSERT_NE(doc->current_mask, nullptr);
  const std::vector<uint32_t> pixels_before = all_pixels();
  int middle[2] = {fix(400), fix(400)};
  ASSERT_TRUE(structured_clone_store(doc, middle, 0x2000, 0, 0, 0, 0x10000, &changed, true, p));  // item 1
  const uint32_t c = kItemColour + 1;
  const int lum = (30 * ((c >> 16) & 255) + 59 * ((c >> 8) & 255) + 11 * (c & 255) + 50) / 100;
  unsigned char v = 0;
  get_mask_span_packed(channel, 400, 400, 1, &v);
  EXPECT_EQ(v, lum);
  EXPECT_EQ(all_pixels(), pixels_before);
  doc->current_mask = nullptr;
  // An image-hose stroke lays the next item of a sequential rank at each dab.
  host.bdef.stroke_type = 3;
  host.bdef.rank1_animator = 11;  // "Sequential"
  host.bdef.radius = 10.0f;       // twice the radius over the item size: scale 1.0
  host.bdef.min_grain = host.bdef.max_grain = 1.0f;  // no grain effect
  this->nozzle = p;
  stroke({{600, 500}});
  EXPECT_EQ(pixel(500, 600), kItemColour + 1);
  EXPECT_EQ(counters[0], 1);
  // One item outside a stroke: its rectangle is given back.
  Rect area{};
  int lone[2] = {fix(700), fix(600)};
  dab_of_paint(lone, &area, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, p);
  EXPECT_EQ(pixel(600, 700), kItemColour + 2);
  EXPECT_LE(area.top, 590);
  EXPECT_GE(area.right, 710);
  host.bdef.stroke_type = 0;
  glbFunc.stop_alert = saved_alert;
  dispose_picture(nozzle);
}

// The clip rotation's placement: corners and bounds by angle and scale.
TEST(ClipRotation, CornersAndBoundsByAngleAndScale) {
  const Rect item{0, 0, 10, 20};  // 20 wide, 10 high, centre (10, 5)
  Afro afro;
  // Doubled, upright: the item rectangle doubled about the destination, top at its top-left.
  Rect r = afro.Prepare(&item, fix(100), fix(100), fix(10), fix(5), 2 * 65536, 0);
  EXPECT_EQ(edges(r), (std::array<int, 4>{90, 80, 110, 120}));
  EXPECT_EQ(afro.top[0], fix(80));
  EXPECT_EQ(afro.top[1], fix(90));
  int32_t centre[2] = {fix(100), fix(100)}, source[2];
  afro.to_source.TransformPoint(source, centre);
  EXPECT_EQ(source[0], fix(10));
  EXPECT_EQ(source[1], fix(5));
  // A quarter turn: 20 x 10 covers 10 x 20, the former top-right corner on top.
  r = afro.Prepare(&item, fix(100), fix(100), fix(10), fix(5), 65536, 16384);
  EXPECT_EQ(edges(r), (std::array<int, 4>{90, 95, 110, 105}));
  EXPECT_EQ(afro.top[0], fix(95));
  EXPECT_EQ(afro.top[1], fix(90));
  // One target pixel to the right is one source pixel down the item's former column.
  EXPECT_EQ(afro.to_source.a, 0);
  EXPECT_EQ(afro.to_source.b, 65536);
  // A scale of 100 is taken as 256.
  afro.Prepare(&item, fix(100), fix(100), fix(10), fix(5), 100, 0);
  EXPECT_EQ(afro.scale_x, 256);
  EXPECT_EQ(afro.scale_y, 256);
}

namespace {

// A pyramid that records the level asked for and answers one colour.
struct RecordingMip : Mip {
  int asked_level = -1, asked_cell = -1;
  unsigned int MipSample(int, int, int level, int cell) override {
    asked_level = level;
    asked_cell = cell;
    return 0x00112233u;
  }
};

}  // namespace

// Rotated and scaled items are resampled into the picture, into a channel while one is edited,
// and from the nozzle's pyramid when it has one.
TEST_F(StrokeTest, ImageHoseRotatesAndScalesItems) {
  canvas* nozzle = make_nozzle(folder);
  short counters[3] = {0, 0, 0};
  StructuredCloneParams p = nozzle_params(nozzle, counters);
  Rect changed{};
  // An eighth of a turn: a diamond reaching about 14 pixels from the centre.
  int at[2] = {fix(300), fix(300)};
  ASSERT_TRUE(structured_clone_store(doc, at, 0x2000, 0, 0, 0x2000, 0x10000, &changed, true, p));  // item 1
  EXPECT_NEAR(changed.bottom - changed.top, 28, 1);
  EXPECT_NEAR(changed.right - changed.left, 28, 1);
  EXPECT_NEAR(changed.left, 286, 1);
  EXPECT_NEAR(changed.top, 286, 1);
  EXPECT_EQ(pixel(300, 300), kItemColour + 1);
  EXPECT_EQ(pixel(300, 291), kItemColour + 1);
  EXPECT_EQ(pixel(288, 288), 0x00FFFFFFu);  // the bounding box's corner lies outside the diamond
  // Twice the size, upright: 40 x 40.
  int big[2] = {fix(500), fix(300)};
  ASSERT_TRUE(structured_clone_store(doc, big, 0x4000, 0, 0, 0, 0x20000, &changed, true, p));  // item 2
  EXPECT_EQ(changed.bottom - changed.top, 40);
  EXPECT_EQ(changed.right - changed.left, 40);
  EXPECT_EQ(pixel(300, 500), kItemColour + 2);
  EXPECT_EQ(pixel(changed.top + 2, changed.left + 2), kItemColour + 2);
  EXPECT_EQ(pixel(changed.top - 1, 500), 0x00FFFFFFu);
  // Wholly outside the picture: nothing.
  const std::vector<uint32_t> before = all_pixels();
  int outside[2] = {fix(-60), fix(-60)};
  EXPECT_FALSE(structured_clone_store(doc, outside, 0, 0, 0, 0x4000, 0x10000, &changed, true, p));
  EXPECT_EQ(all_pixels(), before);
  // Into a channel: the channel changes, the pixels do not.
  user_mask* channel = new_user_mask(doc, doc, "ink");
  ASSERT_NE(channel, nullptr);
  mask_list_reset();
  doc->current_mask = find_mask_entry_from_user_mask(channel);
  ASSERT_NE(doc->current_mask, nullptr);
  int middle[2] = {fix(400), fix(500)};
  ASSERT_TRUE(structured_clone_store(doc, middle, 0x2000, 0, 0, 0x2000, 0x10000, &changed, true, p));
  const uint32_t c = kItemColour + 1;
  const int lum = (30 * ((c >> 16) & 255) + 59 * ((c >> 8) & 255) + 11 * (c & 255) + 50) / 100;
  unsigned char v = 0;
  get_mask_span_packed(channel, 500, 400, 1, &v);
  EXPECT_EQ(v, lum);
  EXPECT_EQ(all_pixels(), before);
  doc->current_mask = nullptr;
  // A quarter of the size samples the pyramid's level 2, from the item's own cell.
  auto* mip = new RecordingMip;
  mip->levels = 3;
  nozzle->mip = mip;
  int small[2] = {fix(600), fix(600)};
  ASSERT_TRUE(structured_clone_store(doc, small, 0x6000, 0, 0, 0, 0x4000, &changed, true, p));  // item 3
  EXPECT_EQ(mip->asked_level, 131072);
  EXPECT_EQ(mip->asked_cell, 3);
  EXPECT_EQ(pixel(600, 600), 0x00112233u);
  nozzle->mip = nullptr;
  delete mip;
  dispose_picture(nozzle);
}

// One dab whose opacity follows the clone source's luminance: full over white, none over black.
TEST_F(StrokeTest, DabOfPaintTakesOpacityFromTheSourceLuminance) {
  ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  for (int r = 130; r < 190; ++r)
    for (int c = 370; c < 430; ++c) put_pixel(doc, r, c, 0x00000000u);
  host.clone_source = doc;
  host.bdef.opacity_animator = 9;  // "Clone"
  // The host's averaged read, here the pixel itself.
  auto saved_doc = glbFunc.load_averaged_pixel_composited;
  auto saved_pic = glbFunc.load_averaged_pixel;
  glbFunc.load_averaged_pixel_composited = [](canvas* c, int16_t h, int16_t v, int32_t) {
    return glbFunc.zubGetPicturePixel(c, kLayerPD, h, v);
  };
  glbFunc.load_averaged_pixel = [](picture* c, int16_t h, int16_t v, int32_t) {
    return glbFunc.zubGetPicturePixel(c, kLayerPD, h, v);
  };
  Rect changed{};
  int white[2] = {fix(150), fix(160)};
  dab_of_paint(white, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  EXPECT_EQ(pixel(160, 150), 0x00204080u);
  host.BSR.cur_color = 0x00FFFFFF;  // would show on the black block
  const std::vector<uint32_t> before = all_pixels();
  int black[2] = {fix(400), fix(160)};
  dab_of_paint(black, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, nozzle);
  EXPECT_EQ(all_pixels(), before);
  glbFunc.load_averaged_pixel_composited = saved_doc;
  glbFunc.load_averaged_pixel = saved_pic;
  host.clone_source = nullptr;
}
