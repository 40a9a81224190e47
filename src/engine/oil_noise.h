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
