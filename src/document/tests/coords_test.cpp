#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document_fixture.h"

namespace {

class CoordsTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = make_picture(300, 500, "c", 0xFFFFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        dispose_picture(doc);
        SetLayerHost(LayerHost{});
        DocumentTest::TearDown();
    }
    // Rotation by `degrees` and zoom `z` about the current centres.
    void View(int32_t z, double degrees) {
        const double a = degrees * M_PI / 180.0;
        const int32_t c = static_cast<int32_t>(std::lround(std::cos(a) * 65536.0));
        const int32_t s = static_cast<int32_t>(std::lround(std::sin(a) * 65536.0));
        doc->zoom = z;
        doc->view_rotation[0] = doc->view_rotation[3] = c;
        doc->view_rotation[1] = s;
        doc->view_rotation[2] = -s;
        doc->transforms.Init(doc->picture_centre, doc->window_centre, z, doc->view_rotation);
    }
    canvas* doc = nullptr;
};

TEST_F(CoordsTest, FullSizeIsAnExactTranslationBothWays) {
    // Window centre (200, 200), picture centre (250, 150): window = picture - 50 horizontally,
    // + 50 vertically.
    for (int v = -40; v <= 340; v += 17)
        for (int h = -60; h <= 560; h += 23) {
            Point p{static_cast<int16_t>(v), static_cast<int16_t>(h)}, w, back;
            doc->_picture_point_to_window_point(&p, &w);
            EXPECT_EQ(w.h, h - 50);
            EXPECT_EQ(w.v, v + 50);
            doc->_window_point_to_picture_point(&w, &back);
            EXPECT_EQ(back.h, h);
            EXPECT_EQ(back.v, v);
        }
    Rect r{10, 20, 30, 60}, out;
    doc->_picture_rect_to_window_rect(&r, &out);
    EXPECT_EQ(out.right - out.left, 41);  // the bound adds a pixel on the right and at the bottom
    EXPECT_EQ(out.bottom - out.top, 21);
    EXPECT_EQ(doc->_at_least_one_pixel(), 65536);
    EXPECT_EQ(doc->_one_pixel(), 65536);
}

TEST_F(CoordsTest, FixedValuesRoundUpFromFifteenBelow) {
    doc->window_centre = doc->picture_centre;
    View(0x10000, 0);
    struct Case {
        int32_t fixed;
        int16_t pixel;
    } cases[] = {{-1, 0}, {-16, -1}, {-15, 0}, {65521, 1}, {65520, 0}, {0, 0}};
    for (const Case& c : cases) {
        int in[2] = {c.fixed, c.fixed};
        Point out;
        doc->_picture_fixed_to_window_point(in, &out);
        EXPECT_EQ(out.h, c.pixel) << c.fixed;
        EXPECT_EQ(out.v, c.pixel) << c.fixed;
    }
}

TEST_F(CoordsTest, ScalesAndHalves) {
    View(0x8000, 0);
    EXPECT_EQ(doc->_at_least_one_pixel(), 131072);
    EXPECT_EQ(doc->_window_scale(100), 50);
    EXPECT_EQ(doc->_picture_scale(100), 200);
    short h = 1, v = 3;
    doc->_picture_to_window_pair(&h, &v);
    EXPECT_EQ(h, 1);  // 0.5 rounds up
    EXPECT_EQ(v, 2);
    // An odd width puts the centre half a pixel left: W = 5 gives half = 2.0.
    canvas* odd = make_picture(5, 5, "o", 0, false, false);
    odd->raster_rect = long_rect{0, 0, 5, 5};
    int centre[2] = {2 << 16, 2 << 16}, raster[2];
    odd->_picture_fixed_to_raster_fixed24(centre, raster);
    EXPECT_EQ(raster[0], 2 * 256);
    int back[2];
    odd->_raster_fixed24_to_picture_fixed(raster, back);
    EXPECT_EQ(back[0], 2 << 16);
    long_point lp;
    odd->_picture_fixed_to_raster_long(centre, &lp);
    EXPECT_EQ(lp.h, 2);
    long_rect lr;
    odd->_raster_bounding_longrect(nullptr, &lr);
    EXPECT_EQ(lr.left, 0);
    EXPECT_EQ(lr.right, 5);
    dispose_picture(odd);
    canvas zero(false);
    EXPECT_EQ(zero._picture_scale(5), 0);
    EXPECT_EQ(zero._one_pixel(), 0);
}

