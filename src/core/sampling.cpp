// Interpolated samplers and graded overlays of the 32-bit view.
#include "core/sampling.h"

#include "gradation.h"
#include "span_arith.h"
#include "view_common.h"

using namespace tessary_detail;

double InterpolationFunction(short kind, double t) {
    switch (kind) {
    case 1: return t * t * (3.0 - 2.0 * t);
    case 2: return t * t;
    case 3: return 2.0 * t - t * t;
    default: return t;
    }
}

namespace {

inline CPixel at(const TKVPixelBucket& b, int x, int y) { return view_row<CPixel>(b, y)[x]; }

// The four neighbours clamped at the right and bottom edges.
inline void clamped_neighbours(const TKVPixelBucket& b, int xi, int yi, uint32_t& tl, uint32_t& tr, uint32_t& bl,
                               uint32_t& br) {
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

} // namespace

namespace picture_ops {

CPixel GetPixelInterpolated(CPicture& self, float x, float y) {
    const int xi = floor16(x), yi = floor16(y);
    const float fx = x - float(xi), fy = y - float(yi);
    const int x1 = xi == self.width - 1 ? 0 : xi + 1;
    const int y1 = yi == self.height - 1 ? 0 : yi + 1;
    const uint32_t tl = at(self, xi, yi), tr = at(self, x1, yi), bl = at(self, xi, y1), br = at(self, x1, y1);
    const int wy = int16_t(int(double(fy) * 32767.0));
    const int wx = int16_t(int(double(fx) * 32767.0));
    uint32_t out = 0;
    for (int sh = 0; sh <= 24; sh += 8) {
        const int l = (chan(tl, sh) + (((chan(bl, sh) - chan(tl, sh)) * wy + 16384) >> 15)) & 0xFF;
        const int r = (chan(tr, sh) + (((chan(br, sh) - chan(tr, sh)) * wy + 16384) >> 15)) & 0xFF;
        out |= uint32_t((l + (((r - l) * wx + 16384) >> 15)) & 0xFF) << sh;
    }
    return out;
}

CPixel GetPixelInterpolated(CPicture& self, CFixedPoint2& p) {
    uint32_t tl, tr, bl, br;
    clamped_neighbours(self, p.x >> 16, p.y >> 16, tl, tr, bl, br);
    if (tl == tr && tl == bl && tl == br)
        return tl;
    const uint32_t fx = (uint32_t(p.x) >> 8) & 0xFFu, fy = (uint32_t(p.y) >> 8) & 0xFFu;
    const uint32_t topOdd = odd_lerp(tl, tr, fx), topEven = even_lerp(tl, tr, fx);
    const uint32_t botOdd = odd_lerp(bl, br, fx), botEven = even_lerp(bl, br, fx);
    const uint32_t odd = (topOdd + fy * ((botOdd >> 8) - (topOdd >> 8))) & kOdd;
    const uint32_t even = (topEven + ((fy * (botEven - topEven)) >> 8)) & kEven;
    return odd | even;
}

CPixel QuickGetPixelInterpolated(CPicture& self, CFixedPoint2& p) {
    uint32_t tl, tr, bl, br;
    clamped_neighbours(self, p.x >> 16, p.y >> 16, tl, tr, bl, br);
    if (tl == tr && tl == bl && tl == br)
        return tl;
    const uint32_t fx = (uint32_t(p.x) >> 14) & 3u, fy = (uint32_t(p.y) >> 14) & 3u;
    auto q = [](uint32_t v) { return (v >> 2) & 0x3F3F3F3Fu; };
    const uint32_t top = ((fx * q(tr) + (4 - fx) * q(tl)) >> 2) & 0x3F3F3F3Fu;
    const uint32_t bottom = ((fx * q(br) + (4 - fx) * q(bl)) >> 2) & 0x3F3F3F3Fu;
    return fy * bottom + (4 - fy) * top;
}

namespace {

inline uint32_t grade(uint32_t p, uint32_t colour, int k) {
    uint32_t out = p & 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
        const int o = chan(p, sh);
        out |= (uint32_t(o + ((k * (chan(colour, sh) - o)) >> 12)) & 0xFFu) << sh;
    }
    return out;
}

void gradation(CPicture& self, CPixel colour, short direction, double level0, double level1, short curve,
               int firstRow, int firstCol, int fullHeight, int fullWidth) {
    if (!has_pixels(self))
        return;
    if (direction == 0 || direction == 2) {
        gradation_walk(direction, level0, level1, curve, firstRow, self.height, fullHeight, [&](int y, int k) {
            CPixel* row = view_row<CPixel>(self, y);
            for (int x = 0; x < self.width; ++x)
                row[x] = grade(row[x], colour, k);
        });
    } else if (direction == 1 || direction == 3) {
        gradation_walk(direction, level0, level1, curve, firstCol, self.width, fullWidth, [&](int x, int k) {
            for (int y = 0; y < self.height; ++y) {
                CPixel* row = view_row<CPixel>(self, y);
                row[x] = grade(row[x], colour, k);
            }
        });
    }
}

} // namespace

void OverlayGradation(CPicture& self, CPixel colour, short direction, double level0, double level1, short curve) {
    gradation(self, colour, direction, level0, level1, curve, 0, 0, self.height, self.width);
}

void OverlayGradation(CPicture& self, CPixel colour, short direction, double level0, double level1, short curve,
                      CRect& area, CRect& full) {
    const int localTop = area.top - full.top, localLeft = area.left - full.left;
    const int H = full.bottom - full.top, W = full.right - full.left;
    if (!has_pixels(self) || H <= 0 || W <= 0)
        return;
    // The walk covers the local rectangle, written from the view's first row or column; it
    // stops at the view's own edge.
    CPicture part(static_cast<TKVPixelBucket*>(&self));
    const int rows = std::min(self.height, area.bottom - area.top);
    const int cols = std::min(self.width, area.right - area.left);
    if (rows <= 0 || cols <= 0)
        return;
    part.height = rows;
    part.width = cols;
    if (!self.topDown) {
        // Row 0 of a bottom-up view is its last memory row; keep it there for the shorter view.
        part.baseAddress = reinterpret_cast<char*>(view_row<CPixel>(self, rows - 1));
    }
    gradation(part, colour, direction, level0, level1, curve, localTop, localLeft, H, W);
}

} // namespace picture_ops
