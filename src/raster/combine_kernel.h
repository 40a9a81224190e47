#pragma once
// The per-pixel loops shared by the combine procedures. Integer forms: the destination's colour
// bytes move toward a blend colour by a 16-bit weight and its top byte stays. Premultiplied
// forms: both pixels in single-precision premultiplied colour, the whole word rewritten.
#include <cstdint>
#include <type_traits>

#include <immintrin.h>

#include "core/mix_channel.h"
#include "raster/raster_color.h"

// The integer procedures run on every span of every redraw: an AVX2 twin is chosen at start-up
// where the processor has it. Not under ThreadSanitizer (GCC says __SANITIZE_THREAD__, clang
// answers __has_feature): the twins' resolver runs before the sanitizer's run time is up. Not
// under clang either: clang 14 emits no resolver for a twin its own file does not call, so the
// procedures the selection table names are left undefined at link time.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RIP_NO_TWINS
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define RIP_NO_TWINS
#endif
#if defined(RIP_NO_TWINS)
#define RIP_HOT
#else
#define RIP_HOT __attribute__((target_clones("avx2", "default")))
#endif

namespace combine_kernel {

// Whether the integer loops take their AVX2 form; set at start-up from the processor, and
// switched off by tests to compare the two forms.
extern bool use_avx2;

inline uint32_t mix_keep_top(uint32_t d, int br, int bg, int bb, int g) {
    const int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    const int r = mix_channel(dr, br, g), gg = mix_channel(dg, bg, g), b = mix_channel(db, bb, g);
    return (d & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(gg) << 8 |
           static_cast<uint32_t>(b);
}

// ---- AVX2 form of the channel mix ----
// Eight pixels at a time, the channels in 16-bit lanes: blue and red in the even bytes, green and
// the top byte in the odd ones. x + (((y - x) * g + 16383) >> 15) is computed exactly: mulhrs
// gives ((y - x) * g + 16384) >> 15, which is one too many where the product's low 15 bits are
// 16384 (the tie `mix_channel` rounds down); the doubled weight's low product finds those lanes.
// The top byte's lane has weight 0, so it stays. Needs 0 <= g <= 32767, as every weight gives.

namespace avx2 {

__attribute__((target("avx2"), always_inline)) inline __m256i mix_lanes(__m256i x, __m256i y, __m256i g) {
    const __m256i delta = _mm256_sub_epi16(y, x);
    const __m256i rounded = _mm256_mulhrs_epi16(delta, g);
    const __m256i tie = _mm256_cmpeq_epi16(_mm256_mullo_epi16(delta, _mm256_add_epi16(g, g)),
                                           _mm256_set1_epi16(static_cast<int16_t>(0x8000)));
    return _mm256_add_epi16(x, _mm256_add_epi16(rounded, tie));
}

// The colour bytes of d moved toward those of b by g (one 32-bit weight per pixel); d's top byte
// stays.
__attribute__((target("avx2"), always_inline)) inline __m256i mix_keep_top8(__m256i d, __m256i b, __m256i g) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i g_pair = _mm256_or_si256(g, _mm256_slli_epi32(g, 16));
    const __m256i even = mix_lanes(_mm256_and_si256(d, low), _mm256_and_si256(b, low), g_pair);
    const __m256i odd = mix_lanes(_mm256_srli_epi16(d, 8), _mm256_srli_epi16(b, 8), g);
    return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

__attribute__((target("avx2"), always_inline)) inline __m256i load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Pixels per block: the weights and blend colours of a block are worked out first, in a loop the
// compiler vectorises from the scalar formulas, then mixed eight at a time.
constexpr int kBlock = 64;

}  // namespace avx2

// ---- The weight W of each pair of masking modes (t_s, t_d: the two top bytes) ----
// All products fit unsigned 32 bits: the largest is 65,025 x 65,535.

struct WMaskFlat {
    uint32_t op;
    uint32_t operator()(uint32_t ts, uint32_t) const { return ((65535u - 257u * ts) * op) >> 16; }
};
struct WMaskNorm {
    uint32_t op;
    uint32_t operator()(uint32_t ts, uint32_t td) const { return ((255u - ts) * td * op) >> 16; }
};
struct WMaskInv {
    uint32_t op;
    uint32_t operator()(uint32_t ts, uint32_t td) const { return ((255u - ts) * (255u - td) * op) >> 16; }
};
struct WInvmaskFlat {
    uint32_t op;
    uint32_t operator()(uint32_t ts, uint32_t) const { return (257u * ts * op) >> 16; }
};
struct WInvmaskNorm {
    uint32_t op;
    uint32_t operator()(uint32_t ts, uint32_t td) const { return (ts * td * op) >> 16; }
};
struct WInvmaskInv {
    uint32_t op;
    uint32_t operator()(uint32_t ts, uint32_t td) const { return (ts * (255u - td) * op) >> 16; }
};
struct WUnmaskFlat {
    uint32_t op;
    uint32_t operator()(uint32_t, uint32_t) const { return op; }
};
struct WUnmaskNorm {
    uint32_t op;
    uint32_t operator()(uint32_t, uint32_t td) const { return (257u * td * op) >> 16; }
};
struct WUnmaskInv {
    uint32_t op;
    uint32_t operator()(uint32_t, uint32_t td) const { return ((65535u - 257u * td) * op) >> 16; }
};

inline int red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int blue(uint32_t c) { return c & 0xFF; }
inline uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// A blend colour worked out channel by channel: `f(s_c, d_c)` gives B_c.
template <class F>
struct PerChannel {
    // Cheap and never declines a pixel: the loop stays branch-free so that it vectorises.
    static constexpr bool kBranchFree = true;
    F f;
    bool operator()(uint32_t s, uint32_t d, uint32_t& b) const {
        b = rgb(f(red(s), red(d)), f(green(s), green(d)), f(blue(s), blue(d)));
        return true;
    }
};
template <class F>
PerChannel<F> per_channel(F f) {
    return PerChannel<F>{f};
}

template <class Blend>
concept BranchFreeBlend = Blend::kBranchFree;

// The normal method's blend colour: the source's own.
struct SourceColour {
    static constexpr bool kBranchFree = true;
    bool operator()(uint32_t s, uint32_t, uint32_t& b) const {
        b = s;
        return true;
    }
};

template <class Blend, class Weight>
inline void run_mix_scalar(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Blend blend,
                           Weight weight) {
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        const int g = static_cast<int>(weight(s >> 24, d >> 24) >> 1);
        if constexpr (BranchFreeBlend<Blend>) {
            uint32_t b;
            blend(s, d, b);
            dst[i] = mix_keep_top(d, red(b), green(b), blue(b), g);
            continue;
        }
        if (g == 0) continue;
        uint32_t b;
        if (!blend(s, d, b)) continue;
        dst[i] = mix_keep_top(d, red(b), green(b), blue(b), g);
    }
}

// The blend colours and weights of a block first (a pixel the method leaves alone mixes toward
// itself at weight 0, which leaves it), then the mix eight pixels at a time.
template <class Blend, class Weight>
__attribute__((target("avx2"))) void run_mix_avx2(uint32_t* __restrict dst, const uint32_t* __restrict src, int count,
                                                  Blend blend, Weight weight) {
    alignas(32) uint32_t g[avx2::kBlock];
    alignas(32) uint32_t b[avx2::kBlock];
    int i = 0;
    for (int n; count - i >= 8; i += n) {
        n = (count - i < avx2::kBlock ? count - i : avx2::kBlock) & ~7;
        for (int k = 0; k < n; ++k) {
            const uint32_t s = src[i + k], d = dst[i + k];
            g[k] = weight(s >> 24, d >> 24) >> 1;
            if constexpr (std::is_same_v<Blend, SourceColour>) {
                // the colours are read from the source itself
            } else if constexpr (BranchFreeBlend<Blend>) {
                blend(s, d, b[k]);
            } else if (g[k] == 0 || !blend(s, d, b[k])) {
                b[k] = d;
                g[k] = 0;
            }
        }
        for (int k = 0; k < n; k += 8) {
            const __m256i d = avx2::load8(dst + i + k);
            const __m256i c = std::is_same_v<Blend, SourceColour>
                                  ? avx2::load8(src + i + k)
                                  : _mm256_load_si256(reinterpret_cast<const __m256i*>(b + k));
            const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(g + k));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + k), avx2::mix_keep_top8(d, c, w));
        }
    }
    run_mix_scalar(dst + i, src + i, count - i, blend, weight);
}

