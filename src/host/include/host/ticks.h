#pragma once
// The platform tick count: 1/60 s since the process started counting.
#include <cstdint>

// Ticks of 1/60 s from a monotonic clock. Tests may pin the value.
int32_t TickCount();

// Replaces the clock with a function of our own (nullptr restores the real clock).
// Intended for tests; not thread-safe against concurrent TickCount() calls.
void SetTickCountSource(int32_t (*source)());
