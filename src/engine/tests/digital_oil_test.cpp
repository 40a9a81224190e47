#include "engine/digital_oil.h"
#include "engine/expressions.h"

#include <memory>
#include <set>

#include "engine/pure_airbrush.h"

#include "stroke_test_fixture.h"

namespace {

// One oil tool painting into the stroke tests' document, driven as the engine drives it: set
// up, a first point, next points and the end of the stroke. Radius 10 (a brush 20 pixels wide),
// no expressions.
class OilToolTest : public StrokeTest {
 protected:
  CBrushGlobals oil_globals;
  std::unique_ptr<CDigitalOilTool> tool;
  TessaryGlobalFunctions saved_functions;
  BrushSavePnt points[2];
  int latest = 0;

  void SetUp() override {
    StrokeTest::SetUp();
    saved_functions = glbFunc;
    BrushDefinition& d = host.bdef;
    d.radius = 10.0f;
    d.min_radius_fraction = 1.0f;
    d.angle_animator = d.radius_animator = d.grain_animator = d.opacity_animator = d.depth_animator = 1;
    d.oil_load = 0.5f;
    d.oil_wetness = 0.5f;
    d.oil_viscosity = 0.5f;
    oil_globals.color = 0x00336699;
    tool.reset(static_cast<CDigitalOilTool*>(CDigitalOilTool::Create(kDigitalOilBrushType, &oil_globals)));
    ASSERT_NE(tool, nullptr);
    tool->SetUp();
  }
  void TearDown() override {
    glbFunc = saved_functions;
    tool.reset();
    StrokeTest::TearDown();
  }

  void begin(float x, float y, float pressure = 1.0f) {
    tool->SetUpStroke(doc, doc, nullptr);
    latest = 0;
    points[0] = point(x, y, pressure);
    BrushTrackingState ts{&points[0], 0, 0, 0};
    tool->PaintVector(nullptr, &ts, true, kBlendMix, false);
  }
  void to(float x, float y, float pressure = 1.0f) {
    const int prev = latest;
    latest ^= 1;
    points[latest] = point(x, y, pressure);
    BrushTrackingState a{&points[prev], 0, 0, 0}, b{&points[latest], 0, 0, 0};
    tool->PaintVector(&a, &b, false, kBlendMix, false);
  }
  CRect end() {
    CRect r;
    tool->EndStroke(r);
    return r;
  }
  static BrushSavePnt point(float x, float y, float pressure) {
    BrushSavePnt p;
    p.x = fix(x), p.y = fix(y), p.pressure = static_cast<int32_t>(pressure * 65536.0f);
    return p;
  }
};

std::vector<uint32_t>& mixer_received() {
  static std::vector<uint32_t> received;
  return received;
}
bool& mixer_reversal() {
  static bool reversal = false;
  return reversal;
}
void oil_record_mixer(const uint32_t* wells, bool reversed) {
  mixer_received().assign(wells, wells + kOilMixerWells);
  mixer_reversal() = reversed;
}

}  // namespace

// The tool exists for its own brush type only; its well count follows the radius, and its
// alpha table is the product table.
TEST_F(OilToolTest, CreationAndWellCount) {
  EXPECT_EQ(CDigitalOilTool::Create(5, &oil_globals), nullptr);
  EXPECT_EQ(tool->mAlphaTable[255][255], 255);
  EXPECT_EQ(tool->mAlphaTable[128][255], 128);
  EXPECT_EQ(tool->mAlphaTable[128][128], 64);
  EXPECT_EQ(tool->mAlphaTable[0][200], 0);
  const std::pair<float, int> counts[] = {{0.5f, 100}, {49.9f, 100}, {50, 110}, {100, 220}, {750, 1650}, {2000, 1650}};
  for (auto [radius, wells] : counts) {
    host.bdef.radius = radius;
    tool->DoSetUp();
    EXPECT_EQ(tool->mWellCount, wells) << radius;
    EXPECT_EQ(tool->mWellCountF, static_cast<float>(wells));
  }
  tool->mHasDirtyWell = true;
  tool->DoSetUp();
  EXPECT_FALSE(tool->mHasDirtyWell);
}

