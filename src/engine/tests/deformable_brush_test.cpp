#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/qd_point.h"
#include "engine/deformable_brush.h"
#include "engine/deformable_media.h"
#include "engine/stroke.h"
#include "engine_test_host.h"

namespace {

constexpr int32_t kDeformOne = 65536;

struct DmSettings {
  int dabType = 5, oilProfile = 1;
  double fanness = 0.5, roundness = 1, profile = 1, length = 3, rigidity = 0.5, friction = 0.5, heightMin = 0.5;
};

// A bristle brush that records when the mixin lets it paint.
class RecordingBristleBrush : public CDeformableBristleBrush {
 public:
  std::vector<std::string> paints;
  void PaintFirstPoint(BrushTrackingState*, BrushTrackingState*) override { paints.push_back("first"); }
  void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode, CRect&) override {
    paints.push_back(previous == current ? "segment in place " + std::to_string(mode) : "segment");
  }
};

class DeformableBrushTest : public engine_test::EngineTest {
 protected:
  std::vector<TBristlePoint> bristles;
  TSpeckleDef speckle;

  void SetUp() override {
    EngineTest::SetUp();
    host.bdef.radius = 10;
    host.bdef.min_radius_fraction = 1;
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        TBristlePoint b{};
        b.offset_x = 3.0f * static_cast<float>(i);
        b.offset_y = 3.0f * static_cast<float>(j);
        if (i * i + j * j <= 4) bristles.push_back(b);
      }
    speckle.bristles = bristles.data();
    speckle.bristle_count = static_cast<int32_t>(bristles.size());
  }
  static void init(CDeformableBitmapBrush& b, const DmSettings& s) {
    b.InitializeDeformableMedia(s.dabType, s.oilProfile, s.fanness, s.roundness, s.profile, s.length, s.rigidity,
                                s.friction, s.heightMin);
  }
  void init(CDeformableBristleBrush& b, const DmSettings& s) {
    b.InitializeDeformableMedia(speckle, s.dabType, s.oilProfile, s.fanness, s.roundness, s.profile, s.length,
                                s.rigidity, s.friction, s.heightMin);
  }
  // A stroke of n points along x at full pressure, through the bristle mixin.
  void stroke(RecordingBristleBrush& b, int n, double dx = 2.0) {
    std::vector<BrushSavePnt> points(n);
    std::vector<BrushTrackingState> states(n);
    for (int i = 0; i < n; ++i) {
      points[i].x = static_cast<int32_t>((50 + dx * i) * kDeformOne);
      points[i].y = 50 * kDeformOne;
      points[i].pressure = kDeformOne;
      states[i].point = &points[i];
    }
    b.DeformableMediaFirstPoint(speckle, &states[0]);
    CRect dirty{};
    for (int i = 1; i < n; ++i) b.DeformableMediaNextPoint(speckle, &states[i - 1], &states[i], kBlendMix, dirty);
    b.DeformableMediaEndStroke(speckle, dirty);
    b.UpdateDeformableMedia(speckle, nullptr, false);
  }
};

