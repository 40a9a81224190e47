// The step driver of the lattice watercolour flow: which tiles a step computes, their working
// set and neighbour data, the row pass over batches of locked tiles, and the end of a flow run.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "document/items.h"
#include "document/undo_entry.h"
#include "raster/tile_manager.h"
#include "wc_render.h"
#include "wc_rows.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "lbm_common.h"
#include "lbm_tile_range.h"

namespace {

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The most tiles one working set of a watercolour step locks (centre and eight neighbours).
constexpr int kWorkingSetTiles = 74;

uint32_t* tile_data(IPictureDatabase* db, int index) { return lattice_db::data(db, index); }

using lbm_common::db_of;

LatticeKernel g_kernel = LatticeKernel::Automatic;

LatticeKernel chosen_kernel() {
    if (g_kernel != LatticeKernel::Automatic) return g_kernel;
    static const LatticeKernel widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
            return LatticeKernel::Avx512;
        return __builtin_cpu_supports("avx2") ? LatticeKernel::Avx2 : LatticeKernel::Scalar;
    }();
    return widest;
}

// How many tiles one parallel region may take.
int batch_limit() { return lattice_batch_limit(kWorkingSetTiles, kMaxBatchTiles); }

}  // namespace

void set_lattice_kernel(LatticeKernel k) { g_kernel = k; }

WCRowsProc lattice_rows_proc() {
    switch (chosen_kernel()) {
        case LatticeKernel::Avx512: return wc_rows_avx512;
        case LatticeKernel::Avx2: return wc_rows_avx2;
        default: return wc_rows_scalar;
    }
}

WCRenderRow lattice_render_row_proc() {
    return chosen_kernel() == LatticeKernel::Scalar ? wc_render_row_scalar : wc_render_row_avx2;
}

namespace {

// Points a view at the resident tiles of tile k and of its neighbours (locked by the caller);
// false when one of the tile's own tiles is missing.
bool fill_view(LBM_Watercolor& e, WCTileView& v, int k, int across, int down) {
    water_color_layer* l = e.wc_layer;
    const int row_start = k / across * across;
    const uint32_t* zero = e.zero_tile;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int pos = (dy + 1) * 3 + (dx + 1);
            const bool exists = (dx == 0 || (dx > 0 ? k + 1 < row_start + across : k - 1 >= row_start)) &&
                                (dy == 0 || (dy > 0 ? k + across < across * down : k - across >= 0));
            const int nk = k + dy * across + dx;
            for (int w = 0; w < LBM_Water::kCount; ++w) {
                const uint32_t* d = exists ? tile_data(e.water[0]->handles()[w], nk) : nullptr;
                v.water[pos][w] = d ? d : zero;
            }
            const uint32_t* rb = exists ? tile_data(e.pigment[0]->pigment_rb_db, nk) : nullptr;
            const uint32_t* g = exists ? tile_data(e.pigment[0]->pigment_g_db, nk) : nullptr;
            v.rb[pos] = rb ? rb : zero;
            v.g[pos] = reinterpret_cast<const float*>(g ? g : zero);
            v.paper[pos] = exists ? tile_data(e.paper_grain_db, nk) : nullptr;
            v.flow[pos] = exists ? tile_data(e.flow_grain_db, nk) : nullptr;
        }
    // Beyond the canvas the grain is the tile's own at the same place.
    for (int pos = 0; pos < 9; ++pos) {
        if (!v.paper[pos]) v.paper[pos] = v.paper[4];
        if (!v.flow[pos]) v.flow[pos] = v.flow[4];
    }
    for (int w = 0; w < LBM_Water::kCount; ++w) v.dst_water[w] = tile_data(e.water[1]->handles()[w], k);
    v.dst_rb = tile_data(e.pigment[1]->pigment_rb_db, k);
    v.dst_g = reinterpret_cast<float*>(tile_data(e.pigment[1]->pigment_g_db, k));
    v.dep_rb = tile_data(e.pigment[2]->pigment_rb_db, k);
    v.dep_g = reinterpret_cast<float*>(tile_data(e.pigment[2]->pigment_g_db, k));
    v.sus_dye = tile_data(db_of(l->sus_dye()), k);
    v.paper_dye = tile_data(db_of(l->paper_dye()), k);
    v.sus_water = reinterpret_cast<float*>(tile_data(db_of(l->sus_water()), k));
    bool ok = v.paper[4] && v.flow[4] && v.dst_rb && v.dst_g && v.dep_rb && v.dep_g && v.sus_dye && v.paper_dye &&
              v.sus_water && v.water[4][0] != zero && v.rb[4] != zero;
    for (int w = 0; w < LBM_Water::kCount; ++w) ok = ok && v.dst_water[w];
    return ok;
}

}  // namespace

