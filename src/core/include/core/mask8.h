#pragma once
// CMask8: view of an 8-bit coverage buffer (0 nothing covered, 255 fully covered). Same
// descriptor, ownership and row addressing as CPicture; a mask built from a rectangle owns a
// top-down buffer of width times height bytes.
#include "core/pixel_view.h"

class CMask8 : public TKVPixelBucket {
public:
    CMask8() = default;
    // Allocates and owns an uncleared buffer for the rectangle (baseAddress null on failure).
    explicit CMask8(CRect* r);
    // Wraps the bucket without owning it; a null or invalid bucket gives an empty view.
    explicit CMask8(TKVPixelBucket* b);
    ~CMask8();
    CMask8(const CMask8&) = delete;
    CMask8& operator=(const CMask8&) = delete;
    CMask8(CMask8&& other) noexcept;
    CMask8& operator=(CMask8&& other) noexcept;

    void SubSlice(CRect* frame, CRect* sub, CMask8* out);
    // Copies this mask's bytes into dst (overlapping views of one buffer handled).
    void Copy(CMask8* dst);
    void PatternFetch(short row, short column, short count, unsigned char* dst);
    void Fill(unsigned char value);
    // False when the row steps differ (compared whole); otherwise whether the byte ranges meet.
    bool Overlap(CMask8* other);

    // Unites other into this mask over other's size (this mask is at least as large).
    void UnionProc(CMask8* other);
    // The byte at (x, y), 0 outside the mask.
    unsigned char GetMPixelDirect(short x, short y);
    // The byte at the floor of (x, y), 0 outside the mask.
    unsigned char GetMPixel(float x, float y);
    // Bilinear sample with 16.16 weights; 0 outside the mask; edges clamp.
    unsigned char GetMPixelInterpolated(float x, float y);

    // A flat colour composited into dst through this mask (normal or any span mode).
    void Composite(CPicture* dst, CPixel colour, short mode, int opacity);
    // A flat colour placed behind dst's accumulation through this mask; mode is not used.
    void FrontToBackComposite(CPicture* dst, CPixel colour, short mode, int opacity);
    // Transparency byte of dst = 255 - mask byte; colour bytes untouched.
    void InsertAlpha(CPicture* dst);

    // Blurs (see core/blur.h for the schedule): in place; MotionBlur may move the buffer.
    void Defocus(int radius);
    static short DefocusSidebearing(int radius);
    void DefocusConvolution(CMask8* temp, short spacing);
    void InterpolatedDefocusConvolution(CMask8* temp, short spacing, int fraction);
    void MotionBlur(int length, int angle);
    static void MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY);
    void MotionBlurConvolution(CMask8* dst, short spacing, int angle);
    void InterpolatedMotionBlurConvolution(CMask8* dst, short spacing, int angle, int fraction);
    // Sum (0 to 510) of the bilinear samples at (x + dx, y + dy) and (x - dx, y - dy).
    int GetSymmetricSumInterpolated(short x, short y, int dx, int dy);

    uint8_t ownsBuffer = 0;

private:
    void Release();
};
