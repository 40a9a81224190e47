// The particle airbrushes: mark rectangles and falloff, specks and pixels through the tile walk,
// dye and water on a watercolour tile, the spray of one segment (count, nozzle path, cone) and
// the streak's coverage profile.
#include "engine/pure_airbrush.h"
#include "engine/spatter_brush.h"
#include "engine/pure_airbrush.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "document/picture_factory.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

constexpr float kSpatterHalfPi = 1.5707964f;

bool spatter_empty(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }
bool spatter_same(const CRect& a, const CRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A view over a caller's buffer of w x h 32-bit words.
struct SpatterBuffer {
    std::vector<uint32_t> words;
    TKVPixelBucket bucket{};
    CPicture view;
    SpatterBuffer(int w, int h, uint32_t fill) : words(static_cast<size_t>(w * h), fill) {
        bucket.baseAddress = reinterpret_cast<char*>(words.data());
        bucket.width = w;
        bucket.height = h;
        bucket.bytesPerPixel = 4;
        bucket.depth = bucket.storedDepth = 32;
        bucket.pixelRowBytes = bucket.rowBytes = bucket.rowStep = w * 4;
        bucket.topDown = 1;
        bucket.valid = 1;
        view = CPicture(&bucket);
    }
    uint32_t at(int x, int y) const { return words[static_cast<size_t>(y * bucket.width + x)]; }
};

class SpatterBrushTest : public RasterEngineTest {
protected:
    CBrushGlobals globals;
    CRandom rng;
    std::vector<canvas*> docs;

    void SetUp() override {
        RasterEngineTest::SetUp();
        rng.Reset(12345);
        globals.random = &rng;
        host.bdef.radius = 10.0f;
        host.bdef.spread = 0.5f;
        host.bdef.profile = 6;  // flat: every particle at full weight
        host.bdef.opacity = 1.0f;
        host.bdef.flow = 12.0f;
        host.bdef.min_flow = 0.0f;
        host.bdef.min_radius_fraction = 0.0f;
        host.bdef.jitter = 0.0f;
        host.bdef.feature_size = 1.0f;
        for (int8_t* animator : {&host.bdef.flow_animator, &host.bdef.opacity_animator, &host.bdef.radius_animator,
                                 &host.bdef.jitter_animator, &host.bdef.feature_size_animator})
            *animator = 1;
        host.cur_color_rgb = 0x00000000;
        host.BSR.drawing_mode = 1;
    }
    void TearDown() override {
        host.main_drawing_picture = nullptr;
        host.main_drawing_buffer = nullptr;
        for (canvas* d : docs) dispose_picture(d);
        RasterEngineTest::TearDown();
    }
    canvas* Document(CSpatterBrush& brush) {
        canvas* d = make_picture(300, 400, "d", 0x00FFFFFF, false, false);
        docs.push_back(d);
        canvas::main_buffer = d;
        host.main_drawing_picture = d;
        host.main_drawing_buffer = d;
        brush.SetUpStroke(d, d, nullptr);
        return d;
    }
    // One segment from (x0, y0) to (x1, y1) with the stylus's tilt and bearing (radians).
    static void Segment(CSpatterBrush& brush, float x0, float y0, float x1, float y1, float tilt = 0.0f,
                        bool first = false) {
        BrushSavePnt from, to;
        from.x = static_cast<int32_t>(x0 * 65536.0f);
        from.y = static_cast<int32_t>(y0 * 65536.0f);
        to.x = static_cast<int32_t>(x1 * 65536.0f);
        to.y = static_cast<int32_t>(y1 * 65536.0f);
        from.pressure = to.pressure = 0x10000;
        to.tilt = static_cast<int32_t>(tilt / kSpatterHalfPi * 65536.0f);
        BrushTrackingState a{&from}, b{&to};
        brush.PaintVector(&a, &b, first, kBlendMix, false);
    }
    // Painted pixels: their positions.
    static std::vector<std::pair<int, int>> Painted(canvas* d) {
        std::vector<std::pair<int, int>> out;
        for (short y = 0; y < d->height; ++y)
            for (short x = 0; x < d->width; ++x)
                if ((d->pd->GetPixel(y, x) & 0xFFFFFF) != 0xFFFFFF) out.emplace_back(x, y);
        return out;
    }
};

// Discs are sampled at integer coordinates; rectangles are clipped to the raster; a pixel mark
// takes the pixel nearest its point.
TEST(SpatterMarks, RectanglesAndFalloff) {
    struct Case {
        float x, y, diameter;
        bool any;
        CRect rect;
    } cases[] = {
        {5.0f, 5.0f, 2.0f, true, CRect(4, 4, 6, 6)},
        {5.5f, 5.0f, 2.0f, true, CRect(4, 5, 6, 7)},
        {-2.0f, 5.0f, 6.0f, true, CRect(2, 0, 8, 1)},   // clipped at the left edge
        {18.0f, 18.0f, 10.0f, true, CRect(13, 13, 20, 20)},
        {-3.5f, 5.0f, 6.0f, false, CRect(0, 0, 0, 0)},            // wholly off the left
        {5.0f, 23.0f, 6.0f, false, CRect(0, 0, 0, 0)},            // wholly below
    };
    for (const Case& c : cases) {
        CRect r;
        EXPECT_EQ(CSpatterBrush::ParticleRect(20, 20, c.x, c.y, c.diameter, r), c.any) << c.x << "," << c.y;
        if (c.any) {
            EXPECT_TRUE(spatter_same(r, c.rect)) << c.x << "," << c.y << ": " << r.left << " " << r.right;
        }
    }
    CRect r;
    ASSERT_TRUE(CSpatterBrush::PixelRect(20, 20, 2.5f, 4.4f, r));
    EXPECT_TRUE(spatter_same(r, CRect(4, 3, 5, 4)));
    EXPECT_FALSE(CSpatterBrush::PixelRect(20, 20, -0.6f, 4.0f, r));
    EXPECT_TRUE(CSpatterBrush::PixelRect(20, 20, -0.4f, 4.0f, r));
    EXPECT_NEAR(speck_falloff(kFalloffSmooth, 0.5, 1.0f), 0.5, 1e-12);
    EXPECT_NEAR(speck_falloff(kFalloffHardRim, 0.5, 10.0f), 1.0, 1e-12);
    EXPECT_NEAR(speck_falloff(kFalloffHardRim, 0.95, 10.0f), 0.5, 1e-9);
}

// A disc of radius 1 on integer coordinates paints one pixel at full weight; half a pixel off
// it paints the two pixels it straddles at half weight.
TEST_F(SpatterBrushTest, SpecksThroughTheTileWalk) {
    CSpatterBrush brush{kSpeckAirbrushType, &globals};
    canvas* d = Document(brush);
    CRect dirty;
    brush.PictureRenderParticle(50.0f, 40.0f, 0, 1.0f, 1.0f, kFalloffSmooth, dirty, false);
    auto painted = Painted(d);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], std::make_pair(50, 40));
    EXPECT_EQ(d->pd->GetPixel(40, 50) & 0xFFFFFF, 0u);
    brush.PictureRenderParticle(100.5f, 40.0f, 0, 1.0f, 1.0f, kFalloffSmooth, dirty, false);
    EXPECT_EQ(Painted(d).size(), 3u);
    for (short x : {100, 101}) {
        const int grey = static_cast<int>(d->pd->GetPixel(40, x) & 0xFF);
        EXPECT_NEAR(grey, 128, 2) << x;
    }
    // Wholly off the picture: no rectangle. Partly off: clipped.
    brush.PictureRenderParticle(-5.0f, 40.0f, 0, 2.0f, 1.0f, kFalloffSmooth, dirty, false);
    EXPECT_TRUE(spatter_empty(dirty));
    brush.PictureRenderParticle(399.0f, 100.0f, 0, 3.0f, 1.0f, kFalloffSmooth, dirty, false);
    EXPECT_EQ(dirty.right, 400);
    EXPECT_GT(Painted(d).size(), 3u);
    // A pixel mark at x = 2.5 lands in column 3; one at x = -0.6 is off the picture.
    CSpatterBrush pixels{kPixelAirbrushType, &globals};
    pixels.SetUpStroke(d, d, nullptr);
    pixels.PictureRenderPixel(2.5f, 7.0f, 0, 1.0f, dirty, false);
    EXPECT_EQ(d->pd->GetPixel(7, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(d->pd->GetPixel(7, 2) & 0xFFFFFF, 0xFFFFFFu);
    pixels.PictureRenderPixel(-0.6f, 9.0f, 0, 1.0f, dirty, false);
    EXPECT_TRUE(spatter_empty(dirty));
}

// On a watercolour layer's tiles a speck adds dye densities (the colour's red to the top field,
// capped at 1023 however many land) and water (coverage x wetness).
TEST_F(SpatterBrushTest, WatercolourSpecksAddDyeAndWater) {
    host.bdef.wetness = 0.5f;
    engine_test::install_density_tables(&host.BSR);
    CSpatterBrush brush{kWatercolourAirbrushType, &globals};
    SpatterBuffer dye(8, 8, 0), water(8, 8, 0);
    CRect done;
    const CPixel green = 0x0000FF00;  // red 0 absorbs fully; green 255 not at all
    brush.RenderParticle(&dye.view, false, true, false, 3.0f, 3.0f, green, 2.0f, 1.0f, kFalloffSmooth, done, 0, 0,
                         nullptr, false);
    EXPECT_EQ(dye.at(3, 3), (255u << 20) | 255u);
    for (int k = 0; k < 4; ++k)
        brush.RenderParticle(&dye.view, false, true, false, 3.0f, 3.0f, green, 2.0f, 1.0f, kFalloffSmooth, done, 0,
                             0, nullptr, false);
    EXPECT_EQ(dye.at(3, 3), (1023u << 20) | 1023u);
    EXPECT_EQ(dye.at(4, 3), 0u);
    brush.RenderParticle(&water.view, false, false, true, 3.0f, 3.0f, green, 2.0f, 1.0f, kFalloffSmooth, done, 0, 0,
                         nullptr, false);
    float w;
    const uint32_t bits = water.at(3, 3);
    std::memcpy(&w, &bits, sizeof w);
    EXPECT_FLOAT_EQ(w, 0.5f);
}

// A segment sprays exactly the flow's count of particles from points spread along it, however
// long it is; an upright nozzle keeps them within the radius of its path.
TEST_F(SpatterBrushTest, SegmentSpraysTheFlowCountAlongItsPath) {
    CSpatterBrush brush{kPixelAirbrushType, &globals};
    host.bdef.radius = 0.01f;  // every particle lands on its nozzle position
    for (float length : {130.0f, 39.0f}) {
        canvas* d = Document(brush);
        Segment(brush, 20.0f, 100.0f, 20.0f + length, 100.0f);
        const auto painted = Painted(d);
        ASSERT_EQ(painted.size(), 12u) << length;
        for (size_t k = 0; k < painted.size(); ++k) {
            EXPECT_EQ(painted[k].second, 100);
            EXPECT_NEAR(painted[k].first, 20.0f + length * static_cast<float>(k) / 13.0f, 1.0f) << length;
        }
    }
    host.bdef.radius = 10.0f;
    canvas* d = Document(brush);
    Segment(brush, 100.0f, 100.0f, 200.0f, 100.0f);
    const auto painted = Painted(d);
    EXPECT_GE(painted.size(), 8u);
    for (auto [x, y] : painted) {
        EXPECT_GE(x, 89);
        EXPECT_LE(x, 194);
        EXPECT_LE(std::abs(y - 100), 10);
    }
}

// Nothing is sprayed at a first point, for a flow that rounds to 0, or with no spread; a nearly
// flat nozzle still sprays its count, landing far from its foot.
TEST_F(SpatterBrushTest, SegmentsThatSprayNothingAndAFlatNozzle) {
    CSpatterBrush brush{kPixelAirbrushType, &globals};
    canvas* d = Document(brush);
    Segment(brush, 100.0f, 100.0f, 150.0f, 100.0f, 0.0f, true);
    host.bdef.flow = 0.4f;
    Segment(brush, 100.0f, 100.0f, 150.0f, 100.0f);
    host.bdef.flow = 12.0f;
    host.bdef.spread = 0.0f;
    Segment(brush, 100.0f, 100.0f, 150.0f, 100.0f);
    EXPECT_TRUE(Painted(d).empty());
    host.bdef.spread = 0.3f;
    Segment(brush, 200.0f, 150.0f, 200.0f, 150.0f, 1.4f);
    const auto painted = Painted(d);
    EXPECT_GE(painted.size(), 6u);  // about half the draws point upward and are drawn again
    for (auto [x, y] : painted) EXPECT_GT(std::hypot(x - 200.0, y - 150.0), 55.0);
}

// The streak's coverage is a tent from 0 at both ends to the mark's opacity in the middle; its
// colour is the particle's, or the gradient's with the gradient source.
TEST_F(SpatterBrushTest, StreakTentAndLineAirbrushStroke) {
    CSpatterBrush::StreakInk ink{32768, 0x00FF0000, 0x00123456};
    struct Case {
        int position, coverage;
    } cases[] = {{0, 0}, {16384, 16384}, {32768, 32768}, {49152, 16384}, {65536, 0}};
    for (const Case& c : cases) {
        CPixel colour = 0;
        int coverage = -1;
        CSpatterBrush::GradientProc(&ink, c.position, colour, coverage, false);
        EXPECT_EQ(coverage, c.coverage) << c.position;
        EXPECT_EQ(colour, 0x00123456u);
    }
    CSpatterBrush brush{kLineAirbrushType, &globals};
    canvas* d = Document(brush);
    ASSERT_NE(brush.fLine, nullptr);
    Segment(brush, 100.0f, 100.0f, 200.0f, 100.0f, 0.5f);
    EXPECT_GT(Painted(d).size(), 12u);
    CRect changed;
    brush.EndStroke(changed);
    EXPECT_EQ(brush.fLine, nullptr);
    EXPECT_TRUE(spatter_empty(changed));
}

}  // namespace

