// Whole-view compositing and collapse, row by row over the span compositors.
#include "core/view_composite.h"

#include "core/span_composite.h"
#include "span_arith.h"
#include "view_common.h"

#include <algorithm>

using namespace tessary_detail;

namespace {

inline CPixel* prow(const TKVPixelBucket& b, int y) { return view_row<CPixel>(b, y); }
inline unsigned char* mrow(const TKVPixelBucket& b, int y) { return view_row<unsigned char>(b, y); }

// True when the driving view has rows to walk and every other view is usable and large enough.
bool usable(const TKVPixelBucket& driver, std::initializer_list<const TKVPixelBucket*> others) {
    if (!has_pixels(driver))
        return false;
    for (const TKVPixelBucket* o : others)
        if (!o || !has_pixels(*o) || o->width < driver.width || o->height < driver.height)
            return false;
    return true;
}

// One pixel of the collapse: s over d through coverage from the mask byte and opacity.
inline uint32_t collapse_pixel(uint32_t d, uint32_t s, unsigned m, int opacity) {
    const int c = int((int64_t(opacity) * m + 32768) >> 16);
    if (c <= 0)
        return d; // a negative opacity covers nothing rather than corrupting the byte
    if (c >= 255 || (d >> 24) == 255) {
        const int cc = c > 255 ? 255 : c;
        return (s & 0x00FFFFFFu) | (uint32_t(255 - cc) << 24);
    }
    const int a = 255 - int(d >> 24);
    int w, A;
    if (a == 255) {
        w = c * 257;
        A = 255;
    } else {
        A = c + int(((255u - unsigned(c)) * unsigned(a) * 257u) >> 16);
        w = (c << 16) / A;
    }
    uint32_t out = uint32_t(255 - A) << 24;
    for (int sh = 0; sh <= 16; sh += 8) {
        const int x = chan(d, sh), y = chan(s, sh);
        out |= (uint32_t(x + int((int64_t(w) * (y - x) + 32768) >> 16)) & 0xFFu) << sh;
    }
    return out;
}

} // namespace

namespace picture_ops {

void Composite8(CPicture& self, CMask8* mask, CPicture* dst, short mode, int opacity) {
    if (!usable(self, {mask, dst}))
        return;
    for (int y = 0; y < self.height; ++y)
        composite_scan8(mode, opacity, prow(*dst, y), prow(self, y), mrow(*mask, y), short(self.width));
}

void Composite32(CPicture& self, CPicture* dst, short mode, int opacity) {
    if (!usable(self, {dst}))
        return;
    for (int y = 0; y < self.height; ++y)
        composite_scan32(mode, opacity, prow(*dst, y), prow(self, y), short(self.width));
}

void Composite32FlatColor(CPicture& self, CPicture* dst, short mode, int opacity, CPixel colour) {
    if (!usable(self, {dst}))
        return;
    for (int y = 0; y < self.height; ++y)
        composite_scan32_flat_color(mode, opacity, prow(*dst, y), prow(self, y), short(self.width), colour);
}

void FrontToBackComposite8(CPicture& self, CMask8* mask, CPicture* dst, short, int opacity) {
    if (!usable(self, {mask, dst}))
        return;
    for (int y = 0; y < self.height; ++y)
        f2b_composite_scan8(opacity, prow(*dst, y), prow(self, y), mrow(*mask, y), short(self.width));
}

void FrontToBackComposite32(CPicture& self, CPicture* dst, short, int opacity) {
    if (!usable(self, {dst}))
        return;
    for (int y = 0; y < self.height; ++y)
        f2b_composite_scan32(opacity, prow(*dst, y), prow(self, y), short(self.width));
}

void FrontToBackOverlay(CPicture& self, CPixel colour, int opacity) {
    if (!usable(self, {}))
        return;
    for (int y = 0; y < self.height; ++y)
        f2b_composite_flat_color(opacity, prow(self, y), colour, short(self.width));
}

void Overlay(CPicture& self, CPixel colour, int opacity) {
    if (!usable(self, {}))
        return;
    const int w = std::clamp(opacity, 0, 65535) >> 1;
    const uint32_t t = colour & 0xFF000000u;
    for (int y = 0; y < self.height; ++y) {
        CPixel* row = prow(self, y);
        for (int x = 0; x < self.width; ++x) {
            uint32_t out = t;
            for (int sh = 0; sh <= 16; sh += 8) {
                const int o = chan(row[x], sh);
                out |= (uint32_t(o + ((w * (chan(colour, sh) - o) + 16384) >> 15)) & 0xFFu) << sh;
            }
            row[x] = out;
        }
    }
}

void FillMask(CPicture& self, short value) {
    if (!usable(self, {}))
        return;
    const uint32_t t = uint32_t(uint8_t(value)) << 24;
    for (int y = 0; y < self.height; ++y) {
        CPixel* row = prow(self, y);
        for (int x = 0; x < self.width; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | t;
    }
}

void ExtractMask(CPicture& self, CMask8* mask) {
    if (!usable(self, {mask}))
        return;
    for (int y = 0; y < self.height; ++y) {
        const CPixel* row = prow(self, y);
        unsigned char* m = mrow(*mask, y);
        for (int x = 0; x < self.width; ++x)
            m[x] = static_cast<unsigned char>(255u - (row[x] >> 24));
    }
}

void CollapseProc(CPicture& self, CPicture* src, CMask8* mask, int opacity) {
    if (!usable(self, {src, mask}))
        return;
    for (int y = 0; y < self.height; ++y) {
        CPixel* d = prow(self, y);
        const CPixel* s = prow(*src, y);
        const unsigned char* m = mrow(*mask, y);
        for (int x = 0; x < self.width; ++x)
            d[x] = collapse_pixel(d[x], s[x], m[x], opacity);
    }
}

void CollapseShadow(CPicture& self, CMask8* mask, int opacity, CPixel colour) {
    if (!mask || !usable(*mask, {&self}))
        return;
    for (int y = 0; y < mask->height; ++y) {
        CPixel* d = prow(self, y);
        const unsigned char* m = mrow(*mask, y);
        for (int x = 0; x < mask->width; ++x)
            d[x] = collapse_pixel(d[x], colour, m[x], opacity);
    }
}

} // namespace picture_ops

void CMask8::Composite(CPicture* dst, CPixel colour, short mode, int opacity) {
    if (!usable(*this, {dst}))
        return;
    for (int y = 0; y < height; ++y)
        composite_flat_color8(mode, opacity, prow(*dst, y), colour, mrow(*this, y), short(width));
}

void CMask8::FrontToBackComposite(CPicture* dst, CPixel colour, short, int opacity) {
    if (!usable(*this, {dst}))
        return;
    for (int y = 0; y < height; ++y)
        f2b_composite_flat_color8(opacity, prow(*dst, y), colour, mrow(*this, y), short(width));
}

void CMask8::InsertAlpha(CPicture* dst) {
    if (!usable(*this, {dst}))
        return;
    for (int y = 0; y < height; ++y) {
        CPixel* d = prow(*dst, y);
        const unsigned char* m = mrow(*this, y);
        for (int x = 0; x < width; ++x)
            d[x] = (d[x] & 0x00FFFFFFu) | (uint32_t(255u - m[x]) << 24);
    }
}
