// The pure airbrush: the cone's section with the canvas, dabs through the tile walk, across tile
// corners, and the points that paint nothing.
#include "engine/pure_airbrush.h"

#include <cmath>
#include <vector>

#include "document/masks.h"
#include "document/picture_factory.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

constexpr float kHalfPi = 1.5707964f;

class PureAirbrushTest : public RasterEngineTest {
protected:
    CBrushGlobals globals;
    CPureAirbrush brush{kPureAirbrushType, &globals};
    std::vector<canvas*> docs;
    TessaryGlobalFunctions saved;

    void SetUp() override {
        RasterEngineTest::SetUp();
        saved = glbFunc;
        host.bdef.dab_type = kDabProjection;
        host.bdef.radius = 60.0f;
        host.bdef.spread = 0.5f;
        host.bdef.profile = 6;  // flat
        host.bdef.opacity = 1.0f;
        host.cur_color_rgb = 0x00000000;
        host.BSR.drawing_mode = 1;
    }
    void TearDown() override {
        glbFunc = saved;
        host.main_drawing_picture = nullptr;
        host.main_drawing_buffer = nullptr;
        for (canvas* d : docs) dispose_picture(d);
        RasterEngineTest::TearDown();
    }
    canvas* Document() {
        canvas* d = make_picture(600, 600, "d", 0x00FFFFFF, false, false);
        docs.push_back(d);
        canvas::main_buffer = d;
        host.main_drawing_picture = d;
        host.main_drawing_buffer = d;
        brush.SetUpStroke(d, d, nullptr);
        return d;
    }
    // One dab under (x, y), shaped by the stylus's tilt and bearing (radians).
    void Dab(float x, float y, float tilt, float bearing = 0.0f, bool alternate = false) {
        BrushSavePnt from, to;
        from.x = static_cast<int32_t>(x * 65536.0f);
        from.y = static_cast<int32_t>(y * 65536.0f);
        from.pressure = to.pressure = 0x10000;
        to.tilt = static_cast<int32_t>(tilt / kHalfPi * 65536.0f);
        to.bearing = static_cast<int32_t>(bearing / (4.0f * kHalfPi) * 65536.0f);
        BrushTrackingState a{&from}, b{&to};
        brush.PaintVector(&a, &b, false, kBlendMix, alternate);
    }
    static int Painted(canvas* d) {
        int n = 0;
        for (short y = 0; y < d->height; ++y)
            for (short x = 0; x < d->width; ++x) n += (d->pd->GetPixel(y, x) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
};

// Upright: a disc of radius height x tan(spread) around the nozzle's foot. Tilted: an ellipse
// reaching away from the nozzle (towards -x for bearing 0), the other way with the Option key.
TEST(PureAirbrushGeometry, ConeSectionBounds) {
    CPoint3D nozzle{100.0f, 50.0f, 20.0f};
    CVector3D upright{0.0f, 0.0f, -1.0f};
    float x0, y0, x1, y1;
    ASSERT_TRUE(CPureAirbrush::ComputeConeIntersectionBounds(nozzle, kHalfPi / 2, upright, x0, y0, x1, y1));
    EXPECT_NEAR(x0, 80.0f, 1e-3);
    EXPECT_NEAR(x1, 120.0f, 1e-3);
    EXPECT_NEAR(y0, 30.0f, 1e-3);
    EXPECT_NEAR(y1, 70.0f, 1e-3);
    const float a = 0.4f;
    CVector3D tilted{-std::sin(a), 0.0f, -std::cos(a)};
    ASSERT_TRUE(CPureAirbrush::ComputeConeIntersectionBounds(nozzle, 0.5f, tilted, x0, y0, x1, y1));
    EXPECT_LT(x0 + x1, 2.0f * nozzle.x);           // centred beyond the foot, away from the nozzle
    EXPECT_GT(100.0f - x0, x1 - 100.0f);
    EXPECT_NEAR(y0 + y1, 2.0f * nozzle.y, 1e-2);  // symmetric across the plane of tilt
    // Tilt plus spread of 90 degrees or more: no bounded section.
    CVector3D flat{-std::sin(1.1f), 0.0f, -std::cos(1.1f)};
    EXPECT_FALSE(CPureAirbrush::ComputeConeIntersectionBounds(nozzle, 0.5f, flat, x0, y0, x1, y1));
}

// An upright dab covers the disc's area within 2 %; nothing is painted for the first point of
// a stroke or for a cone that does not close.
TEST_F(PureAirbrushTest, UprightDiscAndPointsThatPaintNothing) {
    static int updates = 0;
    updates = 0;
    glbFunc.output_point_update = [](Rect*, short, bool) { ++updates; };
    canvas* d = Document();
    BrushSavePnt point;
    point.x = point.y = 300 << 16;
    BrushTrackingState state{&point};
    brush.PaintVector(nullptr, &state, true, kBlendMix, false);
    EXPECT_EQ(Painted(d), 0);
    EXPECT_EQ(updates, 0);
    Dab(300.0f, 300.0f, 1.2f);  // 1.2 + 0.5 radians pass the horizontal
    EXPECT_EQ(Painted(d), 0);
    EXPECT_EQ(updates, 0);
    Dab(300.0f, 300.0f, 0.0f);
    const double radius = 60.0 * std::tan(0.5);
    EXPECT_NEAR(Painted(d), 3.14159265 * radius * radius, 0.02 * 3.14159265 * radius * radius);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(d->pd->GetPixel(300, 300) & 0xFFFFFF, 0u);
}

// A dab over a tile corner composites into each of the four tiles, with no seam and nothing
// twice: it equals the same dab inside one tile, pixel for pixel (half opacity, linear profile).
TEST_F(PureAirbrushTest, DabOverATileCornerEqualsOneInsideATile) {
    host.bdef.opacity = 0.5f;
    host.bdef.profile = 3;
    canvas* corner = Document();
    Dab(kTileSide + 0.25f, kTileSide + 0.75f, 0.3f, 1.0f);
    canvas* inside = Document();
    Dab(120.25f, 120.75f, 0.3f, 1.0f);
    int painted = 0;
    for (short y = 60; y < 180; ++y)
        for (short x = 60; x < 180; ++x) {
            const uint32_t a = corner->pd->GetPixel(static_cast<short>(y + 120), static_cast<short>(x + 120));
            const uint32_t b = inside->pd->GetPixel(y, x);
            ASSERT_EQ(a, b) << x << "," << y;
            painted += (b & 0xFFFFFF) != 0xFFFFFF;
        }
    EXPECT_GT(painted, 1000);
}

// The Option key turns the ellipse the other way around the foot of the nozzle.
TEST_F(PureAirbrushTest, AlternateFlagPointsTheDabTheOtherWay) {
    canvas* d = Document();
    Dab(300.0f, 300.0f, 0.6f, 0.0f, false);
    EXPECT_NE(d->pd->GetPixel(300, 270) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(d->pd->GetPixel(300, 345) & 0xFFFFFF, 0xFFFFFFu);
    canvas* e = Document();
    Dab(300.0f, 300.0f, 0.6f, 0.0f, true);
    EXPECT_EQ(e->pd->GetPixel(300, 255) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(e->pd->GetPixel(300, 330) & 0xFFFFFF, 0xFFFFFFu);
}

// Painting a selection-type mask writes only the top byte of the canvas pixels: the colour's low
// byte is mixed in by the coverage, the colour bytes stay.
TEST_F(PureAirbrushTest, SelectionMaskTakesOnlyTheTopByte) {
    canvas* d = Document();
    std::vector<unsigned> row(600, 0xFF808080u);
    for (short y = 250; y < 350; ++y) d->pd->pb_put(y, 250, 100, row.data());
    mask_entry selection;
    selection.type = 1;
    host.main_drawing_mask = &selection;
    host.cur_color_rgb = 0x00123400;  // low byte 0: the mask is cleared under the dab
    Dab(300.0f, 300.0f, 0.0f);
    host.main_drawing_mask = nullptr;
    EXPECT_EQ(d->pd->GetPixel(300, 300), 0x00808080u);
    EXPECT_EQ(d->pd->GetPixel(300, 340), 0xFF808080u);  // beyond the disc
}

// Painting a channel writes its 8-bit mask tiles: the colour's low byte by the coverage, the
// document's pixels untouched.
TEST_F(PureAirbrushTest, ChannelTakesMaskBytes) {
    canvas* d = Document();
    user_mask channel;
    picture_database::new_database(channel.db, d, static_cast<short>((d->width + 3) / 4), d->height, 0,
                                   tile_data_pixels, false, 0.0, 0.0);
    ASSERT_TRUE(channel.db.valid());
    mask_entry entry;
    entry.type = 2;
    entry.mask = &channel;
    host.main_drawing_mask = &entry;
    host.cur_color_rgb = 0x000000FF;
    Dab(300.0f, 300.0f, 0.0f);
    host.main_drawing_mask = nullptr;
    EXPECT_EQ(channel.db->GetMaskPixel(300, 300) >> 24, 255u);
    EXPECT_EQ(channel.db->GetMaskPixel(300, 340) >> 24, 0u);
    EXPECT_EQ(d->pd->GetPixel(300, 300), 0x00FFFFFFu);
    channel.db.release();
}

// With "clone-sample" the dab takes its colour from the clone source at the nozzle's foot (16.16,
// through the clone mapping), once per dab.
TEST_F(PureAirbrushTest, CloneSampleColoursTheDab) {
    static int samples = 0;
    static int32_t sampled_x = 0;
    samples = 0;
    glbFunc.pb_get_tmap = [](picture*, int32_t x, int32_t) -> uint32_t {
        ++samples;
        sampled_x = x;
        return 0x00A0B0C0u;
    };
    canvas* d = Document();
    layer source;
    host.clone_source = &source;
    host.bdef.clone_sample = 1;
    Dab(300.5f, 300.0f, 0.0f);
    host.clone_source = nullptr;
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(sampled_x, static_cast<int32_t>(300.5 * 65536));
    EXPECT_EQ(d->pd->GetPixel(300, 300) & 0xFFFFFF, 0xA0B0C0u);
}

}  // namespace
