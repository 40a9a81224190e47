// Pen set build: a circular brush of radius 20 or 60 pixels with 16 angle steps (thinness 0.5,
// so every angle gets its own dabs), built on one thread and on all threads. Reports builds
// per second and the speed-up of all threads over one. No peer: nothing else builds these.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"

namespace {

void start_engine() {
  static bool started = [] {
    TessaryGlobalContext context{};
    TessaryGlobalFunctions functions{};
    FillDefaultHostTables(context, functions);
    BEInit(context, functions);
    return true;
  }();
  (void)started;
}

void BM_PenSetBuild(benchmark::State& bench) {
  start_engine();
  BrushDefinition& d = default_host_globals().bdef;
  d = BrushDefinition{};
  d.radius = static_cast<float>(bench.range(0));
  d.min_radius_fraction = 1.0f;
  d.radius_log = 1.1f;
  d.thinness = 0.5f;
  d.delta_angle = 1.5f;
  d.min_angle = 0.1f;  // 16 angle steps
  d.min_x_squeeze = d.max_x_squeeze = d.min_y_squeeze = d.max_y_squeeze = 1.0f;
  d.squeeze_log = 1.1f;
  d.profile = kProfileCubic;
  const int threads = bench.range(1) ? omp_get_max_threads() : 1;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : bench) {
    if (build_brush(nullptr, nullptr) != 0) bench.SkipWithError("build failed");
    benchmark::DoNotOptimize(default_host_globals().pen_vector);
  }
  omp_set_num_threads(saved);
  bench.counters["angles"] = default_host_globals().n_ang_steps;
  bench.counters["threads"] = threads;
  dispose_brush();
}
BENCHMARK(BM_PenSetBuild)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->ArgNames({"radius", "all_threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
