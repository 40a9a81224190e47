#include <cmath>
#include <cstdio>
#include <new>

#include "wet/lattice_switches.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"

namespace {

constexpr float kStableLevel = 0.125f;
constexpr float kStableDelta = 0.01f;

// Every database of the engine in creation order: water 1 and 2, pigment 1 to 3, oil 1 to 3,
// then the two grain databases.
template <class F>
void for_each_set(LBM_Watercolor& e, F f) {
    for (LBM_Water* w : e.water) f(w);
    for (LBM_Pigment* p : e.pigment) f(p);
    for (LBM_Oil* o : e.oil) f(o);
}

}  // namespace

LBM_Watercolor* LBM_Watercolor::instance() {
    static LBM_Watercolor engine;
    return &engine;
}

void LBM_Watercolor::build_constants() {
    const float w9[9] = {4.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 36, 1.0f / 36, 1.0f / 36, 1.0f / 36};
    const float w5[5] = {1.0f / 3, 1.0f / 6, 1.0f / 6, 1.0f / 6, 1.0f / 6};
    const int32_t x[9] = {0, 1, 0, -1, 0, 1, -1, -1, 1};
    const int32_t y[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    for (int i = 0; i < 9; ++i) {
        d2q9_weights[i] = w9[i];
        ex[i] = x[i];
        ey[i] = y[i];
    }
    for (int i = 0; i < 5; ++i) d2q5_weights[i] = w5[i];
}

LBM_Watercolor::LBM_Watercolor() {
    build_constants();
    BuildGrainLUT(0.5f);
    BuildFlowLUT();
    BuildViscosityLUT(0.18f);
    BuildAbsorptionLUT(0.25f);
    BuildPigmentWeightLUT(0.95f);
    BuildPickupLUT(0.1f);
    ComputeWindVectors();
    for (auto*& w : water) w = new LBM_Water();
    for (auto*& p : pigment) p = new LBM_Pigment();
    for (auto*& o : oil) o = new LBM_Oil();
    zero_tile = new uint32_t[kTileValues]();
}

LBM_Watercolor::~LBM_Watercolor() {
    for (auto*& w : water) delete w;
    for (auto*& p : pigment) delete p;
    for (auto*& o : oil) delete o;
    delete[] zero_tile;
}

// ---- Databases ----

bool LBM_Watercolor::CreateDatabase(IPictureDatabase*& db, int w, int h, tile_data_type type, bool load_all) {
    return lattice_db::create(db, w, h, type, load_all);
}

void LBM_Watercolor::DryDatabase(IPictureDatabase* db) { lattice_db::dry(db); }

bool LBM_Watercolor::CreateDatabases(int w, int h) {
    width = w;
    height = h;
    bool ok = true;
    for_each_set(*this, [&](auto* set) {
        if (ok) ok = set->CreateDatabases(w, h, false);
    });
    if (ok) ok = CreateDatabase(paper_grain_db, w, h, tile_data_integer, false);
    if (ok) ok = CreateDatabase(flow_grain_db, w, h, tile_data_integer, false);
    if (!ok) {
        DisposeDatabases();
        return false;
    }
    UpdateGrainData();
    return true;
}

void LBM_Watercolor::DisposeDatabases() {
    for_each_set(*this, [](auto* set) { set->DisposeDatabases(); });
    lattice_db::dispose(paper_grain_db);
    lattice_db::dispose(flow_grain_db);
    width = height = 0;
    are_created = false;
}

void LBM_Watercolor::ClearAll() {
    for_each_set(*this, [](auto* set) { set->DryDatabases(); });
    if (wc_layer) {
        DryDatabase(wc_layer->sus_dye().get());
        DryDatabase(wc_layer->paper_dye().get());
        DryDatabase(wc_layer->sus_water().get());
    }
    is_dry = true;
}

bool LBM_Watercolor::IsReady(int w, int h, bool clear) {
    if (w == width && h == height && are_created) {
        if (clear && !is_dry) ClearAll();
        return true;
    }
    if (are_created) DisposeDatabases();
    // The wet bookkeeping has room for so many rows and tiles: refuse a larger canvas.
    const long tiles = static_cast<long>((w + kTileSide - 1) / kTileSide) * ((h + kTileSide - 1) / kTileSide);
    if (w <= 0 || h <= 0 || h > kMaxLatticeRows || tiles > kMaxLatticeTiles) {
        GetWetHost().stop_alert(kMemoryAlert);
        return false;
    }
    if (CreateDatabases(w, h)) are_created = true;
    return are_created;
}

// ---- Layers and state ----

void LBM_Watercolor::AssignWCLayer(water_color_layer* layer) {
    if (layer) wc_layer = layer;
}

void LBM_Watercolor::UnlinkWCLayer(water_color_layer* layer) {
    if (layer && layer == wc_layer) wc_layer = nullptr;
}

void LBM_Watercolor::PreCreateOilLayer() {
    creating_oil_layer = true;
    GetWetHost().push_layers_filter(false);
}

void LBM_Watercolor::PostCreateOilLayer() {
    creating_oil_layer = false;
    GetWetHost().pop_layers_filter();
}

bool LBM_Watercolor::IsNewOilLayer() {
    const bool was = new_oil_layer;
    new_oil_layer = false;
    return was;
}

bool LBM_Watercolor::GetForceReflow() {
    const bool was = force_reflow;
    force_reflow = false;
    return was;
}

bool LBM_Watercolor::IsAnimating() const { return !is_dry && !lattice_paused() && !GetWetHost().stroke_tracking(); }

void LBM_Watercolor::StartTime() {
    flow_time = 0.0f;
    clock_start = std::clock();
}

void LBM_Watercolor::EndTime() {
    const double total = static_cast<double>(std::clock() - clock_start) / 1000000.0;
    std::printf("Total time %.2f -- Flow time %.2f\n", total, static_cast<double>(flow_time));
}

bool LBM_Watercolor::IsWaterStabilized(float level) {
    if (level < kStableLevel && std::fabs(level - last_water_level) < kStableDelta) return ++stable_count > 1;
    last_water_level = level;
    stable_count = 0;
    return false;
}

void LBM_Watercolor::AddDryBorder(int n) {
    if (!wc_layer) return;
    Rect& r = wc_layer->wet_rect;
    const int top = std::max(0, r.top - n), left = std::max(0, r.left - n);
    const int bottom = std::min<int>(wc_layer->height - 1, r.bottom + n);
    const int right = std::min<int>(wc_layer->width - 1, r.right + n);
    r = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
             static_cast<int16_t>(right)};
}