// A click paints one dab-down quad centred on the point, its direction from a lead-in that
// comes from 6 pixels below and to the right; a stroke that never leaves the first point by 6
// pixels paints only that.
TEST_F(OilToolTest, ClickAndShortStrokePaintADabDown) {
  begin(100, 100);
  CRect r = end();
  EXPECT_EQ(tool->mDabPhase, CDigitalOilTool::kDabDown);
  EXPECT_NEAR(tool->mDirection.x, -M_SQRT1_2, 1e-5);
  EXPECT_NEAR(tool->mDirection.y, -M_SQRT1_2, 1e-5);
  // Two radii across the direction, one radius along it, centred on the point.
  EXPECT_TRUE(r.left <= 92 && r.right >= 108 && r.top <= 92 && r.bottom >= 108) << r.left << " " << r.right;
  EXPECT_TRUE(r.left >= 85 && r.right <= 116 && r.top >= 85 && r.bottom <= 116) << r.left << " " << r.right;

  tool.reset(static_cast<CDigitalOilTool*>(CDigitalOilTool::Create(kDigitalOilBrushType, &oil_globals)));
  tool->SetUp();
  begin(100, 100);
  to(103, 100);
  to(104, 103);
  EXPECT_TRUE(tool->mFirstDabPending);
  EXPECT_EQ(tool->mDabCount, 0);
  end();
  EXPECT_EQ(tool->mDabPhase, CDigitalOilTool::kDabDown);
  EXPECT_EQ(tool->mDabCount, 0);
}

// Along a straight path the first dab lays its edge across the brush at the point that left
// the first one by 6 pixels; later dabs are at least 6 pixels apart; the last dab's tail runs
// one brush width past the end.
TEST_F(OilToolTest, StraightStrokeIsCutIntoSpacedDabs) {
  begin(100, 100);
  to(104, 100);
  EXPECT_TRUE(tool->mFirstDabPending);
  to(110, 100);
  EXPECT_FALSE(tool->mFirstDabPending);
  EXPECT_EQ(tool->mDabCount, 1);
  EXPECT_EQ(tool->mDabPhase, CDigitalOilTool::kFirstDab);
  EXPECT_NEAR(tool->mLeftEdgePoint.x, 110, 1e-4);
  EXPECT_NEAR(tool->mLeftEdgePoint.y, 90, 1e-4);  // left of travel is up the page
  EXPECT_NEAR(tool->mRightEdgePoint.y, 110, 1e-4);
  float last_x = 110;
  int dabs = tool->mDabCount;
  for (int x = 120; x <= 300; x += 10) {
    to(static_cast<float>(x), 100);
    if (tool->mDabCount > dabs) {
      EXPECT_GT(tool->mLastDabPoint.x - last_x, 6.0f) << x;
      last_x = tool->mLastDabPoint.x;
      dabs = tool->mDabCount;
    }
  }
  EXPECT_GT(tool->mDabCount, 15);
  EXPECT_LT(tool->mDabCount, 40);
  EXPECT_NEAR(tool->mDirection.x, 1, 1e-4);
  EXPECT_FALSE(tool->mDabReversal);
  ASSERT_NE(tool->mQuadArray.mQuads[3], nullptr);  // the recent quads, newest first
  EXPECT_GT(tool->mQuadArray.mQuads[0]->mLineCount, 15u);  // rows of the traversed quad
  EXPECT_NEAR(tool->mQuadArray.mQuads[0]->mLeftPoint.x, tool->mLeftEdgePoint.x, 1e-4);
  EXPECT_NEAR(tool->mQuadArray.mQuads[0]->mEdgeDirection.x, 1, 1e-4);
  const CRect r = end();
  EXPECT_EQ(tool->mQuadArray.mQuads[0], nullptr);
  EXPECT_EQ(tool->mDabPhase, CDigitalOilTool::kLastDab);
  EXPECT_NEAR(tool->mLeftEdgePoint.x, 300 + 20, 1e-3);
  EXPECT_EQ(r.right, 321);
}

// A path that turns back paints the turn dab and flips the brush once.
TEST_F(OilToolTest, TurningBackFlipsTheBrush) {
  begin(100, 100);
  for (int x = 110; x <= 200; x += 10) to(static_cast<float>(x), 100);
  ASSERT_FALSE(tool->mDabReversal);
  for (int x = 190; x >= 100; x -= 10) to(static_cast<float>(x), 100);
  EXPECT_TRUE(tool->mDabReversal);
  EXPECT_NEAR(tool->mDirection.x, -1, 1e-3);
  EXPECT_TRUE(tool->mCheckRenderedQuads);
  end();
  EXPECT_FALSE(tool->mCheckRenderedQuads);
}

// A size expression may change the width by 3% a point once the first dab is down, and at
// once before it.
TEST_F(OilToolTest, WidthChangesAtMostThreePercentAPoint) {
  host.bdef.radius_animator = kAnimatorPressure;
  host.bdef.min_radius_fraction = 0.0f;
  begin(100, 100, 0.5f);
  EXPECT_FLOAT_EQ(tool->mToolSize, 10.0f);
  to(120, 100, 1.0f);  // the first dab is laid at this point
  EXPECT_FLOAT_EQ(tool->mToolSize, 20.0f);
  to(140, 100, 0.5f);
  EXPECT_FLOAT_EQ(tool->mToolSize, 20.0f * 0.97f);
  to(160, 100, 0.5f);
  EXPECT_FLOAT_EQ(tool->mToolSize, 20.0f * 0.97f * 0.97f);
}