// The integer procedure of the mixing methods: `blend(s, d, b)` sets the blend colour b and
// returns false where the method leaves the pixel alone. Except for branch-free blends, a weight
// that mixes nothing in skips the blend, which is where the costly colour conversions save time
// (mixing at such a weight leaves the destination anyway).
template <class Blend, class Weight>
inline void run_mix(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Blend blend,
                    Weight weight) {
    if (use_avx2)
        run_mix_avx2(dst, src, count, blend, weight);
    else
        run_mix_scalar(dst, src, count, blend, weight);
}

// The normal method: the destination mixed toward the source by `weight(t_s, t_d)`.
template <class Weight>
inline void run(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Weight weight) {
    run_mix(dst, src, count, SourceColour{}, weight);
}

// ---- Premultiplied forms ----

struct Premul {
    float a;
    float c[3];  // red, green, blue
};

inline Premul premultiply(uint32_t w) {
    Premul p;
    RIP_premultiply_alpha(w, p.a, p.c[0], p.c[1], p.c[2]);
    return p;
}

inline float opacity_scale(uint32_t op) { return static_cast<float>(op) / 65536.0f; }

// Source over destination for one pixel, the source already scaled by the opacity.
inline uint32_t source_over(const Premul& s, const Premul& d) {
    const float ra = s.a + d.a - s.a * d.a;
    const float keep = 1.0f - s.a;
    return RIP_unpremultiply_alpha(ra, s.c[0] + d.c[0] * keep, s.c[1] + d.c[1] * keep, s.c[2] + d.c[2] * keep);
}

