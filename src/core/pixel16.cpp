// 16-bit span compositors (normal and multiply).
#include "core/pixel16.h"

#include "span_arith.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using tessary_detail::weight_signed;
using tessary_detail::weight_unsigned;

namespace {

inline int field(Pixel16 p, int shift) {
    return (p >> shift) & 31;
}

inline Pixel16 multiply16(Pixel16 d, Pixel16 s) {
    Pixel16 out = Pixel16(s & 0x8000u);
    for (int sh = 0; sh <= 10; sh += 5)
        out = Pixel16(out | (((field(d, sh) * field(s, sh)) >> 5) << sh));
    return out;
}

inline bool skip16(short mode, int opacity, short count) {
    return opacity == 0 || count <= 0 || (mode != 0 && mode != 6);
}

// The floored full-opacity step of the flat-colour coverage form; black has its own form.
inline Pixel16 flat_full16(Pixel16 d, Pixel16 c, int cov) {
    const int k = cov >> 1;
    Pixel16 out = Pixel16(d & 0x8000u);
    for (int sh = 0; sh <= 10; sh += 5) {
        const int x = field(d, sh);
        const int v = c == 0 ? x - ((x * k) >> 15) : x + (((field(c, sh) - x) * k) >> 15);
        out = Pixel16(out | ((v & 31) << sh));
    }
    return out;
}

// The general rule: the destination moves toward B (the source, or the product in multiply)
// by the weight.
template <class Weight, class Src>
void general16(short mode, Pixel16* dst, Src src, Weight weight, int count) {
    for (int i = 0; i < count; ++i) {
        const int w = weight(i);
        const Pixel16 s = src(i);
        dst[i] = mix16(dst[i], mode == 6 ? multiply16(dst[i], s) : s, w);
    }
}

} // namespace

Pixel16 mix16(Pixel16 a, Pixel16 b, int t) {
    if (t >= 65536) return b;
    if (t <= 0) return a;
    const int k = t >> 1;
    Pixel16 out = Pixel16(a & 0x8000u);
    for (int sh = 0; sh <= 10; sh += 5) {
        const int x = field(a, sh), y = field(b, sh);
        int v = x + (((y - x) * k + 16384) >> 15);
        v = v < 0 ? 0 : (v > 31 ? 31 : v);
        out = Pixel16(out | (v << sh));
    }
    return out;
}

Pixel16 mix_colors16(Pixel16 a, Pixel16 b, unsigned short weight) {
    const int w = weight >> 1;
    Pixel16 out = 0;
    for (int sh = 0; sh <= 10; sh += 5) {
        const int x = field(a, sh), y = field(b, sh);
        out = Pixel16(out | (((x + (((y - x) * w + 16384) >> 15)) & 31) << sh));
    }
    return out;
}

void composite_scan16(short mode, int opacity, Pixel16* dst, Pixel16* src, int* coverage, short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        for (int i = 0; i < count; ++i) {
            const int c = coverage[i];
            if (c >= 65536)
                dst[i] = src[i];
            else if (c > 0)
                dst[i] = mix16(dst[i], src[i], c);
        }
        return;
    }
    general16(
        mode, dst, [src](int i) { return src[i]; },
        [coverage, opacity](int i) { return weight_signed(coverage[i], opacity); }, count);
}

void composite_scan8_16(short mode, int opacity, Pixel16* dst, Pixel16* src, unsigned char* mask,
                        short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        for (int i = 0; i < count; ++i) {
            const unsigned m = mask[i];
            if (m == 255)
                dst[i] = src[i];
            else if (m != 0)
                dst[i] = mix16(dst[i], src[i], int(m * 257u));
        }
        return;
    }
    general16(
        mode, dst, [src](int i) { return src[i]; },
        [mask, opacity](int i) { return weight_unsigned(mask[i] * 257u, opacity); }, count);
}

void composite_scan16_alpha(short mode, int opacity, Pixel16* dst, Pixel16* src, short count) {
    if (skip16(mode, opacity, count)) return;
    for (int i = 0; i < count; ++i) {
        if (!(src[i] & 0x8000u)) continue;
        dst[i] = mix16(dst[i], mode == 6 ? multiply16(dst[i], src[i]) : src[i], opacity);
    }
}

