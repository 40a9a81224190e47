#include "core/pixel_view.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/memory_blocks.h"
#include "core/word_fill.h"

namespace {

// Step between rows of 32-bit pixels, kept to whole pixels. The full 32-bit step is used, so a
// row wider than the classic 16-bit step still addresses correctly.
inline intptr_t PixelRowStep(const TKVPixelBucket& b) {
    return static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(b.rowStep) & ~3u));
}

inline CPixel* Row(const TKVPixelBucket& b, int y) {
    const int r = b.topDown ? y : y - b.height + 1;
    return reinterpret_cast<CPixel*>(reinterpret_cast<uintptr_t>(b.baseAddress) +
                                     static_cast<uintptr_t>(r * PixelRowStep(b)));
}

inline int32_t Cut16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

inline int32_t Absolute(int32_t v) {
    return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

// Remainder of v by n brought into 0..n-1.
inline int PositiveModulo(int v, int n) {
    int m = v % n;
    return m < 0 ? m + n : m;
}

// Floor of a coordinate through a 16-bit truncation; out-of-range values are pinned first so the
// conversion stays defined.
inline int Floor16(float v) {
    if (!(v > -32768.0f)) v = -32768.0f;
    if (v > 32767.0f) v = 32767.0f;
    int t = static_cast<int16_t>(static_cast<int>(v));
    return static_cast<float>(t) > v ? t - 1 : t;
}

} // namespace

CPicture::CPicture(CRect* r) {
    width = Cut16(int64_t{r->right} - r->left);
    height = Cut16(int64_t{r->bottom} - r->top);
    // A rectangle turned inside out, or one whose buffer would not fit a sized block, gets no
    // buffer: baseAddress stays null and every operation returns at once.
    const int64_t bytes = int64_t{height} * 4 * width;
    if (width >= 0 && height >= 0 && bytes <= INT32_MAX) baseAddress = SMmalloc(static_cast<int>(bytes));
    rowBytes = 4 * width;
    depth = storedDepth = 32;
    bytesPerPixel = 4;
    topDown = 1;
    pixelRowBytes = rowBytes;
    rowPadding = 0;
    rowStep = rowBytes;
    rowSkip = 0;
    reserved = 0;
    valid = 1;
    context = 0;
    ownsBuffer = 1;
}

CPicture::CPicture(TKVPixelBucket* b) {
    if (!b || !b->valid) {
        valid = 0;
        ownsBuffer = 0;
        return;
    }
    baseAddress = b->baseAddress;
    rowBytes = b->rowBytes;
    width = b->width;
    depth = b->depth;
    storedDepth = b->storedDepth;
    bytesPerPixel = b->bytesPerPixel;
    reserved = b->reserved;
    context = b->context;
    height = Absolute(b->height);
    topDown = b->topDown ? 1 : 0;
    pixelRowBytes = bytesPerPixel * width;
    rowPadding = rowBytes - pixelRowBytes;
    if (storedDepth == 0) {
        rowStep = rowSkip = 0;
    } else {
        rowStep = topDown ? rowBytes : -rowBytes;
        rowSkip = rowStep - pixelRowBytes;
    }
    valid = 1;
    ownsBuffer = 0;
}

CPicture::~CPicture() {
    Release();
}

CPicture::CPicture(CPicture&& other) noexcept : TKVPixelBucket(other), ownsBuffer(other.ownsBuffer) {
    other.ownsBuffer = 0;
}

CPicture& CPicture::operator=(CPicture&& other) noexcept {
    if (this != &other) {
        Release();
        static_cast<TKVPixelBucket&>(*this) = other;
        ownsBuffer = std::exchange(other.ownsBuffer, 0);
    }
    return *this;
}

void CPicture::Release() {
    if (valid && ownsBuffer && baseAddress) SMmfree(baseAddress);
    ownsBuffer = 0;
}

void CPicture::SubSlice(CRect* frame, CRect* sub, CPicture* out) {
    // A buffer `out` owned would otherwise be lost when it becomes a slice.
    if (out != this) out->Release();
    out->valid = 0;
    CRect local = *sub;
    local.Translate({-frame->left, -frame->top});
    const int64_t firstRow = topDown ? local.top : int64_t{height} - local.bottom;
    out->baseAddress = reinterpret_cast<char*>(
        reinterpret_cast<uintptr_t>(baseAddress) +
        static_cast<uintptr_t>(int64_t{local.left} * bytesPerPixel + firstRow * rowBytes));
    if (local.right < local.left || local.bottom < local.top) {
        out->width = out->height = 0;
    } else {
        out->width = Cut16(int64_t{local.right} - local.left);
        out->height = Absolute(Cut16(int64_t{local.bottom} - local.top));
    }
    out->rowBytes = rowBytes;
    out->bytesPerPixel = bytesPerPixel;
    out->topDown = topDown;
    out->depth = out->storedDepth = depth;
    out->pixelRowBytes = out->bytesPerPixel * out->width;
    out->rowPadding = out->rowBytes - out->pixelRowBytes;
    if (depth == 0) {
        out->rowStep = out->rowSkip = 0;
    } else {
        out->rowStep = out->topDown ? out->rowBytes : -out->rowBytes;
        out->rowSkip = out->rowStep - out->pixelRowBytes;
    }
    out->reserved = 0;
    out->valid = 1;
    out->ownsBuffer = 0;
}

