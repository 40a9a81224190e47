// Feathering the selection mask of a 4096 x 4096 document at radii 3, 50 and 181 pixels. The
// selection is a fixed pattern of filled discs and bars covering about a third of the picture;
// every pass starts from the same mask. Each radius is warmed up, then timed in blocks of its own,
// alternating with the others; the counters are the medians in megapixels per second and the
// ratios of the slowest radius to the fastest (aim: within 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/feather.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr int kBlocks = 5;
constexpr int32_t kRadii[] = {3, 50, 181};

long long plenty_of_memory() { return 16384; }

struct Fixture {
    canvas* doc = nullptr;
    std::vector<std::vector<unsigned>> mask;
    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(kSide, kSide, "", 0xFFFFFFFFu, false, false);
        canvas::main_buffer = doc;
        mask.assign(kSide, std::vector<unsigned>(kSide));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int dx = x % 512 - 256, dy = y % 512 - 256;
                const bool in = dx * dx + dy * dy < 160 * 160 || (y % 300 < 40);
                mask[y][x] = in ? 0x00FFFFFFu : 0xFFFFFFFFu;
            }
    }
    void reset() {
        for (int y = 0; y < kSide; ++y) doc->pd->pb_put(static_cast<short>(y), 0, kSide, mask[y].data());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double MegapixelsPerSecond(Fixture& f, int32_t radius) {
    f.reset();
    Rect r{0, 0, kSide, kSide};
    const auto t0 = std::chrono::steady_clock::now();
    feather_frisket_rendering(&r, radius << 16, f.doc, false, false);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return double(kSide) * kSide / 1e6 / s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FeatherRadii(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (int32_t r : kRadii) MegapixelsPerSecond(f, r);
        std::vector<std::vector<double>> runs(std::size(kRadii));
        for (int block = 0; block < kBlocks; ++block)
            for (size_t i = 0; i < std::size(kRadii); ++i) runs[i].push_back(MegapixelsPerSecond(f, kRadii[i]));
        double fastest = 0, slowest = 1e30;
        for (size_t i = 0; i < std::size(kRadii); ++i) {
            const double m = Median(runs[i]);
            state.counters["radius_" + std::to_string(kRadii[i]) + "_mpix_per_s"] = m;
            fastest = std::max(fastest, m);
            slowest = std::min(slowest, m);
        }
        state.counters["ratio_fastest_over_slowest"] = fastest / slowest;
    }
}

}  // namespace

BENCHMARK(BM_FeatherRadii)->Iterations(1)->Unit(benchmark::kMillisecond);
