#pragma once
// Descriptor bookkeeping shared by the 32-bit, 16-bit and 8-bit views: owning buffers for a
// rectangle, wrapping a bucket, sub-views, row addressing, and the whole-buffer copies and
// pattern fetches, written once over the pixel type.
#include "core/memory_blocks.h"
#include "core/pixel_view.h"
#include "core/rect.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace tessary_detail {

inline int32_t cut16(int64_t v) {
    return int16_t(uint16_t(uint64_t(v)));
}
inline int32_t absolute32(int32_t v) {
    return v < 0 ? int32_t(0u - uint32_t(v)) : v;
}
// 32-bit products and differences that wrap instead of overflowing: a bucket handed in by a
// caller may hold any numbers.
inline int32_t mul32(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t sub32(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

// Row step kept to whole pixels of the given size.
inline intptr_t row_step(const TKVPixelBucket& b) {
    const uint32_t clear = b.bytesPerPixel >= 4 ? ~3u : (b.bytesPerPixel == 2 ? ~1u : ~0u);
    return intptr_t(int32_t(uint32_t(b.rowStep) & clear));
}

template <class T> inline T* view_row(const TKVPixelBucket& b, int y) {
    const int r = b.topDown ? y : y - b.height + 1;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(b.baseAddress) +
                                uintptr_t(intptr_t(r) * row_step(b)));
}

inline bool has_pixels(const TKVPixelBucket& b) {
    return b.valid && b.baseAddress && b.width > 0 && b.height > 0;
}

// Fills the record for an owned, top-down buffer of the rectangle. Returns the byte count to
// allocate, or -1 when the rectangle is inside out or too large for a sized block.
inline int64_t init_owned(TKVPixelBucket& b, const CRect& r, int bpp) {
    b.width = cut16(int64_t(r.right) - r.left);
    b.height = cut16(int64_t(r.bottom) - r.top);
    b.baseAddress = nullptr;
    b.rowBytes = bpp * b.width;
    b.depth = b.storedDepth = uint32_t(bpp * 8);
    b.bytesPerPixel = bpp;
    b.topDown = 1;
    b.pixelRowBytes = b.rowBytes;
    b.rowPadding = 0;
    b.rowStep = b.rowBytes;
    b.rowSkip = 0;
    b.reserved = 0;
    b.valid = 1;
    b.context = 0;
    const int64_t bytes = int64_t(b.height) * bpp * b.width;
    if (b.width < 0 || b.height < 0 || bytes > INT32_MAX) return -1;
    return bytes;
}

// Wraps src into b; false (only valid cleared) for a null or invalid bucket.
inline bool init_wrap(TKVPixelBucket& b, const TKVPixelBucket* src) {
    if (!src || !src->valid) {
        b.valid = 0;
        return false;
    }
    b.baseAddress = src->baseAddress;
    b.rowBytes = src->rowBytes;
    b.width = src->width;
    b.depth = src->depth;
    b.storedDepth = src->storedDepth;
    b.bytesPerPixel = src->bytesPerPixel;
    b.reserved = src->reserved;
    b.context = src->context;
    b.height = absolute32(src->height);
    b.topDown = src->topDown ? 1 : 0;
    b.pixelRowBytes = mul32(b.bytesPerPixel, b.width);
    b.rowPadding = sub32(b.rowBytes, b.pixelRowBytes);
    if (b.storedDepth == 0) {
        b.rowStep = b.rowSkip = 0;
    } else {
        b.rowStep = b.topDown ? b.rowBytes : sub32(0, b.rowBytes);
        b.rowSkip = sub32(b.rowStep, b.pixelRowBytes);
    }
    b.valid = 1;
    return true;
}

// Makes out a view of the part sub of b, where b covers frame. Not clipped.
inline void init_subslice(const TKVPixelBucket& b, const CRect& frame, const CRect& sub,
                          TKVPixelBucket& out) {
    out.valid = 0;
    const int64_t left = int64_t(sub.left) - frame.left, right = int64_t(sub.right) - frame.left;
    const int64_t top = int64_t(sub.top) - frame.top, bottom = int64_t(sub.bottom) - frame.top;
    const int64_t firstRow = b.topDown ? top : int64_t(b.height) - bottom;
    out.baseAddress = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(b.baseAddress) +
                                              uintptr_t(left * b.bytesPerPixel + firstRow * b.rowBytes));
    if (right < left || bottom < top) {
        out.width = out.height = 0;
    } else {
        out.width = cut16(right - left);
        out.height = absolute32(cut16(bottom - top));
    }
    out.rowBytes = b.rowBytes;
    out.bytesPerPixel = b.bytesPerPixel;
    out.topDown = b.topDown;
    out.depth = out.storedDepth = b.depth;
    out.pixelRowBytes = mul32(out.bytesPerPixel, out.width);
    out.rowPadding = sub32(out.rowBytes, out.pixelRowBytes);
    if (b.depth == 0) {
        out.rowStep = out.rowSkip = 0;
    } else {
        out.rowStep = out.topDown ? out.rowBytes : sub32(0, out.rowBytes);
        out.rowSkip = sub32(out.rowStep, out.pixelRowBytes);
    }
    out.reserved = 0;
    out.valid = 1;
}

// The byte range [first, end) a view's pixels occupy in memory. Row 0 of a bottom-up view is its
// highest row in memory, so the range runs from the lower of the first and last rows.
inline void view_byte_range(const TKVPixelBucket& v, int bpp, uintptr_t& first, uintptr_t& end) {
    const auto top = reinterpret_cast<uintptr_t>(view_row<char>(v, 0));
    const auto last = reinterpret_cast<uintptr_t>(view_row<char>(v, v.height - 1));
    first = top < last ? top : last;
    end = (top < last ? last : top) + uintptr_t(bpp) * uintptr_t(v.width);
}