TEST_F(DeformableBrushTest, ReusesTheMediaOnlyForIdenticalSettings) {
  CDeformableBitmapBrush b;
  init(b, {});
  ASSERT_NE(b.media, nullptr);
  EXPECT_EQ(b.spineCount, 1);
  EXPECT_EQ(b.jointCount, 3);
  EXPECT_DOUBLE_EQ(b.baseHeight, 0.35 + 0.65 * 0.5);
  EXPECT_DOUBLE_EQ(b.heightRange, 1.1 - b.baseHeight);
  EXPECT_DOUBLE_EQ(b.media->fanness, 0.35 * 0.5 + 0.1);
  EXPECT_DOUBLE_EQ(b.media->roundness, 0.9 + 0.1);
  CDeformableMedia* kept = b.media;
  kept->headJoint.position[0] = 7;  // state that a rebuild would lose
  init(b, {});
  EXPECT_EQ(b.media, kept);
  EXPECT_EQ(b.media->headJoint.position[0], 7.0);

  auto changed = [](auto edit) {
    DmSettings s;
    edit(s);
    return s;
  };
  const DmSettings changes[] = {
      changed([](DmSettings& s) { s.dabType = 6; }),    changed([](DmSettings& s) { s.oilProfile = 2; }),
      changed([](DmSettings& s) { s.fanness = 0.6; }),  changed([](DmSettings& s) { s.roundness = 0.4; }),
      changed([](DmSettings& s) { s.profile = 0.3; }),  changed([](DmSettings& s) { s.length = 2; }),
      changed([](DmSettings& s) { s.rigidity = 0.1; }), changed([](DmSettings& s) { s.friction = 0.9; }),
      changed([](DmSettings& s) { s.heightMin = 0.25; }),
  };
  for (const DmSettings& s : changes) {
    CDeformableBitmapBrush other;
    init(other, {});
    other.media->headJoint.position[0] = 7;
    init(other, s);
    const CDeformableMedia& m = *other.media;
    EXPECT_EQ(m.headJoint.position[0], 0.0);  // a fresh media
    EXPECT_EQ(m.dabType, s.dabType);
    EXPECT_EQ(m.profileType, s.oilProfile);
    EXPECT_DOUBLE_EQ(m.fanness, 0.35 * s.fanness + 0.1);
    EXPECT_DOUBLE_EQ(m.roundness, 0.9 * s.roundness + 0.1);
    EXPECT_EQ(m.profileStrength, s.profile);
    EXPECT_EQ(m.lengthFactor, s.length);
    EXPECT_EQ(m.rigidity, s.rigidity);
    EXPECT_EQ(m.friction, s.friction);
    EXPECT_DOUBLE_EQ(other.baseHeight, 0.35 + 0.65 * s.heightMin);
  }
  // The bristle mixin also rebuilds for a different bristle count.
  RecordingBristleBrush r;
  init(r, {});
  const CDeformableMedia* first = r.media;
  init(r, {});
  EXPECT_EQ(r.media, first);
  speckle.bristle_count -= 1;
  init(r, {});
  EXPECT_EQ(r.bristleCount, speckle.bristle_count);
  EXPECT_EQ(r.media->tips->bristleCount, speckle.bristle_count);
}

TEST_F(DeformableBrushTest, HeadHeightFollowsPressureAndLifts) {
  CDeformableBitmapBrush b;
  init(b, {});
  const double L = b.media->bristleLength;
  ASSERT_EQ(L, 30.0);
  BrushSavePnt p{};
  p.x = 20 * kDeformOne;
  p.y = 30 * kDeformOne;
  BrushTrackingState s;
  s.point = &p;
  struct Case {
    int32_t pressure;
    double height;
  };
  for (const Case& c : {Case{kDeformOne, b.baseHeight * L}, Case{0, 1.1 * L}, Case{kDeformOne / 2, (0.5 * b.heightRange + b.baseHeight) * L}}) {
    p.pressure = c.pressure;
    p.x = 20 * kDeformOne;
    p.y = 30 * kDeformOne;
    b.UpdateDeformableMedia(&s, true);
    EXPECT_NEAR(b.media->headJoint.position[2], c.height, 1e-12);
    EXPECT_EQ(b.media->headJoint.position[0], 20.0);
    EXPECT_EQ(b.media->headJoint.position[1], -30.0);  // the media's y points up
  }
  // A fresh head held up: the point moves to the tip hanging below it, where it was to a hair.
  CDeformableBitmapBrush fresh;
  init(fresh, {});
  p.pressure = 0;
  p.x = 20 * kDeformOne;
  p.y = 30 * kDeformOne;
  fresh.UpdateDeformableMedia(&s, true);
  EXPECT_NEAR(p.x, 20 * kDeformOne, kDeformOne / 100);
  EXPECT_NEAR(p.y, 30 * kDeformOne, kDeformOne / 100);
  b.UpdateDeformableMedia(nullptr, false);
  EXPECT_NEAR(b.media->headJoint.position[2], 1.1 * L, 1e-12);
  EXPECT_EQ(b.media->headJoint.position[0], 0.0);

  // A knife asks for height 0 with a point (the media lifts it) and 1.1 L without one.
  CDeformableBitmapBrush knife;
  init(knife, {.dabType = 16});
  p.pressure = 0;
  knife.UpdateDeformableMedia(&s, true);
  EXPECT_LT(knife.media->headJoint.position[2], 1.1 * L);
  knife.UpdateDeformableMedia(nullptr, false);
  EXPECT_NEAR(knife.media->headJoint.position[2], 1.1 * L, 1e-12);
}

TEST_F(DeformableBrushTest, BristleBrushPaintsFromTheThirdPointAndOnAClick) {
  struct Case {
    int points;
    std::vector<std::string> paints;
  };
  const Case cases[] = {
      {1, {"first", "segment in place 1"}},  // a click: one dab of the settled head
      {2, {}},                               // one further point: nothing
      {3, {"first"}},
      {5, {"first", "segment", "segment"}},
  };
  for (const Case& c : cases) {
    RecordingBristleBrush b;
    init(b, {});
    stroke(b, c.points);
    EXPECT_EQ(b.paints, c.paints) << c.points;
    EXPECT_EQ(b.firstState, nullptr);
  }
}

