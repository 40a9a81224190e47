#include <gtest/gtest.h>

#include <omp.h>

#include "binding/data_source_registry.h"
#include "document/canvas_transforms.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/picture_factory.h"
#include "document/view_sampling.h"
#include "document/view_tile.h"
#include "document_fixture.h"
#include "raster/rip.h"

namespace {

using Vimbo::Tessary::DataBinding::IDataSource;

// Walks the tiles of a picture database like the compositor does and rasterises each into a
// window buffer of the view.
void Rasterise(int16_t mode, IPictureDatabase* db, int width, int height, const CanvasTransforms& ct, uint32_t* dest,
               Rect destRect, bool hq, int32_t zoom, uint32_t* span) {
    for (int r = 0; r < db->tiles_down; ++r) {
        for (int c = 0; c < db->tiles_across; ++c) {
            Rect tileRect{static_cast<int16_t>(r * 240), static_cast<int16_t>(c * 240), static_cast<int16_t>(r * 240 + 240),
                          static_cast<int16_t>(c * 240 + 240)};
            Rect valid{0, 0, static_cast<int16_t>(std::min(240, height - r * 240)),
                       static_cast<int16_t>(std::min(240, width - c * 240))};
            Rect clipped{tileRect.top, tileRect.left, static_cast<int16_t>(tileRect.top + valid.bottom),
                         static_cast<int16_t>(tileRect.left + valid.right)};
            Rect win;
            ct.picture_rect_to_window_rect(&clipped, &win);
            win.top = std::max(win.top, destRect.top);
            win.left = std::max(win.left, destRect.left);
            win.bottom = std::min(win.bottom, destRect.bottom);
            win.right = std::min(win.right, destRect.right);
            if (win.bottom <= win.top || win.right <= win.left) continue;
            // Copies: the tiles are read while others load.
            std::vector<uint32_t> t(57600);
            for (int y = 0; y < 240; ++y)
                db->pb_get_extended(static_cast<short>(r * 240 + y), static_cast<short>(c * 240), 240, &t[y * 240]);
            Point wp{win.top, win.left};
            CFixedPoint2 pp;
            ct.window_point_to_picture_fixed(&wp, &pp);
            RasterizeTile(mode, ct.to_picture, win, pp.x, pp.y, t.data(), nullptr, nullptr, nullptr, tileRect,
                          240, valid, dest, destRect, span, nullptr, nullptr, nullptr, nullptr, nullptr, zoom, hq,
                          nullptr, nullptr, nullptr, nullptr);
        }
    }
}

CanvasTransforms Identity(int32_t zoom) {
    CanvasTransforms ct;
    const int32_t m[4] = {0x10000, 0, 0, 0x10000};
    ct.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), zoom, m);
    return ct;
}

// A combine procedure for the tests: the source where it is not fully transparent.
void copy_opaque(unsigned int* dst, unsigned int* src, short n) {
    for (int i = 0; i < n; ++i)
        if ((src[i] >> 24) != 255) dst[i] = src[i];
}

class ViewTest : public DocumentTest {};

