// Single dabs through the whole store path against pixman in the same run.
//
// A white 2048 x 2048 document; a prebuilt soft round dab of radius 20 ("Cubic" profile, one
// sub-pixel shift picked) is laid at 2,000 fixed pseudo-random positions with method 2
// ("Opacity"): store procedure, tile walker, store tile procedure with the writable-tile copy,
// tile procedure and pen cover span procedure. Peer: pixman OVER of a solid colour through the
// same dab bitmap (a8) at the same positions into a 2048 x 2048 a8r8g8b8 image. Each side is
// warmed up and timed in blocks of its own, the blocks alternate, and the medians give dabs per
// second and the ratio ours / pixman.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/dab_store.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine_scene.h"
#include "peer_timing.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 2048;
constexpr int kDabs = 2000;

struct Scene : bench::EngineScene {
  std::vector<Point> at;
};

Scene start() {
  TessaryGlobalContext context{};
  TessaryGlobalFunctions functions{};
  FillDefaultHostTables(context, functions);
  BEInit(context, functions);
  Scene s;
  static_cast<bench::EngineScene&>(s) = bench::start_engine_scene("dabs", kSide, kSide);
  DefaultHostGlobals& host = default_host_globals();
  host.main_drawing_picture = s.doc;
  host.main_drawing_buffer = s.doc;
  host.main_buffer = s.doc;
  BrushDefinition& d = host.bdef;
  d.radius = 20.0f;
  d.min_radius_fraction = 1.0f;
  d.thinness = 1.0f;
  d.min_x_squeeze = d.max_x_squeeze = d.min_y_squeeze = d.max_y_squeeze = 1.0f;
  d.profile = kProfileCubic;
  d.pen_type = 2;
  d.use_multicore = 1;
  host.BSR.cur_color = 0x00C08040u;
  set_pen_type();
  build_brush(nullptr, nullptr);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, kSide - 1);
  for (int i = 0; i < kDabs; ++i) s.at.push_back(Point{static_cast<int16_t>(pos(rng)), static_cast<int16_t>(pos(rng))});
  return s;
}

void BM_DabsThroughStore(benchmark::State& bm) {
  Scene s = start();
  Handle dab = pen_at(0, 0, 0)->dabs[0];
  pen_header* header = dab_header(dab);
  BrushStateRec* st = &default_host_globals().BSR;
  auto ours = [&] {
    return bench::seconds([&] {
      for (const Point& p : s.at) {
        int position[2] = {p.h * 65536, p.v * 65536};
        pen_store(header, p, position, s.doc, st);
      }
    });
  };
#ifdef TESSARY_HAVE_PIXMAN
  std::vector<uint32_t> target(static_cast<size_t>(kSide) * kSide, 0xFFFFFFFFu);
  const int stride = (header->width + 3) & ~3;
  std::vector<uint8_t> mask_bits(static_cast<size_t>(stride) * header->height);
  for (int r = 0; r < header->height; ++r)
    std::copy_n(dab_bytes(dab) + r * header->width, header->width, mask_bits.data() + r * stride);
  pixman_color_t colour = {0xC0C0, 0x8080, 0x4040, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, header->width, header->height,
                                                  reinterpret_cast<uint32_t*>(mask_bits.data()), stride);
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4);
  auto peer = [&] {
    return bench::seconds([&] {
      for (const Point& p : s.at)
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dest, 0, 0, 0, 0, p.h - header->org_h,
                                 p.v - header->org_v, header->width, header->height);
    });
  };
#else
  auto peer = [] { return 0.0; };
#endif
  ours();
  peer();
  std::vector<double> ours_t, peer_t;
  for (auto _ : bm) {
    ours_t.push_back(ours());
    peer_t.push_back(peer());
  }
#ifdef TESSARY_HAVE_PIXMAN
  pixman_image_unref(dest);
  pixman_image_unref(mask);
  pixman_image_unref(solid);
#endif
  const double a = bench::median(ours_t), b = bench::median(peer_t);
  bm.counters["dabs_per_s"] = kDabs / a;
  if (b > 0) {
    bm.counters["pixman_dabs_per_s"] = kDabs / b;
    bm.counters["ours_vs_pixman"] = b / a;
  }
  bench::finish_engine_scene(s);
}
BENCHMARK(BM_DabsThroughStore)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
