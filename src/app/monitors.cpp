#include "app/monitors.h"

#include <algorithm>
#include <cmath>

#include "app/progress.h"
#include "host/door_ledger.h"
#include "view/view_host.h"

Monitors* Monitors::sInstance = nullptr;

namespace {

MonitorsHost gHost;

constexpr float kMillimetresPerInch = 25.4f;
constexpr float kBaseUnitShare = 0.8f;
constexpr float kBaseUnitCached = 0.001f;

int16_t cut(double v) { return static_cast<int16_t>(std::clamp<double>(std::trunc(v), -32768, 32767)); }

// The visible frame flipped into top-left coordinates within the screen's own frame.
Rect visibleBounds(const ScreenReport& s) {
    const double left = s.visible.x;
    const double top = s.frame.height - (s.visible.y + s.visible.height);
    return Rect{cut(top), cut(left), cut(top + s.visible.height), cut(left + s.visible.width)};
}

float dpiOf(const ScreenReport& s) {
    auto along = [](double pixels, double millimetres) -> float {
        if (millimetres <= 0) return 0.0f;
        return static_cast<float>(pixels) / static_cast<float>(millimetres) * kMillimetresPerInch;
    };
    return std::max(along(s.deviceWidth, s.physicalWidth), along(s.deviceHeight, s.physicalHeight));
}

Rect toClassic(const Vimbo::Tessary::Utility::Rect& r) {
    return Rect{cut(r.y), cut(r.x), cut(double(r.y) + r.height), cut(double(r.x) + r.width)};
}

Vimbo::Tessary::Utility::Rect toUtility(const Rect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

const Rect kEmpty{0, 0, 0, 0};

}  // namespace

void SetMonitorsHost(const MonitorsHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetMonitorsHost");
    gHost = host;
}

Monitors* Monitors::instance() {
    if (!sInstance) {
        sInstance = new Monitors;
        sInstance->find_monitor_rects();
    }
    return sInstance;
}

void Monitors::finalize() {
    delete sInstance;
    sInstance = nullptr;
}

int Monitors::find_monitor_rects() {
    const std::vector<ScreenReport> screens = gHost.screens ? gHost.screens() : std::vector<ScreenReport>{};
    if (screens.empty()) return 0;
    const ScreenFrame& main = screens.front().frame;
    mainScreen = Rect{cut(main.y), cut(main.x), cut(main.y + main.height), cut(main.x + main.width)};
    primary = 0;
    for (const ScreenReport& s : screens) {
        MonitorProperties p;
        p.bounds = visibleBounds(s);
        p.displayId = s.displayId;
        p.dpi = dpiOf(s);
        list[list.size()] = p;
    }
    return static_cast<int>(screens.size());
}

void Monitors::recalculate() {
    list.clear();
    find_monitor_rects();
}

const Rect* Monitors::getRect(int64_t index) const {
    auto it = index >= 0 ? list.find(static_cast<uint64_t>(index)) : list.end();
    return it == list.end() ? &kEmpty : &it->second.bounds;
}

Vimbo::Tessary::Utility::Rect Monitors::getScreenRect(uint64_t index) const {
    return toUtility(*getRect(static_cast<int64_t>(index)));
}

float Monitors::getDPI(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= list.size()) return -1.0f;
    auto it = list.find(static_cast<uint64_t>(index));
    return it == list.end() ? -1.0f : it->second.dpi;
}

int64_t Monitors::getOSMonitorId(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= list.size()) return 0;
    auto it = list.find(static_cast<uint64_t>(index));
    return it == list.end() ? 0 : it->second.displayId;
}

std::wstring Monitors::getProfilePath(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= list.size()) return std::wstring();
    auto it = list.find(static_cast<uint64_t>(index));
    if (it == list.end()) it = list.find(primary);
    return it == list.end() ? std::wstring() : it->second.profilePath;
}

float Monitors::getBaseUnit() {
    if (baseUnit > kBaseUnitCached) return baseUnit;
    const double bar = gHost.menu_bar_height ? gHost.menu_bar_height() : 0.0;
    baseUnit = static_cast<float>(bar) * kBaseUnitShare;
    return baseUnit;
}

int Monitors::findBestMonitorIndex(const Rect& r) const {
    int best = 0;
    int64_t bestArea = 0;
    for (const auto& [index, m] : list) {
        const Rect& b = m.bounds;
        const int top = std::max(r.top, b.top), left = std::max(r.left, b.left);
        const int bottom = std::min(r.bottom, b.bottom), right = std::min(r.right, b.right);
        if (top >= bottom || left >= right) continue;
        const int64_t area = int64_t{bottom - top} * (right - left);
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(index);
        }
    }
    return best;
}

const Rect* Monitors::findBestMonitor(const Rect& r) const { return getRect(findBestMonitorIndex(r)); }

bool Monitors::fitRectToScreen(Rect& r, const Rect* screen) const {
    const Rect s = screen ? *screen : *findBestMonitor(r);
    auto shift = [](int16_t& lo, int16_t& hi, int sLo, int sHi) {
        int d = 0;
        if (sHi < hi) d = sHi - hi;
        else if (lo < sLo) d = sLo - lo;
        lo = cut(lo + d);
        hi = cut(hi + d);
        return d != 0;
    };
    const bool h = shift(r.left, r.right, s.left, s.right);
    const bool v = shift(r.top, r.bottom, s.top, s.bottom);
    return h || v;
}

Vimbo::Tessary::Utility::Rect Monitors::fitChildToParentScreen(const Vimbo::Tessary::Utility::Rect& parent,
                                                               const Vimbo::Tessary::Utility::Rect& child) {
    const Rect screen = toClassic(unscale(getScreenRect(static_cast<uint64_t>(findBestMonitorIndex(toClassic(parent))))));
    Rect moved = toClassic(child);
    if (!fitRectToScreen(moved, &screen)) return child;
    return toUtility(moved);
}

const Rect* Monitors::getActive() const {
    Rect frame;
    if (gHost.active_window_frame && gHost.active_window_frame(&frame)) return findBestMonitor(frame);
    return findBestMonitor(*getRect(0));
}

void InstallMonitorsIntoView() {
    using Vimbo::Tessary::Document::ViewHost;
    ViewHost host = Vimbo::Tessary::Document::GetViewHost();
    host.primary_monitor = [] { return static_cast<int>(Monitors::instance()->getPrimary()); };
    // No progress reports while the view draws its overlay.
    host.suppress_progress = [](bool on) {
        const bool was = wk_suppress_progress;
        wk_suppress_progress = on;
        return was;
    };
    Vimbo::Tessary::Document::SetViewHost(host);
}