bool LBM_Watercolor::FlowWCTiles(Rect* changed, bool d2q9) {
    canvas* doc = canvas::main_buffer;
    base_undo_stack_entry* latest = doc ? doc->get_latest_active_undo() : nullptr;
    if (!latest || latest->next == latest || latest->is_group || !wc_layer) return true;
    auto* entry = static_cast<undo_stack_entry*>(latest);
    if (entry->picture != wc_layer) return true;
    const bool undo_copy = lattice_undo_copy();
    UpdateParameters();
    water_color_layer* l = wc_layer;

    const bool first = is_dry;
    if (first) {
        wet.ResetGlobalSpans();
        wet.ResetWetTileFlags();
        flow_extent = l->wet_rect;
        ResetStabilization();
        StartTime();
    } else {
        wet.SwapGlobalSpans();
        wet.ResetGlobalSpansDst();
    }
    flow_clock_start = std::clock();
    AddDryBorder(1);
    const Rect wr = l->wet_rect;
    if (changed) *changed = wr;
    flow_extent = Rect{std::min(wr.top, flow_extent.top), std::min(wr.left, flow_extent.left),
                       std::max(wr.bottom, flow_extent.bottom), std::max(wr.right, flow_extent.right)};
    Rect W{static_cast<int16_t>(wr.bottom + 1), static_cast<int16_t>(wr.right + 1), static_cast<int16_t>(wr.top - 1),
           static_cast<int16_t>(wr.left - 1)};

    const int across = tiles_per_row(), down = tile_rows();
    const int c0 = std::max(0, wr.left / kTileSide), r0 = std::max(0, wr.top / kTileSide);
    const int c1 = std::max(c0, std::min(across - 1, wr.right / kTileSide));
    const int r1 = std::max(r0, std::min(down - 1, wr.bottom / kTileSide));
    const bool restrict_spans = !first && !l->full_reflow;
    loaded_tiles.clear();

    WCStepParams p;
    p.d2q9 = d2q9;
    p.restrict_spans = restrict_spans;
    p.global_src = wet.global_spans_src;
    p.canvas_rows = l->height;
    p.weights = d2q9 ? d2q9_weights : d2q5_weights;
    p.eq_linear = eq_linear;
    p.eq_quadratic = eq_quadratic;
    p.eq_speed = eq_speed;
    p.wind_strength = wind_strength;
    std::copy(wind_factor, wind_factor + 8, p.wind_factor);
    p.relaxation = relaxation;
    p.evaporation = evaporation;
    p.absorption = absorption;
    p.absorption_limit = absorption_limit;
    p.paper_permeability = paper_permeability;
    p.granulation = granulation;
    p.fixture = fixture;
    p.pigment_weight = pigment_weight;
    p.pickup = pickup;
    p.grain_lut = grain_lut;
    p.flow_lut = flow_lut;
    p.viscosity_lut = viscosity_lut;
    p.absorption_lut = absorption_lut;
    p.pigment_weight_lut = pigment_weight_lut;
    p.pickup_lut = pickup_lut;

    // Which tiles to compute is decided from the flags the previous step left, whatever order
    // the tiles of this step are computed in.
    std::unique_ptr<uint8_t[]> wet_before(new uint8_t[kMaxLatticeTiles]);
    std::unique_ptr<uint8_t[]> touched_before(new uint8_t[kMaxLatticeTiles]);
    std::copy_n(wet.wet_tile_flags, kMaxLatticeTiles, wet_before.get());
    std::copy_n(wet.touched_tile_flags, kMaxLatticeTiles, touched_before.get());

    const int limit = batch_limit();
    std::unique_ptr<WCTileView[]> views(new WCTileView[static_cast<size_t>(limit)]);
    int batch_index[kMaxBatchTiles];
    int batched = 0;
    float max_water = -1.0f;
    const WCRowsProc rows = lattice_rows_proc();
    double mark = now_seconds();
    auto lap = [&mark](double& stage) {
        const double t = now_seconds();
        stage += t - mark;
        mark = t;
    };
    auto run_batch = [&] {
        if (batched == 0) return;
        lap(stage_seconds.load);
        max_water = std::max(max_water, rows(p, views.get(), batched));
        lap(stage_seconds.rows);
        for (int b = 0; b < batched; ++b) {
            const int k = batch_index[b];
            std::copy(views[b].spans, views[b].spans + kTileSide, wet.tile_spans);
            wet.Update(W, Rect{static_cast<int16_t>(views[b].tile_top), static_cast<int16_t>(views[b].tile_left), 0, 0}, k);
            UnlockWCFlowTiles(k);
        }
        loaded_tiles.clear();
        batched = 0;
        lap(stage_seconds.update);
    };

    for (int j = r0; j <= r1; ++j)
        for (int i = c0; i <= c1; ++i) {
            const int k = j * across + i;
            if (!DoesTileNeedProcessing(k, j * across, across, down, !restrict_spans, wet_before.get(),
                                        touched_before.get())) {
                if (k < kMaxLatticeTiles) wet.processed_tile_flags[k] = 0;
                continue;
            }
            LoadWCFlowTiles(k, i, j, entry, undo_copy);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int c = i + dx, r = j + dy;
                    if ((dx || dy) && c >= 0 && r >= 0 && c < across && r < down) LoadNeighbourTile(r * across + c, c, r);
                }
            WCTileView& v = views[batched];
            v.tile_top = j * kTileSide;
            v.tile_left = i * kTileSide;
            v.row_first = std::max<int>(wr.top, v.tile_top) - v.tile_top;
            v.row_last = std::min<int>(wr.bottom, v.tile_top + kTileSide - 1) - v.tile_top;
            v.col_first = std::max<int>(wr.left, v.tile_left) - v.tile_left;
            v.col_last = std::min<int>(wr.right, v.tile_left + kTileSide - 1) - v.tile_left;
            for (WetSpan& s : v.spans) s = WetSpan{};
            if (!fill_view(*this, v, k, across, down)) v.row_last = v.row_first - 1;  // a tile that failed to load
            batch_index[batched++] = k;
            if (batched == limit) run_batch();
        }
    run_batch();

    Swap(water[0], water[1]);
    Swap(pigment[0], pigment[1]);
    l->wet_rect = W;
    const bool stable = IsWaterStabilized(max_water);
    is_dry = false;
    if (W.right <= W.left || W.bottom <= W.top || stable) {
        is_dry = true;
        EndTime();
        if (stable)
            FinalizePigment(&flow_extent);
        else
            DryPigment(&flow_extent);
        wet.ResetTouchedTileFlags();
        l->all_dry = 1;
    }
    l->full_reflow = 0;
    lap(stage_seconds.finish);
    ++stage_seconds.steps;
    flow_time += static_cast<float>(std::clock() - flow_clock_start) / 1000000.0f;
    return is_dry;
}
