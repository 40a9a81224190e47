#include "document/view_sampling.h"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fixed_point.h"
#include "document/display_state.h"
#include "raster/tile.h"

const int16_t zoomVals[17] = {0, 0, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 16};
const uint8_t cache_from_zoom_lookup[17] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3};

namespace {

inline int ch(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); }

// The processor's approximate reciprocal, as the single-precision samplers use it.
inline float rcp(float v) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(v))); }

inline int clamp_round(float v) {
    v = std::min(std::max(v, 0.0f), 255.0f);
    return _mm_cvtss_si32(_mm_set_ss(v));  // nearest, ties to even
}

inline int clamp_trunc(long v) { return static_cast<int>(std::min<long>(std::max<long>(v, 0), 255)); }

const float kInv65025 = rcp(65025.0f);
const float kInv32512 = rcp(32512.5f);

}  // namespace

uint32_t bilinear(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
    uint32_t out = p00 & 0xFF000000u;
    for (int s = 16; s >= 0; s -= 8) {
        long v = (static_cast<long>(ch(p00, s)) * (255 - fx) + static_cast<long>(ch(p10, s)) * fx) * (255 - fy) +
                 static_cast<long>(ch(p01, s)) * (255 - fx) * fy + static_cast<long>(ch(p11, s)) * fx * fy;
        out |= static_cast<uint32_t>(clamp_trunc(v / 65025)) << s;
    }
    return out;
}

uint32_t bilinear_sse(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
    const float w00 = static_cast<float>((255 - fx) * (255 - fy)), w10 = static_cast<float>(fx * (255 - fy));
    const float w01 = static_cast<float>((255 - fx) * fy), w11 = static_cast<float>(fx * fy);
    uint32_t out = p00 & 0xFF000000u;
    for (int s = 16; s >= 0; s -= 8) {
        float sum = w00 * ch(p00, s) + w10 * ch(p10, s) + w01 * ch(p01, s) + w11 * ch(p11, s);
        out |= static_cast<uint32_t>(clamp_round(sum * kInv65025)) << s;
    }
    return out;
}

uint32_t bilinear_alpha(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
    const long w[4] = {static_cast<long>(255 - fx) * (255 - fy), static_cast<long>(fx) * (255 - fy),
                       static_cast<long>(255 - fx) * fy, static_cast<long>(fx) * fy};
    const uint32_t p[4] = {p00, p10, p01, p11};
    long W = 0, sr = 0, sg = 0, sb = 0, st = 0;
    for (int i = 0; i < 4; ++i) {
        long t = p[i] >> 24;
        st += w[i] * t;
        if (t < 255) {
            W += w[i];
            sr += w[i] * ch(p[i], 16);
            sg += w[i] * ch(p[i], 8);
            sb += w[i] * ch(p[i], 0);
        }
    }
    uint32_t colour = W > 0 ? (static_cast<uint32_t>(clamp_trunc(sr / W)) << 16 |
                               static_cast<uint32_t>(clamp_trunc(sg / W)) << 8 | static_cast<uint32_t>(clamp_trunc(sb / W)))
                            : (p00 & 0x00FFFFFFu);
    return static_cast<uint32_t>(clamp_trunc(st / 65025)) << 24 | colour;
}

uint32_t bilinear_alpha_sse(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
    const float w[4] = {static_cast<float>((255 - fx) * (255 - fy)), static_cast<float>(fx * (255 - fy)),
                        static_cast<float>((255 - fx) * fy), static_cast<float>(fx * fy)};
    const uint32_t p[4] = {p00, p10, p01, p11};
    float W = 0, sr = 0, sg = 0, sb = 0, st = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t t = p[i] >> 24;
        st += w[i] * static_cast<float>(t);
        if (t < 255) {
            W += w[i];
            sr += w[i] * ch(p[i], 16);
            sg += w[i] * ch(p[i], 8);
            sb += w[i] * ch(p[i], 0);
        }
    }
    uint32_t out = static_cast<uint32_t>(clamp_round(st * kInv65025)) << 24;
    int Wi = static_cast<int>(std::nearbyint(W));
    if (Wi > 0) {
        float inv = rcp(static_cast<float>(Wi));
        out |= static_cast<uint32_t>(clamp_round(sr * inv)) << 16 | static_cast<uint32_t>(clamp_round(sg * inv)) << 8 |
               static_cast<uint32_t>(clamp_round(sb * inv));
    } else {
        out |= p00 & 0x00FFFFFFu;
    }
    return out;
}

