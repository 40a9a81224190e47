// Five brush strokes from synthetic pen events through a document window against libmypaint, in
// the same run.
//
// Each stroke is 2,000 pixels long (a gentle wave across a white 2,200 x 1,000 document), one pen
// sample every 2 pixels with changing pressure. The samples are sent as tablet events to the
// edit-area view of a real window (offscreen platform), which hands them to the tablet layer and
// the brush tool; the tool drains the stroke spooler, smooths and adds in-betweens, and the brush
// engine paints a round dab of radius 20 (hardness 0.8, opacity 1, method "Opacity", a dab every
// quarter radius; the dab count leaves out each stroke's first dab). The peer is libmypaint's default brush with the same radius, hardness,
// opacity and spacing painting the same points. Each side is warmed and timed in blocks of its
// own, alternating; counters are the medians in dabs per second and their ratio (aim: 2 or more).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/brush_engine_host.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/spooler.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine_scene.h"
#include "mypaint_peer.h"
#include "peer_timing.h"
#include "platform/tablet.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "tools/brush_tool.h"
#include "tools/tool_selector.h"

namespace {

using namespace Vimbo::Tessary;

constexpr int W = 2200, H = 1000;
constexpr int kStrokes = 5, kLength = 2000, kStep = 2, kRounds = 5;
constexpr double kRadius = 20.0, kHardness = 0.8, kAdvance = 0.25;

std::vector<std::vector<bench::PeerPoint>> strokes() {
    std::vector<std::vector<bench::PeerPoint>> out(kStrokes);
    for (int s = 0; s < kStrokes; ++s)
        for (int d = 0; d <= kLength; d += kStep)
            out[s].push_back({100.0 + d, 120.0 + 180.0 * s + 60.0 * std::sin(d / 150.0 + s)});
    return out;
}

// Every dab goes through the store procedure of the method once.
long g_dabs = 0;
DabStoreProc g_store = nullptr;
void counting_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state) {
    ++g_dabs;
    g_store(dab, position, dab_point, picture, state);
}

// The brush tool chooses the method's store procedure as a stroke starts; the count goes in
// after it (the first dab of a stroke, laid at the press, is not counted).
struct CountingBrushTool : Tools::CBrushTool {
    void OnMouseDown(const Document::DocEvent& event) override {
        CBrushTool::OnMouseDown(event);
        if (current_store_proc() != counting_store) {
            g_store = current_store_proc();
            install_store_proc(counting_store);
        }
    }
};

// One stroke as pen events: press, moves, release, timestamps 5 ms apart.
void send_stroke(QWidget* view, const std::vector<bench::PeerPoint>& points, uint64_t& millis) {
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    for (size_t i = 0; i < points.size(); ++i) {
        const QEvent::Type type = i == 0 ? QEvent::TabletPress : i + 1 == points.size() ? QEvent::TabletRelease : QEvent::TabletMove;
        const QPointF local(points[i].x, points[i].y);
        const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent ev(type, pen, local, view->mapToGlobal(local), 0.4 + 0.5 * ((i % 50) / 50.0), 0.0f, 0.0f, 0.0f,
                        0.0f, 0.0f, Qt::NoModifier, Qt::LeftButton, buttons);
        ev.setTimestamp(millis);
        millis += 5;
        QApplication::sendEvent(view, &ev);
    }
}

void BM_BrushToolStrokesVsMyPaint(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    initializeNSApplication(false);
    InitBrushEngine();
    bench::EngineScene scene = bench::start_engine_scene("strokes", H, W);
    canvas* doc = scene.doc;
    bench::use_round_brush(kRadius, kHardness, kAdvance);
    auto* device = new Utility::KV::THostKVTablet();
    tablet = device;
    Tools::RegisterToolFactory(Tools::kToolBrushId, [](short) -> Tools::CTool* { return new CountingBrushTool; });
    Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
    auto* window = Document::Cocoa::DocWindow::CreateDocWindow(*doc, Utility::Rect{0, 0, W + 40, H + 40});
    window->BringWindowToFront();
    Document::EditArea::SetCurrent(window->GetEditArea());
    QWidget* view = static_cast<Document::Cocoa::EditArea*>(window->GetEditArea())->view();
    QApplication::processEvents();

    // The strokes in the view's coordinates: the picture's points through the view transform.
    const auto picture_strokes = strokes();
    std::vector<std::vector<bench::PeerPoint>> view_strokes = picture_strokes;
    for (auto& stroke : view_strokes)
        for (auto& p : stroke) {
            int in[2] = {static_cast<int>(p.x * 65536), static_cast<int>(p.y * 65536)}, out[2];
            window->GetEditArea()->picture_fixed_to_window_fixed(in, out);
            p = {out[0] / 65536.0, out[1] / 65536.0};
        }
    uint64_t millis = 100000;
    long ours_dabs = 0, peer_dabs = 0;
    auto ours = [&] {
        g_dabs = 0;
        const double seconds = bench::seconds([&] {
            for (const auto& stroke : view_strokes) send_stroke(view, stroke, millis);
        });
        ours_dabs = g_dabs;
        for (int s = 0; s < kStrokes; ++s) undo(false);
        return seconds;
    };
    bench::MyPaintPeer mypaint(W, H, kRadius, kHardness, kAdvance);
    auto peer = [&] { return mypaint.paint(picture_strokes, peer_dabs); };

    for (auto _ : state) {
        ours();
        peer();
        std::vector<double> a, b;
        for (int round = 0; round < kRounds; ++round) {
            a.push_back(ours_dabs > 0 ? ours_dabs / ours() : 0.0);
            const double t = peer();
            b.push_back(t > 0 ? peer_dabs / t : 0.0);
        }
        state.counters["dabs"] = static_cast<double>(ours_dabs);
        state.counters["dabs_per_s"] = bench::median(a);
        if (bench::MyPaintPeer::available()) {
            state.counters["mypaint_dabs"] = static_cast<double>(peer_dabs);
            state.counters["mypaint_dabs_per_s"] = bench::median(b);
            state.counters["ours_vs_mypaint"] = bench::median(a) / bench::median(b);
        }
    }

    Tools::RegisterToolFactory(Tools::kToolBrushId, nullptr);
    Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
    window->Dispose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Document::EditArea::SetCurrent(nullptr);
    CSpooler::dispose();
    tablet = nullptr;
    delete device;
    clear_drawing_buffer();
    install_store_proc(nullptr);
    bench::finish_engine_scene(scene);
}
BENCHMARK(BM_BrushToolStrokesVsMyPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
