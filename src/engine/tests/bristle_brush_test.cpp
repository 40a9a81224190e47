#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/random.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine/bristle_brush.h"
#include "engine/expressions.h"
#include "engine/liquid_ink.h"
#include "engine/pen_set.h"
#include "engine/tile_walker.h"
#include "platform/string_table.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

// A pattern of the resource's layout: big-endian count, then x, y and squared size per point.
std::vector<unsigned char> make_pattern(const std::vector<std::array<uint32_t, 3>>& points, int count) {
  std::vector<unsigned char> out{static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
  for (const auto& p : points)
    for (uint32_t v : p)
      for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(v >> shift));
  return out;
}
std::vector<unsigned char> empty_pattern() { return {}; }
std::vector<unsigned char> zero_count_pattern() { return make_pattern({}, 0); }
std::vector<unsigned char> short_pattern() { return make_pattern({{1, 2, 3}}, 2); }
std::vector<unsigned char> centre_pattern() { return make_pattern({{0x80000000u, 0x80000000u, 0x40000000u}}, 1); }

int g_errors = 0;
void count_error(const char*) { ++g_errors; }

// A document of 400 x 300 pixels, white, with the bristle brush's host state.
class BristleBrushTest : public RasterEngineTest {
 protected:
  static constexpr int W = 400, H = 300;
  canvas* doc = nullptr;
  CBrushGlobals globals;
  TessaryGlobalFunctions saved_functions;
  std::vector<BrushSavePnt> points;
  std::vector<BrushTrackingState> states;