void CPicture::Fill(CPixel c) {
    if (!HasPixels()) return;
    for (int y = 0; y < height; ++y) {
        CPixel* row = Row(*this, y);
        if (width <= 0xFFFF)
            eng_filllong(row, static_cast<unsigned short>(width), static_cast<int>(c));
        else
            filllong(row, static_cast<unsigned long>(width), static_cast<int>(c));
    }
}

void CPicture::Invert() {
    if (!HasPixels()) return;
    for (int y = 0; y < height; ++y) {
        CPixel* row = Row(*this, y);
        for (int x = 0; x < width; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

bool CPicture::Overlap(CPicture* other) {
    if ((rowStep & ~1) != (other->rowStep & ~1)) return false;
    const auto thisFirst = reinterpret_cast<uintptr_t>(Row(*this, 0));
    const auto thisLastEnd = reinterpret_cast<uintptr_t>(Row(*this, height - 1)) + 4u * width;
    const auto otherFirst = reinterpret_cast<uintptr_t>(Row(*other, 0));
    const auto otherLastEnd = reinterpret_cast<uintptr_t>(Row(*other, other->height - 1)) + 4u * other->width;
    return otherFirst < thisLastEnd && thisFirst < otherLastEnd;
}

void CPicture::Copy(CPicture* dst) {
    if (!dst || !HasPixels() || !dst->valid || !dst->baseAddress) return;
    // The views should be the same size; copying only what both hold keeps a smaller
    // destination from being overrun.
    const int w = width < dst->width ? width : dst->width;
    const int h = height < dst->height ? height : dst->height;
    if (w <= 0 || h <= 0) return;
    if (Overlap(dst) && baseAddress < dst->baseAddress) {
        for (int y = h - 1; y >= 0; --y) {
            const CPixel* s = Row(*this, y);
            CPixel* d = Row(*dst, y);
            for (int x = w - 1; x >= 0; --x)
                d[x] = s[x];
        }
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memmove(Row(*dst, y), Row(*this, y), static_cast<std::size_t>(w) * 4);
}

void CPicture::PatternFetch(short row, short column, short count, CPixel* dst) {
    if (!HasPixels() || count <= 0) return;
    const CPixel* src = Row(*this, PositiveModulo(row, height));
    int u = PositiveModulo(column, width);
    int left = count;
    if (u + left <= width) {
        std::memmove(dst, src + u, static_cast<std::size_t>(left) * 4);
        return;
    }
    // First the rest of the row, then whole rows from column 0. Once a whole row sits in dst,
    // later pieces come from that copy, which is already in cache.
    int piece = width - u;
    std::memmove(dst, src + u, static_cast<std::size_t>(piece) * 4);
    CPixel* out = dst + piece;
    left -= piece;
    const CPixel* wholeRow = nullptr;
    while (left > 0) {
        piece = left < width ? left : width;
        std::memmove(out, wholeRow ? wholeRow : src, static_cast<std::size_t>(piece) * 4);
        if (!wholeRow && piece == width) wholeRow = out;
        out += piece;
        left -= piece;
    }
}

void CPicture::MirrorPatternFetch(short row, short column, short count, CPixel* dst) {
    if (!HasPixels() || count <= 0) return;
    const int m = PositiveModulo(row, height);
    const int y = ((row - m) / height) % 2 != 0 ? height - 1 - m : m;
    const CPixel* src = Row(*this, y);
    const int u = PositiveModulo(column, width);
    bool forward = ((column - u) / width) % 2 == 0;
    int left = count;
    int start = forward ? u : width - 1 - u;
    while (left > 0) {
        if (forward) {
            int piece = width - start;
            if (piece > left) piece = left;
            std::memmove(dst, src + start, static_cast<std::size_t>(piece) * 4);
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

CPixel CPicture::GetPixel(float x, float y) {
    return Row(*this, Floor16(y))[Floor16(x)];
}

CPixel CPicture::GetPixelDirect(short x, short y) {
    return Row(*this, y)[x];
}
