// Liquid-ink metaballs per second: ink plus colour (height and colour fields), radius 10 with
// smoothness 0.5, at 5,000 fixed pseudo-random positions of a 2,048 x 2,048 liquid-ink layer,
// one metaball per call as the liquid-ink airbrush lays them. Medians of seven timed blocks
// after a warm-up.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/liquid_ink.h"
#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSide = 2048;
constexpr int kMetaballs = 5000;

struct Scene {
    liquid_ink_layer ink;
    std::vector<std::pair<float, float>> at;

    Scene() {
        StartBrushEngine();
        ink.width = ink.height = kSide;
        ink.CreateInkDatabases();
        DefaultHostGlobals& host = default_host_globals();
        host.main_drawing_picture = &ink;
        host.bdef.liquid_ink_type = kInkPlusColor;
        host.bdef.volume = 0.5f;
        host.bdef.smoothness = 0.5f;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(20.0f, kSide - 20.0f);
        for (int i = 0; i < kMetaballs; ++i) at.emplace_back(position(random), position(random));
    }

    void Lay() {
        Rect touched;
        for (const auto& [x, y] : at) ink.RenderLiquidInk(x, y, 10.0f, 0x00884422, 0.8f, touched);
    }
};

void BM_LiquidInkMetaballs(benchmark::State& state) {
    static Scene scene;
    for (auto _ : state) {
        scene.Lay();
        std::vector<double> blocks;
        for (int i = 0; i < 7; ++i) blocks.push_back(Seconds([&] { scene.Lay(); }));
        state.counters["metaballs/s"] = kMetaballs / Median(blocks);
    }
}
BENCHMARK(BM_LiquidInkMetaballs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
