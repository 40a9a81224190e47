#include <gtest/gtest.h>

#include "platform/color_value.h"
#include "platform/screen_rect.h"

using Vimbo::Tessary::Utility::Color;
namespace Ut = Vimbo::Tessary::Utility;

TEST(ColorValue, ConvertsBetweenPixelValueAndRecord) {
    const unsigned int pixel = 0x00FF8040u;
    Color c(pixel);
    EXPECT_EQ(c.A, 255);
    EXPECT_EQ(c.R, 255);
    EXPECT_EQ(c.G, 128);
    EXPECT_EQ(c.B, 64);
    EXPECT_EQ(c.ToPixel(), pixel);
    EXPECT_EQ(c.ToValue() >> 24, 255u);
    EXPECT_EQ(c.ToString(), L"0xffff8040");
    EXPECT_EQ(Color().ToPixel(), 0xFF000000u);
    EXPECT_EQ(Color(10, 20, 30).ToCPixel() >> 24, 0u);
    EXPECT_EQ(Color::FromCPixel(Color(1, 2, 3, 4).ToCPixel()), Color(1, 2, 3, 4));
    RGBColor rgb{65535, 32768, 0};
    Color fromRgb = Color::FromRGBColor(rgb);
    EXPECT_EQ(fromRgb, Color(255, 255, 128, 0));
    RGBColor back = Color(255, 0, 0);
    EXPECT_EQ(back.red, 65280);
    EXPECT_EQ(Color().ToString(), L"0x00000000");
}

TEST(ColorValue, ReadsTheTextForm) {
    const Color expected(255, 255, 128, 64);
    for (const wchar_t* text : {L"0xffff8040", L"0XFFFF8040", L"ffff8040", L"   0xffff8040", L"0xffff8040zz"})
        EXPECT_EQ(Color::FromString(std::wstring(text)), expected) << text;
    EXPECT_EQ(Color::FromString(std::string("0xffff8040")), expected);
    for (const wchar_t* text : {L"", L"xyz", L"0x", L"0x1ffffffff", L"-1"})
        EXPECT_EQ(Color::FromString(std::wstring(text)), Color()) << text;
    EXPECT_EQ(Color::FromString(std::wstring(L"ff8040")), Color(0, 255, 128, 64));  // six digits: transparent
}

TEST(ColorValue, SetsTheContextColoursAsFractionsOf255) {
    CGContext context;
    const Color c(51, 255, 0, 128);  // alpha, red, green, blue
    c.SetCGContextStrokeColor(&context);
    EXPECT_FLOAT_EQ(context.strokeColor[0], 1.0f);
    EXPECT_FLOAT_EQ(context.strokeColor[1], 0.0f);
    EXPECT_FLOAT_EQ(context.strokeColor[2], 128 / 255.0f);
    EXPECT_FLOAT_EQ(context.strokeColor[3], 0.2f);
    EXPECT_FLOAT_EQ(context.fillColor[3], 1.0f);  // the fill is its own colour
    Color(255, 1, 2, 3).SetCGContextFillColor(&context);
    EXPECT_FLOAT_EQ(context.fillColor[0], 1 / 255.0f);
    EXPECT_FLOAT_EQ(context.fillColor[2], 3 / 255.0f);
    EXPECT_FLOAT_EQ(context.fillColor[3], 1.0f);
    EXPECT_FLOAT_EQ(context.strokeColor[0], 1.0f);
    c.SetCGContextFillColor(nullptr);  // no context: nothing to set
}

TEST(ScreenRect, PointsRectanglesAndTheMainMonitor) {
    Ut::Point p{3, 4};
    p += Ut::Size{1, -1};
    EXPECT_EQ(p, (Ut::Point{4, 3}));
    EXPECT_EQ((p - Ut::Point{3, 4}), (Ut::Point{1, -1}));
    EXPECT_EQ((p + Ut::Point{1, 1}), (Ut::Point{5, 4}));
    Ut::Rect r{10, 20, 30, 40};
    ::Rect mac = r.getMacRect();
    EXPECT_EQ(mac.top, 20);
    EXPECT_EQ(mac.left, 10);
    EXPECT_EQ(mac.bottom, 60);
    EXPECT_EQ(mac.right, 40);

    static bool scrollBars = false;
    Ut::ScreenServices s;
    s.getMainMonitorRect = [](bool) { return ::Rect{22, 0, 900, 1440}; };
    s.adjustRectForScrollBars = [](Ut::Rect& rr) {
        if (scrollBars) rr.width -= 15, rr.height -= 15;
    };
    Ut::ScreenServices old = Ut::SetScreenServices(s);
    Ut::Rect app, win;
    app.getApplicationRect();
    EXPECT_EQ(app.y, 22);
    EXPECT_EQ(app.width, 1440);
    EXPECT_EQ(app.height, 878);
    win.getMainWindowRect();
    EXPECT_EQ(win.width, app.width);
    scrollBars = true;
    win.getMainWindowRect();
    EXPECT_EQ(win.width, app.width - 15);
    EXPECT_EQ(win.height, app.height - 15);
    Ut::SetScreenServices(old);
}