TEST_F(DeformableBrushTest, PressureRampsInAndContactsFollow) {
  struct Case {
    float boost;
    int ramp;
  };
  for (const Case& c : {Case{0, 50}, Case{1, 10}, Case{0.5, 30}}) {
    host.bdef.boost = c.boost;
    RecordingBristleBrush b;
    init(b, {});
    BrushSavePnt p{};
    p.pressure = kDeformOne;
    BrushTrackingState s;
    s.point = &p;
    b.DeformableMediaFirstPoint(speckle, &s);
    EXPECT_EQ(b.rampPoints, c.ramp);
    EXPECT_EQ(p.pressure, 0);  // the caller's point starts the head lifted
    EXPECT_EQ(b.firstState->point->pressure, kDeformOne);
    for (const TBristlePoint& t : bristles) EXPECT_EQ(t.contact, 0.0f);
    CRect dirty{};
    b.DeformableMediaEndStroke(speckle, dirty);
  }
  // The second point of a stroke is still early in the ramp, except while a preview is drawn.
  for (bool preview : {false, true}) {
    BrushEngineSetDoingStrokePreview(preview);
    RecordingBristleBrush r;
    init(r, {});
    BrushSavePnt a{50 * kDeformOne, 50 * kDeformOne, 0, kDeformOne}, c{51 * kDeformOne, 50 * kDeformOne, 0, kDeformOne};
    BrushTrackingState sa, sc;
    sa.point = &a;
    sc.point = &c;
    r.DeformableMediaFirstPoint(speckle, &sa);
    CRect dirty{};
    r.DeformableMediaNextPoint(speckle, &sa, &sc, kBlendMix, dirty);
    const double L = r.media->bristleLength;
    if (preview)
      EXPECT_NEAR(r.media->headJoint.position[2], r.baseHeight * L, 1e-9);
    else
      EXPECT_NEAR(r.media->headJoint.position[2], 1.1 * L, 1e-9);  // pointCount 0: no pressure yet
    r.DeformableMediaEndStroke(speckle, dirty);
  }
  BrushEngineSetDoingStrokePreview(false);

  // Pressed and dragged, the bristles come down onto the canvas and touch it.
  host.bdef.boost = 1;
  RecordingBristleBrush b;
  init(b, {});
  stroke(b, 30);
  RecordingBristleBrush pressed;
  init(pressed, {});
  std::vector<BrushSavePnt> points(30);
  std::vector<BrushTrackingState> states(30);
  for (int i = 0; i < 30; ++i) {
    points[i] = {static_cast<int32_t>((50 + i) * kDeformOne), 50 * kDeformOne, 0, kDeformOne};
    states[i].point = &points[i];
  }
  pressed.DeformableMediaFirstPoint(speckle, &states[0]);
  CRect dirty{};
  for (int i = 1; i < 30; ++i) pressed.DeformableMediaNextPoint(speckle, &states[i - 1], &states[i], kBlendMix, dirty);
  int touching = 0;
  for (const TBristlePoint& t : bristles) {
    EXPECT_GE(t.contact, 0.0f);
    EXPECT_LE(t.contact, 1.0f);
    touching += t.contact > 0.0f;
    EXPECT_NEAR(t.target_x, 79.0f, 30.0f);  // about the head
    EXPECT_NEAR(t.target_y, 50.0f, 30.0f);
  }
  EXPECT_GT(touching, 0);
  pressed.DeformableMediaEndStroke(speckle, dirty);
}

