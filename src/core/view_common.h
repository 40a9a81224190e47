#pragma once
// Descriptor bookkeeping shared by the 8-bit and 16-bit views (the 32-bit view follows the
// same rules in its own code): owning buffers for a rectangle, wrapping a bucket, sub-views
// and row addressing.
#include "core/memory_blocks.h"
#include "core/pixel_view.h"
#include "core/rect.h"

#include <cstdint>

namespace tessary_detail {

inline int32_t cut16(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }
inline int32_t absolute32(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }

// Row step kept to whole pixels of the given size.
inline intptr_t row_step(const TKVPixelBucket& b) {
    const uint32_t clear = b.bytesPerPixel >= 4 ? ~3u : (b.bytesPerPixel == 2 ? ~1u : ~0u);
    return intptr_t(int32_t(uint32_t(b.rowStep) & clear));
}

template <class T>
inline T* view_row(const TKVPixelBucket& b, int y) {
    const int r = b.topDown ? y : y - b.height + 1;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(b.baseAddress) + uintptr_t(intptr_t(r) * row_step(b)));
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
    if (b.width < 0 || b.height < 0 || bytes > INT32_MAX)
        return -1;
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
    b.pixelRowBytes = b.bytesPerPixel * b.width;
    b.rowPadding = b.rowBytes - b.pixelRowBytes;
    if (b.storedDepth == 0) {
        b.rowStep = b.rowSkip = 0;
    } else {
        b.rowStep = b.topDown ? b.rowBytes : -b.rowBytes;
        b.rowSkip = b.rowStep - b.pixelRowBytes;
    }
    b.valid = 1;
    return true;
}

// Makes out a view of the part sub of b, where b covers frame. Not clipped.
inline void init_subslice(const TKVPixelBucket& b, const CRect& frame, const CRect& sub, TKVPixelBucket& out) {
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
    out.pixelRowBytes = out.bytesPerPixel * out.width;
    out.rowPadding = out.rowBytes - out.pixelRowBytes;
    if (b.depth == 0) {
        out.rowStep = out.rowSkip = 0;
    } else {
        out.rowStep = out.topDown ? out.rowBytes : -out.rowBytes;
        out.rowSkip = out.rowStep - out.pixelRowBytes;
    }
    out.reserved = 0;
    out.valid = 1;
}

// The overlap test of two views with pixels of bpp bytes.
inline bool views_overlap(const TKVPixelBucket& a, const TKVPixelBucket& b, int bpp, bool compareWhole) {
    if (compareWhole ? a.rowStep != b.rowStep : (a.rowStep & ~1) != (b.rowStep & ~1))
        return false;
    if (!has_pixels(a) || !has_pixels(b))
        return false;
    const auto aFirst = reinterpret_cast<uintptr_t>(view_row<char>(a, 0));
    const auto aEnd = reinterpret_cast<uintptr_t>(view_row<char>(a, a.height - 1)) + uintptr_t(bpp) * a.width;
    const auto bFirst = reinterpret_cast<uintptr_t>(view_row<char>(b, 0));
    const auto bEnd = reinterpret_cast<uintptr_t>(view_row<char>(b, b.height - 1)) + uintptr_t(bpp) * b.width;
    return bFirst < aEnd && aFirst < bEnd;
}

inline int positive_modulo(int v, int n) {
    const int m = v % n;
    return m < 0 ? m + n : m;
}

// Floor of a coordinate through a 16-bit truncation (values pinned first so the conversion
// stays defined).
inline int floor16(float v) {
    if (!(v > -32768.0f))
        v = -32768.0f;
    if (v > 32767.0f)
        v = 32767.0f;
    const int t = int16_t(int(v));
    return float(t) > v ? t - 1 : t;
}

} // namespace tessary_detail
