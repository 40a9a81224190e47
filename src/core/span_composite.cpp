// Span compositors of 32-bit pixels, their flat-colour forms and the front-to-back forms.
#include "core/span_composite.h"

#include "span_modes.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSARY_SPAN_X86 1
#endif

using namespace tessary_detail;

namespace {

inline uint32_t* words(CPixel* p) { return reinterpret_cast<uint32_t*>(p); }
inline const uint32_t* words(const CPixel* p) { return reinterpret_cast<const uint32_t*>(p); }
inline uint32_t word(CPixel p) { return uint32_t(p); }

inline bool skip_call(short mode, int opacity, short count) {
    return opacity == 0 || mode < 0 || mode >= kModeCount || count <= 0;
}

// ---- Full-opacity normal-mode loops (scalar) ----
//
// Each pixel is mix(d, s, k) with a per-pixel weight; a pixel stored "whole" also takes the
// source's transparency byte.

void scan8_full_scalar(uint32_t* d, const uint32_t* s, const unsigned char* m, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned v = m[i];
        if (v == 0)
            continue;
        d[i] = v == 255 ? s[i] : mix_word(d[i], s[i], int(v * 257u));
    }
}

void scan32_full_scalar(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned t = s[i] >> 24;
        if (t == 255)
            continue;
        d[i] = t == 0 ? s[i] : mix_word(d[i], s[i], int((255u - t) * 257u));
    }
}

void flat8_full_scalar(uint32_t* d, uint32_t c, const unsigned char* m, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned v = m[i];
        if (v == 0)
            continue;
        // Mask 255 gives weight 65,535: the colour bytes exactly, the destination's transparency.
        d[i] = mix_word(d[i], c, int(v * 257u));
    }
}

#ifdef TESSARY_SPAN_X86
// ---- Vectorised twins (AVX2) ----
//
// Per pixel the weight is a 15-bit k for the colour channels and ka for the transparency
// byte (32,767 when the pixel is stored whole, else 0). pmulhrsw computes exactly
// ((s - d) * k + 16,384) >> 15 per 16-bit lane, which is the mix step; at k = 32,767 it
// moves every byte all the way to the source.

__attribute__((target("avx2"))) inline __m256i mix8(__m256i d, __m256i s, __m256i kv) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    // kv holds k | ka << 16 per pixel; spread it to (k, k, k, ka) per pixel's four lanes.
    __m256i klo = _mm256_unpacklo_epi32(kv, kv), khi = _mm256_unpackhi_epi32(kv, kv);
    klo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(klo, 0x40), 0x40);
    khi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(khi, 0x40), 0x40);
    const __m256i rlo = _mm256_add_epi16(dlo, _mm256_mulhrs_epi16(_mm256_sub_epi16(slo, dlo), klo));
    const __m256i rhi = _mm256_add_epi16(dhi, _mm256_mulhrs_epi16(_mm256_sub_epi16(shi, dhi), khi));
    return _mm256_packus_epi16(rlo, rhi);
}

__attribute__((target("avx2"))) void scan8_full_avx2(uint32_t* d, const uint32_t* s, const unsigned char* m,
                                                      int n) {
    const __m256i full = _mm256_set1_epi32(255), half = _mm256_set1_epi32(0x7FFF);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t mm;
        std::memcpy(&mm, m + i, 8);
        if (mm == 0)
            continue;
        if (mm == ~uint64_t(0)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
            continue;
        }
        const __m256i mv = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(mm)));
        const __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(mv, _mm256_set1_epi32(257)), 1);
        const __m256i ka = _mm256_and_si256(_mm256_cmpeq_epi32(mv, full), half);
        const __m256i kv = _mm256_or_si256(k, _mm256_slli_epi32(ka, 16));
        __m256i* dp = reinterpret_cast<__m256i*>(d + i);
        _mm256_storeu_si256(dp, mix8(_mm256_loadu_si256(dp),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), kv));
    }
    scan8_full_scalar(d + i, s + i, m + i, n - i);
}

