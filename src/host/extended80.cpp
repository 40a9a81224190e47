#include "host/extended80.h"

#include <bit>
#include <cstring>

namespace {

constexpr int kDoubleBias = 1023;
constexpr int kExtendedBias = 16383;
constexpr uint16_t kExtendedMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = 0x8000000000000000ull;
constexpr uint64_t kDoubleFractionMask = (1ull << 52) - 1;
constexpr uint64_t kDoubleQuietBit = 1ull << 51;

uint64_t significand_of(const extended80* x) {
    uint64_t s = 0;
    for (int i = 0; i < 4; ++i) s = (s << 16) | x->man[i];
    return s;
}

void set_significand(extended80* x, uint64_t s) {
    for (int i = 3; i >= 0; --i) {
        x->man[i] = static_cast<uint16_t>(s);
        s >>= 16;
    }
}

double from_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Shifts right by `shift` bits rounding to nearest, ties to even.
uint64_t shift_round_even(uint64_t value, int shift) {
    if (shift <= 0) return value;
    if (shift > 64) return 0;
    const uint64_t kept = shift == 64 ? 0 : value >> shift;
    const uint64_t rest = shift == 64 ? value : value & ((1ull << shift) - 1);
    const uint64_t half = 1ull << (shift - 1);
    if (rest > half || (rest == half && (kept & 1))) return kept + 1;
    return kept;
}

}  // namespace

void dtox80(const double* x, extended80* x80) {
    uint64_t bits;
    std::memcpy(&bits, x, sizeof bits);
    const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & kDoubleFractionMask;
    if (exponent == 0x7FF) {
        uint64_t s = kIntegerBit | (fraction << 11);
        if (fraction) s |= kDoubleQuietBit << 11;  // NaNs come back quiet
        x80->exp = sign | kExtendedMaxExponent;
        set_significand(x80, s);
        return;
    }
    if (exponent == 0) {
        if (fraction == 0) {
            x80->exp = sign;
            set_significand(x80, 0);
            return;
        }
        const int lead = 63 - std::countl_zero(fraction);  // 0..51
        x80->exp = sign | static_cast<uint16_t>(lead - 1074 + kExtendedBias);
        set_significand(x80, fraction << (63 - lead));
        return;
    }
    x80->exp = sign | static_cast<uint16_t>(exponent - kDoubleBias + kExtendedBias);
    set_significand(x80, kIntegerBit | (fraction << 11));
}

double x80tod(const extended80* x80) {
    const uint64_t sign = (x80->exp & 0x8000) ? (1ull << 63) : 0;
    const int exponent = x80->exp & kExtendedMaxExponent;
    uint64_t s = significand_of(x80);
    if (exponent == kExtendedMaxExponent) {
        if ((s & ~kIntegerBit) == 0) return from_bits(sign | (0x7FFull << 52));
        return from_bits(sign | (0x7FFull << 52) | kDoubleQuietBit | ((s >> 11) & kDoubleFractionMask));
    }
    if (s == 0) return from_bits(sign);
    // value = s * 2^(e - bias - 63), with denormals taking the exponent of 1.
    int e = (exponent == 0 ? 1 : exponent) - kExtendedBias;
    const int lz = std::countl_zero(s);
    s <<= lz;
    e -= lz;  // now value = 1.xxx * 2^e
    if (e > kDoubleBias) return from_bits(sign | (0x7FFull << 52));
    if (e >= -1022) {
        uint64_t m = shift_round_even(s, 11);  // 53 bits, may carry to 2^53
        if (m >> 53) {
            m >>= 1;
            ++e;
            if (e > kDoubleBias) return from_bits(sign | (0x7FFull << 52));
        }
        return from_bits(sign | (static_cast<uint64_t>(e + kDoubleBias) << 52) | (m & kDoubleFractionMask));
    }
    // Subnormal result: units of 2^-1074. A carry into bit 52 makes the smallest normal, which
    // the bit pattern expresses by itself.
    const int shift = 11 + (-1022 - e);
    return from_bits(sign | shift_round_even(s, shift));
}
