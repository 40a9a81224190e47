// The 8-bit mask view: bookkeeping, fills, copies, union and sampling.
#include "core/mask8.h"

#include "core/memory_blocks.h"
#include "view_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using namespace tessary_detail;

CMask8::CMask8(CRect* r) {
    const int64_t bytes = init_owned(*this, *r, 1);
    if (bytes >= 0) baseAddress = SMmalloc(int(bytes));
    ownsBuffer = 1;
}

CMask8::CMask8(TKVPixelBucket* b) {
    init_wrap(*this, b);
    ownsBuffer = 0;
}

CMask8::~CMask8() {
    Release();
}

CMask8::CMask8(CMask8&& other) noexcept : TKVPixelBucket(other), ownsBuffer(other.ownsBuffer) {
    other.ownsBuffer = 0;
}

CMask8& CMask8::operator=(CMask8&& other) noexcept {
    if (this != &other) {
        Release();
        static_cast<TKVPixelBucket&>(*this) = other;
        ownsBuffer = std::exchange(other.ownsBuffer, 0);
    }
    return *this;
}

void CMask8::Release() {
    if (valid && ownsBuffer && baseAddress) SMmfree(baseAddress);
    ownsBuffer = 0;
}

void CMask8::SubSlice(CRect* frame, CRect* sub, CMask8* out) {
    if (out != this) out->Release();
    init_subslice(*this, *frame, *sub, *out);
    out->ownsBuffer = 0;
}

void CMask8::Fill(unsigned char value) {
    if (!has_pixels(*this)) return;
    for (int y = 0; y < height; ++y)
        std::memset(view_row<unsigned char>(*this, y), value, size_t(width));
}

bool CMask8::Overlap(CMask8* other) {
    return views_overlap(*this, *other, 1, true);
}

void CMask8::Copy(CMask8* dst) {
    if (dst) copy_view<unsigned char>(*this, *dst, [&] { return Overlap(dst); });
}

void CMask8::PatternFetch(short row, short column, short count, unsigned char* dst) {
    pattern_fetch(*this, row, column, count, dst);
}

void CMask8::UnionProc(CMask8* other) {
    if (!other || !has_pixels(*this) || !has_pixels(*other)) return;
    const int w = std::min(width, other->width), h = std::min(height, other->height);
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = view_row<unsigned char>(*other, y);
        unsigned char* d = view_row<unsigned char>(*this, y);
        for (int x = 0; x < w; ++x) {
            const unsigned sv = s[x], dv = d[x];
            if (sv == 0) continue;
            if (sv == 255 || dv == 0)
                d[x] = static_cast<unsigned char>(sv);
            else if (dv != 255)
                d[x] = static_cast<unsigned char>(sv + (((255u - sv) * dv * 257u) >> 16));
        }
    }
}

unsigned char CMask8::GetMPixelDirect(short x, short y) {
    if (!has_pixels(*this) || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return view_row<unsigned char>(*this, y)[x];
}

unsigned char CMask8::GetMPixel(float x, float y) {
    if (!has_pixels(*this) || !(x >= 0.0f) || !(y >= 0.0f) || x >= float(width) || y >= float(height))
        return 0;
    return view_row<unsigned char>(*this, floor16(y))[floor16(x)];
}

unsigned char CMask8::GetMPixelInterpolated(float x, float y) {
    if (!has_pixels(*this) || !(x >= 0.0f) || !(y >= 0.0f) || x >= float(width) || y >= float(height))
        return 0;
    const int xi = floor16(x), yi = floor16(y);
    // Fractions to the nearest 1/65,536, ties to even (the default rounding mode).
    const int fx = int(std::nearbyint(double(x - float(xi)) * 65536.0));
    const int fy = int(std::nearbyint(double(y - float(yi)) * 65536.0));
    const unsigned char* row = view_row<unsigned char>(*this, yi);
    const int tl = row[xi];
    const int tr = xi + 1 < width ? row[xi + 1] : tl;
    int bl = tl, br = tr;
    if (yi + 1 < height) {
        const unsigned char* below = view_row<unsigned char>(*this, yi + 1);
        bl = below[xi];
        br = xi + 1 < width ? below[xi + 1] : bl;
    }
    const int left = tl + (((bl - tl) * fy) >> 16);
    const int right = tr + (((br - tr) * fy) >> 16);
    return static_cast<unsigned char>(left + (((right - left) * fx) >> 16));
}