__attribute__((target("avx2"))) void scan32_full_avx2(uint32_t* d, const uint32_t* s, int n) {
    const __m256i half = _mm256_set1_epi32(0x7FFF), alpha = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i a = _mm256_and_si256(sv, alpha);
        const int transparent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha));
        if (transparent == -1)
            continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + i);
        const __m256i opaque = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
        if (_mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(dp, sv);
            continue;
        }
        const __m256i cov = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(sv, 24));
        const __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(cov, _mm256_set1_epi32(257)), 1);
        const __m256i ka = _mm256_and_si256(opaque, half);
        const __m256i kv = _mm256_or_si256(k, _mm256_slli_epi32(ka, 16));
        _mm256_storeu_si256(dp, mix8(_mm256_loadu_si256(dp), sv, kv));
    }
    scan32_full_scalar(d + i, s + i, n - i);
}

__attribute__((target("avx2"))) void flat8_full_avx2(uint32_t* d, uint32_t c, const unsigned char* m, int n) {
    const __m256i cv = _mm256_set1_epi32(int(c));
    const __m256i keepAlpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i colourOnly = _mm256_set1_epi32(int(c & 0x00FFFFFFu));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t mm;
        std::memcpy(&mm, m + i, 8);
        if (mm == 0)
            continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + i);
        const __m256i dv = _mm256_loadu_si256(dp);
        if (mm == ~uint64_t(0)) {
            _mm256_storeu_si256(dp, _mm256_or_si256(_mm256_and_si256(dv, keepAlpha), colourOnly));
            continue;
        }
        const __m256i mv = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(mm)));
        const __m256i kv = _mm256_srli_epi32(_mm256_mullo_epi32(mv, _mm256_set1_epi32(257)), 1);
        _mm256_storeu_si256(dp, mix8(dv, cv, kv));
    }
    flat8_full_scalar(d + i, c, m + i, n - i);
}

bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

struct FullOpacityLoops {
    void (*scan8)(uint32_t*, const uint32_t*, const unsigned char*, int);
    void (*scan32)(uint32_t*, const uint32_t*, int);
    void (*flat8)(uint32_t*, uint32_t, const unsigned char*, int);
};

constexpr FullOpacityLoops kScalarLoops = {scan8_full_scalar, scan32_full_scalar, flat8_full_scalar};

FullOpacityLoops chooseLoops() {
#ifdef TESSARY_SPAN_X86
    if (cpu_has_avx2())
        return {scan8_full_avx2, scan32_full_avx2, flat8_full_avx2};
#endif
    return kScalarLoops;
}

// Constant-initialised to the scalar forms, so a compositor called from another file's static
// initialiser still finds valid loops; the choice for this processor is made just after.
constinit FullOpacityLoops gLoops = kScalarLoops;
[[maybe_unused]] const bool gLoopsChosen = (gLoops = chooseLoops(), true);

// Full-opacity normal-mode flat colour through a coverage array: a floored step without the
// rounding term of mix; black has a form of its own.
void flat_array_full(uint32_t* d, uint32_t c, const int* cov, int n) {
    if (c == 0) {
        for (int i = 0; i < n; ++i) {
            const int v = cov[i];
            if (v >= kFullWeight) {
                d[i] = 0;
            } else if (v >= 0) {
                const int k = v >> 1;
                uint32_t out = d[i] & 0xFF000000u;
                for (int sh = 0; sh <= 16; sh += 8) {
                    const int x = chan(d[i], sh);
                    out |= uint32_t(x - ((x * k) >> 15)) << sh;
                }
                d[i] = out;
            }
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int v = cov[i];
        if (v <= 0)
            continue;
        if (v >= kFullWeight) {
            d[i] = c;
            continue;
        }
        const int k = v >> 1;
        uint32_t out = d[i] & 0xFF000000u;
        for (int sh = 0; sh <= 16; sh += 8) {
            const int x = chan(d[i], sh);
            out |= uint32_t(x + (((chan(c, sh) - x) * k) >> 15)) << sh;
        }
        d[i] = out;
    }
}

} // namespace

// ---- Mixing helpers ----

CPixel mix(CPixel a, CPixel b, int t) { return CPixel(mix_word(word(a), word(b), t)); }

CPixel mix_float(CPixel a, CPixel b, float f) {
    if (f >= 1.0f)
        return b;
    // Written as !(f > 0) so that a NaN weight keeps a rather than converting NaN to int.
    if (!(f > 0.0f))
        return a;
    const int t = int(double(f) * 65536.0 + 0.5);
    if (t >= kFullWeight)
        return b;
    return CPixel(mix_word(word(a), word(b), t));
}


// ---- Source-span compositors ----

