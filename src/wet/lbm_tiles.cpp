// The simulation's tile working set: which tiles of which databases are made resident, locked
// against recycling and copied into the open undo entry before a tile is computed, rendered or
// dried, and which tiles of the wet area a step computes.
#include "document/items.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"
#include "lbm_common.h"

namespace {

constexpr int kLayerCopies = 4;

// The entry's copies of the layer's colour, suspended water, paper dye and suspended dye.
IPictureDatabase* layer_copy(undo_stack_entry* e, int i) {
    if (!e) return nullptr;
    if (i == 0) return e->undo_tiles.valid() ? e->undo_tiles.get() : nullptr;
    // saved_aux is indexed wd, dd, fd: suspended water, paper dye, suspended dye.
    const int aux = i - 1;
    return e->saved_aux_flags[aux] && e->saved_aux[aux].valid() ? e->saved_aux[aux].get() : nullptr;
}

bool all_layer_copies(undo_stack_entry* e) {
    for (int i = 0; i < kLayerCopies; ++i)
        if (!layer_copy(e, i)) return false;
    return true;
}

bool saved_in(IPictureDatabase* undo_db, int index) {
    return undo_db && index >= 0 && index < undo_db->tiles_across * undo_db->tiles_down &&
           (__atomic_load_n(&undo_db->slots[index].flags, __ATOMIC_ACQUIRE) & kSlotSavedForUndo) != 0;
}

// Whether any of the four layer copies holds the tile's saved state.
bool any_layer_copy_saved(undo_stack_entry* e, int index) {
    for (int i = 0; i < kLayerCopies; ++i)
        if (saved_in(layer_copy(e, i), index)) return true;
    return false;
}

using lbm_common::db_of;
using lbm_common::latest_active_entry;

}  // namespace

bool lattice_undo_copy() {
    const bool* undo_on = glbTessary.main_drawing_undo;
    return main_drawing_buffer && undo_on && *undo_on;
}

int LBM_Watercolor::tiles_per_row() const {
    if (wc_layer && wc_layer->pd.valid()) return wc_layer->pd->tiles_across;
    return (width + kTileSide - 1) / kTileSide;
}

int LBM_Watercolor::tile_rows() const {
    if (wc_layer && wc_layer->pd.valid()) return wc_layer->pd->tiles_down;
    return (height + kTileSide - 1) / kTileSide;
}

ITile* LBM_Watercolor::LoadTile(int, int column, int row, IPictureDatabase* db, IPictureDatabase* undo_db, bool undo_copy) {
    return lattice_db::lock_tile(db, column, row, undo_db, undo_copy);
}

ITile* LBM_Watercolor::LoadWCFlowTiles(int index, int column, int row, undo_stack_entry* e, bool undo_copy) {
    if (wc_layer) {
        LoadTile(index, column, row, db_of(wc_layer->pd), layer_copy(e, 0), undo_copy);
        LoadTile(index, column, row, db_of(wc_layer->sus_water()), layer_copy(e, 1), undo_copy);
        LoadTile(index, column, row, db_of(wc_layer->paper_dye()), layer_copy(e, 2), undo_copy);
        LoadTile(index, column, row, db_of(wc_layer->sus_dye()), layer_copy(e, 3), undo_copy);
    }
    const bool lattice_copies = e && e->has_wet_water && e->has_wet_pigment;
    undo_stack_entry* entry = lattice_copies ? e : nullptr;
    const bool copy = lattice_copies && undo_copy;
    water[0]->LoadTile(index, column, row, entry, copy);
    pigment[0]->LoadTile(index, column, row, true, entry, copy);
    pigment[2]->LoadTile(index, column, row, false, entry, copy);
    water[1]->LoadTile(index, column, row, nullptr, false);
    pigment[1]->LoadTile(index, column, row, true, nullptr, false);
    LoadTile(index, column, row, paper_grain_db, nullptr, false);
    return LoadTile(index, column, row, flow_grain_db, nullptr, false);
}

ITile* LBM_Watercolor::LoadOilFlowTiles(int index, int column, int row, undo_stack_entry* e, bool undo_copy) {
    if (wc_layer) {
        LoadTile(index, column, row, db_of(wc_layer->sus_water()), layer_copy(e, 1), undo_copy);
        LoadTile(index, column, row, db_of(wc_layer->sus_dye()), layer_copy(e, 3), undo_copy);
    }
    const bool lattice_copies = e && e->has_wet_water && e->has_wet_oil;
    undo_stack_entry* entry = lattice_copies ? e : nullptr;
    const bool copy = lattice_copies && undo_copy;
    if (oil_owner) {
        IPictureDatabase* owner_copy = entry && entry->wet_oil[0].valid() ? entry->wet_oil[0].get() : nullptr;
        LoadTile(index, column, row, db_of(oil_owner->pd), owner_copy, copy);
    }
    water[0]->LoadTile(index, column, row, entry, copy);
    oil[0]->LoadTile(index, column, row, true, entry, copy);
    oil[2]->LoadTile(index, column, row, false, entry, copy);
    water[1]->LoadTile(index, column, row, nullptr, false);
    oil[1]->LoadTile(index, column, row, true, nullptr, false);
    LoadTile(index, column, row, paper_grain_db, nullptr, false);
    return LoadTile(index, column, row, flow_grain_db, nullptr, false);
}

