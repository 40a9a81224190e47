// Projection airbrush dabs per second at radius 20 (the nozzle's height) with a spread of 0.7
// radians (a disc of about 17 pixels' radius upright), upright and tilted by 0.5 radians, laid
// at 2,000 fixed pseudo-random positions of a white 2,048 x 2,048 document: the cone section,
// the tile walk and the per-pixel compositing. Medians of seven timed blocks after a warm-up.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/pure_airbrush.h"
#include "wet_bench.h"

namespace {

using namespace wet_bench;

constexpr int kSide = 2048;
constexpr int kDabs = 2000;

struct Scene {
    canvas* doc = nullptr;
    std::vector<BrushSavePnt> at;
    CBrushGlobals globals;
    CPureAirbrush brush{kPureAirbrushType, &globals};

    Scene() {
        StartBrushEngine();
        doc = make_picture(kSide, kSide, "airbrush", 0x00FFFFFF, false, false);
        DefaultHostGlobals& host = default_host_globals();
        canvas::main_buffer = doc;
        host.main_drawing_picture = doc;
        host.main_drawing_buffer = doc;
        BrushDefinition& d = host.bdef;
        d.dab_type = kDabProjection;
        d.radius = 20.0f;
        d.spread = 0.7f;
        d.profile = 2;  // cubic
        d.opacity = 0.3f;
        host.cur_color_rgb = 0x00336699;
        brush.SetUpStroke(doc, doc, nullptr);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> position(40, kSide - 40);
        for (int i = 0; i < kDabs; ++i) {
            BrushSavePnt p;
            p.x = position(random) << 16;
            p.y = position(random) << 16;
            p.pressure = 0x10000;
            at.push_back(p);
        }
    }

    void Lay(int32_t tilt) {
        for (BrushSavePnt& p : at) {
            BrushSavePnt to = p;
            to.tilt = tilt;
            to.bearing = 0x4000;
            BrushTrackingState from_state{&p}, to_state{&to};
            brush.PaintVector(&from_state, &to_state, false, kBlendMix, false);
        }
    }
};

void BM_ProjectionDabs(benchmark::State& state) {
    static Scene scene;
    // Tilt in the engine's units: 65536 is a right angle.
    const int32_t tilt = static_cast<int32_t>(state.range(0) / 1000.0 / 1.5707964 * 65536.0);
    for (auto _ : state) {
        scene.Lay(tilt);
        std::vector<double> blocks;
        for (int i = 0; i < 7; ++i) blocks.push_back(Seconds([&] { scene.Lay(tilt); }));
        state.counters["dabs/s"] = kDabs / Median(blocks);
    }
}
// Argument: the stylus's tilt in milliradians.
BENCHMARK(BM_ProjectionDabs)->Arg(0)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
