// Pen input through a document view against the toolkit's own delivery, in the same run.
//
// 100,000 synthetic tablet moves (changing pressure, tilt and rotation) are sent to the
// edit-area view of a 1024 x 768 document window, which turns each into the tablet layer's
// records and a document event for a tool that only counts them; the same events are sent to a
// bare widget that only accepts them. Each side is warmed, then timed in blocks of its own,
// alternating; counters are medians in events per second and the overhead ours / peer - 1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>

#include <cstdlib>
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
    window->BringWindowToFront();
    QApplication::processEvents();
    if (!window->isActive()) {
        state.SkipWithError("the document window is not the key window");
        return;
    }
    for (auto _ : state) {
        std::vector<double> a, b, cpuA, cpuB;
        gCounted = 0;
        gBareAccepted = 0;
        // Wall-clock rates, then the same in the thread's own CPU time (steadier on a busy machine).
        bench::alternate(kRounds, kEvents, [&] { send(view, kEvents); }, [&] { send(&bare, kEvents); }, a, b);
        const int counted = gCounted;
        const int accepted = gBareAccepted;
        for (int round = 0; round < kRounds; ++round) {
            cpuA.push_back(kEvents / threadSeconds([&] { send(view, kEvents); }));
            cpuB.push_back(kEvents / threadSeconds([&] { send(&bare, kEvents); }));
        }
        state.counters["ours_events/s"] = bench::median(a);
        state.counters["bare_events/s"] = bench::median(b);
        state.counters["overhead"] = bench::median(b) / bench::median(a) - 1.0;
        state.counters["cpu_overhead"] = bench::median(cpuB) / bench::median(cpuA) - 1.0;
        // Each event reaches the tool twice (cursor tracking and the move); fewer means a short cut.
        state.counters["tool_calls/event"] = counted / double(kEvents * (kRounds + 1));
        // The peer's handler takes every event (1); fewer means the toolkit dropped them unseen.
        state.counters["bare_accepts/event"] = accepted / double(kEvents * (kRounds + 1));
    }
    benchmark::DoNotOptimize(gCounted);
    window->Dispose();
    dispose_picture(doc);
}
BENCHMARK(BM_TabletEventsVsBareWidget)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