void composite_scan(short mode, int opacity, CPixel* dst, CPixel* src, int* coverage, short count) {
    if (skip_call(mode, opacity, count))
        return;
    uint32_t* d = words(dst);
    const uint32_t* s = words(src);
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        // The coverage itself is the weight (the weight rule gives the same value).
        for (int i = 0; i < count; ++i) {
            const int c = coverage[i];
            if (c >= kFullWeight)
                d[i] = s[i];
            else if (c > 0)
                d[i] = mix_word(d[i], s[i], c);
        }
        return;
    }
    run_mode(mode, opacity, d, SpanSource{s}, ArrayCoverage{coverage}, count);
}

void composite_scan8(short mode, int opacity, CPixel* dst, CPixel* src, unsigned char* mask, short count) {
    if (skip_call(mode, opacity, count))
        return;
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        gLoops.scan8(words(dst), words(src), mask, count);
        return;
    }
    run_mode(mode, opacity, words(dst), SpanSource{words(src)}, MaskCoverage{mask}, count);
}

void composite_scan32(short mode, int opacity, CPixel* dst, CPixel* src, short count) {
    if (skip_call(mode, opacity, count))
        return;
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        gLoops.scan32(words(dst), words(src), count);
        return;
    }
    run_mode(mode, opacity, words(dst), SpanSource{words(src)}, AlphaCoverage{words(src)}, count);
}

// ---- Flat-colour compositors ----

void composite_flat_color(short mode, int opacity, CPixel* dst, CPixel colour, int* coverage, short count) {
    if (skip_call(mode, opacity, count))
        return;
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        flat_array_full(words(dst), word(colour), coverage, count);
        return;
    }
    run_mode(mode, opacity, words(dst), FlatSource{word(colour)}, ArrayCoverage{coverage}, count);
}

void composite_flat_color8(short mode, int opacity, CPixel* dst, CPixel colour, unsigned char* mask,
                           short count) {
    if (skip_call(mode, opacity, count))
        return;
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        gLoops.flat8(words(dst), word(colour), mask, count);
        return;
    }
    run_mode(mode, opacity, words(dst), FlatSource{word(colour)}, MaskCoverage{mask}, count);
}

void composite_flat_color8_inverse(short mode, int opacity, CPixel* dst, CPixel colour, unsigned char* mask,
                                   short count) {
    if (skip_call(mode, opacity, count))
        return;
    uint32_t* d = words(dst);
    const uint32_t c = word(colour);
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        for (int i = 0; i < count; ++i) {
            const unsigned m = mask[i];
            if (m == 255)
                continue;
            d[i] = m == 0 ? c : mix_word(d[i], c, int((255u - m) * 257u));
        }
        return;
    }
    run_mode(mode, opacity, d, FlatSource{c}, InverseMaskCoverage{mask}, count);
}

void composite_scan32_flat_color(short mode, int opacity, CPixel* dst, CPixel* src, short count, CPixel colour) {
    if (skip_call(mode, opacity, count))
        return;
    uint32_t* d = words(dst);
    const uint32_t* s = words(src);
    const uint32_t c = word(colour);
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        for (int i = 0; i < count; ++i) {
            const unsigned t = s[i] >> 24;
            if (t == 255)
                continue;
            d[i] = t == 0 ? c : mix_word(d[i], c, int((255u - t) * 257u));
        }
        return;
    }
    run_mode(mode, opacity, d, FlatSource{c}, AlphaCoverage{s}, count);
}

void composite_overlay_flat_color(short mode, int opacity, CPixel* dst, CPixel colour, short count) {
    if (skip_call(mode, opacity, count))
        return;
    uint32_t* d = words(dst);
    const uint32_t c = word(colour);
    if (mode == kCompositeNormal && opacity == kFullWeight) {
        for (int i = 0; i < count; ++i)
            d[i] = c;
        return;
    }
    run_mode(mode, opacity, d, FlatSource{c}, ConstantWeight{}, count);
}

void composite_flat_color_opacity(int opacity, CPixel* dst, CPixel colour, int* coverage, short count,
                                  const bool* pattern, unsigned short patternLength,
                                  unsigned short patternStart) {
    if (opacity == 0 || count <= 0 || patternLength == 0)
        return;
    uint32_t* d = words(dst);
    const uint32_t c = word(colour);
    for (int i = 0; i < count; ++i) {
        if (!pattern[((unsigned(patternStart) + unsigned(i)) & 0xFFFFu) % patternLength])
            continue;
        if (opacity == kFullWeight)
            flat_array_full(d + i, c, coverage + i, 1);
        else
            d[i] = mix_word(d[i], c, weight_signed(coverage[i], opacity));
    }
}