bool LBM_Watercolor::LoadWCRenderTiles(int index, int column, int row, undo_stack_entry* e, bool undo_copy) {
    if (all_layer_copies(e) && !any_layer_copy_saved(e, index)) return false;
    if (index >= 0 && index < kMaxLatticeTiles) wet.touched_tile_flags[index] = 1;
    if (wc_layer) {
        LoadTile(index, column, row, db_of(wc_layer->pd), layer_copy(e, 0), undo_copy);
        LoadTile(index, column, row, db_of(wc_layer->sus_water()), nullptr, false);
        LoadTile(index, column, row, db_of(wc_layer->paper_dye()), nullptr, false);
        LoadTile(index, column, row, db_of(wc_layer->sus_dye()), nullptr, false);
    }
    pigment[0]->LoadTile(index, column, row, true, nullptr, false);
    pigment[2]->LoadTile(index, column, row, false, nullptr, false);
    water[0]->LoadTile(index, column, row, nullptr, false);
    return true;
}

bool LBM_Watercolor::LoadOilRenderTiles(int index, int column, int row, undo_stack_entry* e, bool undo_copy) {
    if (all_layer_copies(e) && !any_layer_copy_saved(e, index)) return false;
    if (index >= 0 && index < kMaxLatticeTiles) wet.touched_tile_flags[index] = 1;
    if (oil_owner) {
        const bool lattice_copies = e && e->has_wet_water && e->has_wet_oil && e->wet_oil[0].valid();
        LoadTile(index, column, row, db_of(oil_owner->pd), lattice_copies ? e->wet_oil[0].get() : nullptr,
                 lattice_copies && undo_copy);
    }
    if (wc_layer) LoadTile(index, column, row, db_of(wc_layer->sus_dye()), nullptr, false);
    oil[0]->LoadTile(index, column, row, true, nullptr, false);
    oil[2]->LoadTile(index, column, row, false, nullptr, false);
    return true;
}

void LBM_Watercolor::LoadNeighbourTile(int index, int column, int row) {
    water[0]->LoadTile(index, column, row, nullptr, false);
    if (oil_mode)
        oil[0]->LoadTile(index, column, row, true, nullptr, false);
    else
        pigment[0]->LoadTile(index, column, row, true, nullptr, false);
    LoadTile(index, column, row, paper_grain_db, nullptr, false);
    LoadTile(index, column, row, flow_grain_db, nullptr, false);
    loaded_tiles.push_back(index);
}

namespace {

// The neighbours' locks: source water, source pigment or oil, and the grain.
void unlock_neighbours(LBM_Watercolor& e, bool oil) {
    for (int32_t index : e.loaded_tiles) {
        e.water[0]->UnlockTile(index);
        if (oil)
            e.oil[0]->UnlockTile(index);
        else
            e.pigment[0]->UnlockTile(index);
        lattice_db::unlock_tile(e.paper_grain_db, index);
        lattice_db::unlock_tile(e.flow_grain_db, index);
    }
    e.loaded_tiles.clear();
}

}  // namespace

void LBM_Watercolor::UnlockWCFlowTiles(int index) {
    if (wc_layer)
        for (picture_database* h : {&wc_layer->pd, &wc_layer->sus_water(), &wc_layer->paper_dye(), &wc_layer->sus_dye()})
            lattice_db::unlock_tile(db_of(*h), index);
    for (LBM_Water* w : water) w->UnlockTile(index);
    for (LBM_Pigment* p : pigment) p->UnlockTile(index);
    lattice_db::unlock_tile(paper_grain_db, index);
    lattice_db::unlock_tile(flow_grain_db, index);
    unlock_neighbours(*this, false);
}

void LBM_Watercolor::UnlockOilFlowTiles(int index) {
    if (oil_owner) lattice_db::unlock_tile(db_of(oil_owner->pd), index);
    if (wc_layer)
        for (picture_database* h : {&wc_layer->sus_water(), &wc_layer->sus_dye()}) lattice_db::unlock_tile(db_of(*h), index);
    for (LBM_Water* w : water) w->UnlockTile(index);
    for (LBM_Oil* o : oil) o->UnlockTile(index);
    lattice_db::unlock_tile(paper_grain_db, index);
    lattice_db::unlock_tile(flow_grain_db, index);
    unlock_neighbours(*this, true);
}

bool LBM_Watercolor::DoesTileNeedProcessing(int index, int row_start, int per_row, int rows, bool include_touched,
                                            const uint8_t* wet_flags, const uint8_t* touched_flags) const {
    auto wet_at = [&](int i) {
        if (i < 0 || i >= kMaxLatticeTiles) return false;
        return wet_flags[i] != 0 || (include_touched && touched_flags[i] != 0);
    };
    if (wet_at(index)) return true;
    if (!GetWetHost().current_brush()->delayed_diffuse) {
        undo_stack_entry* e = latest_active_entry();
        if (!all_layer_copies(e) || any_layer_copy_saved(e, index)) return true;
    }
    const bool right = index + 1 < row_start + per_row;
    const bool up = index - per_row >= 0;
    const bool left = index - 1 >= row_start;
    const bool down = index + per_row < rows * per_row;
    const struct {
        bool exists;
        int at;
    } order[8] = {
        {right, index + 1},
        {up, index - per_row},
        {left, index - 1},
        {down, index + per_row},
        {up && right, index - per_row + 1},
        {up && left, index - per_row - 1},
        {down && left, index + per_row - 1},
        {down && right, index + per_row + 1},
    };
    for (const auto& n : order)
        if (n.exists && wet_at(n.at)) return true;
    return false;
}
