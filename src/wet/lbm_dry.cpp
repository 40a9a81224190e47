// The end of a flow run: fixing what is still wet into the paper dye, drying what settled,
// discarding the oil simulation, and lifting a picture's pixels into oil.
#include <omp.h>

#include <algorithm>

#include "document/items.h"
#include "document/undo_entry.h"
#include "lbm_tile_range.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "lbm_common.h"

namespace {

constexpr float kK16 = 0.0156099573f;
constexpr float kOver1023 = 0.000977517106f;
constexpr float kOver255 = 0.00392156839f;
constexpr uint32_t kCanvasOilAmount = 65534;

using lbm_common::db_of;
using lbm_common::lim;
using lbm_common::latest_active_entry;

IPictureDatabase* aux_copy(undo_stack_entry* e, int aux) {
    return e && e->saved_aux_flags[aux] && e->saved_aux[aux].valid() ? e->saved_aux[aux].get() : nullptr;
}


void zero_all(IPictureDatabase* const* h, int n, int column, int row) {
    for (int i = 0; i < n; ++i) lattice_db::zero_tile(h[i], column, row);
}

// The deposited pigment of a cell on the 0..1023 density scale.
void deposited(uint32_t rb, float g, int q[3]) {
    q[0] = lim(static_cast<int>(static_cast<float>(rb >> 16) * kK16 + 0.5f));
    q[1] = lim(static_cast<int>(g * 1023.0f + 0.5f));
    q[2] = lim(static_cast<int>(static_cast<float>(rb & kMax16) * kK16 + 0.5f));
}

}  // namespace

// ---- Pigment ----

namespace {

enum class PigmentEnd : uint8_t { Finalize, Dry };

struct PigmentTile {
    uint32_t* paper;
    const uint32_t* fresh_dye;
    const float* fresh_water;
    const uint32_t* sus_rb;
    const float* sus_g;
    const uint32_t* dep_rb;
    const float* dep_g;
    const uint32_t* rest;
};

void end_pigment_pixel(const PigmentTile& t, int e, PigmentEnd how) {
    const uint32_t D = t.paper[e];
    int q[3];
    deposited(t.dep_rb[e], t.dep_g[e], q);
    int add[3] = {q[0], q[1], q[2]};
    if (how == PigmentEnd::Finalize) {
        const float a = 2.25f * kOver1023 * static_cast<float>(t.rest[e] >> kHighShift & kMax10);
        const float m = std::min(1.0f, a);
        const uint32_t S = t.sus_rb[e], F = t.fresh_dye[e];
        const int s[3] = {lim(static_cast<int>(static_cast<float>(S >> 16) * 1.5259e-5f * 1023.0f * m + 0.5f)),
                          lim(static_cast<int>(t.sus_g[e] * 1023.0f * m + 0.5f)),
                          lim(static_cast<int>(static_cast<float>(S & kMax16) * 1.5259e-5f * 1023.0f * m + 0.5f))};
        const float f[3] = {static_cast<float>(dyePixel::red(F)), static_cast<float>(dyePixel::green(F)),
                            static_cast<float>(dyePixel::blue(F))};
        const float u = t.fresh_water[e];
        for (int x = 0; x < 3; ++x) {
            int c = s[x];
            if (u > 0.0f) {
                const float v = std::min(1.0f, u);
                c = a > 0.0f ? static_cast<int>(f[x] * std::max(0.0f, v - a)) + s[x] : static_cast<int>(f[x] * v);
            }
            add[x] += c;
        }
    }
    t.paper[e] = dyePixel::StoreLimit(static_cast<int>(dyePixel::red(D)) + add[0],
                                      static_cast<int>(dyePixel::green(D)) + add[1],
                                      static_cast<int>(dyePixel::blue(D)) + add[2]);
}

}  // namespace

