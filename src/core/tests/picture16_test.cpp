#include "core/blur.h"
#include "core/mask8.h"
#include "core/memory_blocks.h"
#include "core/picture16.h"
#include "core/sampling.h"
#include "core/view_composite.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using core_test::R;
using core_test::wrapMask;

using core_test::P16;

constexpr unsigned Red(Pixel16 p) {
    return (p >> 10) & 31u;
}
constexpr unsigned Cov(Pixel16 p) {
    return p >> 15;
}

// CRect takes top, left, bottom, right.

// Caller-held 16-bit pixels in memory order, `stride` pixels per row.
struct Buffer16 {
    std::vector<Pixel16> px;
    TKVPixelBucket bucket{};
    Buffer16(int width, int height, bool topDown = true, int padding = 0, Pixel16 fill = 0) {
        const int stride = width + padding;
        px.assign(size_t(stride) * height, fill);
        bucket.baseAddress = reinterpret_cast<char*>(px.data());
        bucket.rowBytes = stride * 2;
        bucket.width = width;
        bucket.height = height;
        bucket.depth = bucket.storedDepth = 16;
        bucket.bytesPerPixel = 2;
        bucket.topDown = topDown ? 1 : 0;
        bucket.valid = 1;
    }
    CPicture16 view() { return CPicture16(&bucket); }
};


std::vector<Pixel16> Pixels(CPicture16& p) {
    std::vector<Pixel16> out;
    for (short y = 0; y < p.height; ++y)
        for (short x = 0; x < p.width; ++x)
            out.push_back(p.GetPixelDirect(x, y));
    return out;
}

// ---------------------------------------------------------------- bookkeeping

TEST(Picture16, OwnedLayoutAndSubSlice) {
    CRect r = R(0, 0, 10, 4);
    CPicture16 p(&r);
    ASSERT_NE(p.baseAddress, nullptr);
    EXPECT_EQ(p.rowBytes, 20);
    EXPECT_EQ(p.pixelRowBytes, 20);
    EXPECT_EQ(p.rowStep, 20);
    EXPECT_EQ(p.rowPadding, 0);
    EXPECT_EQ(p.rowSkip, 0);
    EXPECT_EQ(p.depth, 16u);
    EXPECT_EQ(p.storedDepth, 16u);
    EXPECT_EQ(p.bytesPerPixel, 2);
    EXPECT_EQ(p.ownsBuffer, 1);
    EXPECT_EQ(SMgetsize(p.baseAddress), 80);

    CRect frame = R(0, 0, 10, 4), cols = R(3, 0, 6, 4);
    CPicture16 slice;
    p.SubSlice(&frame, &cols, &slice);
    EXPECT_EQ(slice.baseAddress, p.baseAddress + 6);
    EXPECT_EQ(slice.width, 3);
    EXPECT_EQ(slice.rowBytes, 20);
    EXPECT_EQ(slice.pixelRowBytes, 6);
    EXPECT_EQ(slice.rowSkip, 14);
    EXPECT_EQ(slice.ownsBuffer, 0);
    p.Fill(P16(0, 1, 1, 1));
    slice.Fill(P16(1, 2, 2, 2));
    EXPECT_EQ(p.GetPixelDirect(2, 3), P16(0, 1, 1, 1));
    EXPECT_EQ(p.GetPixelDirect(3, 3), P16(1, 2, 2, 2));
    EXPECT_EQ(p.GetPixelDirect(6, 0), P16(0, 1, 1, 1));

    CRect inside_out = R(5, 0, 2, 4);
    p.SubSlice(&frame, &inside_out, &slice);
    EXPECT_EQ(slice.valid, 1);
    EXPECT_EQ(slice.width, 0);
    EXPECT_EQ(slice.height, 0);

    CPicture16 fromNull(static_cast<TKVPixelBucket*>(nullptr));
    EXPECT_EQ(fromNull.valid, 0);
    fromNull.Fill(1); // returns at once
}

