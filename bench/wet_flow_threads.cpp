// Thread scaling of lattice watercolour flow (D2Q9, fully wet 2,400 x 2,400 canvas, patterned
// grain): 1, 2, 4 threads and all cores but one. For each: the speed-up over one thread and the
// fraction of the same run's all-thread copy bound (copy bandwidth on every core divided by the
// bytes one cell update moves).
#include <benchmark/benchmark.h>

#include <string>

#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSteps = 3;

void BM_FlowThreadScaling(benchmark::State& state) {
    static WetCanvas canvas;
    static CopyArrays copy;
    std::vector<int> counts{1, 2, 4, AllCores() - 1};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    counts.erase(std::remove_if(counts.begin(), counts.end(), [](int n) { return n < 1; }), counts.end());
    for (auto _ : state) {
        double one = 0.0;
        for (int threads : counts) {
            const auto [ours, peer] = Alternate([&] { canvas.Soak(); }, [&] { canvas.Flow(kSteps, true, threads); },
                                                [&] { copy.Copy(AllCores()); });
            const double updates = kSteps * WetCanvas::Cells() / ours;
            if (threads == 1) one = updates;
            const double bound = CopyArrays::Moved() / peer / CellBytes(true);
            const std::string t = "t" + std::to_string(threads);
            state.counters[t + "_updates/s"] = updates;
            state.counters[t + "_speedup"] = one > 0.0 ? updates / one : 0.0;
            state.counters[t + "_of_bound"] = updates / bound;  // aim: 0.6 or more with all threads
        }
    }
    state.SetLabel(RunConditions());
}
BENCHMARK(BM_FlowThreadScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