// The common tile pass of FinalizePigment and DryPigment.
static void end_pigment(LBM_Watercolor& en, const Rect* rect, PigmentEnd how) {
    undo_stack_entry* entry = latest_active_entry();
    water_color_layer* l = en.wc_layer;
    if (!entry || !l) return;
    const bool undo_copy = lattice_undo_copy();
    const Rect r = lbm_common::own_rect(rect, l);
    const int across = en.tiles_per_row(), down = en.tile_rows();
    const LatticeTileRange range = lattice_tile_range(r, across, down);
    const bool lattice_copies = entry->has_wet_water && entry->has_wet_pigment;
    undo_stack_entry* lattice_entry = lattice_copies ? entry : nullptr;
    for (int j = range.r0; j <= range.r1; ++j)
        for (int i = range.c0; i <= range.c1; ++i) {
            const int k = j * across + i;
            en.LoadTile(k, i, j, db_of(l->sus_water()), aux_copy(entry, 0), undo_copy);
            en.LoadTile(k, i, j, db_of(l->paper_dye()), aux_copy(entry, 1), undo_copy);
            en.LoadTile(k, i, j, db_of(l->sus_dye()), aux_copy(entry, 2), undo_copy);
            en.water[0]->LoadTile(k, i, j, lattice_entry, lattice_copies && undo_copy);
            en.pigment[0]->LoadTile(k, i, j, true, lattice_entry, lattice_copies && undo_copy);
            en.pigment[2]->LoadTile(k, i, j, false, lattice_entry, lattice_copies && undo_copy);
            en.water[1]->LoadTile(k, i, j, nullptr, false);
            en.pigment[1]->LoadTile(k, i, j, true, nullptr, false);
            PigmentTile t{lattice_db::data(db_of(l->paper_dye()), k),
                          lattice_db::data(db_of(l->sus_dye()), k),
                          reinterpret_cast<const float*>(lattice_db::data(db_of(l->sus_water()), k)),
                          lattice_db::data(en.pigment[0]->pigment_rb_db, k),
                          reinterpret_cast<const float*>(lattice_db::data(en.pigment[0]->pigment_g_db, k)),
                          lattice_db::data(en.pigment[2]->pigment_rb_db, k),
                          reinterpret_cast<const float*>(lattice_db::data(en.pigment[2]->pigment_g_db, k)),
                          lattice_db::data(en.water[0]->flow_db_0, k)};
            const bool ok = t.paper && t.fresh_dye && t.fresh_water && t.sus_rb && t.sus_g && t.dep_rb && t.dep_g && t.rest;
            const TilePart part = tile_part(r, i, j);
            if (!ok) continue;  // a tile that could not be had is neither fixed nor zeroed
            if (!part.empty()) {
#pragma omp parallel for schedule(dynamic)
                for (int y = part.top; y <= part.bottom; ++y) {
                    const int base = (y - j * kTileSide) * kTileSide - i * kTileSide;
                    for (int x = part.left; x <= part.right; ++x) end_pigment_pixel(t, base + x, how);
                }
            }
            for (LBM_Pigment* p : en.pigment) zero_all(p->handles(), LBM_Pigment::kCount, i, j);
            for (LBM_Water* w : en.water) zero_all(w->handles(), LBM_Water::kCount, i, j);
            if (how == PigmentEnd::Finalize) {
                lattice_db::zero_tile(db_of(l->sus_water()), i, j);
                lattice_db::zero_tile(db_of(l->sus_dye()), i, j);
            }
            for (picture_database* h : {&l->sus_water(), &l->paper_dye(), &l->sus_dye()}) lattice_db::unlock_tile(db_of(*h), k);
            for (LBM_Water* w : en.water) w->UnlockTile(k);
            for (LBM_Pigment* p : en.pigment) p->UnlockTile(k);
        }
}

void LBM_Watercolor::FinalizePigment(const Rect* rect) { end_pigment(*this, rect, PigmentEnd::Finalize); }

void LBM_Watercolor::DryPigment(const Rect* rect) {
    if (rect) end_pigment(*this, rect, PigmentEnd::Dry);
}

// ---- Oil ----

void LBM_Watercolor::DryOil(const Rect* rect) {
    undo_stack_entry* entry = latest_active_entry();
    water_color_layer* l = wc_layer;
    if (!entry || !l || !rect) return;
    const bool undo_copy = lattice_undo_copy();
    const int across = tiles_per_row(), down = tile_rows();
    const LatticeTileRange range = lattice_tile_range(*rect, across, down);
    const bool lattice_copies = entry->has_wet_water && entry->has_wet_oil;
    undo_stack_entry* lattice_entry = lattice_copies ? entry : nullptr;
    for (int j = range.r0; j <= range.r1; ++j)
        for (int i = range.c0; i <= range.c1; ++i) {
            const int k = j * across + i;
            LoadTile(k, i, j, db_of(l->sus_water()), aux_copy(entry, 0), undo_copy);
            LoadTile(k, i, j, db_of(l->sus_dye()), aux_copy(entry, 2), undo_copy);
            water[0]->LoadTile(k, i, j, lattice_entry, lattice_copies && undo_copy);
            oil[0]->LoadTile(k, i, j, true, lattice_entry, lattice_copies && undo_copy);
            oil[2]->LoadTile(k, i, j, false, lattice_entry, lattice_copies && undo_copy);
            water[1]->LoadTile(k, i, j, nullptr, false);
            oil[1]->LoadTile(k, i, j, true, nullptr, false);
            for (LBM_Oil* o : {oil[0], oil[1]}) zero_all(o->handles(), LBM_Oil::kCount, i, j);
            for (LBM_Water* w : water) zero_all(w->handles(), LBM_Water::kCount, i, j);
            lattice_db::zero_tile(db_of(l->sus_water()), i, j);
            lattice_db::zero_tile(db_of(l->sus_dye()), i, j);
            zero_all(oil[2]->handles(), LBM_Oil::kCount, i, j);
            lattice_db::unlock_tile(db_of(l->sus_water()), k);
            lattice_db::unlock_tile(db_of(l->sus_dye()), k);
            for (LBM_Water* w : water) w->UnlockTile(k);
            for (LBM_Oil* o : oil) o->UnlockTile(k);
        }
}