// Loading: the current colour at the full load, white without brush globals, nothing for a
// dry brush, the mixer pad's colours spread over more positions, and in dirty mode the colours
// the last stroke left.
TEST_F(OilToolTest, LoadingTheBrush) {
  tool->SetupOilParams();
  EXPECT_EQ(tool->mPaintLoad, 510000);
  tool->LoadBrush(nullptr);
  EXPECT_EQ(tool->mColorWell[0], 0xFF336699u);
  EXPECT_EQ(tool->mColorWell[99], 0xFF336699u);
  EXPECT_EQ(tool->mAmountWell[50], 510000u);
  EXPECT_EQ(tool->mLoadedColorWell[50], 0xFF336699u);
  tool->globals = nullptr;
  tool->LoadBrush(nullptr);
  EXPECT_EQ(tool->mColorWell[10], 0xFFFFFFFFu);
  tool->globals = &oil_globals;

  host.bdef.oil_load = 0.0f;
  tool->SetupOilParams();
  tool->LoadBrush(nullptr);
  EXPECT_EQ(tool->mColorWell[10], 0u);
  EXPECT_EQ(tool->mAmountWell[10], 0u);
  host.bdef.oil_load = 0.5f;
  tool->SetupOilParams();

  glbFunc.GetMixerBrushWells = [](uint32_t* wells, bool* reversed) {
    for (int j = 0; j < kOilMixerWells; ++j) wells[j] = static_cast<uint32_t>(j);
    *reversed = true;
    return true;
  };
  tool->mWellCount = 250;
  tool->mWellCountF = 250;
  tool->mColorWell[250] = 0xABCDEF;
  tool->LoadBrush(nullptr);
  EXPECT_TRUE(tool->mDabReversal);
  EXPECT_EQ(tool->mColorWell[0], 0u);
  EXPECT_EQ(tool->mColorWell[2], 0u);
  EXPECT_EQ(tool->mColorWell[3], 1u);
  EXPECT_EQ(tool->mColorWell[249], 83u);
  EXPECT_EQ(tool->mColorWell[250], 0xABCDEFu);  // positions beyond the brush are not written
  EXPECT_EQ(tool->mAmountWell[249], 510000u);

  tool->mDirtyMode = tool->mHasDirtyWell = true;
  tool->mDirtyColorWell[7] = 0xFF112233;
  tool->LoadBrush(nullptr);
  EXPECT_EQ(tool->mColorWell[7], 0xFF112233u);
}

// Smoothing the amount well: (1, 2, 1) / 4 with the ends repeated, truncating.
TEST_F(OilToolTest, FilterWellsSmoothsTheAmounts) {
  tool->mWellCount = 5;
  const uint32_t before[5] = {400, 0, 0, 0, 7};
  std::copy(before, before + 5, tool->mAmountWell);
  tool->FilterWells();
  const uint32_t after[5] = {300, 100, 0, 1, 5};
  EXPECT_TRUE(std::equal(after, after + 5, tool->mAmountWell));
}

// Dirty mode: the colour well is kept for the next stroke and handed to the mixer pad, reduced
// to 100 colours for a larger brush; nothing during a stroke preview.
TEST_F(OilToolTest, DirtyModeHandsTheWellsToTheMixer) {
  host.bdef.oil_dirty_mode = 1;
  glbFunc.CopyToMixerBrushWells = oil_record_mixer;
  glbFunc.IsDoingStrokePreview = [] { return false; };
  mixer_received().clear();
  begin(100, 100);
  // The last dab of a stroke that has laid dabs along x (a stroke without dabs would load the
  // brush afresh for its dab-down).
  tool->mDabCount = 1;
  tool->mDirection = tool->mPrevDirection = tool->mBristleDirection = CColorMixTabletPoint{1, 0, 0, 0, 0};
  for (int i = 0; i < kOilMaxWells; ++i) tool->mColorWell[i] = static_cast<uint32_t>(i);
  tool->mDabReversal = true;
  CRect scratch;
  tool->DoLastDab(tool->mLatestPoint, scratch);
  EXPECT_TRUE(tool->mHasDirtyWell);
  EXPECT_EQ(tool->mDirtyColorWell[42], 42u);
  ASSERT_EQ(mixer_received().size(), 100u);
  EXPECT_EQ(mixer_received()[99], 99u);
  EXPECT_TRUE(mixer_reversal());

  tool->mWellCount = 200;
  tool->mWellCountF = 200;
  tool->DoLastDab(tool->mLatestPoint, scratch);
  EXPECT_EQ(mixer_received()[1], 2u);  // every second position
  EXPECT_EQ(mixer_received()[99], 198u);

  mixer_received().clear();
  glbFunc.IsDoingStrokePreview = [] { return true; };
  tool->mHasDirtyWell = false;
  tool->DoLastDab(tool->mLatestPoint, scratch);
  EXPECT_TRUE(mixer_received().empty());
  EXPECT_FALSE(tool->mHasDirtyWell);
}

