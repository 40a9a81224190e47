#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/bristle_spine.h"
#include "engine_test_host.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Transform4 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

class SpineTest : public engine_test::EngineTest {
 protected:
  // A round-brush spine of three joints hanging from the brush centre.
  void make_centre(CSpine& s, double totalLength = 12.0, double rigidity = 0.5) {
    s.Initialize(14.0, 0.0, 0.0, 3, totalLength, 1.0, kPi / 2, rigidity, 0.5, 5);
  }
  static void pose(CSpine& s, double z, bool solve) {
    double offset[4] = {0, 0, z, 1};
    Transform4 m;
    std::memcpy(m, kIdentity, sizeof(m));
    s.Update(offset, m, solve);
  }
  static double lowest(const CSpine& s) {
    double h = s.joints[0].position[2];
    for (int j = 1; j < s.jointCount; ++j) h = std::fmin(h, s.joints[j].position[2]);
    return h;
  }
};

TEST(SpineTrig, WrapsAndLooksUp) {
  EXPECT_EQ(CFastTrigLUT::Wrap(kSpineTurn), 0.0);
  EXPECT_DOUBLE_EQ(CFastTrigLUT::Wrap(-0.5), kSpineTurn - 0.5);
  EXPECT_EQ(glbFastTrig.Cos(0.0), 1.0);
  EXPECT_DOUBLE_EQ(glbFastTrig.scale, 10430.219195527356);
  for (double a : {0.3, 1.7, 3.0, -2.2, 40.0})
    EXPECT_NEAR(glbFastTrig.Sin(a), std::sin(a), 1e-4) << a;
  // Wild angles neither stall nor read outside the table.
  EXPECT_TRUE(std::isfinite(glbFastTrig.Cos(1e300)));
  EXPECT_EQ(glbFastTrig.Cos(NAN), 1.0);
}

TEST(SpineTrig, JointTransformsComposeTranslationThenRotations) {
  Transform4 t;
  CJoint::GetTransfo(t, 10, 0, 0, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t[r][c], r == 3 && c == 2 ? 10.0 : kIdentity[r][c]);
  // A quarter turn about x takes the segment's end from +z to -y.
  CJoint::GetTransfo(t, 5, kPi / 2, 0, 0);
  EXPECT_NEAR(t[3][0], 0.0, 1e-9);
  EXPECT_NEAR(t[3][1], -5.0, 1e-3);
  EXPECT_NEAR(t[3][2], 0.0, 1e-3);
  // The whole transform is the product of its parts.
  Transform4 whole, part;
  CJoint::GetTransfo(whole, 3, 0.4, 1.1, -0.7);
  CJoint::GetTransfo(t, 3, 0.4, 0, 0);
  CJoint::GetTransfo(part, 0, 0, 1.1, 0);
  CJoint::MultTransfo(t, part);
  CJoint::GetTransfo(part, 0, 0, 0, -0.7);
  CJoint::MultTransfo(t, part);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(whole[r][c], t[r][c], 1e-12);
  double v[] = {3, 4};
  EXPECT_EQ(CJoint::Norm(2, v), 5.0);
  EXPECT_EQ(CJoint::Norm(0, v), 0.0);
}

TEST_F(SpineTest, SetsUpLengthsStiffnessAndRoot) {
  CSpine s;
  make_centre(s, 12.0, 0.0);
  ASSERT_EQ(s.jointCount, 3);
  const double lengths[] = {6, 4, 2}, stiffness[] = {10, 20.0 / 3, 10.0 / 3};
  for (int j = 0; j < 3; ++j) {
    EXPECT_DOUBLE_EQ(s.joints[j].length, lengths[j]);
    EXPECT_DOUBLE_EQ(s.joints[j].stiffness, stiffness[j]);
  }
  EXPECT_DOUBLE_EQ(s.joints[0].rotX, kPi / 2);
  EXPECT_EQ(s.joints[1].restRotX, 0.0);
  EXPECT_DOUBLE_EQ(s.frictionCoefficient, 0.75 * 0.05);

  CSpine rim;
  rim.Initialize(10, -3, 4, 2, 8, 1, 1.0, 1.0, 0, 5);
  EXPECT_DOUBLE_EQ(rim.length, 5.0);
  EXPECT_DOUBLE_EQ(rim.rotZ, std::atan(4.0 / -3.0) + kPi);
  EXPECT_DOUBLE_EQ(rim.joints[1].stiffness, 10.0 * 1 / 2 * std::pow(5.0, -1.0));

  // A knife's root stands across the blade and its joints shorten towards the blade's ends.
  CSpine knife;
  knife.Initialize(10, -5.5, 0, 3, 12, 1, 0, 0.5, 0.5, 16);
  EXPECT_DOUBLE_EQ(knife.length, -5.5);
  EXPECT_DOUBLE_EQ(knife.rotX, kPi / 4);
  EXPECT_DOUBLE_EQ(knife.rotZ, -kPi / 2);
  EXPECT_DOUBLE_EQ(knife.joints[0].length, 6 * 0.5);
  EXPECT_DOUBLE_EQ(knife.joints[0].rotX, 3 * kPi / 4);
}