// ---- Whole databases ----

void LBM_Watercolor::clear_sets() {
    for (LBM_Water* w : water) w->DryDatabases();
    for (LBM_Pigment* p : pigment) p->DryDatabases();
    for (LBM_Oil* o : oil) o->DryDatabases();
}

void LBM_Watercolor::clear_layer_wet(water_color_layer* layer) {
    if (!layer) return;
    DryDatabase(db_of(layer->sus_dye()));
    DryDatabase(db_of(layer->paper_dye()));
    DryDatabase(db_of(layer->sus_water()));
}

void LBM_Watercolor::DryAllDatabases() {
    if (is_dry) return;
    clear_sets();
    clear_layer_wet(wc_layer);
    is_dry = true;
}

void LBM_Watercolor::DryLBMDatabases() { clear_sets(); }

// ---- Lifting a picture into oil ----

namespace {

uint32_t to16(uint32_t byte) {
    const int v = static_cast<int>(static_cast<float>(byte) * 256.999969f + 0.5f);
    return static_cast<uint32_t>(std::clamp(v, 0, 65535));
}

}  // namespace

void LBM_Watercolor::LiftOwnerToOil(water_color_layer* layer, picture* owner, bool is_canvas) {
    if (layer != wc_layer) {
        if (oil_owner) DisposeTempWCLayer(true);
        if (!is_dry) {
            clear_sets();
            clear_layer_wet(wc_layer);
            is_dry = true;
        }
        if (layer) wc_layer = layer;
        new_oil_layer = true;
    }
    oil_mode = true;
    oil_owner = owner;
    owner_is_canvas = is_canvas;
    IPictureDatabase* pd = owner ? db_of(owner->pd) : nullptr;
    if (!pd) return;
    for (int j = 0; j < pd->tiles_down; ++j)
        for (int i = 0; i < pd->tiles_across; ++i) {
            const int k = j * pd->tiles_across + i;
            if (!LoadTile(k, i, j, pd, nullptr, false)) continue;
            oil[2]->LoadTile(k, i, j, false, nullptr, false);
            // The owner should have the canvas size; its tile grid is not trusted to match.
            const int across_oil = oil[2]->oil_ar_db ? oil[2]->oil_ar_db->tiles_across : 0;
            const int ko = j * across_oil + i;
            const uint32_t* px = lattice_db::data(pd, k);
            uint32_t* ar = i < across_oil ? lattice_db::data(oil[2]->oil_ar_db, ko) : nullptr;
            uint32_t* gb = i < across_oil ? lattice_db::data(oil[2]->oil_gb_db, ko) : nullptr;
            if (px && ar && gb) {
#pragma omp parallel for schedule(static)
                for (int y = 0; y < kTileSide; ++y)
                    for (int x = y * kTileSide; x < (y + 1) * kTileSide; ++x) {
                        const uint32_t w = px[x];
                        uint32_t amount = kCanvasOilAmount;
                        if (!is_canvas) {
                            const float opacity = std::min(0.99999f, 1.0f - static_cast<float>(w >> 24) * kOver255);
                            amount = static_cast<uint32_t>(std::clamp(static_cast<int>(opacity * 65535.0f + 0.5f), 0, 65535));
                        }
                        ar[x] = amount << 16 | to16(w >> 16 & 0xFF);
                        gb[x] = to16(w >> 8 & 0xFF) << 16 | to16(w & 0xFF);
                    }
            }
            lattice_db::unlock_tile(pd, k);
            if (i < across_oil) oil[2]->UnlockTile(ko);
        }
}
