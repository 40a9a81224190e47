// One stroke through the whole live road against libmypaint in the same run.
//
// A 2,000-pixel stroke (a gentle wave across a white 2,200 x 400 document) sampled every 2
// pixels: the samples go into the tablet layer's ring buffer, come out of the stroke spooler and
// are painted with draw_first_point / draw_next_point / draw_end, through the brush engine (round
// dab of radius 20, hardness 0.8, opacity 1, method "Opacity", a dab every quarter radius), the
// undo entry and the redraw extents with a view that only counts its redraws. Peer: libmypaint's
// default brush with the same radius, hardness, opacity and dab spacing painting the same points
// on its fixed tiled surface. Each side is warmed up and timed in blocks of its own, the blocks
// alternate, and the medians give dabs per second, the ratio ours / libmypaint and the share of
// our time spent outside the engine's entries (spooler, recording, undo and redraw bookkeeping).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/spooler.h"
#include "document/undo.h"
#include "engine/dab_store.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine/stroke.h"
#include "engine_scene.h"
#include "mypaint_peer.h"
#include "peer_timing.h"
#include "platform/tablet.h"


namespace {

using Vimbo::Tessary::Utility::KV::THostKVTablet;
using Vimbo::Tessary::Utility::KV::TSpoolerPoint;

constexpr int W = 2200, H = 400;
constexpr int kLength = 2000, kStep = 2;
constexpr double kRadius = 20.0, kHardness = 0.8, kAdvance = 0.25;

using Clock = std::chrono::steady_clock;
double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

struct Sample {
  double x, y;
};
std::vector<Sample> road() {
  std::vector<Sample> out;
  for (int d = 0; d <= kLength; d += kStep) out.push_back({100.0 + d, 200.0 + 80.0 * std::sin(d / 150.0)});
  return out;
}

// Counters and timers of one stroke.
long g_dabs = 0;
double g_engine = 0.0, g_host_in_engine = 0.0;

// The redraw extents are host work done inside the engine's entries.
void timed_update(Rect* dab, short copy, bool force) {
  const double t0 = now();
  output_point_update(dab, copy, force);
  g_host_in_engine += now() - t0;
}

// Every dab goes through the store procedure of the method once.
DabStoreProc g_store = nullptr;
void counting_store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state) {
  ++g_dabs;
  g_store(dab, position, dab_point, picture, state);
}

// The engine's entries, timed. The nozzle record is never read by round-dab strokes.
alignas(std::max_align_t) unsigned char g_nozzle[256] = {};
StrokeParams g_params;
template <class F>
void timed(F f) {
  const double t0 = now();
  f();
  g_engine += now() - t0;
}
void first(BrushSavePnt* p) {
  g_params = StrokeParams{};
  timed([&] {
    BrushEngine_brush_first_point(p, g_params, *reinterpret_cast<StructuredCloneParams*>(g_nozzle), false, 0,
                                  nullptr, 0.0, nullptr);
  });
}
void next(BrushSavePnt* p) {
  timed([&] {
    BrushEngine_brush_next_point(p, g_params, *reinterpret_cast<StructuredCloneParams*>(g_nozzle), false, 0,
                                 nullptr, 0.0, nullptr);
  });
}
void end() { timed([] { BrushEngine_brush_draw_end(0); }); }

struct Scene : bench::EngineScene {
  THostKVTablet* device = nullptr;
  std::vector<Sample> samples = road();
};

Scene start() {
  Scene s;
  TessaryGlobalContext context{};
  TessaryGlobalFunctions functions{};
  FillDefaultHostTables(context, functions);
  attach_current_brush(context);
  attach_stroke_host(context, functions);
  functions.output_point_update = timed_update;
  BEInit(context, functions);
  static_cast<bench::EngineScene&>(s) = bench::start_engine_scene("road", H, W);
  bench::use_round_brush(kRadius, kHardness, kAdvance);
  g_store = current_store_proc();
  install_store_proc(counting_store);
  LiveStrokeDoor door;
  door.brush_first_point = first;
  door.brush_next_point = next;
  door.brush_draw_end = end;
  door.draw_picture = [](canvas*, const Rect&) {};
  SetLiveStrokeDoor(door);
  s.device = new THostKVTablet();
  tablet = s.device;
  pscale = 65536;
  ppower = 146145;
  return s;
}

