// Tiled raster engine: row transfers of resident tiles against memcpy of the same bytes, the
// normal layer combine against pixman's OVER, and the memory a huge constant raster costs.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "raster/combine.h"
#include "raster/picture_database.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

long long BenchInstalledMemory() { return 8192; }

// One engine for the whole run, its swap file in a private folder removed at exit.
struct Engine {
    std::string folder;
    Engine() {
        char templ[] = "/tmp/tessary-bench-XXXXXX";
        if (mkdtemp(templ)) folder = templ;
        SetInstalledMemoryQuery(BenchInstalledMemory);
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);  // 25,675 tiles
    }
    ~Engine() {
        RIP_terminate();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Engine& engine() {
    static Engine e;
    return e;
}

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Speed of `ours` relative to `peer` (1 = as fast). The two are timed alternately, best of
// each, so that both meet the same load on a shared machine.
double RelativeSpeed(const std::function<void()>& peer, const std::function<void()>& ours, int rounds = 9) {
    double best_peer = 1e30, best_ours = 1e30;
    for (int i = 0; i < rounds; ++i) {
        best_peer = std::min(best_peer, Seconds(peer));
        best_ours = std::min(best_ours, Seconds(ours));
    }
    return best_peer / best_ours;
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGE_SIZE);
}

// 30 x 20 tiles of random values (138 MB), all resident.
constexpr int kW = 7200, kH = 4800;

IPictureDatabase* ResidentRaster() {
    static IPictureDatabase* db = [] {
        engine();
        IPictureDatabase* d = RIP_instance()->CreatePictureDatabase(kW, kH, 0xFF000000u, tile_data_pixels, 0, 0);
        std::mt19937 rng(7);
        std::vector<unsigned> row(kW);
        for (int y = 0; y < kH; ++y) {
            for (auto& v : row) v = rng();
            d->pb_put(static_cast<short>(y), 0, kW, row.data());
        }
        return d;
    }();
    return db;
}

// Whole-tile rows (240 values) of every tile, tile by tile.
void ReadAllRows(IPictureDatabase* db, unsigned* buf) {
    for (int r = 0; r < kH / 240; ++r)
        for (int c = 0; c < kW / 240; ++c)
            for (int y = r * 240; y < r * 240 + 240; ++y) db->pb_get(static_cast<short>(y), static_cast<short>(c * 240), 240, buf);
}

void WriteAllRows(IPictureDatabase* db, unsigned* buf) {
    for (int r = 0; r < kH / 240; ++r)
        for (int c = 0; c < kW / 240; ++c)
            for (int y = r * 240; y < r * 240 + 240; ++y) db->pb_put(static_cast<short>(y), static_cast<short>(c * 240), 240, buf);
}

// The peer: memcpy of the same number of 960-byte rows out of or into a buffer of the same size.
void MemcpyRows(bool write) {
    static std::vector<unsigned> big(static_cast<size_t>(kW) * kH, 1u);
    static std::vector<unsigned> buf(240, 2u);
    for (size_t i = 0; i < big.size(); i += 240) {
        if (write)
            std::memcpy(big.data() + i, buf.data(), 960);
        else
            std::memcpy(buf.data(), big.data() + i, 960);
        benchmark::DoNotOptimize(buf.data());
    }
    benchmark::ClobberMemory();
}

void BM_RowRead(benchmark::State& state) {
    IPictureDatabase* db = ResidentRaster();
    std::vector<unsigned> buf(240);
    for (auto _ : state) {
        ReadAllRows(db, buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kW) * kH * 4);
    state.counters["vs_memcpy"] = RelativeSpeed([] { MemcpyRows(false); }, [&] { ReadAllRows(db, buf.data()); });
}

void BM_RowWrite(benchmark::State& state) {
    IPictureDatabase* db = ResidentRaster();
    std::vector<unsigned> buf(240, 0x00123456u);
    for (auto _ : state) {
        WriteAllRows(db, buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kW) * kH * 4);
    state.counters["vs_memcpy"] = RelativeSpeed([] { MemcpyRows(true); }, [&] { WriteAllRows(db, buf.data()); });
}

