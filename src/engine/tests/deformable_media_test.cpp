#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/bristle_set.h"
#include "engine/deformable_media.h"
#include "engine_test_host.h"

namespace {

constexpr double kMediaPi = std::numbers::pi;

class DeformableMediaTest : public engine_test::EngineTest {
 protected:
  std::vector<TBristlePoint> bristles;

  void SetUp() override {
    EngineTest::SetUp();
    // A disc of bristles of radius 10, one at the centre first.
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) {
        if (i * i + j * j > 9) continue;
        TBristlePoint b{};
        b.offset_x = 3.0f * static_cast<float>(i);
        b.offset_y = 3.0f * static_cast<float>(j);
        if (i == 0 && j == 0)
          bristles.insert(bristles.begin(), b);
        else
          bristles.push_back(b);
      }
  }
  void make(CDeformableMedia& m, int dabType, int spines = 5) {
    m.Initialize(nullptr, nullptr, static_cast<int>(bristles.size()), bristles.data(), 10, 0.2, 1, 1, 3, 0.5, 0.5,
                 spines, 3, dabType, 1);
  }
  static void sample(CDeformableMedia& m, double x, double y, double z, bool first, double damping = 1.0) {
    double p[4] = {x, y, z, 1};
    m.Update(nullptr, p, 0, 0, 0, 0, damping, false, first);
  }
};

TEST_F(DeformableMediaTest, BristleHeadPlacesARingAndACentreSpine) {
  CDeformableMedia m(false);
  make(m, 5);
  ASSERT_EQ(m.spineCount, 5);
  const double hw = 10 * 1.4142135623730951;
  EXPECT_DOUBLE_EQ(m.halfWidth, hw);
  EXPECT_DOUBLE_EQ(m.bristleLength, 30);
  for (int i = 0; i < 4; ++i) {
    const double t = (i + 1) * kMediaPi / 2;
    const CSpine& s = m.keySpines[i];
    EXPECT_NEAR(s.length, hw, 1e-3) << i;
    EXPECT_NEAR(s.position[0], hw * std::sin(t), 0.01) << i;
    EXPECT_NEAR(s.position[1], -hw * std::cos(t), 0.01) << i;
    EXPECT_DOUBLE_EQ(s.joints[0].rotX, 0.8 * kMediaPi / 2);
    EXPECT_DOUBLE_EQ(s.profile, GetSpineNormalizedLength(1, 1, 1));
  }
  EXPECT_EQ(m.keySpines[4].length, 0.0);
  EXPECT_DOUBLE_EQ(m.keySpines[4].joints[0].rotX, kMediaPi / 2);
  EXPECT_EQ(m.keySpines[4].profile, 1.0);
  EXPECT_EQ(m.tips->bristleCount, static_cast<int>(bristles.size()));
}

TEST_F(DeformableMediaTest, KnifeSpreadsSpinesAcrossTheBlade) {
  CDeformableMedia m(false);
  make(m, 7, 3);
  const double hw = m.halfWidth;
  EXPECT_DOUBLE_EQ(m.keySpines[0].length, -hw);
  EXPECT_EQ(m.keySpines[1].length, 0.0);
  EXPECT_DOUBLE_EQ(m.keySpines[2].length, hw);
  EXPECT_DOUBLE_EQ(m.keySpines[0].profile, GetSpineNormalizedLength(1, 1, 1));
  EXPECT_DOUBLE_EQ(m.keySpines[1].profile, GetSpineNormalizedLength(1, 1, 0));
  EXPECT_DOUBLE_EQ(m.keySpines[2].profile, GetSpineNormalizedLength(1, 1, 1));
  // The middle spine keeps its full length; the ends shrink towards nothing.
  EXPECT_DOUBLE_EQ(m.keySpines[1].joints[0].length, 15);
  EXPECT_DOUBLE_EQ(m.keySpines[0].joints[0].length, 15 * (1 - 14 / hw));

  // High above the canvas the knife is not lifted; pressed in, it rises until no blade root is below.
  double high[4] = {0, 0, 100, 1};
  m.Update(nullptr, high, 0, 0, 0, 0, 1, false, true);
  EXPECT_EQ(high[2], 100.0);
  double low[4] = {0, 0, 0, 1};
  m.Update(nullptr, low, 0, 0, 0, 0, 1, false, false);
  EXPECT_GT(low[2], 0.0);
  EXPECT_EQ(m.headJoint.position[2], low[2]);
  for (int k = 0; k < 3; ++k) EXPECT_GE(m.keySpines[k].joints[0].position[2], -1e-9);
}

