#include "engine/random_data.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>

BERandomData* beRandomHelper = nullptr;
BERandomData* beRandomHelperFull = nullptr;
BERandomData* jitterRandomHelper = nullptr;

BERandomData::BERandomData(bool full_range) : full(full_range) { buildAirrand(); }

BERandomData::~BERandomData() { release(); }

void BERandomData::release() {
  delete[] airrand;
  delete[] cursors;
  airrand = airrand_end = nullptr;
  cursors = nullptr;
  n_cursors = 0;
}

void BERandomData::buildAirrand() {
  int n = std::max(1, omp_get_max_threads());
  airrand = new (std::nothrow) int32_t[kEntries];
  cursors = new (std::nothrow) int32_t*[n];
  if (!airrand || !cursors) {
    release();
    return;
  }
  n_cursors = n;
  for (int t = 0; t < n; ++t) cursors[t] = airrand + airrand_cursor_start(t, n, kRegular);
  airrand_end = airrand + kRegular;
  fill_airrand_table(airrand, kRegular, full);
  for (int i = 0; i < kEntries - kRegular; ++i) airrand[kRegular + i] = airrand[i];
}

void BERandomData::RewindCursors() {
  if (!airrand || !cursors) return;
  for (int t = 0; t < n_cursors; ++t) cursors[t] = airrand + airrand_cursor_start(t, n_cursors, kRegular);
}

void BERandomData::Reset(int s) {
  seed = s;
  release();
  buildAirrand();
}

int32_t BERandomData::Get(int thread) {
  int32_t*& cur = cursors[slot(thread)];
  int32_t v = *cur;
  cur = cur + 1 == airrand_end ? airrand : cur + 1;
  return v;
}

void BERandomData::init_airrand_quick(int thread, BERandomDataQuick& quick) const {
  quick.table = airrand;
  quick.last = airrand_end - 1;
  quick.cursor = cursors[slot(thread)];
}

void BERandomData::end_airrand_quick(int thread, const BERandomDataQuick& quick) {
  cursors[slot(thread)] = const_cast<int32_t*>(quick.cursor);
}

void InitEngineRandomTables() {
  if (!beRandomHelper) beRandomHelper = new BERandomData(false);
  if (!beRandomHelperFull) beRandomHelperFull = new BERandomData(true);
  if (!jitterRandomHelper) jitterRandomHelper = new BERandomData(true);
}

