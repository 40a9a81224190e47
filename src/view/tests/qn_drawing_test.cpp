// The overlay drawing context: platform coordinates checked on rendered pixels, stroke
// attributes, text preconditions, fonts and the neutral helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/qn_drawing.h"

using namespace Vimbo::Neutral;

namespace {

constexpr int kSide = 100;

struct Canvas {
    QNDrawingSurface_Cairo surface{kSide, kSide};
    QNDrawingContext_Cairo ctx{&surface};
    bool inked(int x, int y) const { return (surface.pixel(x, y) >> 24) != 0; }
    // The inked pixels of a row in [0, kSide).
    std::vector<int> row(int y) const {
        std::vector<int> xs;
        for (int x = 0; x < kSide; ++x)
            if (inked(x, y)) xs.push_back(x);
        return xs;
    }
    int count() const {
        int n = 0;
        for (int y = 0; y < kSide; ++y) n += static_cast<int>(row(y).size());
        return n;
    }
};

std::vector<int> span(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; ++x) xs.push_back(x);
    return xs;
}

TEST(QNDrawing, PlatformCoordinatesOnPixels) {
    {
        Canvas c;
        c.ctx.SetPen(nullptr);
        c.ctx.DrawLine(QNPoint(0, 0), QNPoint(10, 0));
        EXPECT_EQ(c.row(0), span(0, 10));
        EXPECT_EQ(c.count(), 11);
    }
    {
        Canvas c;
        c.ctx.SetBrush(nullptr);
        c.ctx.FillRect(QNRect(0, 0, 10, 10));
        EXPECT_EQ(c.row(0), span(0, 9));
        EXPECT_EQ(c.row(9), span(0, 9));
        EXPECT_EQ(c.count(), 100);
        EXPECT_EQ(c.surface.pixel(0, 0), 0xFF000000u);
    }
    {
        Canvas c;
        c.ctx.SetPen(QNPen::WhitePen());
        c.ctx.DrawRect(QNRect(0, 0, 10, 10));
        // Stroked at (0.5, 90.5) in platform coordinates: the left and right edges fall on
        // columns 0 and 10, the bottom edge on row 9, the top edge half above the view.
        EXPECT_EQ(c.surface.pixel(0, 9), 0xFFFFFFFFu);
        EXPECT_EQ(c.surface.pixel(10, 9), 0xFFFFFFFFu);
        EXPECT_EQ(c.surface.pixel(5, 9), 0xFFFFFFFFu);
        EXPECT_FALSE(c.inked(5, 10));
        EXPECT_FALSE(c.inked(5, 5));  // not filled
    }
}

TEST(QNDrawing, PolygonsDashesAndForeignPens) {
    Canvas c;
    const QNPoint triangle[] = {{10, 10}, {40, 10}, {10, 40}};
    c.ctx.SetBrush(QNBrush::BlackBrush());
    c.ctx.SetPen(QNPen::WhitePen());
    c.ctx.DrawPoly(triangle, 3, true, true, true);  // fills only
    EXPECT_EQ(c.surface.pixel(15, 15), 0xFF000000u);
    c.ctx.DrawPoly(triangle, 0, true, true, true);  // nothing
    c.ctx.DrawPoly(triangle, 3, true, false, false);

    Canvas d;
    std::unique_ptr<QNPen> dashed(QNPen::Create(0xFF000000, 1));
    dashed->SetDashStyle(QNDashStyle({2.0, 2.0}, 0));
    d.ctx.SetPen(dashed.get());
    d.ctx.DrawLine(QNPoint(0, 0), QNPoint(20, 0));
    EXPECT_LT(d.row(0).size(), 16u);                          // gaps
    d.ctx.DrawCurve(QNCurve(QNPoint(0, 5), QNPoint(7, 5), QNPoint(13, 5), QNPoint(20, 5)));
    EXPECT_EQ(d.row(5), span(0, 20));                         // curves are solid

    QNPen foreign(0xFFFF0000, 1);  // not of this back end
    d.ctx.SetPen(&foreign);
    EXPECT_EQ(d.ctx.pen, dashed.get());
}

TEST(QNDrawing, TextFontsAndUserData) {
    Canvas c;
    EXPECT_EQ(c.ctx.CreateFont(L"No Such Font Family Anywhere", 12, false, false), nullptr);
    std::wstring longName(300, L'x');
    EXPECT_EQ(c.ctx.CreateFont(longName.c_str(), 12, false, false), nullptr);
    std::unique_ptr<QNFont> font(c.ctx.CreateFont(L"DejaVu Sans", 14, true, true));
    ASSERT_NE(font, nullptr);
    {
        c.ctx.SetFont(font.get());
        const QNRect none = c.ctx.MeasureText(L"Hello");  // no brush yet
        EXPECT_EQ(none.width(), 0);
        c.ctx.DrawText(L"Hello", QNPoint(10, 40), 0);
        EXPECT_EQ(c.count(), 0);
        c.ctx.SetBrush(QNBrush::BlackBrush());
        EXPECT_GT(c.ctx.MeasureText(L"Hello").width(), 20);
        c.ctx.DrawText(L"Hello", QNPoint(10, 40), 0);
        EXPECT_GT(c.count(), 20);
    }

    int value = 0;
    EXPECT_EQ(c.ctx.QueryUserData("FracFont"), nullptr);
    c.ctx.SetUserData("FracFont", &value);
    EXPECT_EQ(c.ctx.QueryUserData("FracFont"), &value);
    c.ctx.RemoveUserData("FracFont");
    EXPECT_EQ(c.ctx.QueryUserData("FracFont"), nullptr);

    float a, r, g, b;
    QNDrawingContext::PixelToARGBf(0x80FF0000, a, r, g, b);
    EXPECT_NEAR(a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
}

TEST(QNDrawing, CirclesAndImages) {
    Canvas c;
    c.ctx.SetPen(nullptr);
    c.ctx.DrawCircle(QNPoint(10, 10), QNPoint(13, 14));  // the square (5, 5, 10, 10)
    EXPECT_TRUE(c.inked(5, 10));
    EXPECT_TRUE(c.inked(15, 10));
    EXPECT_FALSE(c.inked(10, 10));
    EXPECT_FALSE(c.inked(3, 10));

    Canvas d;
    std::unique_ptr<QNImage> image(d.ctx.CreateImage(false));
    ASSERT_TRUE(image->Allocate(nullptr, QNSize(2, 2), kImageARGB));
    QNImageData32 pixels;
    int token = 0;
    ASSERT_TRUE(image->Lock(&pixels, true, &token));
    pixels.SolidFill(0xFF00FF00);
    pixels.row(1)[1] = 0xFF0000FF;
    image->Unlock(&pixels, &token);
    d.ctx.DrawImage(image.get(), QNPoint(3, 4), false);
    EXPECT_EQ(d.surface.pixel(3, 4), 0xFF00FF00u);
    EXPECT_EQ(d.surface.pixel(4, 5), 0xFF0000FFu);  // rows stay top-down
    EXPECT_EQ(d.surface.pixel(5, 4), 0u);
}

}  // namespace
