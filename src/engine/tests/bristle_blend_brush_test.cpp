#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/random.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/bristle_blend_brush.h"
#include "engine/expressions.h"
#include "platform/string_table.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

int g_blend_grids = 0;
void count_blend_grid(const uint32_t*, int rows, int columns) { g_blend_grids += rows == 100 && columns == 100; }
bool g_blend_previewing = false;
bool blend_previewing() { return g_blend_previewing; }

// Counts the bristle placements, one per painted step of a subdivided segment.
class CountingBlendBrush : public CBristleBlendBrush {
 public:
  using CBristleBlendBrush::CBristleBlendBrush;
  int placements = 0;
  void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current, bool flip) override {
    ++placements;
    CBristleBlendBrush::ComputeBristles(previous, current, flip);
  }
  static std::unique_ptr<CountingBlendBrush> Make(CBrushGlobals* g) {
    std::unique_ptr<CountingBlendBrush> b(new CountingBlendBrush(19, g));
    if (!b->Init()) return nullptr;
    b->SetUp();
    return b;
  }
};

// A white document of 300 x 200 pixels with the blending bristle brush's host state.
class BristleBlendBrushTest : public RasterEngineTest {
 protected:
  static constexpr int W = 300, H = 200;
  canvas* doc = nullptr;
  CBrushGlobals globals;
  TessaryGlobalFunctions saved_functions;
  std::vector<BrushSavePnt> points;
  std::vector<BrushTrackingState> states;

  void SetUp() override {
    RasterEngineTest::SetUp();
    Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
    saved_functions = glbFunc;
    omp_set_num_threads(4);
    doc = make_picture(H, W, "/tmp/blend_bristles.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    globals.Init();
    host.fBrushGlobals = &globals;
    host.cur_color_rgb = 0x00C02010;
    BrushDefinition& d = host.bdef;
    d.dab_type = 24;
    d.radius = 10.0f;
    d.feature_size = 1.0f;
    d.min_radius_fraction = 1.0f;
    d.opacity = 1.0f;
    d.damping = 0.0f;
    d.jitter = 0.0f;
    d.use_multicore = 0;  // one thread unless a test asks for more
    d.oil_load = 1.0f;
    d.oil_blend = 0.5f;
    d.oil_bristling = 0.5f;
    d.oil_viscosity = 0.5f;
    d.oil_wetness = 0.5f;
    d.oil_trailoff = 0.5f;
    d.oil_clumpiness = 0.0f;
    d.radius_animator = d.angle_animator = d.opacity_animator = d.jitter_animator = d.depth_animator = kAnimatorNone;
    host.gMulticoreEnabled = true;
  }
  void TearDown() override {
    glbFunc = saved_functions;
    delete globals.random;
    host.fBrushGlobals = nullptr;
    dispose_store_contexts();
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    dispose_picture(doc);
    omp_set_num_threads(omp_get_num_procs());
    RasterEngineTest::TearDown();
  }

  std::unique_ptr<CountingBlendBrush> make() {
    globals.random->SetSeed(4242);
    eng_seed = 99;
    return CountingBlendBrush::Make(&globals);
  }
  void set_path(const std::vector<std::pair<float, float>>& path) {
    points.assign(path.size(), BrushSavePnt{});
    states.assign(path.size(), BrushTrackingState{});
    for (size_t i = 0; i < path.size(); ++i) {
      points[i].x = static_cast<int32_t>(path[i].first * 65536);
      points[i].y = static_cast<int32_t>(path[i].second * 65536);
      points[i].pressure = 65536;
      states[i].point = &points[i];
    }
  }
  void stroke(CBristleBlendBrush& b, const std::vector<std::pair<float, float>>& path, bool end = true) {
    set_path(path);
    b.SetUpStroke(doc, doc, nullptr);
    for (size_t i = 0; i < path.size(); ++i) b.PaintVector(i ? &states[i - 1] : nullptr, &states[i], i == 0, kBlendMix, false);
    if (end) {
      CRect r;
      b.EndStroke(r);
    }
  }
  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> out(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
      doc->pd->pb_get(static_cast<short>(y), 0, W, reinterpret_cast<unsigned*>(out.data() + static_cast<size_t>(y) * W));
    return out;
  }
  void fill(uint32_t colour) {
    std::vector<unsigned> row(W, colour);
    for (int y = 0; y < H; ++y) doc->pd->pb_put(static_cast<short>(y), 0, W, row.data());
  }
};

}  // namespace