TEST_F(ViewTest, ZoomOneGivesExactlyTheFlattenedPixels) {
    const int W = 530, H = 310;
    canvas* doc = make_picture(H, W, "", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    auto px = Pattern(W, H, 3);
    for (auto& p : px) p &= 0x00FFFFFF;
    Write(doc->pd.get(), W, H, px);
    layer* l = make_picture_scrap(H, W, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    auto lp = Pattern(W, H, 4);
    for (size_t i = 0; i < lp.size(); ++i) lp[i] = (i % 3 == 0) ? (lp[i] & 0x00FFFFFF) : 0xFF000000u;
    Write(l->pd.get(), W, H, lp);
    std::vector<uint32_t> expect(px);
    for (size_t i = 0; i < expect.size(); ++i)
        if ((lp[i] >> 24) != 255) expect[i] = lp[i];

    RIP_instance()->SetFloatCombineProc(copy_opaque);
    std::vector<uint32_t> span(1024);
    for (bool hq : {false, true}) {
        std::vector<uint32_t> dest(size_t(W) * H, 0xDEADBEEF);
        CanvasTransforms ct = Identity(0x10000);
        Rasterise(kRasterCanvas, doc->pd.get(), W, H, ct, dest.data(), Rect{0, 0, H, W}, hq, 0x10000, span.data());
        EXPECT_EQ(dest, px) << "canvas, high quality " << hq;
        Rasterise(kRasterLayer, l->pd.get(), W, H, ct, dest.data(), Rect{0, 0, H, W}, hq, 0x10000, span.data());
        EXPECT_EQ(dest, expect) << "with the layer, high quality " << hq;
    }
    dispose_picture(l);
    dispose_picture(doc);
}

TEST_F(ViewTest, ZoomTwoRepeatsEachPixelAndRotationTurnsThePicture) {
    const int W = 6, H = 4;
    canvas* doc = make_picture(H, W, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    auto px = Pattern(W, H, 5);
    for (auto& p : px) p &= 0x00FFFFFF;
    Write(doc->pd.get(), W, H, px);
    {
        std::vector<uint32_t> dest(size_t(2 * W) * 2 * H, 0);
        Rasterise(kRasterCanvas, doc->pd.get(), W, H, Identity(0x20000), dest.data(),
                  Rect{0, 0, 2 * H, 2 * W}, false, 0x20000, nullptr);
        for (int y = 0; y < 2 * H; ++y)
            for (int x = 0; x < 2 * W; ++x) ASSERT_EQ(dest[y * 2 * W + x], px[(y / 2) * W + x / 2]) << x << "," << y;
    }
    {
        // A quarter turn: picture column x lands on window row x, picture row y on window column
        // H - 1 - y (each window pixel samples at its top-left corner).
        CanvasTransforms ct;
        const int32_t m[4] = {0, -0x10000, 0x10000, 0};
        ct.Init(CFixedPoint2(0, 0), CFixedPoint2((H - 1) * 0x10000, 0), 0x10000, m);
        std::vector<uint32_t> dest(size_t(W) * H, 0xABABABAB);
        Rasterise(kRasterCanvas, doc->pd.get(), W, H, ct, dest.data(), Rect{0, 0, W, H}, false, 0x10000, nullptr);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) ASSERT_EQ(dest[x * H + (H - 1 - y)], px[y * W + x]) << x << "," << y;
    }
    dispose_picture(doc);
}

TEST_F(ViewTest, HalfZoomSamplesAreaAveragedTiles) {
    const int W = 8, H = 8;
    canvas* doc = make_picture(H, W, "", 0, false, false);
    ASSERT_NE(doc, nullptr);
    auto px = Pattern(W, H, 6);
    for (auto& p : px) p &= 0x00FFFFFF;
    Write(doc->pd.get(), W, H, px);
    std::vector<uint32_t> dest(16, 0);
    sAreaAveraging = true;
    Rasterise(kRasterCanvas, doc->pd.get(), W, H, Identity(0x8000), dest.data(), Rect{0, 0, 4, 4}, false, 0x8000,
              nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t expect = 0;
            for (int s = 0; s <= 16; s += 8) {
                uint32_t sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += (px[(2 * y + dy) * W + 2 * x + dx] >> s) & 255;
                expect |= (sum / 4) << s;
            }
            EXPECT_EQ(dest[y * 4 + x], expect) << x << "," << y;
        }
    dispose_picture(doc);
}

TEST_F(ViewTest, CheckerboardOfAHiddenCanvas) {
    std::vector<uint32_t> tile(57600, 0), dest(20 * 20, 1);
    COffsetAffine2D m;
    m.Init(0x10000, 0, 0, 0x10000, 0, 0, 0, 0);
    RasterizeTile(kRasterChecker, m, Rect{0, 0, 20, 20}, 0, 0, tile.data(), nullptr, nullptr, nullptr,
                  Rect{0, 0, 240, 240}, 240, Rect{0, 0, 240, 240}, dest.data(), Rect{0, 0, 20, 20}, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, 0x10000, false, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dest[0], 0x00CCCCCCu);
    EXPECT_EQ(dest[8], 0x00FFFFFFu);
    EXPECT_EQ(dest[8 * 20], 0x00FFFFFFu);
    EXPECT_EQ(dest[8 * 20 + 8], 0x00CCCCCCu);
}

TEST_F(ViewTest, LayerMaskSetsTransparencyAtEachPixel) {
    std::vector<uint32_t> tile(57600, 0x00102030), dest(4, 0), span(16);
    tile[1] = 0xFF000000u;  // fully transparent: the mask leaves it
    std::vector<uint8_t> mask(960 * 240, 255);
    mask[0] = 0;
    RIP_instance()->SetFloatCombineProc([](unsigned* d, unsigned* s, short n) {
        for (int i = 0; i < n; ++i) d[i] = s[i];
    });
    COffsetAffine2D m;
    m.Init(0x10000, 0, 0, 0x10000, 0, 0, 0, 0);
    RasterizeTile(kRasterLayer, m, Rect{0, 0, 1, 3}, 0, 0, tile.data(), nullptr, nullptr, nullptr, Rect{0, 0, 240, 240},
                  240, Rect{0, 0, 240, 240}, dest.data(), Rect{0, 0, 1, 4}, span.data(), nullptr, mask.data(), nullptr,
                  nullptr, nullptr, 0x10000, false, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dest[0], 0xFF102030u);  // mask 0: fully transparent
    EXPECT_EQ(dest[1], 0xFF000000u);
    EXPECT_EQ(dest[2], 0x00102030u);  // a full mask changes nothing
}

// ---- Samplers and extents ----

TEST(ViewSampling, BilinearCorners) {
    const uint32_t p00 = 0x11203040, p10 = 0x22506070, p01 = 0x33809010, p11 = 0x44A0B0C0;
    for (auto proc : {bilinear, bilinear_sse}) {
        EXPECT_EQ(proc(0, 0, p00, p10, p01, p11), p00);
        EXPECT_EQ(proc(255, 0, p00, p10, p01, p11), (p00 & 0xFF000000u) | (p10 & 0xFFFFFF));
        EXPECT_EQ(proc(255, 255, p00, p10, p01, p11), (p00 & 0xFF000000u) | (p11 & 0xFFFFFF));
    }
    // The single-precision form stays within one level of the integer one.
    for (int fx = 0; fx < 256; fx += 17)
        for (int fy = 0; fy < 256; fy += 13) {
            uint32_t a = bilinear(fx, fy, p00, p10, p01, p11), b = bilinear_sse(fx, fy, p00, p10, p01, p11);
            for (int s = 0; s < 24; s += 8) EXPECT_LE(std::abs(int((a >> s) & 255) - int((b >> s) & 255)), 1);
        }
}

TEST(ViewSampling, BilinearAlphaUsesOnlySamplesThatCarryColour) {
    const uint32_t clear = 0xFF112233, opaque = 0x00445566;
    for (auto proc : {bilinear_alpha, bilinear_alpha_sse}) {
        EXPECT_EQ(proc(100, 100, clear, 0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu), 0xFF112233u);
        // Only P11 is opaque and fx = 0 gives it no weight: P00's colour.
        EXPECT_EQ(proc(0, 128, clear, clear, clear, opaque) & 0x00FFFFFFu, 0x112233u);
        EXPECT_EQ(proc(0, 0, opaque, clear, clear, clear), opaque);
    }
}

TEST(ViewSampling, BatchKernelsAgreeWithSingleSamplers) {
    std::vector<uint8_t> wx(23), wy(23);
    std::vector<uint32_t> p1(23), p2(23), p3(23), p4(23), out(23), out2(23);
    uint32_t s = 7;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    for (int i = 0; i < 23; ++i) {
        wx[i] = next() & 255, wy[i] = next() & 255;
        p1[i] = next(), p2[i] = next(), p3[i] = next(), p4[i] = next();
    }
    bilinear_batch_sse(wx.data(), wy.data(), p1.data(), p2.data(), p3.data(), p4.data(), out.data(), 23);
    bilinear_alpha_batch_sse(wx.data(), wy.data(), p1.data(), p2.data(), p3.data(), p4.data(), out2.data(), 23);
    for (int i = 0; i < 23; ++i) {
        uint32_t a = bilinear(wx[i], wy[i], p1[i], p2[i], p3[i], p4[i]);
        uint32_t b = bilinear_alpha(wx[i], wy[i], p1[i], p2[i], p3[i], p4[i]);
        for (int sh = 0; sh < 32; sh += 8) {
            if (sh < 24) {
                EXPECT_LE(std::abs(int((a >> sh) & 255) - int((out[i] >> sh) & 255)), 1) << i;
            }
            EXPECT_LE(std::abs(int((b >> sh) & 255) - int((out2[i] >> sh) & 255)), 2) << i << " shift " << sh;
        }
    }
}

TEST(ViewSampling, VectorBatchKernelsMatchTheirPlainTwins) {
    // Random weights with the extremes mixed in, and samples that are opaque, fully transparent
    // or anything between, so the colour-weight selection and its empty case are all reached.
    const int n = 4099;
    std::vector<uint8_t> wx(n), wy(n);
    std::vector<uint32_t> p[4], vec(n), plain(n);
    for (auto& v : p) v.resize(n);
    uint32_t s = 99;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
    for (int i = 0; i < n; ++i) {
        wx[i] = (i % 5 == 0) ? edges[next() % 6] : uint8_t(next() >> 24);
        wy[i] = (i % 7 == 0) ? edges[next() % 6] : uint8_t(next() >> 24);
        for (int k = 0; k < 4; ++k) {
            uint32_t v = next();
            switch ((next() >> 28) % 4) {
                case 0: v |= 0xFF000000u; break;   // fully transparent
                case 1: v &= 0x00FFFFFFu; break;   // opaque
                default: break;
            }
            if (i % 11 == 0) v |= 0xFF000000u;    // every sample transparent
            p[k][i] = v;
        }
    }
    for (bool alpha : {false, true}) {
        auto kernel = alpha ? bilinear_alpha_batch_sse : bilinear_batch_sse;
        auto twin = alpha ? bilinear_alpha_batch_plain : bilinear_batch_plain;
        kernel(wx.data(), wy.data(), p[0].data(), p[1].data(), p[2].data(), p[3].data(), vec.data(), n);
        twin(wx.data(), wy.data(), p[0].data(), p[1].data(), p[2].data(), p[3].data(), plain.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(vec[i], plain[i]) << (alpha ? "alpha " : "colour ") << i;
    }
}

TEST(ViewSampling, RotatedPixelExtents) {
    struct Case {
        int32_t x0, y0, a, b;
        int first, count;
        int16_t kind;
    } cases[] = {
        {5 << 16, 5 << 16, 0, 0, 0, 10, 0},             // still point inside: all of it
        {-5 << 16, 5 << 16, 0, 0, 0, 0, -1},            // still point outside: nothing
        {-5 << 16, 5 << 16, -0x10000, 0, 0, 0, -1},     // left of xmin moving left
        {-3 << 16, 5 << 16, 0x10000, 0, 3, 7, 1},       // enters after three pixels
        {5 << 16, -2 << 16, 0, 0x10000, 2, 8, 2},       // enters vertically
        {15 << 16, 5 << 16, 0x10000, 0, 0, 5, 1},       // leaves at xmax = 20
        {25 << 16, 5 << 16, -0x10000, 0, 6, 4, 1},      // starts right of xmax moving left
        // A step of 1.5 pixels whose third sample falls one unit short of xmin: that pixel stays
        // out, as it does in a run that starts there.
        {-196609, 5 << 16, 98304, 0, 3, 7, 1},
        {-1, 5 << 16, 98304, 0, 1, 9, 1},
    };
    for (const Case& c : cases) {
        int first = -1;
        int16_t count = -1, kind = -1;
        int32_t x = 0, y = 0;
        DetermineRotatedPixelExtents(0, 10, c.x0, c.y0, c.a, c.b, 0, 0, 20 << 16, 20 << 16, &first, &count, &x, &y,
                                     &kind);
        EXPECT_EQ(first, c.first) << c.x0 << "," << c.y0;
        EXPECT_EQ(count, c.count) << c.x0 << "," << c.y0;
        EXPECT_EQ(kind, c.kind) << c.x0 << "," << c.y0;
        if (c.count > 0) {
            EXPECT_EQ(x, c.x0 + c.a * c.first);
        }
    }
}

TEST(ViewSampling, ReductionFactorsAndParameters) {
    struct Case {
        int32_t zoom;
        int f;
    } cases[] = {{0x10000, 1}, {0x8000, 2}, {0x82A0, 1}, {0x4000, 4}, {0x547A, 2}, {0x1000, 16}, {0x800, 16}};
    for (const Case& c : cases) {
        int32_t z = c.zoom, a = 0x40000, b = 0, cc = 0, d = 0x40000, x = 0x123456, y = -0x123456, y0 = 0, x0 = 0,
                y1 = 240 << 16, x1 = 240 << 16;
        int16_t L = 240;
        adjust_tb_params(z, L, a, b, cc, d, x, y, y0, x0, y1, x1);
        EXPECT_EQ(L, 240 / c.f) << c.zoom;
        EXPECT_EQ(a, 0x40000 / c.f) << c.zoom;
        EXPECT_EQ(y, -0x123456 / c.f) << c.zoom;
    }
    std::vector<uint32_t> four = {0xFF000000u, 0xFF00FF00u, 0xFFFFFFFFu, 0xFF123456u}, out(1);
    reduce_layer_tile(four.data(), 2, out.data(), 1, 2);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    four = {0x00000000u, 0x00000010u, 0xFF0000FFu, 0xFF0000FFu};
    reduce_layer_tile(four.data(), 2, out.data(), 1, 2);
    EXPECT_EQ(out[0], 0x7F000008u);
}

canvas* g_redrawn = nullptr;
void note_redraw(canvas* doc) { g_redrawn = doc; }

TEST(ViewSampling, DisplaySettingsFollowTheirDataSources) {
    EXPECT_EQ(zoom_factor_for_cache_levels(4.0), 2);
    EXPECT_EQ(zoom_factor_for_cache_levels(1.0), 16);
    EXPECT_EQ(zoom_factor_for_cache_levels(5.0), 1);
    EXPECT_EQ(zoom_factor_for_cache_levels(3.5), 2);

    using Vimbo::Tessary::DataBinding::DataSourceRegistry;
    auto* registry = DataSourceRegistry::instance();
    EXPECT_EQ(registry->find("high-quality-display", false), static_cast<IDataSource*>(&sHighQualityDisplay));
    EXPECT_EQ(registry->find("cache-levels", false), static_cast<IDataSource*>(&sCacheLevels));
    EXPECT_EQ(registry->find("area-averaging", false), static_cast<IDataSource*>(&sAreaAveraging));
    EXPECT_TRUE(sHighQualityDisplay.isPersisted() && sCacheLevels.isPersisted() && sAreaAveraging.isPersisted());

    // The listener ran at start-up with the default.
    EXPECT_EQ(sCacheLevels.getValue(), 4.0f);
    EXPECT_EQ(sZoomFactorCached, 2);
    const float levels[][2] = {{5.0f, 1}, {3.5f, 2}, {1.0f, 16}, {4.0f, 2}};
    for (auto& [l, f] : levels) {
        sCacheLevels = l;
        EXPECT_EQ(sZoomFactorCached, static_cast<int16_t>(f)) << l;
    }

    // A change of the quality redraws the current document, when there is one.
    DocumentHost host;
    host.redraw_document = note_redraw;
    SetDocumentHost(host);
    sHighQualityDisplay = false;
    EXPECT_EQ(g_redrawn, nullptr);
    canvas doc;
    canvas::main_buffer = &doc;
    sHighQualityDisplay = true;
    EXPECT_EQ(g_redrawn, &doc);
    canvas::main_buffer = nullptr;
    SetDocumentHost(DocumentHost{});
}

// ---- Coordinates ----

TEST(CanvasTransformsTest, AnchorsAndRounding) {
    CanvasTransforms ct;
    const int32_t m[4] = {0x10000, 0, 0, 0x10000};
    const int w = 100, h = 60;
    ct.Init(CFixedPoint2(w * 32768, h * 32768), CFixedPoint2(200 << 16, 200 << 16), 0x10000, m);
    Point p{0, 0}, out;
    ct.picture_point_to_window_point(&p, &out);
    EXPECT_EQ(out.h, 200 - w / 2);
    EXPECT_EQ(out.v, 200 - h / 2);
    CFixedPoint2 wp(200 << 16, 200 << 16), pp;
    ct.window_fixed_to_picture_fixed(&wp, &pp);
    EXPECT_EQ(pp.x, w * 32768);
    EXPECT_EQ(fixed_to_pixel(-65536 + 14), -1);
    EXPECT_EQ(fixed_to_pixel(-65536 + 65521), 0);

    CanvasTransforms z2;
    z2.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 0x20000, m);
    Rect r{0, 0, 10, 10}, wr;
    z2.picture_rect_to_window_rect(&r, &wr);
    EXPECT_EQ(wr.bottom, 21);
    EXPECT_EQ(wr.right, 21);
    CFixedVector2 v(0x10000, 0x20000), vo;
    ct.picture_fixed_to_window_fixed_vector(&v, &vo);
    EXPECT_EQ(vo.x, 0x10000);  // anchors do not move vectors
    EXPECT_EQ(vo.y, 0x20000);

    CanvasTransforms big;
    big.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 33554432, m);
    EXPECT_EQ(big.to_window.a, 33554432);
    // Scales beyond the 32-bit range saturate instead of overflowing.
    CanvasTransforms tiny;
    tiny.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 1, m);
    EXPECT_EQ(tiny.to_picture.a, INT32_MAX);
    const int32_t flipped[4] = {-0x10000, 0, 0, -0x10000};
    tiny.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 1, flipped);
    EXPECT_EQ(tiny.to_picture.a, INT32_MIN);
}

