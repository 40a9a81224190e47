// Antialiased line rasterizer: 16.16 coverage per column or row, integer arithmetic per pixel.
#include "core/aaline.h"

#include "view_common.h"

#include <algorithm>
#include <cmath>

using namespace tessary_detail;

namespace {

inline int32_t fx16(double v) {
    const double r = std::nearbyint(v * 65536.0);
    return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}

inline int floor16fx(int32_t v) { return v >> 16; }
inline int ceil16fx(int32_t v) { return int((int64_t(v) + 0xFFFF) >> 16); }

int outcode(float x, float y, const CRect& c) {
    int code = 0;
    if (x > float(int64_t(c.right) + 2))
        code = 1;
    else if (x < float(int64_t(c.left) - 2))
        code = 2;
    if (y > float(int64_t(c.bottom) + 2))
        code |= 8;
    else if (y < float(int64_t(c.top) - 2))
        code |= 4;
    return code;
}

// The joining treatment of a segment's starting end, with the part f (1 to 256) of the end
// column the segment covers.
inline int join_end(int c, int f) {
    const int d = 256 - (c * (256 - f)) / 256;
    const int g = d == 0 ? 256 : (65536 / d) * f / 256;
    return c * g / 256;
}

// Blends the colour into one pixel with coverage c (0 to 256); the top byte stays.
inline void blend(CPixel* p, int c, unsigned colour) {
    if (c <= 0)
        return;
    const int k = c < 256 ? c * 257 : 65535;
    uint32_t v = *p;
    uint32_t out = v & 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
        const int o = int((v >> sh) & 0xFF), t = int((colour >> sh) & 0xFF);
        out |= (uint32_t(o + int((int64_t(k) * (t - o) + 32768) >> 16)) & 0xFFu) << sh;
    }
    *p = out;
}

// The drawable rectangle: the clip, kept inside the target so no write can leave its buffer.
CRect drawable(const CRect& clip, const CPicture& target) {
    CRect r;
    r.left = std::max(clip.left, 0);
    r.top = std::max(clip.top, 0);
    r.right = std::min(clip.right, target.width);
    r.bottom = std::min(clip.bottom, target.height);
    return r;
}

// The shared body of HorizInner and VertInner. `major` runs along the line (columns for a
// horizontal line), `minor` across it. pixel(major, minor) gives the pixel to blend.
template <class PixelAt>
void inner(float a0, float b0, float a1, float b1, float strength, unsigned colour, bool forward, int majorLo,
           int majorHi, int minorLo, int minorHi, const CRect& bandClip, bool transposed, PixelAt pixel) {
    if (!std::isfinite(a0) || !std::isfinite(b0) || !std::isfinite(a1) || !std::isfinite(b1))
        return; // no pixel position to speak of
    const double da = double(a1) - a0, db = double(b1) - b0;
    if (!(da > 0.0))
        return;
    double h = db == 0.0 ? 0.5 : 0.5 * std::sqrt(da * da + db * db) / da;
    if (h < 0.5)
        h = 0.5;
    const int32_t H = fx16(h), S = fx16(db / da);
    const int32_t A0 = fx16(a0), B0 = fx16(b0), A1 = fx16(a1), B1 = fx16(b1);
    const int firstCol = floor16fx(A0), lastCol = ceil16fx(A1) - 1;
    const int c0 = std::max(majorLo, firstCol);
    const int cEnd = std::min(majorHi, lastCol + 1) - 1;
    if (cEnd < c0)
        return;
    int64_t yc = B0 + ((int64_t(int32_t(uint32_t(c0) << 16)) - A0) * S) / 65536;
    // Whole-band test: inside the clip needs no per-pixel test, outside draws nothing.
    CRect band;
    const int64_t lo = std::min<int64_t>(yc, B1), hi = std::max<int64_t>(yc, B1);
    const int bandTop = int((lo - H) >> 16), bandBottom = int((hi + H + 0xFFFF) >> 16);
    if (transposed) {
        band.left = bandTop; band.right = bandBottom; band.top = c0; band.bottom = cEnd + 1;
    } else {
        band.left = c0; band.right = cEnd + 1; band.top = bandTop; band.bottom = bandBottom;
    }
    if (band.Outside(bandClip))
        return;
    const bool testRows = !band.Inside(bandClip);
    // Only strengths up to one scale the coverage; larger ones (or a NaN) are never converted.
    const bool scaled = strength <= 65536.0f;
    const int str = scaled ? (strength > 0.0f ? int(strength) : 0) : 65536;
    const int aFrac = int(((int64_t(firstCol + 1) << 16) - A0) >> 8);
    const int bFrac = int((int64_t(A1) - ((int64_t(A1 - 1) >> 16) << 16)) >> 8);
    for (int col = c0; col <= cEnd; ++col, yc += S) {
        const int64_t V = yc - H, U = yc + H;
        const int j = int(V >> 16), e = int((U + 0xFFFF) >> 16) - 1;
        const int ft = int(((int64_t(j) + 1) << 16) - V);
        const int fb = int(U - (((U - 1) >> 16) << 16));
        int cov[3] = {0, 0, 0};
        int rows = 1;
        if (e <= j) {
            cov[0] = 2 * (ft >> 9);
        } else if (e == j + 1) {
            cov[0] = 2 * (ft >> 9);
            cov[1] = 2 * (fb >> 9);
            rows = 2;
        } else {
            cov[0] = ft >> 9;
            cov[1] = int(std::min<int64_t>(255, (U - V) >> 8));
            cov[2] = fb >> 9;
            rows = 3;
        }
        for (int r = 0; r < rows; ++r) {
            int c = cov[r];
            if (scaled)
                c = int((int64_t(c) * str) >> 16);
            if (col == firstCol)
                c = forward ? join_end(c, aFrac) : c * aFrac / 256;
            if (col == lastCol)
                c = forward ? c * bFrac / 256 : join_end(c, bFrac);
            const int row = j + r;
            if (testRows && (row < minorLo || row >= minorHi))
                continue;
            if (row < minorLo || row >= minorHi)
                continue; // never outside the drawable area, whatever the band test said
            blend(pixel(col, row), c, colour);
        }
    }
}

} // namespace