// The premultiplied procedure with Ra = Sa + Da - Sa*Da: `f(s_word, d_word, S, D, rc)` fills
// the three result channels from the source (after the opacity) and the destination.
template <class F>
inline void run_alpha(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, float o, F f) {
    for (int i = 0; i < count; ++i) {
        Premul s = premultiply(src[i]);
        const Premul d = premultiply(dst[i]);
        RIP_ApplyOpacity(o, s.a, s.c[0], s.c[1], s.c[2]);
        const float ra = s.a + d.a - s.a * d.a;
        float rc[3];
        f(src[i], dst[i], s, d, rc);
        dst[i] = RIP_unpremultiply_alpha(ra, rc[0], rc[1], rc[2]);
    }
}

// The same with `f(Sa, Sc, Da, Dc)` giving one channel.
template <class F>
inline void run_alpha_channels(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, float o, F f) {
    run_alpha(dst, src, count, o, [f](uint32_t, uint32_t, const Premul& s, const Premul& d, float* rc) {
        for (int c = 0; c < 3; ++c) rc[c] = f(s.a, s.c[c], d.a, d.c[c]);
    });
}

// ---- Per-pixel decisions ----

// The dissolve pattern's pseudo-random 16-bit value of the pixel at column x, row y (a 32-bit
// integer hash, wrapping, with arithmetic shifts where the pattern asks for them).
inline uint32_t dissolve_random(int32_t x, int32_t y) {
    uint32_t key = (static_cast<uint32_t>(x) << 16) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y)));
    auto sar = [](uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); };
    key += ~(key << 15);
    key ^= sar(key, 10);
    key += key << 3;
    key ^= sar(key, 6);
    key += ~(key << 11);
    key ^= key >> 16;
    return key & 0xFFFFu;
}

// Luminance as the Z-buffer's depth: 30 R + 59 G + 11 B (0 to 25,500).
inline int luminance(uint32_t c) { return 30 * red(c) + 59 * green(c) + 11 * blue(c); }

}  // namespace combine_kernel

// Defines the nine integer procedures of a mixing method `name` from its blend functor
// `blend` (an expression). `opacity` is read once per span.
#define RIP_DEFINE_MIX_PROC(name, mode, Weight, blend)                                 \
    RIP_HOT void RIP_fc_##name##_##mode(unsigned int* dst, unsigned int* src, short count) { \
        combine_kernel::run_mix(dst, src, count, blend, combine_kernel::Weight{IRIP::GetFloatCombineOpacity()}); \
    }
#define RIP_DEFINE_MIX_FAMILY(name, blend)                           \
    RIP_DEFINE_MIX_PROC(name, mask_flat, WMaskFlat, blend)           \
    RIP_DEFINE_MIX_PROC(name, mask_norm, WMaskNorm, blend)           \
    RIP_DEFINE_MIX_PROC(name, mask_inv, WMaskInv, blend)             \
    RIP_DEFINE_MIX_PROC(name, invmask_flat, WInvmaskFlat, blend)     \
    RIP_DEFINE_MIX_PROC(name, invmask_norm, WInvmaskNorm, blend)     \
    RIP_DEFINE_MIX_PROC(name, invmask_inv, WInvmaskInv, blend)       \
    RIP_DEFINE_MIX_PROC(name, unmask_flat, WUnmaskFlat, blend)       \
    RIP_DEFINE_MIX_PROC(name, unmask_norm, WUnmaskNorm, blend)       \
    RIP_DEFINE_MIX_PROC(name, unmask_inv, WUnmaskInv, blend)
