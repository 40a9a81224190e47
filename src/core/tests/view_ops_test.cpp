#include "core/blur.h"
#include "core/mask8.h"
#include "core/picture16.h"
#include "core/sampling.h"
#include "core/span_composite.h"
#include "core/view_composite.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using core_test::R;
using core_test::wrapMask;

using core_test::P;




CPicture wrapPicture(std::vector<CPixel>& px, int width, int height) {
    TKVPixelBucket b{};
    b.baseAddress = reinterpret_cast<char*>(px.data());
    b.rowBytes = width * 4;
    b.width = width;
    b.height = height;
    b.depth = b.storedDepth = 32;
    b.bytesPerPixel = 4;
    b.topDown = 1;
    b.valid = 1;
    return CPicture(&b);
}

// ---------------------------------------------------------------- mask view

TEST(Mask8, UnionTable) {
    struct Case {
        unsigned char s, d, want;
    } cases[] = {{128, 128, 191}, {128, 0, 128}, {128, 255, 255}, {0, 77, 77}, {255, 3, 255}};
    for (const auto& c : cases) {
        std::vector<unsigned char> a{c.d}, b{c.s};
        CMask8 dst = wrapMask(a, 1, 1), src = wrapMask(b, 1, 1);
        dst.UnionProc(&src);
        EXPECT_EQ(a[0], c.want) << int(c.s) << " into " << int(c.d);
    }
}

TEST(Mask8, OwnedLayoutAndDirectReads) {
    CRect r = R(0, 0, 5, 3);
    CMask8 m(&r);
    ASSERT_NE(m.baseAddress, nullptr);
    EXPECT_EQ(m.rowBytes, 5);
    EXPECT_EQ(m.depth, 8u);
    m.Fill(9);
    m.baseAddress[14] = 42;
    EXPECT_EQ(m.GetMPixelDirect(4, 2), 42);
    EXPECT_EQ(m.GetMPixelDirect(0, 3), 0);
    EXPECT_EQ(m.GetMPixelDirect(-1, 0), 0);
    EXPECT_EQ(m.GetMPixel(0.0f, 3.0f), 0);
    EXPECT_EQ(m.GetMPixel(4.9f, 2.2f), 42);
    EXPECT_EQ(m.GetMPixel(-0.1f, 0.0f), 0);
}

TEST(Mask8, InterpolatedSample) {
    std::vector<unsigned char> bytes{0, 255, 255, 0};
    CMask8 m = wrapMask(bytes, 2, 2);
    EXPECT_EQ(m.GetMPixelInterpolated(0.5f, 0.5f), 127);
    // The last column mixes only vertically.
    EXPECT_EQ(m.GetMPixelInterpolated(1.0f, 0.5f), 127);
    EXPECT_EQ(m.GetMPixelInterpolated(1.5f, 0.0f), 255);
    EXPECT_EQ(m.GetMPixelInterpolated(2.0f, 0.0f), 0);
}