// ---- Front-to-back compositors ----

namespace {

// Places the new pixel n with opacity a behind the accumulated pixel d. An opacity above
// 65,536 would push a past 255 and corrupt the transparency byte, so a is kept to a byte.
inline uint32_t f2b_step(uint32_t d, uint32_t n, int a) {
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    const int t = int(d >> 24);
    if (t == 255)
        return (n & 0x00FFFFFFu) | (uint32_t(255 - a) << 24);
    if (a == 255)
        return mix_word(d, n, t * 257) & 0x00FFFFFFu;
    const int e = 255 - t;
    const int h = int(int16_t(uint16_t(a + e - int((uint32_t(a) * uint32_t(e) * 257u) >> 16))));
    if (h == 0)
        return d; // only reached with a = 0 over e = 0, which the T tests exclude
    const int l = int((int64_t(h - e) * 65536) / h);
    return (mix_word(d, n, l) & 0x00FFFFFFu) | (uint32_t(255 - h) << 24);
}

} // namespace

void f2b_composite_scan8(int opacity, CPixel* dst, CPixel* src, unsigned char* mask, short count) {
    if (opacity == 0 || count <= 0)
        return;
    uint32_t* d = words(dst);
    const uint32_t* s = words(src);
    const bool full = opacity == kFullWeight;
    for (int i = 0; i < count; ++i) {
        const unsigned m = mask[i];
        if ((d[i] >> 24) == 0 || m == 0)
            continue;
        const int a = full ? int(m) : int((int64_t(m) * opacity) >> 16);
        d[i] = f2b_step(d[i], s[i], a);
    }
}

void f2b_composite_scan32(int opacity, CPixel* dst, CPixel* src, short count) {
    if (opacity == 0 || count <= 0)
        return;
    uint32_t* d = words(dst);
    const uint32_t* s = words(src);
    const bool full = opacity == kFullWeight;
    for (int i = 0; i < count; ++i) {
        const unsigned ts = s[i] >> 24;
        if ((d[i] >> 24) == 0 || ts == 255)
            continue;
        const int a = full ? int(255 - ts) : int((int64_t(255 - ts) * opacity) >> 16);
        d[i] = f2b_step(d[i], s[i], a);
    }
}

void f2b_composite_flat_color8(int opacity, CPixel* dst, CPixel colour, unsigned char* mask, short count) {
    if (opacity == 0 || count <= 0)
        return;
    uint32_t* d = words(dst);
    const uint32_t c = word(colour);
    const bool full = opacity == kFullWeight;
    for (int i = 0; i < count; ++i) {
        const unsigned m = mask[i];
        if ((d[i] >> 24) == 0 || m == 0)
            continue;
        int a = full ? int(m) : int((int64_t(m) * opacity) >> 16);
        if (a > 255)
            a = 255;
        d[i] = f2b_step(d[i], c, a);
    }
}

void f2b_composite_flat_color(int opacity, CPixel* dst, CPixel colour, short count) {
    if (opacity == 0 || count <= 0)
        return;
    uint32_t* d = words(dst);
    const uint32_t c = word(colour);
    const int a = opacity == kFullWeight ? 255 : int((int64_t(opacity) * 255) >> 16);
    for (int i = 0; i < count; ++i) {
        if ((d[i] >> 24) == 0)
            continue;
        d[i] = f2b_step(d[i], c, a);
    }
}

// ---- Reference forms for tests ----

namespace span_composite_reference {

void scan8_normal_full(CPixel* dst, const CPixel* src, const unsigned char* mask, int count) {
    scan8_full_scalar(words(dst), words(src), mask, count);
}
void scan32_normal_full(CPixel* dst, const CPixel* src, int count) {
    scan32_full_scalar(words(dst), words(src), count);
}
void flat8_normal_full(CPixel* dst, CPixel colour, const unsigned char* mask, int count) {
    flat8_full_scalar(words(dst), word(colour), mask, count);
}
bool vectorised() { return gLoops.scan8 != kScalarLoops.scan8; }
void allow_vectorised(bool allow) { gLoops = allow ? chooseLoops() : kScalarLoops; }

} // namespace span_composite_reference
