#include "host/fixed_math.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kFixedOne = 65536.0;
constexpr double kFractOne = 1073741824.0;

// Nearest integer, saturating instead of overflowing (the inputs here are bounded anyway).
int32_t saturate_round(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

}  // namespace

Fixed FixRatio(short numer, short denom) {
  if (denom == 0)
    return numer >= 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  return saturate_round(static_cast<double>(numer) / denom * kFixedOne);
}

Fixed FixATan2(int32_t x, int32_t y) {
  if (x == 0 && y == 0) return 0;
  return saturate_round(std::atan2(static_cast<double>(y), static_cast<double>(x)) * kFixedOne);
}

Fract FracCos(Fixed angle) {
  if (angle == 0) return 0x40000000;
  return saturate_round(std::cos(angle / kFixedOne) * kFractOne);
}

Fract FracSin(Fixed angle) {
  if (angle == 0) return 0;
  return saturate_round(std::sin(angle / kFixedOne) * kFractOne);
}
