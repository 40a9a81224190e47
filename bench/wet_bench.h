#pragma once
// What the wet-media benchmarks share: a raster engine with a fixed memory figure and a private
// swap folder, timing of our side and a peer in alternating blocks (each warmed up, medians
// reported), copy bandwidth, and a fully wet watercolour canvas.
#include <omp.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "wet/lattice_data.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"
#include "peer_timing.h"

namespace wet_bench {

inline long long InstalledMemory() { return 8192; }

struct Engine {
    std::string folder;
    Engine() {
        char templ[] = "/tmp/tessary-bench-wet-XXXXXX";
        if (mkdtemp(templ)) folder = templ;
        SetInstalledMemoryQuery(InstalledMemory);
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
    }
    ~Engine() {
        RIP_terminate();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

inline Engine& engine() {
    static Engine e;
    return e;
}

// The raster engine and the brush engine with the default host tables.
inline void StartBrushEngine() {
    static const bool started = [] {
        engine();
        TessaryGlobalContext context{};
        TessaryGlobalFunctions functions{};
        FillDefaultHostTables(context, functions);
        BEInit(context, functions);
        return true;
    }();
    (void)started;
}

inline double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median seconds of each side: one warm-up each, then `blocks` alternating blocks. `prepare`
// runs before every timed call of ours and is not timed.
inline std::pair<double, double> Alternate(const std::function<void()>& prepare, const std::function<void()>& ours,
                                           const std::function<void()>& peer, int blocks = 7) {
    prepare();
    ours();
    peer();
    std::vector<double> a, b;
    for (int i = 0; i < blocks; ++i) {
        prepare();
        a.push_back(Seconds(ours));
        b.push_back(Seconds(peer));
    }
    return {Median(a), Median(b)};
}

// Arrays well beyond every cache, copied by `threads` threads in equal parts (dynamic chunks).
struct CopyArrays {
    static constexpr size_t kBytes = size_t{320} << 20;
    std::unique_ptr<uint8_t[]> from{new uint8_t[kBytes]}, to{new uint8_t[kBytes]};
    CopyArrays() {
        std::memset(from.get(), 1, kBytes);
        std::memset(to.get(), 2, kBytes);
    }
    void Copy(int threads) {
        constexpr size_t kChunk = size_t{4} << 20;
        const long chunks = static_cast<long>(kBytes / kChunk);
#pragma omp parallel for schedule(dynamic) num_threads(threads)
        for (long i = 0; i < chunks; ++i)
            std::memcpy(to.get() + i * kChunk, from.get() + i * kChunk, kChunk);
    }
    // Bytes moved by one copy: each byte read once and written once.
    static double Moved() { return 2.0 * static_cast<double>(kBytes); }
};

// Bytes one cell update moves by the kernel's own count, for a cell that deposits: the D2Q9 form
// reads 48 and writes 28; the D2Q5 form reads and writes one water word fewer. Shown beside the
// figure measured from the tiles a step actually touched (WetCanvas::MeasureCellBytes).
inline double CellBytes(bool d2q9) { return d2q9 ? 76.0 : 68.0; }

inline int AllCores() { return bench::affinity_cores(); }
inline std::string RunConditions() { return bench::run_conditions(); }

// A grain of ridges and pits that repeats every 37 columns and 23 rows.
inline void PatternedGrain(int row, int column, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const int c = column + i;
        out[i] = static_cast<uint8_t>(128 + 60 * std::sin(c * 0.17) + 40 * std::cos(row * 0.27 + c % 37 * 0.05));
    }
}

inline BrushDefinition& Brush() {
    static BrushDefinition b;
    return b;
}

// A document with a lattice watercolour layer over the whole of it, every cell of which holds
// moving water and pigment; Soak() wets it again before each timed block.
struct WetCanvas {
    static constexpr int kSide = 2400;  // 10 x 10 tiles
    canvas* doc = nullptr;
    water_color_layer* wc = nullptr;
    LBM_Watercolor* e = LBM_Watercolor::instance();

