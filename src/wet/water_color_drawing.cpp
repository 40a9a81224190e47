// How a watercolour layer shows its paint: rendering the dye into the colour database, the
// animation step, and the idle entry that keeps wet paint moving.
#include <algorithm>

#include "document/items.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "engine/tile_walker.h"
#include "host/ticks.h"
#include "raster/scanline.h"
#include "wet/lbm_watercolor.h"
#include "wet/scan_rows.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"
#include "lbm_common.h"

namespace {

constexpr uint32_t kTransparentWhite = 0xFFFFFFFFu;
constexpr short kBrushStroke = 1, kStrokedSelection = 151, kWetEntire = 322;

uint32_t dye_colour(uint32_t P, uint32_t S, const uint8_t* dtab) {
    const uint32_t r = dtab[dyePixel::red(P) + dyePixel::red(S)];
    const uint32_t g = dtab[dyePixel::green(P) + dyePixel::green(S)];
    const uint32_t b = dtab[dyePixel::blue(P) + dyePixel::blue(S)];
    if (r == 255 && g == 255 && b == 255) return kTransparentWhite;
    return r << 16 | g << 8 | b;
}


}  // namespace

void touch_rect_tile_proc(contextinfo* ctx, tileinfo* tile) {
    auto* l = ctx && ctx->pic && ctx->pic->kind == kItemWatercolor ? static_cast<water_color_layer*>(ctx->pic) : nullptr;
    if (!l || !tile) return;
    undo_stack_entry* e = lbm_common::latest_active_entry();
    IPictureDatabase* db = nullptr;
    IPictureDatabase* copy = nullptr;
    const bool linked = e && e->next && e->next != e;
    auto wet_copy = [&](picture_database& h, int aux) {
        if (!h.valid() || !linked || !e->saved_aux_flags[aux]) return;
        db = h.get();
        copy = e->saved_aux[aux].get();
    };
    switch (ctx->type) {
        case kLayerPD:
            db = l->pd.get();
            copy = e && e->undo_tiles.valid() ? e->undo_tiles.get() : nullptr;
            break;
        case kLayerWD: wet_copy(l->sus_water(), 0); break;
        case kLayerFD: wet_copy(l->sus_dye(), 2); break;
        case kLayerDD: wet_copy(l->paper_dye(), 1); break;
        default: return;
    }
    if (!db) return;
    touch_tile(db, tile->col, tile->row, lattice_undo_copy(), copy);
}

void water_color_layer::put_extended(picture_database& db, short row, short col, short count, unsigned* pixels) {
    if (!db.valid() || row < 0 || row >= height || col >= width || col + count <= 0) return;
    const int start = std::max<int>(col, 0), end = std::min<int>(col + count, width);
    db->pb_put(row, static_cast<short>(start), static_cast<short>(end - start), pixels + (start - col));
}

void water_color_layer::draw_R(const Rect* area, bool save_undo) {
    const BrushDefinition& brush = *GetWetHost().current_brush();
    if (is_lattice_brush(brush)) {
        LBM_Watercolor* engine = LBM_Watercolor::instance();
        if (engine->IsReady(width, height, false)) engine->Render(this, area);
        return;
    }
    water_color_layer_buffers* rows = water_color_layer_buffers::instance();
    if (width < 0 || width > kMaxWetLayerWidth || !rows->is_ready(static_cast<unsigned long>(width))) return;
    if (!use_dye_tables() || !pd.valid() || !paper_dye().valid() || !sus_dye().valid()) return;
    if (save_undo) {
        Rect under{std::max<int16_t>(wet_rect.top, 0), std::max<int16_t>(wet_rect.left, 0),
                   std::min(wet_rect.bottom, height), std::min(wet_rect.right, width)};
        contextinfo ctx;
        ctx.pic = this;
        ctx.type = kLayerPD;
        ctx.rect = &under;
        if (under.bottom > under.top && under.right > under.left) for_all_tiles_touching_rect(&ctx, touch_rect_tile_proc);
    }
    Rect r = lbm_common::own_rect(area, this);
    if (r.bottom <= 0 || r.right <= 0 || r.top >= height || r.left >= width) return;
    r = Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min(r.bottom, height), std::min(r.right, width)};
    const short n = static_cast<short>(r.right - r.left);
    if (n <= 0) return;
    uint32_t* paper = rows->get_paper_dye_scan();
    ScanLineIter it;
    for (short y = r.top; y < r.bottom; ++y) {
        paper_dye()->pb_get_extended(y, r.left, n, paper);
        sus_dye()->pb_get_scanline(y, r.left, n, rows->get_sus_dye_scan(), it);
        for (short x = 0; x < n; ++x) {
            paper[x] = dye_colour(paper[x], *it[0], dtab);
            it += 1;
        }
        put_extended(pd, y, r.left, n, paper);
    }
}

