// Load Selection with replace from a channel of a 4096 x 4096 document, against memcpy of the
// document's pixel bytes (what the load rewrites). Two channels: soft-edged discs (a selection as
// painted or feathered), and noise, the worst case of the outline (about one edge per pixel,
// each an edge record of the marching ants). Each side is warmed, then timed in blocks of its
// own, alternating; counters are medians in megapixels per second and the ratio ours / memcpy.
#include <benchmark/benchmark.h>

#include "peer_timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/items.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRounds = 5;

long long plenty_of_memory() { return 32768; }


// The channel value at (x, y): soft-edged discs on a grid, or noise.
uint8_t soft_discs(int x, int y, uint32_t&) {
    constexpr int kCell = 512, kRadius = 180, kEdge = 24;
    const int dx = x % kCell - kCell / 2, dy = y % kCell - kCell / 2;
    const int d = static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy));
    return static_cast<uint8_t>(std::clamp((kRadius + kEdge - d) * 255 / kEdge, 0, 255));
}
uint8_t noise(int, int, uint32_t& s) { return static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24); }

void run(benchmark::State& state, uint8_t (*value)(int, int, uint32_t&)) {
    SetInstalledMemoryQuery(plenty_of_memory);
    RIP_instance()->init();
    RIP_instance()->SetPhysicalMemoryUsage(75);
    canvas* doc = make_picture(kSide, kSide, "", 0xFFFFFFFFu, false, false);
    canvas::main_buffer = doc;
    update_undo_levels(1);
    std::string name = "Selection";
    select_mask(doc, new_mask(doc, doc, kMaskEntrySelection, name, nullptr), true);
    user_mask* m = new_user_mask(doc, doc, "Noise");
    std::string channel_name = m->name;
    mask_entry* entry = new_mask(doc, doc, kMaskEntryChannel, channel_name, m);
    std::vector<uint8_t> row(kSide);
    uint32_t s = 3;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) row[static_cast<size_t>(x)] = value(x, y, s);
        m->db->pb_put_mask_packed(static_cast<short>(y), 0, kSide, row.data());
    }
    const size_t bytes = static_cast<size_t>(kSide) * kSide * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    auto ours = [&] { load_mask_to_selection(doc, entry, kMaskReplace); };
    auto theirs = [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    };
    const double megapixels = double(kSide) * kSide / 1e6;
    bench::alternate(state, megapixels, kRounds, "load", ours, "memcpy", theirs);
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

void BM_LoadSelectionReplaceVsMemcpy(benchmark::State& state) { run(state, soft_discs); }
void BM_LoadSelectionOfNoiseVsMemcpy(benchmark::State& state) { run(state, noise); }

}  // namespace

BENCHMARK(BM_LoadSelectionReplaceVsMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSelectionOfNoiseVsMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
