// Rendering 100 tiles of a fully wet watercolour layer into its colour pixels, in megapixels per
// second, beside memcpy of the same number of colour bytes.
#include <benchmark/benchmark.h>

#include "wet_bench.h"

namespace {

using namespace wet_bench;

void BM_RenderWatercolorTiles(benchmark::State& state) {
    static WetCanvas canvas;
    canvas.Soak();
    canvas.Flow(1, true, AllCores());  // deposited pigment as well as suspended
    canvas.wc->full_reflow = 1;        // every tile, not only those the last step processed
    const Rect all{0, 0, static_cast<int16_t>(WetCanvas::kSide - 1), static_cast<int16_t>(WetCanvas::kSide - 1)};
    const size_t bytes = static_cast<size_t>(WetCanvas::Cells()) * sizeof(uint32_t);
    std::unique_ptr<uint8_t[]> from(new uint8_t[bytes]), to(new uint8_t[bytes]);
    std::memset(from.get(), 1, bytes);
    std::memset(to.get(), 2, bytes);
    for (auto _ : state) {
        const auto [ours, peer] = Alternate([] {}, [&] { canvas.e->RenderWCTiles(&all); },
                                            [&] { std::memcpy(to.get(), from.get(), bytes); });
        state.counters["MP/s"] = WetCanvas::Cells() / ours / 1e6;
        state.counters["memcpy_MP/s"] = WetCanvas::Cells() / peer / 1e6;
        state.counters["vs_memcpy"] = peer / ours;
    }
}
BENCHMARK(BM_RenderWatercolorTiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
