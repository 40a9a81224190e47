// The 16-bit view: bookkeeping and the plain whole-buffer operations.
#include "core/picture16.h"

#include <utility>

#include "core/mask8.h"
#include "core/memory_blocks.h"
#include "view_common.h"

using namespace tessary_detail;

CPicture16::CPicture16(CRect* r) {
    const int64_t bytes = init_owned(*this, *r, 2);
    if (bytes >= 0) baseAddress = SMmalloc(int(bytes));
    ownsBuffer = 1;
}

CPicture16::CPicture16(TKVPixelBucket* b) {
    init_wrap(*this, b);
    ownsBuffer = 0;
}

CPicture16::~CPicture16() {
    Release();
}

CPicture16::CPicture16(CPicture16&& other) noexcept : TKVPixelBucket(other), ownsBuffer(other.ownsBuffer) {
    other.ownsBuffer = 0;
}

CPicture16& CPicture16::operator=(CPicture16&& other) noexcept {
    if (this != &other) {
        Release();
        static_cast<TKVPixelBucket&>(*this) = other;
        ownsBuffer = std::exchange(other.ownsBuffer, 0);
    }
    return *this;
}

void CPicture16::Release() {
    if (valid && ownsBuffer && baseAddress) SMmfree(baseAddress);
    ownsBuffer = 0;
}

void CPicture16::SubSlice(CRect* frame, CRect* sub, CPicture16* out) {
    if (out != this) out->Release();
    init_subslice(*this, *frame, *sub, *out);
    out->ownsBuffer = 0;
}

void CPicture16::Fill(Pixel16 value) {
    if (!has_pixels(*this)) return;
    for (int y = 0; y < height; ++y) {
        Pixel16* row = view_row<Pixel16>(*this, y);
        for (int x = 0; x < width; ++x)
            row[x] = value;
    }
}

void CPicture16::FillMask(short value) {
    if (!has_pixels(*this)) return;
    const Pixel16 bit = (value & 1) ? 0x8000u : 0u;
    for (int y = 0; y < height; ++y) {
        Pixel16* row = view_row<Pixel16>(*this, y);
        for (int x = 0; x < width; ++x)
            row[x] = Pixel16((row[x] & 0x7FFFu) | bit);
    }
}

void CPicture16::ExtractMask(CMask8* mask) {
    if (!usable(*this, {mask})) return;
    for (int y = 0; y < height; ++y) {
        const Pixel16* row = view_row<Pixel16>(*this, y);
        unsigned char* m = view_row<unsigned char>(*mask, y);
        for (int x = 0; x < width; ++x)
            m[x] = (row[x] & 0x8000u) ? 255 : 0;
    }
}

bool CPicture16::Overlap(CPicture16* other) {
    return views_overlap(*this, *other, 2, false);
}

void CPicture16::Copy(CPicture16* dst) {
    if (dst) copy_view<Pixel16>(*this, *dst, [&] { return Overlap(dst); });
}

void CPicture16::PatternFetch(short row, short column, short count, Pixel16* dst) {
    pattern_fetch(*this, row, column, count, dst);
}

void CPicture16::MirrorPatternFetch(short row, short column, short count, Pixel16* dst) {
    mirror_pattern_fetch(*this, row, column, count, dst);
}

Pixel16 CPicture16::GetPixel(float x, float y) {
    return view_row<Pixel16>(*this, floor16(y))[floor16(x)];
}

Pixel16 CPicture16::GetPixelDirect(short x, short y) {
    return view_row<Pixel16>(*this, y)[x];
}