// The segmented draw style paints a straight run from the first point at every point: the
// first dab 6 pixels along, then dabs to the end point; a run under 6 pixels is one dab-down.
TEST_F(OilToolTest, SegmentedStrokesRunFromTheFirstPoint) {
  glbFunc.get_draw_style_brush_value = [] { return 1; };
  begin(100, 100);
  to(140, 100);
  EXPECT_TRUE(tool->mFirstDabPending);
  EXPECT_EQ(tool->mDabPhase, CDigitalOilTool::kDab);
  EXPECT_NEAR(tool->mLeftEdgePoint.x, 140, 1e-3);
  to(103, 100);
  EXPECT_EQ(tool->mDabPhase, CDigitalOilTool::kDabDown);
}

// The paint's pixel blend: on the canvas the top byte stays; on a layer it is a transparency
// blended with the paint's alpha.
TEST(OilAlphaBlendTest, CanvasAndLayerPixels) {
  struct Case {
    float alpha, r, g, b;
    uint32_t before;
    bool layer;
    uint32_t after;
  } cases[] = {
      {0.0f, 255, 255, 255, 0x11223344, false, 0x11223344},   // no alpha: unchanged
      {255.0f, 10.4f, 20.5f, 30.6f, 0x11223344, false, 0x110A151F},
      {127.5f, 255, 0, 100, 0x11000000, false, 0x11800032},
      {100.0f, 1, 2, 3, 0xFF123456, true, 0x9B010203},        // a clear layer pixel takes the paint
      {255.0f, 1, 2, 3, 0x00123456, true, 0x00010203},
      {127.5f, 255, 255, 255, 0x80000000, true, 0x40AAAAAA},  // half clear under half paint
      {127.5f, 255, 255, 255, 0x00000000, true, 0x00808080},
  };
  for (const Case& c : cases) {
    uint32_t p = c.before;
    CDigitalOilTool::DoAlphaBlend(c.alpha, c.r, c.g, c.b, &p, c.layer);
    EXPECT_EQ(p, c.after) << std::hex << c.before << " " << c.alpha;
  }
}

// A new edge half as long again as the previous one is cut to 0.9 x the previous plus 0.1 x
// the new length, at whichever end keeps it closest to the previous edge.
TEST_F(OilToolTest, LengtheningEdgesAreSquished) {
  struct Case {
    float new_top, new_bottom, top, bottom;
  } cases[] = {{-5, 10, -0.5f, 10}, {0, 15, 0, 10.5f}};
  for (const Case& c : cases) {
    tool->SetUpStroke(doc, doc, nullptr);
    tool->mLeftEdgePoint = CColorMixTabletPoint{0, 0};
    tool->mRightEdgePoint = CColorMixTabletPoint{0, 10};
    const int drawn = tool->mQuadsDrawn;
    CRect r;
    tool->DoQuad(CColorMixTabletPoint{5, c.new_top}, CColorMixTabletPoint{5, c.new_bottom}, r);
    EXPECT_EQ(tool->mQuadsDrawn, drawn + 1);
    EXPECT_NEAR(tool->mLeftEdgePoint.y, c.top, 1e-4) << c.new_top;
    EXPECT_NEAR(tool->mRightEdgePoint.y, c.bottom, 1e-4) << c.new_top;
    EXPECT_NEAR(tool->mRightEdgePoint.x, 5, 1e-4);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.right, 6);
  }
}

// A new edge crossing the previous one (the right side pivoting back): within reach the far
// end is pulled in after a wedge; out of reach the edge collapses to the previous corner and
// the midpoint of the left side.
TEST_F(OilToolTest, FoldingEdgesAreRepaired) {
  struct Case {
    float radius;
    CColorMixTabletPoint left, right;
  } cases[] = {
      {10, {5, 0}, {0, 20}},
      {20, {10, 0}, {10 - 15 * 0.9049845f, 20 * 0.9049845f}},
  };
  for (const Case& c : cases) {
    host.bdef.radius = c.radius;
    tool->SetUpStroke(doc, doc, nullptr);
    tool->mLeftEdgePoint = CColorMixTabletPoint{0, 0};
    tool->mRightEdgePoint = CColorMixTabletPoint{0, 20};
    tool->mRenderedQuad.SetPoints(tool->mLeftEdgePoint, tool->mRightEdgePoint, CColorMixTabletPoint{1, 0});
    tool->mQuadArray.Push(tool->mRenderedQuad);
    CRect r;
    tool->DoQuad(CColorMixTabletPoint{10, 0}, CColorMixTabletPoint{-5, 20}, r);
    EXPECT_NEAR(tool->mLeftEdgePoint.x, c.left.x, 1e-3) << c.radius;
    EXPECT_NEAR(tool->mLeftEdgePoint.y, c.left.y, 1e-3) << c.radius;
    EXPECT_NEAR(tool->mRightEdgePoint.x, c.right.x, 1e-3) << c.radius;
    EXPECT_NEAR(tool->mRightEdgePoint.y, c.right.y, 1e-3) << c.radius;
  }
}