namespace Vimbo::Tessary::BrushEngine {

namespace {

constexpr int32_t kReference[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

struct Tables {
  int32_t perm[512];
  int32_t mod16[512];
  constexpr Tables() : perm(), mod16() {
    for (int i = 0; i < 512; ++i) {
      perm[i] = kReference[i & 255];
      mod16[i] = perm[i] % 16;
    }
  }
};
constexpr Tables kTables;

// Cell index and fraction: a whole number at or below zero lies at fraction 1 of the cell below.
inline int cell_of(float c) {
  int i = static_cast<int>(c);
  return c > 0 ? i : i - 1;
}

inline float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline float lerp(float t, float a, float b) { return a + t * (b - a); }

const int32_t* P = kTables.perm;
const int32_t* M = kTables.mod16;

inline float grad2(int hash, float x, float y) {
  const int32_t* g = Noise::Gradients[hash];
  return g[0] * x + g[1] * y;
}
inline float grad3(int hash, float x, float y, float z) {
  const int32_t* g = Noise::Gradients[hash];
  return g[0] * x + g[1] * y + g[2] * z;
}

template <typename Single>
float octaves_of(int octaves, float persistence, Single single) {
  if (octaves < 1) return 0.0f;
  persistence = std::clamp(persistence, 0.0f, 1.0f);
  float frequency = 1.0f, amplitude = 1.0f, sum = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * single(frequency);
    frequency *= 2.0f;
    amplitude *= persistence;
  }
  if (persistence >= 1.0f) return sum / octaves;
  return sum * (1.0f - persistence) / (1.0f - amplitude);
}

}  // namespace

const int32_t (&Noise::Permutations)[512] = kTables.perm;
const int32_t (&Noise::PermutationsMod16)[512] = kTables.mod16;

const int32_t Noise::Gradients[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                         {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                         {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};

float PerlinNoise::Noise(float x, float y) {
  int xi = cell_of(x), yi = cell_of(y);
  float fx = x - xi, fy = y - yi;
  int X = xi & 255, Y = yi & 255;
  float u = fade(fx), v = fade(fy);
  auto h = [&](int a, int b) { return M[(X + a) + P[Y + b]]; };
  float g00 = grad2(h(0, 0), fx, fy), g10 = grad2(h(1, 0), fx - 1, fy);
  float g01 = grad2(h(0, 1), fx, fy - 1), g11 = grad2(h(1, 1), fx - 1, fy - 1);
  return (1 - v) * ((1 - u) * g00 + u * g10) + v * ((1 - u) * g01 + u * g11);
}

float PerlinNoise::Noise(float x, float y, float z) {
  int xi = cell_of(x), yi = cell_of(y), zi = cell_of(z);
  float fx = x - xi, fy = y - yi, fz = z - zi;
  int X = xi & 255, Y = yi & 255, Z = zi & 255;
  float u = fade(fx), v = fade(fy), w = fade(fz);
  auto g = [&](int a, int b, int c) {
    int hash = M[(X + a) + P[(Y + b) + P[Z + c]]];
    return grad3(hash, fx - a, fy - b, fz - c);
  };
  float x00 = lerp(u, g(0, 0, 0), g(1, 0, 0)), x10 = lerp(u, g(0, 1, 0), g(1, 1, 0));
  float x01 = lerp(u, g(0, 0, 1), g(1, 0, 1)), x11 = lerp(u, g(0, 1, 1), g(1, 1, 1));
  return lerp(w, lerp(v, x00, x10), lerp(v, x01, x11));
}

float PerlinNoise::Noise(int octaves, float persistence, float x, float y) {
  return octaves_of(octaves, persistence, [&](float f) { return Noise(x * f, y * f); });
}

float PerlinNoise::Noise(int octaves, float persistence, float x, float y, float z) {
  return octaves_of(octaves, persistence, [&](float f) { return Noise(x * f, y * f, z * f); });
}

float SimplexNoise::F2 = 0.36602542f;
float SimplexNoise::G2 = 0.21132487f;

float SimplexNoise::Noise(float x, float y) {
  float s = (x + y) * F2;
  int i = cell_of(x + s), j = cell_of(y + s);
  float t = (i + j) * G2;
  float x0 = x - (i - t), y0 = y - (j - t);
  int i1 = y0 < x0 ? 1 : 0, j1 = 1 - i1;
  float x1 = x0 - i1 + G2, y1 = y0 - j1 + G2;
  float x2 = x0 - 1 + 2 * G2, y2 = y0 - 1 + 2 * G2;
  int I = i & 255, J = j & 255;
  int h0 = M[I + P[J]], h1 = M[I + i1 + P[J + j1]], h2 = M[I + 1 + P[J + 1]];
  auto corner = [](int h, float dx, float dy) {
    float r = 0.5f - dx * dx - dy * dy;
    if (r < 0) return 0.0f;
    r *= r;
    return r * r * grad2(h, dx, dy);
  };
  return 70.0f * (corner(h0, x0, y0) + corner(h1, x1, y1) + corner(h2, x2, y2));
}

float SimplexNoise::Noise(float x, float y, float z) {
  const float third = 1.0f / 3.0f, sixth = 1.0f / 6.0f;
  float s = (x + y + z) * third;
  int i = cell_of(x + s), j = cell_of(y + s), k = cell_of(z + s);
  float t = (i + j + k) * sixth;
  float x0 = x - (i - t), y0 = y - (j - t), z0 = z - (k - t);
  int i1, j1, k1, i2, j2, k2;
  if (x0 >= y0) {
    if (y0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    } else if (x0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
    } else {
      i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
  } else {
    if (y0 < z0) {
      i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
    } else if (x0 < z0) {
      i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
    } else {
      i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
  }
  int I = i & 255, J = j & 255, K = k & 255;
  auto hash = [&](int a, int b, int c) { return M[(I + a) + P[(J + b) + P[K + c]]]; };
  auto corner = [](int h, float dx, float dy, float dz) {
    float r = 0.5f - dx * dx - dy * dy - dz * dz;
    if (r < 0) return 0.0f;
    r *= r;
    return r * r * grad3(h, dx, dy, dz);
  };
  float n = corner(hash(0, 0, 0), x0, y0, z0);
  n += corner(hash(i1, j1, k1), x0 - i1 + sixth, y0 - j1 + sixth, z0 - k1 + sixth);
  n += corner(hash(i2, j2, k2), x0 - i2 + third, y0 - j2 + third, z0 - k2 + third);
  n += corner(hash(1, 1, 1), x0 - 1 + 0.5f, y0 - 1 + 0.5f, z0 - 1 + 0.5f);
  return 32.0f * n;
}

float SimplexNoise::Noise(int octaves, float persistence, float x, float y) {
  return octaves_of(octaves, persistence, [&](float f) { return Noise(x * f, y * f); });
}

float SimplexNoise::Noise(int octaves, float persistence, float x, float y, float z) {
  return octaves_of(octaves, persistence, [&](float f) { return Noise(x * f, y * f, z * f); });
}

}  // namespace Vimbo::Tessary::BrushEngine