// ---- Combine: two 4096 x 4096 layers, normal method, random transparency ----

constexpr int kSide = 4096;

struct Layers {
    std::vector<unsigned> src, dst;
    Layers() : src(static_cast<size_t>(kSide) * kSide), dst(static_cast<size_t>(kSide) * kSide) {
        std::mt19937 rng(11);
        for (auto& v : src) v = rng();
        for (auto& v : dst) v = rng() & 0x00FFFFFFu;
    }
};

Layers& layers() {
    static Layers l;
    return l;
}

void CombineRows(int threads, CombineProc proc) {
    Layers& l = layers();
    RIP_instance()->SetFloatCombineOpacity(52428);  // 80 %
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads)
    for (int y = 0; y < kSide; ++y) {
        proc(l.dst.data() + static_cast<size_t>(y) * kSide, l.src.data() + static_cast<size_t>(y) * kSide, kSide);
    }
}

void CombineBench(benchmark::State& state, CombineProc proc) {
    engine();
    layers();
    const int threads = state.range(0) == 0 ? omp_get_max_threads() : 1;
    for (auto _ : state) CombineRows(threads, proc);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide / 1e6,
                                                benchmark::Counter::kIsRate);
    state.SetLabel(threads == 1 ? "1 thread" : std::to_string(threads) + " threads");
}

void BM_CombineNormal(benchmark::State& state) { CombineBench(state, RIP_fc_opacity_mask_flat); }
// A channel-wise method on the same spans: the blend colour costs little beside the mixing.
void BM_CombineMultiply(benchmark::State& state) { CombineBench(state, RIP_fc_mul_mask_flat); }

#ifdef TESSARY_HAVE_PIXMAN
// pixman's OVER of the same sizes; rows split over threads the same way for the threaded run.
void BM_PixmanOver(benchmark::State& state) {
    static std::vector<uint32_t> src, dst;
    if (src.empty()) {
        src.resize(static_cast<size_t>(kSide) * kSide);
        dst.resize(src.size());
        std::mt19937 rng(11);
        for (auto& v : src) {
            uint32_t s = rng(), a = 255 - (s >> 24);
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            v = a << 24 | pm((s >> 16) & 0xFF) << 16 | pm((s >> 8) & 0xFF) << 8 | pm(s & 0xFF);
        }
        for (auto& v : dst) v = 0xFF000000u | (rng() & 0x00FFFFFFu);
    }
    const int threads = state.range(0) == 0 ? omp_get_max_threads() : 1;
    const int band = 64;
    for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int y0 = 0; y0 < kSide; y0 += band) {
            pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, band,
                                                         src.data() + static_cast<size_t>(y0) * kSide, kSide * 4);
            pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, band,
                                                         dst.data() + static_cast<size_t>(y0) * kSide, kSide * 4);
            pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, band);
            pixman_image_unref(s);
            pixman_image_unref(d);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide / 1e6,
                                                benchmark::Counter::kIsRate);
    state.SetLabel(threads == 1 ? "1 thread" : std::to_string(threads) + " threads");
}
BENCHMARK(BM_PixmanOver)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// ---- A 30,000 x 30,000 raster that was never written costs no tile memory ----

void BM_ConstantRasterReadBack(benchmark::State& state) {
    engine();
    std::vector<unsigned> row(30000);
    long growth = 0;
    for (auto _ : state) {
        long before = ResidentBytes();
        std::unique_ptr<IPictureDatabase> db(
            RIP_instance()->CreatePictureDatabase(30000, 30000, 0xFF000000u, tile_data_pixels, 0, 0));
        for (int y = 0; y < 30000; ++y) db->pb_get(static_cast<short>(y), 0, 30000, row.data());
        benchmark::DoNotOptimize(row.data());
        growth = ResidentBytes() - before;
    }
    state.counters["resident_growth_MB"] = static_cast<double>(growth) / 1048576.0;
    state.SetBytesProcessed(state.iterations() * 30000LL * 30000LL * 4);
}

}  // namespace

BENCHMARK(BM_RowRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombineNormal)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CombineMultiply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConstantRasterReadBack)->Iterations(1)->Unit(benchmark::kMillisecond);
