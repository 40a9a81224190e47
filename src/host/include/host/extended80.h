#pragma once
// The platform's 80-bit extended real (sign and 15-bit biased exponent, then a 64-bit significand
// with an explicit integer bit) and its conversions to and from double, done in software so that
// they give the same bits on every processor.
#include <cstdint>

struct extended80 {
    uint16_t exp;     // sign bit and biased exponent (bias 16,383)
    uint16_t man[4];  // significand, most significant word first; bit 15 of man[0] is the integer bit
};

// Exact: every double has an extended form. A signalling NaN comes back quiet, as the hardware
// conversion makes it.
void dtox80(const double* x, extended80* x80);
// Rounds to the nearest double, ties to even; out of range gives infinity, below the smallest
// subnormal zero. An unnormal (integer bit clear with a non-zero exponent) is taken by its value.
double x80tod(const extended80* x80);
