#pragma once
// 16.16 fixed point (value times 65,536) and 2.30 fractions (value times 2^30), the two
// conversion rules from real values back to fixed point, saturating conversions with a chosen
// rounding, fast lengths and roots, and the rounding of reals to integers.
#include <bit>
#include <cmath>
#include <cstdint>

#include "host/fixed_math.h"  // Fixed, Fract and the platform's FixATan2, FracCos, FracSin

inline constexpr int32_t kFixedOne = 0x10000;
inline constexpr int32_t kFractOne = 0x40000000;

// Double to 32-bit integer rounding toward zero. NaN and values outside the 32-bit range give
// 0x80000000, the processor's "integer indefinite", which callers of the fixed-point code see.
inline int32_t trunc_to_int(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Rounding conversion: the 16.16 integer nearest to v * 65,536, ties to even. Adding 1.5 * 2^36
// leaves v * 65,536 in the low word of the sum's bit pattern, without touching the rounding
// mode; outside [-32,768, 32,768) the result therefore wraps modulo 2^32. Infinite or NaN: 0.
inline int32_t fixed_from_double(double v) {
  if (!std::isfinite(v)) return 0;
  const double biased = v + 103079215104.0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(biased)));
}

// How a real is rounded to a whole number on its way to an integer or a 16.16 value. Each caller
// keeps the rule its stored data and recorded scripts were made with.
enum class Rounding : uint8_t {
  kTowardZero,        // trunc(x)
  kHalfUpTowardZero,  // trunc(x + 0.5): halves up for positives, negatives a step toward zero
  kHalfUp,            // floor(x + 0.5): the nearest, halves up
  kHalfAway,          // round(x): the nearest, halves away from zero
};

// x rounded to a whole number by the rule (NaN stays NaN).
inline double round_by(double x, Rounding rule) {
  switch (rule) {
  case Rounding::kTowardZero: return std::trunc(x);
  case Rounding::kHalfUpTowardZero: return std::trunc(x + 0.5);
  case Rounding::kHalfUp: return std::floor(x + 0.5);
  case Rounding::kHalfAway: return std::round(x);
  }
  return x;
}

// x rounded by the rule, saturated to the 32-bit range; NaN gives 0. A plain cast of an
// out-of-range or NaN double is undefined and in practice gives INT32_MIN, which the fixed-point
// code then reads as a huge negative size.
inline int32_t saturating_round(double x, Rounding rule) {
  if (std::isnan(x)) return 0;
  const double r = round_by(x, rule);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// v as 16.16 (v * 65,536 rounded by the rule), saturated to the 32-bit range; NaN gives 0.
inline int32_t saturating_fixed(double v, Rounding rule) { return saturating_round(v * 65536.0, rule); }

// The rule most of the program's settings held as floats go through (brush dimensions, opacities,
// slider values): v * 65,536 + 0.5 cut toward zero, saturated.
inline int32_t round_fixed(double v) { return saturating_fixed(v, Rounding::kHalfUpTowardZero); }

// The same conversion for values from outside (scripts, files): false, and *out untouched, when v
// is NaN, infinite or beyond what 16.16 holds (-32,768 to just under 32,768), so the caller can
// refuse it instead of working with a clamped value nobody asked for.
inline bool checked_fixed(double v, Rounding rule, int32_t* out) {
  const double r = round_by(v * 65536.0, rule);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(r);
  return true;
}

// Truncating product of a value with a 16.16 factor: formed in double precision, scaled by
// 2^-16 and truncated toward zero.
inline int32_t fixed_mul(int32_t a, int32_t b) {
  return trunc_to_int(static_cast<double>(a) * static_cast<double>(b) * (1.0 / 65536.0));
}

// Fixed-point ratio, division and 2.30 fraction arithmetic.
Fixed ZFixRatio(short a, short b);     // a / b in 16.16 (rounded); b = 0 gives 0
Fixed ZFixDiv(int32_t a, int32_t b);   // a / b in 16.16 (rounded); b = 0 gives 0
Fract ZFracMul(Fract a, Fract b);      // a * b / 2^30, truncated
Fract ZFracDiv(int32_t a, int32_t b);  // a / b * 2^30, truncated; b = 0 gives 0x80000000
Fract ZFracSqrt(Fract x);              // square root in 2.30, x read as unsigned

// Transcendentals on 16.16 values; results saturate to 0x7FFFFFFF / 0x80000000.
Fixed FixedPower(int32_t base, int32_t exponent);  // base <= 20 gives 0
Fixed FixExp(int32_t x);
Fixed FixLog(int32_t x);                           // x <= 0 gives 0x80000000

// Length of (x, y) in the unit of its arguments.
int32_t FixedVectorLength(int32_t x, int32_t y);

// Length of an integer vector as 16.16, from two tables built on the first call (that first
// call must not run concurrently with another). Returns 0 when the tables cannot be allocated.
int32_t quick_length(short dx, short dy);

namespace fixed_point_testing {
// Releases the quick_length tables so that the next call builds them again. For tests only.
void forget_quick_length_tables();
}  // namespace fixed_point_testing

// Integer square root for 0 < x < 2^30: exact or up to 2 more. x <= 0 gives 0.
int32_t isqrt(int32_t x);
// Estimates 16 * sqrt(k + 0.5) for the top byte k of the normalised argument.
extern const unsigned char sqrtTBR[64];   // k = 64 to 127
extern const unsigned char sqrtTBS[128];  // k = 128 to 255

// Fast square root without a square-root instruction; x below 1e-38 gives 0.
double sqrt_(double x);
// Fast reciprocal square root (x > 0); callers pass half = 0.5, three = 3.0. The second
// argument is not read.
double sqrtinv_(double x, double ignored, float half, float three);
// Single-precision reciprocal square root of the brush engine (x > 0).
float fsqrtrecip(double x, float half, float three);

// Rounding of reals to integers.
int trueround(double x);     // halves away from zero
int myround(float x);        // the same, sum formed in double then cut to float
int truefloor(double x);     // floor for |x| < 32,768; wraps through a 16-bit cut outside
int trueceiling(double x);   // ceiling for |x| < 32,768; the same 16-bit cut
short truefloor(float x);    // 16-bit result
short trueceiling(float x);  // 16-bit result
int truefloor32(float x);
int trueceiling32(float x);
int trueround(float x);      // halves away from zero, sum in single precision
int trueround32(float x);    // identical to trueround(float)
