// Patterns, pixel views, images and stock resources of the overlay layer.
#include <gtest/gtest.h>

#include <cairo.h>

#include <vector>

#include "view/qn_resources.h"

using namespace Vimbo::Neutral;

namespace {

constexpr uint32_t A = 0xFF111111, B = 0xFF222222;

TEST(QNPatterns, BuildFetchAndSet) {
    QNBrushPattern p;
    p.WipeTo(A);
    p.Set(1, 7, B);
    EXPECT_EQ(p.Fetch(9, -1), B);  // tiles the plane: column 1, row 7
    p.Set(8, 0, B);                 // outside: nothing
    EXPECT_EQ(p.Fetch(0, 0), A);

    p.Pattern(A, B, 0xCC, -1, 1);
    auto rowBits = [&p](int y) {
        int bits = 0;
        for (int x = 0; x < 8; ++x) bits = (bits << 1) | (p.Fetch(x, y) == B);
        return bits;
    };
    EXPECT_EQ(rowBits(0), 0x66);
    EXPECT_EQ(rowBits(1), 0xCC);
    p.Checkered(A, B, 2);
    EXPECT_EQ(p.Fetch(0, 0), A);
    EXPECT_EQ(p.Fetch(2, 0), B);
    EXPECT_EQ(p.Fetch(2, 2), A);
}

TEST(QNPixels, FillsMixesAndScrolls) {
    QNImageData32 view(QNSize(10, 2));
    view.SolidFill(0x80102030);
    QNBrushPattern p;
    p.WipeTo(0x11AABBCC);
    view.PatternFill(p, 6, false);  // no such channels: nothing
    EXPECT_EQ(view.pixels[0], 0x80102030u);
    view.PatternFill(p, kAlpha, false);
    EXPECT_EQ(view.pixels[0], 0x11102030u);
    view.PatternFill(p, kGreen, false);
    EXPECT_EQ(view.pixels[0], 0x1110BB30u);

    EXPECT_EQ(QNImageData32::MixDestAlpha(0xFFABCDEF, 0x00123456), 0x00123456u);
    EXPECT_EQ(QNImageData32::MixDestAlpha(0x80ABCDEF, 0xFF123456), 0x80ABCDEFu);

    for (int x = 0; x < 10; ++x) view.pixels[x] = static_cast<uint32_t>(x);
    EXPECT_TRUE(view.Scroll(3, 0));
    const std::vector<uint32_t> row(view.pixels, view.pixels + 10);
    EXPECT_EQ(row, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(view.CopyRect(view, QNRect(0, 0, 5, 1), QNPoint(-1, 0)));
    EXPECT_FALSE(view.CopyRect(view, QNRect(8, 0, 5, 1), QNPoint(0, 0)));
    view.Free();
    EXPECT_EQ(view.pixels, nullptr);
}

TEST(QNImages, AllocateUpdateLockAndBits) {
    QNImage_Cairo bits;
    ASSERT_TRUE(bits.Allocate(nullptr, QNSize(33, 2), kImageBits));
    EXPECT_EQ(bits.bytesPerRow(), 8);
    ASSERT_NE(bits.surface(), nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(bits.surface()), 64);
    const uint32_t row[2] = {0x80000001u, 0x80000000u};  // pixels 0, 31 and 32 white
    bits.UpdateRect(nullptr, QNRect(0, 0, 33, 1), row, 8);
    const auto* out = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bits.surface()));
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0xFF000000u);
    EXPECT_EQ(out[31], 0xFFFFFFFFu);
    EXPECT_EQ(out[32], 0xFFFFFFFFu);
    EXPECT_FALSE(bits.Scroll(1, 0));

    QNImage_Cairo image;
    ASSERT_TRUE(image.Allocate(nullptr, QNSize(4, 4), kImageARGB));
    QNImageData32 data;
    int token = 0;
    ASSERT_TRUE(image.Lock(&data, true, &token));
    data.SolidFill(0x80FF0000);
    image.Unlock(&data, &token);
    EXPECT_EQ(token, 0);
    const auto* premultiplied = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image.surface()));
    EXPECT_EQ(premultiplied[0], 0x80800000u);
    // Nearly the same size keeps the pixels.
    ASSERT_TRUE(image.Allocate(nullptr, QNSize(4.00005f, 4), kImageARGB));
    ASSERT_TRUE(image.Lock(&data, false, &token));
    EXPECT_EQ(data.pixels[5], 0x80FF0000u);
    image.Unlock(&data, &token);

    image.deferCount = 1;
    image.UpdateRect(nullptr, QNRect(0, 0, 1, 1), nullptr, 0);
    EXPECT_EQ(image.surface(), nullptr);  // deferred
    EXPECT_TRUE(image.DecDefer(nullptr));
    EXPECT_NE(image.surface(), nullptr);
}

TEST(QNStock, SharedAndFollowingThePreferences) {
    static uint32_t path = 0x123456;
    OverlayHost host;
    host.shape_path_color = [] { return path; };
    SetOverlayHost(host);
    QNPen* first = QNPen::ShapePathPen();
    EXPECT_EQ(QNPen::ShapePathPen(), first);
    EXPECT_EQ(first->color, 0xFF123456u);
    path = 0x654321;
    EXPECT_EQ(QNPen::ShapePathPen()->color, 0xFF654321u);
    SetOverlayHost(OverlayHost{});
    EXPECT_EQ(QNBrush::BlackBrush(), QNBrush::BlackBrush());
    EXPECT_EQ(QNBrush::Checkered1Brush()->kind, QNBrush::kPattern);
    EXPECT_EQ(QNPen::Create(static_cast<const QNBrush*>(nullptr), 1), nullptr);

    // The single-pixel checkerboard fills a surface white at (0, 0) and black beside it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source(cr, QNBrush::Checkered1Brush()->source());
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    EXPECT_EQ(px[0], 0xFFFFFFFFu);
    EXPECT_EQ(px[1], 0xFF000000u);
    cairo_surface_destroy(surface);
}

}  // namespace
