// The magic wand on a 4096 x 4096 document against flood_fill of the core over the same region.
//
// The document is a maze: walls of one colour, corridors of another with slight noise (so the
// colour set has more than one cell), the corridors one connected region covering about half
// the picture. A click into a corridor selects it:
// (a) contiguous: the seed fill search from the click, the mask written into the selection;
// (b) whole picture: every pixel tested against the colour set, the mask written likewise.
// The peer is flood_fill over the same corridors, reading a plain array of the same pixels and
// marking a bitset. Each side is warmed, then timed in blocks of its own, alternating; counters
// are medians in megapixels (of the document) per second and the ratio ours / flood_fill.
#include <benchmark/benchmark.h>

#include "peer_timing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/flood.h"
#include "document/channels.h"
#include "document/items.h"
#include "document/magic_wand.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRounds = 5;
constexpr uint32_t kWall = 0x00202020u, kCorridor = 0x00C08040u;

long long plenty_of_memory() { return 32768; }

struct Fixture {
    canvas* doc = nullptr;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> bits;

    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(kSide, kSide, "", 0xFFFFFFFFu, false, false);
        canvas::main_buffer = doc;
        update_undo_levels(1);
        pixels.resize(static_cast<size_t>(kSide) * kSide);
        uint32_t s = 7;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Walls on odd rows with a gap at alternate ends; corridors on even rows.
                const bool wall = (y & 1) && x != ((y / 2) % 2 ? 0 : kSide - 1);
                s = s * 1664525u + 1013904223u;
                pixels[static_cast<size_t>(y) * kSide + x] = 0xFF000000u | (wall ? kWall : kCorridor + ((s >> 30) & 1));
            }
        for (int y = 0; y < kSide; ++y)
            doc->pd->pb_put(static_cast<short>(y), 0, kSide, &pixels[static_cast<size_t>(y) * kSide]);
        reset_wand_internals();
        set_wand_tolerance(0);
        set_wand_color_feather(0);
        set_wand_antialias(false);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The peer's callbacks: the corridor colour in a plain array, marked in a bitset as it answers.
int peer_inside(int x, int y) {
    Fixture& f = fixture();
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return 0;
    const size_t i = static_cast<size_t>(y) * kSide + x;
    uint8_t& b = f.bits[i >> 3];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (i & 7));
    if ((b & bit) || (f.pixels[i] & 0x00FFFFFEu) != kCorridor) return 0;
    b |= bit;
    return 1;
}
void peer_span(int, int, int) {}


void click(bool contiguous) {
    Fixture& f = fixture();
    set_wand_contiguous(contiguous);
    WandEvent e;
    e.doc = f.doc;
    e.h = 0;
    e.v = 0;
    magic_wand_mouse_process(e, 0, true, 1);
    magic_wand_mouse_process(e, 0, true, 3);
}

void peer() {
    Fixture& f = fixture();
    f.bits.assign(static_cast<size_t>(kSide) * kSide / 8, 0);
    flood_fill(0, 0, peer_inside, peer_span);
    benchmark::DoNotOptimize(f.bits.data());
}

void run(benchmark::State& state, bool contiguous) {
    fixture();
    const double megapixels = double(kSide) * kSide / 1e6;
    bench::alternate(state, megapixels, kRounds, "wand", [&] { click(contiguous); }, "flood_fill", peer);
}

void BM_WandContiguousVsFloodFill(benchmark::State& state) { run(state, true); }
void BM_WandWholePictureVsFloodFill(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_WandContiguousVsFloodFill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WandWholePictureVsFloodFill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
