#pragma once
// The oil paint model's value noise: hashed lattice values, smoothly interpolated, in 16-bit
// fixed point. All arithmetic is on unsigned 32-bit words with wrap-around, so the noise is the
// same on every machine.
#include <cstdint>

namespace oil_noise {

inline constexpr uint32_t kM = 214013u;
inline constexpr uint32_t kK1 = 0xD5B132B9u;
inline constexpr uint32_t kK2 = 0x41C618B1u;
inline constexpr uint32_t kG = 0x9E3779B9u;

inline uint32_t fold(uint32_t h) { return (h ^ (h >> 16)) & 0xFFFFu; }
// The cubic 3f^2 - 2f^3 of a 16-bit fraction.
inline uint32_t smooth(uint32_t f) { return (((f * f) >> 16) * (0x30000u - 2 * f)) >> 16; }
inline uint32_t lerp(uint32_t p, uint32_t q, uint32_t s) { return (p + (((q - p) * s) >> 16)) & 0xFFFFu; }
inline uint32_t row_hash(uint32_t y) { return (y * kM + kG) * (y + kG); }
inline uint32_t column_hash(uint32_t x, uint32_t seed) { return ((x * kM + seed) * kK1 + kK2) * (x + kG); }

// Noise along one 16.16 coordinate, 0 to 65535.
inline uint32_t ProfileNoise(uint32_t seed, uint32_t x) {
  const uint32_t X = x >> 16, f = x & 0xFFFFu;
  return lerp(fold(column_hash(X, seed)), fold(column_hash(X + 1, seed)), smooth(f));
}

}  // namespace oil_noise

namespace oil_noise {

// 2-D value noise of two 16.16 coordinates (arithmetic lattice index); the second coordinate
// is interpolated first.
template <class Column>
uint32_t lattice_noise_2d(int32_t a, int32_t b, Column column) {
  const auto A = static_cast<uint32_t>(a >> 16), B = static_cast<uint32_t>(b >> 16);
  const uint32_t fa = static_cast<uint32_t>(a) & 0xFFFFu, fb = static_cast<uint32_t>(b) & 0xFFFFu;
  auto value = [&](uint32_t X, uint32_t Y) {
    const uint32_t c = column(X);
    return fold((row_hash(Y) * c) ^ c);
  };
  const uint32_t sb = smooth(fb);
  const uint32_t e0 = lerp(value(A, B), value(A, B + 1), sb);
  const uint32_t e1 = lerp(value(A + 1, B), value(A + 1, B + 1), sb);
  return lerp(e0, e1, smooth(fa));
}

inline uint32_t SNoise(uint32_t seed, int32_t a, int32_t b) {
  return lattice_noise_2d(a, b, [seed](uint32_t X) { return column_hash(X, seed); });
}

inline uint32_t StreakNoise(uint32_t seed, int32_t a, int32_t b) {
  return lattice_noise_2d(a, b, [seed](uint32_t X) { return (X * kK1 + kK2) * (X * kM + seed + kG); });
}

// A rounded coordinate, wrapped to 32 bits as the noise takes it.
inline int32_t noise_coordinate(double v) {
  const auto r = static_cast<int64_t>(v >= 0 ? v + 0.5 : v - 0.5);
  return static_cast<int32_t>(static_cast<uint32_t>(r));
}

}  // namespace oil_noise
