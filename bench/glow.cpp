// The hover glow of an icon (monochrome, move and scale, gamma, Gaussian blur of standard
// deviation 3) on 64 x 64 and 256 x 256 icons, in icons per second, against pixman's separable
// Gaussian convolution of the same icon into an image of the glow's size. The icon is a soft
// disc: opaque inside, alpha falling off over its last eighth, varied colour.
//
// Each side is warmed up, then timed in blocks of its own, the two alternating, so neither runs
// with the other's data in the cache; the counters are the medians of the blocks and their ratio
// (ours / pixman; the aim is at least 0.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "platform/image_effects.h"

namespace {

CGImage* SoftDisc(int side) {
    CGImage* image = CGImageCreateRGBA(side, side);
    const double c = side / 2.0, r = side * 0.45;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = image->rgba.data() + (size_t(y) * side + x) * 4;
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const double a = std::clamp((r - d) / (r / 8), 0.0, 1.0);
            p[0] = uint8_t(x * 255 / side), p[1] = uint8_t(y * 255 / side), p[2] = 160, p[3] = uint8_t(a * 255);
        }
    return image;
}

template <typename Run>
double SecondsPerRun(Run&& run, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_HoverGlow(benchmark::State& state) {
    const int side = int(state.range(0));
    CGImage* icon = SoftDisc(side);
    CGImage* sample = CreateHoverGlowEffect(icon);
    const int outW = sample->width, outH = sample->height;
    CGImageRelease(sample);
    auto ours = [&] {
        CGImage* g = CreateHoverGlowEffect(icon);
        benchmark::DoNotOptimize(g->rgba.data());
        CGImageRelease(g);
    };
#ifdef TESSARY_HAVE_PIXMAN
    std::vector<uint32_t> src(size_t(side) * side), dst(size_t(outW) * outH);
    for (size_t i = 0; i < src.size(); ++i) {
        const uint8_t* p = icon->rgba.data() + i * 4;
        const uint32_t a = p[3];
        src[i] = a << 24 | ((p[0] * a + 127) / 255) << 16 | ((p[1] * a + 127) / 255) << 8 | ((p[2] * a + 127) / 255);
    }
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, src.data(), side * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, outW, outH, dst.data(), outW * 4);
    // pixman's Gaussian has a standard deviation of 1/sqrt(2) at scale 1.
    const double scale = kHoverGlowRadius * std::sqrt(2.0);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_GAUSSIAN, PIXMAN_KERNEL_GAUSSIAN, 0, 0);
    pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
    const int offset = (outW - side) / 2;
    auto peer = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, -offset, -offset, 0, 0, 0, 0, outW, outH);
        benchmark::DoNotOptimize(dst.data());
    };
#else
    auto peer = [] {};
#endif
    const int runs = side <= 64 ? 40 : 4, blocks = 15;
    std::vector<double> mine, theirs;
    for (auto _ : state) {
        SecondsPerRun(ours, runs);  // warm-up
        SecondsPerRun(peer, runs);
        for (int b = 0; b < blocks; ++b) {
            mine.push_back(SecondsPerRun(ours, runs));
            theirs.push_back(SecondsPerRun(peer, runs));
        }
    }
    const double ourRate = 1 / Median(mine), peerRate = 1 / Median(theirs);
    state.counters["icons_s"] = ourRate;
#ifdef TESSARY_HAVE_PIXMAN
    state.counters["pixman_icons_s"] = peerRate;
    state.counters["ratio"] = ourRate / peerRate;
    pixman_image_unref(from);
    pixman_image_unref(to);
#else
    (void)peerRate;
#endif
    CGImageRelease(icon);
}

BENCHMARK(BM_HoverGlow)->Arg(64)->Arg(256)->ArgNames({"side"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
