#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/bilinear_warp.h"
#include "engine/brush_object.h"
#include "engine/dab_store.h"
#include "engine/expressions.h"
#include "engine/mapped_stroke.h"
#include "engine/pen_set.h"
#include "engine/pure_airbrush.h"
#include "engine/rendered_brush.h"
#include "engine/tile_walker.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

// What the ribbon's renderer touched, and when the canvas was sampled for the pick-up.
struct RenderedBrushLog {
  std::set<std::pair<int, int>> pixels;
  std::set<std::pair<int, int>> depth_pixels;
  int writes = 0;
  std::vector<std::pair<int32_t, int32_t>> pickups;  // 16.16 positions asked
  std::vector<int> writes_at_pickup;
};
RenderedBrushLog g_rendered_log;
layer g_rendered_clone;

void rendered_log_pixel(void*, uint32_t*, float, float, short x, short y, short, short, picture*, bool depth) {
  (depth ? g_rendered_log.depth_pixels : g_rendered_log.pixels).insert({x, y});
  ++g_rendered_log.writes;
}
void rendered_log_byte(void*, uint8_t*, float, float, short, short, short, short, picture*, bool) {}

constexpr CPixel kPickup = 0x00AABBCC;
constexpr CPixel kCloneColour = 0x00112233;

uint32_t rendered_sample(picture* p, int32_t x, int32_t y) {
  if (p == &g_rendered_clone) return kCloneColour;
  g_rendered_log.pickups.push_back({x, y});
  g_rendered_log.writes_at_pickup.push_back(g_rendered_log.writes);
  return kPickup;
}

// A white document of 400 x 300 pixels and a rendered brush of radius 10 in colour 0x204080.
class RenderedBrushTest : public RasterEngineTest {
 protected:
  static constexpr int W = 400, H = 300;
  canvas* doc = nullptr;
  CBrushGlobals globals;
  TessaryGlobalFunctions saved_functions;
  std::vector<BrushSavePnt> points;
  std::vector<BrushTrackingState> states;
  std::vector<CRect> step_rects;