void composite_scan16_flat_color(short mode, int opacity, Pixel16* dst, Pixel16* src, short count,
                                 Pixel16 colour) {
    if (skip16(mode, opacity, count)) return;
    for (int i = 0; i < count; ++i) {
        if (!(src[i] & 0x8000u)) continue;
        dst[i] = mix16(dst[i], mode == 6 ? multiply16(dst[i], colour) : colour, opacity);
    }
}

void composite_flat_color16(short mode, int opacity, Pixel16* dst, Pixel16 colour, int* coverage,
                            short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        for (int i = 0; i < count; ++i) {
            const int c = coverage[i];
            if (c <= 0) continue;
            dst[i] = c >= 65536 ? colour : flat_full16(dst[i], colour, c);
        }
        return;
    }
    general16(
        mode, dst, [colour](int) { return colour; },
        [coverage, opacity](int i) { return weight_signed(coverage[i], opacity); }, count);
}

void composite_flat_color8_16(short mode, int opacity, Pixel16* dst, Pixel16 colour, unsigned char* mask,
                              short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        for (int i = 0; i < count; ++i) {
            const unsigned m = mask[i];
            if (m == 255)
                dst[i] = Pixel16((dst[i] & 0x8000u) | (colour & 0x7FFFu));
            else if (m != 0)
                dst[i] = mix16(dst[i], colour, int(m * 257u));
        }
        return;
    }
    general16(
        mode, dst, [colour](int) { return colour; },
        [mask, opacity](int i) { return weight_unsigned(mask[i] * 257u, opacity); }, count);
}

void composite_flat_color8_inverse16(short mode, int opacity, Pixel16* dst, Pixel16 colour,
                                     unsigned char* mask, short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        for (int i = 0; i < count; ++i) {
            const unsigned m = mask[i];
            if (m == 0)
                dst[i] = colour;
            else if (m != 255)
                dst[i] = mix16(dst[i], colour, int((255u - m) * 257u));
        }
        return;
    }
    general16(
        mode, dst, [colour](int) { return colour; },
        [mask, opacity](int i) { return weight_unsigned((255u - mask[i]) * 257u, opacity); }, count);
}

namespace {

// mix16(dst[i], colour, t) for every pixel, 0 < t < 65,536: eight pixels at a time once the
// destination is 16-byte aligned. Each field step ((c - d) * k + 16,384) >> 15 is formed
// exactly in 32 bits by pairing (c - d, 1) with (k, 16,384) in a multiply-add.
void overlay_mix16(Pixel16* dst, Pixel16 colour, int t, int count) {
    int i = 0;
#if defined(__SSE2__)
    while (i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15u) != 0) {
        dst[i] = mix16(dst[i], colour, t);
        ++i;
    }
    const __m128i weights = _mm_set1_epi32(int((16384u << 16) | unsigned(t >> 1)));
    const __m128i ones = _mm_set1_epi16(1), five = _mm_set1_epi16(31);
    const __m128i flag = _mm_set1_epi16(short(0x8000));
    for (; i + 8 <= count; i += 8) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + i);
        const __m128i d = _mm_load_si128(p);
        __m128i out = _mm_and_si128(d, flag);
        for (int sh = 0; sh <= 10; sh += 5) {
            const __m128i x = _mm_and_si128(_mm_srli_epi16(d, sh), five);
            const __m128i diff = _mm_sub_epi16(_mm_set1_epi16(short((colour >> sh) & 31)), x);
            const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(diff, ones), weights), 15);
            const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(diff, ones), weights), 15);
            const __m128i v = _mm_add_epi16(x, _mm_packs_epi32(lo, hi));
            out = _mm_or_si128(out, _mm_slli_epi16(v, sh));
        }
        _mm_store_si128(p, out);
    }
#endif
    for (; i < count; ++i)
        dst[i] = mix16(dst[i], colour, t);
}

} // namespace

void composite_overlay_flat_color16(short mode, int opacity, Pixel16* dst, Pixel16 colour, short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        // A plain fill; GCC vectorises this loop at -O3 into 128-bit stores.
        for (int i = 0; i < count; ++i)
            dst[i] = colour;
        return;
    }
    if (mode == 0 && opacity > 0 && opacity < 65536) {
        overlay_mix16(dst, colour, opacity, count);
        return;
    }
    general16(
        mode, dst, [colour](int) { return colour; }, [opacity](int) { return opacity; }, count);
}
