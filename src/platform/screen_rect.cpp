#include "platform/screen_rect.h"

namespace Vimbo::Tessary::Utility {
namespace {

int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int16_t cut16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

::Rect defaultMonitor(bool) { return ::Rect{0, 0, 1080, 1920}; }
void noScrollBars(Rect&) {}

ScreenServices& services() {
    static ScreenServices s{defaultMonitor, noScrollBars};
    return s;
}

void fromMonitor(Rect& r) {
    const ::Rect m = services().getMainMonitorRect(false);
    r.x = m.left;
    r.y = m.top;
    r.width = sub(m.right, m.left);
    r.height = sub(m.bottom, m.top);
}

}  // namespace

ScreenServices SetScreenServices(const ScreenServices& s) {
    ScreenServices previous = services();
    services().getMainMonitorRect = s.getMainMonitorRect ? s.getMainMonitorRect : defaultMonitor;
    services().adjustRectForScrollBars = s.adjustRectForScrollBars ? s.adjustRectForScrollBars : noScrollBars;
    return previous;
}

Point& Point::operator+=(const Size& s) {
    x = add(x, s.width);
    y = add(y, s.height);
    return *this;
}

Point operator+(const Point& a, const Point& b) { return Point{add(a.x, b.x), add(a.y, b.y)}; }
Point operator-(const Point& a, const Point& b) { return Point{sub(a.x, b.x), sub(a.y, b.y)}; }

::Rect Rect::getMacRect() const {
    ::Rect r;
    r.left = cut16(x);
    r.top = cut16(y);
    r.right = cut16(add(x, width));
    r.bottom = cut16(add(y, height));
    return r;
}

void Rect::getApplicationRect() {
    x = y = width = height = 0;
    fromMonitor(*this);
}

void Rect::getScreenRect() { fromMonitor(*this); }

void Rect::getMainWindowRect() {
    x = y = width = height = 0;
    fromMonitor(*this);
    services().adjustRectForScrollBars(*this);
}

}  // namespace Vimbo::Tessary::Utility
