// Span compositing against pixman in the same run.
//
// (a) normal mode, a 2048 x 2048 source with its own transparency over a destination
//     (composite_scan32 at full opacity) against pixman OVER of a8r8g8b8;
// (b) a flat colour through an 8-bit coverage mask of soft round dabs (composite_flat_color8
//     at full opacity) against pixman OVER of a solid colour through an a8 mask.
// Our pixels carry transparency (0 opaque); pixman's carry premultiplied alpha. Inputs are
// prepared so that both blend the same colours with the same coverage. Each side is warmed, then
// timed in blocks of its own (kPerBlock composites of the whole picture, long enough to hold
// steady when other work shares the machine), alternating; each benchmark reports the medians
// of both in megapixels per second and their ratio (ours / pixman). Destinations are reset
// outside the timed blocks.
#include "core/span_composite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 2048;

enum class AlphaKind { Random, Opaque };

struct Inputs {
    std::vector<CPixel> src, dst, work;
    std::vector<uint32_t> psrc, pdst, pwork; // premultiplied a8r8g8b8 for pixman
    std::vector<uint8_t> mask;
};

Inputs make_inputs(AlphaKind kind) {
    Inputs in;
    const size_t n = size_t(kSize) * kSize;
    in.src.resize(n);
    in.dst.resize(n);
    in.psrc.resize(n);
    in.pdst.resize(n);
    std::mt19937 rng(42);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t colour = rng() & 0x00FFFFFFu;
        const uint32_t alpha = kind == AlphaKind::Opaque ? 255u : (rng() & 0xFFu);
        in.src[i] = colour | ((255u - alpha) << 24);
        uint32_t pre = alpha << 24;
        for (int sh = 0; sh <= 16; sh += 8)
            pre |= ((((colour >> sh) & 0xFFu) * alpha + 127) / 255) << sh;
        in.psrc[i] = pre;
        const uint32_t d = rng() & 0x00FFFFFFu;
        in.dst[i] = d;              // opaque destination
        in.pdst[i] = d | 0xFF000000u;
    }
    // Soft round dabs, 64 pixels across, tiled over the mask.
    in.mask.resize(n);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double dx = (x % 64) - 31.5, dy = (y % 64) - 31.5;
            const double r = std::sqrt(dx * dx + dy * dy) / 32.0;
            in.mask[size_t(y) * kSize + x] = uint8_t(r >= 1.0 ? 0 : std::lround(255.0 * (1.0 - r * r)));
        }
    return in;
}

using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

constexpr int kPerBlock = 8;
constexpr int kBlocks = 9;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Warms both sides, then kBlocks alternating blocks of kPerBlock runs each; `reset` (untimed)
// puts both destinations back before each block.
template <class Reset, class Ours, class Theirs>
void alternate(benchmark::State& state, Reset&& reset, Ours&& ours, Theirs&& theirs, bool have_peer) {
    auto block = [](auto& run) {
        return seconds([&] {
            for (int i = 0; i < kPerBlock; ++i) run();
        });
    };
    for (auto _ : state) {
        reset();
        ours();
        theirs();
        std::vector<double> a, b;
        const double mpx = double(kSize) * kSize * kPerBlock / 1e6;
        for (int i = 0; i < kBlocks; ++i) {
            reset();
            a.push_back(mpx / block(ours));
            if (have_peer) b.push_back(mpx / block(theirs));
        }
        state.counters["ours_Mpx_s"] = median(a);
        if (have_peer) {
            state.counters["pixman_Mpx_s"] = median(b);
            state.counters["ratio"] = median(a) / median(b);
        }
    }
}

#ifdef TESSARY_HAVE_PIXMAN
constexpr bool kHavePixman = true;
#else
constexpr bool kHavePixman = false;
#endif

void BM_NormalSpanVsPixmanOver(benchmark::State& state) {
    Inputs in = make_inputs(state.range(0) ? AlphaKind::Opaque : AlphaKind::Random);
    auto reset = [&] {
        in.work = in.dst;
        in.pwork = in.pdst;
    };
    reset();
    auto ours = [&] {
        for (int y = 0; y < kSize; ++y)
            composite_scan32(kCompositeNormal, 65536, in.work.data() + size_t(y) * kSize,
                             in.src.data() + size_t(y) * kSize, short(kSize));
        benchmark::DoNotOptimize(in.work.data());
    };
#ifdef TESSARY_HAVE_PIXMAN
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, in.psrc.data(), kSize * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, in.pwork.data(), kSize * 4);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::DoNotOptimize(in.pwork.data());
    };
#else
    auto theirs = [] {};
#endif
    alternate(state, reset, ours, theirs, kHavePixman);
#ifdef TESSARY_HAVE_PIXMAN
    pixman_image_unref(s);
    pixman_image_unref(d);
#endif
}
BENCHMARK(BM_NormalSpanVsPixmanOver)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"opaque"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FlatColorMaskVsPixmanSolidA8(benchmark::State& state) {
    Inputs in = make_inputs(AlphaKind::Opaque);
    const uint32_t colour = 0x00C08040u;
    auto reset = [&] {
        in.work = in.dst;
        in.pwork = in.pdst;
    };
    reset();
    auto ours = [&] {
        for (int y = 0; y < kSize; ++y)
            composite_flat_color8(kCompositeNormal, 65536, in.work.data() + size_t(y) * kSize, colour,
                                  in.mask.data() + size_t(y) * kSize, short(kSize));
        benchmark::DoNotOptimize(in.work.data());
    };
#ifdef TESSARY_HAVE_PIXMAN
    pixman_color_t c = {uint16_t(0xC0C0), uint16_t(0x8080), uint16_t(0x4040), 0xFFFF};
    pixman_image_t* s = pixman_image_create_solid_fill(&c);
    pixman_image_t* m =
        pixman_image_create_bits(PIXMAN_a8, kSize, kSize, reinterpret_cast<uint32_t*>(in.mask.data()), kSize);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, in.pwork.data(), kSize * 4);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::DoNotOptimize(in.pwork.data());
    };
#else
    auto theirs = [] {};
#endif
    alternate(state, reset, ours, theirs, kHavePixman);
#ifdef TESSARY_HAVE_PIXMAN
    pixman_image_unref(s);
    pixman_image_unref(m);
    pixman_image_unref(d);
#endif
}
BENCHMARK(BM_FlatColorMaskVsPixmanSolidA8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scalar forms alone, for comparison with the vectorised twins.
void BM_NormalSpanScalar(benchmark::State& state) {
    Inputs in = make_inputs(AlphaKind::Random);
    span_composite_reference::allow_vectorised(false);
    for (auto _ : state) {
        for (int y = 0; y < kSize; ++y)
            composite_scan32(kCompositeNormal, 65536, in.dst.data() + size_t(y) * kSize,
                             in.src.data() + size_t(y) * kSize, short(kSize));
        benchmark::DoNotOptimize(in.dst.data());
    }
    span_composite_reference::allow_vectorised(true);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}
BENCHMARK(BM_NormalSpanScalar)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
