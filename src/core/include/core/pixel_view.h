#pragma once
// Views of 32-bit pixel buffers: the shared buffer descriptor and the 32-bit view CPicture.
//
// A view either owns a buffer it allocated for a rectangle, or wraps memory that belongs to
// somebody else (an engine tile, a window or image buffer, a part of another view). The 16-bit
// and 8-bit views use the same descriptor and the same row addressing.
#include <cstdint>

#include "core/rect.h"

// Blue in bits 0-7, green 8-15, red 16-23, transparency 24-31 (0 opaque, 255 fully transparent).
// Never premultiplied.
using CPixel = uint32_t;

// Plain descriptor of a pixel buffer. Value-initialise ({}) before filling it by hand.
struct TKVPixelBucket {
    char* baseAddress = nullptr; // first byte in memory; the bottom row when bottom-up
    int32_t rowBytes = 0;        // distance between the starts of two rows in memory (positive)
    int32_t width = 0;           // pixels per row
    int32_t height = 0;          // rows (a view stores the absolute value)
    uint32_t depth = 0;          // bits per pixel: 32, 16 or 8
    uint32_t storedDepth = 0;    // bits per pixel again; 0 gives a row step of 0 when wrapped
    int32_t bytesPerPixel = 0;   // 4, 2 or 1
    uint8_t topDown = 0;         // 1 when memory begins with the top row
    int32_t rowPadding = 0;      // rowBytes - pixelRowBytes
    int32_t pixelRowBytes = 0;   // bytesPerPixel * width
    int32_t rowStep = 0;         // signed step to the row below: rowBytes, or -rowBytes bottom-up
    int32_t rowSkip = 0;         // rowStep - pixelRowBytes
    uint32_t reserved = 0;
    uint8_t valid = 0;    // the record describes a buffer
    uint64_t context = 0; // carried along when a bucket is wrapped
};

// Start of picture row y (0 is the top row) of any view, whatever its orientation.
inline char* PixelBucketRow(const TKVPixelBucket& b, int y) {
    const int r = b.topDown ? y : y - b.height + 1;
    // Address arithmetic on integers: a view of a foreign buffer may describe rows we never touch.
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(b.baseAddress) +
                                   static_cast<uintptr_t>(static_cast<intptr_t>(r) * b.rowStep));
}

class CPicture : public TKVPixelBucket {
public:
    // Empty view.
    CPicture() = default;
    // Allocates and owns an uncleared, top-down buffer for the rectangle. The allocation is not
    // tested here: callers that build large views check baseAddress.
    explicit CPicture(CRect* r);
    // Wraps the bucket without owning it; a null or invalid bucket gives an empty view.
    explicit CPicture(TKVPixelBucket* b);
    ~CPicture();

    // A view that owns its buffer must free it exactly once: owning views move, never copy.
    // To get another view of the same pixels, wrap this one: CPicture view(&other).
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    CPicture(CPicture&& other) noexcept;
    CPicture& operator=(CPicture&& other) noexcept;

    // Makes `out` a non-owning view of `sub`, where this view covers `frame` (both in the same
    // outer coordinates). Not clipped: intersect `sub` with `frame` first.
    void SubSlice(CRect* frame, CRect* sub, CPicture* out);

    void Fill(CPixel c);
    // Inverts the colour bytes; the transparency byte is kept.
    void Invert();
    // Copies this view's pixels into dst (handles overlapping views of one buffer).
    void Copy(CPicture* dst);
    bool Overlap(CPicture* other);

    // `count` pixels of the picture repeated endlessly, from (row, column) rightwards.
    void PatternFetch(short row, short column, short count, CPixel* dst);
    // The same over the picture mirrored at every edge, edge pixels repeated.
    void MirrorPatternFetch(short row, short column, short count, CPixel* dst);

    // No bounds checks: the position must lie inside the picture. Column first.
    CPixel GetPixel(float x, float y);
    CPixel GetPixelDirect(short x, short y);

    uint8_t ownsBuffer = 0;

private:
    void Release();
    bool HasPixels() const { return valid && baseAddress && width > 0 && height > 0; }
};