// The changed area reaches a pixel past the corners, five more to the left and downwards with
// impasto depth; quads wholly off the picture are not painted.
TEST_F(OilToolTest, ChangedAreaAndCulling) {
  tool->SetUpStroke(doc, doc, nullptr);
  tool->mLeftEdgePoint = CColorMixTabletPoint{10, 10};
  tool->mRightEdgePoint = CColorMixTabletPoint{10, 30};
  CRect r;
  tool->DoQuad(CColorMixTabletPoint{20.4f, 10}, CColorMixTabletPoint{20.4f, 30}, r);
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.top, 9);
  EXPECT_EQ(r.right, 21);
  EXPECT_EQ(r.bottom, 31);
  cbrush_do_depth = true;
  tool->DoQuad(CColorMixTabletPoint{30.4f, 10}, CColorMixTabletPoint{30.4f, 30}, r);
  cbrush_do_depth = false;
  EXPECT_EQ(r.left, 19 - 5);
  EXPECT_EQ(r.top, 9);
  EXPECT_EQ(r.right, 31);
  EXPECT_EQ(r.bottom, 31 + 5);
  const int drawn = tool->mQuadsDrawn;
  tool->mLeftEdgePoint = CColorMixTabletPoint{-30, 10};
  tool->mRightEdgePoint = CColorMixTabletPoint{-30, 30};
  tool->DoQuad(CColorMixTabletPoint{-20, 10}, CColorMixTabletPoint{-20, 30}, r);
  tool->mLeftEdgePoint = CColorMixTabletPoint{10, H + 1.0f};
  tool->mRightEdgePoint = CColorMixTabletPoint{30, H + 1.0f};
  tool->DoQuad(CColorMixTabletPoint{10, H + 10.0f}, CColorMixTabletPoint{30, H + 10.0f}, r);
  EXPECT_EQ(tool->mQuadsDrawn, drawn);
}

// The profiles across a brush of 100 positions: pickup strong at the ends, contact by the
// "oil-profile" (mirrored or not), the bristle noise and the fade at both ends.
TEST_F(OilToolTest, ProfilesAcrossTheBrush) {
  tool->mWellCount = 100;
  tool->mWellCountF = 100;
  tool->mBristling = 0;  // no noise
  tool->SetupToolProfiles();
  EXPECT_FLOAT_EQ(tool->mPickupProfile[0], 0.7f);
  EXPECT_FLOAT_EQ(tool->mPickupProfile[1], 0.44f);
  EXPECT_FLOAT_EQ(tool->mPickupProfile[99], 0.7f);
  EXPECT_NEAR(tool->mPickupProfile[30], 0.05f + 0.65f * std::pow(0.6f, 30.0f), 1e-6);
  EXPECT_FLOAT_EQ(tool->mPickupProfile[31], 0.05f);
  EXPECT_FLOAT_EQ(tool->mPickupProfile[68], 0.05f);
  EXPECT_NEAR(tool->mEdgeFadeProfile[0], 0.0022f, 1e-4);
  EXPECT_NEAR(tool->mEdgeFadeProfile[9], 0.9406f, 1e-4);
  EXPECT_FLOAT_EQ(tool->mEdgeFadeProfile[10], 1.0f);
  EXPECT_NEAR(tool->mEdgeFadeProfile[99], 0.0022f, 1e-4);

  struct Case {
    int profile, position;
    float value;
  } cases[] = {
      {1, 0, 0.35f},   {1, 25, 0.5125f}, {1, 99, 0.35f},  {2, 25, 0.675f},  {3, 10, 0.48f},
      {3, 89, 0.48f},  {4, 25, 0.8375f}, {5, 0, 0.7f},    {5, 12, 1.0f},    {5, 17, 1.0f},
      {5, 30, 0.7f},   {6, 9, 0.675f},   {6, 20, 1.0f},   {10, 0, 0.87f},   {10, 4, 1.0f},
      {10, 99, 0.87f}, {11, 50, 1.0f},   {12, 0, 0.35f},  {12, 64, 1.0f},   {12, 99, 0.35f + 0.65f / 35},
      {13, 99, 0.9935f}, {7, 9, 0.8375f}, {8, 20, 1.0f},  {0, 9, 0.8375f},
  };
  for (const Case& c : cases) {
    host.bdef.oil_profile = c.profile;
    tool->SetupToolProfiles();
    EXPECT_NEAR(tool->mBristleProfile[c.position], c.value, 1e-5) << c.profile << " at " << c.position;
    EXPECT_FLOAT_EQ(tool->mNoisyBristleProfile[c.position], 1.0f);
  }

  // With bristling the noise varies along the brush, unless the clumpiness stretches it so far
  // that every position reads the same value.
  host.bdef.oil_profile = 11;  // flat: the noise alone
  tool->mBristling = 1;
  tool->SetupToolProfiles();
  std::set<float> values(tool->mNoisyBristleProfile, tool->mNoisyBristleProfile + 100);
  EXPECT_GT(values.size(), 10u);
  for (float v : values) EXPECT_TRUE(v >= 1 - 0.375f && v <= 1.0f) << v;
  tool->mClumpiness = 1.25f;
  tool->SetupToolProfiles();
  values = std::set<float>(tool->mNoisyBristleProfile, tool->mNoisyBristleProfile + 100);
  EXPECT_EQ(values.size(), 1u);
}

