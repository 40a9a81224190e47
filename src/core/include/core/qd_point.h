#pragma once
// The platform's 16-bit point of the classic code: vertical first, then horizontal.
#include <cstdint>

struct Point {
  int16_t v;
  int16_t h;
};
