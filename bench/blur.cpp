// The defocus of a 4096 x 4096 32-bit picture at radius 24 pixels: four full passes and the
// blended final one (log2 24 is about 4.58, so five separable passes), in megapixels per second,
// on one thread and on every thread this process may run on, against two peers in the same run:
// - a plain separable Gaussian blur of the same spread (the standard deviation of the defocus's
//   own passes, taps out to three deviations, 16-bit integer weights, bytes per channel), on as
//   many threads, rows shared among them: what the defocus must at least match;
// - the floor set by memory: ten plain copies of the picture, one per sweep (each pass is a
//   vertical and a horizontal sweep), on one thread.
// Ours and the Gaussian are warmed, then timed in blocks of their own, alternating; medians.
// (A power-of-two radius would skip its final pass, which is blended by 0.)
#include "core/blur.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "peer_timing.h"

namespace {

constexpr int kSize = 4096;
constexpr int kRadius = 24;

// The standard deviation of the defocus at `radius`: each (1, 2, 1) / 4 pass at spacing k adds a
// variance of k^2 / 2; the final pass, blended by f, adds about f k^2 / 2.
double DefocusDeviation(int radius) {
    const double passes = std::log2(double(radius));
    const int full = int(passes);
    double variance = 0.0;
    for (int i = 0; i < full; ++i) variance += 0.5 * double(1 << i) * double(1 << i);
    variance += (passes - full) * 0.5 * double(1 << full) * double(1 << full);
    return std::sqrt(variance);
}

// A plain separable Gaussian over bytes: rows into a 16-bit buffer, then columns back.
class PlainGaussian {
public:
    explicit PlainGaussian(double sigma) {
        reach = int(std::ceil(3 * sigma));
        std::vector<double> g(2 * reach + 1);
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) sum += g[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
        for (double v : g) weights.push_back(int(std::lround(v / sum * (1 << 14))));
        across.resize(size_t(kSize) * kSize * 4);
    }

    void Run(uint8_t* px, int threads) {
        const int n = kSize * 4;
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads)
        for (int y = 0; y < kSize; ++y) {
            const uint8_t* row = px + size_t(y) * n;
            uint16_t* out = across.data() + size_t(y) * n;
            for (int x = 0; x < kSize; ++x) {
                int acc[4] = {0, 0, 0, 0};
                const int lo = std::max(-reach, -x), hi = std::min(reach, kSize - 1 - x);
                for (int i = lo; i <= hi; ++i)
                    for (int c = 0; c < 4; ++c) acc[c] += weights[i + reach] * row[(x + i) * 4 + c];
                for (int c = 0; c < 4; ++c) out[x * 4 + c] = uint16_t((acc[c] + 32) >> 6);
            }
        }
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads)
        for (int y = 0; y < kSize; ++y) {
            const int lo = std::max(-reach, -y), hi = std::min(reach, kSize - 1 - y);
            std::vector<int> acc(n, 0);
            for (int i = lo; i <= hi; ++i) {
                const int w = weights[i + reach];
                const uint16_t* in = across.data() + size_t(y + i) * n;
                for (int j = 0; j < n; ++j) acc[j] += w * in[j];
            }
            uint8_t* out = px + size_t(y) * n;
            for (int j = 0; j < n; ++j) out[j] = uint8_t(std::min(255, (acc[j] + (1 << 21)) >> 22));
        }
    }

    int taps() const { return 2 * reach + 1; }

private:
    int reach = 0;
    std::vector<int> weights;
    std::vector<uint16_t> across;
};

void BM_Defocus5Passes(benchmark::State& state) {
    const int threads = int(state.range(0)) == 0 ? bench::affinity_cores() : int(state.range(0));
    std::vector<CPixel> px(size_t(kSize) * kSize);
    std::mt19937 rng(5);
    for (auto& p : px)
        p = rng();
    std::vector<CPixel> plain = px;
    TKVPixelBucket b{};
    b.baseAddress = reinterpret_cast<char*>(px.data());
    b.rowBytes = kSize * 4;
    b.width = b.height = kSize;
    b.depth = b.storedDepth = 32;
    b.bytesPerPixel = 4;
    b.topDown = 1;
    b.valid = 1;
    CPicture view(&b);
    PlainGaussian gaussian(DefocusDeviation(kRadius));
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    auto ours = [&] {
        picture_ops::Defocus(view, kRadius << 16);
        benchmark::DoNotOptimize(px.data());
    };
    auto theirs = [&] {
        gaussian.Run(reinterpret_cast<uint8_t*>(plain.data()), threads);
        benchmark::DoNotOptimize(plain.data());
    };
    bench::alternate(state, double(kSize) * kSize / 1e6, 3, "defocus", ours, "plain_gaussian", theirs);
    omp_set_num_threads(saved);
    state.counters["threads"] = threads;
    state.counters["gaussian_taps"] = gaussian.taps();
    state.SetLabel(bench::run_conditions());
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

BENCHMARK(BM_Defocus5Passes)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"threads"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
