#pragma once
// Whole-pixel points, sizes and rectangles of the newer interface code, and the area of the main
// monitor as the application services report it.
#include <cstdint>

#include "core/rect.h"

namespace Vimbo::Tessary::Utility {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    Point& operator+=(const Size& s);
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
};

Point operator+(const Point& a, const Point& b);
Point operator-(const Point& a, const Point& b);

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // The classic 16-bit rectangle; each coordinate cut to 16 bits.
    ::Rect getMacRect() const;
    void getApplicationRect();
    void getScreenRect();
    // The main monitor less the document window's scroll bars, when they are shown.
    void getMainWindowRect();
};

// What the rectangles ask of the application services. Defaults: a 1920 x 1080 monitor at the
// origin and no scroll bars.
struct ScreenServices {
    ::Rect (*getMainMonitorRect)(bool) = nullptr;
    void (*adjustRectForScrollBars)(Rect& r) = nullptr;
};
ScreenServices SetScreenServices(const ScreenServices& services);

}  // namespace Vimbo::Tessary::Utility
