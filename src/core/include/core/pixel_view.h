#pragma once
// Views of 32-bit pixel buffers: the shared buffer descriptor and the 32-bit view CPicture.
// (The 16-bit view is core/picture16.h, the 8-bit mask core/mask8.h.)
//
// A view either owns a buffer it allocated for a rectangle, or wraps memory that belongs to
// somebody else (an engine tile, a window or image buffer, a part of another view). The 16-bit
// and 8-bit views use the same descriptor and the same row addressing.
#include <cstdint>

#include "core/rect.h"

class CMask8;
class CFixedPoint2;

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

    // ---- Compositing and collapse (row by row; the view called on drives the loop unless
    // noted, and every other view or mask must be at least as large) ----

    // This view is the source: per row composite_scan8(mode, opacity, dst row, row, mask row).
    void Composite8(CMask8* mask, CPicture* dst, short mode, int opacity);
    // Per row composite_scan32(mode, opacity, dst row, row).
    void Composite32(CPicture* dst, short mode, int opacity);
    // Per row composite_scan32_flat_color: this view's transparency carries the colour.
    void Composite32FlatColor(CPicture* dst, short mode, int opacity, CPixel colour);
    // Front-to-back forms; mode is not used.
    void FrontToBackComposite8(CMask8* mask, CPicture* dst, short mode, int opacity);
    void FrontToBackComposite32(CPicture* dst, short mode, int opacity);
    void FrontToBackOverlay(CPixel colour, int opacity);
    // Mixes every pixel toward colour by the opacity (15-bit weight); every transparency byte
    // becomes colour's.
    void Overlay(CPixel colour, int opacity);
    // Stores the low byte of value into every transparency byte.
    void FillMask(short value);
    // mask byte = 255 - transparency byte.
    void ExtractMask(CMask8* mask);
    // Non-premultiplied over of src through mask into this view.
    void CollapseProc(CPicture* src, CMask8* mask, int opacity);
    // The same with a flat colour; the mask drives the loop.
    void CollapseShadow(CMask8* mask, int opacity, CPixel colour);

    // ---- Sampling and gradation (no bounds checks; column first) ----

    // Bilinear with 15-bit weights; the picture repeats to the right and downward.
    CPixel GetPixelInterpolated(float x, float y);
    // Bilinear at a 16.16 position with 8-bit weights, clamped at the right and bottom edges.
    CPixel GetPixelInterpolated(CFixedPoint2& p);
    // Quarter-pixel weights, clamped like the previous one (bytes lose their two low bits
    // unless the four neighbours are equal).
    CPixel QuickGetPixelInterpolated(CFixedPoint2& p);
    // kind 1: t*t*(3 - 2t); 2: t*t; 3: 2t - t*t; any other kind: t.
    static double InterpolationFunction(short kind, double t);
    // Moves the colour bytes toward colour with a weight that ramps along rows (direction 0
    // from the top, 2 toward the bottom) or columns (1, 3) through the curve; transparency is
    // kept.
    void OverlayGradation(CPixel colour, short direction, double level0, double level1, short curve);
    // The same for the part `area` of a gradation that spans `full`; the view holds area's
    // pixels.
    void OverlayGradation(CPixel colour, short direction, double level0, double level1, short curve,
                          CRect& area, CRect& full);

    // ---- Blurs (in place; radius and length 16.16 pixels, angle 16.16 radians from +x
    // toward +y). Outside the picture counts as transparent black. ----

    // Does nothing when the scratch view cannot be allocated.
    void Defocus(int radius);
    // The margin in whole pixels a defocus needs on every side: 0 for radius 0, else the
    // whole part of 1.25 times the radius, plus one.
    static short DefocusSidebearing(int radius);
    // One separable (1, 2, 1) / 4 pass at the spacing; temp is a scratch view of the same size.
    void DefocusConvolution(CPicture* temp, short spacing);
    // The same pass blended with the unblurred picture by fraction (65,536 is one).
    void InterpolatedDefocusConvolution(CPicture* temp, short spacing, int fraction);
    // A view that owns a freshly laid-out buffer ends on the buffer holding the result (its
    // old buffer freed); any other view gets the result copied back into its own pixels. Does
    // nothing when the second buffer cannot be allocated.
    void MotionBlur(int length, int angle);
    // The margins a motion blur of this length and angle needs along x and y.
    static void MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY);
    // One pass from this view into dst (same size) at the spacing.
    void MotionBlurConvolution(CPicture* dst, short spacing, int angle);
    void InterpolatedMotionBlurConvolution(CPicture* dst, short spacing, int angle, int fraction);
    // The per-byte average of the bilinear samples at (x + dx, y + dy) and (x - dx, y - dy).
    CPixel GetSymmetricSumInterpolated(short x, short y, int dx, int dy);

    uint8_t ownsBuffer = 0;

private:
    void Release();
};