void bilinear_normal(int fx, int fy, const int32_t n[8], int16_t out[2]) {
    const int64_t w[4] = {static_cast<int64_t>(255 - fx) * (255 - fy), static_cast<int64_t>(fx) * (255 - fy),
                          static_cast<int64_t>(255 - fx) * fy, static_cast<int64_t>(fx) * fy};
    int64_t x = 0, y = 0;
    for (int i = 0; i < 4; ++i) {
        x += w[i] * n[2 * i];
        y += w[i] * n[2 * i + 1];
    }
    out[0] = static_cast<int16_t>(x / 65025);
    out[1] = static_cast<int16_t>(y / 65025);
}

void bilinear_batch_plain(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                          const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n) {
    // Every entry, the last few of a run too, through the kernel's own rounding: a pixel comes
    // out the same wherever it falls in its run.
    for (int i = 0; i < n; ++i) {
        // The halved first products of the 16-bit multiply-adds fix the rounding.
        const int fx = wx[i], fy = wy[i];
        uint32_t r = p1[i] & 0xFF000000u;
        for (int s = 16; s >= 0; s -= 8) {
            int sum = ((ch(p1[i], s) * (255 - fx)) >> 1) * (255 - fy) + ((ch(p2[i], s) * fx) >> 1) * (255 - fy) +
                      ((ch(p3[i], s) * (255 - fx)) >> 1) * fy + ((ch(p4[i], s) * fx) >> 1) * fy;
            r |= static_cast<uint32_t>(clamp_round(static_cast<float>(2 * sum) * kInv65025)) << s;
        }
        out[i] = r;
    }
}

void bilinear_alpha_batch_plain(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                                const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        const int fx = wx[i], fy = wy[i];
        const int h[4] = {((255 - fx) * (255 - fy)) >> 1, (fx * (255 - fy)) >> 1, ((255 - fx) * fy) >> 1,
                          (fx * fy) >> 1};
        const uint32_t p[4] = {p1[i], p2[i], p3[i], p4[i]};
        int st = 0, H = 0, sr = 0, sg = 0, sb = 0;
        for (int k = 0; k < 4; ++k) {
            int t = static_cast<int>(p[k] >> 24);
            st += h[k] * t;
            if (t < 255) {
                H += h[k];
                sr += h[k] * ch(p[k], 16);
                sg += h[k] * ch(p[k], 8);
                sb += h[k] * ch(p[k], 0);
            }
        }
        uint32_t r = static_cast<uint32_t>(clamp_round(static_cast<float>(st) * kInv32512)) << 24;
        if (H > 0) {
            float inv = rcp(static_cast<float>(H));
            r |= static_cast<uint32_t>(clamp_round(sr * inv)) << 16 | static_cast<uint32_t>(clamp_round(sg * inv)) << 8 |
                 static_cast<uint32_t>(clamp_round(sb * inv));
        } else {
            r |= p[0] & 0x00FFFFFFu;
        }
        out[i] = r;
    }
}

namespace {

// Weights of four pixels spread over their 16-bit channel lanes: lanes 0-3 of `lo` belong to
// the first pixel, 4-7 to the second; `hi` holds the third and fourth.
inline void spread4(const uint8_t* w, __m128i& lo, __m128i& hi) {
    int32_t bytes;
    std::memcpy(&bytes, w, 4);
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());  // w0..w3 as 16 bit
    v = _mm_unpacklo_epi16(v, v);                                                   // w0 w0 w1 w1 ...
    lo = _mm_unpacklo_epi32(v, v);                                                  // w0 x4, w1 x4
    hi = _mm_unpackhi_epi32(v, v);                                                  // w2 x4, w3 x4
}

