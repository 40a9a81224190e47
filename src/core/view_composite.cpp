// Whole-view compositing and collapse of the 32-bit, 16-bit and mask views, row by row over
// the span compositors.
#include "core/view_composite.h"

#include "core/pixel16.h"
#include "core/span_composite.h"
#include "pixel_traits.h"
#include "span_arith.h"
#include "view_common.h"

#include <algorithm>

using namespace tessary_detail;

namespace {

inline CPixel* prow(const TKVPixelBucket& b, int y) {
    return view_row<CPixel>(b, y);
}
inline Pixel16* hrow(const TKVPixelBucket& b, int y) {
    return view_row<Pixel16>(b, y);
}
inline unsigned char* mrow(const TKVPixelBucket& b, int y) {
    return view_row<unsigned char>(b, y);
}

// Calls row(y) for every row of the driving view when it and the others are usable.
template <class RowFn>
void each_row(const TKVPixelBucket& driver, std::initializer_list<const TKVPixelBucket*> others, RowFn row) {
    if (!usable(driver, others)) return;
    for (int y = 0; y < driver.height; ++y)
        row(y);
}

// Collapse of src through mask into self, self driving the loop.
template <class T, class PixelFn>
void collapse_source(const TKVPixelBucket& self, const TKVPixelBucket* src, const TKVPixelBucket* mask,
                     int opacity, PixelFn pixel) {
    each_row(self, {src, mask}, [&](int y) {
        T* d = view_row<T>(self, y);
        const T* s = view_row<T>(*src, y);
        const unsigned char* m = mrow(*mask, y);
        for (int x = 0; x < self.width; ++x)
            d[x] = pixel(d[x], s[x], m[x], opacity);
    });
}

// Collapse of a flat colour through mask into self, the mask driving the loop.
template <class T, class PixelFn>
void collapse_flat(const TKVPixelBucket& self, const TKVPixelBucket* mask, int opacity, T colour,
                   PixelFn pixel) {
    if (!mask) return;
    each_row(*mask, {&self}, [&](int y) {
        T* d = view_row<T>(self, y);
        const unsigned char* m = mrow(*mask, y);
        for (int x = 0; x < mask->width; ++x)
            d[x] = pixel(d[x], colour, m[x], opacity);
    });
}

// Coverage of one collapsed pixel from the mask byte and the opacity.
inline int collapse_coverage(unsigned m, int opacity) {
    return int((int64_t(opacity) * m + 32768) >> 16);
}

// s over d, 32-bit: a non-premultiplied over that weighs the colour by the share of the new
// opacity the source brings.
inline uint32_t collapse_pixel32(uint32_t d, uint32_t s, unsigned m, int opacity) {
    const int c = collapse_coverage(m, opacity);
    if (c <= 0) return d; // a negative opacity covers nothing rather than corrupting the byte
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

// s over d, 16-bit: partial coverage over a covered pixel mixes the fields and keeps it
// covered; otherwise the source's fields arrive whole, covered when at least half arrives.
inline Pixel16 collapse_pixel16(Pixel16 d, Pixel16 s, unsigned m, int opacity) {
    const int c = collapse_coverage(m, opacity);
    if (c <= 0) return d;
    if (c < 255 && (d & 0x8000u)) {
        int v[4];
        for (int ch = 0; ch < 3; ++ch) {
            const int x = Traits16::get(d, ch), y = Traits16::get(s, ch);
            v[ch] = x + int((int64_t(c) * 257 * (y - x) + 32768) >> 16);
        }
        v[3] = 1;
        return Traits16::join(v);
    }
    return Pixel16((s & 0x7FFFu) | (c >= 128 ? 0x8000u : 0u));
}

// Mixes the colour channels toward colour with the opacity clamped to 0 ... 65,535 and halved.
template <class Tr>
void overlay_view(const TKVPixelBucket& view, typename Tr::Pixel colour, int opacity, unsigned extra) {
    using T = typename Tr::Pixel;
    const int w = std::clamp(opacity, 0, 65535) >> 1;
    each_row(view, {}, [&](int y) {
        T* row = view_row<T>(view, y);
        for (int x = 0; x < view.width; ++x)
            row[x] = overlay_colour<Tr>(row[x], colour, w, extra);
    });
}

} // namespace

// ---- 32-bit view ----

void CPicture::Composite8(CMask8* mask, CPicture* dst, short mode, int opacity) {
    each_row(*this, {mask, dst}, [&](int y) {
        composite_scan8(mode, opacity, prow(*dst, y), prow(*this, y), mrow(*mask, y), short(width));
    });
}

void CPicture::Composite32(CPicture* dst, short mode, int opacity) {
    each_row(*this, {dst},
             [&](int y) { composite_scan32(mode, opacity, prow(*dst, y), prow(*this, y), short(width)); });
}

void CPicture::Composite32FlatColor(CPicture* dst, short mode, int opacity, CPixel colour) {
    each_row(*this, {dst}, [&](int y) {
        composite_scan32_flat_color(mode, opacity, prow(*dst, y), prow(*this, y), short(width), colour);
    });
}

void CPicture::FrontToBackComposite8(CMask8* mask, CPicture* dst, short, int opacity) {
    each_row(*this, {mask, dst}, [&](int y) {
        f2b_composite_scan8(opacity, prow(*dst, y), prow(*this, y), mrow(*mask, y), short(width));
    });
}

void CPicture::FrontToBackComposite32(CPicture* dst, short, int opacity) {
    each_row(*this, {dst},
             [&](int y) { f2b_composite_scan32(opacity, prow(*dst, y), prow(*this, y), short(width)); });
}

void CPicture::FrontToBackOverlay(CPixel colour, int opacity) {
    each_row(*this, {},
             [&](int y) { f2b_composite_flat_color(opacity, prow(*this, y), colour, short(width)); });
}

void CPicture::Overlay(CPixel colour, int opacity) {
    overlay_view<Traits32>(*this, colour, opacity, colour);
}

void CPicture::FillMask(short value) {
    const uint32_t t = uint32_t(uint8_t(value)) << 24;
    each_row(*this, {}, [&](int y) {
        CPixel* row = prow(*this, y);
        for (int x = 0; x < width; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | t;
    });
}

void CPicture::ExtractMask(CMask8* mask) {
    each_row(*this, {mask}, [&](int y) {
        const CPixel* row = prow(*this, y);
        unsigned char* m = mrow(*mask, y);
        for (int x = 0; x < width; ++x)
            m[x] = static_cast<unsigned char>(255u - (row[x] >> 24));
    });
}

void CPicture::CollapseProc(CPicture* src, CMask8* mask, int opacity) {
    collapse_source<CPixel>(*this, src, mask, opacity, collapse_pixel32);
}

void CPicture::CollapseShadow(CMask8* mask, int opacity, CPixel colour) {
    collapse_flat<CPixel>(*this, mask, opacity, colour, collapse_pixel32);
}

// ---- 16-bit view ----

void CPicture16::Overlay(Pixel16 colour, int opacity) {
    overlay_view<Traits16>(*this, colour, opacity, 0);
}

void CPicture16::Composite8(CMask8* mask, CPicture16* dst, short mode, int opacity) {
    each_row(*this, {mask, dst}, [&](int y) {
        composite_scan8_16(mode, opacity, hrow(*dst, y), hrow(*this, y), mrow(*mask, y), short(width));
    });
}

void CPicture16::Composite16(CPicture16* dst, short mode, int opacity) {
    each_row(*this, {dst}, [&](int y) {
        composite_scan16_alpha(mode, opacity, hrow(*dst, y), hrow(*this, y), short(width));
    });
}

void CPicture16::Composite16FlatColor(CPicture16* dst, short mode, int opacity, Pixel16 colour) {
    each_row(*this, {dst}, [&](int y) {
        composite_scan16_flat_color(mode, opacity, hrow(*dst, y), hrow(*this, y), short(width), colour);
    });
}

void CPicture16::CollapseProc(CPicture16* src, CMask8* mask, int opacity) {
    collapse_source<Pixel16>(*this, src, mask, opacity, collapse_pixel16);
}

void CPicture16::CollapseShadow(CMask8* mask, int opacity, Pixel16 colour) {
    collapse_flat<Pixel16>(*this, mask, opacity, colour, collapse_pixel16);
}

// ---- Mask view ----

void CMask8::Composite(CPicture* dst, CPixel colour, short mode, int opacity) {
    each_row(*this, {dst}, [&](int y) {
        composite_flat_color8(mode, opacity, prow(*dst, y), colour, mrow(*this, y), short(width));
    });
}

void CMask8::FrontToBackComposite(CPicture* dst, CPixel colour, short, int opacity) {
    each_row(*this, {dst}, [&](int y) {
        f2b_composite_flat_color8(opacity, prow(*dst, y), colour, mrow(*this, y), short(width));
    });
}

void CMask8::InsertAlpha(CPicture* dst) {
    each_row(*this, {dst}, [&](int y) {
        CPixel* d = prow(*dst, y);
        const unsigned char* m = mrow(*this, y);
        for (int x = 0; x < width; ++x)
            d[x] = (d[x] & 0x00FFFFFFu) | (uint32_t(255u - m[x]) << 24);
    });
}
