// 16-bit span compositors (normal and multiply).
#include "core/pixel16.h"

#include "span_arith.h"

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

void composite_overlay_flat_color16(short mode, int opacity, Pixel16* dst, Pixel16 colour, short count) {
    if (skip16(mode, opacity, count)) return;
    if (mode == 0 && opacity == 65536) {
        // A plain fill; GCC vectorises this loop at -O3, which stands in for the 128-bit form.
        for (int i = 0; i < count; ++i)
            dst[i] = colour;
        return;
    }
    general16(
        mode, dst, [colour](int) { return colour; }, [opacity](int) { return opacity; }, count);
}
