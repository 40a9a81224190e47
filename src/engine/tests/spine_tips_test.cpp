#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/bristle_set.h"
#include "engine/spine_tips.h"
#include "engine_test_host.h"

namespace {

constexpr double kTipsPi = std::numbers::pi;
constexpr double kCorners[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, 0}};

TEST(SpineProfile, FactorsByType) {
  struct Case {
    int type;
    double strength, distance, expected;
  };
  const Case cases[] = {
      {1, 0.5, 1.0, 0.5},  {1, 1.0, 0.5, 0.25}, {2, 1.0, 0.5, 0.5}, {3, 0.5, 0.0, 1.0},
      {4, 1.0, 0.5, 0.75}, {8, 1.0, 0.9, 0.64}, {8, 1.0, 0.5, 1.0}, {5, 0.7, 0.3, 1.0},
      {10, 1.0, 0.95, std::sin(10 * kTipsPi * 0.05)},
      {9, 1.0, 0.95, std::sin(10 * kTipsPi * 0.05) * 0.05},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GetSpineNormalizedLength(c.type, c.strength, c.distance), c.expected, 1e-12) << c.type;
}

TEST(WeightsGrid, LooksUpAndBlendsEntries) {
  double w[5];
  glbDeformableMedia.GetWeights(0, 0, w);
  EXPECT_EQ(std::vector<double>(w, w + 5), (std::vector<double>{0, 0, 0, 0, 1}));
  glbDeformableMedia.GetWeights(-1, -1, w);
  EXPECT_EQ(std::memcmp(w, CWeightsGrid::m_dWeights[0], sizeof(w)), 0);
  glbDeformableMedia.GetWeights(1, 1, w);  // clamped to the last cell with full weight
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(w[k], CWeightsGrid::m_dWeights[399][k]);
  // Halfway between two nodes is the mean of the two entries.
  glbDeformableMedia.GetWeights(-0.95, -1, w);
  for (int k = 0; k < 5; ++k)
    EXPECT_NEAR(w[k], 0.5 * (CWeightsGrid::m_dWeights[0][k] + CWeightsGrid::m_dWeights[20][k]), 1e-15);
}

TEST(WeightsGrid, EntriesSumToOneAndReproduceTheirNode) {
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const double* w = CWeightsGrid::m_dWeights[20 * i + j];
      double sum = 0, x = 0, y = 0;
      for (int k = 0; k < 5; ++k) sum += w[k], x += w[k] * kCorners[k][0], y += w[k] * kCorners[k][1];
      EXPECT_NEAR(sum, 1.0, 3e-8);
      EXPECT_NEAR(x, i / 10.0 - 1, 0.01);
      EXPECT_NEAR(y, j / 10.0 - 1, 0.01);
    }
  // A node near a corner leans on that corner.
  EXPECT_GT(CWeightsGrid::m_dWeights[0][0], 0.99);
  EXPECT_GT(CWeightsGrid::m_dWeights[399][2], 0.91);
}

TEST(WeightsGrid, RecomputesTheStoredTable) {
  std::vector<double> stored(&CWeightsGrid::m_dWeights[0][0], &CWeightsGrid::m_dWeights[0][0] + 2000);
  CWeightsGrid grid;
  grid.Initialize();
  double worst = 0;
  for (int e = 0; e < 2000; ++e) worst = std::fmax(worst, std::fabs((&CWeightsGrid::m_dWeights[0][0])[e] - stored[e]));
  std::memcpy(CWeightsGrid::m_dWeights, stored.data(), stored.size() * sizeof(double));
  EXPECT_LE(worst, 5.1e-9);  // the table keeps eight decimals
}

TEST(WeightsGrid, SerializesAsNestedBraces) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessary-weights-grid";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "weightsgrid.txt").string();
  ASSERT_TRUE(glbDeformableMedia.SerializeTo(path.c_str()));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_EQ(s.rfind("{\n{ { 0.99463685, 0.00099383,", 0), 0u);
  EXPECT_EQ(s.substr(s.size() - 7), " }\n }\n}");
  const std::regex number("-?[0-9]+\\.[0-9]{8}");
  EXPECT_EQ(std::distance(std::sregex_iterator(s.begin(), s.end(), number), std::sregex_iterator()), 2000);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_FALSE(glbDeformableMedia.SerializeTo((folder / "missing" / "weightsgrid.txt").string().c_str()));
  std::filesystem::remove_all(folder);
}

class SpineTipsTest : public engine_test::EngineTest {
 protected:
  static constexpr int kJoints = 3;
  static constexpr double kHalfWidth = 10 * 1.4142135623730951;
  CSpine keys[5];
  std::vector<TBristlePoint> bristles;

  void SetUp() override {
    EngineTest::SetUp();
    double t = 0;
    for (int i = 0; i < 4; ++i) {
      t += 6.283185307179586 / 4;
      keys[i].Initialize(kHalfWidth, kHalfWidth * glbFastTrig.Cos(t), kHalfWidth * glbFastTrig.Sin(t), kJoints, 30, 1,
                         kTipsPi / 2, 0.5, 0.5, 5);
    }
    keys[4].Initialize(kHalfWidth, 0, 0, kJoints, 30, 1, kTipsPi / 2, 0.5, 0.5, 5);
    for (double x : {0.0, 4.0, -6.0})
      for (double y : {0.0, 5.0}) {
        TBristlePoint b{};
        b.offset_x = static_cast<float>(x);
        b.offset_y = static_cast<float>(y);
        bristles.push_back(b);
      }
  }
  // Poses the key spines at a head position with the centre spine bent aside.
  void pose_keys(double z) {
    keys[4].joints[1].rotY = 0.6;
    double offset[4] = {3, 2, z, 1};
    Transform4 m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (CSpine& k : keys) k.Update(offset, m, false);
  }
};

