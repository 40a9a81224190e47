// Pen cover spans against pixman in the same run.
//
// A 240 x 240 tile row block (resident, opaque canvas or half-transparent layer) is painted
// with soft round dabs of radius 20 laid on a 48-pixel grid: one span per dab row, as the
// tile procedures hand them to the span procedure. Ours: pen_opacity (scalar) and
// pen_opacity_SSE (twin). Peer: pixman OVER of a solid colour through an a8 mask holding the
// same dabs. Each side is warmed up and timed in blocks of its own, the blocks alternate, and
// the medians give megapixels (tile pixels) per second and the ratios twin / pixman and
// twin / scalar.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/items.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kTile = 240;
constexpr int kRadius = 20;
constexpr int kDab = 2 * kRadius + 1;
constexpr int kGrid = 48;
constexpr int kRepeats = 20;  // tiles painted per timed block

struct DabSpan {
  int x, y;
  const uint8_t* coverage;
};

struct Scene {
  std::vector<uint8_t> dab;       // kDab x kDab soft coverage
  std::vector<uint8_t> tile_mask; // the same dabs laid into a tile, for pixman
  std::vector<DabSpan> spans;
  std::vector<uint32_t> start, work;
  std::vector<uint32_t> pstart, pwork;  // premultiplied a8r8g8b8
};

Scene make_scene(bool layer) {
  Scene s;
  s.dab.resize(kDab * kDab);
  for (int y = 0; y < kDab; ++y)
    for (int x = 0; x < kDab; ++x) {
      double r = std::hypot(x - kRadius, y - kRadius) / (kRadius + 0.5);
      s.dab[y * kDab + x] = uint8_t(r >= 1.0 ? 0 : std::lround(255.0 * (1.0 - r * r)));
    }
  s.tile_mask.assign(kTile * kTile, 0);
  for (int oy = 0; oy + kDab <= kTile; oy += kGrid)
    for (int ox = 0; ox + kDab <= kTile; ox += kGrid)
      for (int y = 0; y < kDab; ++y) {
        s.spans.push_back({ox, oy + y, &s.dab[y * kDab]});
        std::memcpy(&s.tile_mask[(oy + y) * kTile + ox], &s.dab[y * kDab], kDab);
      }
  s.start.resize(kTile * kTile);
  s.pstart.resize(kTile * kTile);
  for (int i = 0; i < kTile * kTile; ++i) {
    uint32_t colour = (i * 2654435761u) & 0x00FFFFFFu;
    uint32_t t = layer ? 128u : 0u;
    s.start[i] = colour | t << 24;
    uint32_t a = 255 - t;
    uint32_t pre = a << 24;
    for (int sh = 0; sh <= 16; sh += 8) pre |= ((((colour >> sh) & 255) * a + 127) / 255) << sh;
    s.pstart[i] = pre;
  }
  return s;
}

void paint_tile(Scene& s, VectorProc proc, BrushStateRec* st) {
  VectorBrushMessage m;
  m.mode = MASK_NONE;
  m.count = kDab;
  m.mask = nullptr;
  for (const DabSpan& d : s.spans) {
    m.dst = s.work.data() + d.y * kTile + d.x;
    m.mask = m.dst;
    m.coverage = const_cast<uint8_t*>(d.coverage);
    m.x = static_cast<int16_t>(d.x);
    m.y = static_cast<int16_t>(d.y);
    proc(&m, st);
  }
}

using Clock = std::chrono::steady_clock;
template <class F>
double seconds(F f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

BrushStateRec* start_engine(bool layer, canvas& doc, class layer& item) {
  static BrushStateRec* state = [] {
    TessaryGlobalContext context{};
    TessaryGlobalFunctions functions{};
    FillDefaultHostTables(context, functions);
    return BEInit(context, functions);
  }();
  DefaultHostGlobals& host = default_host_globals();
  host.main_drawing_buffer = &doc;
  host.main_drawing_picture = layer ? static_cast<picture*>(&item) : &doc;
  *state = BrushStateRec{};
  state->cur_color = 0x00C08040u;
  state->alter_transparency = layer ? 1 : 0;
  return state;
}

void BM_PenCoverSpans(benchmark::State& bench) {
  bool layer = bench.range(0) != 0;
  canvas doc;
  class layer item;
  BrushStateRec* st = start_engine(layer, doc, item);
  Scene s = make_scene(layer);
  std::vector<double> scalar_t, twin_t, pixman_t;
#ifdef TESSARY_HAVE_PIXMAN
  pixman_color_t colour = {0xC0C0, 0x8080, 0x4040, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kTile, kTile,
                                                  reinterpret_cast<uint32_t*>(s.tile_mask.data()), kTile);
#endif
  auto block_ours = [&](VectorProc proc) {
    s.work = s.start;
    return seconds([&] {
      for (int r = 0; r < kRepeats; ++r) paint_tile(s, proc, st);
    });
  };
  auto block_pixman = [&] {
#ifdef TESSARY_HAVE_PIXMAN
    s.pwork = s.pstart;
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTile, kTile, s.pwork.data(), kTile * 4);
    double t = seconds([&] {
      for (int r = 0; r < kRepeats; ++r)
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, d, 0, 0, 0, 0, 0, 0, kTile, kTile);
    });
    pixman_image_unref(d);
    return t;
#else
    return 0.0;
#endif
  };
  // Warm every side once.
  block_ours(pen_opacity);
  block_ours(pen_opacity_SSE);
  block_pixman();
  for (auto _ : bench) {
    scalar_t.push_back(block_ours(pen_opacity));
    twin_t.push_back(block_ours(pen_opacity_SSE));
    pixman_t.push_back(block_pixman());
    benchmark::DoNotOptimize(s.work.data());
  }
#ifdef TESSARY_HAVE_PIXMAN
  pixman_image_unref(solid);
  pixman_image_unref(mask);
#endif
  double px = double(kTile) * kTile * kRepeats;
  double scalar = median(scalar_t), twin = median(twin_t), peer = median(pixman_t);
  bench.counters["scalar_Mpx_s"] = px / scalar / 1e6;
  bench.counters["twin_Mpx_s"] = px / twin / 1e6;
  bench.counters["twin_vs_scalar"] = scalar / twin;
  if (peer > 0.0) {
    bench.counters["pixman_Mpx_s"] = px / peer / 1e6;
    bench.counters["twin_vs_pixman"] = peer / twin;
  }
}
BENCHMARK(BM_PenCoverSpans)->Arg(0)->Arg(1)->ArgNames({"layer"})->Iterations(200)->UseRealTime();

}  // namespace
