#include "host/fixed_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FixedMath, RatioRoundsAndSaturates) {
  struct Case { short n, d; Fixed expected; };
  const Case cases[] = {
      {1, 3, 21845},        // 0.3333 rounds down
      {2, 3, 43691},        // 0.6667 rounds up
      {1, 100, 655},
      {1, 10, 6554},
      {-1, 2, -32768},
      {32767, 1, 32767 * 65536},
      {-32768, -1, 0x7FFFFFFF},  // 32,768 does not fit: saturates
      {5, 0, 0x7FFFFFFF},        // division by zero saturates by the numerator's sign
      {0, 0, 0x7FFFFFFF},
      {-5, 0, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(FixRatio(c.n, c.d), c.expected) << c.n << "/" << c.d;
}

TEST(FixedMath, CosineAndSineExactPoints) {
  EXPECT_EQ(FracCos(0), 0x40000000);
  EXPECT_EQ(FracSin(0), 0);
  // A quarter turn in 16.16 (102,944) is slightly above pi/2: cosine just below zero.
  EXPECT_EQ(FracCos(102944), static_cast<Fract>(std::nearbyint(std::cos(102944 / 65536.0) * 1073741824.0)));
  EXPECT_LT(FracCos(102944), 0);
  EXPECT_NEAR(FracSin(102944), 0x40000000, 1);
  EXPECT_EQ(FracCos(-51472), FracCos(51472));
  EXPECT_EQ(FracSin(-51472), -FracSin(51472));
  EXPECT_EQ(FracSin(51472), static_cast<Fract>(std::nearbyint(std::sin(51472 / 65536.0) * 1073741824.0)));
}

TEST(FixedMath, ArctangentQuadrants) {
  struct Case { int32_t x, y; Fixed expected; };
  const Case cases[] = {
      {0x10000, 0, 0},
      {0x10000, 0x10000, 51472},   // pi/4
      {0, 0x10000, 102944},        // pi/2
      {-0x10000, 0, 205887},       // pi (205,887.4 rounds down)
      {0, -0x10000, -102944},
      {-0x10000, -0x10000, -154416},
      {0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FixATan2(c.x, c.y), c.expected) << c.x << "," << c.y;
}

}  // namespace
