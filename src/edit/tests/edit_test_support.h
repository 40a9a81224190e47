#pragma once
// Pixel values shared by the edit tests.

#include <cstdint>

inline constexpr uint32_t kPaper = 0xFFFFFFFFu;  // white, not selected
