#pragma once
// Shared arithmetic of the span procedures: channel access, the cover blend, the
// transparency-aware form (flatten over white, new transparency, un-flatten) and one driver
// that walks a span in the plain or the transparency-aware form, so every cover procedure
// differs only in its weight, its paint colour and its top byte.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/brush_definition.h"
#include "engine/vector_procs.h"

namespace vp {

inline int red(uint32_t p) { return (p >> 16) & 255; }
inline int green(uint32_t p) { return (p >> 8) & 255; }
inline int blue(uint32_t p) { return p & 255; }
inline int top(uint32_t p) { return p >> 24; }
constexpr uint32_t pack(int t, int r, int g, int b) {
  return uint32_t(t) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// ch + ((r + k (C - ch)) >> 15), arithmetic shift.
inline int cover(int ch, int C, int k, int r) { return ch + ((r + k * (C - ch)) >> 15); }

// The mask mode of a message, or 0 when the span must be left alone.
inline int span_mode(const VectorBrushMessage* m) {
  int mode = m->mode & 15;
  if (mode < MASK_NONE || mode > MASK_INVERTED || m->count <= 0) return 0;
  return mode;
}

// Whether the stroke paints the canvas itself (the picture painted into is the document).
bool painting_on_canvas();
// The current definition's "clone-flags".
uint8_t current_clone_flags();

// m' of a pixel: the mask value (top byte of the destination on the canvas, of the mask row
// on a layer), inverted in mode 3.
inline int mask_weight(const VectorBrushMessage* m, int i, int mode, bool canvas) {
  int v = canvas ? top(m->dst[i]) : top(m->mask[i]);
  return mode == MASK_INVERTED ? 255 - v : v;
}

inline int flatten_channel(int ch, int T) { return 255 - (((255 - ch) * (65535 - 257 * T) + 32768) >> 16); }

inline int new_transparency(int T, int s8) {
  if (T == 0) return 0;
  if (s8 == 255 || T == 255) return 255 - s8;
  return (255 - s8) - (((255 - T) * (255 - s8) * 257 + 32768) >> 16);
}

// Un-flatten through the table.
inline uint32_t unflatten_table(int Tn, int R, int G, int B) {
  if (Tn == 0 || Tn == 255) return pack(Tn, R, G, B);
  int m = std::min({R, G, B, Tn});
  const int32_t* row = mRecipArrayData[m];
  return pack(m, row[R], row[G], row[B]);
}

// Un-flatten in single precision, as the twins' four-pixel blocks do: the nearest integer,
// ties to even, of (ch - m) * (255 / (255 - m)).
// Nearest integer, ties to even (the processor's default rounding).
inline int round_even(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

inline int unflatten_single_channel(int ch, int m, float q) { return round_even(static_cast<float>(ch - m) * q); }
// 255 / (255 - m) in single precision, for m = 0 to 254.
struct UnflattenQuotients {
  float q[255];
  constexpr UnflattenQuotients() : q() {
    for (int m = 0; m < 255; ++m) q[m] = 255.0f / static_cast<float>(255 - m);
  }
};
inline constexpr UnflattenQuotients kUnflattenQuotients{};
inline uint32_t unflatten_single(int Tn, int R, int G, int B) {
  if (Tn == 0 || Tn == 255) return pack(Tn, R, G, B);
  int m = std::min({R, G, B, Tn});
  float q = kUnflattenQuotients.q[m];
  return pack(m, unflatten_single_channel(R, m, q), unflatten_single_channel(G, m, q),
              unflatten_single_channel(B, m, q));
}

// The weight of one pixel: the 15-bit weight k and the 8-bit strength s8; skip leaves the
// pixel untouched in both forms.
struct PixelWeight {
  int k;
  int s8;
  bool skip;
};

enum class Form { Plain, TransparencyAware };
enum class Unflatten { Table, Single };

// Cover-blends one pixel. Plain: the channels move towards the paint, the top byte is
// new_top. Transparency-aware: flatten, new transparency from s8, blend, un-flatten.
inline uint32_t cover_pixel(uint32_t P, uint32_t paint, PixelWeight w, int r, Form form, int new_top,
                            Unflatten how = Unflatten::Table) {
  int R = red(P), G = green(P), B = blue(P);
  if (form == Form::Plain)
    return pack(new_top, cover(R, red(paint), w.k, r), cover(G, green(paint), w.k, r),
                cover(B, blue(paint), w.k, r));
  int T = top(P);
  if (T != 0) {
    R = flatten_channel(R, T);
    G = flatten_channel(G, T);
    B = flatten_channel(B, T);
  }
  int Tn = new_transparency(T, w.s8);
  R = cover(R, red(paint), w.k, r);
  G = cover(G, green(paint), w.k, r);
  B = cover(B, blue(paint), w.k, r);
  return how == Unflatten::Table ? unflatten_table(Tn, R, G, B) : unflatten_single(Tn, R, G, B);
}

// Walks a span with a cover blend. weight(i), paint(i) and new_top(i, old top) describe the
// procedure; rounding() gives the rounding term of each blended pixel (the dither noise or
// 16384). Pixels with coverage 0 are neither read nor written.
template <typename Weight, typename Paint, typename Top, typename Rounding>
inline void cover_span(VectorBrushMessage* m, Form form, Weight weight, Paint paint, Top new_top,
                       Rounding rounding, Unflatten how = Unflatten::Table) {
  uint32_t* dst = m->dst;
  const uint8_t* cov = m->coverage;
  for (int i = 0; i < m->count; ++i) {
    if (cov[i] == 0) continue;
    PixelWeight w = weight(i);
    if (w.skip) continue;
    if (form == Form::TransparencyAware && w.s8 == 0) continue;
    uint32_t P = dst[i];
    dst[i] = cover_pixel(P, paint(i), w, rounding(), form, new_top(i, top(P)), how);
  }
}

struct DensityTables {
  const short* absorption;
  const unsigned char* density;
};

// density[((absorption[B] * s16) >> 16) + absorption[P]]: the product of the sign-extended
// absorption and s16 in 32 bits, shifted logically.
inline int density_blend(const DensityTables& t, int brush, int ch, uint32_t s16) {
  uint32_t product = static_cast<uint32_t>(static_cast<int32_t>(t.absorption[brush])) * s16;
  return t.density[(product >> 16) + t.absorption[ch]];
}

// The band-pass amount of a level L and a cut (the grain byte / 8, or 0): min(8 (L - cut), 255),
// or -1 where the cut reaches the level.
inline int bandpass_amount(uint32_t level, uint32_t cut) {
  const int d = static_cast<int>(level) - static_cast<int>(cut);
  return d > 0 ? std::min(8 * d, 255) : -1;
}

// The grain factor: 255 - ((grain * 255 - grain * g) >> 16) in unsigned 32-bit arithmetic.
inline uint32_t grain_factor(int32_t grain, int g) {
  uint32_t gr = static_cast<uint32_t>(grain);
  return 255u - ((gr * 255u - gr * static_cast<uint32_t>(g)) >> 16);
}

// Weight scaled by the clone source's top byte: floor(k (255 - S) / 255).
inline PixelWeight scale_by_source(PixelWeight w, int S) {
  w.k = w.k * (255 - S) / 255;
  w.s8 = w.k >> 7;
  return w;
}
// The twins' single-precision form of the same scaling.
inline PixelWeight scale_by_source_single(PixelWeight w, int S) {
  const float r = 1.0f / 255.0f;
  float product = static_cast<float>(w.k * (255 - S)) * r;
  w.k = round_even(product);
  w.s8 = w.k >> 7;
  return w;
}

// The cover blend of four pixels in SSE2: each channel moves towards paint by k with the
// rounding term r, as weight and rounding pairs multiplied-and-added with (difference, 1).
// Pixels whose lane in keep is all ones are written back unchanged; the top byte comes from
// tops (already placed in bits 24-31).
inline __m128i cover4_sse2(__m128i P, __m128i paint, __m128i k, __m128i r, __m128i keep, __m128i tops) {
  const __m128i ff = _mm_set1_epi32(255);
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  __m128i pair_weight = _mm_or_si128(_mm_and_si128(k, low16), _mm_slli_epi32(r, 16));
  const __m128i one_high = _mm_set1_epi32(1 << 16);
  __m128i out = tops;
  for (int shift = 0; shift <= 16; shift += 8) {
    __m128i ch = _mm_and_si128(_mm_srli_epi32(P, shift), ff);
    __m128i C = _mm_and_si128(_mm_srli_epi32(paint, shift), ff);
    __m128i diff = _mm_and_si128(_mm_sub_epi32(C, ch), low16);
    __m128i v = _mm_madd_epi16(_mm_or_si128(diff, one_high), pair_weight);
    __m128i n = _mm_add_epi32(ch, _mm_srai_epi32(v, 15));
    out = _mm_or_si128(out, _mm_slli_epi32(n, shift));
  }
  return _mm_or_si128(_mm_and_si128(keep, P), _mm_andnot_si128(keep, out));
}

}  // namespace vp

