// Packed pixel colour helpers: the double-precision hue, saturation and lightness word and
// the 15-bit weighted mix of two pixels.
#include "core/pixel_color.h"

#include "core/fixed_point.h"
#include "span_arith.h"

namespace tessary_detail {

uint32_t rgb_to_hsv_word(uint32_t p) {
    const double k = 0.00392156862745098;
    const double r = chan(p, 16) * k, g = chan(p, 8) * k, b = chan(p, 0) * k;
    double mn = g < r ? g : r;
    double mx = g < r ? r : g;
    if (b < mn)
        mn = b;
    else if (b > mx)
        mx = b;
    const double c = mx - mn;
    const double l = (mn + mx) * 0.5;
    double h = 0.0, s = 0.0;
    if (c != 0.0) {
        s = c / (l > 0.5 ? 2.0 - (mn + mx) : mn + mx);
        if (s > 1.0)
            s = 1.0;
        if (r == mx)
            h = (g - b + 2.0 * c) / (6.0 * c);
        else if (g == mx)
            h = (4.0 * c - r + b) / (6.0 * c);
        else
            h = (r - g) / (6.0 * c);
    }
    const uint32_t hue = uint32_t(trueround(float(h * 256.0))) & 0xFFu;
    const uint32_t sat = uint32_t(trueround(float(s * 255.0))) & 0xFFu;
    const uint32_t lig = uint32_t(trueround(float(l * 255.0))) & 0xFFu;
    return (hue << 24) | (sat << 16) | (lig << 8) | (p >> 24);
}

namespace {
inline uint32_t level(double v) {
    if (v > 1.0)
        v = 1.0;
    return uint32_t(trueround(float(v * 255.0))) & 0xFFu;
}
} // namespace

uint32_t hsv_word_to_rgb(uint32_t w) {
    const double l = chan(w, 8) * (1.0 / 255.0);
    const double s = chan(w, 16) * (1.0 / 255.0);
    const double h = chan(w, 24) * 0.00390625;
    const double m2 = l <= 0.5 ? l * (s + 1.0) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    const double u = 6.0 * (m2 - m1), v = u * h;
    double r, g, b;
    if (h < 0.1666666667) {
        r = m1 + v; g = m1; b = m2;
    } else if (h < 0.3333333333) {
        r = m2; g = m1; b = m1 - v + 2.0 * (m2 - m1);
    } else if (h < 0.5) {
        r = m2; g = u * (h - 0.3333333333) + m1; b = m1;
    } else if (h < 0.6666666667) {
        r = m1 - v + 4.0 * (m2 - m1); g = m2; b = m1;
    } else if (h < 0.8333333333) {
        r = m1; g = m2; b = m1 + v - 4.0 * (m2 - m1);
    } else {
        r = m1; g = m1 + u - v; b = m2;
    }
    return ((w & 0xFFu) << 24) | (level(r) << 16) | (level(g) << 8) | level(b);
}

} // namespace tessary_detail

namespace pixel_color {

CPixel mix_colors(CPixel a, CPixel b, unsigned short weight) {
    using tessary_detail::chan;
    const int w = weight >> 1;
    uint32_t out = a & 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
        const int x = chan(a, sh), y = chan(b, sh);
        out |= (uint32_t(x + (((y - x) * w + 16384) >> 15)) & 0xFFu) << sh;
    }
    return out;
}

CPixel RGBToHSV(CPixel p) { return tessary_detail::rgb_to_hsv_word(p); }
CPixel hsv2rgb(CPixel h) { return tessary_detail::hsv_word_to_rgb(h); }

} // namespace pixel_color
