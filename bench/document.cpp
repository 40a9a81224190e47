// View tile rasterisation of a 4096 x 4096 document with a canvas and one layer: every tile of
// both is resampled into the display buffer (the canvas written, the layer combined in normal
// mode), at zoom 100 % (nearest and bilinear) and at 25 % (area-averaged reduced tiles). The view's tiles go to the
// threads through a dynamic tile queue.
//
// The thread table runs the view on 1, 2, 4 and all threads and, beside it, its peer: copying
// every tile of both pictures once on all threads (the memory copy bound). Each side is warmed,
// then timed in blocks of its own, alternating; the counters are medians in megapixels of the
// document per second, with the ratios all threads / 4 threads and all threads / copy bound.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "document/canvas_transforms.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/view_tile.h"
#include "raster/combine.h"
#include "raster/rip.h"
#include "raster/tile.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRounds = 7;

long long plenty_of_memory() { return 16384; }

struct Fixture {
    canvas* doc = nullptr;
    layer* lay = nullptr;
    std::vector<const uint32_t*> canvas_tiles, layer_tiles;
    int across = 0, down = 0;
    std::vector<uint32_t> display, copy_target;

    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(kSide, kSide, "", 0x00FFFFFF, false, false);
        lay = make_picture_scrap(kSide, kSide, 0xFF000000u, false);
        // Canvas: opaque noise; layer: random transparency over noise.
        std::vector<uint32_t> row(kSide);
        uint32_t s = 12345;
        for (int y = 0; y < kSide; ++y) {
            for (auto& p : row) p = (s = s * 1664525u + 1013904223u) & 0x00FFFFFFu;
            doc->pd->pb_put(static_cast<short>(y), 0, kSide, row.data());
            for (auto& p : row) p = (s = s * 1664525u + 1013904223u);
            lay->pd->pb_put(static_cast<short>(y), 0, kSide, row.data());
        }
        across = doc->pd->tiles_across;
        down = doc->pd->tiles_down;
        for (int r = 0; r < down; ++r)
            for (int c = 0; c < across; ++c) {
                canvas_tiles.push_back(doc->pd->load_tile(c, r, false, false, true)->data);
                layer_tiles.push_back(lay->pd->load_tile(c, r, false, false, true)->data);
            }
        display.resize(size_t(kSide) * kSide);
        copy_target.resize(2 * canvas_tiles.size() * kTileValues);
        RIP_instance()->SetFloatCombineOpacity(0x8000);
        RIP_instance()->SetFloatCombineProc(RIP_fc_max_mask_norm);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

CanvasTransforms view_at(int32_t zoom) {
    CanvasTransforms t;
    const int32_t m[4] = {0x10000, 0, 0, 0x10000};
    t.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), zoom, m);
    return t;
}

void rasterise_tile(Fixture& f, const CanvasTransforms& ct, int32_t zoom, bool hq, int r, int c, uint32_t* span) {
    const Rect tileRect{static_cast<int16_t>(r * kTileSide), static_cast<int16_t>(c * kTileSide),
                        static_cast<int16_t>(r * kTileSide + kTileSide), static_cast<int16_t>(c * kTileSide + kTileSide)};
    const Rect valid{0, 0, static_cast<int16_t>(std::min(kTileSide, kSide - r * kTileSide)),
                     static_cast<int16_t>(std::min(kTileSide, kSide - c * kTileSide))};
    Rect clipped{tileRect.top, tileRect.left, static_cast<int16_t>(tileRect.top + valid.bottom),
                 static_cast<int16_t>(tileRect.left + valid.right)};
    Rect win;
    ct.picture_rect_to_window_rect(&clipped, &win);
    const int16_t viewSide = static_cast<int16_t>(static_cast<int64_t>(kSide) * zoom >> 16);
    const Rect dest{0, 0, viewSide, viewSide};
    win.bottom = std::min(win.bottom, dest.bottom);
    win.right = std::min(win.right, dest.right);
    if (win.bottom <= win.top || win.right <= win.left) return;
    const Point wp{win.top, win.left};
    CFixedPoint2 pp;
    ct.window_point_to_picture_fixed(&wp, &pp);
    const size_t k = size_t(r) * f.across + c;
    RasterizeTile(kRasterCanvas, ct.to_picture, win, pp.x, pp.y, f.canvas_tiles[k], nullptr, nullptr, nullptr,
                  tileRect, kTileSide, valid, f.display.data(), dest, span, nullptr, nullptr, nullptr, nullptr,
                  nullptr, zoom, hq, nullptr, nullptr, nullptr, nullptr);
    RasterizeTile(kRasterLayer, ct.to_picture, win, pp.x, pp.y, f.layer_tiles[k], nullptr, nullptr, nullptr,
                  tileRect, kTileSide, valid, f.display.data(), dest, span, nullptr, nullptr, nullptr, nullptr,
                  nullptr, zoom, hq, nullptr, nullptr, nullptr, nullptr);
}

