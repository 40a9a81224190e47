// Pen input through a document view against the toolkit's own delivery, in the same run.
//
// 100,000 synthetic tablet moves (changing pressure, tilt and rotation) are sent to the
// edit-area view of a 1024 x 768 document window, which turns each into the tablet layer's
// records and a document event for a tool that only counts them; the same events are sent to a
// bare widget that only accepts them. Each side is warmed, then timed in blocks of its own,
// alternating; counters are medians in events per second and the overhead ours / peer - 1.
//
// Three measures, reported side by side: the events sent straight to each widget (the counters
// without a suffix); the same events handed to the toolkit where the window system hands a real
// pen's events over, so that its own pipeline finds the window's widget under the pen, maps the
// point and delivers it (ending in _window_system); and the same through the toolkit's event
// queue, which wakes the event loop for every event (ending in _window_queue).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cstdlib>
#include <string>
#include <ctime>
#include <vector>

#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "tools/tool_selector.h"
#include "peer_timing.h"

namespace {

using namespace Vimbo::Tessary;

constexpr int kEvents = 100000;
constexpr int kRounds = 5;

long long plenty_of_memory() { return 8192; }

int gCounted = 0;
int gBareAccepted = 0;

struct CountingTool : Tools::CTool {
    void OnMouseMove(const Document::DocEvent&) override { ++gCounted; }
    void OnTrackCursor(const Document::DocEvent&) override { ++gCounted; }
};

template <class F>
double threadSeconds(F&& run) {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

struct BareWidget : QWidget {
    void tabletEvent(QTabletEvent* e) override {
        e->accept();
        ++gBareAccepted;
    }
};

// The widget's origin is found once, so each side times the event's delivery and nothing else.
void send(QWidget* target, int count) {
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    const QPointF origin = target->mapToGlobal(QPointF(0, 0));
    for (int i = 0; i < count; ++i) {
        const QPointF local(10 + i % 500, 10 + (i / 500) % 300);
        QTabletEvent ev(QEvent::TabletMove, pen, local, origin + local, (i % 101) / 100.0,
                        float(i % 121 - 60), 0.0f, 0.0f, float(i % 360), 0.0f, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
        ev.setTimestamp(1000000 + static_cast<quint64>(i));  // milliseconds, as the window system stamps them
        QApplication::sendEvent(target, &ev);
    }
}

// A pen of its own, known to the toolkit as the window system would announce it.
const QPointingDevice* windowSystemPen() {
    static QPointingDevice* pen = [] {
        auto* device = new QPointingDevice(QStringLiteral("bench pen"), 0x5E4, QInputDevice::DeviceType::Stylus,
                                           QPointingDevice::PointerType::Pen,
                                           QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
                                               QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt |
                                               QInputDevice::Capability::Rotation,
                                           1, 3);
        QWindowSystemInterface::registerInputDevice(device);
        return device;
    }();
    return pen;
}

// The same moves handed to the toolkit at the window of `target`, where the window system hands
// a real pen's events over (window-local and screen positions, milliseconds); `deliver` runs
// after each.
template <class Deliver>
void handToWindowSystem(QWidget* target, int count, Deliver deliver) {
    const QPointingDevice* pen = windowSystemPen();
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    const QPointF inWindow = target->mapTo(top, QPointF(0, 0));
    const QPointF origin = target->mapToGlobal(QPointF(0, 0));
    for (int i = 0; i < count; ++i) {
        const QPointF local(10 + i % 500, 10 + (i / 500) % 300);
        QWindowSystemInterface::handleTabletEvent(window, 1000000ul + static_cast<ulong>(i), pen, inWindow + local,
                                                  origin + local, Qt::NoButton, (i % 101) / 100.0, i % 121 - 60, 0,
                                                  0.0, i % 360, 0, Qt::NoModifier);
        deliver();
    }
}

// Each event goes through the toolkit's pipeline as it is handed over: the window, the search
// for the widget under the pen, the mapping of the point, the delivery.
void sendThroughWindowSystem(QWidget* target, int count) {
    QWindowSystemInterface::setSynchronousWindowSystemEvents(true);
    handToWindowSystem(target, count, [] {});
    QWindowSystemInterface::setSynchronousWindowSystemEvents(false);
}

// The same through the toolkit's queue, emptied after each event: the queue also wakes the event
// loop for every event (a system call), as it does for a window system read on this thread.
void queueThroughWindowSystem(QWidget* target, int count) {
    handToWindowSystem(target, count, [] { QWindowSystemInterface::flushWindowSystemEvents(); });
}

struct Measure {
    double ours = 0, bare = 0, overhead = 0, cpuOverhead = 0, toolCalls = 0, bareAccepts = 0;
};

// Wall-clock rates, then the same in the thread's own CPU time (steadier on a busy machine).
template <class Send>
Measure measure(QWidget* view, QWidget* bare, Send send) {
    std::vector<double> a, b, cpuA, cpuB;
    gCounted = 0;
    gBareAccepted = 0;
    bench::alternate(kRounds, kEvents, [&] { send(view, kEvents); }, [&] { send(bare, kEvents); }, a, b);
    Measure m;
    // Each event reaches the tool twice (cursor tracking and the move); fewer means a short cut.
    m.toolCalls = gCounted / double(kEvents * (kRounds + 1));
    // The peer's handler takes every event (1); fewer means the toolkit dropped them unseen.
    m.bareAccepts = gBareAccepted / double(kEvents * (kRounds + 1));
    for (int round = 0; round < kRounds; ++round) {
        cpuA.push_back(kEvents / threadSeconds([&] { send(view, kEvents); }));
        cpuB.push_back(kEvents / threadSeconds([&] { send(bare, kEvents); }));
    }
    m.ours = bench::median(a);
    m.bare = bench::median(b);
    m.overhead = m.bare / m.ours - 1.0;
    m.cpuOverhead = bench::median(cpuB) / bench::median(cpuA) - 1.0;
    return m;
}

// The counters of one measure, their names ending in `suffix`.
void report(benchmark::State& state, const std::string& suffix, const Measure& m) {
    state.counters["ours_events/s" + suffix] = m.ours;
    state.counters["bare_events/s" + suffix] = m.bare;
    state.counters["overhead" + suffix] = m.overhead;
    state.counters["cpu_overhead" + suffix] = m.cpuOverhead;
    state.counters["tool_calls/event" + suffix] = m.toolCalls;
    state.counters["bare_accepts/event" + suffix] = m.bareAccepts;
}

void BM_TabletEventsVsBareWidget(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    initializeNSApplication(false);
    SetInstalledMemoryQuery(plenty_of_memory);
    RIP_instance()->init();
    RIP_instance()->SetPhysicalMemoryUsage(75);
    canvas* doc = make_picture(768, 1024, "", 0x00FFFFFF, false, false);
    if (!doc) {
        state.SkipWithError("no memory for the document");
        return;
    }
    Tools::RegisterToolFactory(1, [](short) -> Tools::CTool* { return new CountingTool; });
    Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(1));
    auto* window = Document::Cocoa::DocWindow::CreateDocWindow(*doc, Utility::Rect{0, 0, 1040, 784});
    window->BringWindowToFront();
    Document::EditArea::SetCurrent(window->GetEditArea());
    QWidget* view = static_cast<Document::Cocoa::EditArea*>(window->GetEditArea())->view();
    BareWidget bare;
    bare.resize(1040, 784);
    // Pen hovers reach a widget's handler only with tablet tracking on, as the view has it;
    // without it the toolkit drops them before the handler and the peer would accept nothing.
    bare.setAttribute(Qt::WA_TabletTracking, true);
    // The document window stays the key window, so moves reach the tool as they would in use.
    bare.setAttribute(Qt::WA_ShowWithoutActivating);
    bare.show();
    // The window system's events reach a window's widgets through the toolkit's search for the
    // child under the pen; a hover over a window with no child there reaches nothing. So that
    // path has its bare widget inside a window of its own, as the view is inside the document's.
    QWidget bareWindow;
    bareWindow.resize(1040, 784);
    bareWindow.setAttribute(Qt::WA_ShowWithoutActivating);
    auto* heldBare = new BareWidget;
    heldBare->setParent(&bareWindow);
    heldBare->setGeometry(0, 0, 1040, 784);
    heldBare->setAttribute(Qt::WA_TabletTracking, true);
    bareWindow.show();
    window->BringWindowToFront();
    QApplication::processEvents();
    if (!window->isActive()) {
        state.SkipWithError("the document window is not the key window");
        return;
    }
    for (auto _ : state) {
        report(state, "", measure(view, &bare, send));
        report(state, "_window_system", measure(view, heldBare, sendThroughWindowSystem));
        report(state, "_window_queue", measure(view, heldBare, queueThroughWindowSystem));
    }
    benchmark::DoNotOptimize(gCounted);
    window->Dispose();
    dispose_picture(doc);
}
BENCHMARK(BM_TabletEventsVsBareWidget)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