// The last one to three entries of a run as one padded group of four through the same kernel,
// so they round exactly as they would inside a group.
using BatchKernel = void (*)(const uint8_t*, const uint8_t*, const uint32_t*, const uint32_t*, const uint32_t*,
                             const uint32_t*, uint32_t*, int);
void batch_tail(BatchKernel kernel, const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                const uint32_t* p3, const uint32_t* p4, uint32_t* out, int from, int n) {
    uint8_t tx[4], ty[4];
    uint32_t q1[4], q2[4], q3[4], q4[4], result[4];
    for (int k = 0; k < 4; ++k) {
        const int j = std::min(from + k, n - 1);
        tx[k] = wx[j];
        ty[k] = wy[j];
        q1[k] = p1[j];
        q2[k] = p2[j];
        q3[k] = p3[j];
        q4[k] = p4[j];
    }
    kernel(tx, ty, q1, q2, q3, q4, result, 4);
    std::memcpy(out + from, result, static_cast<size_t>(n - from) * sizeof(uint32_t));
}

inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Clamped to [0, 255] and rounded to nearest (ties to even), as the single samplers do.
inline __m128i round_clamp(__m128 v) {
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Colour sums of two pixels (one half of the 16-bit lanes): the halved products of the
// 16-bit multiplies, then 16-bit multiply-adds with the vertical weights, doubled.
inline __m128i colour_sums(__m128i u00, __m128i u10, __m128i u01, __m128i u11, __m128i C, __m128i D, bool upper) {
    const __m128i a = upper ? _mm_unpackhi_epi16(u00, u10) : _mm_unpacklo_epi16(u00, u10);
    const __m128i b = upper ? _mm_unpackhi_epi16(u01, u11) : _mm_unpacklo_epi16(u01, u11);
    const __m128i c = upper ? _mm_unpackhi_epi16(C, C) : _mm_unpacklo_epi16(C, C);
    const __m128i d = upper ? _mm_unpackhi_epi16(D, D) : _mm_unpacklo_epi16(D, D);
    return _mm_slli_epi32(_mm_add_epi32(_mm_madd_epi16(a, c), _mm_madd_epi16(b, d)), 1);
}

}  // namespace

void bilinear_batch_sse(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                        const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n) {
    const int whole = n & ~3;
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
    const __m128 inv = _mm_set1_ps(kInv65025);
    for (int i = 0; i < whole; i += 4) {
        __m128i fxl, fxh, fyl, fyh;
        spread4(wx + i, fxl, fxh);
        spread4(wy + i, fyl, fyh);
        const __m128i q00 = load4(p1 + i), q10 = load4(p2 + i), q01 = load4(p3 + i), q11 = load4(p4 + i);
        __m128i res[4];
        for (int half = 0; half < 2; ++half) {
            const __m128i fx = half ? fxh : fxl, fy = half ? fyh : fyl;
            const __m128i A = _mm_sub_epi16(c255, fx), C = _mm_sub_epi16(c255, fy);
            auto widen = [&](__m128i q) { return half ? _mm_unpackhi_epi8(q, zero) : _mm_unpacklo_epi8(q, zero); };
            // Channel x weight is at most 65,025, exact in the low 16 bits; halved it fits a signed lane.
            const __m128i u00 = _mm_srli_epi16(_mm_mullo_epi16(widen(q00), A), 1);
            const __m128i u10 = _mm_srli_epi16(_mm_mullo_epi16(widen(q10), fx), 1);
            const __m128i u01 = _mm_srli_epi16(_mm_mullo_epi16(widen(q01), A), 1);
            const __m128i u11 = _mm_srli_epi16(_mm_mullo_epi16(widen(q11), fx), 1);
            for (int up = 0; up < 2; ++up) {
                const __m128i sum = colour_sums(u00, u10, u01, u11, C, fy, up != 0);
                res[2 * half + up] = round_clamp(_mm_mul_ps(_mm_cvtepi32_ps(sum), inv));
            }
        }
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(res[0], res[1]), _mm_packs_epi32(res[2], res[3]));
        const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const __m128i px = _mm_or_si128(_mm_andnot_si128(top, packed), _mm_and_si128(top, q00));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), px);
    }
    if (whole < n) batch_tail(bilinear_batch_sse, wx, wy, p1, p2, p3, p4, out, whole, n);
}

