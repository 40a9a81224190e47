#include "core/fixed_point.h"

#include <cstring>

#include "host/memory.h"

namespace {

// Saturating conversion shared by the transcendental helpers.
int32_t saturate_fixed(double r) {
  if (r > 32767.9999847) return INT32_MAX;
  if (r < -32768.0) return INT32_MIN;
  return trunc_to_int(r * 65536.0 + 0.5);
}

// 32-bit integer negation that leaves the most negative value as it is.
int32_t wrap_abs(int32_t v) {
  return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

uint32_t high_word(double x) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(x) >> 32); }
uint32_t low_word(double x) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(x)); }

// Square-root estimate made by halving the exponent of x.
double halved_exponent_estimate(double x) {
  const uint64_t hi = (high_word(x) >> 1) + 0x1FF80000u;
  return std::bit_cast<double>((uint64_t{static_cast<uint32_t>(hi)} << 32) | low_word(x));
}

uint16_t* atan_table = nullptr;
uint16_t* invcos_table = nullptr;

// The tables come from the platform's pointer allocation; a failure leaves the missing table
// null so that the next call tries again.
uint16_t* new_table(int entries) {
  return reinterpret_cast<uint16_t*>(NewPtr(static_cast<Size>(entries) * 2));
}

bool build_quick_length_tables() {
  if (atan_table == nullptr) {
    auto* table = new_table(4097);
    if (table == nullptr) return false;
    for (int i = 0; i <= 4096; ++i)
      table[i] = static_cast<uint16_t>(
          trunc_to_int(FixATan2(0x10000, i * 16) / 411776.0 * 65536.0));
    atan_table = table;
  }
  if (invcos_table == nullptr) {
    auto* table = new_table(8193);
    if (table == nullptr) return false;
    for (int i = 0; i <= 8192; ++i) {
      const Fract c = FracCos((i * 51472) >> 13);
      // The integer part (1) of the secant falls off in the 16-bit store.
      table[i] = static_cast<uint16_t>(
          static_cast<uint32_t>(trunc_to_int(1073741824.0 / c * 65536.0)));
    }
    invcos_table = table;
  }
  return true;
}

}  // namespace

Fixed ZFixRatio(short a, short b) {
  if (b == 0) return 0;
  return fixed_from_double(static_cast<double>(a) / static_cast<double>(b));
}

Fixed ZFixDiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return fixed_from_double(static_cast<double>(a) / static_cast<double>(b));
}

Fract ZFracMul(Fract a, Fract b) {
  // Exact in 64 bits; division truncates toward zero. Out-of-range products behave like the
  // other truncating conversions.
  const int64_t p = int64_t{a} * int64_t{b} / (int64_t{1} << 30);
  if (p < INT32_MIN || p > INT32_MAX) return INT32_MIN;
  return static_cast<int32_t>(p);
}

Fract ZFracDiv(int32_t a, int32_t b) {
  if (b == 0) return INT32_MIN;
  return trunc_to_int(static_cast<double>(a) / static_cast<double>(b) * 1073741824.0);
}

Fract ZFracSqrt(Fract x) {
  const float xf = static_cast<float>(static_cast<uint32_t>(x));
  return trunc_to_int(std::sqrt(static_cast<double>(xf)) * 32768.0);
}

Fixed FixedPower(int32_t base, int32_t exponent) {
  if (base <= 20) return 0;
  return saturate_fixed(std::pow(base / 65536.0, exponent / 65536.0));
}

Fixed FixExp(int32_t x) { return saturate_fixed(std::exp(x / 65536.0)); }

Fixed FixLog(int32_t x) {
  if (x <= 0) return INT32_MIN;
  return saturate_fixed(std::log(x / 65536.0));
}

int32_t FixedVectorLength(int32_t x, int32_t y) {
  const int32_t a = wrap_abs(x);
  const int32_t b = wrap_abs(y);
  const int32_t big = a > b ? a : b;
  const int32_t small = a > b ? b : a;
  if (small < 8) return big;
  const Fract r = ZFracDiv(small, big);
  const uint32_t s = static_cast<uint32_t>(ZFracMul(r, r)) + 0x40000000u;
  const int32_t t = trunc_to_int(std::sqrt(static_cast<double>(s)) * 32768.0);
  return trunc_to_int(static_cast<double>(big) * t / 1073741824.0);
}

int32_t quick_length(short dx, short dy) {
  if (!build_quick_length_tables()) return 0;
  // Magnitudes are taken in int so that -32,768 gives 32,768 rather than a negative index.
  const int a = dx < 0 ? -dx : dx;
  const int b = dy < 0 ? -dy : dy;
  const int big = a > b ? a : b;
  const int small = a > b ? b : a;
  if (big == 0) return 0;
  const int index = small * 4096 / big;
  const int angle = atan_table[index];
  // A 32-bit product: lengths of 32,768 and more wrap like any 16.16 overflow.
  const uint32_t length =
      static_cast<uint32_t>(big) * (static_cast<uint32_t>(invcos_table[angle]) + 0x10000u);
  return static_cast<int32_t>(length);
}

namespace fixed_point_testing {
void forget_quick_length_tables() {
  DisposePtr(reinterpret_cast<Ptr>(atan_table));
  DisposePtr(reinterpret_cast<Ptr>(invcos_table));
  atan_table = nullptr;
  invcos_table = nullptr;
}
}  // namespace fixed_point_testing

