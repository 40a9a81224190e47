// One thread of lattice watercolour flow on a fully wet 2,400 x 2,400 canvas with patterned
// grain, against the memory-bandwidth bound of the same run: copy bandwidth on arrays far beyond
// the caches divided by the bytes one cell update moves, both measured here (the bytes from the
// tiles one step reads and writes back), and the share of each stage of the step. Argument: 1
// for D2Q9, 0 for D2Q5.
#include <benchmark/benchmark.h>

#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSteps = 3;

void BM_FlowOneThreadAgainstBandwidth(benchmark::State& state) {
    const bool d2q9 = state.range(0) != 0;
    static WetCanvas canvas;
    static CopyArrays copy;
    for (auto _ : state) {
        const double cell_bytes = canvas.MeasureCellBytes(d2q9);
        const auto [ours, peer] = Alternate([&] { canvas.Soak(); }, [&] { canvas.Flow(kSteps, d2q9, 1); },
                                            [&] { copy.Copy(1); });
        const double updates = kSteps * WetCanvas::Cells() / ours;
        const double bound = CopyArrays::Moved() / peer / cell_bytes;
        state.counters["bytes/cell"] = cell_bytes;
        state.counters["kernel_bytes/cell"] = CellBytes(d2q9);
        state.counters["cell_updates/s"] = updates;
        state.counters["copy_GB/s"] = CopyArrays::Moved() / peer / 1e9;
        state.counters["bound_updates/s"] = bound;
        state.counters["of_bound"] = updates / bound;  // aim: 0.7 or more
        // Where one thread's steps spend their time, as fractions.
        auto& st = canvas.e->stage_seconds;
        st = {};
        canvas.Soak();
        canvas.Flow(kSteps, d2q9, 1);
        const double total = st.load + st.rows + st.update + st.finish;
        if (total > 0.0) {
            state.counters["stage_load"] = st.load / total;
            state.counters["stage_rows"] = st.rows / total;
            state.counters["stage_update"] = st.update / total;
            state.counters["stage_finish"] = st.finish / total;
        }
    }
    state.SetLabel(RunConditions());
}
BENCHMARK(BM_FlowOneThreadAgainstBandwidth)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
