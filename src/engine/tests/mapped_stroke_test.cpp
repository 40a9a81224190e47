#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "core/span_composite.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/bilinear_warp.h"
#include "engine/brush_object.h"
#include "engine/dab_store.h"
#include "engine/mapped_stroke.h"
#include "engine/pen_set.h"
#include "engine/pure_airbrush.h"
#include "engine/tile_walker.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

// The ribbon's pixels as the renderer hands them out: texture coordinates per pixel.
struct RibbonLog {
  std::map<std::pair<int, int>, std::pair<float, float>> uv;
};

void ribbon_log_pixel(void* client, uint32_t*, float u, float v, short x, short y, short, short, picture*, bool) {
  static_cast<RibbonLog*>(client)->uv[{x, y}] = {u, v};
}
void ribbon_log_byte(void*, uint8_t*, float, float, short, short, short, short, picture*, bool) {}

class MappedStrokeTest : public RasterEngineTest {
 protected:
  static constexpr int W = 400, H = 300;
  canvas* doc = nullptr;
  std::unique_ptr<CMappedStroke> stroke;
  RibbonLog log;

  void SetUp() override {
    RasterEngineTest::SetUp();
    doc = make_picture(H, W, "/tmp/mapped_stroke.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    host.bdef.profile = kProfileLinear;
    stroke.reset(CMappedStroke::Create(doc, doc, nullptr, 0));
    ASSERT_NE(stroke, nullptr);
  }
  void TearDown() override {
    stroke.reset();
    dispose_store_contexts();
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    host.clone_source = nullptr;
    dispose_picture(doc);
    RasterEngineTest::TearDown();
  }
  // Logs texture coordinates instead of painting.
  void log_only() { stroke->renderer->SetPixelProc(&log, ribbon_log_pixel, ribbon_log_byte); }
  CRect line(CPoint2D a, CPoint2D b, float r0 = 10, float r1 = 10, bool depth = false) {
    CRect changed;
    stroke->RenderLine(a, b, r0, r1, 1, 1, 0x00FF0000, 0x000000FF, changed, depth);
    return changed;
  }
  bool painted(int x, int y) const { return log.uv.count({x, y}) != 0; }
  uint32_t pixel(int x, int y) { return doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
};

bool empty_rect(const CRect& r) { return r.left >= r.right || r.top >= r.bottom; }
float distance(CPoint2D a, CPoint2D b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Drawing lags one segment: the first call stores, the next draws; the end draws the last
// segment with a flat end; a zero-length segment changes nothing.
TEST_F(MappedStrokeTest, SegmentsAreDrawnOneCallLateWithFlatEnds) {
  log_only();
  EXPECT_TRUE(empty_rect(line({50, 100}, {150, 100})));
  EXPECT_TRUE(log.uv.empty());
  EXPECT_EQ(stroke->left_corner.y, 90.0f);  // flat start: the radius on the normal, no fan
  EXPECT_EQ(stroke->right_corner.y, 110.0f);
  EXPECT_FALSE(stroke->left_round || stroke->right_round);
  const float texture1 = stroke->texture1;
  EXPECT_TRUE(empty_rect(line({150, 100}, {150, 100})));  // nothing: no drawing, no change
  EXPECT_EQ(stroke->texture1, texture1);

  CRect changed;
  stroke->RenderLineEnd(changed, false);
  EXPECT_EQ(changed.left, 50);
  EXPECT_EQ(changed.right, 150);
  EXPECT_EQ(changed.top, 90);
  EXPECT_EQ(changed.bottom, 110);
  EXPECT_TRUE(stroke->first_segment);
  // Texture: u along (0 to 1), v across (0 on the left edge, which is up for a rightward stroke).
  auto [u, v] = log.uv.at({100, 95});
  EXPECT_NEAR(u, 0.5f, 0.01f);
  EXPECT_NEAR(v, 0.25f, 0.01f);
  EXPECT_NEAR(log.uv.at({100, 105}).second, 0.75f, 0.01f);
  EXPECT_FALSE(painted(49, 100));
  EXPECT_FALSE(painted(150, 100));
  stroke->RenderLineEnd(changed, false);
  EXPECT_TRUE(empty_rect(changed));
}

// Joints: none for collinear points; a right angle gets a mitred inner corner and a round
// outer side; sharp turns pull the inner corner in; a fast-growing gentle turn has no fan; a
// reversal narrows to the joint point.
TEST_F(MappedStrokeTest, JointsByTurn) {
  log_only();
  line({50, 100}, {100, 100});
  line({100, 100}, {150, 100});
  EXPECT_EQ(stroke->join_angle, 0.0f);
  EXPECT_FALSE(stroke->left_round || stroke->right_round);
  EXPECT_NEAR(stroke->left_corner.y, 90.0f, 1e-4f);

  CRect changed;
  stroke->RenderLineEnd(changed, false);
  log.uv.clear();
  line({50, 100}, {150, 100});
  line({150, 100}, {150, 200});  // a right turn as the picture is seen: the left side is outside
  EXPECT_NEAR(stroke->join_angle, M_PI / 2, 1e-5);
  EXPECT_TRUE(stroke->left_round);
  EXPECT_FALSE(stroke->right_round);
  EXPECT_NEAR(distance(stroke->right_corner, {150, 100}), 10 * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(stroke->right_corner.x, 140.0f, 1e-3f);  // on the bisector, inside the turn
  EXPECT_NEAR(distance(stroke->left_bisector, {150, 100}), 10.0f, 1e-4f);
  EXPECT_NEAR(stroke->left_normal.x, 160.0f, 1e-4f);
  line({150, 200}, {250, 200});
  stroke->RenderLineEnd(changed, false);
  // The outer quarter is round and whole: no seam where the two half fans meet.
  for (int y = 91; y <= 100; ++y)
    for (int x = 150; x <= 159; ++x)
      if (distance({float(x), float(y)}, {150, 100}) < 9.8f) {
        EXPECT_TRUE(painted(x, y)) << x << "," << y;
      }
  EXPECT_TRUE(painted(155, 95));    // inside the outer fan
  EXPECT_FALSE(painted(158, 92));   // where a mitre would reach, beyond the radius
  EXPECT_TRUE(painted(145, 105));   // inner side

  stroke->RenderLineEnd(changed, false);
  line({100, 100}, {160, 100}, 30, 30);
  line({160, 100}, {160 + 60 * std::cos(2.5f), 100 + 60 * std::sin(2.5f)}, 30, 30);
  EXPECT_NEAR(stroke->join_angle, 2.5f, 1e-4f);
  EXPECT_TRUE(stroke->left_round);
  EXPECT_NEAR(distance(stroke->right_corner, {160, 100}), 60.0f, 1e-3f);  // 30 x 3.17, pulled in to 60

  stroke->RenderLineEnd(changed, false);
  line({100, 100}, {140, 100}, 10, 10);
  line({140, 100}, {140 + 40 * std::cos(0.5f), 100 + 40 * std::sin(0.5f)}, 10, 25);
  EXPECT_FALSE(stroke->left_round || stroke->right_round);
  EXPECT_NEAR(distance(stroke->left_corner, {140, 100}), 10.0f, 1e-4f);

  stroke->RenderLineEnd(changed, false);
  line({100, 100}, {140, 100});
  line({140, 100}, {100, 100});
  EXPECT_EQ(stroke->join_angle, 0.0f);
  EXPECT_NEAR(distance(stroke->left_corner, {140, 100}), 0.0f, 1e-5f);
  EXPECT_NEAR(distance(stroke->right_corner, {140, 100}), 0.0f, 1e-5f);
}

// Fans: chords within the tolerance of the circle; bounds take in the rim and the centre.
TEST_F(MappedStrokeTest, CircularSectionsFollowTheCircle) {
  log_only();
  CBounds2D bounds;
  bounds.SetEmpty();
  CRect changed;
  stroke->RenderCircularSection({200, 150}, {0, 0}, 40, {240, 150}, {1, 0}, {200, 190}, {1, 1}, float(M_PI / 2), true,
                                bounds, changed, false);
  EXPECT_NEAR(bounds.left, 200.0f, 1e-3f);
  EXPECT_NEAR(bounds.right, 240.0f, 1e-3f);
  EXPECT_NEAR(bounds.bottom, 190.0f, 1e-3f);
  EXPECT_TRUE(painted(225, 175));  // the quarter below and right of the centre (clockwise)
  EXPECT_FALSE(painted(225, 125));
  for (const auto& [at, uv] : log.uv)
    ASSERT_LE(distance({float(at.first), float(at.second)}, {200, 150}), 40.0f) << at.first << "," << at.second;
  EXPECT_TRUE(painted(227, 177));  // 38.2 from the centre: within 0.1 of the chords' reach
  log.uv.clear();
  stroke->RenderCircularSection({200, 150}, {0, 0}, 40, {240, 150}, {1, 0}, {200, 110}, {1, 1}, float(M_PI / 2), false,
                                bounds, changed, false);
  EXPECT_TRUE(painted(225, 125));
  stroke->RenderCircularSection({200, 150}, {0, 0}, 40, {240, 150}, {1, 0}, {240, 150}, {1, 1}, 0, true, bounds, changed,
                                false);
  EXPECT_TRUE(empty_rect(changed));
}

// Texture positions: "PatternOpacity" starts at a random place, the others at 0; each segment
// continues where the last ended, at a rate set by the width (and the texture's proportions).
TEST_F(MappedStrokeTest, TexturePositionsAndMipLevels) {
  log_only();
  line({50, 100}, {110, 100}, 10, 20);
  EXPECT_EQ(stroke->texture0, 0.0f);
  EXPECT_NEAR(stroke->texture1, 60.0f / 30.0f, 1e-5f);
  line({110, 100}, {150, 100}, 20, 20);
  EXPECT_NEAR(stroke->texture0, 2.0f, 1e-5f);

  layer texture;
  texture.width = 200;
  texture.height = 50;
  host.clone_source = &texture;
  host.bdef.brush_source = kSourcePatternOpacity;
  CRect changed;
  stroke->RenderLineEnd(changed, false);
  line({50, 100}, {110, 100}, 10, 10);
  EXPECT_GE(stroke->texture0, 0.0f);
  EXPECT_LT(stroke->texture0, 1.0f);
  EXPECT_NEAR(stroke->texture1 - stroke->texture0, 60.0f * 50 / (20.0f * 200), 1e-5f);

  CPoint2D quad[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 20}}, tex[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  stroke->ComputeMipLevels(quad, tex);
  EXPECT_NEAR(stroke->mip_start, std::log2(50.0f / 20.0f), 1e-5f);
  EXPECT_NEAR(stroke->mip_end, std::log2(50.0f / 5.0f), 1e-5f);
  host.clone_source = nullptr;
  stroke->ComputeMipLevels(quad, tex);
  EXPECT_EQ(stroke->mip_start, 0.0f);  // 1 / 20: never below 0
  CPoint2D point[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
  stroke->ComputeMipLevels(point, tex);
  EXPECT_EQ(stroke->mip_end, 0.0f);
}

// The cross-section by profile and the colour by source, one pixel at a time.
TEST_F(MappedStrokeTest, ProfilesAndSources) {
  log_only();
  host.bdef.profile = kProfileTrapezoid;  // half a pixel wider each side
  line({10, 10}, {20, 10}, 10, 0.1f);
  EXPECT_EQ(stroke->radius0, 10.5f);
  EXPECT_EQ(stroke->radius1, 0.6f);
  host.bdef.profile = kProfileLinear;
  line({20, 10}, {30, 10}, 0.1f, 0.2f);  // never narrower than half a pixel
  EXPECT_EQ(stroke->radius0, 0.5f);
  EXPECT_EQ(stroke->radius1, 0.5f);
  CMappedStroke& s = *stroke;
  s.radius0 = s.radius1 = 10;
  s.opacity0 = s.opacity1 = 1;
  s.color0 = 0x00FF0000;
  s.color1 = 0x000000FF;
  struct Case {
    int32_t profile;
    float v;
    int amount;  // expected 16.16 amount, as the blue byte of black painted over white
  } cases[] = {
      {kProfileLinear, 0.25f, 32768},   {kProfileCusp, 0.25f, 16384},       {kProfileCubic, 0.25f, 32768},
      {kProfileRounded, 0.25f, 49152},  {kProfileWaterColor, 0.5f, 0},      {kProfileWaterColor, 0.02f, 26214},
      {kProfileTrapezoid, 0.3f, 65536}, {kProfileTrapezoid, 0.02f, 26214},
  };
  for (const Case& c : cases) {
    host.bdef.profile = c.profile;
    s.color0 = s.color1 = 0;
    unsigned px = 0x00FFFFFF;
    CMappedStroke::WritePixel(&s, &px, 0.5f, c.v, 0, 0, 0, 0, nullptr, false);
    EXPECT_EQ(px, NewBrushMix(0, 0x00FFFFFF, c.amount, false, kBlendMix)) << c.profile << " " << c.v;
  }
  host.bdef.profile = kProfileLinear;
  s.color0 = 0x00FF0000;
  s.color1 = 0x000000FF;
  unsigned px = 0x00FFFFFF;
  CMappedStroke::WritePixel(&s, &px, 0.5f, 0.5f, 0, 0, 0, 0, nullptr, false);
  EXPECT_EQ(px, NewBrushMix(mix(0x00FF0000, 0x000000FF, 32768), 0x00FFFFFF, 65536, false, kBlendMix));

  // Inside (outside) the selection: the amount scaled by the document's top byte there (its
  // complement), before the mix (which limits it by the destination's own top byte as well).
  uint32_t half_selected = 0x80000000u;
  doc->pd->pb_put(5, 7, 1, &half_selected);
  const std::pair<int, int> modes[] = {{2, 32896}, {3, 32639}};
  for (const auto& [mode, amount] : modes) {
    host.BSR.drawing_mode = static_cast<uint8_t>(mode);
    unsigned dest = 0xFFFFFFFF;
    CMappedStroke::WritePixel(&s, &dest, 0.0f, 0.5f, 5, 3, 2, 2, doc, false);
    EXPECT_EQ(dest, NewBrushMix(0x00FF0000, 0xFFFFFFFF, amount, false, kBlendMix)) << mode;
  }
  host.BSR.drawing_mode = 1;
  unsigned char byte = 200;
  CMappedStroke::WritePixel8(&s, &byte, 0.0f, 0.25f, 0, 0, 0, 0, nullptr, false);
  EXPECT_EQ(byte, NewBrushMaskMix(0x00, 200, 32768));
}

// With colour and depth painted, the two passes of one segment cover the same pixels, and the
// state left is the second pass's.
TEST_F(MappedStrokeTest, ColourAndDepthPassesCoverTheSamePixels) {
  picture_database::new_database(doc->dd, doc, W, H, 0x8000, tile_data_integer, false, 0.0, 0.0);
  ASSERT_TRUE(doc->dd.valid());
  log_only();
  line({50, 100}, {120, 110});
  TMappedStrokeState saved;
  stroke->SaveState(saved);
  CRect colour_rect, depth_rect;
  stroke->RenderLine({120, 110}, {150, 170}, 10, 14, 1, 1, 0, 0, colour_rect, false);
  const auto colour_pixels = log.uv;
  log.uv.clear();
  stroke->RestoreState(saved);
  EXPECT_EQ(stroke->p1.x, 120.0f);
  stroke->RenderLine({120, 110}, {150, 170}, 10, 14, 1, 1, 0, 0, depth_rect, true);
  EXPECT_FALSE(colour_pixels.empty());
  EXPECT_EQ(log.uv, colour_pixels);
  EXPECT_EQ(colour_rect.left, depth_rect.left);
  EXPECT_EQ(colour_rect.bottom, depth_rect.bottom);
  EXPECT_EQ(stroke->p1.y, 170.0f);
  doc->dd.release();
}

namespace {
VectorBrushMessage ribbon_message;
uint8_t ribbon_coverage = 0;
uint32_t ribbon_clone = 0;
// The message's coverage and clone point into the caller's frame; copy the values while it lives.
void ribbon_vector_proc(VectorBrushMessage* m, BrushStateRec*) {
  ribbon_message = *m;
  ribbon_coverage = *m->coverage;
  ribbon_clone = m->clone ? *m->clone : 0;
}
}  // namespace

// "PatternOpacity": the texture's blue channel sets the coverage of a one-pixel span through the
// method's procedure, or raises (digs) the depth word by the brush's depth.
TEST_F(MappedStrokeTest, PatternOpacityCoverageAndDepth) {
  layer texture;
  texture.width = texture.height = 16;
  host.clone_source = &texture;
  host.bdef.brush_source = kSourcePatternOpacity;
  const TessaryGlobalFunctions saved = glbFunc;
  glbFunc.pb_get_tmap_alpha = [](picture*, int32_t, int32_t) -> uint32_t { return 0x00AABB37; };  // blue 55
  const VectorProc saved_proc = vectorproc;
  vectorproc = ribbon_vector_proc;
  const bool saved_color = cbrush_do_color, saved_depth = cbrush_do_depth;
  cbrush_do_color = cbrush_do_depth = true;
  CMappedStroke& s = *stroke;
  s.radius0 = s.radius1 = 10;
  s.opacity0 = s.opacity1 = 1;
  s.color0 = s.color1 = 0x00123456;
  unsigned px = 0x00FFFFFF;
  CMappedStroke::WritePixel(&s, &px, 0.5f, 0.5f, 3, 4, 0, 0, nullptr, false);
  EXPECT_EQ(ribbon_coverage, 200);  // (255 - 55) at full amount
  EXPECT_EQ(ribbon_message.count, 1);
  EXPECT_EQ(ribbon_message.dst, &px);
  EXPECT_EQ(ribbon_message.mode, 1);
  EXPECT_EQ(ribbon_clone, 0x00AABB37u);
  EXPECT_EQ(host.BSR.cur_color, 0x00123456u);

  host.BSR.depth_8_8 = 0x0100;
  struct Case {
    uint8_t mode, z_mask;
    uint32_t before, after;
  } cases[] = {{1, 2, 0xABCD03E8u, 0xABCD03E8u + 401}, {1, 10, 1000, 599}, {1, 10, 100, 0}, {3, 2, 1000, 1000 + 199}};
  uint32_t half_selected = 0x80000000u;
  doc->pd->pb_put(4, 3, 1, &half_selected);
  for (const Case& c : cases) {
    host.BSR.drawing_mode = c.mode;
    host.BSR.z_drawing_mask = c.z_mask;
    unsigned word = c.before;
    CMappedStroke::WritePixel(&s, &word, 0.5f, 0.5f, 3, 4, 0, 0, doc, true);
    EXPECT_EQ(word, c.after) << int(c.mode) << " " << c.before;
  }
  host.BSR.drawing_mode = 1;
  cbrush_do_color = saved_color;
  cbrush_do_depth = saved_depth;
  vectorproc = saved_proc;
  glbFunc = saved;
}
