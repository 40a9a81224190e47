#pragma once
// CPicture16: view of a buffer of 16-bit pixels (three 5-bit colour fields and a coverage bit,
// see core/pixel16.h). Same descriptor, ownership and row addressing as CPicture; a view built
// from a rectangle owns a top-down buffer of width times height times 2 bytes. It offers the
// 32-bit view's operations on that layout, except invert, the front-to-back composites and the
// fixed-point samplers; arithmetic on a field keeps the result in the field's width.
#include "core/pixel16.h"
#include "core/pixel_view.h"

class CMask8;

class CPicture16 : public TKVPixelBucket {
public:
    // Empty view.
    CPicture16() = default;
    // Allocates and owns an uncleared, top-down buffer for the rectangle (baseAddress null when
    // it cannot be had).
    explicit CPicture16(CRect* r);
    // Wraps the bucket without owning it; a null or invalid bucket gives an empty view.
    explicit CPicture16(TKVPixelBucket* b);
    ~CPicture16();

    // Owning views move, never copy; wrap a view to get another view of the same pixels.
    CPicture16(const CPicture16&) = delete;
    CPicture16& operator=(const CPicture16&) = delete;
    CPicture16(CPicture16&& other) noexcept;
    CPicture16& operator=(CPicture16&& other) noexcept;

    // Makes `out` a non-owning view of `sub`, where this view covers `frame`. Not clipped.
    void SubSlice(CRect* frame, CRect* sub, CPicture16* out);

    // Stores value into every pixel.
    void Fill(Pixel16 value);
    // Sets the coverage bit of every pixel to the lowest bit of value.
    void FillMask(short value);
    // Mask byte 255 where the coverage bit is set, 0 where it is clear.
    void ExtractMask(CMask8* mask);
    // Copies this view's pixels into dst (overlapping views of one buffer handled).
    void Copy(CPicture16* dst);
    // False when the row steps differ (lowest bit dropped); otherwise whether the bytes meet.
    bool Overlap(CPicture16* other);
    void PatternFetch(short row, short column, short count, Pixel16* dst);
    void MirrorPatternFetch(short row, short column, short count, Pixel16* dst);
    // No bounds checks: the position must lie inside the picture. Column first.
    Pixel16 GetPixel(float x, float y);
    Pixel16 GetPixelDirect(short x, short y);

    // ---- Compositing and collapse (the view called on drives the loop unless noted) ----

    // Moves the colour fields toward colour by the opacity (15-bit weight); every coverage bit
    // is cleared.
    void Overlay(Pixel16 colour, int opacity);
    // This view is the source: per row composite_scan8_16(mode, opacity, dst row, row, mask row).
    void Composite8(CMask8* mask, CPicture16* dst, short mode, int opacity);
    // Per row composite_scan16_alpha: drawn where this view's coverage bit is set.
    void Composite16(CPicture16* dst, short mode, int opacity);
    // Per row composite_scan16_flat_color: the colour drawn where this view's coverage bit is set.
    void Composite16FlatColor(CPicture16* dst, short mode, int opacity, Pixel16 colour);
    // Collapses src through mask into this view.
    void CollapseProc(CPicture16* src, CMask8* mask, int opacity);
    // The same with a flat colour; the mask drives the loop.
    void CollapseShadow(CMask8* mask, int opacity, Pixel16 colour);

    // ---- Sampling and gradation ----

    // Bilinear with 15-bit weights on each field and the coverage bit; the picture repeats to
    // the right and downward.
    Pixel16 GetPixelInterpolated(float x, float y);
    // kind 1: t*t*(3 - 2t); 2: t*t; 3: 2t - t*t; any other kind: t.
    static double InterpolationFunction(short kind, double t);
    // The graded overlay of the 32-bit view on the colour fields; the coverage bit is kept.
    void OverlayGradation(Pixel16 colour, short direction, double level0, double level1, short curve);
    void OverlayGradation(Pixel16 colour, short direction, double level0, double level1, short curve,
                          CRect& area, CRect& full);

    // ---- Blurs, as the 32-bit view's. A missing defocus tap counts as black and not
    // covered; a motion sample outside takes the nearest pixel's fields, not covered. ----

    void Defocus(int radius);
    static short DefocusSidebearing(int radius);
    void DefocusConvolution(CPicture16* temp, short spacing);
    void InterpolatedDefocusConvolution(CPicture16* temp, short spacing, int fraction);
    void MotionBlur(int length, int angle);
    static void MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY);
    void MotionBlurConvolution(CPicture16* dst, short spacing, int angle);
    void InterpolatedMotionBlurConvolution(CPicture16* dst, short spacing, int angle, int fraction);
    // Field averages of the bilinear samples at (x + dx, y + dy) and (x - dx, y - dy).
    Pixel16 GetSymmetricSumInterpolated(short x, short y, int dx, int dy);

    uint8_t ownsBuffer = 0;

private:
    void Release();
};
