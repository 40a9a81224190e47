// The hover glow of an icon (monochrome, move and scale, gamma, Gaussian blur of standard
// deviation 3) on 64 x 64 and 256 x 256 icons, in icons per second, against a plain separable
// Gaussian blur of the same standard deviation: the premultiplied icon placed in an image of the
// glow's size, a horizontal pass into 16-bit fixed point and a vertical pass back to bytes, taps
// out to three standard deviations, built at the same optimisation as ours. The icon is a soft
// disc: opaque inside, alpha falling off over its last eighth, varied colour.
//
// Each side is warmed up, then timed in blocks of its own, the two alternating, so neither runs
// with the other's data in the cache; the counters are the medians of the blocks and their ratio
// (ours / plain; the aim is at least 1), in processor time of the one thread each runs on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <vector>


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

// Both sides run on one thread: their time is the thread's processor time, which holds steady
// when other programs share the machine (wall time there measures the scheduler).
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename Run>
double SecondsPerRun(Run&& run, int runs) {
    const double start = ThreadSeconds();
    for (int i = 0; i < runs; ++i) run();
    return (ThreadSeconds() - start) / runs;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The plain separable Gaussian: bytes of a premultiplied RGBA picture `in` (side x side) placed
// at `offset` in a w x h picture `out`, blurred with integer weights summing to 2^14.
class PlainSeparableBlur {
public:
    PlainSeparableBlur(int side, int w, int h, float sigma) : side(side), w(w), h(h) {
        reach = int(std::ceil(3 * sigma));
        std::vector<double> g(2 * reach + 1);
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) sum += g[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
        for (double v : g) weights.push_back(int(std::lround(v / sum * (1 << 14))));
        placed.assign(size_t(w) * h * 4, 0);
        across.assign(size_t(w) * h * 4, 0);
    }

    void Run(const uint8_t* in, uint8_t* out) {
        const int offset = (w - side) / 2;
        for (int y = 0; y < side; ++y)
            std::copy(in + size_t(y) * side * 4, in + size_t(y + 1) * side * 4,
                      placed.data() + (size_t(y + offset) * w + offset) * 4);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = placed.data() + size_t(y) * w * 4;
            uint16_t* dst = across.data() + size_t(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                int acc[4] = {0, 0, 0, 0};
                const int lo = std::max(-reach, -x), hi = std::min(reach, w - 1 - x);
                for (int i = lo; i <= hi; ++i)
                    for (int c = 0; c < 4; ++c) acc[c] += weights[i + reach] * row[(x + i) * 4 + c];
                for (int c = 0; c < 4; ++c) dst[x * 4 + c] = uint16_t((acc[c] + 32) >> 6);  // 8.8 fixed point
            }
        }
        for (int y = 0; y < h; ++y) {
            const int lo = std::max(-reach, -y), hi = std::min(reach, h - 1 - y);
            uint8_t* dst = out + size_t(y) * w * 4;
            for (int j = 0; j < w * 4; ++j) {
                int acc = 0;
                for (int i = lo; i <= hi; ++i) acc += weights[i + reach] * across[size_t(y + i) * w * 4 + j];
                dst[j] = uint8_t(std::min(255, (acc + (1 << 21)) >> 22));
            }
        }
    }

private:
    int side, w, h, reach;
    std::vector<int> weights;
    std::vector<uint8_t> placed;
    std::vector<uint16_t> across;
};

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
    std::vector<uint8_t> src(size_t(side) * side * 4), dst(size_t(outW) * outH * 4);
    for (size_t i = 0; i < size_t(side) * side; ++i) {
        const uint8_t* p = icon->rgba.data() + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) src[i * 4 + c] = uint8_t((p[c] * a + 127) / 255);
        src[i * 4 + 3] = uint8_t(a);
    }
    PlainSeparableBlur plain(side, outW, outH, kHoverGlowRadius);
    auto peer = [&] {
        plain.Run(src.data(), dst.data());
        benchmark::DoNotOptimize(dst.data());
    };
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
    state.counters["plain_icons_s"] = peerRate;
    state.counters["ratio"] = ourRate / peerRate;
    CGImageRelease(icon);
}

BENCHMARK(BM_HoverGlow)->Arg(64)->Arg(256)->ArgNames({"side"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