namespace {

// A particle's weight follows its draw's distance from the cone's axis: with "Cusp" the rim of
// the spray is faint, with "WaterColor" the centre.
TEST_F(SpatterBrushTest, ProfileWeightsTheSprayFromTheAxis) {
    host.bdef.radius = 20.0f;
    host.bdef.flow = 800.0f;
    struct Case {
        int profile;
        bool centre_darker;
    } cases[] = {{1, true}, {5, false}};
    for (const Case& c : cases) {
        host.bdef.profile = c.profile;
        CSpatterBrush brush{kSpeckAirbrushType, &globals};
        canvas* d = Document(brush);
        Segment(brush, 150.0f, 150.0f, 150.0f, 150.0f);
        double inner = 0, outer = 0;
        int n_inner = 0, n_outer = 0;
        for (short y = 125; y < 175; ++y)
            for (short x = 125; x < 175; ++x) {
                const double r = std::hypot(x - 150.0, y - 150.0);
                const double ink = 255.0 - (d->pd->GetPixel(y, x) & 0xFF);
                if (r < 6.0) inner += ink, ++n_inner;
                else if (r > 13.0 && r < 19.0) outer += ink, ++n_outer;
            }
        inner /= n_inner;
        outer /= n_outer;
        EXPECT_EQ(inner > 2.0 * outer, c.centre_darker) << c.profile << ": " << inner << " / " << outer;
        EXPECT_EQ(outer > 2.0 * inner, !c.centre_darker) << c.profile << ": " << inner << " / " << outer;
    }
}

// The liquid-ink airbrush paints only into a liquid-ink layer; on a plain document it leaves
// every pixel alone. The watercolour airbrush on a plain document lays specks as the speck one.
TEST_F(SpatterBrushTest, LiquidInkNeedsItsLayerAndWetSpecksPaintPlainPictures) {
    CSpatterBrush ink{kLiquidInkAirbrushType, &globals};
    canvas* d = Document(ink);
    EXPECT_EQ(ink.extra, nullptr);
    Segment(ink, 100.0f, 100.0f, 200.0f, 100.0f);
    EXPECT_TRUE(Painted(d).empty());
    CSpatterBrush wet{kWatercolourAirbrushType, &globals};
    canvas* e = Document(wet);
    Segment(wet, 100.0f, 100.0f, 200.0f, 100.0f);
    EXPECT_FALSE(Painted(e).empty());
}

}  // namespace

namespace {

// In the depth pass every particle sets the impasto depth from the depth expression (16.16 and
// its 8.8 copy) and paints no colour.
TEST_F(SpatterBrushTest, DepthPassSetsTheParticleDepth) {
    const bool saved_color = cbrush_do_color, saved_depth = cbrush_do_depth;
    cbrush_do_color = false;
    cbrush_do_depth = true;
    host.bdef.depth = 0.5f;
    host.bdef.depth_animator = 1;
    CSpatterBrush brush{kPixelAirbrushType, &globals};
    canvas* d = Document(brush);
    Segment(brush, 100.0f, 100.0f, 200.0f, 100.0f);
    EXPECT_EQ(host.BSR.depth, 32768);
    EXPECT_EQ(host.BSR.depth_8_8, 128);
    EXPECT_TRUE(Painted(d).empty());
    cbrush_do_color = saved_color;
    cbrush_do_depth = saved_depth;
}

}  // namespace