  void SetUp() override {
    RasterEngineTest::SetUp();
    saved_functions = glbFunc;
    doc = make_picture(H, W, "/tmp/rendered.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    globals.Init();
    host.fBrushGlobals = &globals;
    host.cur_color_rgb = 0x00204080;
    BrushDefinition& d = host.bdef;
    d.dab_type = 13;
    d.radius = 10.0f;
    d.min_radius_fraction = 1.0f;
    d.opacity = 1.0f;
    d.resat = 1.0f;
    d.bleed = 0.0f;
    d.profile = kProfileLinear;
    d.radius_animator = d.opacity_animator = d.bleed_animator = kAnimatorNone;
    glbFunc.pb_get_tmap = rendered_sample;
    g_rendered_log = RenderedBrushLog{};
  }
  void TearDown() override {
    glbFunc = saved_functions;
    cbrush_do_color = true;
    cbrush_do_depth = false;
    host.colormodifyproc = nullptr;
    host.clone_source = nullptr;
    delete globals.random;
    host.fBrushGlobals = nullptr;
    dispose_store_contexts();
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    dispose_picture(doc);
    RasterEngineTest::TearDown();
  }

  // Starts a stroke with the renderer's pixels logged instead of painted.
  void start(CRenderedBrush& b) {
    b.SetUp();
    b.SetUpStroke(doc, doc, nullptr);
    ASSERT_NE(b.fStroke, nullptr);
    b.fStroke->renderer->SetPixelProc(&g_rendered_log, rendered_log_pixel, rendered_log_byte);
  }
  // Paints the points one by one; step_rects gets each next point's changed area.
  void paint(CRenderedBrush& b, const std::vector<std::pair<float, float>>& path) {
    points.clear();
    for (const auto& [x, y] : path) {
      BrushSavePnt p;
      p.x = static_cast<int32_t>(x * 65536);
      p.y = static_cast<int32_t>(y * 65536);
      p.pressure = 65536;
      points.push_back(p);
    }
    states.assign(path.size(), BrushTrackingState{});
    step_rects.clear();
    for (size_t i = 0; i < path.size(); ++i) {
      states[i].point = &points[i];
      if (i == 0) {
        b.PaintFirstPoint(nullptr, &states[0]);
        continue;
      }
      CRect changed;
      changed.Nullify();
      b.PaintNextPoint(&states[i - 1], &states[i], kBlendMix, changed);
      step_rects.push_back(changed);
    }
  }
  bool touched(int x, int y) const { return g_rendered_log.pixels.count({x, y}) != 0; }
};

bool rect_empty(const CRect& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

TEST_F(RenderedBrushTest, PaintsTheStrokeAsOneRibbonFromStartToEnd) {
  CRenderedBrush b(kRenderedBrushType, &globals);
  EXPECT_EQ(b.fStroke, nullptr);
  host.bdef.opacity = 0.5f;
  host.bdef.grain = 0.25f;
  host.bdef.max_grain = 1.0f;
  start(b);
  // The stroke's opacity and grain go to the brush state in 16.16.
  const BrushStateRec set_up = *glbTessary.BSR;
  set_brush_state_opacity(32768);
  set_brush_state_grain(16384);
  EXPECT_EQ(set_up.opacity_u16, glbTessary.BSR->opacity_u16);
  EXPECT_EQ(set_up.grain_u16, glbTessary.BSR->grain_u16);
  EXPECT_NE(set_up.grain_u16, 0);
  paint(b, {{50, 100}, {150, 100}, {150, 200}});
  EXPECT_EQ(b.fColor, 0x00204080u);
  EXPECT_EQ(b.fPreviousWidth, 10.0f);
  // The ribbon lags one segment: the first step draws nothing, the second draws the first
  // segment, at the radius across it.
  ASSERT_EQ(step_rects.size(), 2u);
  EXPECT_TRUE(rect_empty(step_rects[0]));
  EXPECT_FALSE(rect_empty(step_rects[1]));
  EXPECT_TRUE(touched(100, 100));
  EXPECT_TRUE(touched(100, 92));
  EXPECT_FALSE(touched(100, 85));
  EXPECT_FALSE(touched(150, 180));
  EXPECT_LE(b.fStrokeExtent.left, 50);

  // The end draws the last segment and lets the ribbon go; a second end draws nothing.
  CRect end;
  b.EndStroke(end);
  EXPECT_FALSE(rect_empty(end));
  EXPECT_TRUE(touched(150, 180));
  EXPECT_EQ(b.fStroke, nullptr);
  b.EndStroke(end);
  EXPECT_TRUE(rect_empty(end));

  // Outside a stroke a point paints nothing.
  const int writes = g_rendered_log.writes;
  CRect changed;
  changed.Nullify();
  b.PaintNextPoint(&states[1], &states[2], kBlendMix, changed);
  EXPECT_EQ(g_rendered_log.writes, writes);
  EXPECT_TRUE(rect_empty(changed));
}

TEST_F(RenderedBrushTest, PickUpAndCloneColour) {
  // Every colour drawn from the current colour is varied (the red byte flipped).
  host.colormodifyproc = [](int op, BrushTrackingState*, uint32_t* value) {
    if (op == 1) return false;
    if (op == 3) *value ^= 0x00FF0000u;
    return true;
  };
  host.bdef.bleed = 1.0f;  // the well becomes the pick-up
  {
    CRenderedBrush b(kRenderedBrushType, &globals);
    start(b);
    EXPECT_EQ(b.fBaseColor, 0x00DF4080u);
    paint(b, {{50, 100}, {150, 100}, {150, 200}});
    EXPECT_EQ(b.fColor, 0x00DF4080u);
    EXPECT_EQ(b.fWellColor, kPickup);
    // The pick-up is read at each step's end point, before that step draws anything.
    ASSERT_EQ(g_rendered_log.pickups.size(), 2u);
    EXPECT_EQ(g_rendered_log.pickups[1], std::make_pair(150 << 16, 200 << 16));
    EXPECT_EQ(g_rendered_log.writes_at_pickup[1], 0);
    CRect end;
    b.EndStroke(end);
  }
  // Sampled from the clone source, the colour is laid as it is, without the variation.
  host.bdef.clone_sample = 1;
  host.clone_source = &g_rendered_clone;
  glbFunc.load_pixel = [](picture*, int16_t, int16_t) -> uint32_t { return kCloneColour; };
  CRenderedBrush b(kRenderedBrushType, &globals);
  start(b);
  paint(b, {{50, 100}, {150, 100}});
  EXPECT_EQ(b.fColor, kCloneColour);
  host.bdef.clone_sample = 0;
}

TEST_F(RenderedBrushTest, ColourAndDepthPassesCoverTheSameArea) {
  picture_database::new_database(doc->dd, doc, W, H, 0x8000, tile_data_integer, false, 0.0, 0.0);
  ASSERT_TRUE(doc->dd.valid());
  const std::vector<std::pair<float, float>> path{{50, 100}, {150, 100}, {150, 200}, {60, 220}};
  struct Case {
    bool colour, depth;
  };
  std::vector<CRect> colour_rects;
  std::set<std::pair<int, int>> colour_pixels;
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "colour " << c.colour << " depth " << c.depth);
    cbrush_do_color = c.colour;
    cbrush_do_depth = c.depth;
    g_rendered_log = RenderedBrushLog{};
    CRenderedBrush b(kRenderedBrushType, &globals);
    start(b);
    paint(b, path);
    CRect end;
    b.EndStroke(end);
    step_rects.push_back(end);
    if (c.colour && !c.depth) {
      colour_rects = step_rects;
      colour_pixels = g_rendered_log.pixels;
      EXPECT_FALSE(colour_pixels.empty());
      EXPECT_TRUE(g_rendered_log.depth_pixels.empty());
      continue;
    }
    if (!c.colour && !c.depth) {
      EXPECT_EQ(g_rendered_log.writes, 0);
      for (const CRect& r : step_rects) EXPECT_TRUE(rect_empty(r));
      continue;
    }
    // Each pass covers the pixels of the colour-only stroke, and the areas are the same.
    EXPECT_EQ(g_rendered_log.depth_pixels, colour_pixels);
    const std::set<std::pair<int, int>> none;
    EXPECT_EQ(g_rendered_log.pixels, c.colour ? colour_pixels : none);
    ASSERT_EQ(step_rects.size(), colour_rects.size());
    for (size_t i = 0; i < step_rects.size(); ++i) {
      EXPECT_EQ(step_rects[i].left, colour_rects[i].left);
      EXPECT_EQ(step_rects[i].right, colour_rects[i].right);
      EXPECT_EQ(step_rects[i].top, colour_rects[i].top);
      EXPECT_EQ(step_rects[i].bottom, colour_rects[i].bottom);
    }
  }
  doc->dd.release();
}