  void SetUp() override {
    RasterEngineTest::SetUp();
    Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
    saved_functions = glbFunc;
    omp_set_num_threads(4);  // several threads even on a small machine
    doc = make_picture(H, W, "/tmp/bristles.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    globals.Init();
    host.fBrushGlobals = &globals;
    host.cur_color_rgb = 0x00204080;
    BrushDefinition& d = host.bdef;
    d.dab_type = 5;
    d.radius = 12.0f;
    d.feature_size = 1.0f;
    d.min_radius_fraction = 1.0f;
    d.opacity = 1.0f;
    d.resat = 1.0f;
    d.damping = 0.0f;
    d.jitter = 0.0f;
    d.use_multicore = 1;
    d.radius_animator = d.angle_animator = d.opacity_animator = d.jitter_animator = d.depth_animator = kAnimatorNone;
    host.gMulticoreEnabled = true;
  }
  void TearDown() override {
    glbFunc = saved_functions;
    SetBristlePatternSource(nullptr);
    delete globals.random;
    host.fBrushGlobals = nullptr;
    dispose_store_contexts();
    host.main_drawing_undo = false;
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    dispose_picture(doc);
    omp_set_num_threads(omp_get_num_procs());
    RasterEngineTest::TearDown();
  }

  std::unique_ptr<CBristleBrush> make(CBrushType type = 0) {
    globals.random->SetSeed(12345);
    eng_seed = 777;
    std::unique_ptr<CBristleBrush> b(CBristleBrush::Create(type, &globals));
    if (b) b->SetUp();
    return b;
  }
  BrushTrackingState* point(float x, float y, float pressure = 1.0f) {
    BrushSavePnt p;
    p.x = static_cast<int32_t>(x * 65536);
    p.y = static_cast<int32_t>(y * 65536);
    p.pressure = static_cast<int32_t>(pressure * 65536);
    points.push_back(p);
    return nullptr;
  }
  std::vector<uint32_t> document_pixels() {
    std::vector<uint32_t> pixels(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
      doc->pd->pb_get(static_cast<short>(y), 0, W, reinterpret_cast<unsigned*>(pixels.data() + static_cast<size_t>(y) * W));
    return pixels;
  }
  // Paints a stroke through the points; returns the document's rows.
  std::vector<uint32_t> stroke(CBristleBrush& b, const std::vector<std::pair<float, float>>& path) {
    points.clear();
    points.reserve(path.size());
    states.assign(path.size(), BrushTrackingState{});
    for (const auto& [x, y] : path) point(x, y);
    b.SetUpStroke(doc, doc, nullptr);
    for (size_t i = 0; i < path.size(); ++i) {
      states[i].point = &points[i];
      b.PaintVector(i ? &states[i - 1] : nullptr, &states[i], i == 0, kBlendMix, false);
    }
    return document_pixels();
  }
};

}  // namespace

TEST_F(BristleBrushTest, AMissingOrEmptyPatternLeavesTheTypeWithoutAnObject) {
  for (BristlePatternSource source : {empty_pattern, zero_count_pattern, short_pattern}) {
    SetBristlePatternSource(source);
    EXPECT_EQ(CBristleBrush::Create(0, &globals), nullptr);
  }
  // Through the registry: the slots stay empty, the failure is reported once, and choosing a
  // bristle variant then paints nothing without crashing.
  auto drop_registry = [&] {
    CBrushRecord* registry = *glbTessary.fBrushes;
    for (int copy = 0; copy < kStrokeCopies; ++copy)
      for (CBrush* b : registry[copy].brushes) delete b;
    delete[] registry;
    delete (*glbTessary.fBrushGlobals)->random;
    delete *glbTessary.fBrushGlobals;
    host.fBrushGlobals = &globals;
    host.fBrushes = nullptr;
  };
  g_errors = 0;
  glbFunc.error = count_error;
  SetBristlePatternSource(empty_pattern);
  CBrushInit();
  CBrushRecord* registry = *glbTessary.fBrushes;
  for (int copy = 0; copy < kStrokeCopies; ++copy)
    for (CBrushType t : {0, 1, 9, 10, 14, 15}) EXPECT_EQ(registry[copy].brushes[t], nullptr);
  EXPECT_EQ(g_errors, 1);
  rendered_brush_update();
  EXPECT_EQ((*glbTessary.fBrushGlobals)->current[0], nullptr);
  drop_registry();

  SetBristlePatternSource(nullptr);  // the program's own resource gives objects
  CBrushInit();
  EXPECT_NE((*glbTessary.fBrushes)[0].brushes[0], nullptr);
  EXPECT_NE((*glbTessary.fBrushes)[23].brushes[15], nullptr);
  drop_registry();
}

TEST_F(BristleBrushTest, BristleSets) {
  // So small that no pattern point falls inside the disc: one centre bristle.
  host.bdef.radius = 0.01f;
  auto tiny = make();
  ASSERT_NE(tiny, nullptr);
  ASSERT_EQ(tiny->fSpeckle.bristle_count, 1);
  EXPECT_EQ(tiny->fSpeckle.bristles[0].offset_x, 0.0f);
  EXPECT_EQ(tiny->fSpeckle.bristles[0].disc_x, 0.0f);
  EXPECT_EQ(tiny->fSpeckle.bristles[0].disc_y, 0.0f);
  EXPECT_EQ(tiny->fSpeckle.bristles[0].base_color, 0x00204080u);

  // A radius that would give far more than 10,000 bristles is capped at about 10,000, the
  // offsets still spaced by the feature size (so the disc shrinks).
  host.bdef.radius = 400.0f;
  host.bdef.feature_size = 0.5f;
  auto big = make();
  ASSERT_NE(big, nullptr);
  EXPECT_NEAR(big->fSpeckle.bristle_count, 10000, 300);
  float reach = 0;
  for (int i = 0; i < big->fSpeckle.bristle_count; ++i)
    reach = std::max(reach, std::hypot(big->fSpeckle.bristles[i].offset_x, big->fSpeckle.bristles[i].offset_y));
  EXPECT_LT(reach, 400.0f * 0.2f);

  // Feature size 0 is used as 0.1.
  host.bdef.radius = 3.0f;
  host.bdef.feature_size = 0.1f;
  const int at_tenth = make()->fSpeckle.bristle_count;
  host.bdef.feature_size = 0.0f;
  EXPECT_EQ(make()->fSpeckle.bristle_count, at_tenth);
  EXPECT_GT(at_tenth, 100);

  // Loads lie in 0..1; a pattern of one centred point still builds a disc of bristles.
  SetBristlePatternSource(centre_pattern);
  host.bdef.feature_size = 1.0f;
  auto one = make();
  ASSERT_NE(one, nullptr);
  EXPECT_GT(one->fSpeckle.bristle_count, 5);
  for (int i = 0; i < one->fSpeckle.bristle_count; ++i) {
    EXPECT_GE(one->fSpeckle.bristles[i].load, 0.0f);
    EXPECT_LE(one->fSpeckle.bristles[i].load, 1.0f);
    EXPECT_LE(one->fSpeckle.bristles[i].radial, 1.0f);
  }
}

TEST_F(BristleBrushTest, PlacementMirrorsUnturnedBrushesAndKeepsFlatWidths) {
  auto round = make(0);
  BrushSavePnt p;
  p.x = 100 << 16;
  p.y = 80 << 16;
  p.pressure = 1 << 16;
  BrushTrackingState at{&p, 0, 0, 0};
  round->ComputeBristles(nullptr, &at, false);
  for (int i = 0; i < round->fSpeckle.bristle_count; ++i) {
    const TBristlePoint& b = round->fSpeckle.bristles[i];
    ASSERT_FLOAT_EQ(b.x, 100.0f - b.offset_x);
    ASSERT_FLOAT_EQ(b.y, 80.0f + b.offset_y);
  }
  // A flat brush under pressure: the length follows the size, the width stays at its fraction.
  host.bdef.radius_animator = kAnimatorPressure;
  host.bdef.min_radius_fraction = 0.25f;
  auto flat = make(1);
  for (int pressure : {65536, 16384}) {
    p.pressure = pressure;
    flat->ComputeBristles(nullptr, &at, false);
    const float v = 0.25f + 0.75f * pressure / 65536.0f;
    for (int i = 0; i < flat->fSpeckle.bristle_count; ++i) {
      const TBristlePoint& b = flat->fSpeckle.bristles[i];
      ASSERT_FLOAT_EQ(b.x, 100.0f - b.offset_x * 0.25f);
      ASSERT_NEAR(b.y, 80.0f + b.offset_y * v, 1e-4);
    }
  }
}

TEST_F(BristleBrushTest, ColoursAndStrokeEnd) {
  auto b = make();
  EXPECT_EQ(b->GetColor(), 0x00204080u);
  b->fSpeckle.bristles[0].color = 0x00FFFFFFu;
  for (int i = 0; i < b->fSpeckle.bristle_count; ++i) b->fSpeckle.bristles[i].load = 0.0f;
  EXPECT_EQ(b->GetColor(), 0u);  // no paint at all: black
  host.cur_color_rgb = 0x00102030;
  b->SetColor(0x00FFFFFF);
  EXPECT_EQ(b->fSpeckle.bristles[5].color, 0x00102030u);

  b->SetUpStroke(doc, doc, nullptr);
  ASSERT_NE(b->fLines, nullptr);
  CRect out(1, 2, 3, 4);
  b->EndStroke(out);
  EXPECT_GT(out.left, out.right);
  EXPECT_EQ(b->fLines, nullptr);
  EXPECT_GT(b->fSpeckle.bristle_count, 0);
  EXPECT_GT(b->fSpeckle.bristles[0].load + b->fSpeckle.bristles[1].load, 0.0f);  // a fresh set
}

TEST_F(BristleBrushTest, DampingOfOneActsAsNinetyNineHundredths) {
  host.bdef.damping = 1.0f;
  auto b = make();
  points.reserve(2);
  point(100, 100);
  point(140, 100);
  BrushTrackingState first{&points[0], 0, 0, 0}, second{&points[1], 0, 0, 0};
  b->SetUpStroke(doc, doc, nullptr);
  b->PaintVector(nullptr, &first, true, kBlendMix, false);
  const float start = b->fSpeckle.bristles[0].x;
  b->PaintVector(&first, &second, false, kBlendMix, false);
  EXPECT_NEAR(b->fSpeckle.bristles[0].x, start + 40.0f * 0.01f, 1e-3);
  CRect out;
  b->EndStroke(out);
}

// The same stroke painted on one thread and on several lays the same segments, pixel for pixel,
// and undo takes the whole stroke back.
TEST_F(BristleBrushTest, MulticoreOffAndOnLayTheSameSegments) {
  host.bdef.jitter = 0.3f;
  host.bdef.damping = 0.3f;
  host.bdef.opacity = 0.7f;
  const std::vector<std::pair<float, float>> path = {{60, 60}, {80, 70}, {110, 95}, {150, 120}, {230, 150},
                                                     {250, 200}, {235, 250}};
  std::vector<uint32_t> before(static_cast<size_t>(W) * H, 0x00FFFFFFu);
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  host.bdef.use_multicore = 0;
  auto serial = make();
  const std::vector<uint32_t> alone = stroke(*serial, path);
  done_with_undo();
  EXPECT_NE(alone, before);
  std::vector<float> where;
  for (int i = 0; i < serial->fSpeckle.bristle_count; ++i) where.push_back(serial->fSpeckle.bristles[i].x);
  undo(false);
  EXPECT_EQ(document_pixels(), before);
  host.main_drawing_undo = false;

  host.bdef.use_multicore = 1;
  // The brush is made while the team is 2 and paints when it has grown to 6: the stroke sizes
  // its per-thread lines by the team it meets.
  omp_set_num_threads(2);
  auto parallel = make();
  ASSERT_GT(parallel->fThreadCount, 1);
  omp_set_num_threads(6);
  const std::vector<uint32_t> shared = stroke(*parallel, path);
  EXPECT_EQ(parallel->fThreadCount, 6);
  EXPECT_EQ(shared, alone);
  for (int i = 0; i < parallel->fSpeckle.bristle_count; ++i) ASSERT_EQ(parallel->fSpeckle.bristles[i].x, where[i]);
  CRect out;
  serial->EndStroke(out);
  parallel->EndStroke(out);

  // The stroke darkened pixels along its path and nowhere far from it.
  const size_t centre = static_cast<size_t>(95) * W + 110;
  EXPECT_NE(alone[centre], 0x00FFFFFFu);
  EXPECT_EQ(alone[static_cast<size_t>(10) * W + 390], 0x00FFFFFFu);
}

// A broad brush with long steps gives every point enough to share: on 1, 2 and 8 threads the
// stroke lays the same pixels and leaves the bristles in the same places, and the points with
// that much work really are shared among the whole team.
TEST_F(BristleBrushTest, OneTwoAndEightThreadsLayTheSamePixels) {
  host.bdef.radius = 60.0f;
  host.bdef.jitter = 0.2f;
  host.bdef.damping = 0.2f;
  host.bdef.opacity = 0.8f;
  host.bdef.use_multicore = 1;
  const std::vector<std::pair<float, float>> path = {{70, 80}, {150, 120}, {240, 110}, {330, 170}, {250, 230},
                                                     {120, 220}};
  std::vector<uint32_t> reference;
  std::vector<float> reference_x;
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    std::fill(points.begin(), points.end(), BrushSavePnt{});
    for (int y = 0; y < H; ++y) {
      std::vector<uint32_t> white(W, 0x00FFFFFFu);
      doc->pd->pb_put(static_cast<short>(y), 0, W, reinterpret_cast<unsigned*>(white.data()));
    }
    omp_set_num_threads(threads);
    auto b = make();
    ASSERT_NE(b, nullptr);
    const std::vector<uint32_t> pixels = stroke(*b, path);
    EXPECT_EQ(b->fWidestTeam, threads);
    std::vector<float> x;
    for (int i = 0; i < b->fSpeckle.bristle_count; ++i) x.push_back(b->fSpeckle.bristles[i].x);
    CRect out;
    b->EndStroke(out);
    if (threads == 1) {
      reference = pixels;
      reference_x = x;
      EXPECT_NE(pixels[static_cast<size_t>(120) * W + 150], 0x00FFFFFFu);
      continue;
    }
    EXPECT_EQ(pixels, reference);
    EXPECT_EQ(x, reference_x);
  }
}

