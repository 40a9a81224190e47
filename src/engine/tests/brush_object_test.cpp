#include <cmath>
#include <utility>
#include <vector>

#include "core/color_math.h"
#include "document/items.h"
#include "engine/brush_object.h"
#include "engine_test_host.h"

using engine_test::EngineTest;

namespace {

constexpr CPixel rgb(int t, int r, int g, int b) {
  return static_cast<CPixel>(t) << 24 | static_cast<CPixel>(r) << 16 | static_cast<CPixel>(g) << 8 |
         static_cast<CPixel>(b);
}

class BrushObjectTest : public EngineTest {
 protected:
  TessaryGlobalFunctions saved_functions;
  void SetUp() override {
    EngineTest::SetUp();
    saved_functions = glbFunc;
  }
  void TearDown() override { glbFunc = saved_functions; }
};

}  // namespace

TEST_F(BrushObjectTest, MixKeepingTransparency) {
  struct Case {
    const char* what;
    CPixel paint, dest;
    int amount;
    BlendMode mode;
    uint8_t drawing_mode;
    CPixel result;
  } cases[] = {
      {"mix half red on white", rgb(0, 255, 0, 0), rgb(0, 255, 255, 255), 32768, kBlendMix, 1, rgb(0, 255, 128, 128)},
      {"unselected document pixel", rgb(0, 255, 0, 0), rgb(0, 255, 255, 255), 32768, kBlendMix, 2, rgb(0, 255, 255, 255)},
      {"black paint builds nothing", rgb(0, 0, 0, 0), rgb(7, 100, 150, 200), 65536, kBlendBuildUp, 1, rgb(7, 100, 150, 200)},
      {"white paint targets white", rgb(0, 255, 255, 255), rgb(0, 255, 255, 255), 65536, kBlendBuildUp, 1,
       rgb(0, 255, 255, 255)},
      {"red builds up on white", rgb(0, 255, 0, 0), rgb(0, 255, 255, 255), 65536, kBlendBuildUp, 1, rgb(0, 255, 192, 192)},
      {"half red spills back to white", rgb(0, 255, 0, 0), rgb(0, 255, 255, 255), 32768, kBlendBuildUp, 1,
       rgb(0, 255, 255, 255)},
      {"mode 0 leaves it", rgb(0, 255, 0, 0), rgb(0, 1, 2, 3), 65536, kBlendNone, 1, rgb(0, 1, 2, 3)},
      {"mode 3 leaves it", rgb(0, 255, 0, 0), rgb(0, 1, 2, 3), 65536, static_cast<BlendMode>(3), 1, rgb(0, 1, 2, 3)},
      {"full-coverage line amount stays in range", rgb(0, 255, 255, 255), rgb(0, 0, 0, 0), 65792, kBlendMix, 1,
       rgb(0, 255, 255, 255)},
  };
  for (const Case& c : cases) {
    host.BSR.drawing_mode = c.drawing_mode;
    EXPECT_EQ(NewBrushMix(c.paint, c.dest, c.amount, false, c.mode), c.result) << c.what;
  }
}

TEST_F(BrushObjectTest, MixChangingTransparency) {
  host.BSR.alter_transparency = 1;
  EXPECT_EQ(NewBrushMix(rgb(0, 10, 200, 30), rgb(255, 0, 0, 0), 65536, false, kBlendMix), rgb(0, 10, 200, 30));
  CPixel half = NewBrushMix(rgb(0, 255, 0, 0), rgb(255, 0, 0, 0), 32896, false, kBlendMix);
  EXPECT_EQ(half >> 24, 127u);
  EXPECT_EQ((half >> 16) & 255, 255u);  // red stays full, green and blue un-flattened from the mix
  EXPECT_LT((half >> 8) & 255, 10u);
  EXPECT_EQ(NewBrushMix(rgb(0, 255, 0, 0), rgb(40, 1, 2, 3), 65536, false, kBlendNone), rgb(40, 1, 2, 3));
  // An opaque pixel stays opaque; build-up at full amount on a clear pixel gives the target.
  EXPECT_EQ(NewBrushMix(rgb(0, 255, 0, 0), rgb(0, 255, 255, 255), 32768, false, kBlendMix) >> 24, 0u);
  CPixel built = NewBrushMix(rgb(0, 255, 0, 0), rgb(255, 0, 0, 0), 65536, false, kBlendBuildUp);
  EXPECT_EQ(built >> 24, 0u);
  for (int amount : {0, 1, 256, 65535, 65536, 65792})
    for (CPixel d : {rgb(0, 0, 0, 0), rgb(128, 40, 90, 250), rgb(255, 255, 255, 255)}) {
      CPixel out = NewBrushMix(rgb(0, 255, 128, 0), d, amount, false, kBlendBuildUp);
      EXPECT_LE(out >> 24, 255u);
    }
}