TEST(CanvasTransformsTest, OrientRect4SortsCorners) {
    rect4 in{5, 2, 1, 1, 3, 1, 0, 9}, out;
    OrientRect4(&in, &out);
    EXPECT_EQ(out.x0, 1);
    EXPECT_EQ(out.x1, 3);
    EXPECT_EQ(out.y2, 2);
    EXPECT_EQ(out.y3, 9);
}

}  // namespace

TEST_F(ViewTest, ConvertToGlobalGoesThroughTheWindow) {
    canvas* doc = make_picture(10, 10, "/tmp/global.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    Point p{10, 20};
    convert_to_global(doc, &p);  // no window: unchanged
    EXPECT_EQ(p.v, 10);
    EXPECT_EQ(p.h, 20);
    static canvas* seen;
    seen = nullptr;
    DocumentHost host;
    host.local_to_global = [](canvas* d, Point* q) {
        seen = d;
        q->v = static_cast<int16_t>(q->v + 100);
        q->h = static_cast<int16_t>(q->h + 300);
    };
    SetDocumentHost(host);
    convert_to_global(doc, &p);
    EXPECT_EQ(seen, doc);
    EXPECT_EQ(p.v, 110);
    EXPECT_EQ(p.h, 320);
    seen = nullptr;
    convert_to_global(nullptr, &p);
    convert_to_global(doc, nullptr);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(p.v, 110);
    SetDocumentHost(DocumentHost{});
    dispose_picture(doc);
}