// The overlap test of two views with pixels of bpp bytes: whether their byte ranges meet. (Taken
// over the lower and higher rows in memory, so that bottom-up views sharing a buffer are seen to
// overlap as top-down ones are.)
inline bool views_overlap(const TKVPixelBucket& a, const TKVPixelBucket& b, int bpp, bool compareWhole) {
    if (compareWhole ? a.rowStep != b.rowStep : (a.rowStep & ~1) != (b.rowStep & ~1)) return false;
    if (!has_pixels(a) || !has_pixels(b)) return false;
    uintptr_t aFirst, aEnd, bFirst, bEnd;
    view_byte_range(a, bpp, aFirst, aEnd);
    view_byte_range(b, bpp, bFirst, bEnd);
    return bFirst < aEnd && aFirst < bEnd;
}

inline int positive_modulo(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

// Floor of a coordinate through a 16-bit truncation (values pinned first so the conversion
// stays defined).
inline int floor16(float v) {
    if (!(v > -32768.0f)) v = -32768.0f;
    if (v > 32767.0f) v = 32767.0f;
    const int t = int16_t(int(v));
    return float(t) > v ? t - 1 : t;
}

// Copies src's pixels into dst over the size both hold. When the two views share rows, the rows
// are taken in memory order, backwards when the destination lies later in memory, so no source
// pixel is overwritten before it is read. (Picture order is memory order only for top-down
// views: a bottom-up pair walks its picture rows the other way round.)
template <class T, class OverlapFn>
void copy_view(const TKVPixelBucket& src, const TKVPixelBucket& dst, OverlapFn overlap) {
    if (!has_pixels(src) || !dst.valid || !dst.baseAddress) return;
    const int w = src.width < dst.width ? src.width : dst.width;
    const int h = src.height < dst.height ? src.height : dst.height;
    if (w <= 0 || h <= 0) return;
    if (overlap()) {
        const bool backward =
            reinterpret_cast<uintptr_t>(src.baseAddress) < reinterpret_cast<uintptr_t>(dst.baseAddress);
        const bool bottomUp = row_step(src) < 0; // picture row 0 is the highest in memory
        // Row i in memory order, from the lowest address.
        auto row = [&](int i) { return bottomUp ? h - 1 - i : i; };
        if (backward) {
            for (int i = h - 1; i >= 0; --i) {
                const T* s = view_row<T>(src, row(i));
                T* d = view_row<T>(dst, row(i));
                for (int x = w - 1; x >= 0; --x)
                    d[x] = s[x];
            }
        } else {
            for (int i = 0; i < h; ++i)
                std::memmove(view_row<T>(dst, row(i)), view_row<T>(src, row(i)), size_t(w) * sizeof(T));
        }
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memmove(view_row<T>(dst, y), view_row<T>(src, y), size_t(w) * sizeof(T));
}

// `count` pixels of the view repeated endlessly, from (row, column) rightwards. Once a whole
// row sits in dst, later pieces come from that copy, which is already in cache.
template <class T> void pattern_fetch(const TKVPixelBucket& v, int row, int column, int count, T* dst) {
    if (!has_pixels(v) || count <= 0) return;
    const int width = v.width;
    const T* src = view_row<T>(v, positive_modulo(row, v.height));
    const int u = positive_modulo(column, width);
    int left = count;
    if (u + left <= width) {
        std::memmove(dst, src + u, size_t(left) * sizeof(T));
        return;
    }
    int piece = width - u;
    std::memmove(dst, src + u, size_t(piece) * sizeof(T));
    T* out = dst + piece;
    left -= piece;
    const T* wholeRow = nullptr;
    while (left > 0) {
        piece = left < width ? left : width;
        std::memmove(out, wholeRow ? wholeRow : src, size_t(piece) * sizeof(T));
        if (!wholeRow && piece == width) wholeRow = out;
        out += piece;
        left -= piece;
    }
}

// The same over the view mirrored at every edge, edge pixels repeated (period twice the size).
template <class T>
void mirror_pattern_fetch(const TKVPixelBucket& v, int row, int column, int count, T* dst) {
    if (!has_pixels(v) || count <= 0) return;
    const int width = v.width, height = v.height;
    const int m = positive_modulo(row, height);
    const int y = ((row - m) / height) % 2 != 0 ? height - 1 - m : m;
    const T* src = view_row<T>(v, y);
    const int u = positive_modulo(column, width);
    bool forward = ((column - u) / width) % 2 == 0;
    int left = count;
    int start = forward ? u : width - 1 - u;
    while (left > 0) {
        if (forward) {
            int piece = width - start;
            if (piece > left) piece = left;
            std::memmove(dst, src + start, size_t(piece) * sizeof(T));
            dst += piece;
            left -= piece;
            start = width - 1;
        } else {
            int piece = start + 1;
            if (piece > left) piece = left;
            for (int i = 0; i < piece; ++i)
                dst[i] = src[start - i];
            dst += piece;
            left -= piece;
            start = 0;
        }
        forward = !forward;
    }
}

// True when the driving view has rows to walk and every other view is usable and at least as
// large.
inline bool usable(const TKVPixelBucket& driver, std::initializer_list<const TKVPixelBucket*> others) {
    if (!has_pixels(driver)) return false;
    for (const TKVPixelBucket* o : others)
        if (!o || !has_pixels(*o) || o->width < driver.width || o->height < driver.height) return false;
    return true;
}

} // namespace tessary_detail