    WetCanvas() {
        engine();
        BrushDefinition& b = Brush();
        b.dab_type = kDabCircular;
        b.pen_type = 25;
        b.diffuse_accurate = 1;
        b.relaxation = 0.6f;
        b.viscosity = 0.3f;
        b.evaporation = 0.01f;  // the water lasts through every timed step
        b.paper_absorption = 0.3f;
        b.paper_permeability = 0.4f;
        b.fixture_rate = 0.4f;
        b.pigment_weight = 0.9f;
        b.pickup_rate = 0.3f;
        b.granulation = 0.5f;
        WetHost host;
        host.current_brush = [] { return static_cast<const BrushDefinition*>(&Brush()); };
        host.substituted_brush = host.current_brush;
        host.paper_grain_row = PatternedGrain;
        host.flow_map_grain_row = PatternedGrain;
        SetWetHost(host);
        update_undo_levels(2);
        doc = make_picture(kSide, kSide, "bench", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        Rect r{0, 0, kSide, kSide};
        wc = water_color_layer::Create(doc, &r);
        insqueue(doc->children.prev, wc);
        e->AssignWCLayer(wc);
        e->IsReady(wc->width, wc->height, false);
        e->UpdateGrainData();
        // The entry of a stroke that covered the whole layer: every tile of the layer's fresh
        // water saved in it, so that every tile is rendered.
        init_floating_undo(doc, wc, false, 1, nullptr, true);
        undo_stack_entry* entry = newest_undo_entry(doc);
        IPictureDatabase* water = wc->sus_water().get();
        for (short r = 0; entry && r < water->tiles_down; ++r)
            for (short c = 0; c < water->tiles_across; ++c) touch_tile(water, c, r, true, entry->saved_aux[0].get());
    }
    ~WetCanvas() {
        e->UnlinkWCLayer(wc);
        e->DisposeDatabases();
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
    }

    static void Fill(IPictureDatabase* db, uint32_t value) {
        for (short r = 0; r < db->tiles_down; ++r)
            for (short c = 0; c < db->tiles_across; ++c)
                if (ITile* t = db->load_tile(c, r, TileLoad::Writing(TileLoad::Pin::No)))
                    std::fill(t->data, t->data + kTileValues, value);
    }

    void Soak() {
        const float f[9] = {0.3f, 0.06f, 0.04f, 0.02f, 0.01f, 0.02f, 0.01f, 0.005f, 0.01f};
        uint32_t words[3];
        write_d2q9(f, words);
        const float g = 0.3f;
        uint32_t gw;
        std::memcpy(&gw, &g, 4);
        for (int k = 0; k < LBM_Water::kCount; ++k) Fill(e->water[0]->handles()[k], words[k]);
        Fill(e->pigment[0]->pigment_rb_db, pack_word16(0.5f, 0.2f));
        Fill(e->pigment[0]->pigment_g_db, gw);
        // The layer's own fresh water and dye, and the paper's dye: present, empty.
        for (picture_database* h : {&wc->sus_water(), &wc->sus_dye(), &wc->paper_dye()}) Fill(h->get(), 0);
        e->is_dry = false;
        const int tiles = e->tiles_per_row() * e->tile_rows();
        std::fill(e->wet.wet_tile_flags, e->wet.wet_tile_flags + tiles, 1);
        std::fill(e->wet.touched_tile_flags, e->wet.touched_tile_flags + tiles, 1);
        e->wet.ResetGlobalSpans();
        wc->wet_rect = Rect{0, 0, static_cast<int16_t>(kSide - 1), static_cast<int16_t>(kSide - 1)};
        wc->all_dry = 0;
        wc->full_reflow = 1;
    }

    // `steps` flow steps on `threads` threads.
    void Flow(int steps, bool d2q9, int threads) {
        omp_set_num_threads(threads);
        Rect changed;
        for (int i = 0; i < steps; ++i) e->FlowWCTiles(&changed, d2q9);
    }

    static double Cells() { return static_cast<double>(kSide) * kSide; }

    // Every database a step may read or write: the lattice's, the grain's and the layer's.
    std::vector<IPictureDatabase*> Databases() {
        std::vector<IPictureDatabase*> dbs;
        for (LBM_Water* w : e->water)
            if (w)
                for (int k = 0; k < LBM_Water::kCount; ++k) dbs.push_back(w->handles()[k]);
        for (LBM_Pigment* p : e->pigment)
            if (p) dbs.insert(dbs.end(), {p->pigment_rb_db, p->pigment_g_db});
        dbs.insert(dbs.end(), {e->paper_grain_db, e->flow_grain_db, wc->sus_water().get(), wc->sus_dye().get(),
                               wc->paper_dye().get()});
        dbs.erase(std::remove(dbs.begin(), dbs.end(), nullptr), dbs.end());
        return dbs;
    }

    // Bytes per cell update that one step moved between memory and the processor, measured from
    // the tiles it touched: a tile whose use stamp moved was read (or fetched to be written), a
    // tile left dirty was written back. Whole tiles are counted, as the kernel sweeps them whole.
    double MeasureCellBytes(bool d2q9) {
        Soak();
        const auto dbs = Databases();
        std::vector<std::pair<ITile*, uint32_t>> before;
        for (IPictureDatabase* db : dbs)
            for (int i = 0; i < db->tiles_across * db->tiles_down; ++i)
                if (ITile* t = db->slots[i].tile) {
                    t->flags &= ~kTileDirty;
                    before.emplace_back(t, t->stamp);
                }
        Flow(1, d2q9, 1);
        double tiles = 0.0;
        for (IPictureDatabase* db : dbs)
            for (int i = 0; i < db->tiles_across * db->tiles_down; ++i)
                if (ITile* t = db->slots[i].tile) {
                    const auto was = std::find_if(before.begin(), before.end(),
                                                  [t](const auto& b) { return b.first == t; });
                    if (was == before.end() || was->second != t->stamp) tiles += 1.0;
                    if (t->flags & kTileDirty) tiles += 1.0;
                }
        return tiles * static_cast<double>(kTileBytes) / Cells();
    }
};

}  // namespace wet_bench
