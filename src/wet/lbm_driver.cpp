// When the lattice simulation runs and when its wet state becomes ordinary pixels: the flow
// driver, the end of a wet phase, the temporary wet oil layer, and the resets after undo.
#include <omp.h>

#include <algorithm>

#include "document/current_layer.h"
#include "document/items.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "host/ticks.h"
#include "lbm_tile_range.h"
#include "wet/lattice_switches.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"
#include "lbm_common.h"

namespace {

using lbm_common::db_of;

Rect unite(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

void unlock_display_if_on() {
    const WetHost& host = GetWetHost();
    if (host.optimized_display_on()) host.unlock_optimized_display();
}

}  // namespace

bool LBM_Watercolor::DoFlow(water_color_layer* layer, Rect* rect, bool finish_oil) {
    if (layer != wc_layer) {
        if (!is_dry) {
            clear_sets();
            clear_layer_wet(wc_layer);
            is_dry = true;
        }
        if (layer) wc_layer = layer;
        if (oil_mode) {
            oil_mode = false;
            oil_owner = nullptr;
            if (wc_layer) wc_layer->all_dry = 1;
            return false;
        }
    }
    if (!wc_layer) return true;
    if (lattice_paused()) {
        if (rect) *rect = wc_layer->wet_rect;
        return true;
    }
    const BrushDefinition& brush = *GetWetHost().current_brush();
    const int32_t start = TickCount();
    const int budget = static_cast<int>(brush.animation_step);
    Rect result{0, 0, 0, 0};
    bool ended = false;
    for (bool first = true;; first = false) {
        Rect step{0, 0, 0, 0};
        // The oil kernels are not built yet: in oil mode a step changes nothing.
        if (oil_mode)
            ended = false;
        else
            ended = FlowWCTiles(&step, brush.diffuse_accurate != 0);
        result = first ? step : unite(result, step);
        if (budget < 1 || ended) break;
        const int32_t elapsed = TickCount() - start;
        if (brush.delayed_diffuse ? elapsed > budget : elapsed >= budget) break;
        if (oil_mode) break;
    }
    if (rect) *rect = result;
    force_reflow = false;
    if (wc_layer) wc_layer->flow_type = ended ? kFlowNone : oil_mode ? kFlowLatticeOil : kFlowLatticeWatercolor;
    if (oil_mode && ended && wc_layer && wc_layer->all_dry && finish_oil) {
        unlock_display_if_on();
        if (!creating_oil_layer) {
            RenderOilTiles(rect);
            DryOil(&flow_extent);
            is_dry = true;
            DisposeTempWCLayer(true);
            wet.ResetTouchedTileFlags();
        }
        return false;
    }
    return true;
}

void LBM_Watercolor::FinalizeWatercolor(const Rect*) {
    water_color_layer* l = wc_layer;
    if (!l || (is_dry && !l->full_reflow)) return;
    FinalizePigment(nullptr);
    RenderWCTiles(nullptr);
    is_dry = true;
    l->full_reflow = 0;
}

void LBM_Watercolor::FinalizeOil(const Rect* rect, bool restore_owner) {
    if (!wc_layer || creating_oil_layer) return;
    unlock_display_if_on();
    RenderOilTiles(rect);
    DryOil(&flow_extent);
    is_dry = true;
    DisposeTempWCLayer(restore_owner);
    wet.ResetTouchedTileFlags();
}

void LBM_Watercolor::Finalize(bool restore_owner, bool dispose_databases) {
    if (!are_created) return;
    unlock_display_if_on();
    if (wc_layer) {
        wc_layer->all_dry = 1;
        if (oil_mode) {
            if (!creating_oil_layer) FinalizeOil(nullptr, restore_owner);
        } else {
            FinalizeWatercolor(nullptr);
        }
        if (dispose_databases) DisposeDatabases();
    } else if (dispose_databases) {
        DisposeDatabases();
    } else if (!is_dry) {
        clear_sets();
        is_dry = true;
    }
    force_reflow = false;
    wet.ResetTouchedTileFlags();
}

namespace {

// Clears the layer reference of the entries that refer to `layer`, from the newest: the members
// of a newest compound entry from its first, or plain entries until the first compound one.
void forget_layer_in(queue* stack, picture* layer) {
    if (!stack || emptyqueue(stack)) return;
    auto* newest = base_undo_stack_entry::FromQueue(stack->next);
    if (newest->is_group) {
        auto* group = static_cast<group_undo_stack_entry*>(newest);
        for (queue* q = group->children.next; q != &group->children; q = q->next) {
            auto* b = base_undo_stack_entry::FromQueue(q);
            if (b->is_group || static_cast<undo_stack_entry*>(b)->picture != layer) break;
            static_cast<undo_stack_entry*>(b)->picture = nullptr;
        }
        return;
    }
    for (queue* q = stack->next; q != stack; q = q->next) {
        auto* b = base_undo_stack_entry::FromQueue(q);
        if (b->is_group) break;
        auto* e = static_cast<undo_stack_entry*>(b);
        if (e->picture == layer) e->picture = nullptr;
    }
}

}  // namespace

void LBM_Watercolor::DisposeTempWCLayer(bool restore_owner) {
    const WetHost& host = GetWetHost();
    host.push_layers_filter(false);
    if (oil_owner) {
        creating_oil_layer = true;
        if (canvas* doc = canvas::main_buffer) {
            forget_layer_in(&doc->undo_queue, wc_layer);
            forget_layer_in(&doc->redo_queue, wc_layer);
            if (restore_owner) {
                set_floating_picture(doc, owner_is_canvas ? nullptr : oil_owner, true, false);
                host.set_drawing_buffer();
            }
        }
        if (water_color_layer* l = wc_layer) {
            wc_layer = nullptr;
            if (l->next && l->prev) remqueue(l);
            dispose_cruiser(l);
        }
        wc_layer = nullptr;
        oil_owner = nullptr;
        oil_mode = false;
    }
    creating_oil_layer = false;
    host.pop_layers_filter();
}

void LBM_Watercolor::UndoTempWCLayer() {
    unlock_display_if_on();
    is_dry = true;
    if (wc_layer) {
        wc_layer->full_reflow = 0;
        wc_layer->all_dry = 1;
        DisposeTempWCLayer(true);
    }
    wet.ResetTouchedTileFlags();
    force_reflow = false;
}

void LBM_Watercolor::undo_reset(bool oil_sets) {
    unlock_display_if_on();
    is_dry = true;
    if (water_color_layer* l = wc_layer) {
        l->full_reflow = 1;
        l->all_dry = 0;
        l->wet_rect = Rect{0, 0, static_cast<int16_t>(l->height - 1), static_cast<int16_t>(l->width - 1)};
    }
    water[1]->DryDatabases();
    if (oil_sets)
        oil[1]->DryDatabases();
    else
        pigment[1]->DryDatabases();
    TagTilesForReflow();
    force_reflow = true;
}

void LBM_Watercolor::UndoWCReset() { undo_reset(false); }
void LBM_Watercolor::UndoOilReset() { undo_reset(true); }

void LBM_Watercolor::TagTilesForReflow() {
    std::fill_n(wet.wet_tile_flags, kMaxLatticeTiles, 0);
    std::fill_n(wet.touched_tile_flags, kMaxLatticeTiles, 0);
    std::fill_n(wet.processed_tile_flags, kMaxLatticeTiles, 0);
    water_color_layer* l = wc_layer;
    if (!l) return;
    const Rect r = lbm_common::own_rect(nullptr, l);
    const int across = tiles_per_row(), down = tile_rows();
    LatticeTileRange t = lattice_tile_range(r, across, down);
    t.r1 = std::max(t.r1, t.r0);
    t.c1 = std::max(t.c1, t.c0);
    IPictureDatabase* water_db = db_of(l->sus_water());
    for (int j = t.r0; j <= t.r1; ++j)
        for (int i = t.c0; i <= t.c1; ++i) {
            const int k = j * across + i;
            if (k >= kMaxLatticeTiles) continue;
            LoadTile(k, i, j, water_db, nullptr, false);
            water[0]->LoadTile(k, i, j, nullptr, false);
            const float* sus = reinterpret_cast<const float*>(lattice_db::data(water_db, k));
            const uint32_t* rest = lattice_db::data(water[0]->flow_db_0, k);
            if (sus && rest) {
                uint8_t& flag = wet.touched_tile_flags[k];
#pragma omp parallel for schedule(static)
                for (int y = 0; y < kTileSide; ++y)
                    for (int x = y * kTileSide; x < (y + 1) * kTileSide; ++x)
                        if (sus[x] != 0.0f || (rest[x] >> kHighShift & kMax10) != 0) {
                            __atomic_store_n(&flag, uint8_t{1}, __ATOMIC_RELAXED);
                            break;
                        }
            }
            lattice_db::unlock_tile(water_db, k);
            water[0]->UnlockTile(k);
        }
}
