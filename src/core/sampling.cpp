// Interpolated samplers and graded overlays of the 32-bit and 16-bit views.
#include "core/sampling.h"

#include "gradation.h"
#include "pixel_traits.h"
#include "view_common.h"

using namespace tessary_detail;

namespace {

// Bilinear sample with 15-bit weights of every channel (the extra one included), the picture
// taken as a tile that repeats to the right and downward.
template <class Tr> typename Tr::Pixel wrapped_sample(const TKVPixelBucket& v, float x, float y) {
    using T = typename Tr::Pixel;
    const int xi = floor16(x), yi = floor16(y);
    const float fx = x - float(xi), fy = y - float(yi);
    const int x1 = xi == v.width - 1 ? 0 : xi + 1;
    const int y1 = yi == v.height - 1 ? 0 : yi + 1;
    const T* top = view_row<T>(v, yi);
    const T* bottom = view_row<T>(v, y1);
    const T tl = top[xi], tr = top[x1], bl = bottom[xi], br = bottom[x1];
    const int wy = int16_t(int(double(fy) * 32767.0));
    const int wx = int16_t(int(double(fx) * 32767.0));
    int out[Tr::kChannels];
    for (int c = 0; c < Tr::kChannels; ++c) {
        const int m = Tr::kMax[c];
        const int l = (Tr::get(tl, c) + (((Tr::get(bl, c) - Tr::get(tl, c)) * wy + 16384) >> 15)) & m;
        const int r = (Tr::get(tr, c) + (((Tr::get(br, c) - Tr::get(tr, c)) * wy + 16384) >> 15)) & m;
        out[c] = l + (((r - l) * wx + 16384) >> 15);
    }
    return Tr::join(out);
}

// The four neighbours clamped at the right and bottom edges.
inline void clamped_neighbours(const TKVPixelBucket& b, int xi, int yi, uint32_t& tl, uint32_t& tr,
                               uint32_t& bl, uint32_t& br) {
    const CPixel* row = view_row<CPixel>(b, yi);
    tl = row[xi];
    tr = xi + 1 < b.width ? row[xi + 1] : tl;
    if (yi + 1 < b.height) {
        const CPixel* below = view_row<CPixel>(b, yi + 1);
        bl = below[xi];
        br = xi + 1 < b.width ? below[xi + 1] : bl;
    } else {
        bl = tl;
        br = tr;
    }
}

constexpr uint32_t kOdd = 0xFF00FF00u, kEven = 0x00FF00FFu;

inline uint32_t odd_lerp(uint32_t a, uint32_t b, uint32_t f) {
    return ((a & kOdd) + f * (((b & kOdd) >> 8) - ((a & kOdd) >> 8))) & kOdd;
}
inline uint32_t even_lerp(uint32_t a, uint32_t b, uint32_t f) {
    return ((a & kEven) + ((f * ((b & kEven) - (a & kEven))) >> 8)) & kEven;
}

inline double interpolation(short kind, double t) {
    switch (kind) {
    case 1:
        return t * t * (3.0 - 2.0 * t);
    case 2:
        return t * t;
    case 3:
        return 2.0 * t - t * t;
    default:
        return t;
    }
}

} // namespace

// ---- 32-bit view ----

double CPicture::InterpolationFunction(short kind, double t) {
    return interpolation(kind, t);
}

CPixel CPicture::GetPixelInterpolated(float x, float y) {
    return wrapped_sample<Traits32>(*this, x, y);
}

CPixel CPicture::GetPixelInterpolated(CFixedPoint2& p) {
    uint32_t tl, tr, bl, br;
    clamped_neighbours(*this, p.x >> 16, p.y >> 16, tl, tr, bl, br);
    if (tl == tr && tl == bl && tl == br) return tl;
    const uint32_t fx = (uint32_t(p.x) >> 8) & 0xFFu, fy = (uint32_t(p.y) >> 8) & 0xFFu;
    const uint32_t topOdd = odd_lerp(tl, tr, fx), topEven = even_lerp(tl, tr, fx);
    const uint32_t botOdd = odd_lerp(bl, br, fx), botEven = even_lerp(bl, br, fx);
    const uint32_t odd = (topOdd + fy * ((botOdd >> 8) - (topOdd >> 8))) & kOdd;
    const uint32_t even = (topEven + ((fy * (botEven - topEven)) >> 8)) & kEven;
    return odd | even;
}

CPixel CPicture::QuickGetPixelInterpolated(CFixedPoint2& p) {
    uint32_t tl, tr, bl, br;
    clamped_neighbours(*this, p.x >> 16, p.y >> 16, tl, tr, bl, br);
    if (tl == tr && tl == bl && tl == br) return tl;
    const uint32_t fx = (uint32_t(p.x) >> 14) & 3u, fy = (uint32_t(p.y) >> 14) & 3u;
    auto q = [](uint32_t v) { return (v >> 2) & 0x3F3F3F3Fu; };
    const uint32_t top = ((fx * q(tr) + (4 - fx) * q(tl)) >> 2) & 0x3F3F3F3Fu;
    const uint32_t bottom = ((fx * q(br) + (4 - fx) * q(bl)) >> 2) & 0x3F3F3F3Fu;
    return fy * bottom + (4 - fy) * top;
}

void CPicture::OverlayGradation(CPixel colour, short direction, double level0, double level1, short curve) {
    gradation_view<Traits32>(*this, colour, direction, level0, level1, curve, 0, 0, height, width);
}

void CPicture::OverlayGradation(CPixel colour, short direction, double level0, double level1, short curve,
                                CRect& area, CRect& full) {
    gradation_part<Traits32>(*this, colour, direction, level0, level1, curve, area, full);
}

// ---- 16-bit view ----

double CPicture16::InterpolationFunction(short kind, double t) {
    return interpolation(kind, t);
}

Pixel16 CPicture16::GetPixelInterpolated(float x, float y) {
    return wrapped_sample<Traits16>(*this, x, y);
}

void CPicture16::OverlayGradation(Pixel16 colour, short direction, double level0, double level1,
                                  short curve) {
    gradation_view<Traits16>(*this, colour, direction, level0, level1, curve, 0, 0, height, width);
}

void CPicture16::OverlayGradation(Pixel16 colour, short direction, double level0, double level1, short curve,
                                  CRect& area, CRect& full) {
    gradation_part<Traits16>(*this, colour, direction, level0, level1, curve, area, full);
}