TEST_F(BrushObjectTest, DepthAndMaskMixes) {
  host.BSR.depth_8_8 = 256;
  EXPECT_EQ(NewBrushMix(0, 1000, 0, true, kBlendMix), 1000u);
  EXPECT_EQ(NewBrushMix(0, 1000, 65536, true, kBlendMix), 1512u);
  EXPECT_EQ(NewBrushMix(0, 65400, 65536, true, kBlendMix), 65535u);
  host.BSR.z_drawing_mask = kZSubtract | kZDrawDepth;
  EXPECT_EQ(NewBrushMix(0, 1000, 65536, true, kBlendMix), 488u);
  EXPECT_EQ(NewBrushMix(0, 100, 65536, true, kBlendMix), 0u);
  // Bristle dabs smooth towards the paint depth first.
  host.BSR.z_drawing_mask = 1;
  host.BSR.depth_8_8 = 0;
  host.bdef.dab_type = kDabFlat;
  host.BSR.smoothing = 0x10000;
  host.BSR.smoothing_8_8 = 256;
  EXPECT_EQ(NewBrushMix(2000, 1000, 32768, true, kBlendMix), 1500u);

  EXPECT_EQ(NewBrushMaskMix(200, 100, 32768), 150);
  EXPECT_EQ(NewBrushMaskMix(100, 200, 32768), 150);
  EXPECT_EQ(NewBrushMaskMix(255, 0, 65792), 255);
  EXPECT_EQ(NewBrushMaskMix(0, 255, 65792), 0);
}

TEST_F(BrushObjectTest, GradientLookupClampsToTheRamp) {
  std::vector<uint32_t> ramp(4097);
  for (int i = 0; i <= 4096; ++i) ramp[i] = static_cast<uint32_t>(i);
  host.sample_ramp = nullptr;
  EXPECT_EQ(GradientLookup(0.5f), 0u);
  host.sample_ramp = ramp.data();
  EXPECT_EQ(GradientLookup(-1.0f), 0u);
  EXPECT_EQ(GradientLookup(2.0f), 4096u);
  EXPECT_EQ(GradientLookup(1e12f), 4096u);
  EXPECT_EQ(GradientLookup(0.5f), 2048u);
  host.sample_ramp = nullptr;
}

TEST_F(BrushObjectTest, RandomColoursGoThroughTheVariabilityHook) {
  host.colormodifyproc = nullptr;
  EXPECT_EQ(GetRandomRGBColor(rgb(0, 1, 2, 3), nullptr), rgb(0, 1, 2, 3));
  static bool hsv_mode;
  host.colormodifyproc = [](int op, BrushTrackingState*, uint32_t* value) {
    if (op == 2) return true;
    if (op == 1) return hsv_mode;
    *value ^= 0x00FF0000u;  // flips the red byte (or saturation in HSV form)
    return true;
  };
  hsv_mode = false;
  EXPECT_EQ(GetRandomRGBColor(rgb(0, 0, 2, 3), nullptr), rgb(0, 255, 2, 3));
  EXPECT_EQ(GetRandomHSVColor(rgb2hsv(rgb(0, 0, 0, 0)), nullptr), hsv2rgb(rgb2hsv(0)) ^ 0x00FF0000u);
  hsv_mode = true;
  EXPECT_EQ(GetRandomRGBColor(rgb(0, 50, 50, 50), nullptr), hsv2rgb(rgb2hsv(rgb(0, 50, 50, 50)) ^ 0x00FF0000u));
  host.colormodifyproc = nullptr;
}