bool CAALine::Clip(float& x0, float& y0, float& t0, float& x1, float& y1, float& t1) {
    if (!clip)
        return false;
    const CRect& c = *clip;
    int c0 = outcode(x0, y0, c), c1 = outcode(x1, y1, c);
    if (!(c0 | c1))
        return true;
    for (int round = 0; round < 8; ++round) {
        if (c0 & c1)
            return false;
        const bool first = c0 != 0;
        float& x = first ? x0 : x1;
        float& y = first ? y0 : y1;
        float& t = first ? t0 : t1;
        const int code = first ? c0 : c1;
        const float ox = first ? x1 : x0, oy = first ? y1 : y0, ot = first ? t1 : t0;
        float nx, ny;
        if (code & 2) {
            nx = float(int64_t(c.left) - 2);
            const float u = (nx - x) / (ox - x);
            ny = y + (oy - y) * u;
            t = t + (ot - t) * u;
        } else if (code & 1) {
            nx = float(int64_t(c.right) + 2);
            const float u = (nx - x) / (ox - x);
            ny = y + (oy - y) * u;
            t = t + (ot - t) * u;
        } else if (code & 8) {
            ny = float(int64_t(c.bottom) + 2);
            const float u = (ny - y) / (oy - y);
            nx = x + (ox - x) * u;
            t = t + (ot - t) * u;
        } else {
            ny = float(int64_t(c.top) - 2);
            const float u = (ny - y) / (oy - y);
            nx = x + (ox - x) * u;
            t = t + (ot - t) * u;
        }
        x = nx;
        y = ny;
        (first ? c0 : c1) = outcode(x, y, c);
        if (!(c0 | c1))
            return true;
    }
    return false;
}

void CAALine::LineTo(float x0, float y0, float x1, float y1, float strength, unsigned int colour) {
    if (!target || !clip || !(strength > 0.0f) || !has_pixels(*target))
        return;
    float t0 = 0.0f, t1 = 1.0f;
    if (!Clip(x0, y0, t0, x1, y1, t1))
        return;
    if (std::fabs(x0 - x1) > std::fabs(y0 - y1)) {
        y0 += 0.5f;
        y1 += 0.5f;
        if (x0 < x1)
            HorizInner(x0, y0, x1, y1, strength, colour, t0 < t1);
        else
            HorizInner(x1, y1, x0, y0, strength, colour, t1 < t0);
    } else if (y0 != y1) {
        x0 += 0.5f;
        x1 += 0.5f;
        if (y0 < y1)
            VertInner(x0, y0, x1, y1, strength, colour, t0 < t1);
        else
            VertInner(x1, y1, x0, y0, strength, colour, t1 < t0);
    }
}

void CAALine::HorizInner(float x0, float y0, float x1, float y1, float strength, unsigned int colour,
                         bool forward) {
    if (!target || !clip || !has_pixels(*target))
        return;
    const CRect d = drawable(*clip, *target);
    CPicture& pic = *target;
    inner(x0, y0, x1, y1, strength, colour, forward, d.left, d.right, d.top, d.bottom, d, false,
          [&pic](int col, int row) { return view_row<CPixel>(pic, row) + col; });
}

void CAALine::VertInner(float x0, float y0, float x1, float y1, float strength, unsigned int colour,
                        bool forward) {
    if (!target || !clip || !has_pixels(*target))
        return;
    const CRect d = drawable(*clip, *target);
    CPicture& pic = *target;
    inner(y0, x0, y1, x1, strength, colour, forward, d.top, d.bottom, d.left, d.right, d, true,
          [&pic](int row, int col) { return view_row<CPixel>(pic, row) + col; });
}