const unsigned char sqrtTBR[64] = {
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 139, 140, 141, 142,
    143, 144, 145, 146, 147, 147, 148, 149, 150, 151, 152, 153, 153, 154, 155, 156,
    157, 158, 158, 159, 160, 161, 162, 162, 163, 164, 165, 165, 166, 167, 168, 168,
    169, 170, 171, 171, 172, 173, 174, 174, 175, 176, 177, 177, 178, 179, 179, 180};

const unsigned char sqrtTBS[128] = {
    181, 182, 182, 183, 184, 184, 185, 186, 186, 187, 188, 188, 189, 190, 191, 191,
    192, 193, 193, 194, 194, 195, 196, 196, 197, 198, 198, 199, 200, 200, 201, 202,
    202, 203, 203, 204, 205, 205, 206, 207, 207, 208, 208, 209, 210, 210, 211, 211,
    212, 213, 213, 214, 214, 215, 216, 216, 217, 217, 218, 219, 219, 220, 220, 221,
    222, 222, 223, 223, 224, 224, 225, 226, 226, 227, 227, 228, 228, 229, 229, 230,
    231, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 237, 237, 238, 238, 239,
    239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 245, 245, 246, 246, 247, 247,
    248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255, 255};

int32_t isqrt(int32_t x) {
  if (x <= 0) return 0;
  uint32_t y = static_cast<uint32_t>(x);
  int n = 0;
  while ((y & 0xC0000000u) == 0) {
    y <<= 2;
    ++n;
  }
  const unsigned k = y >> 24;
  const unsigned e = k >= 128 ? sqrtTBS[k - 128] : sqrtTBR[k - 64];
  // Taken as 16 bits: for x of 2^30 and above the estimate goes negative (callers stay below).
  const int32_t g = static_cast<int16_t>(static_cast<uint16_t>((e * 256u) >> n));
  return g - ((g * g - x) >> 1) / g;
}

double sqrt_(double x) {
  if (x < 1e-38) return 0.0;
  // Beyond single-precision range the float step of the method overflows; such inputs get
  // the library root instead of not-a-number.
  if (x > 1e38) return std::sqrt(x);
  const double g = halved_exponent_estimate(x);
  const float gf = static_cast<float>(g);
  const float xf = static_cast<float>(x);
  const float gf2 = gf * gf;
  double r = (3.0 * gf2 + static_cast<double>(xf)) /
             (static_cast<double>(gf) * (static_cast<double>(gf2) + 3.0 * xf));
  r = 0.5 * r * (3.0 - x * r * r);
  r = 0.5 * r * (3.0 - x * r * r);
  return x * r;
}

double sqrtinv_(double x, double, float half, float three) {
  const double g = halved_exponent_estimate(x);
  const float gf = static_cast<float>(g);
  const float xf = static_cast<float>(x);
  const float gf2 = gf * gf;
  double r = (three * gf2 + xf) / (gf * (gf2 + three * xf));
  r = half * r * (three - x * r * r);
  r = half * r * (three - x * r * r);
  return r;
}

float fsqrtrecip(double x, float half, float three) {
  const float g = static_cast<float>(halved_exponent_estimate(x));
  const float xf = static_cast<float>(x);
  const float g2 = g * g;
  const float h = (three * g2 + xf) / (g * (xf * three + g2));
  return static_cast<float>(half * static_cast<double>(h) * (three - x * h * h));
}

int trueround(double x) { return trunc_to_int(x >= 0.0 ? x + 0.5 : x - 0.5); }

int myround(float x) {
  const float sum = static_cast<float>(x >= 0.0f ? static_cast<double>(x) + 0.5
                                                 : static_cast<double>(x) - 0.5);
  return trunc_to_int(sum);
}

namespace {
// x truncated toward zero and cut to a signed 16-bit integer.
int16_t trunc16(double x) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(trunc_to_int(x))));
}
// x rounded to the nearest integer, ties to even, modulo 2^32 (1.5 * 2^52 bias).
int32_t round_low_word(double x) {
  if (!std::isfinite(x)) return 0;
  const double biased = x + 6755399441055744.0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(biased)));
}
}  // namespace

int truefloor(double x) {
  const int t = trunc16(x);
  return t > x ? t - 1 : t;
}

int trueceiling(double x) {
  const int t = trunc16(x);
  return x > t ? t + 1 : t;
}

short truefloor(float x) {
  const int t = trunc16(x);
  return static_cast<short>(static_cast<uint16_t>(t > x ? t - 1 : t));
}

short trueceiling(float x) {
  const int t = trunc16(x);
  return static_cast<short>(static_cast<uint16_t>(x > t ? t + 1 : t));
}

int truefloor32(float x) {
  const int32_t t = round_low_word(x);
  return static_cast<double>(t) > x ? static_cast<int32_t>(static_cast<uint32_t>(t) - 1u) : t;
}

int trueceiling32(float x) {
  const int32_t t = round_low_word(x);
  return x > static_cast<double>(t) ? static_cast<int32_t>(static_cast<uint32_t>(t) + 1u) : t;
}

int trueround(float x) { return trunc_to_int(x < 0.0f ? x - 0.5f : x + 0.5f); }

int trueround32(float x) { return trueround(x); }