TEST(Picture16, BottomUpWrapAndMovesFreeOnce) {
    Buffer16 buf(3, 2, false, 1);
    for (size_t i = 0; i < buf.px.size(); ++i)
        buf.px[i] = Pixel16(i);
    buf.bucket.height = -2;
    CPicture16 v = buf.view();
    EXPECT_EQ(v.height, 2);
    EXPECT_EQ(v.rowStep, -8);
    EXPECT_EQ(v.GetPixelDirect(0, 0), 4); // the last memory row
    EXPECT_EQ(v.GetPixel(1.9f, 1.2f), 1);

    CRect r = R(0, 0, 2, 2);
    CPicture16 a(&r);
    CPicture16 b(std::move(a));
    EXPECT_EQ(a.ownsBuffer, 0);
    CPicture16 c;
    c = std::move(b);
    EXPECT_EQ(c.ownsBuffer, 1); // the sanitizer build checks the single free
    CPicture16 wrap(static_cast<TKVPixelBucket*>(&c));
    EXPECT_EQ(wrap.ownsBuffer, 0);
}

TEST(Picture16, FillMaskAndExtractMask) {
    Buffer16 buf(4, 2, true, 1, P16(0, 5, 6, 7));
    CPicture16 v = buf.view();
    v.FillMask(3); // lowest bit 1
    EXPECT_EQ(v.GetPixelDirect(3, 1), P16(1, 5, 6, 7));
    EXPECT_EQ(buf.px[4], P16(0, 5, 6, 7)) << "padding untouched";
    v.FillMask(2);
    EXPECT_EQ(v.GetPixelDirect(0, 0), P16(0, 5, 6, 7));

    for (int i = 0; i < 4; ++i)
        buf.px[i] = P16(i % 2 == 0, 1, 2, 3);
    std::vector<unsigned char> bytes(8, 9);
    CMask8 m = wrapMask(bytes, 4, 2);
    v.ExtractMask(&m);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{255, 0, 255, 0, 0, 0, 0, 0}));
}

TEST(Picture16, CopyAndOverlap) {
    // Overlapping views of one buffer give what a copy through a separate buffer gives.
    for (int shift : {1, -1}) {
        Buffer16 buf(3, 5);
        for (size_t i = 0; i < buf.px.size(); ++i)
            buf.px[i] = Pixel16(i * 7);
        CPicture16 whole = buf.view();
        CRect frame = R(0, 0, 3, 5), a = R(0, 0, 3, 4), b = R(0, 1, 3, 5);
        CPicture16 from, to;
        whole.SubSlice(&frame, shift > 0 ? &a : &b, &from);
        whole.SubSlice(&frame, shift > 0 ? &b : &a, &to);
        ASSERT_TRUE(from.Overlap(&to));
        const auto expected = Pixels(from);
        from.Copy(&to);
        EXPECT_EQ(Pixels(to), expected) << shift;
    }
    Buffer16 x(3, 3), y(3, 3), padded(3, 3, true, 2);
    CPicture16 vx = x.view(), vy = y.view(), vp = padded.view();
    EXPECT_FALSE(vx.Overlap(&vy));
    EXPECT_FALSE(vx.Overlap(&vp)) << "different row steps";
    // A smaller destination receives only what fits.
    Buffer16 small(2, 1, true, 1, 0x7777);
    CPicture16 vs = small.view();
    vx.Fill(0x1234);
    vx.Copy(&vs);
    EXPECT_EQ(small.px, (std::vector<Pixel16>{0x1234, 0x1234, 0x7777}));
}

