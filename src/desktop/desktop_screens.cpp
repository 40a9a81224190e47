// The screens and document windows of the desktop: the monitor list reads the toolkit's screens,
// the document view makes its edit areas and scroll bars as widgets, and pen proximity and
// pointer moves outside the documents reach the tablet layer.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTabletEvent>

#include "app/monitors.h"
#include "app/startup.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "desktop/tablet_input.h"
#include "host/tablet_events.h"
#include "view/doc_window.h"

using namespace Vimbo::Tessary;

namespace {

constexpr double kMillimetresPerInch = 25.4;

// The toolkit's screens in the window system's bottom-left form.
std::vector<ScreenReport> toolkitScreens() {
    std::vector<ScreenReport> out;
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return out;
    const double mainHeight = screens.front()->geometry().height();
    auto system = [mainHeight](const QRect& r) {
        const Desktop::SystemRect s = Desktop::FlipRect(
            Desktop::SystemRect{double(r.x()), double(r.y()), double(r.width()), double(r.height())}, mainHeight);
        return ScreenFrame{s.x, s.y, s.width, s.height};
    };
    int64_t index = 0;
    for (QScreen* screen : screens) {
        ScreenReport report;
        report.frame = system(screen->geometry());
        // The visible frame within the screen's own frame.
        const QRect g = screen->geometry(), a = screen->availableGeometry();
        report.visible = ScreenFrame{double(a.x()), double(g.height() - (a.y() - g.y()) - a.height()), double(a.width()),
                                     double(a.height())};
        report.displayId = index++;
        report.deviceWidth = g.width();
        report.deviceHeight = g.height();
        report.physicalWidth = screen->physicalSize().width();
        report.physicalHeight = screen->physicalSize().height();
        if (report.physicalWidth <= 0) report.physicalWidth = g.width() / screen->physicalDotsPerInchX() * kMillimetresPerInch;
        if (report.physicalHeight <= 0)
            report.physicalHeight = g.height() / screen->physicalDotsPerInchY() * kMillimetresPerInch;
        out.push_back(report);
    }
    return out;
}

}  // namespace

void InstallDesktopScreensAndWindows() {
    MonitorsHost monitors;
    monitors.screens = toolkitScreens;
    monitors.active_window_frame = [](Rect* frame) {
        Document::DocWindow* w = Document::DocWindow::GetCurrent();
        if (!w) return false;
        const auto f = w->getFrame();
        *frame = Rect{static_cast<int16_t>(f.y), static_cast<int16_t>(f.x), static_cast<int16_t>(f.y + f.height),
                      static_cast<int16_t>(f.x + f.width)};
        return true;
    };
    SetMonitorsHost(monitors);
    InstallMonitorsIntoView();
    Desktop::InstallDesktopDocumentWindows();
    LaunchHost launch = GetLaunchHost();
    launch.measureMonitors = [] { Monitors::instance()->recalculate(); };
    SetLaunchHost(launch);
}

bool NoteTabletAndPointerEvent(const QEvent* event) {
    switch (event->type()) {
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        Desktop::DeliverTabletProximity(*static_cast<const QTabletEvent*>(event));
        return true;
    case QEvent::MouseMove: {
        // Outside the document windows the tablet layer still follows the pointer.
        Document::DocWindow* current = Document::DocWindow::GetCurrent();
        if (current && current->isActive()) return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        host::HostEvent e;
        e.kind = mouse->buttons() ? host::kEventMouseDragged : host::kEventMouseMoved;
        e.x = mouse->globalPosition().x();
        e.y = mouse->globalPosition().y();
        e.time = mouse->timestamp() / 1000.0;
        host::DispatchEvent(e);
        return false;
    }
    default: return false;
    }
}
