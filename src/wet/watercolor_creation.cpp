#include "wet/watercolor_creation.h"

#include <new>

#include "document/current_layer.h"
#include "document/database_handle.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "engine/brush_definition.h"
#include "host/ticks.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"

namespace {

constexpr uint32_t kWatercolorWhite = 0xFFFFFFFFu;
constexpr uint32_t kOilBlack = 0xFF000000u;
constexpr int16_t kDyeAbsorption = 1;
constexpr int16_t kNormalComposite = 8;

int whole_tiles(int pixels) { return (pixels + kTileSide - 1) / kTileSide * kTileSide; }

// A size the layer's 16-bit fields hold once it is enlarged to whole tiles.
bool fits_layer(int height, int width) {
    return height > 0 && width > 0 && width <= kMaxWetLayerWidth && whole_tiles(height) <= kMaxWetLayerWidth &&
           whole_tiles(width) <= kMaxWetLayerWidth;
}

void set_common(water_color_layer* l, int16_t method) {
    l->kind = kItemWatercolor;
    l->composite_method = method;
    l->opacity = 0xFFFF;
    l->item_protect = 1;
    l->all_dry = 1;
    l->full_reflow = 0;
    l->flow_type = kFlowNone;
    l->bordered = 1;
}

// Counts the items above `item` in its list: its row, 0 at the top.
int row_of(cruiser* item, queue* head) {
    int row = 0;
    for (queue* q = item->next; q && q != head; q = q->next) ++row;
    return row;
}

void discard(water_color_layer* l) { dispose_cruiser(l); }

}  // namespace

// ---- Databases ----

bool water_color_layer::create_databases(int h, int w, uint32_t colour, bool with_paper_dye) {
    struct Need {
        picture_database* handle;
        uint32_t fill;
        tile_data_type type;
    } needs[] = {{&pd, colour, tile_data_pixels},
                 {&paper_dye(), 0, tile_data_dye},
                 {&sus_dye(), 0, tile_data_dye},
                 {&sus_water(), 0, tile_data_float}};
    for (const Need& n : needs) {
        if (n.handle == &paper_dye() && !with_paper_dye) continue;
        if (n.handle->valid()) continue;
        IPictureDatabase* db = GetWetHost().create_database(static_cast<short>(w), static_cast<short>(h), n.fill, n.type);
        if (!db || !db->valid) {
            delete db;
            return false;
        }
        adopt_database(*n.handle, db, this, true);
    }
    return true;
}

void water_color_layer::enlarge_to_tiles() {
    if (!pd.valid()) return;
    height = static_cast<int16_t>(pd->tiles_down * kTileSide);
    width = static_cast<int16_t>(pd->tiles_across * kTileSide);
}

// ---- A bare layer for a rectangle ----

water_color_layer* water_color_layer::Create(canvas* doc, Rect* r) {
    Rect area;
    if (r)
        area = *r;
    else if (doc)
        area = doc->bounds;
    else
        return nullptr;
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (!fits_layer(h, w)) return nullptr;
    auto* l = new (std::nothrow) water_color_layer();
    if (!l) {
        GetWetHost().stop_alert(kMemoryAlert);
        return nullptr;
    }
    set_common(l, kDyeAbsorption);
    l->width = static_cast<int16_t>(w);
    l->height = static_cast<int16_t>(h);
    if (!l->create_databases(h, w, kWatercolorWhite, true)) {
        discard(l);
        return nullptr;
    }
    l->bounds = area;
    l->origin_h = area.left;
    l->origin_v = area.top;
    l->enlarge_to_tiles();
    l->is_oil_layer = 0;
    if (!l->init_layers()) {
        discard(l);
        return nullptr;
    }
    return l;
}

// ---- The layer operation ----