TEST(Picture16, PatternFetches) {
    Buffer16 buf(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            buf.px[y * 4 + x] = Pixel16(y * 16 + x);
    CPicture16 v = buf.view();
    Pixel16 out[10] = {};
    v.PatternFetch(-1, -1, 3, out);
    EXPECT_EQ(std::vector<Pixel16>(out, out + 3), (std::vector<Pixel16>{51, 48, 49}));
    v.PatternFetch(1, 2, 10, out);
    EXPECT_EQ(std::vector<Pixel16>(out, out + 10),
              (std::vector<Pixel16>{18, 19, 16, 17, 18, 19, 16, 17, 18, 19}));
    v.MirrorPatternFetch(-1, 0, 8, out);
    EXPECT_EQ(std::vector<Pixel16>(out, out + 8), (std::vector<Pixel16>{0, 1, 2, 3, 3, 2, 1, 0}));
    v.MirrorPatternFetch(4, -2, 4, out);
    EXPECT_EQ(std::vector<Pixel16>(out, out + 4), (std::vector<Pixel16>{49, 48, 48, 49}));
}

// ---------------------------------------------------------------- compositing and collapse

TEST(Picture16, OverlayWeightsFieldsAndClearsCoverage) {
    struct Case {
        int opacity;
        Pixel16 before, colour, after;
    } cases[] = {
        {0, P16(1, 3, 4, 5), P16(1, 31, 31, 31), P16(0, 3, 4, 5)},
        {65536, P16(1, 0, 31, 7), P16(1, 31, 0, 7), P16(0, 31, 0, 7)},     // clamped to 65,535
        {32768, P16(0, 0, 31, 10), P16(0, 31, 0, 20), P16(0, 16, 16, 15)}, // w = 16,384
        {-5, P16(1, 9, 9, 9), P16(0, 0, 0, 0), P16(0, 9, 9, 9)},
    };
    for (const auto& c : cases) {
        Buffer16 buf(1, 1, true, 0, c.before);
        CPicture16 v = buf.view();
        v.Overlay(c.colour, c.opacity);
        EXPECT_EQ(buf.px[0], c.after) << c.opacity;
    }
}

TEST(Picture16, CompositesGoThroughTheSixteenBitSpans) {
    // Source coverage gates Composite16 and Composite16FlatColor; other modes do nothing.
    Buffer16 src(2, 2), dst(3, 3, true, 0, P16(0, 1, 1, 1));
    src.px = {P16(1, 31, 0, 0), P16(0, 0, 31, 0), P16(0, 0, 0, 31), P16(1, 10, 10, 10)};
    CPicture16 s = src.view(), d = dst.view();
    s.Composite16(&d, 0, 65536);
    EXPECT_EQ(dst.px[0], P16(1, 31, 0, 0));
    EXPECT_EQ(dst.px[1], P16(0, 1, 1, 1));
    EXPECT_EQ(dst.px[3], P16(0, 1, 1, 1));
    EXPECT_EQ(dst.px[4], P16(1, 10, 10, 10));
    EXPECT_EQ(dst.px[8], P16(0, 1, 1, 1)) << "outside the driving view";

    dst.px.assign(9, P16(0, 1, 1, 1));
    s.Composite16FlatColor(&d, 0, 65536, P16(1, 2, 3, 4));
    EXPECT_EQ(dst.px[0], P16(1, 2, 3, 4));
    EXPECT_EQ(dst.px[1], P16(0, 1, 1, 1));
    s.Composite16FlatColor(&d, 7, 65536, P16(1, 9, 9, 9));
    EXPECT_EQ(dst.px[0], P16(1, 2, 3, 4));
    // Multiply at full opacity, field by field: (2 * 31) >> 5 = 1, (4 * 10) >> 5 = 1.
    s.Composite16(&d, 6, 65536);
    EXPECT_EQ(dst.px[0], P16(1, 1, 0, 0));
    EXPECT_EQ(dst.px[4], P16(1, 0, 0, 1));

    // Through a bottom-up mask: picture row 0 of the mask is its last memory row.
    dst.px.assign(9, P16(0, 0, 0, 0));
    std::vector<unsigned char> mask{0, 255, 255, 0};
    CMask8 m = wrapMask(mask, 2, 2, false);
    s.Composite8(&m, &d, 0, 65536);
    EXPECT_EQ(dst.px[0], P16(1, 31, 0, 0));
    EXPECT_EQ(dst.px[1], P16(0, 0, 0, 0));
    EXPECT_EQ(dst.px[3], P16(0, 0, 0, 0));
    EXPECT_EQ(dst.px[4], P16(1, 10, 10, 10));

    // A destination smaller than the driving view is refused rather than overrun.
    Buffer16 tiny(1, 1, true, 0, 0x1111);
    CPicture16 t = tiny.view();
    s.Composite16(&t, 0, 65536);
    EXPECT_EQ(tiny.px[0], 0x1111);
}

TEST(Picture16, CollapseCases) {
    struct Case {
        Pixel16 dst, src;
        unsigned char mask;
        int opacity;
        Pixel16 want;
        const char* what;
    } cases[] = {
        {P16(0, 1, 2, 3), P16(0, 31, 20, 10), 255, 65536, P16(1, 31, 20, 10), "full cover sets the bit"},
        {P16(0, 1, 2, 3), P16(1, 31, 20, 10), 100, 65536, P16(0, 31, 20, 10), "coverage 100 copies, bit 0"},
        {P16(0, 1, 2, 3), P16(0, 31, 20, 10), 128, 65536, P16(1, 31, 20, 10), "coverage 128 sets the bit"},
        // (100 * 257 * 31 + 32,768) >> 16 = 12; (100 * 257 * -20 + 32,768) >> 16 = -8.
        {P16(1, 0, 20, 5), P16(0, 31, 0, 5), 100, 65536, P16(1, 12, 12, 5), "partial over covered mixes"},
        {P16(1, 4, 5, 6), P16(0, 31, 31, 31), 0, 65536, P16(1, 4, 5, 6), "no coverage"},
        {P16(1, 4, 5, 6), P16(0, 31, 31, 31), 255, 0, P16(1, 4, 5, 6), "no opacity"},
        {P16(1, 4, 5, 6), P16(0, 31, 31, 31), 255, -65536, P16(1, 4, 5, 6), "negative opacity"},
        {P16(1, 4, 5, 6), P16(0, 30, 29, 28), 255, 32768, P16(1, 17, 17, 17), "half opacity over covered"},
    };
    for (const auto& c : cases) {
        Buffer16 d(1, 1, true, 0, c.dst), s(1, 1, true, 0, c.src);
        std::vector<unsigned char> mask{c.mask};
        CMask8 m = wrapMask(mask, 1, 1);
        CPicture16 dv = d.view(), sv = s.view();
        dv.CollapseProc(&sv, &m, c.opacity);
        EXPECT_EQ(d.px[0], c.want) << c.what;
        // The shadow form applies the same rule with the flat colour.
        Buffer16 d2(1, 1, true, 0, c.dst);
        CPicture16 dv2 = d2.view();
        dv2.CollapseShadow(&m, c.opacity, c.src);
        EXPECT_EQ(d2.px[0], c.want) << c.what << " (shadow)";
    }
}

TEST(Picture16, CollapseShadowIsDrivenByTheMask) {
    Buffer16 d(3, 2, true, 0, P16(0, 0, 0, 0));
    std::vector<unsigned char> mask{255, 255};
    CMask8 m = wrapMask(mask, 2, 1);
    CPicture16 dv = d.view();
    dv.CollapseShadow(&m, 65536, P16(0, 7, 7, 7));
    EXPECT_EQ(d.px, (std::vector<Pixel16>{P16(1, 7, 7, 7), P16(1, 7, 7, 7), 0, 0, 0, 0}));
}

// ---------------------------------------------------------------- sampling and gradation

TEST(Picture16, FloatSamplerWrapsAndInterpolatesEveryField) {
    Buffer16 buf(4, 2);
    buf.px = {P16(1, 30, 0, 8), 0, 0, P16(0, 0, 30, 16), P16(1, 0, 0, 0), 0, 0, 0};
    CPicture16 v = buf.view();
    // Half way between the last column and the first: weights 16,383 of 32,767.
    // Red (30 * 16,383 + 16,384) >> 15 = 15; coverage (16,383 + 16,384) >> 15 = 0.
    EXPECT_EQ(v.GetPixelInterpolated(3.5f, 0.0f), P16(0, 15, 15, 12));
    // Three quarters of the way (weight 24,575) the coverage bit rounds up to 1.
    EXPECT_EQ(v.GetPixelInterpolated(3.75f, 0.0f), P16(1, 22, 8, 10));
    // Downward from the last row wraps to row 0.
    EXPECT_EQ(v.GetPixelInterpolated(0.0f, 1.5f), P16(1, 15, 0, 4));
    EXPECT_EQ(v.GetPixelInterpolated(0.0f, 0.0f), buf.px[0]);
    EXPECT_DOUBLE_EQ(CPicture16::InterpolationFunction(1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(CPicture16::InterpolationFunction(3, 0.5), 0.75);
}

TEST(Picture16, GradationWeightsKeepCoverage) {
    // Weights 4,096, 2,304, 1,024, 256 from the top: (k * 31) >> 12 = 31, 17, 7, 1.
    auto rows = [](short direction, bool byColumns) {
        Buffer16 buf(byColumns ? 4 : 1, byColumns ? 1 : 4, true, 0, P16(1, 0, 0, 0));
        CPicture16 v = buf.view();
        v.OverlayGradation(P16(0, 31, 31, 31), direction, 0.0, 1.0, 0);
        std::vector<unsigned> out;
        for (Pixel16 p : buf.px) {
            EXPECT_EQ(Cov(p), 1u);
            out.push_back(Red(p));
        }
        return out;
    };
    EXPECT_EQ(rows(0, false), (std::vector<unsigned>{31, 17, 7, 1}));
    EXPECT_EQ(rows(2, false), (std::vector<unsigned>{1, 7, 17, 31}));
    EXPECT_EQ(rows(1, true), (std::vector<unsigned>{31, 17, 7, 1}));
    EXPECT_EQ(rows(3, true), (std::vector<unsigned>{1, 7, 17, 31}));
    EXPECT_EQ(rows(4, false), (std::vector<unsigned>{0, 0, 0, 0}));

    // Rows 2 and 3 of the same four-row gradation, in a bottom-up view.
    Buffer16 part(1, 2, false);
    CPicture16 v = part.view();
    CRect area = R(0, 2, 1, 4), full = R(0, 0, 1, 4);
    v.OverlayGradation(P16(0, 31, 31, 31), 0, 0.0, 1.0, 0, area, full);
    EXPECT_EQ(Red(v.GetPixelDirect(0, 0)), 7u);
    EXPECT_EQ(Red(v.GetPixelDirect(0, 1)), 1u);
}

// ---------------------------------------------------------------- blurs

TEST(Picture16, SmallRadiiLeaveTheViewUnchanged) {
    for (int radius : {0, 30000, 65535, 65536}) {
        Buffer16 buf(4, 4);
        for (size_t i = 0; i < buf.px.size(); ++i)
            buf.px[i] = Pixel16(i * 0x1357u);
        const auto before = buf.px;
        CPicture16 v = buf.view();
        v.Defocus(radius);
        v.MotionBlur(radius, 0);
        EXPECT_EQ(buf.px, before) << radius;
    }
    EXPECT_EQ(CPicture16::DefocusSidebearing(4 << 16), 6);
    short mx, my;
    CPicture16::MotionBlurSidebearing(8 << 16, 0, &mx, &my);
    EXPECT_EQ(mx, 11);
    EXPECT_EQ(my, 1);
}

TEST(Picture16, DefocusOfOneRedPixel) {
    // Radius two pixels: one full pass at spacing 1 (the final pass has fraction 0).
    // Vertical: 31 -> 15 in the middle and 7 above and below; horizontal: 7, 3 and 1.
    Buffer16 buf(7, 7);
    buf.px[3 * 7 + 3] = P16(1, 31, 0, 0);
    CPicture16 v = buf.view();
    v.Defocus(2 << 16);
    EXPECT_EQ(buf.px[3 * 7 + 3], P16(0, 7, 0, 0)) << "one covered tap of three is not covered";
    EXPECT_EQ(buf.px[3 * 7 + 4], P16(0, 3, 0, 0));
    EXPECT_EQ(buf.px[2 * 7 + 3], P16(0, 3, 0, 0));
    EXPECT_EQ(buf.px[2 * 7 + 2], P16(0, 1, 0, 0));
    EXPECT_EQ(buf.px[0], 0);
}

TEST(Picture16, CoveredPictureKeepsInteriorAndLosesEdges) {
    Buffer16 buf(12, 12, true, 0, P16(1, 31, 31, 31));
    CPicture16 v = buf.view();
    v.Defocus(2 << 16);
    EXPECT_EQ(buf.px[6 * 12 + 6], P16(1, 31, 31, 31));
    // Row 0: the missing tap counts as black and not covered: (0 + 62 + 31) >> 2 = 23.
    EXPECT_EQ(buf.px[0 * 12 + 6], P16(0, 23, 23, 23));
    EXPECT_EQ(buf.px[6 * 12 + 11], P16(0, 23, 23, 23));
    // The corner: 23 vertically, then (0 + 46 + 23) >> 2 = 17.
    EXPECT_EQ(buf.px[0], P16(0, 17, 17, 17));
}

TEST(Picture16, ExplicitPassesAndBlend) {
    // One row of fields 0, 16, 0 in a 3 by 3 picture of that pattern: a horizontal pass gives
    // (0 + 32 + 0) >> 2 = 8 in the middle; blended by one half, 16 + ((32,768 * -8) >> 16) = 12.
    auto make = [] {
        Buffer16 b(3, 3);
        for (int y = 0; y < 3; ++y)
            b.px[y * 3 + 1] = P16(1, 16, 0, 0);
        return b;
    };
    Buffer16 a = make(), scratch(3, 3);
    CPicture16 va = a.view(), vs = scratch.view();
    va.DefocusConvolution(&vs, 1);
    EXPECT_EQ(Red(a.px[4]), 8u);
    Buffer16 b = make();
    CPicture16 vb = b.view();
    vb.InterpolatedDefocusConvolution(&vs, 1, 32768);
    EXPECT_EQ(Red(b.px[4]), 12u);
    EXPECT_EQ(Cov(b.px[4]), 0u) << "blending toward uncovered floors the bit to 0";
    Buffer16 c = make();
    CPicture16 vc = c.view();
    vc.InterpolatedDefocusConvolution(&vs, 1, 0);
    EXPECT_EQ(c.px, make().px);
}

TEST(Picture16, MotionPassTable) {
    // Row 1 of a 5 by 3 picture, red 0, 8, 16, 24, 31, all covered; a pass at spacing 1 along
    // x pairs each pixel with its two neighbours. A neighbour outside takes the nearest
    // pixel's fields, not covered, and the pass keeps coverage only where both are covered.
    Buffer16 src(5, 3), dst(5, 3);
    const unsigned reds[5] = {0, 8, 16, 24, 31};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.px[y * 5 + x] = P16(1, reds[x], 0, 0);
    CPicture16 s = src.view(), d = dst.view();
    s.MotionBlurConvolution(&d, 1, 0);
    const Pixel16 want[5] = {P16(0, 2, 0, 0), P16(0, 8, 0, 0), P16(1, 16, 0, 0), P16(1, 23, 0, 0),
                             P16(0, 29, 0, 0)};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(dst.px[5 + x], want[x]) << x;
    EXPECT_EQ(s.GetSymmetricSumInterpolated(2, 1, 65536, 0), P16(1, 16, 0, 0));
    EXPECT_EQ(s.GetSymmetricSumInterpolated(3, 1, 65536, 0), P16(1, 23, 0, 0));
    EXPECT_EQ(s.GetSymmetricSumInterpolated(4, 1, 65536, 0), P16(0, 27, 0, 0));
    // Blended by one half: 24 + ((32,768 * (23 - 24)) >> 16) = 23 (floored), still covered.
    s.InterpolatedMotionBlurConvolution(&d, 1, 0, 32768);
    EXPECT_EQ(dst.px[5 + 3], P16(1, 23, 0, 0));
    EXPECT_EQ(dst.px[5 + 2], P16(1, 16, 0, 0));
}

TEST(Picture16, MotionBlurFollowsItsDirectionAndMayMoveTheBuffer) {
    auto run = [](int angle, bool* moved) {
        CRect r = R(0, 0, 9, 9);
        auto v = std::make_unique<CPicture16>(&r);
        v->Fill(0);
        for (int y = 0; y < 9; ++y)
            reinterpret_cast<Pixel16*>(v->baseAddress)[y * 9 + 4] = P16(1, 31, 31, 31);
        char* before = v->baseAddress;
        v->MotionBlur(4 << 16, angle);
        *moved = v->baseAddress != before;
        auto* px = reinterpret_cast<Pixel16*>(v->baseAddress);
        return std::vector<Pixel16>(px, px + 81);
    };
    bool moved = false;
    auto horizontal = run(0, &moved);
    for (int y = 1; y < 9; ++y) {
        EXPECT_LT(Red(horizontal[y * 9 + 4]), 31u);
        EXPECT_GT(Red(horizontal[y * 9 + 3]), 0u);
        EXPECT_EQ(horizontal[y * 9 + 4], horizontal[4 * 9 + 4]) << "same in every row";
    }
    auto vertical = run(102944, &moved); // a quarter turn
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            if (x != 4) {
                EXPECT_EQ(vertical[y * 9 + x], 0) << x << "," << y;
            }
        }
    // A foreign buffer keeps its address and receives the result.
    Buffer16 buf(8, 4);
    for (int y = 0; y < 4; ++y)
        buf.px[y * 8 + 3] = P16(1, 31, 0, 0);
    CPicture16 v = buf.view();
    v.MotionBlur(3 << 16, 0);
    EXPECT_EQ(v.baseAddress, reinterpret_cast<char*>(buf.px.data()));
    EXPECT_GT(Red(buf.px[8 + 2]), 0u);
}

} // namespace
