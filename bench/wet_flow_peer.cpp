// Lattice watercolour flow (D2Q9, fully wet 2,400 x 2,400 canvas, patterned grain) beside a
// plain D2Q9 BGK step of the same size: single precision, structure of arrays, streaming pulled
// and fused with the collision, 72 bytes per cell update, built at the same optimisation and run
// at the same vector width as our lattice kernel (AVX-512, AVX2 or the x86-64 baseline, chosen by
// the same processor test). Precision differs: the peer keeps 32-bit floats per population, ours
// packs three populations into each 32-bit word as 10-bit fixed-point fields and carries pigment,
// deposit and paper grain besides. Reported: cell updates per second of each and their ratio.
// Argument: the thread count (1, or every core this process may run on).
#include <benchmark/benchmark.h>

#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSteps = 3;

constexpr float kW[9] = {4.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 36, 1.0f / 36, 1.0f / 36, 1.0f / 36};
constexpr int kCx[9] = {0, 1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kCy[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
constexpr float kOmega = 1.0f / 0.6f;

struct RowPointers {
    const float* in[9];  // the source row of each population, already shifted by its x velocity
    float* out[9];
};

// The cell update of cells [x0, x1): pulled populations, moments, equilibrium, relaxation.
__attribute__((always_inline)) inline void Cells(const RowPointers& p, int x0, int x1) {
#pragma omp simd
    for (int x = x0; x < x1; ++x) {
        float f[9];
        for (int k = 0; k < 9; ++k) f[k] = p.in[k][x];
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
            p.out[k][x] = f[k] + kOmega * (eq - f[k]);
        }
    }
}

using CellsProc = void (*)(const RowPointers&, int, int);
__attribute__((target("avx512f,avx512vl,avx512dq,avx512bw"))) void CellsAvx512(const RowPointers& p, int a, int b) {
    Cells(p, a, b);
}
__attribute__((target("avx2,fma"))) void CellsAvx2(const RowPointers& p, int a, int b) { Cells(p, a, b); }
void CellsBaseline(const RowPointers& p, int a, int b) { Cells(p, a, b); }

// The same test the lattice kernel's dispatch makes, so both run at one vector width.
std::pair<CellsProc, int> Widest() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
        return {CellsAvx512, 512};
    if (__builtin_cpu_supports("avx2")) return {CellsAvx2, 256};
    return {CellsBaseline, 128};
}

// The peer: nine population planes in and nine out, periodic edges.
class PlainBGK {
public:
    static constexpr int kSide = WetCanvas::kSide;
    static constexpr size_t kCells = static_cast<size_t>(kSide) * kSide;

    PlainBGK() {
        for (int k = 0; k < 9; ++k)
            for (int side = 0; side < 2; ++side) {
                // One spare float before and after, so a row pointer shifted by a velocity stays inside.
                storage[side][k].reset(new float[kCells + 2]);
                (side ? dst : src)[k] = storage[side][k].get() + 1;
            }
        for (int k = 0; k < 9; ++k)
            for (size_t i = 0; i < kCells; ++i) src[k][i] = kW[k] * (1.0f + 0.01f * static_cast<float>(i % 7));
    }

    void Steps(int steps, int threads) {
        for (int s = 0; s < steps; ++s) {
            Step(threads);
            std::swap(src, dst);
        }
    }

    int vector_bits() const { return widest.second; }

private:
    std::unique_ptr<float[]> storage[2][9];
    float* src[9];
    float* dst[9];
    std::pair<CellsProc, int> widest = Widest();

    void Step(int threads) {
#pragma omp parallel for schedule(dynamic, 8) num_threads(threads)
        for (int y = 0; y < kSide; ++y) Row(y);
    }

    // Interior cells in one straight run at full width; the two edge columns wrap.
    void Row(int y) {
        RowPointers p;
        for (int k = 0; k < 9; ++k) {
            const int from_y = (y - kCy[k] + kSide) % kSide;
            p.in[k] = src[k] + static_cast<size_t>(from_y) * kSide - kCx[k];
            p.out[k] = dst[k] + static_cast<size_t>(y) * kSide;
        }
        widest.first(p, 1, kSide - 1);
        for (int x : {0, kSide - 1}) {
            RowPointers e = p;
            for (int k = 0; k < 9; ++k) {
                int from_x = x - kCx[k];
                from_x += from_x < 0 ? kSide : (from_x >= kSide ? -kSide : 0);
                e.in[k] = p.in[k] + kCx[k] + from_x - x;
            }
            CellsBaseline(e, x, x + 1);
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
        state.counters["threads"] = threads;
        state.counters["vector_bits"] = peer.vector_bits();
        state.counters["cell_updates/s"] = cells / ours;
        state.counters["bgk_updates/s"] = cells / theirs;
        state.counters["vs_bgk"] = theirs / ours;  // aim: 0.5 or more on one thread
    }
    state.SetLabel(RunConditions());
}
BENCHMARK(BM_FlowAgainstPlainBGK)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