void bilinear_alpha_batch_sse(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                              const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n) {
    const int whole = n & ~3;
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
    const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i ones = _mm_set1_epi16(1);
    // Lane 3 of every pixel is its transparency: it always takes the full half weight.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (int i = 0; i < whole; i += 4) {
        __m128i fxl, fxh, fyl, fyh;
        spread4(wx + i, fxl, fxh);
        spread4(wy + i, fyl, fyh);
        const __m128i q[4] = {load4(p1 + i), load4(p2 + i), load4(p3 + i), load4(p4 + i)};
        // Samples that carry colour: transparency below 255.
        __m128i carries[4];
        for (int k = 0; k < 4; ++k)
            carries[k] = _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(q[k], top), top), _mm_set1_epi32(-1));
        __m128i res[4];
        for (int half = 0; half < 2; ++half) {
            const __m128i fx = half ? fxh : fxl, fy = half ? fyh : fyl;
            const __m128i A = _mm_sub_epi16(c255, fx), C = _mm_sub_epi16(c255, fy);
            // Half weights (the full products reach 65,025, exact in the low 16 bits).
            const __m128i h[4] = {_mm_srli_epi16(_mm_mullo_epi16(A, C), 1), _mm_srli_epi16(_mm_mullo_epi16(fx, C), 1),
                                  _mm_srli_epi16(_mm_mullo_epi16(A, fy), 1), _mm_srli_epi16(_mm_mullo_epi16(fx, fy), 1)};
            __m128i c16[4], w16[4];
            for (int k = 0; k < 4; ++k) {
                c16[k] = half ? _mm_unpackhi_epi8(q[k], zero) : _mm_unpacklo_epi8(q[k], zero);
                // The sample's flag over its four lanes; colour lanes take the weight only from
                // samples that carry colour.
                const __m128i f16 = _mm_packs_epi32(carries[k], carries[k]);
                const __m128i f2 = _mm_unpacklo_epi16(f16, f16);
                const __m128i lanes = half ? _mm_unpackhi_epi32(f2, f2) : _mm_unpacklo_epi32(f2, f2);
                w16[k] = _mm_and_si128(h[k], _mm_or_si128(lanes, alphaLanes));
            }
            for (int up = 0; up < 2; ++up) {
                auto lo16 = [&](__m128i a, __m128i b) { return up ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
                const __m128i sums = _mm_add_epi32(_mm_madd_epi16(lo16(c16[0], c16[1]), lo16(w16[0], w16[1])),
                                                   _mm_madd_epi16(lo16(c16[2], c16[3]), lo16(w16[2], w16[3])));
                const __m128i weights = _mm_add_epi32(_mm_madd_epi16(lo16(w16[0], w16[1]), lo16(ones, ones)),
                                                      _mm_madd_epi16(lo16(w16[2], w16[3]), lo16(ones, ones)));
                // H, the colour weight, sits in lane 0 (blue); the transparency takes the fixed scale.
                const __m128i H = _mm_shuffle_epi32(weights, _MM_SHUFFLE(0, 0, 0, 0));
                const __m128 rH = _mm_rcp_ps(_mm_cvtepi32_ps(H));
                const __m128 scale = _mm_castsi128_ps(_mm_or_si128(
                    _mm_andnot_si128(_mm_set_epi32(-1, 0, 0, 0), _mm_castps_si128(rH)),
                    _mm_and_si128(_mm_set_epi32(-1, 0, 0, 0), _mm_castps_si128(_mm_set1_ps(kInv32512)))));
                __m128i v = round_clamp(_mm_mul_ps(_mm_cvtepi32_ps(sums), scale));
                // No colour weight: the colour is the first sample's.
                const __m128i none = _mm_and_si128(_mm_cmpeq_epi32(H, _mm_setzero_si128()), _mm_set_epi32(0, -1, -1, -1));
                const int pixel = 2 * half + up;
                const __m128i own = _mm_unpacklo_epi16(
                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p1[i + pixel])), zero), zero);
                v = _mm_or_si128(_mm_andnot_si128(none, v), _mm_and_si128(none, own));
                res[pixel] = v;
            }
        }
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(res[0], res[1]), _mm_packs_epi32(res[2], res[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    if (whole < n) batch_tail(bilinear_alpha_batch_sse, wx, wy, p1, p2, p3, p4, out, whole, n);
}

namespace {

inline int32_t wadd(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<int64_t>(b)));
}