TEST_F(SpineTest, SolvingPeriodFollowsRadiusAndBoost) {
  struct Case {
    float radius, boost;
    int period;
  };
  const Case cases[] = {{10, 0, 25}, {100, 0, 100}, {100, 1, 20}, {10, 1, 5}, {60, 0.5, 36}};
  for (const Case& c : cases) {
    host.bdef.radius = c.radius;
    host.bdef.boost = c.boost;
    CSpine s;
    make_centre(s);
    EXPECT_EQ(s.solvePeriod, c.period) << c.radius << " " << c.boost;
  }
}

TEST_F(SpineTest, HangsStraightWithoutLoad) {
  CSpine s;
  make_centre(s);
  for (int i = 0; i < 3; ++i) pose(s, 20.0, true);
  // Straight down from the head, and no angle moved.
  EXPECT_NEAR(s.joints[2].position[2], 20.0 - 12.0, 1e-3);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(std::hypot(s.joints[j].position[0], s.joints[j].position[1]), 0.0, 0.01);
    EXPECT_EQ(s.joints[j].rotX, s.joints[j].restRotX);
    EXPECT_EQ(s.joints[j].rotY, s.joints[j].restRotY);
  }
}

TEST_F(SpineTest, BendsUnderPressureTowardsTheCanvas) {
  // A rim bristle of a fanned brush, pressed to half its length into the canvas.
  CSpine s;
  s.Initialize(14.0, 10.0, 0.0, 3, 12.0, 1.0, 0.8 * kPi / 2, 0.5, 0.5, 5);
  s.solvePeriod = 0;  // solve on every update
  pose(s, 6.0, false);
  const double unsolved = lowest(s);
  const double reach = std::hypot(s.joints[2].position[0], s.joints[2].position[1]);
  EXPECT_LT(unsolved, -5.0);
  pose(s, 6.0, true);
  double previous = lowest(s);
  // The solve's own answer keeps every joint on or above the canvas...
  double c[3], energy = 0;
  s.ObjectiveFunction(energy, c, s.variables);
  for (double v : c) EXPECT_LE(v, 1e-3);
  EXPECT_GT(energy, 0.0);
  // ...and the angles ease towards it, so the bristle rises steadily onto the canvas and spreads
  // outwards as it bends. (Evaluating the answer posed the joints there; re-pose them.)
  EXPECT_GT(previous, unsolved);
  for (int i = 0; i < 30; ++i) {
    pose(s, 6.0, true);
    EXPECT_GE(lowest(s), previous - 1e-3) << i;
    previous = lowest(s);
  }
  EXPECT_GT(lowest(s), -0.05);
  EXPECT_GT(std::hypot(s.joints[2].position[0], s.joints[2].position[1]), reach + 3.0);
}

TEST_F(SpineTest, SolvesOncePerCycleAndKeepsAnglesOnFailure) {
  CSpine s;
  make_centre(s);
  ASSERT_EQ(s.solvePeriod, 25);
  // Updates 1, 27, 53 solve: the counter is back at 1 right after each.
  int solved_at[3], found = 0;
  for (int update = 1; update <= 60 && found < 3; ++update) {
    const int before = s.solveCounter;
    pose(s, 20.0, true);
    if (before == 0) solved_at[found++] = update;
  }
  ASSERT_EQ(found, 3);
  EXPECT_EQ(solved_at[0], 1);
  EXPECT_EQ(solved_at[1], 27);
  EXPECT_EQ(solved_at[2], 53);

  // A head at no finite height cannot be solved: the angles stay, the cycle still moves.
  CSpine broken;
  make_centre(broken);
  double angles[3];
  for (int j = 0; j < 3; ++j) angles[j] = broken.joints[j].rotX;
  pose(broken, NAN, true);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(broken.joints[j].rotX, angles[j]);
  EXPECT_EQ(broken.solveCounter, 1);
}

TEST_F(SpineTest, RepeatsExactly) {
  CSpine a, b;
  make_centre(a);
  make_centre(b);
  a.solvePeriod = b.solvePeriod = 2;
  for (int i = 0; i < 12; ++i) {
    const double z = 10.0 - 0.5 * i;
    double offset[4] = {1.5 * i, 0.5 * i, z, 1};
    Transform4 m;
    std::memcpy(m, kIdentity, sizeof(m));
    a.Update(offset, m, true);
    b.Update(offset, m, true);
  }
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.joints[j].position[k], b.joints[j].position[k]);
}

TEST_F(SpineTest, FrictionOnlyDragsGroundedJoints) {
  CSpine one;
  one.Initialize(14, 0, 0, 1, 10, 1, kPi / 2, 0.5, 0.5, 5);
  double e = -1;
  one.FrictionEnergy(one.variables, e);
  EXPECT_EQ(e, 0.0);

  CSpine s;
  make_centre(s);
  s.joints[1].rotX = 0.5;  // a bent joint
  s.joints[1].previousPosition[2] = 0.0;
  s.joints[0].previousPosition[0] = -3.0;  // segment lies flat along x
  s.joints[1].position[0] = 2.0;           // and the joint slid by 2
  s.FrictionEnergy(s.variables, e);
  EXPECT_GT(e, 0.0);
  s.joints[1].previousPosition[2] = 0.01;  // lifted: no drag
  s.joints[2].previousPosition[2] = 5.0;
  s.FrictionEnergy(s.variables, e);
  EXPECT_EQ(e, 0.0);
}

}  // namespace