// A large quad's rows run in parallel when the brush and the application allow it, with the
// same row records as on one thread.
TEST_F(OilToolTest, ParallelRowsRecordTheSameAsSerial) {
  auto traverse = [&](bool multicore) {
    host.bdef.use_multicore = multicore;
    tool->SetUpStroke(doc, doc, nullptr);
    tool->mLeftEdgePoint = CColorMixTabletPoint{100, 100};
    tool->mRightEdgePoint = CColorMixTabletPoint{140, 180};
    CRect r;
    tool->DoQuad(CColorMixTabletPoint{130, 90}, CColorMixTabletPoint{170, 170}, r);
    return tool->mRenderedQuad.mScanlines;
  };
  const auto serial = traverse(false);
  const auto parallel = traverse(true);
  ASSERT_EQ(serial.size(), 90u);  // rows 91 to 180
  ASSERT_EQ(parallel.size(), serial.size());
  for (size_t i = 1; i < serial.size(); ++i) {
    EXPECT_EQ(parallel[i].y, serial[i].y) << i;
    EXPECT_EQ(parallel[i].first, serial[i].first) << i;
    EXPECT_EQ(parallel[i].last, serial[i].last) << i;
  }
  EXPECT_EQ(serial[50].y, 141);
}

// Coverage-over: no coverage leaves the entry, an empty entry takes the colour, and partial
// coverages add up like paint over paint.
TEST(OilCoverageOverTest, PaintOverPaint) {
  EXPECT_EQ(oil_coverage_over(0x00FFFFFF, 0xFF102030), 0xFF102030u);
  EXPECT_EQ(oil_coverage_over(0x80FFFFFF, 0x00102030), 0x80FFFFFFu);
  EXPECT_EQ(oil_coverage_over(0xFF123456, 0x80102030), 0xFF123456u);
  EXPECT_EQ(oil_coverage_over(0x80FFFFFF, 0xFF000000), 0xFF808080u);
  EXPECT_EQ(oil_coverage_over(0x80FFFFFF, 0x80000000), 0xC0AAAAAAu);
}

namespace {

// A tool whose 100 positions all hold `current` (and `loaded` as the previous edge's wells) at a
// full load, with flat profiles and one position per pixel across the brush.
void oil_fill_wells(CDigitalOilTool& t, uint32_t current, uint32_t loaded) {
  t.mWellCount = 100;
  t.mWellCountF = 100;
  t.mPaintLoad = 510000;
  t.mPaintLoadF = 510000;
  t.mWetnessAmount = 500000;
  t.mTrailOffLength = 10000;
  t.mOpacityFraction = 1;
  t.mGrainInverse = 1;  // no grain
  t.mWellsPerPixel = 1;
  t.mDabPhase = CDigitalOilTool::kDab;
  t.mDabReversal = false;
  for (int i = 0; i < 100; ++i) {
    t.mColorWell[i] = current;
    t.mLoadedColorWell[i] = loaded;
    t.mAmountWell[i] = t.mLoadedAmountWell[i] = 510000;
    t.mBristleProfile[i] = t.mNoisyBristleProfile[i] = t.mEdgeFadeProfile[i] = 1;
  }
}

}  // namespace