// ceil(n / s) for s > 0, exact.
inline int64_t ceil_div(int64_t n, int64_t s) { return n >= 0 ? (n + s - 1) / s : -((-n) / s); }

// Counts as the extents keep them: signed 16-bit.
inline int to_count(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767)); }

// Pixels to skip before the run enters [lo, hi); -1 when it never does. Exact: a pixel is in
// the run exactly when its own sample lies inside, so the pixel is drawn (or left) the same
// whichever pixel its run starts at.
int lead_in(int32_t v0, int32_t vl, int32_t step, int32_t lo, int32_t hi) {
    if (v0 < lo) {
        if (step <= 0 || vl < lo) return -1;
        return to_count(ceil_div(int64_t{lo} - v0, step));
    }
    if (v0 < hi) return 0;
    if (step < 0 && vl < hi) return to_count(ceil_div(int64_t{v0} - hi + 1, -int64_t{step}));
    return -1;
}

}  // namespace

void DetermineRotatedPixelExtents(int first, int end, int32_t x0, int32_t y0, int32_t a, int32_t b, int32_t ymin,
                                  int32_t xmin, int32_t ymax, int32_t xmax, int* out_first, int16_t* out_count,
                                  int32_t* out_x, int32_t* out_y, int16_t* kind) {
    *out_first = first;
    *out_count = 0;
    *out_x = x0;
    *out_y = y0;
    const int n = end - first;
    if (n <= 0) return;
    const int32_t xl = wadd(x0, static_cast<int64_t>(a) * (n - 1));
    const int32_t yl = wadd(y0, static_cast<int64_t>(b) * (n - 1));
    const int A = lead_in(x0, xl, a, xmin, xmax);
    if (A < 0) return;
    const int B = lead_in(y0, yl, b, ymin, ymax);
    if (B < 0) return;
    const int skip = std::max(A, B);
    const int m = n - skip;
    if (m <= 0) return;
    const int32_t x = wadd(x0, static_cast<int64_t>(a) * skip), y = wadd(y0, static_cast<int64_t>(b) * skip);
    int E = m;
    if (a > 0 && xl >= xmax) E = to_count(ceil_div(int64_t{xmax} - x, a));
    if (a < 0 && xl < xmin) E = to_count(ceil_div(int64_t{x} - xmin + 1, -int64_t{a}));
    if (b > 0 && yl >= ymax) E = std::min(E, to_count(ceil_div(int64_t{ymax} - y, b)));
    if (b < 0 && yl < ymin) E = std::min(E, to_count(ceil_div(int64_t{y} - ymin + 1, -int64_t{b})));
    // Never more than the run holds, whatever the rounding gave.
    E = std::clamp(E, 0, m);
    *kind = (b == 0 && a != 0) ? 1 : (a == 0 && b != 0) ? 2 : 0;
    *out_first = first + skip;
    *out_count = static_cast<int16_t>(E);
    *out_x = x;
    *out_y = y;
}