TEST_F(CoordsTest, ScreenBoundsClipToTheWindow) {
    Rect out;
    doc->_screen_bounding_rect(nullptr, &out);
    EXPECT_EQ(out.top, 100);
    EXPECT_EQ(out.left, 100);
    EXPECT_EQ(out.bottom, 300);
    EXPECT_EQ(out.right, 300);
    // Scrolled fully out of the window.
    doc->window_centre = CFixedPoint2(5000 << 16, 5000 << 16);
    View(0x10000, 0);
    doc->_screen_bounding_rect(nullptr, &out);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 0);
    doc->_screen_bounding_rect_noclip(nullptr, &out);
    EXPECT_EQ(out.left, 5000 - 250);
    EXPECT_EQ(out.right, 5000 + 250 + 1);
}

TEST_F(CoordsTest, RotatedZoomedRoundTripStaysWithinAPixel) {
    View(3 * 0x10000, 30);
    int worst = 0;
    for (int y = 0; y <= 400; y += 7)
        for (int x = 0; x <= 400; x += 7) {
            Point w{static_cast<int16_t>(y), static_cast<int16_t>(x)}, back;
            int fixed[2];
            doc->_window_point_to_picture_fixed(&w, fixed);
            doc->_picture_fixed_to_window_point(fixed, &back);
            worst = std::max({worst, std::abs(back.h - x), std::abs(back.v - y)});
        }
    EXPECT_LE(worst, 1);
}

// A view zoomed in far gives a raster extent near 2^31, whose centre in 24.8 does not fit in
// 32 bits: the conversions still land on the raster's centre.
TEST_F(CoordsTest, RasterCentreOfAVeryLargeRasterExtent) {
    canvas* odd = make_picture(5, 5, "o", 0, false, false);
    for (int32_t extent : {2000000000, INT32_MAX}) {
        odd->raster_rect = long_rect{0, 0, extent, extent};
        int centre[2] = {2 << 16, 2 << 16};
        long_point lp;
        odd->_picture_fixed_to_raster_long(centre, &lp);
        EXPECT_EQ(lp.h, extent / 2) << extent;
        EXPECT_EQ(lp.v, extent / 2) << extent;
        long_rect lr;
        odd->_raster_bounding_longrect(nullptr, &lr);
        EXPECT_EQ(lr.left, extent / 2 - 2) << extent;
        EXPECT_LT(lr.left, lr.right) << extent;
    }
    dispose_picture(odd);
}

TEST_F(CoordsTest, LargeDocumentsAtHighZoomClampRectangles) {
    canvas* big = make_picture(16382, 16382, "big", 0, false, false);
    ASSERT_NE(big, nullptr);
    big->zoom = 32 * 0x10000;
    big->transforms.Init(big->picture_centre, big->window_centre, big->zoom, big->view_rotation);
    Rect out;
    big->_screen_bounding_rect_noclip(nullptr, &out);
    EXPECT_EQ(out.top, -32768);
    EXPECT_EQ(out.left, -32768);
    EXPECT_EQ(out.bottom, 32767);
    EXPECT_EQ(out.right, 32767);
    Rect corner{16000, 16000, 16382, 16382};
    big->_picture_rect_to_window_rect(&corner, &out);
    EXPECT_EQ(out.bottom, 32767);
    EXPECT_LE(out.top, out.bottom);
    Point p{16382, 16382}, w;
    big->_picture_point_to_window_point(&p, &w);
    EXPECT_EQ(w.h, 32767);
    EXPECT_EQ(w.v, 32767);
    dispose_picture(big);
}

TEST_F(CoordsTest, SnapToGridGoesThroughTheGrid) {
    LayerHost h;
    h.snap_point_to_grid = [](int32_t* p) {
        p[0] = (p[0] + (5 << 15)) / (10 << 16) * (10 << 16);
        p[1] = (p[1] + (5 << 15)) / (10 << 16) * (10 << 16);
    };
    SetLayerHost(h);
    Point w{154, 83};  // picture (133, 104)
    int fixed[2], copy[2];
    doc->SnapToGrid(&w, fixed, copy);
    EXPECT_EQ(fixed[0], 130 << 16);
    EXPECT_EQ(fixed[1], 100 << 16);
    EXPECT_EQ(copy[0], fixed[0]);
    EXPECT_EQ(w.h, 80);
    EXPECT_EQ(w.v, 150);
}

}  // namespace