// The deposit: full paint covers the pixel; the colour runs from the previous edge's wells
// (u = 0) to the new edge's (u = 1), or comes from the new ones alone when the old are empty;
// trail-off and the selection take their share; a narrow span reads two neighbouring positions.
TEST_F(OilToolTest, DepositBlendsTheWellsIntoThePixel) {
  host.bdef.opacity = 1.0f;
  tool->SetUpStroke(doc, doc, nullptr);
  host.BSR.drawing_mode = MASK_NONE;
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
  struct Case {
    const char* what;
    uint32_t loaded;
    float u, v;
    float trail_off;
    uint16_t mode;
    uint32_t cover;
    uint32_t after;
  } cases[] = {
      {"full", red, 0.5f, 0.5f, 10000, MASK_NONE, 0, 0x00FF0000},
      {"previous edge", blue, 0.0f, 0.5f, 10000, MASK_NONE, 0, 0x000000FF},
      {"new edge", blue, 1.0f, 0.5f, 10000, MASK_NONE, 0, 0x00FF0000},
      {"old wells empty", 0, 0.5f, 0.5f, 10000, MASK_NONE, 0, 0x00FF8080},  // coverage still ramps in
      {"trail-off halves", red, 0.5f, 0.5f, 1020000, MASK_NONE, 0, 0x00FF8080},
      {"selection", red, 0.5f, 0.5f, 10000, MASK_NORMAL, 200, 0x00FFC8C8},
  };
  for (const Case& c : cases) {
    oil_fill_wells(*tool, red, c.loaded);
    tool->mTrailOffLength = c.trail_off;
    host.BSR.drawing_mode = c.mode;
    uint32_t pixel = 0x00FFFFFF;
    tool->ApplyPaint(&pixel, nullptr, c.cover, 0, CColorMixTabletPoint{c.u, c.v}, 1.0f, 0, 0, false);
    EXPECT_EQ(pixel, c.after) << c.what << " " << std::hex << pixel;
  }
  host.BSR.drawing_mode = MASK_NONE;
  // c = 3.3 reads positions 2 and 3 half and half.
  oil_fill_wells(*tool, 0xFF00FF00, 0xFF00FF00);
  tool->mColorWell[2] = tool->mLoadedColorWell[2] = red;
  tool->mColorWell[3] = tool->mLoadedColorWell[3] = blue;
  uint32_t pixel = 0x00FFFFFF;
  EXPECT_TRUE(tool->ApplyPaint(&pixel, nullptr, 0, 0, CColorMixTabletPoint{0.5f, 3.3f / 99}, 1.0f, 0, 0, false));
  EXPECT_EQ(pixel, 0x00800080u);
  // The amount runs between the edges too: a previous edge with no paint lays nothing there.
  oil_fill_wells(*tool, red, red);
  for (int i = 0; i < 100; ++i) tool->mLoadedAmountWell[i] = 0;
  pixel = 0x00FFFFFF;
  EXPECT_FALSE(tool->ApplyPaint(&pixel, nullptr, 0, 0, CColorMixTabletPoint{0.0f, 0.5f}, 1.0f, 0, 0, false));
  EXPECT_EQ(pixel, 0x00FFFFFFu);
  tool->ApplyPaint(&pixel, nullptr, 0, 0, CColorMixTabletPoint{1.0f, 0.5f}, 1.0f, 0, 0, false);
  EXPECT_EQ(pixel, 0x00FF0000u);
  // Nothing to lay.
  pixel = 0x00FFFFFF;
  EXPECT_FALSE(tool->ApplyPaint(&pixel, nullptr, 0, 0, CColorMixTabletPoint{0.5f, 0.5f}, 0.0f, 0, 0, false));
  EXPECT_EQ(pixel, 0x00FFFFFFu);
}

// The dab's phase shapes it: a dab-down without bristling paints its centre fully and cuts its
// corners; a last dab without bristling cuts the new edge.
TEST_F(OilToolTest, DabPhasesCutAndFade) {
  host.bdef.opacity = 1.0f;
  tool->SetUpStroke(doc, doc, nullptr);
  host.BSR.drawing_mode = MASK_NONE;
  oil_fill_wells(*tool, 0xFFFF0000, 0xFFFF0000);
  tool->mBristling = 0;
  tool->mDabPhase = CDigitalOilTool::kDabDown;
  uint32_t centre = 0x00FFFFFF, corner = 0x00FFFFFF;
  tool->ApplyPaint(&centre, nullptr, 0, 0, CColorMixTabletPoint{0.5f, 0.5f}, 1.0f, 0, 0, false);
  tool->ApplyPaint(&corner, nullptr, 0, 0, CColorMixTabletPoint{0.0f, 0.0f}, 1.0f, 0, 0, false);
  EXPECT_EQ(centre, 0x00FF0000u);
  EXPECT_EQ(corner, 0x00FFFFFFu);
  tool->mDabPhase = CDigitalOilTool::kLastDab;
  uint32_t edge = 0x00FFFFFF;
  tool->ApplyPaint(&edge, nullptr, 0, 0, CColorMixTabletPoint{1.0f, 0.5f}, 1.0f, 0, 0, false);
  EXPECT_EQ(edge, 0x00FFFFFFu);
}

