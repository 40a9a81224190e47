// Lattice watercolour flow (D2Q9, fully wet 2,400 x 2,400 canvas, patterned grain) beside a
// plain single-precision D2Q9 BGK step of the same size: structure of arrays, streaming pulled
// and fused with the collision, 72 bytes per cell update. Reported: cell updates per second of
// each and their ratio. Argument: the thread count (1, or every core).
#include <benchmark/benchmark.h>

#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSteps = 3;

// The peer: nine population planes in and nine out, periodic edges.
class PlainBGK {
public:
    static constexpr int kSide = WetCanvas::kSide;
    static constexpr size_t kCells = static_cast<size_t>(kSide) * kSide;

    PlainBGK() {
        for (auto* set : {&src, &dst})
            for (auto& plane : *set) plane.reset(new float[kCells]);
        for (int k = 0; k < 9; ++k)
            for (size_t i = 0; i < kCells; ++i) src[k][i] = kW[k] * (1.0f + 0.01f * static_cast<float>(i % 7));
    }

    void Steps(int steps, int threads) {
        for (int s = 0; s < steps; ++s) {
            Step(threads);
            std::swap(src, dst);
        }
    }

private:
    static constexpr float kW[9] = {4.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9,
                                    1.0f / 36, 1.0f / 36, 1.0f / 36, 1.0f / 36};
    static constexpr int kCx[9] = {0, 1, 0, -1, 0, 1, -1, -1, 1};
    static constexpr int kCy[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    static constexpr float kOmega = 1.0f / 0.6f;

    std::unique_ptr<float[]> src[9], dst[9];

    void Step(int threads) {
#pragma omp parallel for schedule(dynamic, 8) num_threads(threads)
        for (int y = 0; y < kSide; ++y) Row(y);
    }

    void Row(int y) {
        const float* in[9];
        for (int k = 0; k < 9; ++k) {
            const int from_y = (y - kCy[k] + kSide) % kSide;
            in[k] = src[k].get() + static_cast<size_t>(from_y) * kSide;
        }
        float* out[9];
        for (int k = 0; k < 9; ++k) out[k] = dst[k].get() + static_cast<size_t>(y) * kSide;
        for (int x = 0; x < kSide; ++x) {
            float f[9];
            for (int k = 0; k < 9; ++k) {
                int from_x = x - kCx[k];
                from_x += from_x < 0 ? kSide : (from_x >= kSide ? -kSide : 0);
                f[k] = in[k][from_x];
            }
            float rho = 0.0f, ux = 0.0f, uy = 0.0f;
            for (int k = 0; k < 9; ++k) {
                rho += f[k];
                ux += f[k] * static_cast<float>(kCx[k]);
                uy += f[k] * static_cast<float>(kCy[k]);
            }
            const float inv = 1.0f / rho;
            ux *= inv;
            uy *= inv;
            const float uu = 1.5f * (ux * ux + uy * uy);
            for (int k = 0; k < 9; ++k) {
                const float cu = 3.0f * (static_cast<float>(kCx[k]) * ux + static_cast<float>(kCy[k]) * uy);
                const float eq = kW[k] * rho * (1.0f + cu + 0.5f * cu * cu - uu);
                out[k][x] = f[k] + kOmega * (eq - f[k]);
            }
        }
    }
};

void BM_FlowAgainstPlainBGK(benchmark::State& state) {
    const int threads = state.range(0) == 0 ? AllCores() : static_cast<int>(state.range(0));
    static WetCanvas canvas;
    static PlainBGK peer;
    for (auto _ : state) {
        const auto [ours, theirs] = Alternate([&] { canvas.Soak(); }, [&] { canvas.Flow(kSteps, true, threads); },
                                              [&] { peer.Steps(kSteps, threads); });
        const double cells = kSteps * WetCanvas::Cells();
        state.counters["cell_updates/s"] = cells / ours;
        state.counters["bgk_updates/s"] = cells / theirs;
        state.counters["vs_bgk"] = theirs / ours;  // aim: 0.8 or more
    }
}
BENCHMARK(BM_FlowAgainstPlainBGK)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