namespace {

// A reduction forks threads of its own only when it outlasts the fork by far (a few million
// source pixels, over a millisecond) and the caller is not already one of several threads; the
// rows then go out a few at a time, so a thread slowed by other work on the machine holds up no
// one. One tile's reduction (at most 57,600 source pixels, some tens of microseconds) therefore
// runs on its caller: a view spreads whole tiles over the threads instead.
constexpr long kForkReductionSourcePixels = 1L << 22;

bool fork_reduction(int R, int g) {
    return static_cast<long>(R) * R * g * g >= kForkReductionSourcePixels && !omp_in_parallel();
}

}  // namespace

void reduce_canvas_tile(const uint32_t* src, int srcRow, uint32_t* dst, int R, int g) {
    const unsigned g2 = static_cast<unsigned>(g * g);
#pragma omp parallel for schedule(dynamic, 4) if (fork_reduction(R, g))
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < R; ++c) {
            unsigned sr = 0, sg = 0, sb = 0;
            for (int y = 0; y < g; ++y) {
                const uint32_t* p = src + static_cast<size_t>(r * g + y) * srcRow + c * g;
                for (int x = 0; x < g; ++x) {
                    sr += (p[x] >> 16) & 255;
                    sg += (p[x] >> 8) & 255;
                    sb += p[x] & 255;
                }
            }
            dst[r * R + c] = (sr / g2) << 16 | (sg / g2) << 8 | (sb / g2);
        }
    }
}

void reduce_layer_tile(const uint32_t* src, int srcRow, uint32_t* dst, int R, int g) {
    const unsigned g2 = static_cast<unsigned>(g * g);
#pragma omp parallel for schedule(dynamic, 4) if (fork_reduction(R, g))
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < R; ++c) {
            unsigned T = 0, N = 0, sr = 0, sg = 0, sb = 0;
            for (int y = 0; y < g; ++y) {
                const uint32_t* p = src + static_cast<size_t>(r * g + y) * srcRow + c * g;
                for (int x = 0; x < g; ++x) {
                    unsigned t = p[x] >> 24, o = 255 - t;
                    T += t;
                    N += o;
                    sr += ((p[x] >> 16) & 255) * o;
                    sg += ((p[x] >> 8) & 255) * o;
                    sb += (p[x] & 255) * o;
                }
            }
            dst[r * R + c] = N > 0 ? ((T / g2) << 24 | (sr / N) << 16 | (sg / N) << 8 | (sb / N)) : 0xFFFFFFFFu;
        }
    }
}

void reduce_mask_tile(const uint8_t* src, int srcRowBytes, uint8_t* dst, int dstRowBytes, int R, int f) {
    const unsigned f2 = static_cast<unsigned>(f * f);
#pragma omp parallel for schedule(dynamic, 4) if (fork_reduction(R, f))
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < R; ++c) {
            unsigned s = 0;
            for (int y = 0; y < f; ++y) {
                const uint8_t* p = src + static_cast<size_t>(r * f + y) * srcRowBytes + c * f;
                for (int x = 0; x < f; ++x) s += p[x];
            }
            dst[static_cast<size_t>(r) * dstRowBytes + c] = static_cast<uint8_t>(s / f2);
        }
    }
}

