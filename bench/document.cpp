// View tile rasterisation of a 4096 x 4096 document with a canvas and one layer at zoom 100 %:
// every 240 x 240 tile of both is resampled into the display buffer (the canvas written, the
// layer combined in normal mode at full opacity). Reported as megapixels of the document per
// second, on one thread and on all threads (tile rows split dynamically).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

#include "document/canvas_transforms.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/view_tile.h"
#include "raster/combine.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;

long long plenty_of_memory() { return 16384; }

struct Fixture {
    canvas* doc = nullptr;
    layer* lay = nullptr;
    std::vector<const uint32_t*> canvas_tiles, layer_tiles;
    int across = 0, down = 0;
    std::vector<uint32_t> display;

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
        RIP_instance()->SetFloatCombineOpacity(0x8000);
        RIP_instance()->SetFloatCombineProc(RIP_fc_max_mask_norm);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void rasterise_tile(Fixture& f, int r, int c, uint32_t* span, bool hq) {
    static thread_local CanvasTransforms ct = [] {
        CanvasTransforms t;
        const int32_t mm[4] = {0x10000, 0, 0, 0x10000};
        t.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 0x10000, mm);
        return t;
    }();
    Rect tileRect{static_cast<int16_t>(r * 240), static_cast<int16_t>(c * 240), static_cast<int16_t>(r * 240 + 240),
                  static_cast<int16_t>(c * 240 + 240)};
    Rect valid{0, 0, static_cast<int16_t>(std::min(240, kSide - r * 240)), static_cast<int16_t>(std::min(240, kSide - c * 240))};
    Rect win{tileRect.top, tileRect.left, static_cast<int16_t>(tileRect.top + valid.bottom),
             static_cast<int16_t>(tileRect.left + valid.right)};
    const Rect dest{0, 0, static_cast<int16_t>(kSide), static_cast<int16_t>(kSide)};
    const size_t k = size_t(r) * f.across + c;
    const int32_t px = win.left << 16, py = win.top << 16;
    RasterizeTile(kRasterCanvas, ct.to_picture, win, px, py, f.canvas_tiles[k], nullptr, nullptr, nullptr,
                  tileRect, 240, valid, f.display.data(), dest, span, nullptr, nullptr, nullptr, nullptr, nullptr,
                  0x10000, hq, nullptr, nullptr, nullptr, nullptr);
    RasterizeTile(kRasterLayer, ct.to_picture, win, px, py, f.layer_tiles[k], nullptr, nullptr, nullptr,
                  tileRect, 240, valid, f.display.data(), dest, span, nullptr, nullptr, nullptr, nullptr, nullptr,
                  0x10000, hq, nullptr, nullptr, nullptr, nullptr);
}

void run(benchmark::State& state, int threads, bool hq) {
    Fixture& f = fixture();
    const int n = threads > 0 ? threads : omp_get_max_threads();
    for (auto _ : state) {
#pragma omp parallel num_threads(n)
        {
            std::vector<uint32_t> span(512);
#pragma omp for schedule(dynamic)
            for (int r = 0; r < f.down; ++r)
                for (int c = 0; c < f.across; ++c) rasterise_tile(f, r, c, span.data(), hq);
        }
        benchmark::DoNotOptimize(f.display.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["threads"] = n;
}

void BM_RasteriseNearest_1Thread(benchmark::State& s) { run(s, 1, false); }
void BM_RasteriseNearest_AllThreads(benchmark::State& s) { run(s, 0, false); }
void BM_RasteriseBilinear_1Thread(benchmark::State& s) { run(s, 1, true); }
void BM_RasteriseBilinear_AllThreads(benchmark::State& s) { run(s, 0, true); }

}  // namespace

BENCHMARK(BM_RasteriseNearest_1Thread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RasteriseNearest_AllThreads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RasteriseBilinear_1Thread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RasteriseBilinear_AllThreads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
