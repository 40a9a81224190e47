// A mouse drag of 1,000 motion events on a 4,000 x 3,000 document, through the toolkit's entry
// against the same points through the live stroke alone, in the same run.
//
// Ours: press, 1,000 moves and a release sent as mouse events to the edit-area view of a real
// window (offscreen platform); the view hands them to the tablet layer and the brush tool, the
// tool paints the live stroke with the brush engine (round dab of radius 20, hardness 0.8,
// opacity 1, method "Opacity", a dab every quarter radius), and the run loop is given a pass after
// every event so the view's invalidations are drawn, as while the user drags. Peer: the same
// points in picture coordinates painted with draw_first_point / draw_next_point / draw_end, no
// window and no event. The drag is a gentle wave, one event every 2 view pixels; events are stamped
// 8 ms apart (a 125 Hz mouse), so the drag itself lasts 8 s. Each side is warmed and timed in
// blocks of its own, alternating; counters: the medians in milliseconds, their ratio, and the
// drag's time plus 100 ms, which the windowed road has to stay under.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/brush_engine_host.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/spooler.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "document/items.h"
#include "document/undo.h"
#include "engine_scene.h"
#include "peer_timing.h"
#include "platform/tablet.h"
#include "tools/tool_selector.h"

namespace {

using namespace Vimbo::Tessary;

constexpr int W = 4000, H = 3000;
constexpr int kWindowWidth = 1600, kWindowHeight = 1000;
constexpr int kMoves = 1000, kStep = 2, kRounds = 5;
constexpr int kMillisPerEvent = 8;
constexpr double kAllowanceMillis = 100.0;
constexpr double kRadius = 20.0, kHardness = 0.8, kAdvance = 0.25;

struct ViewPoint {
    double x, y;
};

// The drag in view coordinates: a wave across the middle of the view.
std::vector<ViewPoint> drag() {
    std::vector<ViewPoint> out;
    for (int i = 0; i <= kMoves; ++i)
        out.push_back({200.0 + i * kStep * 0.6, kWindowHeight / 2.0 + 150.0 * std::sin(i / 80.0)});
    return out;
}

void send(QWidget* view, QEvent::Type type, const ViewPoint& p, Qt::MouseButton button,
          Qt::MouseButtons buttons, uint64_t& millis) {
    const QPointF local(p.x, p.y);
    QMouseEvent ev(type, local, view->mapToGlobal(local), button, buttons, Qt::NoModifier);
    ev.setTimestamp(millis);
    millis += kMillisPerEvent;
    QApplication::sendEvent(view, &ev);
    // The run loop's pass after each event: the invalidated part of the view is drawn.
    QApplication::processEvents();
}

void BM_DragThroughWindowVsLiveStroke(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    initializeNSApplication(false);
    InitBrushEngine();
    bench::EngineScene scene = bench::start_engine_scene("drag", H, W);
    canvas* doc = scene.doc;
    bench::use_round_brush(kRadius, kHardness, kAdvance);
    auto* device = new Utility::KV::THostKVTablet();
    tablet = device;
    Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
    auto* window =
        Document::Cocoa::DocWindow::CreateDocWindow(*doc, Utility::Rect{0, 0, kWindowWidth, kWindowHeight});
    window->BringWindowToFront();
    Document::EditArea* area = window->GetEditArea();
    Document::EditArea::SetCurrent(area);
    QWidget* view = static_cast<Document::Cocoa::EditArea*>(area)->view();
    QApplication::processEvents();

    const std::vector<ViewPoint> points = drag();
    // The same drag in picture coordinates, for the live stroke alone.
    std::vector<BrushSavePnt> picture;
    for (const ViewPoint& p : points) {
        const QPoint global = view->mapToGlobal(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
        const auto at =
            static_cast<Desktop::EditAreaView*>(view)->docEventAt(global.x(), global.y(), 0, 1).picture_point;
        BrushSavePnt s{};
        s.x = static_cast<int>(std::lround(at.x * 65536.0)); // 16.16 picture points
        s.y = static_cast<int>(std::lround(at.y * 65536.0));
        s.pressure = 4095;
        s.time = static_cast<uint32_t>(picture.size());
        picture.push_back(s);
    }

    // Painted pixels along the drag, read before each side's undo, so a road that paints nothing
    // shows as such instead of as a fast one.
    int painted_window = 0, painted_engine = 0;
    auto painted = [&] {
        int n = 0;
        for (size_t i = 0; i < picture.size(); i += 50)
            if ((doc->pd->GetPixel(static_cast<short>(picture[i].y >> 16),
                                   static_cast<short>(picture[i].x >> 16)) &
                 0xFFFFFFu) != 0xFFFFFFu)
                ++n;
        return n;
    };
    uint64_t millis = 100000;
    auto windowed = [&] {
        const double seconds = bench::seconds([&] {
            send(view, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton, millis);
            for (size_t i = 1; i < points.size(); ++i)
                send(view, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton, millis);
            send(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton, millis);
        });
        painted_window = painted();
        undo(false);
        return seconds;
    };
    auto engine = [&] {
        const double seconds = bench::seconds([&] {
            BrushSavePnt p = picture.front();
            draw_first_point(&p);
            for (size_t i = 1; i < picture.size(); ++i) {
                p = picture[i];
                draw_next_point(&p);
            }
            draw_end();
        });
        painted_engine = painted();
        undo(false);
        return seconds;
    };

    for (auto _ : state) {
        windowed();
        engine();
        std::vector<double> a, b;
        for (int round = 0; round < kRounds; ++round) {
            a.push_back(windowed() * 1000.0);
            b.push_back(engine() * 1000.0);
        }
        const double budget = kMoves * kMillisPerEvent + kAllowanceMillis;
        state.counters["window_ms"] = bench::median(a);
        state.counters["engine_ms"] = bench::median(b);
        state.counters["window_vs_engine"] = bench::median(a) / bench::median(b);
        state.counters["budget_ms"] = budget;
        state.counters["within_budget"] = bench::median(a) <= budget ? 1 : 0;
        state.counters["samples"] = static_cast<double>((picture.size() + 49) / 50);
        state.counters["painted_window"] = painted_window;
        state.counters["painted_engine"] = painted_engine;
    }

    window->Dispose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Document::EditArea::SetCurrent(nullptr);
    CSpooler::dispose();
    tablet = nullptr;
    delete device;
    clear_drawing_buffer();
    bench::finish_engine_scene(scene);
}
BENCHMARK(BM_DragThroughWindowVsLiveStroke)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