TEST_F(DeformableBrushTest, SplayStaysWithinItsLimit) {
  host.bdef.boost = 1;
  for (double rigidity : {0.0, 0.5, 1.0}) {
    RecordingBristleBrush b;
    init(b, {.rigidity = rigidity, .friction = 0.8});
    const double limit = (1 - rigidity) * 0.8;
    // Back and forth, fast, so that the head drags against its own axis some of the time.
    std::vector<BrushSavePnt> points(60);
    std::vector<BrushTrackingState> states(60);
    for (int i = 0; i < 60; ++i) {
      const double x = 50 + 40 * std::sin(i * 0.4);
      points[i] = {static_cast<int32_t>(x * kDeformOne), static_cast<int32_t>((50 + 0.5 * i) * kDeformOne), 0, kDeformOne, kDeformOne / 4,
                   kDeformOne / 8, 0, 0};
      states[i].point = &points[i];
    }
    b.DeformableMediaFirstPoint(speckle, &states[0]);
    CRect dirty{};
    double most = 0;
    for (int i = 1; i < 60; ++i) {
      b.DeformableMediaNextPoint(speckle, &states[i - 1], &states[i], kBlendMix, dirty);
      EXPECT_GE(b.spread, 0.0);
      EXPECT_LE(b.spread, limit + 1e-15);
      most = std::fmax(most, b.spread);
    }
    if (rigidity == 1.0) {
      EXPECT_EQ(most, 0.0);
    } else {
      EXPECT_GT(most, 0.0) << rigidity;
    }
    b.DeformableMediaEndStroke(speckle, dirty);
  }
}

TEST_F(DeformableBrushTest, StrokePipelineKeepsOneHeadPerCopy) {
  InstallDeformableBitmapBrushDoor();
  BrushSavePnt p{};
  p.x = 40 * kDeformOne;
  p.y = 60 * kDeformOne;
  InitializeDeformableBitmapBrush(3, &p);
  ASSERT_NE(pDeformableBitmapBrush[3], nullptr);
  auto* head = static_cast<CDeformableBitmapBrush*>(pDeformableBitmapBrush[3]);
  EXPECT_EQ(head->media->headJoint.position[0], 40.0);
  p.x = 44 * kDeformOne;
  UpdateDeformableBitmapBrush(3, &p);
  EXPECT_EQ(head->media->headJoint.position[0], 44.0);
  TerminateDeformableBitmapBrush(3);
  EXPECT_EQ(pDeformableBitmapBrush[3], nullptr);
}

TEST(DeformableGeometry, ProjectionRotatesAboutThePivot) {
  double m[4][4];
  CDeformableBrush::GetProjection(m, 5, 5, 0, 0, 0, std::acos(-1.0) / 2);
  // (6, 5) is one to the right of the pivot; a quarter turn about z takes it one above.
  const double p[4] = {6, 5, 0, 1};
  double q[4] = {};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) q[c] += p[r] * m[r][c];
  EXPECT_NEAR(q[0], 5.0, 1e-12);
  EXPECT_NEAR(q[1], 6.0, 1e-12);
  EXPECT_NEAR(q[2], 0.0, 1e-12);
  double offset[2] = {3, 4}, scale = 0, angle = 9;
  CDeformableBrush::ConvertPositionToGlobalPosition(nullptr, offset, scale, angle);
  EXPECT_EQ(offset[0], 0.0);
  EXPECT_EQ(offset[1], 0.0);
}

TEST(DeformableGeometry, NearHullIsClosedAndHoldsTheExtremes) {
  // Points as (v, h): a diamond with interior points and a duplicate corner.
  std::vector<Point> points = {{0, 10}, {10, 0}, {20, 10}, {10, 20}, {10, 10}, {8, 12}, {12, 7}, {10, 0}, {5, 5}};
  Point hull[2 * 4 + 5];
  const int count = nearHull_2D(points.data(), static_cast<int>(points.size()), 4, hull);
  ASSERT_GE(count, 5);
  EXPECT_LE(count, 2 * 4 + 5);
  EXPECT_EQ(hull[0].h, hull[count - 1].h);
  EXPECT_EQ(hull[0].v, hull[count - 1].v);
  auto has = [&](int v, int h) {
    for (int i = 0; i < count; ++i)
      if (hull[i].v == v && hull[i].h == h) return true;
    return false;
  };
  EXPECT_TRUE(has(0, 10));
  EXPECT_TRUE(has(10, 0));
  EXPECT_TRUE(has(20, 10));
  EXPECT_TRUE(has(10, 20));
  EXPECT_FALSE(has(10, 10));
  EXPECT_FALSE(has(8, 12));

  // All on one vertical line: the lowest and the highest point, or the one point.
  std::vector<Point> line = {{5, 3}, {1, 3}, {9, 3}, {1, 3}};
  EXPECT_EQ(nearHull_2D(line.data(), 4, 4, hull), 2);
  EXPECT_EQ(hull[0].v, 1);
  EXPECT_EQ(hull[1].v, 9);
  std::vector<Point> single = {{4, 4}, {4, 4}};
  EXPECT_EQ(nearHull_2D(single.data(), 2, 4, hull), 1);
}

}  // namespace
