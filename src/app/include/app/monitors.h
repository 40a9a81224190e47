#pragma once
// The application's list of screens: for each its usable rectangle in the program's top-left
// screen coordinates, its resolution and its display id. Window placement, colour management,
// the edit areas and the framework read it. The screens come from the window system through a
// door (the desktop layer installs it; tests install fakes); the list is built on first use and
// rebuilt on a display change.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/rect.h"
#include "platform/screen_rect.h"

namespace Vimbo::Tessary::Framework {

// What the framework sees of the monitors.
class IMonitors {
public:
    virtual ~IMonitors() = default;
    virtual uint64_t getNumber() const = 0;
    virtual uint64_t getPrimary() const = 0;
    virtual Utility::Rect getScreenRect(uint64_t index) const = 0;
    virtual Utility::Rect fitChildToParentScreen(const Utility::Rect& parent, const Utility::Rect& child) = 0;
    virtual float scale(float value) const = 0;
    virtual float unscale(float value) const = 0;
    virtual Utility::Rect scale(const Utility::Rect& r) const = 0;
    virtual Utility::Rect unscale(const Utility::Rect& r) const = 0;
    virtual bool isHighDPI() const = 0;
};

}  // namespace Vimbo::Tessary::Framework

// One screen as the window system reports it, in its bottom-left coordinates.
struct ScreenFrame {
    double x = 0, y = 0, width = 0, height = 0;
};
struct ScreenReport {
    ScreenFrame frame;    // the whole screen
    ScreenFrame visible;  // without menu bar and dock
    int64_t displayId = -1;
    double deviceWidth = 0, deviceHeight = 0;      // pixels
    double physicalWidth = 0, physicalHeight = 0;  // millimetres (0: unknown)
};

struct MonitorsHost {
    // The screens in the system's order (default: none).
    std::vector<ScreenReport> (*screens)() = nullptr;
    // The main menu bar's height in points (default 0).
    double (*menu_bar_height)() = nullptr;
    // The frame of the current document window in top-left global coordinates; false without one.
    bool (*active_window_frame)(Rect* frame) = nullptr;
};
void SetMonitorsHost(const MonitorsHost& host);

struct MonitorProperties {
    Rect bounds{0, 0, 0, 0};
    float dpi = 0;
    std::wstring profilePath;
    int64_t displayId = -1;
};

class Monitors : public Vimbo::Tessary::Framework::IMonitors {
public:
    static Monitors* instance();
    static void finalize();

    // Enumerates the screens into the list; the number of screens (0: the list is unchanged).
    int find_monitor_rects();
    void recalculate();

    uint64_t getNumber() const override { return list.size(); }
    uint64_t getPrimary() const override { return primary; }
    const Rect* getRect(int64_t index) const;
    Vimbo::Tessary::Utility::Rect getScreenRect(uint64_t index) const override;
    float getDPI(int64_t index) const;
    int64_t getOSMonitorId(int64_t index) const;
    std::wstring getProfilePath(int64_t index) const;
    float getBaseUnit();
    int findBestMonitorIndex(const Rect& r) const;
    const Rect* findBestMonitor(const Rect& r) const;
    // Moves the rectangle into the screen (the best monitor's when null); true when it moved.
    bool fitRectToScreen(Rect& r, const Rect* screen) const;
    Vimbo::Tessary::Utility::Rect fitChildToParentScreen(const Vimbo::Tessary::Utility::Rect& parent,
                                                          const Vimbo::Tessary::Utility::Rect& child) override;
    const Rect* getActive() const;
    const Rect& mainScreenRect() const { return mainScreen; }

    float scale(float value) const override { return value; }
    float unscale(float value) const override { return value; }
    Vimbo::Tessary::Utility::Rect scale(const Vimbo::Tessary::Utility::Rect& r) const override { return r; }
    Vimbo::Tessary::Utility::Rect unscale(const Vimbo::Tessary::Utility::Rect& r) const override { return r; }
    bool isHighDPI() const override { return false; }

    static Monitors* sInstance;

private:
    Monitors() = default;

    std::map<uint64_t, MonitorProperties> list;
    Rect mainScreen{0, 0, 0, 0};
    uint64_t primary = 0;
    float baseUnit = 0;
};

// Gives the document view the monitor list (the primary monitor and the edit areas' monitor).
void InstallMonitorsIntoView();
