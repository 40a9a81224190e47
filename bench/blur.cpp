// The defocus of a 4096 x 4096 32-bit picture at radius 24 pixels: four full passes and the
// blended final one (log2 24 is about 4.58, so five separable passes), in megapixels per second,
// on one thread and on every OpenMP thread. (A power-of-two radius would skip its final pass,
// which is blended by 0.) The peer is the floor set by memory: ten plain copies of the picture,
// one per sweep (each pass is a vertical and a horizontal sweep), on one thread.
#include "core/blur.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kSize = 4096;

void BM_Defocus5Passes(benchmark::State& state) {
    const int threads = int(state.range(0)) == 0 ? omp_get_max_threads() : int(state.range(0));
    std::vector<CPixel> px(size_t(kSize) * kSize);
    std::mt19937 rng(5);
    for (auto& p : px)
        p = rng();
    TKVPixelBucket b{};
    b.baseAddress = reinterpret_cast<char*>(px.data());
    b.rowBytes = kSize * 4;
    b.width = b.height = kSize;
    b.depth = b.storedDepth = 32;
    b.bytesPerPixel = 4;
    b.topDown = 1;
    b.valid = 1;
    CPicture view(&b);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        picture_ops::Defocus(view, 24 << 16);
        benchmark::DoNotOptimize(px.data());
    }
    omp_set_num_threads(saved);
    state.counters["threads"] = threads;
    state.counters["Mpx_s"] =
        benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
void BM_TenCopySweeps(benchmark::State& state) {
    std::vector<CPixel> a(size_t(kSize) * kSize, 0x12345678u), b(a.size());
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            std::memcpy(b.data(), a.data(), a.size() * sizeof(CPixel));
            std::memcpy(a.data(), b.data(), a.size() * sizeof(CPixel));
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.counters["Mpx_s"] =
        benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenCopySweeps)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_Defocus5Passes)->Arg(1)->Arg(0)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