namespace {

// Links the new layer where the operation's placement rule puts it and fills in its row.
void place_new_layer(canvas* doc, water_color_layer* l, bool near_current, LayerChangeDescription& d) {
    cruiser* current = doc->selected_cruiser;
    if (!near_current) {
        insqueue(doc->children.prev, l);
        d.row = 0;
        return;
    }
    if (!current) {
        insqueue(&doc->children, l);
        d.row = row_of(l, &doc->children);
        return;
    }
    cruiser_group* group = find_tightest_enclosing_group(doc, current);
    const bool raster_parent = group && group != doc && group->kind == kItemRaster;
    insqueue(raster_parent && current->kind == kItemRaster ? static_cast<queue*>(group) : static_cast<queue*>(current), l);
    cruiser_group* holder = find_tightest_enclosing_group(doc, l);
    if (holder && holder != doc) {
        d.parent = holder;
        d.row = row_of(l, &holder->children);
    } else {
        d.row = row_of(l, &doc->children);
    }
    current->selected = 0;
}

}  // namespace

LayerChangeDescription CreateWatercolorLayer::operator()() {
    LayerChangeDescription d;
    if (!doc) return d;
    auto* l = new (std::nothrow) water_color_layer();
    if (!l) {
        GetWetHost().stop_alert(kMemoryAlert);
        return d;
    }
    const BrushDefinition& brush = *GetWetHost().current_brush();
    set_common(l, kDyeAbsorption);
    l->origin_h = l->origin_v = -kWatercolorLayerMargin;
    l->content_h = l->content_v = kWatercolorLayerMargin;
    l->delayed_diffuse = brush.delayed_diffuse;
    l->is_oil_layer = 0;
    name_this_layer(l, doc);
    const Rect grown{static_cast<int16_t>(doc->bounds.top - kWatercolorLayerMargin),
                     static_cast<int16_t>(doc->bounds.left - kWatercolorLayerMargin),
                     static_cast<int16_t>(doc->bounds.bottom + kWatercolorLayerMargin),
                     static_cast<int16_t>(doc->bounds.right + kWatercolorLayerMargin)};
    const int w = grown.right - grown.left, h = grown.bottom - grown.top;
    if (!fits_layer(h, w) || !l->create_databases(h, w, kWatercolorWhite, true)) {
        discard(l);
        return d;
    }
    l->width = static_cast<int16_t>(w);
    l->height = static_cast<int16_t>(h);
    l->enlarge_to_tiles();
    l->bounds = grown;
    l->last_paint_ticks = TickCount();
    if (!l->init_layers() ||
        (is_lattice_watercolor_brush(brush) && !LBM_Watercolor::instance()->IsReady(l->width, l->height, true))) {
        discard(l);
        return d;
    }
    d.operation_result = 1;
    d.change_kind = 1;
    d.item = l;
    place_new_layer(doc, l, near_current, d);
    l->level = static_cast<int16_t>(d.parent ? d.parent->level + 1 : 1);
    init_operations_undo(kNewWatercolorLayerCode, canvas::main_buffer);
    add_undo_insert(l, nullptr, canvas::main_buffer);
    created = l;
    return d;
}

namespace {

// Runs the operation through the Layers panel's data source and shows the new layer.
water_color_layer* run_create(canvas* doc, bool near_current) {
    CreateWatercolorLayer op(doc, near_current);
    const LayerChangeDescription d = op();
    if (d.is_change() && op.allowNotification()) GetWetHost().layers_item_added(doc, d.item, d.parent, d.row);
    water_color_layer* l = op.created;
    if (!d.is_change() || !l) return nullptr;
    GetUndoHost().flo_reset(true);
    GetLayerHost().select_floater(doc, l, true, false, false);
    GetLayerHost().inval_floating_selection(doc, l, nullptr);
    doc->changed = true;
    GetUndoHost().menu_update();
    GetUndoHost().rec_token(kNewWatercolorLayerCode);
    return l;
}

}  // namespace

