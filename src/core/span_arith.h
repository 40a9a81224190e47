#pragma once
// Per-pixel arithmetic shared by the span compositors, the views and their tests. Pixels are
// plain 32-bit words here: blue bits 0-7, green 8-15, red 16-23, transparency 24-31 (0 opaque).
// Nothing premultiplies; the colour bytes blend independently.
#include <cstdint>

namespace tessary_detail {

// The packed hue word conversions of the pixel colour helpers, on raw words.
uint32_t rgb_to_hsv_word(uint32_t p);
uint32_t hsv_word_to_rgb(uint32_t h);

inline constexpr int kFullWeight = 65536;

inline int chan(uint32_t p, int shift) { return int((p >> shift) & 0xFFu); }

// a moved toward b by the 16.16 weight t; the colour bytes round to nearest, the
// transparency byte stays a's unless t reaches full weight.
inline uint32_t mix_word(uint32_t a, uint32_t b, int t) {
    if (t >= kFullWeight)
        return b;
    if (t <= 0)
        return a;
    const int k = t >> 1;
    uint32_t out = a & 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
        const int x = chan(a, sh), y = chan(b, sh);
        int v = x + (((y - x) * k + 16384) >> 15);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= uint32_t(v) << sh;
    }
    return out;
}

// The weight rule for signed coverage (the coverage array): 32-bit arithmetic, wrapping.
inline int weight_signed(int c, int opacity) {
    const uint32_t prod = uint32_t(c >> 1) * uint32_t(opacity >> 3);
    return int32_t(prod) >> 12;
}

// The weight rule for mask and transparency coverage: the product is unsigned.
inline int weight_unsigned(uint32_t c, int opacity) {
    const uint32_t prod = (c >> 1) * uint32_t(opacity >> 3);
    return int(prod >> 12);
}

inline int luminance(uint32_t p) { return 30 * chan(p, 16) + 59 * chan(p, 8) + 11 * chan(p, 0); }

// Applies op to each colour channel of d and s; the transparency byte comes from t.
template <class Op>
inline uint32_t per_channel(uint32_t d, uint32_t s, uint32_t tbyte, Op op) {
    return (tbyte & 0xFF000000u) | (uint32_t(op(chan(d, 16), chan(s, 16))) << 16) |
           (uint32_t(op(chan(d, 8), chan(s, 8))) << 8) | uint32_t(op(chan(d, 0), chan(s, 0)));
}

} // namespace tessary_detail
