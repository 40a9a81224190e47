// Strokes through the brush engine's stroke entries against libmypaint in the same run.
//
// A white 2,048 x 2,048 document; five horizontal 2,000-pixel strokes with an input event every
// 2 pixels, 2 ms apart, painted by BrushEngine_brush_first_point / next_point / draw_end with
// the computed elliptic dab ("hardness" 0.8, opacity 1, method "Opacity", a dab every half
// radius) while an undo entry is open. Dabs are counted by a store procedure wrapped around the
// method's own. Peer: libmypaint's default brush with the same radius, hardness, opacity and
// spacing (two dabs per radius) painting the same events on its fixed tiled surface, counted by
// a wrapped draw_dab, once with one atomic section per event and once with one per stroke.
// Each side is warmed up and timed in blocks of its own, the blocks alternate, and the medians
// give dabs per second and our ratio to each of the peer's modes and to its faster one.
// Arguments: radius, threads (0: all).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "document/undo.h"
#include "engine/default_host.h"
#include "engine/image_hose.h"
#include "engine/stroke.h"
#include "engine_scene.h"
#include "mypaint_peer.h"
#include "peer_timing.h"

namespace {

constexpr int kSide = 2048;
constexpr int kStrokes = 5, kLength = 2000, kStep = 2;
constexpr uint32_t kEventMillis = 2;
constexpr double kHardness = 0.8, kAdvance = 0.5;
constexpr int kRounds = 5;

int fix(double v) { return static_cast<int>(v * 65536.0); }

std::vector<std::vector<bench::PeerPoint>> strokes() {
  std::vector<std::vector<bench::PeerPoint>> out(kStrokes);
  for (int s = 0; s < kStrokes; ++s)
    for (int d = 0; d <= kLength; d += kStep) out[s].push_back({24.0 + d, 200.0 + 400.0 * s});
  return out;
}

void use_elliptic_dab(double radius) {
  DefaultHostGlobals& host = default_host_globals();
  BrushDefinition& d = host.bdef;
  d = BrushDefinition();
  d.dab_type = kDabComputedElliptic;
  d.radius = static_cast<float>(radius);
  d.min_radius_fraction = d.thinness = 1.0f;
  d.radius_log = d.squeeze_log = 1.1f;
  d.min_x_squeeze = d.max_x_squeeze = d.min_y_squeeze = d.max_y_squeeze = 1.0f;
  d.dab_opacity = d.opacity = d.grain = d.resat = 1.0f;
  d.hardness = static_cast<float>(kHardness);
  d.advance = static_cast<float>(kAdvance);
  d.min_advance = 1.0f;
  d.pen_type = 2;  // "Opacity"
  d.radius_animator = d.angle_animator = d.opacity_animator = d.grain_animator = d.depth_animator = 1;
  d.z_drawing_mask = 1;
  d.use_multicore = 1;
  host.BSR.cur_color = 0x00204080;
  host.last_dab_color = 0x00204080;
  update_transform();
  set_pen_type();
  build_brush(nullptr, nullptr);
}

// Our five strokes inside one undo entry, undone afterwards (outside the timing).
double paint_ours(canvas* doc, const std::vector<std::vector<bench::PeerPoint>>& events) {
  StrokeParams params;
  StructuredCloneParams nozzle;
  DefaultHostGlobals& host = default_host_globals();
  init_undo(doc, false, 1, nullptr);
  host.main_drawing_undo = true;
  const double t = bench::seconds([&] {
    for (const auto& stroke : events) {
      BrushSavePnt p;
      p.pressure = 0x10000;
      for (size_t i = 0; i < stroke.size(); ++i) {
        p.x = fix(stroke[i].x);
        p.y = fix(stroke[i].y);
        p.time = static_cast<uint32_t>(i) * kEventMillis;
        if (i == 0)
          BrushEngine_brush_first_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
        else
          BrushEngine_brush_next_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
      }
      BrushEngine_brush_draw_end(0);
    }
  });
  done_with_undo();
  host.main_drawing_undo = false;
  undo(false);
  return t;
}

void BM_EngineStrokes(benchmark::State& bm) {
  const double radius = static_cast<double>(bm.range(0));
  const int threads = static_cast<int>(bm.range(1));
  const int saved_threads = omp_get_max_threads();
  if (threads > 0) omp_set_num_threads(threads);
  TessaryGlobalContext context{};
  TessaryGlobalFunctions functions{};
  FillDefaultHostTables(context, functions);
  BEInit(context, functions);
  bench::EngineScene scene = bench::start_engine_scene("strokes", kSide, kSide);
  DefaultHostGlobals& host = default_host_globals();
  host.main_drawing_picture = scene.doc;
  host.main_drawing_buffer = scene.doc;
  host.main_buffer = scene.doc;
  use_elliptic_dab(radius);
  bench::DabCounter::install();

  const auto events = strokes();
  bench::MyPaintPeer peer(kSide, kSide, radius, kHardness, kAdvance, kEventMillis / 1000.0);
  long ours_dabs = 0, event_dabs = 0, stroke_dabs = 0;
  auto ours = [&] {
    bench::DabCounter::count() = 0;
    const double t = paint_ours(scene.doc, events);
    ours_dabs = bench::DabCounter::count();
    return t;
  };
  auto per_event = [&] { return peer.paint(events, event_dabs, bench::PeerAtomic::PerEvent); };
  auto per_stroke = [&] { return peer.paint(events, stroke_dabs, bench::PeerAtomic::PerStroke); };
  for (auto _ : bm) {
    ours();
    per_event();
    per_stroke();
    std::vector<double> a, b, c;
    for (int round = 0; round < kRounds; ++round) {
      a.push_back(ours());
      b.push_back(per_event());
      c.push_back(per_stroke());
    }
    const double ours_rate = ours_dabs / bench::median(a);
    bm.counters["dabs"] = static_cast<double>(ours_dabs);
    bm.counters["dabs_per_s"] = ours_rate;
    bm.counters["threads"] = omp_get_max_threads();
    if (bench::MyPaintPeer::available()) {
      const double event_rate = event_dabs / bench::median(b), stroke_rate = stroke_dabs / bench::median(c);
      bm.counters["mypaint_dabs"] = static_cast<double>(event_dabs);
      bm.counters["mypaint_event_dabs_per_s"] = event_rate;
      bm.counters["mypaint_stroke_dabs_per_s"] = stroke_rate;
      bm.counters["vs_event"] = ours_rate / event_rate;
      bm.counters["vs_stroke"] = ours_rate / stroke_rate;
      bm.counters["vs_faster"] = ours_rate / std::max(event_rate, stroke_rate);
    }
  }
  install_store_proc(nullptr);
  host.main_drawing_picture = nullptr;
  host.main_drawing_buffer = nullptr;
  host.main_buffer = nullptr;
  bench::finish_engine_scene(scene);
  omp_set_num_threads(saved_threads);
}
BENCHMARK(BM_EngineStrokes)
    ->ArgNames({"radius", "threads"})
    ->ArgsProduct({{5, 20, 60}, {1, 0}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
