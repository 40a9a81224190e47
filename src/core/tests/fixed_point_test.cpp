#include "core/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/memory.h"

namespace {

TEST(FixedConversion, RoundingConversionTiesToEvenAndWraps) {
  struct Case { double v; int32_t expected; };
  const Case cases[] = {
      {1.0, 0x10000},
      {0.6, 0x999A},
      {0.8, 0xCCCD},
      {-1.5, -0x18000},
      {0.5 / 65536.0, 0},         // tie to even: 0.5 unit -> 0
      {1.5 / 65536.0, 2},         // 1.5 units -> 2
      {2.5 / 65536.0, 2},         // 2.5 units -> 2
      {-0.5 / 65536.0, 0},
      {-1.5 / 65536.0, -2},
      {32768.0, INT32_MIN},        // wraps modulo 2^32 rather than saturating
      {32769.0, static_cast<int32_t>(0x80010000u)},
      {-32769.0, 0x7FFF0000},
      {65536.0, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_from_double(c.v), c.expected) << c.v;
}

TEST(FixedConversion, TruncatingProductAndConversion) {
  EXPECT_EQ(fixed_mul(0x30000, 0x8000), 0x18000);
  EXPECT_EQ(fixed_mul(3, 0x8000), 1);     // 1.5 truncates to 1
  EXPECT_EQ(fixed_mul(-3, 0x8000), -1);   // toward zero
  EXPECT_EQ(fixed_mul(0x7FFFFFFF, 0x7FFFFFFF), INT32_MIN);  // out of range
  EXPECT_EQ(trunc_to_int(2147483647.9), 2147483647);
  EXPECT_EQ(trunc_to_int(-2147483648.9), INT32_MIN);
  EXPECT_EQ(trunc_to_int(2147483648.0), INT32_MIN);
  EXPECT_EQ(trunc_to_int(std::nan("")), INT32_MIN);
}

// Each rounding rule on the values where the rules part ways, and the range ends: nothing out of
// range or NaN may reach an undefined cast.
TEST(FixedConversion, SaturatingFixedRoundsByRuleAndSaturates) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double unit = 1.0 / 65536.0;
  struct Case { double v; int32_t toward_zero, half_up_toward_zero, half_up, half_away; };
  const Case cases[] = {
      {1.0, 0x10000, 0x10000, 0x10000, 0x10000},
      {0.5 * unit, 0, 1, 1, 1},
      {-0.5 * unit, 0, 0, 0, -1},
      {-1.25 * unit, -1, 0, -1, -1},          // the engine's rule pulls negatives toward zero
      {-1.5 * unit, -1, -1, -1, -2},
      {-3.0, -0x30000, -0x2FFFF, -0x30000, -0x30000},  // ... by one unit even when exact
      {-0.25, -0x4000, -0x3FFF, -0x4000, -0x4000},
      {32767.99998, 0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {32768.0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {1e30, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {-32768.0, INT32_MIN, INT32_MIN + 1, INT32_MIN, INT32_MIN},
      {-1e30, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {inf, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {-inf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {nan, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_fixed(c.v, Rounding::kTowardZero), c.toward_zero) << c.v;
    EXPECT_EQ(saturating_fixed(c.v, Rounding::kHalfUpTowardZero), c.half_up_toward_zero) << c.v;
    EXPECT_EQ(saturating_fixed(c.v, Rounding::kHalfUp), c.half_up) << c.v;
    EXPECT_EQ(saturating_fixed(c.v, Rounding::kHalfAway), c.half_away) << c.v;
  }
  // The unscaled form is the same rule: a log of 0 or a huge product stays defined.
  EXPECT_EQ(saturating_round(std::log(0.0) * 65536.0, Rounding::kHalfUpTowardZero), INT32_MIN);
  EXPECT_EQ(saturating_round(2147483646.7, Rounding::kHalfUp), INT32_MAX);
  EXPECT_EQ(saturating_round(-7.5, Rounding::kHalfAway), -8);
}

// Values from outside: what 16.16 cannot hold is refused and the output left alone; the ends of
// the range are accepted.
TEST(FixedConversion, CheckedFixedRefusesWhatDoesNotFit) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  int32_t out = 12345;
  for (double bad : {1e30, -1e30, 32768.0, -32768.00001, inf, -inf, std::nan("")}) {
    EXPECT_FALSE(checked_fixed(bad, Rounding::kHalfUp, &out)) << bad;
    EXPECT_EQ(out, 12345);
  }
  ASSERT_TRUE(checked_fixed(-32768.0, Rounding::kHalfUp, &out));
  EXPECT_EQ(out, INT32_MIN);
  ASSERT_TRUE(checked_fixed(32767.99999, Rounding::kHalfUp, &out));
  EXPECT_EQ(out, INT32_MAX);
  ASSERT_TRUE(checked_fixed(-0.25, Rounding::kHalfUp, &out));
  EXPECT_EQ(out, -0x4000);
  EXPECT_FALSE(checked_fixed(32767.999995, Rounding::kHalfUp, &out));  // rounds up past the top
}

TEST(FixedRatio, DivisionAndFractions) {
  EXPECT_EQ(ZFixDiv(0x10000, 0x20000), 0x8000);
  EXPECT_EQ(ZFixDiv(5, 0), 0);
  EXPECT_EQ(ZFixDiv(1, 2), 0x8000);
  EXPECT_EQ(ZFixDiv(0x10000, 0x30000), 21845);
  EXPECT_EQ(ZFixRatio(1, 3), 21845);
  EXPECT_EQ(ZFixRatio(-1, 3), -21845);
  EXPECT_EQ(ZFixRatio(7, 0), 0);
  EXPECT_EQ(ZFixRatio(-32768, -1), INT32_MIN);  // 32,768 wraps
  EXPECT_EQ(ZFracMul(0x40000000, 0x40000000), 0x40000000);
  EXPECT_EQ(ZFracMul(0x20000000, -0x20000000), -0x10000000);
  EXPECT_EQ(ZFracMul(3, -0x20000000), -1);  // -1.5 truncates toward zero
  EXPECT_EQ(ZFracMul(INT32_MIN, INT32_MIN), INT32_MIN);  // 4.0 does not fit
  EXPECT_EQ(ZFracDiv(1, 2), 0x20000000);
  EXPECT_EQ(ZFracDiv(-1, 3), -357913941);
  EXPECT_EQ(ZFracDiv(5, 0), INT32_MIN);
  EXPECT_EQ(ZFracDiv(2, 1), INT32_MIN);  // 2.0 is outside 2.30
  EXPECT_EQ(ZFracSqrt(0x40000000), 0x40000000);
  EXPECT_EQ(ZFracSqrt(0x10000000), 0x20000000);
  EXPECT_EQ(ZFracSqrt(0), 0);
  EXPECT_EQ(ZFracSqrt(-1), INT32_MIN);  // read as 2^32 - 1: the root 2.0 does not fit
}

TEST(FixedTranscendental, SaturatingResults) {
  struct Case { const char* what; Fixed got, expected; };
  const Case cases[] = {
      {"pow(20)", FixedPower(20, 0x10000), 0},
      {"pow(-1)", FixedPower(-0x10000, 0x20000), 0},
      {"pow(2,2)", FixedPower(0x20000, 0x20000), 0x40000},
      {"pow(4,0.5)", FixedPower(0x40000, 0x8000), 0x20000},
      {"pow(256,2)", FixedPower(0x1000000, 0x20000), 0x7FFFFFFF},
      {"exp(0)", FixExp(0), 0x10000},
      {"exp(1)", FixExp(0x10000), 178145},
      {"exp(11)", FixExp(0xB0000), 0x7FFFFFFF},
      {"exp(-20)", FixExp(-20 * 0x10000), 0},
      {"log(1)", FixLog(0x10000), 0},
      {"log(0)", FixLog(0), INT32_MIN},
      {"log(-1)", FixLog(-1), INT32_MIN},
      {"log(e)", FixLog(178145), 0x10000},
      {"log(2)", FixLog(0x20000), 45426},
      // Negative results are truncated after adding 0.5, i.e. toward zero.
      {"log(0.5)", FixLog(0x8000), -45425},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(FixedLength, VectorLength) {
  struct Case { int32_t x, y, expected; };
  const Case cases[] = {
      {3, 4, 4},  // smaller component below 8 gives the larger one
      {0x30000, 0x40000, 0x50000},
      {-0x30000, 0x40000, 0x50000},
      {0x40000, -0x30000, 0x50000},
      {0x10000, 0x10000, 92681},  // sqrt(2) in 16.16, truncated
      {0, 0, 0},
      {INT32_MIN, 5, 5},          // |INT32_MIN| stays negative and loses the comparison
  };
  for (const auto& c : cases) EXPECT_EQ(FixedVectorLength(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(FixedLength, QuickLength) {
  EXPECT_EQ(quick_length(5, 0), 0x50000);
  EXPECT_EQ(quick_length(0, 0), 0);
  for (short s : {1, 7, 100, 3000}) {
    EXPECT_EQ(quick_length(s, 0), s * 0x10000);
    EXPECT_EQ(quick_length(0, s), s * 0x10000);
  }
  EXPECT_EQ(quick_length(3, 4), quick_length(-3, 4));
  EXPECT_EQ(quick_length(3, 4), quick_length(3, -4));
  EXPECT_EQ(quick_length(3, 4), quick_length(-4, -3));
  // Two table reads and a multiply: close to the true length over the whole range.
  for (int dx = -200; dx <= 200; dx += 7)
    for (int dy = -200; dy <= 200; dy += 11) {
      const double truth = std::hypot(dx, dy) * 65536.0;
      EXPECT_NEAR(quick_length(static_cast<short>(dx), static_cast<short>(dy)), truth,
                  truth * 4e-4 + 2) << dx << "," << dy;
    }
  // The most negative short does not index outside the tables.
  EXPECT_EQ(quick_length(-32768, 0), INT32_MIN);  // 32,768.0 wraps in 16.16
  EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(quick_length(-32768, -32768))),
              std::hypot(32768.0, 32768.0) * 65536.0, 65536.0 * 10);
}

std::vector<std::size_t> g_requests;
bool record_request(std::size_t bytes) {
  g_requests.push_back(bytes);
  return false;
}
bool fail_secant_table(std::size_t bytes) { return bytes == 16386; }

TEST(FixedLength, QuickLengthTablesRetryAfterFailedAllocation) {
  fixed_point_testing::forget_quick_length_tables();
  FailNextAllocations(1);  // the arctangent table
  EXPECT_EQ(quick_length(5, 0), 0);
  const AllocationFailureHook previous = SetAllocationFailureHook(&fail_secant_table);
  EXPECT_EQ(quick_length(5, 0), 0);  // the arctangent table is kept, the secant table fails
  SetAllocationFailureHook(&record_request);
  g_requests.clear();
  EXPECT_EQ(quick_length(5, 0), 0x50000);
  EXPECT_EQ(g_requests, std::vector<std::size_t>{16386});  // only the missing table
  g_requests.clear();
  fixed_point_testing::forget_quick_length_tables();
  EXPECT_EQ(quick_length(3, 4), quick_length(4, 3));
  EXPECT_EQ(g_requests, (std::vector<std::size_t>{8194, 16386}));  // built once, both sizes
  SetAllocationFailureHook(previous);
}

TEST(FixedLength, IntegerSquareRoot) {
  struct Case { int32_t x, expected; };
  const Case cases[] = {
      {1, 1}, {2, 2}, {4, 2}, {16, 4}, {65536, 256}, {0, 0}, {-5, 0}, {INT32_MIN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(isqrt(c.x), c.expected) << c.x;
  // Exact or up to 2 more over the documented domain.
  for (int64_t x = 1; x < (int64_t{1} << 30); x = x * 3 / 2 + 1) {
    const int32_t r = isqrt(static_cast<int32_t>(x));
    const int64_t exact = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(x))));
    EXPECT_GE(r, exact) << x;
    EXPECT_LE(r, exact + 2) << x;
  }
  // Above the domain the result is meaningless but computed without faults.
  (void)isqrt(0x40000000);
  (void)isqrt(INT32_MAX);
}

TEST(FixedLength, SquareRootTables) {
  for (int k = 64; k < 256; ++k) {
    int e = static_cast<int>(16.0 * std::sqrt(k + 0.5));
    if (k == 97 || k == 102 || k == 142 || k == 145 || k == 192 || k == 199) ++e;
    EXPECT_EQ(k < 128 ? sqrtTBR[k - 64] : sqrtTBS[k - 128], e) << k;
  }
  EXPECT_EQ(sqrtTBR[0], 128);
  EXPECT_EQ(sqrtTBS[126], 255);
  EXPECT_EQ(sqrtTBS[127], 255);
}

TEST(FixedLength, FastRealRoots) {
  EXPECT_EQ(sqrt_(1e-39), 0.0);
  EXPECT_EQ(sqrt_(0.0), 0.0);
  EXPECT_EQ(sqrt_(-4.0), 0.0);
  for (double x : {4.0, 2.0, 1e-30, 0.001, 1.0, 12345.678, 9.2e18, 1e37, 1e100}) {
    EXPECT_NEAR(sqrt_(x), std::sqrt(x), std::sqrt(x) * 1e-14) << x;
  }
  EXPECT_NEAR(sqrt_(4.0), 2.0, 1e-15);
  for (double x : {4.0, 0.25, 3.0, 1e10}) {
    EXPECT_NEAR(sqrtinv_(x, 0.0, 0.5f, 3.0f), 1.0 / std::sqrt(x), 1e-14 / std::sqrt(x)) << x;
    EXPECT_NEAR(fsqrtrecip(x, 0.5f, 3.0f), 1.0 / std::sqrt(x), 1e-6 / std::sqrt(x)) << x;
  }
  EXPECT_NEAR(fsqrtrecip(4.0, 0.5f, 3.0f), 0.5, 1e-6);
  // The single-precision step squares g first (three * g^2, not (three * g) * g); these
  // arguments show the difference in the last bit.
  struct Case { double x; float expected; };
  const Case cases[] = {
      {0x1.346af1732aef8p-11, 0x1.49d76ap+5f},
      {0x1.e61d354be45c3p+6, 0x1.738d96p-4f},
      {0x1.f02e3e923275cp-14, 0x1.6fc3c4p+6f},
  };
  for (const auto& c : cases) EXPECT_EQ(fsqrtrecip(c.x, 0.5f, 3.0f), c.expected) << c.x;
}

TEST(FixedRounding, DoubleArguments) {
  struct Case { const char* what; int got, expected; };
  const Case cases[] = {
      {"trueround(2.5)", trueround(2.5), 3},
      {"trueround(-2.5)", trueround(-2.5), -3},
      {"trueround(-0.4)", trueround(-0.4), 0},
      {"trueround(1e10)", trueround(1e10), INT32_MIN},
      {"myround(-0.5f)", myround(-0.5f), -1},
      {"myround(0.49f)", myround(0.49f), 0},
      {"myround(2.5f)", myround(2.5f), 3},
      {"truefloor(-0.5)", truefloor(-0.5), -1},
      {"truefloor(3.0)", truefloor(3.0), 3},
      {"truefloor(-3.0)", truefloor(-3.0), -3},
      {"truefloor(40000.5)", truefloor(40000.5), -25536},
      {"truefloor(-32767.5)", truefloor(-32767.5), -32768},
      {"trueceiling(3.2)", trueceiling(3.2), 4},
      {"trueceiling(-3.2)", trueceiling(-3.2), -3},
      {"trueceiling(3.0)", trueceiling(3.0), 3},
      {"trueceiling(32767.5)", trueceiling(32767.5), 32768},
      {"trueceiling(40000.0)", trueceiling(40000.0), -25535},  // t = -25,536 < x
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(FixedRounding, FloatArguments) {
  struct Case { const char* what; int got, expected; };
  const Case cases[] = {
      {"truefloor(-0.5f)", truefloor(-0.5f), -1},
      {"truefloor(2.0f)", truefloor(2.0f), 2},
      {"trueceiling(-0.5f)", trueceiling(-0.5f), 0},
      {"trueceiling(2.25f)", trueceiling(2.25f), 3},
      {"truefloor(-32768.5f)", truefloor(-32768.5f), 32767},  // 16-bit result wraps
      {"trueceiling(32767.5f)", trueceiling(32767.5f), -32768},
      {"trueround(2.5f)", trueround(2.5f), 3},
      {"trueround(-2.5f)", trueround(-2.5f), -3},
      {"trueround(-0.4f)", trueround(-0.4f), 0},
      {"trueround32(-2.5f)", trueround32(-2.5f), -3},
      {"truefloor32(100000.7f)", truefloor32(100000.7f), 100000},
      {"truefloor32(-100000.7f)", truefloor32(-100000.7f), -100001},
      {"truefloor32(2.5f)", truefloor32(2.5f), 2},
      {"trueceiling32(100000.2f)", trueceiling32(100000.2f), 100001},
      {"trueceiling32(-0.5f)", trueceiling32(-0.5f), 0},
      {"trueceiling32(3.0f)", trueceiling32(3.0f), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

}  // namespace