TEST_F(DeformableMediaTest, HeadTransformLeansAndTwists) {
  Transform4 t;
  CDeformableMedia::GetTransfo(t, 0, 0, 0, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t[r][c], r == c ? 1.0 : 0.0);
  // Tilt 1 at bearing 0: a quarter turn about y.
  CDeformableMedia::GetTransfo(t, 0, 0, 1, 0);
  const double quarter_y[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(t[r][c], quarter_y[r][c], 2e-4) << r << c;
  // Rotation a quarter turn twists about z.
  CDeformableMedia::GetTransfo(t, 0, 0, 0, 0.25);
  EXPECT_NEAR(t[0][1], 1.0, 1e-4);
  EXPECT_NEAR(t[1][0], -1.0, 1e-4);
}

TEST_F(DeformableMediaTest, OrientationFollowsThePenTheShortWayRound) {
  CDeformableMedia m(false);
  make(m, 5);
  double p[4] = {0, 0, 50, 1};
  m.Update(nullptr, p, 0.95, 0.3, 0.5, 0, 1, false, true);
  EXPECT_EQ(m.headJoint.rotX, 0.95);
  EXPECT_EQ(m.headJoint.rotY, 0.3);
  EXPECT_EQ(m.headJoint.rotZ, 0.5);
  m.Update(nullptr, p, 0.05, 0.4, 0.5, 0, 1, false, false);
  EXPECT_NEAR(m.headJoint.rotX, 0.951, 1e-12);  // forward across the wrap
  EXPECT_NEAR(m.headJoint.rotY, 0.301, 1e-12);
  m.headJoint.rotX = 0.999;
  host.bdef.boost = 1.0f;  // boost follows ten times faster
  m.Update(nullptr, p, 0.099, 0.4, 0.5, 0, 1, false, false);
  EXPECT_NEAR(m.headJoint.rotX, 0.999 + 0.1 * 0.1 - 1.0, 1e-12);
}

TEST_F(DeformableMediaTest, PressedBristlesSpreadOverTheCanvasAndFollowTheHead) {
  CDeformableMedia m(false);
  make(m, 5);
  m.Reset();
  sample(m, 0, 0, 40, true);
  // Lifted, every bristle hangs straight below its root.
  double tip[4];
  m.GetInterpolatedSpineTipPos(0, tip);
  EXPECT_NEAR(tip[2], 10.0, 1e-3);
  EXPECT_NEAR(std::hypot(tip[0], tip[1]), 0.0, 0.01);

  for (CSpine* s = m.keySpines; s != m.keySpines + m.spineCount; ++s) s->solvePeriod = s->solveCounter = 0;
  for (int i = 0; i < 25; ++i) sample(m, 2.0 * i, 0, 15, false);
  // Pressed to half the bristle length, the fanned rim spines bend up onto the canvas (straight
  // they would reach 15 below it).
  for (int k = 0; k < 4; ++k) {
    m.GetSpineTipPos(k, tip);
    EXPECT_GT(tip[2], -1.0) << k;
  }
  // The centre bristle is the centre spine, and the head reports where it is.
  m.GetSpineTipPos(4, tip);
  double centre[4];
  m.GetInterpolatedSpineTipPos(0, centre);
  for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(centre[a], tip[a]);
  double x, y;
  m.GetCenterSpinePos(x, y);
  EXPECT_EQ(x, -tip[0]);
  EXPECT_EQ(y, -tip[1]);
  // The bristles stay with the head: their mean tip lies within a bristle's length of it.
  double dx, dy;
  m.GetCenterSpineTrans(dx, dy);
  EXPECT_LT(std::hypot(dx, dy), m.bristleLength);
  EXPECT_EQ(m.headJoint.position[0], 48.0);
  EXPECT_EQ(m.headJoint.previousPosition[0], 46.0);
  for (int i = 0; i < m.tips->bristleCount; ++i) EXPECT_GT(m.GetInterpolatedSpineProfile(i), 0.0);

  // Reset restarts every cycle and keeps the bend.
  const double bent = m.keySpines[4].joints[1].rotX;
  m.Reset();
  EXPECT_EQ(m.keySpines[4].solveCounter, 0);
  EXPECT_EQ(m.keySpines[4].joints[1].rotX, bent);
  EXPECT_EQ(m.headJoint.position[0], 0.0);
}

TEST_F(DeformableMediaTest, StrokesRepeatExactly) {
  CDeformableMedia a(false), b(false);
  make(a, 5);
  make(b, 5);
  for (CDeformableMedia* m : {&a, &b}) {
    m->Reset();
    sample(*m, 0, 0, 20, true, 0.8);
    for (int i = 1; i < 40; ++i) sample(*m, 1.5 * i, 0.5 * i, 14, false, 0.8);
  }
  for (int i = 0; i < a.tips->bristleCount; ++i) {
    double ta[4], tb[4];
    a.GetInterpolatedSpineTipPos(i, ta);
    b.GetInterpolatedSpineTipPos(i, tb);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ta[k], tb[k]);
  }
}

}  // namespace
