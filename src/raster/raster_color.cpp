#include "raster/raster_color.h"

#include <algorithm>

#include "core/mix_channel.h"

#include "raster/tile_manager.h"

namespace {

inline int R(unsigned c) { return (c >> 16) & 0xFF; }
inline int G(unsigned c) { return (c >> 8) & 0xFF; }
inline int B(unsigned c) { return c & 0xFF; }
inline int T(unsigned c) { return (c >> 24) & 0xFF; }
inline unsigned pack(int t, int r, int g, int b) {
    return static_cast<unsigned>(t) << 24 | static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 |
           static_cast<unsigned>(b);
}
inline int cap255(int v) { return v > 255 ? 255 : v; }

}  // namespace

// The shift of a negative product floors, as the mixing rule asks.
unsigned int RIP_mix_colors(unsigned int c, unsigned int d, unsigned short w) {
    int g = w >> 1;
    return mix_rgb(c, d, g);
}

unsigned int RIP_mix_colors_mask(unsigned int c, unsigned int d, unsigned short w) {
    int g = w >> 1;
    return static_cast<unsigned>(mix_channel(T(c), T(d), g)) << 24 | mix_rgb(c, d, g);
}

unsigned int RIP_mix_colors_float(unsigned int c, unsigned int d, float f) {
    int g;
    if (f >= 1.0f) {
        g = 32767;
    } else if (!(f > 0.0f)) {
        g = 0;  // nothing of d; also for a weight that is not a number
    } else {
        double x = static_cast<double>(f) * 65536.0 + 0.5;
        long long t = static_cast<long long>(x);  // truncation
        g = static_cast<int>(std::min<long long>(t >> 1, 32767));
        if (g < 0) g = 0;
    }
    return mix_rgb(c, d, g);
}

unsigned int RIP_rgb2hsb(unsigned int c) {
    int r = R(c), g = G(c), b = B(c), t = T(c);
    int mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    if (d == 0) return static_cast<unsigned>(mx) << 8 | static_cast<unsigned>(t);
    int s = d * 255 / mx;
    int h;
    if (r == mx)
        h = (g - b) * 256 / (6 * d) + 85;
    else if (g == mx)
        h = (b - r) * 256 / (6 * d) - 85;
    else
        h = (r - g) * 256 / (6 * d);
    return (static_cast<unsigned>(h) & 0xFF) << 24 | static_cast<unsigned>(s) << 16 | static_cast<unsigned>(mx) << 8 |
           static_cast<unsigned>(t);
}

unsigned int RIP_hsb2rgb(unsigned int p) {
    int v = (p >> 8) & 0xFF, s = (p >> 16) & 0xFF, h = (p >> 24) & 0xFF, t = p & 0xFF;
    int c = s * v / 255, m = v - c, k = 6 * c;
    int r, g, b;
    if (h <= 42)
        r = m + ((h * k) >> 8), g = m, b = v;
    else if (h <= 84)
        r = v, g = m, b = m + (((85 - h) * k) >> 8);
    else if (h <= 127)
        r = v, g = m + (((h - 85) * k) >> 8), b = m;
    else if (h <= 170)
        r = m + (((170 - h) * k) >> 8), g = v, b = m;
    else if (h <= 212)
        r = m, g = v, b = m + (((h - 171) * k) >> 8);
    else
        r = m, g = m + (((255 - h) * k) >> 8), b = v;
    return pack(t, r & 0xFF, g & 0xFF, b & 0xFF);
}

unsigned int RIP_rgb2hsv(unsigned int c) {
    int r = R(c), g = G(c), b = B(c), t = T(c);
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    int sum = mx + mn, l = (sum + 1) >> 1, d = mx - mn;
    int den = l > 128 ? 511 - sum : sum;
    int s = 0, h = 0;
    if (d != 0) {
        s = std::min(d * 256 / den, 255);
        if (r == mx)
            h = ((g - b) * 256 + d * 512) / (6 * d);
        else if (g == mx)
            h = ((b - r) * 256 + d * 1024) / (6 * d);
        else
            h = (r - g) * 256 / (6 * d);
    }
    return (static_cast<unsigned>(h) & 0xFF) << 24 | static_cast<unsigned>(s) << 16 | static_cast<unsigned>(l) << 8 |
           static_cast<unsigned>(t);
}

unsigned int RIP_hsv2rgb(unsigned int p) {
    int l = (p >> 8) & 0xFF, s = (p >> 16) & 0xFF, h = (p >> 24) & 0xFF, t = p & 0xFF;
    int M = l <= 128 ? ((s + 256) * l) >> 8 : s + l - ((s * l) >> 8);
    int m = 2 * l - M, D = M - m;
    int Mc = std::min(M, 255), mc = std::min(m, 255);
    auto q = [&](int x) { return x * 6 * D / 255; };
    int r, g, b;
    if (h <= 42)
        r = cap255(mc + q(h)), g = mc, b = Mc;
    else if (h <= 84)
        r = Mc, g = mc, b = cap255(mc + 2 * D - q(h));
    else if (h <= 127)
        r = Mc, g = mc + (((h - 85) * 6 * D) >> 8), b = mc;
    else if (h <= 170)
        r = cap255(mc + 4 * D - q(h)), g = Mc, b = mc;
    else if (h <= 212)
        r = mc, g = Mc, b = cap255(mc + q(h) - 4 * D);
    else
        r = mc, g = cap255(mc + 6 * D - q(h)), b = Mc;
    return pack(t, r & 0xFF, g & 0xFF, b & 0xFF);
}

unsigned int RIP_colormix1(unsigned int c, unsigned int d, unsigned short w) {
    const short* ab = HostInfoStorage::absorption_table;
    const unsigned char* de = HostInfoStorage::density_table;
    if (!ab || !de) return c & 0x00FFFFFFu;
    auto ch = [&](int a, int b) {
        int32_t prod = static_cast<int32_t>(ab[b]) * static_cast<int32_t>(w);
        int32_t part = prod >= 0 ? prod >> 16 : -((-prod + 65535) >> 16);
        return static_cast<int>(de[ab[a] + part]);
    };
    return pack(0, ch(R(c), R(d)), ch(G(c), G(d)), ch(B(c), B(d)));
}

float ClampChannel(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

void RIP_premultiply_alpha(unsigned int c, float& a, float& r, float& g, float& b) {
    const float k = 1.0f / 255.0f;
    a = 1.0f - static_cast<float>(T(c)) * k;
    r = (static_cast<float>(R(c)) * k) * a;
    g = (static_cast<float>(G(c)) * k) * a;
    b = (static_cast<float>(B(c)) * k) * a;
}

namespace {

// trunc(v + 0.5) in double precision, kept to 0..255 (also for values that are not finite).
inline int round_to_byte(float v) {
    double x = static_cast<double>(v) + 0.5;
    if (!(x >= 0.0)) return 0;
    if (x >= 256.0) return 255;
    return static_cast<int>(x);
}

}  // namespace

unsigned int RIP_unpremultiply_alpha(float a, float r, float g, float b) {
    if (a == 0.0f) return 0xFF000000u;
    int top = 255 - round_to_byte(a * 255.0f);
    float inv = 255.0f / a;
    auto ch = [&](float x) { return round_to_byte(ClampChannel(x) * inv); };
    return pack(top, ch(r), ch(g), ch(b));
}

void RIP_ApplyOpacity(float o, float& a, float& r, float& g, float& b) {
    a *= o;
    r *= o;
    g *= o;
    b *= o;
}
