// Wet media: clearing a wet lattice simulation of 16 megapixels, and loading and unlocking the
// simulation's tile working set over 100 wet tiles; each beside memset of the same bytes. The
// two sides are warmed up, timed in blocks of their own, alternated, and reported as medians.
#include <benchmark/benchmark.h>

#include "wet_bench.h"

namespace {

using wet_bench::Alternate;
using wet_bench::engine;

// Every database of the three lattice sets.
std::vector<IPictureDatabase*> SetDatabases(LBM_Watercolor* e) {
    std::vector<IPictureDatabase*> v;
    for (LBM_Water* w : e->water)
        for (int i = 0; i < LBM_Water::kCount; ++i) v.push_back(w->handles()[i]);
    for (LBM_Pigment* p : e->pigment)
        for (int i = 0; i < LBM_Pigment::kCount; ++i) v.push_back(p->handles()[i]);
    for (LBM_Oil* o : e->oil)
        for (int i = 0; i < LBM_Oil::kCount; ++i) v.push_back(o->handles()[i]);
    return v;
}

// Writes into every tile of every set, so that the whole simulation is wet.
void Wet(LBM_Watercolor* e) {
    for (IPictureDatabase* db : SetDatabases(e))
        for (short r = 0; r < db->tiles_down; ++r)
            for (short c = 0; c < db->tiles_across; ++c)
                if (ITile* t = db->load_tile(c, r, TileLoad::Writing(TileLoad::Pin::No))) t->data[c] = 1;
    e->is_dry = false;
}

// IsReady with clear on a fully wet 4,096 x 4,096 simulation, in tiles per second.
void BM_ClearWetSimulation(benchmark::State& state) {
    engine();
    constexpr int kSide = 4096;
    LBM_Watercolor* e = LBM_Watercolor::instance();
    e->IsReady(kSide, kSide, false);
    const auto dbs = SetDatabases(e);
    const size_t tiles = dbs.size() * dbs[0]->tiles_across * dbs[0]->tiles_down;
    std::unique_ptr<uint32_t[]> plain(new uint32_t[tiles * kTileValues]);
    std::memset(plain.get(), 1, tiles * kTileBytes);
    for (auto _ : state) {
        const auto [ours, peer] = Alternate([&] { Wet(e); }, [&] { e->IsReady(kSide, kSide, true); },
                                            [&] { std::memset(plain.get(), 0, tiles * kTileBytes); });
        state.counters["tiles/s"] = tiles / ours;
        state.counters["memset_tiles/s"] = tiles / peer;
        state.counters["vs_memset"] = peer / ours;
    }
    e->DisposeDatabases();
}
BENCHMARK(BM_ClearWetSimulation)->Iterations(1)->Unit(benchmark::kMillisecond);

// The working set of a watercolour step over 10 x 10 wet tiles: centre and neighbours loaded,
// locked and released again, in centre tiles per second.
void BM_LoadAndUnlockWorkingSet(benchmark::State& state) {
    engine();
    constexpr int kTiles = 10, kSide = kTiles * kTileSide;
    canvas* doc = make_picture(kSide, kSide, "bench", 0xFFFFFFFF, false, false);
    canvas::main_buffer = doc;
    Rect r{0, 0, kSide, kSide};
    water_color_layer* wc = water_color_layer::Create(doc, &r);
    LBM_Watercolor* e = LBM_Watercolor::instance();
    e->AssignWCLayer(wc);
    e->IsReady(kSide, kSide, false);
    Wet(e);
    auto pass = [&] {
        for (int index = 0; index < kTiles * kTiles; ++index) {
            const int column = index % kTiles, row = index / kTiles;
            e->LoadWCFlowTiles(index, column, row, nullptr, false);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int c = column + dx, rr = row + dy;
                    if ((dx || dy) && c >= 0 && rr >= 0 && c < kTiles && rr < kTiles)
                        e->LoadNeighbourTile(rr * kTiles + c, c, rr);
                }
            e->UnlockWCFlowTiles(index);
        }
    };
    // The bytes of the centre tiles' working sets (18 databases each).
    const size_t bytes = static_cast<size_t>(kTiles * kTiles) * 18 * kTileBytes;
    std::unique_ptr<uint8_t[]> plain(new uint8_t[bytes]);
    std::memset(plain.get(), 1, bytes);
    for (auto _ : state) {
        const auto [ours, peer] = Alternate([] {}, pass, [&] { std::memset(plain.get(), 0, bytes); });
        state.counters["tiles/s"] = kTiles * kTiles / ours;
        state.counters["memset_tiles/s"] = kTiles * kTiles / peer;
        state.counters["vs_memset"] = peer / ours;
    }
    e->UnlinkWCLayer(wc);
    e->DisposeDatabases();
    canvas::main_buffer = nullptr;
    dispose_picture(wc);
    dispose_picture(doc);
}
BENCHMARK(BM_LoadAndUnlockWorkingSet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