bool water_color_layer::suspension_loop(Rect* changed, bool check_switch) {
    if (check_switch && CheckForWetMediaSwitch(false)) return false;
    if (all_dry) {
        if (changed) *changed = Rect{0, 0, 0, 0};
        flow_type = kFlowNone;
        return false;
    }
    const WetHost& host = GetWetHost();
    if (is_lattice_brush(*host.current_brush())) {
        LBM_Watercolor* engine = LBM_Watercolor::instance();
        return engine->IsReady(width, height, false) && engine->DoFlow(this, changed, check_switch);
    }
    host.rec_token(kDiffuseWatercolorToken);
    Rect r = wet_rect;
    host.classic_step(this);
    if (!all_dry)
        r = Rect{std::min(r.top, wet_rect.top), std::min(r.left, wet_rect.left), std::max(r.bottom, wet_rect.bottom),
                 std::max(r.right, wet_rect.right)};
    if (changed) *changed = r;
    flow_type = all_dry ? kFlowNone : kFlowClassic;
    return true;
}

int wet_paint_idle(uint32_t idle_ticks) {
    canvas* doc = canvas::main_buffer;
    water_color_layer* l = current_water_color_layer();
    if (!doc || !l) return -1;
    const int delay = !l->all_dry && l->delayed_diffuse ? kDelayedDiffuseTicks : 0;
    if (static_cast<int>(idle_ticks) < delay) return delay - static_cast<int>(idle_ticks);
    const WetHost& host = GetWetHost();
    LBM_Watercolor* engine = LBM_Watercolor::instance();
    if (l->all_dry) {
        l->SetAnimationTimer(false);
        if (engine->oil_owner && !host.stroke_tracking()) engine->FinalizeOil(nullptr, true);
        return -1;
    }
    base_undo_stack_entry* b = doc->get_latest_commited_undo();
    if (!b || b->is_group) return -1;
    auto* e = static_cast<undo_stack_entry*>(b);
    const bool code = e->op_code == kBrushStroke || e->op_code == kAutomaticStrokeCode ||
                      e->op_code == kStrokedSelection || e->op_code == kWetEntire;
    if (e->picture != l || !code) return -1;
    engine->GetForceReflow();  // a committed entry steps anyway; the request is served
    Rect r;
    if (l->suspension_loop(&r, true)) {
        l->draw_R(&r, true);
        const Rect in_doc{static_cast<int16_t>(r.top + l->origin_v), static_cast<int16_t>(r.left + l->origin_h),
                          static_cast<int16_t>(r.bottom + l->origin_v), static_cast<int16_t>(r.right + l->origin_h)};
        host.erase_ghost();
        GetUndoHost().canvas_invalidate(doc, in_doc);
    }
    return host.current_brush()->animation_step == 0.0f ? 0 : 32768;
}

namespace {

water_color_layer* as_watercolor(picture* p) {
    return p && p->kind == kItemWatercolor ? dynamic_cast<water_color_layer*>(p) : nullptr;
}

Rect unite(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace

void wet_unite_area(picture* layer, const Rect& dab) {
    water_color_layer* l = as_watercolor(layer);
    if (!l) return;
    if (l->all_dry) {
        l->all_dry = 0;
        l->wet_rect = dab;
    } else {
        l->wet_rect = unite(l->wet_rect, dab);
    }
    l->full_reflow = 1;
}

void wet_flush_layer(picture* layer, Rect& extents, bool timed) {
    water_color_layer* l = as_watercolor(layer);
    if (!l || l->all_dry) return;
    if (timed) {
        l->delayed_diffuse = GetWetHost().current_brush()->delayed_diffuse;
        if (l->delayed_diffuse) l->last_paint_ticks = TickCount();
    }
    if (!l->delayed_diffuse) {
        Rect r{0, 0, 0, 0};
        if (l->suspension_loop(&r, false) && r.bottom > r.top && r.right > r.left) extents = unite(extents, r);
    }
    l->draw_R(&extents, true);
    if (timed) l->SetAnimationTimer(true);
}