namespace {

int32_t inverse_zoom(int32_t zoom) {
    if (zoom <= 0) return 0;  // no reduction for a degenerate zoom
    double v = std::trunc(65536.0 / zoom * 65536.0);
    return v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

int factor_for(int32_t inv) { return zoomVals[std::min(inv >> 16, 16)]; }

}  // namespace

const uint32_t* adjust_tb(const uint32_t* tile, const uint8_t*& mask, int32_t zoom, int16_t rowLength, bool isCanvas,
                          CBufferGuard::GuardXY guard, ITileControl* slot) {
    if (!tile) return nullptr;
    const int32_t inv = inverse_zoom(zoom);
    if (inv < 0x20000) return tile;
    if (!bufferGuards || rowLength <= 0) return tile;  // no scratch state: sample unreduced
    int k = omp_get_thread_num();
    if (k < 0 || k >= bufferGuardCount) k = 0;
    BufferGuardRecord& rec = bufferGuards[k];
    const int f = factor_for(inv);
    const int level = cache_from_zoom_lookup[f];
    const int L = rowLength, R = L / f;
    const uint32_t* result = tile;
    const bool constant = slot && (slot->flags & kSlotConstant);
    if (!constant) {
        uint32_t* target = rec.data[guard];
        bool rebuild = true, cached = false;
        if (f >= sZoomFactorCached && slot) {
            void* block = nullptr;
            rebuild = slot->GetCacheTile(static_cast<ITileControl::cache_type>(level), block);
            if (block) {
                target = static_cast<uint32_t*>(block);
                cached = true;
            }
        }
        if (rebuild) {
            const bool from_lower = cached && level > 0 && slot->cache[level - 1] && !slot->cache_stale[level - 1];
            const uint32_t* src = from_lower ? static_cast<const uint32_t*>(slot->cache[level - 1]) : tile;
            const int srcRow = from_lower ? 2 * R : L, g = from_lower ? 2 : f;
            if (isCanvas)
                reduce_canvas_tile(src, srcRow, target, R, g);
            else
                reduce_layer_tile(src, srcRow, target, R, g);
            if (cached) slot->ValidateCache(static_cast<ITileControl::cache_type>(level));
        }
        result = target;
    }
    if (mask) {
        auto* out = reinterpret_cast<uint8_t*>(rec.data[4]);
        reduce_mask_tile(mask, 4 * L, out, 4 * R, R, f);
        mask = out;
    }
    return result;
}

int reduction_factor(int32_t zoom) {
    const int32_t inv = inverse_zoom(zoom);
    return inv < 0x20000 ? 1 : factor_for(inv);
}

void reduced_start(int f, int h, int v, int32_t x0, int32_t y0, const int32_t m[4], const int32_t r[4], int32_t* x,
                   int32_t* y) {
    // The window origin's point relative to the tile, exact.
    const int64_t ox = x0 - int64_t{h} * m[0] - int64_t{v} * m[2];
    const int64_t oy = y0 - int64_t{h} * m[1] - int64_t{v} * m[3];
    // The window pixel whose point lies nearest the tile's origin (a function of the origin's
    // point alone, so every run of the tile finds the same one).
    const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[2]) * m[1];
    int64_t rh = 0, rv = 0;
    if (det != 0) {
        const double fh = (static_cast<double>(oy) * m[2] - static_cast<double>(ox) * m[3]) / det;
        const double fv = (static_cast<double>(ox) * m[1] - static_cast<double>(oy) * m[0]) / det;
        constexpr double kFar = 1 << 30;
        if (std::isfinite(fh) && std::isfinite(fv) && std::fabs(fh) < kFar && std::fabs(fv) < kFar) {
            rh = std::llround(fh);
            rv = std::llround(fv);
        }
    }
    const int64_t tx = (ox + rh * m[0] + rv * m[2]) / f, ty = (oy + rh * m[1] + rv * m[3]) / f;
    *x = static_cast<int32_t>(static_cast<uint64_t>(tx + (h - rh) * r[0] + (v - rv) * r[2]));
    *y = static_cast<int32_t>(static_cast<uint64_t>(ty + (h - rh) * r[1] + (v - rv) * r[3]));
}

void adjust_tb_params(int32_t& zoom, int16_t& rowLength, int32_t& a, int32_t& b, int32_t& c, int32_t& d, int32_t& x,
                      int32_t& y, int32_t& ymin, int32_t& xmin, int32_t& ymax, int32_t& xmax) {
    const int32_t inv = inverse_zoom(zoom);
    zoom = inv;
    if (inv < 0x20000) return;
    const int f = factor_for(inv);
    rowLength = static_cast<int16_t>(rowLength / f);
    for (int32_t* v : {&a, &b, &c, &d, &x, &y, &ymin, &xmin, &ymax, &xmax})
        *v = saturating_round(*v / (f * 65536.0) * 65536.0, Rounding::kTowardZero);
}