// The whole view, its tiles taken from a dynamic queue.
void rasterise_view(Fixture& f, const CanvasTransforms& ct, int32_t zoom, bool hq, int threads) {
    const int tiles = f.across * f.down;
#pragma omp parallel num_threads(threads)
    {
        std::vector<uint32_t> span(512);
#pragma omp for schedule(dynamic)
        for (int k = 0; k < tiles; ++k) rasterise_tile(f, ct, zoom, hq, k / f.across, k % f.across, span.data());
    }
    benchmark::DoNotOptimize(f.display.data());
}

// The peer: every tile of both pictures copied once.
void copy_tiles(Fixture& f, int threads) {
    const int tiles = static_cast<int>(f.canvas_tiles.size());
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int k = 0; k < tiles; ++k) {
        uint32_t* out = f.copy_target.data() + size_t(2 * k) * kTileValues;
        std::memcpy(out, f.canvas_tiles[k], kTileBytes);
        std::memcpy(out + kTileValues, f.layer_tiles[k], kTileBytes);
    }
    benchmark::DoNotOptimize(f.copy_target.data());
}

template <class F>
double seconds(F&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void thread_table(benchmark::State& state, int32_t zoom, bool hq) {
    Fixture& f = fixture();
    const CanvasTransforms ct = view_at(zoom);
    const int all = omp_get_max_threads();
    const std::vector<int> counts = {1, 2, 4, all};
    const double megapixels = double(kSide) * kSide / 1e6;
    for (auto _ : state) {
        // Warm both sides, then alternate blocks: the view at each thread count, then the copy.
        for (int n : counts) rasterise_view(f, ct, zoom, hq, n);
        copy_tiles(f, all);
        std::vector<std::vector<double>> view(counts.size());
        std::vector<double> copy;
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < counts.size(); ++i)
                view[i].push_back(megapixels / seconds([&] { rasterise_view(f, ct, zoom, hq, counts[i]); }));
            copy.push_back(megapixels / seconds([&] { copy_tiles(f, all); }));
        }
        const char* names[] = {"MP/s_1", "MP/s_2", "MP/s_4", "MP/s_all"};
        for (size_t i = 0; i < counts.size(); ++i) state.counters[names[i]] = median(view[i]);
        state.counters["copy_MP/s_all"] = median(copy);
        state.counters["all/4"] = median(view[3]) / median(view[2]);
        state.counters["all/copy"] = median(view[3]) / median(copy);
        state.counters["threads_all"] = all;
    }
}

void BM_ViewThreadTable_Zoom100_Nearest(benchmark::State& s) { thread_table(s, 0x10000, false); }
void BM_ViewThreadTable_Zoom100_Bilinear(benchmark::State& s) { thread_table(s, 0x10000, true); }
void BM_ViewThreadTable_Zoom25_Nearest(benchmark::State& s) { thread_table(s, 0x4000, false); }

}  // namespace

BENCHMARK(BM_ViewThreadTable_Zoom100_Nearest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewThreadTable_Zoom100_Bilinear)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewThreadTable_Zoom25_Nearest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
