#pragma once
// The platform's fixed-point maths: 16.16 ratios and angles, 2.30 sines and cosines.
// Every result is the double-precision value rounded to the nearest unit.
#include <cstdint>

using Fixed = int32_t;  // 16.16: value times 65,536
using Fract = int32_t;  // 2.30: value times 2^30

// numer / denom in 16.16. A zero denominator saturates: 0x7FFFFFFF for a numerator of 0 or
// more, 0x80000000 (most negative) for a negative one; results out of range saturate likewise.
Fixed FixRatio(short numer, short denom);

// The angle of the vector (x, y), atan2(y, x), in 16.16 radians (-pi to pi); (0, 0) gives 0.
Fixed FixATan2(int32_t x, int32_t y);

// Cosine and sine of a 16.16 angle in radians as 2.30 fractions. FracCos(0) is exactly
// 0x40000000, FracSin(0) exactly 0.
Fract FracCos(Fixed angle);
Fract FracSin(Fixed angle);
