// The 32-bit view: bookkeeping and the plain whole-buffer operations.
#include "core/pixel_view.h"

#include <utility>

#include "core/memory_blocks.h"
#include "core/word_fill.h"
#include "view_common.h"

using namespace tessary_detail;

CPicture::CPicture(CRect* r) {
    // A rectangle turned inside out, or one whose buffer would not fit a sized block, gets no
    // buffer: baseAddress stays null and every operation returns at once.
    const int64_t bytes = init_owned(*this, *r, 4);
    if (bytes >= 0) baseAddress = SMmalloc(int(bytes));
    ownsBuffer = 1;
}

CPicture::CPicture(TKVPixelBucket* b) {
    init_wrap(*this, b);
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
    init_subslice(*this, *frame, *sub, *out);
    out->ownsBuffer = 0;
}

void CPicture::Fill(CPixel c) {
    if (!has_pixels(*this)) return;
    for (int y = 0; y < height; ++y) {
        CPixel* row = view_row<CPixel>(*this, y);
        if (width <= 0xFFFF)
            eng_filllong(row, static_cast<unsigned short>(width), static_cast<int>(c));
        else
            filllong(row, static_cast<unsigned long>(width), static_cast<int>(c));
    }
}

void CPicture::Invert() {
    if (!has_pixels(*this)) return;
    for (int y = 0; y < height; ++y) {
        CPixel* row = view_row<CPixel>(*this, y);
        for (int x = 0; x < width; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

bool CPicture::Overlap(CPicture* other) {
    return views_overlap(*this, *other, 4, false);
}

void CPicture::Copy(CPicture* dst) {
    if (dst) copy_view<CPixel>(*this, *dst, [&] { return Overlap(dst); });
}

void CPicture::PatternFetch(short row, short column, short count, CPixel* dst) {
    pattern_fetch(*this, row, column, count, dst);
}

void CPicture::MirrorPatternFetch(short row, short column, short count, CPixel* dst) {
    mirror_pattern_fetch(*this, row, column, count, dst);
}

CPixel CPicture::GetPixel(float x, float y) {
    return view_row<CPixel>(*this, floor16(y))[floor16(x)];
}

CPixel CPicture::GetPixelDirect(short x, short y) {
    return view_row<CPixel>(*this, y)[x];
}