// Impasto: a carved canvas keeps its own base, a raised one builds from the flat canvas.
TEST_F(OilToolTest, ImpastoBuildsFromTheFlatOrCarvedCanvas) {
  host.bdef.opacity = 1.0f;
  host.bdef.depth = 1.0f;
  cbrush_do_depth = true;
  tool->SetUpStroke(doc, doc, nullptr);
  host.BSR.drawing_mode = MASK_NONE;
  oil_fill_wells(*tool, 0xFFFF0000, 0xFFFF0000);
  tool->mDabPhase = CDigitalOilTool::kDabDown;
  tool->mBristling = 0;
  tool->mDepthFraction = 1;
  uint32_t carved = 20000, raised = 40000, flat = 32768;
  uint32_t pixel = 0x00FFFFFF;
  tool->ApplyPaint(&pixel, &carved, 0, 0, CColorMixTabletPoint{0.5f, 0.5f}, 1.0f, 10, 10, false);
  tool->ApplyPaint(&pixel, &raised, 0, 0, CColorMixTabletPoint{0.5f, 0.5f}, 1.0f, 10, 10, false);
  tool->ApplyPaint(&pixel, &flat, 0, 0, CColorMixTabletPoint{0.5f, 0.5f}, 1.0f, 10, 10, false);
  cbrush_do_depth = false;
  EXPECT_GT(carved, 20000u);
  EXPECT_LT(carved, 32768u);
  EXPECT_EQ(raised, flat);  // both from 32768 with the same height
  EXPECT_GT(flat, 32768u);
}

// Pickup: a zero-length edge only refreshes the previous edge's wells; a dry brush takes the
// canvas colour at full coverage in one step, every position served along the edge.
TEST_F(OilToolTest, PickupTakesTheCanvasIntoTheWells) {
  tool->SetUpStroke(doc, doc, nullptr);
  oil_fill_wells(*tool, 0xFF00FF00, 0);
  tool->SampleCanvasPaint(CColorMixTabletPoint{50, 50}, CColorMixTabletPoint{50, 50});
  EXPECT_EQ(tool->mLoadedColorWell[7], 0xFF00FF00u);
  EXPECT_EQ(tool->mColorWell[7], 0xFF00FF00u);

  std::vector<uint32_t> red(60, 0x00FF0000);
  doc->pd->pb_put(100, 100, 60, red.data());
  oil_fill_wells(*tool, 0, 0);
  tool->mPaintLoad = 0;
  tool->mPaintLoadF = 0;
  for (int i = 0; i < 100; ++i) tool->mAmountWell[i] = 0;
  tool->SampleCanvasPaint(CColorMixTabletPoint{100, 100}, CColorMixTabletPoint{150, 100});
  for (int i : {0, 1, 50, 99}) EXPECT_EQ(tool->mColorWell[i], 0xFFFF0000u) << i;
}

// A whole stroke lays the brush's colour along its path and nothing beside it.
TEST_F(OilToolTest, StrokePaintsAlongItsPath) {
  host.bdef.opacity = 1.0f;
  host.bdef.oil_profile = 11;  // flat
  host.bdef.oil_viscosity = 0.1f;
  host.BSR.drawing_mode = MASK_NONE;
  tool->SetUp();
  begin(100, 100);
  for (int x = 110; x <= 300; x += 10) to(static_cast<float>(x), 100);
  end();
  const uint32_t on = pixel(100, 200);
  EXPECT_NE(on, 0x00FFFFFFu);
  EXPECT_LT(on & 0xFF, 0xC0u) << std::hex << on;  // towards 0x336699
  EXPECT_EQ(pixel(140, 200), 0x00FFFFFFu);
  EXPECT_EQ(pixel(100, 400), 0x00FFFFFFu);
}

// Clone loading samples the clone source along a line across the point, one brush radius
// either side: down the page at bearing 0, across it at a quarter turn.
TEST_F(OilToolTest, CloneLoadingSamplesAcrossThePoint) {
  host.bdef.clone_sample = 1;
  host.clone_source = doc;
  glbFunc.load_averaged_pixel_composited = [](canvas*, int16_t column, int16_t row, int32_t) {
    return static_cast<uint32_t>(column) << 8 | static_cast<uint32_t>(row);
  };
  tool->SetUpStroke(doc, doc, nullptr);
  tool->mWellCount = 100;
  tool->mWellCountF = 100;
  tool->LoadBrush(nullptr);  // plain colour first: positions a line does not reach keep it
  const CColorMixTabletPoint down{100, 100, 1, 0, 0};
  tool->LoadBrush(&down);
  // Each sample serves the positions since the last one: position 0 takes the first sample
  // after the line's start, the far end the last.
  EXPECT_EQ(tool->mColorWell[0], 0xFF000000u | 100u << 8 | 91u);
  EXPECT_EQ(tool->mColorWell[99], 0xFF000000u | 100u << 8 | 110u);
  EXPECT_EQ(tool->mAmountWell[50], static_cast<uint32_t>(tool->mPaintLoad));
  const CColorMixTabletPoint across{100, 100, 1, 0, 0.25f};
  tool->LoadBrush(&across);
  EXPECT_EQ(tool->mColorWell[0], 0xFF000000u | 91u << 8 | 100u);
  EXPECT_EQ(tool->mColorWell[99], 0xFF000000u | 110u << 8 | 100u);
  host.clone_source = nullptr;
}
