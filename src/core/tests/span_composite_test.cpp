#include "core/span_composite.h"

#include "core/pixel_color.h"
#include "core/random.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

using core_test::P;


// One pixel composited through a coverage array with the given opacity and coverage.
CPixel one(short mode, int opacity, CPixel d, CPixel s, int cov) {
    composite_scan(mode, opacity, &d, &s, &cov, 1);
    return d;
}

// ---------------------------------------------------------------- packed hue helpers

TEST(PixelColor, RGBToHSVOfPrimariesAndWraps) {
    struct Case {
        CPixel in;
        CPixel word;
    } cases[] = {
        {P(0, 255, 0, 0), 0x55FF8000u},   // red: hue 85, sat 255, lightness 128
        {P(0, 0, 255, 0), 0xABFF8000u},   // green: hue 171
        {P(0, 0, 0, 255), 0x00FF8000u},   // blue: hue 0
        {P(0, 0, 255, 255), 0xD5FF8000u}, // cyan: hue 213
        {P(0, 0, 128, 255), 0xEBFF8000u}, // negative raw hue wraps to 235
        {P(18, 255, 0, 255), 0x2BFF8012u}, // magenta keeps transparency 18 in the low byte
        {P(0, 128, 128, 128), 0x00008000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RGBToHSV(c.in), c.word) << std::hex << c.in;
}

TEST(PixelColor, HSVRoundTrip) {
    for (CPixel grey : {P(0, 0, 0, 0), P(0, 128, 128, 128), P(0, 255, 255, 255)})
        EXPECT_EQ(pixel_color::hsv2rgb(RGBToHSV(grey)), grey);
    // Lightness 128 leaves the smallest channel at 1; the round trip is not exact.
    EXPECT_EQ(pixel_color::hsv2rgb(RGBToHSV(P(0, 255, 0, 0))), P(0, 255, 1, 3));
    const CPixel back = pixel_color::hsv2rgb(RGBToHSV(P(18, 255, 0, 255)));
    EXPECT_EQ(back >> 24, 18u);
}

TEST(PixelColor, MixColorsEnds) {
    const CPixel a = P(9, 10, 20, 30), b = P(0, 250, 5, 128);
    EXPECT_EQ(pixel_color::mix_colors(a, b, 0) & 0xFFFFFFu, a & 0xFFFFFFu);
    EXPECT_EQ(pixel_color::mix_colors(a, b, 65535) & 0xFFFFFFu, b & 0xFFFFFFu);
    // Half way, rounded to nearest: 0 toward 255 gives 128 (the integer form gives 127).
    EXPECT_EQ(pixel_color::mix_colors(P(0, 0, 0, 0), P(0, 255, 255, 255), 32768) & 0xFFu, 128u);
}

// ---------------------------------------------------------------- mixing

TEST(SpanMix, WeightEnds) {
    const CPixel a = P(40, 10, 20, 30), b = P(200, 250, 5, 128);
    EXPECT_EQ(mix(a, b, 65536), b);
    EXPECT_EQ(mix(a, b, 70000), b);
    EXPECT_EQ(mix(a, b, 65535), P(40, 250, 5, 128));
    EXPECT_EQ(mix(a, b, 1), a);
    EXPECT_EQ(mix(a, b, 0), a);
    EXPECT_EQ(mix(a, b, -5), a);
    EXPECT_EQ(mix(P(0, 0, 255, 100), P(0, 255, 0, 100), 32768), P(0, 128, 128, 100));
    EXPECT_EQ(mix_float(a, b, 0.999999f), b);
    EXPECT_EQ(mix_float(a, b, 0.0f), a);
    EXPECT_EQ(mix_float(a, b, -0.5f), a);
    EXPECT_EQ(mix_float(a, b, 2.0f), b);
    EXPECT_EQ(mix_float(a, b, std::numeric_limits<float>::quiet_NaN()), a);
    // f = 1/131,072 rounds to t = 1 (k = 0): a's colour bytes; 0.25 is weight 16,384.
    EXPECT_EQ(mix_float(a, b, 1.0f / 131072.0f), a);
    EXPECT_EQ(mix_float(a, b, 0.25f), mix(a, b, 16384));
    EXPECT_EQ(mix_float(P(0, 0, 0, 0), P(0, 255, 255, 255), 0.5f), mix(P(0, 0, 0, 0), P(0, 255, 255, 255), 32768));
}

// ---------------------------------------------------------------- mode table

TEST(SpanModes, ChannelwiseAndNormalAtFullWeight) {
    const CPixel d = P(10, 200, 100, 50), s = P(20, 60, 180, 240);
    struct Case {
        short mode;
        CPixel want;
    } cases[] = {
        {kCompositeNormal, s},
        {kCompositeReverseOut, P(245, 55, 155, 205)},
        {kCompositeZBuffer, s}, // L(s) 15,060 > L(d) 12,450
        {kCompositeMultiply, P(20, 46, 70, 46)},
        {kCompositeScreen, P(20, 213, 210, 243)},
        {kCompositeOverlay, P(20, 171, 141, 94)},
        {kCompositeSoftLight, P(20, 174, 115, 95)},
        {kCompositeHardLight, P(20, 94, 164, 231)},
        {kCompositeDarken, P(20, 60, 100, 50)},
        {kCompositeLighten, P(20, 200, 180, 240)},
        {kCompositeDifference, P(10, 140, 80, 190)}, // transparency untouched
    };
    for (const auto& c : cases)
        EXPECT_EQ(one(c.mode, 65536, d, s, 65536), c.want) << "mode " << c.mode;
}

TEST(SpanModes, EveryModeBelowFullWeightKeepsDestinationTransparency) {
    // Weight 32,768 moves each colour byte half way to the blend, (B - d + 1) >> 1 floored;
    // mask 255 at full opacity gives weight 65,534: the blend's colour bytes exactly, but the
    // destination's transparency byte (reverse out included).
    const CPixel d = P(10, 200, 100, 50), s = P(20, 60, 180, 240);
    struct Case {
        short mode;
        CPixel half, mask255;
    } cases[] = {
        {kCompositeNormal, P(10, 130, 140, 145), P(20, 60, 180, 240)}, // stored whole at mask 255
        {kCompositeReplaceChroma, P(10, 109, 130, 141), P(10, 18, 159, 232)},
        {kCompositeReverseOut, P(10, 128, 128, 128), P(10, 55, 155, 205)},
        {kCompositeZBuffer, P(10, 130, 140, 145), P(10, 60, 180, 240)},
        {kCompositePseudocolor, P(10, 162, 150, 50), P(10, 123, 200, 50)}, // hue 150 on (153, 125)
        {kCompositeMultiply, P(10, 123, 85, 48), P(10, 46, 70, 46)},
        {kCompositeScreen, P(10, 207, 155, 147), P(10, 213, 210, 243)},
        {kCompositeOverlay, P(10, 186, 121, 72), P(10, 171, 141, 94)},
        {kCompositeSoftLight, P(10, 187, 108, 73), P(10, 174, 115, 95)},
        {kCompositeHardLight, P(10, 147, 132, 141), P(10, 94, 164, 231)},
        {kCompositeDarken, P(10, 130, 100, 50), P(10, 60, 100, 50)},
        {kCompositeLighten, P(10, 200, 140, 145), P(10, 200, 180, 240)},
        {kCompositeDifference, P(10, 170, 10, 70), P(10, 140, 80, 190)}, // s' = 30, 90, 120 at half
        // HSB words: d (99, 191, 200), s (228, 191, 240).
        {kCompositeHue, P(10, 126, 123, 125), P(10, 51, 145, 200)},
        {kCompositeSaturation, P(10, 200, 100, 51), P(10, 200, 99, 51)},
        {kCompositeColor, P(10, 126, 123, 125), P(10, 51, 145, 200)},
        {kCompositeLuminosity, P(10, 220, 110, 56), P(10, 240, 119, 61)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(one(c.mode, 65536, d, s, 32768), c.half) << "mode " << c.mode;
        CPixel dd = d, ss = s;
        unsigned char m = 255;
        composite_scan8(c.mode, 65536, &dd, &ss, &m, 1);
        EXPECT_EQ(dd, c.mask255) << "mode " << c.mode;
        // The same weight through the source's transparency byte (0 gives coverage 65,535).
        dd = d;
        ss = s & 0x00FFFFFFu;
        composite_scan32(c.mode, 65536, &dd, &ss, 1);
        EXPECT_EQ(dd, c.mode == kCompositeNormal ? ss : c.mask255) << "mode " << c.mode;
    }
}

TEST(SpanModes, PartialWeightMixesTowardBlendKeepingTransparency) {
    // Opacity 32,768 and mask 128: c = 32,896, w = (16,448 * 4,096) >> 12 = 16,448, k = 8,224.
    CPixel d = P(77, 0, 255, 100);
    CPixel s = P(0, 255, 0, 100);
    unsigned char m = 128;
    composite_scan8(kCompositeNormal, 32768, &d, &s, &m, 1);
    EXPECT_EQ(d, P(77, 64, 191, 100));
    // Difference at weight 32,768 scales the source to (s + 1) >> 1.
    EXPECT_EQ(one(kCompositeDifference, 32768, P(10, 200, 100, 50), P(20, 60, 180, 240), 65536),
              P(10, 170, 10, 70));
}

TEST(SpanModes, ContrastEdgeValues) {
    // Overlay with d = 128 gives s; d = 255 and s = 0 gives 254 (511, not 510).
    EXPECT_EQ(one(kCompositeOverlay, 65536, P(0, 128, 128, 128), P(0, 3, 77, 250), 65536), P(0, 3, 77, 250));
    EXPECT_EQ(one(kCompositeOverlay, 65536, P(0, 255, 255, 255), P(0, 0, 0, 0), 65536), P(0, 254, 254, 254));
    EXPECT_EQ(one(kCompositeHardLight, 65536, P(0, 0, 0, 0), P(0, 255, 255, 255), 65536), P(0, 254, 254, 254));
    // Soft light is the identity for a source of 128.
    EXPECT_EQ(one(kCompositeSoftLight, 65536, P(0, 9, 130, 250), P(0, 128, 128, 128), 65536), P(0, 9, 130, 250));
}

TEST(SpanModes, ZBufferKeepsDestinationUnlessSourceIsBrighter) {
    // Equal luminance: 30 * 11 = 330 = 11 * 30.
    const CPixel d = P(0, 11, 0, 0), s = P(0, 0, 0, 30);
    EXPECT_EQ(one(kCompositeZBuffer, 65536, d, s, 65536), d);
    EXPECT_EQ(one(kCompositeZBuffer, 65536, s, P(0, 200, 0, 0), 65536), P(0, 200, 0, 0));
    EXPECT_EQ(one(kCompositeZBuffer, 65536, P(0, 200, 0, 0), s, 65536), P(0, 200, 0, 0));
}

TEST(SpanModes, HslFamily) {
    // Replace chroma: hue and saturation of red on a grey's lightness and transparency.
    EXPECT_EQ(one(kCompositeReplaceChroma, 65536, P(7, 128, 128, 128), P(0, 255, 0, 0), 65536), P(7, 255, 1, 3));
    // Pseudocolor: black's lightness 0 becomes the hue of red's word (85, 255, 128) -> hue 0.
    EXPECT_EQ(one(kCompositePseudocolor, 65536, P(7, 255, 0, 0), P(0, 0, 0, 0), 65536), P(7, 1, 1, 255));
    // Hue: red takes green's hue, keeping its transparency.
    EXPECT_EQ(one(kCompositeHue, 65536, P(7, 255, 0, 0), P(0, 0, 255, 0), 65536), P(7, 0, 255, 0));
    // Saturation of a pure source on (200, 100, 100): full saturation at brightness 200.
    EXPECT_EQ(one(kCompositeSaturation, 65536, P(7, 200, 100, 100), P(0, 0, 0, 255), 65536), P(7, 200, 0, 0));
    // A grey source leaves the pixel in saturation mode.
    EXPECT_EQ(one(kCompositeSaturation, 65536, P(7, 200, 100, 100), P(0, 90, 90, 90), 65536), P(7, 200, 100, 100));
    EXPECT_EQ(one(kCompositeColor, 65536, P(7, 200, 100, 100), P(0, 0, 255, 0), 65536), P(7, 0, 200, 0));
    EXPECT_EQ(one(kCompositeLuminosity, 65536, P(7, 255, 0, 0), P(0, 100, 50, 20), 65536), P(7, 100, 0, 0));
}

TEST(SpanModes, ReverseOutTransparencyDependsOnReachingFullWeight) {
    EXPECT_EQ(one(kCompositeReverseOut, 65536, P(0, 10, 20, 30), 0, 65536), P(255, 245, 235, 225));
    CPixel d = P(0, 10, 20, 30), s = P(0, 0, 0, 0);
    unsigned char m = 255;
    composite_scan8(kCompositeReverseOut, 65536, &d, &s, &m, 1);
    EXPECT_EQ(d, P(0, 245, 235, 225));
    d = P(0, 10, 20, 30);
    composite_scan32(kCompositeReverseOut, 65536, &d, &s, 1);
    EXPECT_EQ(d, P(0, 245, 235, 225));
}

TEST(SpanModes, DissolveStepsEngineOncePerPixelWithFixedPattern) {
    eng_rnd(); // make sure the state counts as seeded before pinning it
    eng_seed = 19088743;
    // Draws 849,440,198, 70,122,530, 1,728,323,154, 1,063,439,956 give r = (seed >> 12) mod 65,536
    // = 10,774, 17,119, 28,737 and 63,020 (the zero-weight pixel draws too).
    CPixel dst[4] = {P(1, 1, 1, 1), P(2, 2, 2, 2), P(3, 3, 3, 3), P(4, 4, 4, 4)};
    CPixel src[4] = {P(9, 9, 9, 9), P(8, 8, 8, 8), P(7, 7, 7, 7), P(6, 6, 6, 6)};
    int cov[4] = {20000, 15000, 30000, 0};
    composite_scan(kCompositeDissolve, 65536, dst, src, cov, 4);
    EXPECT_EQ(dst[0], src[0]);
    EXPECT_EQ(dst[1], P(2, 2, 2, 2));
    EXPECT_EQ(dst[2], src[2]);
    EXPECT_EQ(dst[3], P(4, 4, 4, 4));
    EXPECT_EQ(eng_seed, park_miller_step(1728323154));

    // The flat overlay form weighs every pixel by the opacity: r <= 20,000 copies the colour.
    eng_seed = 19088743;
    CPixel row[4] = {P(1, 1, 1, 1), P(2, 2, 2, 2), P(3, 3, 3, 3), P(4, 4, 4, 4)};
    composite_overlay_flat_color(kCompositeDissolve, 20000, row, P(9, 9, 9, 9), 4);
    EXPECT_EQ(row[0], P(9, 9, 9, 9));
    EXPECT_EQ(row[1], P(9, 9, 9, 9));
    EXPECT_EQ(row[2], P(3, 3, 3, 3));
    EXPECT_EQ(row[3], P(4, 4, 4, 4));
}

TEST(SpanModes, NothingHappensForZeroOpacityCountOrUnknownMode) {
    CPixel d[2] = {P(1, 2, 3, 4), P(5, 6, 7, 8)}, s[2] = {0, 0};
    int cov[2] = {65536, 65536};
    unsigned char m[2] = {255, 255};
    const long before = eng_seed;
    for (short mode : {short(18), short(-1), short(100)}) {
        composite_scan(mode, 65536, d, s, cov, 2);
        composite_scan8(mode, 65536, d, s, m, 2);
        composite_scan32(mode, 65536, d, s, 2);
        composite_flat_color(mode, 65536, d, 0, cov, 2);
        composite_overlay_flat_color(mode, 65536, d, 0, 2);
    }
    composite_scan(kCompositeNormal, 0, d, s, cov, 2);
    composite_scan8(kCompositeDissolve, 65536, d, s, m, 0);
    composite_scan32(kCompositeNormal, 65536, d, s, -3);
    EXPECT_EQ(d[0], P(1, 2, 3, 4));
    EXPECT_EQ(d[1], P(5, 6, 7, 8));
    EXPECT_EQ(eng_seed, before);
}

TEST(SpanCompositors, NormalFullOpacityForms) {
    // Mask 255 at full opacity stores the source whole; at 65,535 the colour bytes only.
    CPixel d = P(50, 1, 2, 3), s = P(9, 200, 100, 0);
    unsigned char m = 255;
    composite_scan8(kCompositeNormal, 65536, &d, &s, &m, 1);
    EXPECT_EQ(d, s);
    d = P(50, 1, 2, 3);
    composite_scan8(kCompositeNormal, 65535, &d, &s, &m, 1);
    EXPECT_EQ(d, P(50, 200, 100, 0));
    // Source transparency 255 leaves the destination at every opacity.
    for (int op : {65536, 30000, 1}) {
        CPixel dd = P(50, 1, 2, 3), ss = P(255, 200, 100, 0);
        composite_scan32(kCompositeNormal, op, &dd, &ss, 1);
        EXPECT_EQ(dd, P(50, 1, 2, 3));
    }
    // Transparency 0 stores the source whole; in between it is a mix by (255 - t) * 257.
    CPixel dd = P(50, 0, 0, 0), ss = P(0, 255, 255, 255);
    composite_scan32(kCompositeNormal, 65536, &dd, &ss, 1);
    EXPECT_EQ(dd, ss);
    dd = P(50, 0, 0, 0);
    ss = P(128, 255, 255, 255);
    composite_scan32(kCompositeNormal, 65536, &dd, &ss, 1);
    EXPECT_EQ(dd, mix(P(50, 0, 0, 0), ss, 127 * 257));
    // The coverage array at full opacity uses the coverage as the weight.
    EXPECT_EQ(one(kCompositeNormal, 65536, P(50, 0, 0, 0), P(0, 255, 255, 255), 32768),
              mix(P(50, 0, 0, 0), P(0, 255, 255, 255), 32768));
    EXPECT_EQ(one(kCompositeNormal, 65536, P(50, 1, 1, 1), P(0, 255, 255, 255), -4), P(50, 1, 1, 1));
}

TEST(SpanCompositors, SpansTouchOnlyTheirCountAndWorkMidRow) {
    for (int len : {0, 1, 7, 8, 9, 17, 33}) {
        std::vector<CPixel> row(48, P(10, 10, 10, 10)), src(48, P(0, 200, 200, 200));
        std::vector<unsigned char> mask(48, 255);
        std::vector<int> cov(48, 65536);
        // Start mid-row at an odd offset so the vector paths see unaligned pointers and tails.
        composite_scan8(kCompositeNormal, 65536, row.data() + 3, src.data() + 3, mask.data() + 3, short(len));
        composite_scan32(kCompositeMultiply, 65536, row.data() + 3, src.data() + 3, short(len));
        composite_flat_color8(kCompositeNormal, 65536, row.data() + 3, P(0, 1, 2, 3), mask.data(), short(len));
        for (int i = 0; i < 48; ++i) {
            const bool inside = i >= 3 && i < 3 + len;
            EXPECT_EQ(row[i], inside ? P(0, 1, 2, 3) : P(10, 10, 10, 10)) << "len " << len << " i " << i;
        }
    }
}

TEST(SpanCompositors, VectorisedTwinsMatchScalar) {
    std::mt19937 rng(7);
    auto pick = [&](int kind) -> unsigned {
        const unsigned r = rng() & 0xFF;
        return kind == 0 ? 0u : kind == 1 ? 255u : r;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const int n = int(rng() % 70);
        std::vector<CPixel> d(n + 1), s(n + 1);
        std::vector<unsigned char> m(n + 1);
        const int runKind = int(rng() % 4); // runs of 0, of 255, or mixed
        for (int i = 0; i <= n; ++i) {
            const int kind = runKind == 3 ? int(rng() % 3) : runKind;
            // Colour bytes at 0 and 255 as well as random, so the full-distance steps are hit.
            d[i] = (pick(int(rng() % 3)) << 24) | (pick(int(rng() % 3)) << 16) | (pick(int(rng() % 3)) << 8) |
                   pick(int(rng() % 3));
            s[i] = (pick(int(rng() % 3)) << 16) | (pick(int(rng() % 3)) << 8) | pick(int(rng() % 3)) |
                   (pick(kind) << 24);
            m[i] = static_cast<unsigned char>(pick(kind));
        }
        const CPixel colour = rng();
        auto d1 = d, d2 = d, d3 = d, e1 = d, e2 = d, e3 = d;
        composite_scan8(kCompositeNormal, 65536, d1.data() + 1, s.data() + 1, m.data() + 1, short(n));
        composite_scan32(kCompositeNormal, 65536, d2.data() + 1, s.data() + 1, short(n));
        composite_flat_color8(kCompositeNormal, 65536, d3.data() + 1, colour, m.data() + 1, short(n));
        span_composite_reference::scan8_normal_full(e1.data() + 1, s.data() + 1, m.data() + 1, n);
        span_composite_reference::scan32_normal_full(e2.data() + 1, s.data() + 1, n);
        span_composite_reference::flat8_normal_full(e3.data() + 1, colour, m.data() + 1, n);
        ASSERT_EQ(d1, e1);
        ASSERT_EQ(d2, e2);
        ASSERT_EQ(d3, e3);
    }
    // The scalar form itself follows mix pixel by pixel.
    CPixel d = P(3, 0, 100, 255), s = P(0, 255, 0, 128);
    unsigned char m = 77;
    span_composite_reference::scan8_normal_full(&d, &s, &m, 1);
    EXPECT_EQ(d, mix(P(3, 0, 100, 255), s, 77 * 257));
}

// ---------------------------------------------------------------- flat colour

CPixel flat(int opacity, CPixel d, CPixel colour, int cov) {
    composite_flat_color(kCompositeNormal, opacity, &d, colour, &cov, 1);
    return d;
}

TEST(FlatColor, FullOpacityFloorsAndBlackForm) {
    EXPECT_EQ(flat(65536, P(9, 201, 201, 201), kPixelBlack, 0), P(9, 201, 201, 201));
    EXPECT_EQ(flat(65536, P(9, 201, 201, 201), kPixelBlack, 32768), P(9, 101, 101, 101));
    EXPECT_EQ(flat(65536, P(9, 201, 201, 201), kPixelBlack, 65536), P(0, 0, 0, 0));
    // White at half coverage: 0 becomes 127 (mix gives 128).
    EXPECT_EQ(flat(65536, P(9, 0, 0, 0), P(0, 255, 255, 255), 32768), P(9, 127, 127, 127));
    EXPECT_EQ(mix(P(9, 0, 0, 0), P(0, 255, 255, 255), 32768), P(9, 128, 128, 128));
    // A colour byte of 0 in a colour that is not black takes 255 to 127; black's own form gives 128.
    EXPECT_EQ(flat(65536, P(9, 255, 255, 255), P(0, 0, 0, 1), 32768) & 0xFFFF00u, 0x7F7F00u);
    EXPECT_EQ(flat(65536, P(9, 255, 255, 255), kPixelBlack, 32768), P(9, 128, 128, 128));
    // Coverage 65,536 stores the colour whole, transparency included; below that it is kept.
    EXPECT_EQ(flat(65536, P(9, 1, 1, 1), P(33, 4, 5, 6), 65536), P(33, 4, 5, 6));
    // Another opacity uses mix with the weight rule.
    EXPECT_EQ(flat(32768, P(9, 0, 0, 0), P(0, 255, 255, 255), 65536), mix(P(9, 0, 0, 0), P(0, 255, 255, 255), 32768));
}

TEST(FlatColor, MaskAndInverseAndTransparencyForms) {
    const CPixel colour = P(33, 200, 100, 50);
    CPixel d = P(9, 1, 1, 1);
    unsigned char m = 255;
    composite_flat_color8(kCompositeNormal, 65536, &d, colour, &m, 1);
    EXPECT_EQ(d, P(9, 200, 100, 50));
    d = P(9, 1, 1, 1);
    m = 0;
    composite_flat_color8_inverse(kCompositeNormal, 65536, &d, colour, &m, 1);
    EXPECT_EQ(d, colour);
    d = P(9, 1, 1, 1);
    m = 255;
    composite_flat_color8_inverse(kCompositeNormal, 65536, &d, colour, &m, 1);
    EXPECT_EQ(d, P(9, 1, 1, 1));
    d = P(9, 1, 1, 1);
    m = 100;
    composite_flat_color8_inverse(kCompositeNormal, 65536, &d, colour, &m, 1);
    EXPECT_EQ(d, mix(P(9, 1, 1, 1), colour, 155 * 257));
    m = 100;
    d = P(9, 1, 1, 1);
    composite_flat_color8_inverse(kCompositeNormal, 30000, &d, colour, &m, 1);
    EXPECT_EQ(d, mix(P(9, 1, 1, 1), colour, ((155 * 257 >> 1) * (30000 >> 3)) >> 12));

    CPixel row[3] = {P(9, 1, 1, 1), P(9, 1, 1, 1), P(9, 1, 1, 1)};
    CPixel src[3] = {P(255, 7, 7, 7), P(0, 7, 7, 7), P(100, 7, 7, 7)};
    composite_scan32_flat_color(kCompositeNormal, 65536, row, src, 3, colour);
    EXPECT_EQ(row[0], P(9, 1, 1, 1));
    EXPECT_EQ(row[1], colour);
    EXPECT_EQ(row[2], mix(P(9, 1, 1, 1), colour, 155 * 257));
}

TEST(FlatColor, OverlayFillsOrMixesByOpacity) {
    CPixel row[3] = {P(9, 0, 0, 0), P(8, 10, 10, 10), P(7, 255, 255, 255)};
    composite_overlay_flat_color(kCompositeNormal, 65536, row, P(33, 255, 255, 255), 3);
    for (CPixel p : row)
        EXPECT_EQ(p, P(33, 255, 255, 255));
    CPixel h = P(9, 0, 0, 0);
    composite_overlay_flat_color(kCompositeNormal, 32768, &h, P(33, 255, 255, 255), 1);
    EXPECT_EQ(h, P(9, 128, 128, 128));
    // Multiply and screen at full opacity store the blend with the colour's transparency, both
    // here and through a coverage array at full coverage.
    CPixel a = P(9, 200, 100, 50), b = a;
    composite_overlay_flat_color(kCompositeMultiply, 65536, &a, P(20, 60, 180, 240), 1);
    EXPECT_EQ(a, P(20, 46, 70, 46));
    int cov = 65536;
    composite_flat_color(kCompositeScreen, 65536, &b, P(20, 60, 180, 240), &cov, 1);
    EXPECT_EQ(b, P(20, 213, 210, 243));
}

TEST(FlatColor, PatternGatesPixels) {
    const bool pattern[2] = {true, false};
    for (CPixel colour : {kPixelBlack, P(0, 200, 200, 200)}) {
        std::vector<CPixel> row(6, P(9, 50, 50, 50));
        std::vector<int> cov(6, 65536);
        composite_flat_color_opacity(65536, row.data(), colour, cov.data(), 6, pattern, 2, 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(row[i], i % 2 ? colour : P(9, 50, 50, 50)) << i;
    }
    // The start index wraps at 65,536 before the pattern length is applied.
    const bool three[3] = {true, false, false};
    std::vector<CPixel> row(2, P(9, 50, 50, 50));
    std::vector<int> cov(2, 65536);
    composite_flat_color_opacity(65536, row.data(), P(0, 1, 1, 1), cov.data(), 2, three, 3, 65535);
    // (65,535 mod 3) = 0 draws; (65,536 mod 65,536) mod 3 = 0 draws again.
    EXPECT_EQ(row[0], P(0, 1, 1, 1));
    EXPECT_EQ(row[1], P(0, 1, 1, 1));
    // A pattern length of 0 draws nothing rather than dividing by zero.
    composite_flat_color_opacity(65536, row.data(), P(0, 9, 9, 9), cov.data(), 2, three, 0, 0);
    EXPECT_EQ(row[0], P(0, 1, 1, 1));
}

// ---------------------------------------------------------------- front to back

TEST(FrontToBack, OpaqueAccumulationIsNeverChanged) {
    CPixel d = P(0, 5, 6, 7), s = P(0, 200, 200, 200);
    unsigned char m = 255;
    f2b_composite_scan8(65536, &d, &s, &m, 1);
    f2b_composite_scan32(65536, &d, &s, 1);
    f2b_composite_flat_color8(65536, &d, s, &m, 1);
    f2b_composite_flat_color(65536, &d, s, 1);
    EXPECT_EQ(d, P(0, 5, 6, 7));
}

TEST(FrontToBack, BehindTransparentCopiesWithOpacity) {
    CPixel d = P(255, 1, 1, 1), s = P(155, 10, 20, 30);
    f2b_composite_scan32(65536, &d, &s, 1);
    EXPECT_EQ(d, P(155, 10, 20, 30));
    d = P(255, 1, 1, 1);
    unsigned char m = 100;
    f2b_composite_scan8(65536, &d, &s, &m, 1);
    EXPECT_EQ(d, P(155, 10, 20, 30));
}

TEST(FrontToBack, OpaqueLayerBehindHalfTransparentInAllForms) {
    const CPixel d0 = P(128, 0, 100, 200), n = P(0, 255, 0, 0);
    const CPixel want = mix(d0, n, 32896) & 0x00FFFFFFu;
    unsigned char m = 255;
    CPixel d = d0, s = n;
    f2b_composite_scan8(65536, &d, &s, &m, 1);
    EXPECT_EQ(d, want);
    d = d0;
    f2b_composite_scan32(65536, &d, &s, 1);
    EXPECT_EQ(d, want);
    d = d0;
    f2b_composite_flat_color8(65536, &d, n, &m, 1);
    EXPECT_EQ(d, want);
    d = d0;
    f2b_composite_flat_color(65536, &d, n, 1);
    EXPECT_EQ(d, want);
}

TEST(FrontToBack, HalfBehindHalf) {
    CPixel d = P(127, 0, 0, 0), c = P(0, 255, 255, 255);
    unsigned char m = 128;
    f2b_composite_flat_color8(65536, &d, c, &m, 1);
    // h = 192, l = 21,845, transparency 63.
    EXPECT_EQ(d, (mix(P(127, 0, 0, 0), c, 21845) & 0x00FFFFFFu) | (63u << 24));
}

TEST(FrontToBack, TransparencyNeverRises) {
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        CPixel d = rng(), s = rng();
        unsigned char m = static_cast<unsigned char>(rng());
        const int op = int(rng() % 65537);
        const unsigned before = d >> 24;
        switch (i % 4) {
        case 0: f2b_composite_scan8(op, &d, &s, &m, 1); break;
        case 1: f2b_composite_scan32(op, &d, &s, 1); break;
        case 2: f2b_composite_flat_color8(op, &d, s, &m, 1); break;
        default: f2b_composite_flat_color(op, &d, s, 1); break;
        }
        ASSERT_LE(d >> 24, before);
    }
}

} // namespace
