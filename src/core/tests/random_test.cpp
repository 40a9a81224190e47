#include "core/random.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/ticks.h"

namespace {

int32_t g_ticks = 0;
int32_t fake_ticks() { return g_ticks; }

// Pins the tick count and forgets earlier seeding, so each test sees first-use behaviour.
class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTickCountSource(&fake_ticks);
    random_testing::forget_seeding();
  }
  void TearDown() override {
    SetTickCountSource(nullptr);
    random_testing::forget_seeding();
  }
};

TEST_F(RandomTest, SchrageStepMatchesKnownValues) {
  struct Case { int32_t from, to; };
  const Case cases[] = {
      {1, 16807},
      {127773, 2147480811},  // t = -2,836 wraps by the modulus
      {19088743, 849440198},
      {849440198, 70122530},
      {70122530, 1728323154},
      {0, 2147483647},           // zero is not a fixed point of the step...
      {2147483647, 2147483647},  // ...but the modulus is
  };
  for (const auto& c : cases) EXPECT_EQ(park_miller_step(c.from), c.to) << c.from;
}

TEST_F(RandomTest, MinimalStandardTenThousandthValue) {
  int32_t s = 1;
  for (int i = 0; i < 10000; ++i) s = park_miller_step(s);
  EXPECT_EQ(s, 1043618065);
}

TEST_F(RandomTest, StepStaysInRangeForAnySignedState) {
  for (int32_t s : {INT32_MIN, INT32_MIN + 1, -1, -5, -127773, 2147483646}) {
    const int32_t n = park_miller_step(s);
    EXPECT_GE(n, 1) << s;
    EXPECT_LE(n, 2147483647) << s;
  }
}

TEST_F(RandomTest, FixRandFromRepeatableSeed) {
  g_ticks = 5;
  (void)start_rnd();  // seed once so the assignment below is not overwritten
  for (int run = 0; run < 2; ++run) {
    seed = kDefaultRandomSeed;
    EXPECT_EQ(FixRand(), 25922);
    EXPECT_EQ(FixRand(), 2139);
    EXPECT_EQ(FixRand(), 52744);
    EXPECT_EQ(seed, 1728323154);
  }
}

TEST_F(RandomTest, ClassicSeedingOnFirstUse) {
  g_ticks = 0;  // only an exact zero is replaced
  EXPECT_EQ(start_rnd(), kDefaultRandomSeed);
  EXPECT_EQ(start_rnd(), kDefaultRandomSeed);  // no step in between
  rnd();
  EXPECT_EQ(seed, 849440198);

  random_testing::forget_seeding();
  g_ticks = -7;  // negative tick counts are kept as they are
  EXPECT_EQ(start_rnd(), -7);
  rnd();
  EXPECT_EQ(seed, park_miller_step(-7));

  random_testing::forget_seeding();
  g_ticks = 1;
  EXPECT_EQ(FixRand(), 16807 >> 15);
  EXPECT_EQ(seed, 16807);
}

TEST_F(RandomTest, FixRandStaysWithinSixteenBits) {
  (void)start_rnd();
  seed = 2147483646;
  for (int i = 0; i < 5000; ++i) {
    const uint16_t v = FixRand();
    EXPECT_EQ(v, static_cast<uint16_t>(seed >> 15));
  }
}

TEST_F(RandomTest, EngineSeedingAndUrand) {
  g_ticks = -3;  // the engine replaces any tick count <= 0
  eng_rnd();
  EXPECT_EQ(eng_seed, 849440198);
  EXPECT_EQ(randfactor, 1.0f / 2147483648.0f);

  random_testing::forget_seeding();
  g_ticks = 1;
  EXPECT_DOUBLE_EQ(urand(), static_cast<double>(16807.0f * (1.0f / 2147483648.0f)));
  EXPECT_EQ(eng_seed, 16807);

  // The classic state is independent of the engine state.
  const int32_t classic = start_rnd();
  eng_rnd();
  EXPECT_EQ(start_rnd(), classic);
}

TEST_F(RandomTest, UrandReachesOneThroughSinglePrecision) {
  eng_rnd();  // seed
  // Find states whose successor is near the top and check the float rounding edge.
  struct Case { int32_t next; double expected; };
  const Case cases[] = {
      {2147483584, 1.0},            // rounds up to 2^31 in single precision
      {2147483647, 1.0},
      {2147483583, 2147483520.0 / 2147483648.0},  // the float just below
  };
  for (const auto& c : cases) {
    // Invert the step: the predecessor of n is n * 16807^-1 mod (2^31 - 1).
    // 16807^-1 mod m = 1,407,677,000.
    const int64_t prev = static_cast<int64_t>(c.next) * 1407677000 % 2147483647;
    eng_seed = static_cast<int32_t>(prev);
    ASSERT_EQ(park_miller_step(eng_seed), c.next);
    EXPECT_EQ(urand(), c.expected) << c.next;
  }
}

TEST_F(RandomTest, CRandomSeedsFromTicksAndFillsTable) {
  g_ticks = 0;
  CRandom a;
  CRandom b;
  b.Reset(kDefaultRandomSeed);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.table_index, 0);
  EXPECT_EQ(a.factor, 1.0f / 2147483648.0f);
  for (int i = 0; i < CRandom::kTableSize; ++i) {
    EXPECT_EQ(a.table[i], b.table[i]);
    EXPECT_GT(a.table[i], -0.3334f);
    EXPECT_LT(a.table[i], 0.3334f);
  }
  // The first entry follows the exact single-then-double formula.
  const float unit = 849440198.0f * (1.0f / 2147483648.0f);
  EXPECT_EQ(a.table[0], static_cast<float>(static_cast<double>(unit) * 0.6666667 - 0.3333333));

  int32_t s = kDefaultRandomSeed;
  for (int i = 0; i < CRandom::kTableSize; ++i) s = park_miller_step(s);
  EXPECT_EQ(a.state, s);
  EXPECT_EQ(a.Random(), park_miller_step(s));
}

TEST_F(RandomTest, CRandomSeedRules) {
  g_ticks = 100;
  CRandom r;
  for (int bad : {0, -5}) {
    r.SetSeed(bad);
    EXPECT_EQ(r.state, kDefaultRandomSeed);
  }
  r.SetSeed(1);
  EXPECT_EQ(r.Random(), 16807);

  // Reset(0) starts from 0 itself and then sticks at the modulus.
  r.table_index = 17;
  r.Reset(0);
  EXPECT_EQ(r.state, 2147483647);
  EXPECT_EQ(r.table_index, 0);
  for (int i = 1; i < CRandom::kTableSize; ++i) EXPECT_EQ(r.table[i], r.table[0]);

  // Same seed, same table; Reset through the interface.
  CRandom x, y;
  IRandomInitializer& ix = x;
  ix.Reset(42);
  y.Reset(42);
  EXPECT_EQ(x.state, y.state);
  EXPECT_EQ(0, std::memcmp(x.table, y.table, sizeof x.table));
}

}  // namespace