TEST_F(SpineTipsTest, BristlesTakeProfilesAnglesAndWeightsFromTheirRoots) {
  CInterpolatedSpineTips tips;
  tips.Initialize(static_cast<int>(bristles.size()), bristles.data(), kHalfWidth, 30, 0.5, 1.0, 1.0, 5, kJoints, keys,
                  5, 1);
  ASSERT_EQ(tips.bristleCount, 6);
  const CInterpolatedSpine& centre = tips.bristleSpines[0];
  EXPECT_DOUBLE_EQ(centre.joints[0].rotX, kTipsPi / 2);
  EXPECT_DOUBLE_EQ(centre.profile, GetSpineNormalizedLength(1, 1.0, 0.0));
  EXPECT_EQ(std::vector<double>(tips.weights, tips.weights + 5), (std::vector<double>{0, 0, 0, 0, 1}));
  // The bristle at (4, 5): distance 0.64 of the radius, fanned out in proportion.
  const double C = std::hypot(4.0, 5.0) / 10.0;
  const CInterpolatedSpine& off = tips.bristleSpines[3];
  EXPECT_NEAR(off.joints[0].rotX, kTipsPi / 2 - C * 0.5 * kTipsPi / 2, 1e-9);
  EXPECT_NEAR(off.profile, (1 - C) * (1 - C), 1e-7);
  double expected[5];
  const double r = kHalfWidth / 1.4142135623730951;
  glbDeformableMedia.GetWeights(4 / r, 5 / r, expected);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(tips.weights[3 * 5 + k], expected[k]);
}

TEST_F(SpineTipsTest, FlatBrushesSquashAcrossTheFerrule) {
  CInterpolatedSpineTips round, flat;
  round.Initialize(static_cast<int>(bristles.size()), bristles.data(), kHalfWidth, 30, 0, 0.5, 1, 5, kJoints, keys, 5, 1);
  flat.Initialize(static_cast<int>(bristles.size()), bristles.data(), kHalfWidth, 30, 0, 0.5, 1, 5, kJoints, keys, 6, 1);
  EXPECT_DOUBLE_EQ(round.bristleSpines[1].rootY, 5 * 0.5);
  EXPECT_DOUBLE_EQ(flat.bristleSpines[1].rootY, 5 * 0.3);  // at x = 0 the ferrule keeps 0.3
  // Near the side the flat layout's height is rounded off by roundness.
  const double r = 10, q = 6.0 / r, n = 0.3 / std::sqrt(1 - q * q);
  EXPECT_NEAR(flat.bristleSpines[5].rootY, 5 * n, 1e-6);  // |x| = 6 is inside (1 - 0.15) r
}

TEST_F(SpineTipsTest, FollowsTheKeySpinesAndDampsTheTips) {
  CInterpolatedSpineTips tips;
  tips.Initialize(static_cast<int>(bristles.size()), bristles.data(), kHalfWidth, 30, 0.2, 1, 1, 5, kJoints, keys, 5, 1);
  pose_keys(12);
  tips.Update(5, keys, 1.0);
  // The centre bristle is the centre spine, joint for joint.
  for (int j = 0; j < kJoints; ++j)
    for (int a = 0; a < 4; ++a) EXPECT_DOUBLE_EQ(tips.bristleSpines[0].joints[j].position[a], keys[4].joints[j].position[a]);
  // Every bristle's joint is the weighted sum of the key joints.
  for (int i = 1; i < tips.bristleCount; ++i) {
    double p[4] = {};
    for (int k = 0; k < 5; ++k)
      for (int a = 0; a < 4; ++a) p[a] += tips.weights[i * 5 + k] * keys[k].joints[1].position[a];
    for (int a = 0; a < 4; ++a) EXPECT_DOUBLE_EQ(tips.bristleSpines[i].joints[1].position[a], p[a]);
  }
  std::vector<std::array<double, 3>> undamped;
  for (int i = 0; i < tips.bristleCount; ++i) {
    const double* t = tips.bristleSpines[i].joints[kJoints - 1].position;
    undamped.push_back({t[0], t[1], t[2]});
  }
  tips.ApplyDamping(0.5);
  const double* c = keys[4].joints[kJoints - 1].position;
  for (int i = 0; i < tips.bristleCount; ++i) {
    const double* t = tips.bristleSpines[i].joints[kJoints - 1].position;
    EXPECT_NEAR(t[0], c[0] + 0.5 * (undamped[i][0] - c[0]), 1e-12);
    EXPECT_NEAR(t[1], c[1] + 0.5 * (undamped[i][1] - c[1]), 1e-12);
    EXPECT_EQ(t[2], undamped[i][2]);
  }
  tips.ApplyDamping(0.0);
  EXPECT_EQ(tips.bristleSpines[3].joints[kJoints - 1].position[0], c[0]);
}

}  // namespace