water_color_layer* water_color_layer::Create(canvas* doc, bool near_current, bool oil, picture* owner) {
    if (!oil) return run_create(doc, near_current);
    LBM_Watercolor* engine = LBM_Watercolor::instance();
    engine->PreCreateOilLayer();
    water_color_layer* l = CreateWetOilLayer(doc, owner);
    if (l) set_floating_picture(doc, l, true, true);
    engine->PostCreateOilLayer();
    return l;
}

bool do_new_water_color_layer(bool near_current, bool oil) {
    return water_color_layer::Create(canvas::main_buffer, near_current, oil, nullptr) != nullptr;
}

// ---- Wet oil layers ----

picture* water_color_layer::GetOwnerForNewWetOilLayer(canvas* doc, picture* owner) {
    if (owner) return owner;
    cruiser* current = doc ? doc->selected_cruiser : nullptr;
    if (!current) return nullptr;
    switch (current->kind) {
        case kItemShape: {
            const WetHost& host = GetWetHost();
            host.push_layers_filter(true);
            do_new_floater(false, false, kOilBlack);
            host.pop_layers_filter();
            return doc->floating_picture();
        }
        case kItemPlugin:
        case kItemText:
            GetWetHost().commit_to_floater_dialog(current);
            return nullptr;
        case kItemGroup:
            return nullptr;  // a group holds no pixels to lift
        default:
            return static_cast<picture*>(current);
    }
}

namespace {

// Links a wet oil layer just above its owner (or above the owner's raster group).
void link_over_owner(canvas* doc, water_color_layer* l, picture* owner, bool owner_is_canvas) {
    if (owner_is_canvas) {
        insqueue(&doc->children, l);
        return;
    }
    cruiser_group* group = find_tightest_enclosing_group(doc, owner);
    const bool above_group = group && group != doc && group->kind == kItemRaster && owner->kind == kItemRaster;
    insqueue(above_group ? static_cast<queue*>(group) : static_cast<queue*>(owner), l);
}

}  // namespace

water_color_layer* water_color_layer::CreateWetOilLayer(canvas* doc, picture* owner) {
    if (!doc) return nullptr;
    auto* l = new (std::nothrow) water_color_layer();
    if (!l) return nullptr;
    set_common(l, kNormalComposite);
    l->delayed_diffuse = GetWetHost().current_brush()->delayed_diffuse;
    l->is_oil_layer = 1;
    bool owner_is_canvas = false;
    if (doc->selected_cruiser || (owner && owner != doc)) {
        owner = GetOwnerForNewWetOilLayer(doc, owner == doc ? nullptr : owner);
        if (!owner) {
            discard(l);
            return nullptr;
        }
        l->origin_h = owner->origin_h;
        l->origin_v = owner->origin_v;
        l->content_h = owner->content_h;
        l->content_v = owner->content_v;
    } else {
        owner = doc;
        owner_is_canvas = true;
    }
    if (!fits_layer(owner->height, owner->width) ||
        !l->create_databases(owner->height, owner->width, kOilBlack, false)) {
        discard(l);
        return nullptr;
    }
    l->height = owner->height;
    l->width = owner->width;
    l->enlarge_to_tiles();
    l->bounds = owner->bounds;
    l->last_paint_ticks = TickCount();
    if (!l->init_layers() || !LBM_Watercolor::instance()->IsReady(l->width, l->height, true)) {
        discard(l);
        return nullptr;
    }
    link_over_owner(doc, l, owner, owner_is_canvas);
    LBM_Watercolor::instance()->LiftOwnerToOil(l, owner, owner_is_canvas);
    return l;
}

bool water_color_layer::InitLBM(int w, int h, picture* owner, bool owner_is_canvas) {
    LBM_Watercolor* engine = LBM_Watercolor::instance();
    if (!engine->IsReady(w, h, true)) return false;
    if (owner) engine->LiftOwnerToOil(this, owner, owner_is_canvas);
    return true;
}