// The liquid-ink bristle types lay ink balls along every bristle's path into a liquid-ink
// layer, and nowhere else.
TEST_F(BristleBrushTest, LiquidInkTypesLayInkAlongTheStroke) {
  liquid_ink_layer ink;
  ink.width = W;
  ink.height = H;
  ASSERT_TRUE(ink.CreateInkDatabases());
  picture_database::new_database(ink.pd, &ink, W, H, 0x00FFFFFF, tile_data_pixels, false, 0.0, 0.0);
  host.main_drawing_picture = &ink;
  BrushDefinition& d = host.bdef;
  d.liquid_ink_type = kInkPlusColor;
  d.feature_size = 3.0f;
  d.bristle_fraction = 0.5f;
  d.advance = 0.5f;
  d.volume = 1.0f;
  d.smoothness = 0.5f;
  d.volume_animator = kAnimatorNone;
  for (CBrushType type : {CBrushType{9}, CBrushType{10}}) {
    auto b = make(type);
    ASSERT_TRUE(b) << type;
    const std::vector<std::pair<float, float>> path = {{60, 60}, {100, 80}, {140, 100}};
    points.clear();
    for (const auto& [x, y] : path) point(x, y);
    states.assign(path.size(), BrushTrackingState{});
    b->SetUpStroke(&ink, doc, nullptr);
    ASSERT_EQ(b->fLiquidInk, &ink);
    for (size_t i = 0; i < path.size(); ++i) {
      states[i].point = &points[i];
      b->PaintVector(i ? &states[i - 1] : nullptr, &states[i], i == 0, kBlendMix, false);
    }
    auto height = [&](int x, int y) {
      unsigned bits = ink.dd->GetPixel(static_cast<short>(y), static_cast<short>(x));
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    };
    EXPECT_GT(height(100, 80), 0.0f) << type;
    EXPECT_EQ(ink.wd->GetPixel(80, 100) & 0x00FFFFFF, 0x00204080u) << type;
    EXPECT_FLOAT_EQ(height(300, 250), 0.0f) << type;
    CRect out;
    b->EndStroke(out);
  }
  host.main_drawing_picture = doc;
  ink.pd.release();
  ink.wd.release();
  ink.dd.release();
}

// Until deformable bristles are built, the option changes nothing a stroke lays.
TEST_F(BristleBrushTest, TheDeformableOptionPaintsAsIfOff) {
  const std::vector<std::pair<float, float>> path = {{60, 60}, {110, 95}, {150, 120}};
  auto plain = make();
  const std::vector<uint32_t> off = stroke(*plain, path);
  CRect out;
  plain->EndStroke(out);
  std::vector<uint32_t> white(static_cast<size_t>(W) * H, 0x00FFFFFFu);
  EXPECT_NE(off, white);
  for (int y = 0; y < H; ++y)
    doc->pd->pb_put(static_cast<short>(y), 0, W, reinterpret_cast<unsigned*>(white.data() + static_cast<size_t>(y) * W));
  host.bdef.behavior_flags |= kBehaviorDeformableBrush;
  auto deformable = make();
  EXPECT_EQ(stroke(*deformable, path), off);
  deformable->EndStroke(out);
}