TEST_F(BrushObjectTest, WrapAroundVisitsTheNineCopies) {
  canvas doc;
  doc.width = 100;
  doc.height = 80;
  short index = 0;
  float x = 10, y = 10;
  EXPECT_FALSE(CBrush::NextWrapAroundAlias(index, x, y, &doc));
  doc.is_pattern = 1;
  doc.pattern_type = 1;
  std::vector<std::pair<float, float>> seen{{x, y}};
  while (CBrush::NextWrapAroundAlias(index, x, y, &doc)) seen.emplace_back(x, y);
  std::vector<std::pair<float, float>> expected{{10, 10},  {110, 10},  {110, 90}, {10, 90}, {-90, 90},
                                                {-90, 10}, {-90, -70}, {10, -70}, {110, -70}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(index, 8);
  // Rows shifted by 30: the second alias lies one width and the shift across.
  doc.pattern_type = 2;
  doc.pattern_offset = 30;
  index = 0;
  x = y = 0;
  CBrush::NextWrapAroundAlias(index, x, y, &doc);
  CBrush::NextWrapAroundAlias(index, x, y, &doc);
  EXPECT_FLOAT_EQ(x, 130);
  EXPECT_FLOAT_EQ(y, 80);
  doc.pattern_type = 4;
  index = 0;
  EXPECT_FALSE(CBrush::NextWrapAroundAlias(index, x, y, &doc));
}

TEST_F(BrushObjectTest, StrokeStateToFloats) {
  BrushSavePnt point;
  point.x = 5 << 16;
  point.pressure = 0x8000;
  point.bearing = 0x4000;
  point.tilt = 0x10000;
  BrushTrackingState state{&point, 0, 0, 0};
  CStrokeData data{};
  CBrush::ConvertTrackingState(nullptr, &data);
  CBrush::ConvertTrackingState(&state, &data);
  EXPECT_FLOAT_EQ(data.x, 5.0f);
  EXPECT_FLOAT_EQ(data.pressure, 0.5f);
  EXPECT_FLOAT_EQ(data.pressure3, 0.125f);
  EXPECT_NEAR(data.bearing, M_PI / 2, 1e-6);
  EXPECT_NEAR(data.tilt, M_PI / 2, 1e-6);
  canvas doc;
  doc.view_angle = 0x8000;  // 0.5 radian
  host.main_drawing_buffer = &doc;
  CBrush::ConvertTrackingState(&state, &data);
  EXPECT_NEAR(data.bearing, M_PI / 2 - 0.5, 1e-4);
  point.bearing = 0;
  CBrush::ConvertTrackingState(&state, &data);
  EXPECT_NEAR(data.bearing, 2 * M_PI - 0.5, 1e-4);
  host.main_drawing_buffer = nullptr;
}

namespace {
int g_updates = 0;
}  // namespace

TEST_F(BrushObjectTest, UpdateIgnoresEmptyRectangles) {
  glbFunc.output_point_update = [](Rect*, short, bool) { ++g_updates; };
  g_updates = 0;
  CRect empty;
  empty.Nullify();
  CBrush::Update(empty, true);
  EXPECT_EQ(g_updates, 0);
  CRect r;
  r.left = 1, r.top = 2, r.right = 5, r.bottom = 9;
  CBrush::Update(r, true);
  EXPECT_EQ(g_updates, 1);
}

namespace {

class WellBrush : public CBrush {
 public:
  using CBrush::CBrush;
  void SetUp() override {}
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override {
    picture_ = p;
    canvas_ = c;
    mask = m;
  }
  void PaintVector(BrushTrackingState*, BrushTrackingState*, bool, BlendMode, bool) override {}
  void EndStroke(CRect&) override {}
  CPixel GetColor() override { return 0; }
  void SetColor(CPixel) override {}
};

int g_reads = 0;

}  // namespace

TEST_F(BrushObjectTest, PaintWellColours) {
  CBrushGlobals globals;
  WellBrush brush(0, &globals);
  layer item;
  brush.SetUpStroke(&item, nullptr, nullptr);
  glbFunc.pb_get_cubic_tmap_alpha = [](picture*, int32_t, int32_t) -> uint32_t {
    ++g_reads;
    return rgb(255, 0, 0, 0);
  };
  BrushSavePnt point;
  g_reads = 0;
  host.bdef.resat = 1.0f;
  EXPECT_EQ(brush.WellStrokeInitialize(&point, rgb(0, 1, 2, 3), false, false), rgb(0, 1, 2, 3));
  EXPECT_EQ(g_reads, 0);
  EXPECT_EQ(brush.WellPreprocess(rgb(0, 9, 9, 9), rgb(0, 1, 1, 1), 1.0f, nullptr), rgb(0, 9, 9, 9));
  host.bdef.resat = 0.0f;
  host.BSR.alter_transparency = 1;
  EXPECT_EQ(brush.WellStrokeInitialize(&point, rgb(0, 1, 2, 3), false, false), rgb(0, 255, 255, 255));
  EXPECT_EQ(g_reads, 1);
  host.bdef.bleed = 0.0f;
  EXPECT_EQ(brush.WellPostprocess(rgb(0, 9, 9, 9), rgb(0, 1, 1, 1), nullptr), rgb(0, 9, 9, 9));
  host.bdef.bleed = 1.0f;
  EXPECT_EQ(brush.WellPostprocess(rgb(0, 9, 9, 9), rgb(0, 1, 1, 1), nullptr), rgb(0, 1, 1, 1));
  EXPECT_EQ(brush.WellPreprocess(rgb(0, 200, 0, 0), rgb(0, 0, 0, 0), 0.5f, nullptr), rgb(0, 100, 0, 0));
  EXPECT_FLOAT_EQ(brush.SetUpFeature(1, 2), host.bdef.feature_size);
}