TEST(Mask8, FillOfSubViewStaysInside) {
    std::vector<unsigned char> bytes(6 * 3, 7);
    CMask8 m = wrapMask(bytes, 6, 3);
    CRect frame = R(10, 20, 16, 23), sub = R(11, 21, 13, 23);
    CMask8 part;
    m.SubSlice(&frame, &sub, &part);
    part.Fill(0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(bytes[y * 6 + x], (y >= 1 && x >= 1 && x < 3) ? 0 : 7) << x << "," << y;
}

TEST(Mask8, OverlapNeedsEqualRowSteps) {
    std::vector<unsigned char> bytes(40, 0);
    CMask8 a = wrapMask(bytes, 4, 5), b = wrapMask(bytes, 4, 5);
    EXPECT_TRUE(a.Overlap(&b));
    std::vector<unsigned char> other(40, 0);
    CMask8 c = wrapMask(other, 4, 5);
    EXPECT_FALSE(a.Overlap(&c));
    CMask8 d = wrapMask(bytes, 8, 5);
    EXPECT_FALSE(a.Overlap(&d));
}

// ---------------------------------------------------------------- view compositing

TEST(ViewComposite, CollapseCases) {
    std::vector<CPixel> dst{P(0, 0, 0, 0), P(255, 9, 9, 9), P(127, 0, 0, 0)};
    std::vector<CPixel> src{P(200, 200, 100, 50), P(33, 200, 100, 50), P(0, 255, 255, 255)};
    std::vector<unsigned char> mask{255, 128, 128};
    CPicture d = wrapPicture(dst, 3, 1), s = wrapPicture(src, 3, 1);
    CMask8 m = wrapMask(mask, 3, 1);
    d.CollapseProc(&s, &m, 65536);
    EXPECT_EQ(dst[0], P(0, 200, 100, 50));   // full cover replaces, source transparency ignored
    EXPECT_EQ(dst[1], P(127, 200, 100, 50)); // over transparent: coverage 128
    // A = 191, w = (128 << 16) / 191 = 43,920: 0 + ((43,920 * 255 + 32,768) >> 16) = 171.
    EXPECT_EQ(dst[2], P(64, 171, 171, 171));
}

TEST(ViewComposite, CollapseShadowAndZeroCoverage) {
    std::vector<CPixel> dst{P(9, 1, 2, 3), P(9, 1, 2, 3)};
    std::vector<unsigned char> mask{0, 255};
    CPicture d = wrapPicture(dst, 2, 1);
    CMask8 m = wrapMask(mask, 2, 1);
    d.CollapseShadow(&m, 65536, P(77, 50, 60, 70));
    EXPECT_EQ(dst[0], P(9, 1, 2, 3));
    EXPECT_EQ(dst[1], P(0, 50, 60, 70));
}

TEST(ViewComposite, OverlayFillMaskExtractInsert) {
    std::vector<CPixel> px{P(10, 0, 100, 255), P(200, 255, 0, 7)};
    CPicture p = wrapPicture(px, 2, 1);
    p.Overlay(P(33, 255, 255, 255), 0);
    EXPECT_EQ(px[0], P(33, 0, 100, 255));
    p.Overlay(P(44, 255, 255, 255), 70000); // clamped to 65,535
    EXPECT_EQ(px[0], P(44, 255, 255, 255));
    px = {P(10, 1, 2, 3), P(200, 4, 5, 6)};
    std::vector<unsigned char> mask(2, 0);
    CMask8 m = wrapMask(mask, 2, 1);
    p.ExtractMask(&m);
    EXPECT_EQ(mask, (std::vector<unsigned char>{245, 55}));
    p.FillMask(0x1FF);
    EXPECT_EQ(px[1], P(255, 4, 5, 6));
    m.InsertAlpha(&p);
    EXPECT_EQ(px[0], P(10, 1, 2, 3));
    EXPECT_EQ(px[1], P(200, 4, 5, 6));
}

TEST(ViewComposite, RowsGoThroughSpanCompositors) {
    // A 2 by 2 source into the top-left of a 3 by 3 destination with a bottom-up mask.
    std::vector<CPixel> dst(9, P(0, 0, 0, 0)),
        src{P(0, 255, 0, 0), P(0, 0, 255, 0), P(0, 0, 0, 255), P(0, 9, 9, 9)};
    std::vector<unsigned char> mask{0, 255, 255, 0}; // memory bottom row first
    CPicture d = wrapPicture(dst, 3, 3), s = wrapPicture(src, 2, 2);
    CMask8 m = wrapMask(mask, 2, 2, false);
    s.Composite8(&m, &d, kCompositeNormal, 65536);
    // Picture row 0 of the mask is its last memory row: (255, 0); row 1 is (0, 255).
    EXPECT_EQ(dst[0], P(0, 255, 0, 0));
    EXPECT_EQ(dst[1], P(0, 0, 0, 0));
    EXPECT_EQ(dst[3], P(0, 0, 0, 0));
    EXPECT_EQ(dst[4], P(0, 9, 9, 9));
    // Flat colour through the mask, and a zero-height driver does nothing.
    std::vector<CPixel> d2(4, P(5, 5, 5, 5));
    CPicture dd = wrapPicture(d2, 2, 2);
    m.Composite(&dd, P(0, 100, 100, 100), kCompositeNormal, 65536);
    EXPECT_EQ(d2[0], P(5, 100, 100, 100));
    EXPECT_EQ(d2[1], P(5, 5, 5, 5));
    CMask8 empty = wrapMask(mask, 2, 0);
    empty.Composite(&dd, P(0, 1, 1, 1), kCompositeNormal, 65536);
    EXPECT_EQ(d2[1], P(5, 5, 5, 5));
}

// ---------------------------------------------------------------- sampling

TEST(Sampling, FloatSamplerWrapsAtTheRightEdge) {
    std::vector<CPixel> px{P(0, 0, 0, 0), P(0, 0, 0, 0), P(0, 0, 0, 0), P(0, 254, 254, 254)};
    CPicture p = wrapPicture(px, 4, 1);
    // Half way between the last pixel and the first: weights 16,383 of 32,767.
    const CPixel v = p.GetPixelInterpolated(3.5f, 0.0f);
    EXPECT_EQ(v, P(0, 127, 127, 127));
}

TEST(Sampling, FixedSamplersClampAndShortcut) {
    std::vector<CPixel> px{P(0, 0, 0, 0), P(0, 200, 200, 200), P(0, 100, 100, 100), P(0, 0, 0, 0)};
    CPicture p = wrapPicture(px, 2, 2);
    // Last column: vertical mix only (fy = 128).
    CFixedPoint2 lastCol(0x18000, 0x8000);
    EXPECT_EQ(p.GetPixelInterpolated(lastCol), P(0, 100, 100, 100));
    CFixedPoint2 corner(0x10000, 0x10000);
    EXPECT_EQ(p.GetPixelInterpolated(corner), P(0, 0, 0, 0));
    // Four equal neighbours come back exactly, even through the quick sampler.
    std::vector<CPixel> flat(4, P(3, 7, 11, 255));
    CPicture f = wrapPicture(flat, 2, 2);
    CFixedPoint2 mid(0x8000, 0x8000);
    EXPECT_EQ(f.QuickGetPixelInterpolated(mid), P(3, 7, 11, 255));
    EXPECT_EQ(f.GetPixelInterpolated(mid), P(3, 7, 11, 255));
    // Quick sampler half way between 0 and 200 at quarter steps: q = 50, top = (2 * 50 + 2 * 0) >> 2 = 25,
    // result = 4 * 25 = 100 per byte for the top row.
    std::vector<CPixel> two{P(0, 0, 0, 0), P(0, 200, 200, 200)};
    CPicture t = wrapPicture(two, 2, 1);
    CFixedPoint2 half(0x8000, 0);
    EXPECT_EQ(t.QuickGetPixelInterpolated(half), P(0, 100, 100, 100));
}

TEST(Sampling, HandComputedSamples) {
    // One channel (blue) of a 2 by 2 picture: 10, 200 over 100, 50.
    std::vector<CPixel> px{10, 200, 100, 50};
    CPicture p = wrapPicture(px, 2, 2);
    // Float: wy = 24,575, wx = 8,191; left = 10 + ((90 * 24,575 + 16,384) >> 15) = 77,
    // right = 200 + ((-150 * 24,575 + 16,384) >> 15) = 88, result 77 + ((11 * 8,191 + 16,384) >> 15) = 80.
    EXPECT_EQ(p.GetPixelInterpolated(0.25f, 0.75f), 80u);
    // Fixed point at (0x4000, 0xC000): fx = 64, fy = 192; top 10 + (64 * 190 >> 8) = 57,
    // bottom 100 + floor(64 * -50 / 256) = 87, result 57 + (192 * 30 >> 8) = 79.
    CFixedPoint2 at(0x4000, 0xC000);
    EXPECT_EQ(p.GetPixelInterpolated(at), 79u);
    // Quick: fx = 1, fy = 3; q = 2, 50, 25, 12; top (50 + 6) >> 2 = 14, bottom (12 + 75) >> 2 = 21,
    // result 3 * 21 + 14 = 77.
    EXPECT_EQ(p.QuickGetPixelInterpolated(at), 77u);
}

TEST(Sampling, InterpolationCurves) {
    EXPECT_DOUBLE_EQ(CPicture::InterpolationFunction(1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(CPicture::InterpolationFunction(2, 0.5), 0.25);
    EXPECT_DOUBLE_EQ(CPicture::InterpolationFunction(3, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(CPicture::InterpolationFunction(9, 0.3), 0.3);
}

TEST(Sampling, GradationWeightsPerRow) {
    // Colour 4,096 steps away is impossible in 8 bits; use white over black and read the weight
    // back as (k * 255) >> 12.
    auto rowsAfter = [](short direction) {
        std::vector<CPixel> px(4, P(17, 0, 0, 0));
        CPicture p = wrapPicture(px, 1, 4);
        p.OverlayGradation(P(0, 255, 255, 255), direction, 0.0, 1.0, 0);
        std::vector<unsigned> out;
        for (CPixel v : px) {
            EXPECT_EQ(v >> 24, 17u);
            out.push_back(v & 0xFF);
        }
        return out;
    };
    // Weights 4,096, 2,304, 1,024, 256: (k * 255) >> 12 = 255, 143, 63, 15.
    EXPECT_EQ(rowsAfter(0), (std::vector<unsigned>{255, 143, 63, 15}));
    EXPECT_EQ(rowsAfter(2), (std::vector<unsigned>{15, 63, 143, 255}));
    EXPECT_EQ(rowsAfter(7), (std::vector<unsigned>{0, 0, 0, 0}));
    // The part form: rows 2 and 3 of the same 4-row gradation.
    std::vector<CPixel> px(2, P(0, 0, 0, 0));
    CPicture p = wrapPicture(px, 1, 2);
    CRect area = R(0, 2, 1, 4), full = R(0, 0, 1, 4);
    p.OverlayGradation(P(0, 255, 255, 255), 0, 0.0, 1.0, 0, area, full);
    EXPECT_EQ(px[0] & 0xFF, 63u);
    EXPECT_EQ(px[1] & 0xFF, 15u);
    // Direction 2 over the same part starts at a = t = (2 + 1) / 4: weights 2,304 and 4,096.
    px.assign(2, P(0, 0, 0, 0));
    p.OverlayGradation(P(0, 255, 255, 255), 2, 0.0, 1.0, 0, area, full);
    EXPECT_EQ(px[0] & 0xFF, 143u);
    EXPECT_EQ(px[1] & 0xFF, 255u);
    // Direction 3 over columns 1 and 2 of a 4-column gradation: weights 1,024 and 2,304.
    std::vector<CPixel> cols(2, P(0, 0, 0, 0));
    CPicture c = wrapPicture(cols, 2, 1);
    CRect colArea = R(1, 0, 3, 1), colFull = R(0, 0, 4, 1);
    c.OverlayGradation(P(0, 255, 255, 255), 3, 0.0, 1.0, 0, colArea, colFull);
    EXPECT_EQ(cols[0] & 0xFF, 63u);
    EXPECT_EQ(cols[1] & 0xFF, 143u);
}

// ---------------------------------------------------------------- blurs

TEST(Blur, ScheduleOfRadii) {
    int passes, fraction;
    short spacing;
    EXPECT_FALSE(blur_detail::Schedule(0, &passes, &spacing, &fraction));
    ASSERT_TRUE(blur_detail::Schedule(65536, &passes, &spacing, &fraction));
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(spacing, 1);
    EXPECT_EQ(fraction, 0);
    ASSERT_TRUE(blur_detail::Schedule(131072, &passes, &spacing, &fraction));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(spacing, 2);
    EXPECT_EQ(fraction, 0);
    ASSERT_TRUE(blur_detail::Schedule(98304, &passes, &spacing, &fraction));
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(spacing, 1);
    EXPECT_EQ(fraction, 38336);
    ASSERT_TRUE(blur_detail::Schedule(30000, &passes, &spacing, &fraction));
    EXPECT_EQ(spacing, 0); // below one pixel: nothing happens
    // 32 pixels: five full passes and a final one at spacing 32 with fraction 0.
    ASSERT_TRUE(blur_detail::Schedule(32 << 16, &passes, &spacing, &fraction));
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(spacing, 32);
    EXPECT_EQ(CPicture::DefocusSidebearing(4 << 16), 6);
    EXPECT_EQ(CPicture::DefocusSidebearing(0), 0);
    short mx, my;
    CPicture::MotionBlurSidebearing(8 << 16, 0, &mx, &my);
    EXPECT_EQ(mx, 11);
    EXPECT_EQ(my, 1);
}

TEST(Blur, DefocusOfOneRedPixel) {
    std::vector<CPixel> px(7 * 7, P(255, 0, 0, 0));
    px[3 * 7 + 3] = P(0, 255, 0, 0);
    CPicture p = wrapPicture(px, 7, 7);
    p.Defocus(2 << 16);
    EXPECT_EQ(px[3 * 7 + 3], P(191, 63, 0, 0));
    EXPECT_EQ(px[3 * 7 + 4], P(223, 31, 0, 0));
    EXPECT_EQ(px[2 * 7 + 3], P(223, 31, 0, 0));
    EXPECT_EQ(px[2 * 7 + 2], P(239, 15, 0, 0));
    EXPECT_EQ(px[0], P(255, 0, 0, 0));
}

TEST(Blur, HandComputedDefocusPasses) {
    // Blue bytes of an opaque 3 by 3 picture; a missing tap is black and fully transparent.
    const unsigned blue[9] = {0, 100, 7, 50, 200, 13, 255, 9, 77};
    auto make = [&] {
        std::vector<CPixel> px(9);
        for (int i = 0; i < 9; ++i)
            px[i] = blue[i];
        return px;
    };
    std::vector<CPixel> px = make(), scratch(9);
    CPicture p = wrapPicture(px, 3, 3), t = wrapPicture(scratch, 3, 3);
    p.DefocusConvolution(&t, 1);
    // Vertical then horizontal (a + 2b + c) >> 2 per byte.
    const CPixel want[9] = {P(111, 0, 0, 31), P(63, 0, 0, 54), P(111, 0, 0, 28),
                            P(63, 0, 0, 75),  P(0, 0, 0, 92),  P(63, 0, 0, 45),
                            P(111, 0, 0, 83), P(63, 0, 0, 72), P(111, 0, 0, 34)};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(px[i], want[i]) << i;
    // Blended by one half: p + floor((full - p) / 2).
    const std::vector<CPixel> fresh = make();
    std::copy(fresh.begin(), fresh.end(), px.begin()); // the view keeps pointing at px's buffer
    p.InterpolatedDefocusConvolution(&t, 1, 32768);
    EXPECT_EQ(px[4], P(0, 0, 0, 146));
    EXPECT_EQ(px[0], P(55, 0, 0, 15));
    EXPECT_EQ(px[8], P(55, 0, 0, 55));
}

TEST(Blur, HandComputedMotionPassAndSymmetricSample) {
    // One opaque row, red 0, 40, 80, 120, 160, spacing 1 along x. The backward sample's top-left
    // row is -1, so it is read clamped with transparency 255; a forward column outside drops fx.
    std::vector<CPixel> row{P(0, 0, 0, 0), P(0, 40, 0, 0), P(0, 80, 0, 0), P(0, 120, 0, 0), P(0, 160, 0, 0)};
    std::vector<CPixel> out(5);
    CPicture src = wrapPicture(row, 5, 1), dst = wrapPicture(out, 5, 1);
    src.MotionBlurConvolution(&dst, 1, 0);
    EXPECT_EQ(out, (std::vector<CPixel>{P(63, 10, 0, 0), P(63, 40, 0, 0), P(63, 80, 0, 0), P(63, 120, 0, 0),
                                        P(127, 150, 0, 0)}));
    std::vector<unsigned char> mrow{0, 40, 80, 120, 160}, mout(5);
    CMask8 ms = wrapMask(mrow, 5, 1), md = wrapMask(mout, 5, 1);
    ms.MotionBlurConvolution(&md, 1, 0);
    EXPECT_EQ(mout[2], 70); // (120 + 2 * 80) >> 2: the backward sample lies outside and counts 0

    // Fractional offsets (0.5, 0.25) from (1, 1) of a 3 by 3 picture, and their mirror image:
    // N = 400 + floor(16,384 * -291 / 65,536) = 327, M = 63 + 3 = 66, sum = 327 - 131 = 196.
    const unsigned char bytes[9] = {0, 100, 7, 50, 200, 13, 255, 9, 77};
    std::vector<CPixel> px(bytes, bytes + 9);
    std::vector<unsigned char> mb(bytes, bytes + 9);
    CPicture p = wrapPicture(px, 3, 3);
    CMask8 m = wrapMask(mb, 3, 3);
    EXPECT_EQ(m.GetSymmetricSumInterpolated(1, 1, 0x8000, 0x4000), 196);
    EXPECT_EQ(m.GetSymmetricSumInterpolated(1, 1, -0x8000, -0x4000), 196);
    EXPECT_EQ(p.GetSymmetricSumInterpolated(1, 1, 0x8000, 0x4000), 98u);
}

TEST(Blur, LargeRadiiOnTinyViewsStayInside) {
    // Passes wider than the view find every tap missing; nothing is read or written outside.
    for (int size : {1, 2, 3}) {
        CRect r = R(0, 0, size, size);
        CPicture p(&r);
        p.Fill(P(0, 200, 100, 50));
        p.Defocus(40 << 16);
        p.MotionBlur(40 << 16, 12345);
        CMask8 m(&r);
        m.Fill(255);
        m.Defocus(40 << 16);
        m.MotionBlur(40 << 16, -54321);
        CPicture16 h(&r);
        h.Fill(0xFFFF);
        h.Defocus(40 << 16);
        h.MotionBlur(40 << 16, 77777);
        EXPECT_EQ(p.ownsBuffer, 1);
    }
}

TEST(Blur, SmallRadiiLeaveTheViewUnchanged) {
    for (int radius : {0, 30000, 65535, 65536}) {
        std::vector<CPixel> px(16);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = CPixel(i * 0x01020304u);
        auto before = px;
        CPicture p = wrapPicture(px, 4, 4);
        p.Defocus(radius);
        p.MotionBlur(radius, 0);
        EXPECT_EQ(px, before) << radius;
    }
}

TEST(Blur, MaskEdgesLoseCoverageInteriorKeepsIt) {
    std::vector<unsigned char> bytes(12 * 12, 255);
    CMask8 m = wrapMask(bytes, 12, 12);
    m.Defocus(2 << 16);
    EXPECT_EQ(bytes[6 * 12 + 6], 255);
    EXPECT_EQ(bytes[6 * 12 + 0], 191); // (0 + 2 * 255 + 255) >> 2 along the row
    EXPECT_EQ(bytes[0], 143);
}

TEST(Blur, MotionBlurFollowsItsDirection) {
    // A vertical line: a blur at angle 0 spreads it along rows only.
    auto run = [](int angle) {
        CRect r = R(0, 0, 9, 9);
        auto m = std::make_unique<CMask8>(&r);
        m->Fill(0);
        for (int y = 0; y < 9; ++y)
            m->baseAddress[y * 9 + 4] = 255;
        char* before = m->baseAddress;
        m->MotionBlur(4 << 16, angle);
        std::vector<unsigned char> out(m->baseAddress, m->baseAddress + 81);
        return std::make_pair(out, m->baseAddress != before);
    };
    auto [horizontal, moved] = run(0);
    (void)moved;
    for (int y = 0; y < 9; ++y) {
        EXPECT_LT(horizontal[y * 9 + 4], 255);
        EXPECT_GT(horizontal[y * 9 + 3], 0);
        EXPECT_EQ(horizontal[y * 9 + 4], horizontal[4 * 9 + 4]); // same in every row
    }
    auto [vertical, moved2] = run(102944); // a quarter turn
    (void)moved2;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            if (x != 4) {
                EXPECT_EQ(vertical[y * 9 + x], 0) << x << "," << y;
            }
        }
}

TEST(Blur, MotionBlurOfAnOwningViewEndsOnTheResultBuffer) {
    // Six pixels: two full passes (out and back) and a blended final one, so the result lies in
    // the second buffer; the view takes it and the old buffer is freed (the sanitizer build
    // checks both).
    CRect r = R(0, 0, 8, 3);
    CMask8 m(&r);
    m.Fill(0);
    for (int y = 0; y < 3; ++y)
        m.baseAddress[y * 8 + 4] = 255;
    char* before = m.baseAddress;
    m.MotionBlur(6 << 16, 0);
    EXPECT_NE(m.baseAddress, before);
    EXPECT_EQ(m.ownsBuffer, 1);
    EXPECT_GT(static_cast<unsigned char>(m.baseAddress[8 + 3]), 0);
}

TEST(Blur, MotionBlurOfForeignBufferWritesBackInPlace) {
    std::vector<unsigned char> bytes(8 * 4, 0);
    for (int y = 0; y < 4; ++y)
        bytes[y * 8 + 3] = 255;
    CMask8 m = wrapMask(bytes, 8, 4);
    char* before = m.baseAddress;
    m.MotionBlur(3 << 16, 0);
    EXPECT_EQ(m.baseAddress, before);
    EXPECT_GT(bytes[2], 0);
}

TEST(Blur, SymmetricSampleOfMask) {
    std::vector<unsigned char> bytes{10, 20, 30, 40, 50, 60, 70, 80};
    CMask8 m = wrapMask(bytes, 4, 2);
    // Whole-pixel offset 1 from (2, 1): the forward block starts at (3, 1), the backward block
    // at (0, 0) and contributes its lower-right byte: 80 + 60.
    EXPECT_EQ(m.GetSymmetricSumInterpolated(2, 1, 65536, 0), 140);
    // Half a pixel: forward (2.5, 1) is half of 70 and 80, backward (1.5, 1) half of 60 and 70.
    EXPECT_EQ(m.GetSymmetricSumInterpolated(2, 1, 32768, 0), 75 + 65);
    // A backward block whose top-left row lies outside counts as 0 (dy = 0 at row 0).
    EXPECT_EQ(m.GetSymmetricSumInterpolated(1, 0, 65536, 0), 30);
    // Both samples outside give 0.
    EXPECT_EQ(m.GetSymmetricSumInterpolated(1, 0, 10 << 16, 0), 0);
    // A forward sample outside counts 0 but keeps its fraction: 1.5 pixels from (3, 1) mixes the
    // backward block's 70 and 60 half and half.
    EXPECT_EQ(m.GetSymmetricSumInterpolated(3, 1, 0x18000, 0), 65);
}

} // namespace