TSpoolerPoint pen_sample(const Sample& p, uint32_t ticks, uint8_t transition) {
  TSpoolerPoint t;
  t.x = static_cast<int>(std::lround(p.x));
  t.y = static_cast<int>(std::lround(p.y));
  t.eventTicks = ticks;
  t.flags = TSpoolerPoint::kTabletData | TSpoolerPoint::kButtonDown | TSpoolerPoint::kPressureValid;
  t.pressure = 4095;
  t.transition = transition;
  return t;
}

// One stroke from the tablet buffer to the pixels, the pen lifted after the last sample (the
// buffer holds the whole stroke); the painted tiles go back after the block.
void paint_ours(Scene& s) {
  CSpooler* spooler = CSpooler::getInstance();
  for (size_t i = 0; i < s.samples.size(); ++i)
    s.device->Push(pen_sample(s.samples[i], static_cast<uint32_t>(i), i == 0 ? 1 : 0));
  TSpoolerPoint up = pen_sample(s.samples.back(), static_cast<uint32_t>(s.samples.size()), 2);
  up.flags = TSpoolerPoint::kTabletData | TSpoolerPoint::kPressureValid;
  s.device->Push(up);
  spooler->mouseDown(Point{static_cast<int16_t>(s.samples[0].y), static_cast<int16_t>(s.samples[0].x)}, 0);
  BrushSavePnt p;
  int x, y, pressure, time, tilt, bearing, wheel, rotation;
  bool started = false;
  while (spooler->dragEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation)) {
    p.x = x;
    p.y = y;
    p.pressure = pressure;
    p.time = static_cast<uint32_t>(time);
    p.wheel = wheel;
    if (started) {
      draw_next_point(&p);
    } else {
      draw_first_point(&p);
      started = true;
    }
  }
  draw_end();
  spooler->mouseUp();
}

void BM_StrokeRoad(benchmark::State& bm) {
  Scene s = start();
  std::vector<double> ours_t, share_t;
  long ours_dabs = 0;
  auto ours = [&] {
    g_dabs = 0;
    g_engine = g_host_in_engine = 0.0;
    const double t0 = now();
    paint_ours(s);
    const double total = now() - t0;
    ours_dabs = g_dabs;
    share_t.push_back((total - g_engine + g_host_in_engine) / total);
    undo(false);
    return total;
  };
  bench::MyPaintPeer mypaint(W, H, kRadius, kHardness, kAdvance);
  std::vector<std::vector<bench::PeerPoint>> peer_strokes(1);
  for (const Sample& p : s.samples) peer_strokes[0].push_back({p.x, p.y});
  long peer_count = 0;
  auto peer = [&] { return mypaint.paint(peer_strokes, peer_count); };
  ours();
  peer();
  std::vector<double> peer_t;
  for (auto _ : bm) {
    ours_t.push_back(ours());
    peer_t.push_back(peer());
  }
  const double a = bench::median(ours_t), b = bench::median(peer_t);
  bm.counters["dabs"] = static_cast<double>(ours_dabs);
  bm.counters["dabs_per_s"] = ours_dabs / a;
  bm.counters["outside_engine_share"] = bench::median(share_t);
  if (bench::MyPaintPeer::available() && b > 0) {
    bm.counters["mypaint_dabs"] = static_cast<double>(peer_count);
    bm.counters["mypaint_dabs_per_s"] = peer_count / b;
    bm.counters["ours_vs_mypaint"] = (ours_dabs / a) / (peer_count / b);
  }
  SetLiveStrokeDoor({});
  CSpooler::dispose();
  tablet = nullptr;
  delete s.device;
  clear_drawing_buffer();
  install_store_proc(nullptr);
  bench::finish_engine_scene(s);
}
BENCHMARK(BM_StrokeRoad)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