TEST_F(BristleBlendBrushTest, PaintsTheSameWithOneThreadOrMany) {
  const std::vector<std::pair<float, float>> path{{40, 100}, {55, 104}, {75, 110}};
  std::vector<uint32_t> results[2];
  for (int run = 0; run < 2; ++run) {
    fill(0x00FFFFFF);
    host.bdef.use_multicore = run;
    auto b = make();
    ASSERT_NE(b, nullptr);
    stroke(*b, path);
    results[run] = pixels();
  }
  int painted = 0;
  for (uint32_t p : results[0]) painted += (p & 0x00FFFFFFu) != 0x00FFFFFFu;
  EXPECT_GT(painted, 200);
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(BristleBlendBrushTest, LongSegmentsAreCutIntoStepsOfHalfARadius) {
  struct Case {
    float length;
    int steps;  // 0: painted at once, without cutting
  } cases[] = {{10.0f, 3}, {5.0f, 0}, {2.0f, 0}, {25.0f, 6}};
  for (const Case& c : cases) {
    auto b = make();
    ASSERT_NE(b, nullptr);
    set_path({{50, 50}, {50 + c.length, 50}});
    b->SetUpStroke(doc, doc, nullptr);
    b->ComputeBristles(nullptr, &states[0], false);
    b->PaintFirstPoint(nullptr, &states[0]);
    b->ComputeBristles(&states[0], &states[1], false);  // as the stroke does before each segment
    b->placements = 0;
    CRect dirty;
    b->PaintNextPoint(&states[0], &states[1], kBlendMix, dirty);
    EXPECT_EQ(b->placements, c.steps) << c.length;
    EXPECT_LT(dirty.left, dirty.right) << c.length;
  }
}

TEST_F(BristleBlendBrushTest, BristlesPickUpFromWetCanvasAndDepositWhereThereIsNone) {
  host.bdef.oil_blend = 0.0f;
  auto b = make();
  ASSERT_NE(b, nullptr);
  set_path({{100, 100}, {103, 100}});
  b->SetUpStroke(doc, doc, nullptr);
  b->ComputeBristles(nullptr, &states[0], false);
  b->PaintFirstPoint(nullptr, &states[0]);
  // Empty bristles over opaque green paint: each takes the pixel's colour and starts to load.
  fill(0x0000FF00);
  for (int i = 0; i < b->fSpeckle.bristle_count; ++i) b->fSpeckle.bristles[i].load = 0.0f;
  b->ComputeBristles(&states[0], &states[1], false);
  CRect dirty;
  b->PaintNextPoint(&states[0], &states[1], kBlendMix, dirty);
  int loaded = 0;
  for (int i = 0; i < b->fSpeckle.bristle_count; ++i) {
    const TBristlePoint& t = b->fSpeckle.bristles[i];
    if (t.capacity <= 0.0f) continue;  // a bristle that holds no paint takes none
    EXPECT_EQ(t.color & 0x00FFFFFFu, 0x0000FF00u);
    loaded += t.load > 0.0f;
  }
  EXPECT_GT(loaded, b->fSpeckle.bristle_count / 2);

  // Beyond the picture there is no paint (coverage 0): a loaded bristle only gives paint up.
  CRect r;
  b->EndStroke(r);
  set_path({{W + 40.0f, 100}, {W + 43.0f, 100}});
  b->SetUpStroke(doc, doc, nullptr);
  b->ComputeBristles(nullptr, &states[0], false);
  b->PaintFirstPoint(nullptr, &states[0]);
  std::vector<float> before;
  for (int i = 0; i < b->fSpeckle.bristle_count; ++i) before.push_back(b->fSpeckle.bristles[i].load);
  b->ComputeBristles(&states[0], &states[1], false);
  b->PaintNextPoint(&states[0], &states[1], kBlendMix, dirty);
  for (int i = 0; i < b->fSpeckle.bristle_count; ++i) {
    EXPECT_LE(b->fSpeckle.bristles[i].load, before[static_cast<size_t>(i)]);
    EXPECT_EQ(b->fSpeckle.bristles[i].well_color, 0u);
  }
}

TEST_F(BristleBlendBrushTest, ClumpingRepeatsAfterResetAndDiffersFromStrokeToStroke) {
  host.bdef.oil_clumpiness = 1.0f;
  const std::vector<std::pair<float, float>> path{{50, 60}, {54, 61}, {58, 63}};
  auto positions = [&](CBristleBlendBrush& b) {
    stroke(b, path, false);
    std::vector<float> out;
    for (int i = 0; i < b.fSpeckle.bristle_count; ++i) out.push_back(b.fSpeckle.bristles[i].x);
    CRect r;
    b.EndStroke(r);
    return out;
  };
  auto b = make();
  ASSERT_NE(b, nullptr);
  b->Reset(7);
  globals.random->SetSeed(1);
  const auto first = positions(*b);
  globals.random->SetSeed(1);
  const auto second = positions(*b);  // the noise field has moved on
  b->Reset(7);
  globals.random->SetSeed(1);
  const auto again = positions(*b);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, second);
}

TEST_F(BristleBlendBrushTest, DirtyModeHandsTheColoursToTheMixerExceptInPreviews) {
  glbFunc.CopyTo2DMixerBrushWells = count_blend_grid;
  glbFunc.IsDoingStrokePreview = blend_previewing;
  host.bdef.oil_dirty_mode = 1;
  auto b = make();
  ASSERT_NE(b, nullptr);
  g_blend_grids = 0;
  for (bool preview : {false, true, false}) {
    g_blend_previewing = preview;
    stroke(*b, {{30, 30}, {40, 30}});
  }
  EXPECT_EQ(g_blend_grids, 2);
  host.bdef.oil_dirty_mode = 0;
  stroke(*b, {{30, 30}, {40, 30}});
  EXPECT_EQ(g_blend_grids, 2);
  g_blend_previewing = false;
}

TEST_F(BristleBlendBrushTest, AnIncompleteBristleSetPaintsNothing) {
  auto b = make();
  ASSERT_NE(b, nullptr);
  set_path({{50, 50}, {60, 50}});
  b->SetUpStroke(doc, doc, nullptr);
  TVectorizationState* vectors = b->fSpeckle.vectors;
  b->fSpeckle.vectors = nullptr;
  b->PaintFirstPoint(nullptr, &states[0]);
  CRect dirty(1, 2, 3, 4);
  b->PaintNextPoint(&states[0], &states[1], kBlendMix, dirty);
  EXPECT_EQ(dirty.top, 1);
  EXPECT_EQ(dirty.bottom, 3);
  b->fSpeckle.vectors = vectors;
  for (uint32_t p : pixels()) ASSERT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu);
}
