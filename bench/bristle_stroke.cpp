// A camel-hair bristle stroke of about 1,000 bristles, on one thread and on all threads.
//
// A white 2048 x 2048 document; the bristle brush (radius 30, its feature size tuned so the set
// holds about 1,000 bristles, damping 0.2, a little jitter, opacity 0.8) paints a stroke of 80
// points along a gentle S-curve, each point drawing one segment per bristle through the tile
// preload, the pick-up sampling and the banded compositing. Each side is warmed up and timed in
// blocks of its own, the blocks alternate, and the medians give segments per second for one
// thread and for all threads, and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/bristle_brush.h"
#include "engine/expressions.h"
#include "engine/tile_walker.h"
#include "platform/string_table.h"
#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSide = 2048;
constexpr int kPoints = 80;
constexpr int kTargetBristles = 1000;

using Clock = std::chrono::steady_clock;

struct Scene {
  canvas* doc = nullptr;
  CBrushGlobals globals;
  std::unique_ptr<CBristleBrush> brush;
  std::vector<BrushSavePnt> points;
};

void start(Scene& s) {
  Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
  StartBrushEngine();
  s.doc = make_picture(kSide, kSide, "bristles", 0x00FFFFFF, false, false);
  DefaultHostGlobals& host = default_host_globals();
  canvas::main_buffer = s.doc;
  host.main_drawing_picture = s.doc;
  host.main_drawing_buffer = s.doc;
  host.main_buffer = s.doc;
  host.cur_color_rgb = 0x00803020;
  allocate_store_contexts();
  s.globals.Init();
  host.fBrushGlobals = &s.globals;
  BrushDefinition& d = host.bdef;
  d.dab_type = 5;
  d.radius = 30.0f;
  d.feature_size = 1.0f;
  d.min_radius_fraction = 1.0f;
  d.opacity = 0.8f;
  d.resat = 1.0f;
  d.damping = 0.2f;
  d.jitter = 0.05f;
  d.radius_animator = d.angle_animator = d.opacity_animator = d.jitter_animator = d.depth_animator = kAnimatorNone;
  host.gMulticoreEnabled = true;
  s.brush.reset(CBristleBrush::Create(0, &s.globals));
  if (!s.brush) return;
  for (int round = 0; round < 4; ++round) {  // tune the feature size towards the bristle count
    s.brush->SetUp();
    d.feature_size *= std::sqrt(static_cast<float>(s.brush->fSpeckle.bristle_count) / kTargetBristles);
  }
  s.brush->SetUp();
  for (int i = 0; i < kPoints; ++i) {
    BrushSavePnt p;
    const double t = i / static_cast<double>(kPoints - 1);
    p.x = static_cast<int32_t>((300.0 + 1400.0 * t) * 65536);
    p.y = static_cast<int32_t>((1024.0 + 300.0 * std::sin(t * 6.2831853)) * 65536);
    p.pressure = 65536;
    s.points.push_back(p);
  }
}

double paint(Scene& s, bool multicore) {
  default_host_globals().bdef.use_multicore = multicore ? 1 : 0;
  std::vector<BrushTrackingState> states(s.points.size());
  s.brush->SetUpStroke(s.doc, s.doc, nullptr);
  const auto t0 = Clock::now();
  for (size_t i = 0; i < s.points.size(); ++i) {
    states[i].point = &s.points[i];
    s.brush->PaintVector(i ? &states[i - 1] : nullptr, &states[i], i == 0, kBlendMix, false);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  CRect out;
  s.brush->EndStroke(out);
  return seconds;
}

void BM_BristleStroke(benchmark::State& bench) {
  Scene s;
  start(s);
  if (!s.brush) {
    bench.SkipWithError("the bristle pattern could not be read");
    return;
  }
  const double segments = static_cast<double>(s.brush->fSpeckle.bristle_count) * (kPoints - 1);
  paint(s, false);
  paint(s, true);
  std::vector<double> one, all;
  for (auto _ : bench) {
    one.push_back(paint(s, false));
    all.push_back(paint(s, true));
  }
  const double a = Median(one), b = Median(all);
  bench.counters["bristles"] = s.brush->fSpeckle.bristle_count;
  bench.counters["threads"] = s.brush->fThreadCount;
  bench.counters["widest_team"] = s.brush->fWidestTeam;  // of the last stroke (all threads allowed)
  bench.counters["segments_per_s_one_thread"] = segments / a;
  bench.counters["segments_per_s_all_threads"] = segments / b;
  bench.counters["all_vs_one"] = a / b;
  bench.SetLabel(RunConditions());
  s.brush.reset();
  delete s.globals.random;
  default_host_globals().fBrushGlobals = nullptr;
  dispose_picture(s.doc);
  canvas::main_buffer = nullptr;
}
BENCHMARK(BM_BristleStroke)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
