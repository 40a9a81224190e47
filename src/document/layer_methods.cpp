// The composite-method, depth-method and item-masking controls applied to the current layer, each
// with its undo entry and script record, and the rename-and-move step of the layer dialogs.
#include "document/layer_methods.h"

#include "document/composite_host.h"
#include "document/composite_methods.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"

bool local_item_protect = false, local_item_inverted = false;
int16_t local_item_mode = 1;
bool local_image_protect = false, local_image_inverted = false;
int16_t local_image_mode = 1;

namespace {

constexpr short kShortParameterToken = 6;
constexpr short kItemMaskingArgument = 1;

cruiser* current_item() { return canvas::main_buffer ? canvas::main_buffer->selected_cruiser : nullptr; }

bool is_raster_kind(const cruiser* item) {
    return item->kind == kItemRaster || item->kind == kItemWatercolor || item->kind == kItemLiquidInk;
}
bool has_masking(const cruiser* item) { return is_raster_kind(item) || item->kind == kItemPlugin; }

void push_short(short category, short value) { GetUndoHost().update_short_dispatcher(category, value, false); }

void changed(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    GetLayerHost().inval_floating_selection(doc, item, nullptr);
    doc->changed = true;
}

// Kind 20: the layer with both of its methods, so undo puts both back.
void open_methods_undo(picture* p) {
    canvas* doc = canvas::main_buffer;
    if (!init_other_undo(doc, kUndoMethodsKind, kUndoMethodsCode, false)) return;
    if (undo_stack_entry* e = newest_undo_entry(doc)) {
        e->neighbour = p;
        e->saved_value_1 = p->composite_method;
        e->saved_value_2 = p->depth_method;
    }
}

// Masking modes of token 99 as (protect, inverted); false for a mode outside 1 to 3.
bool masking_of_mode(short mode, bool* protect, bool* inverted) {
    switch (mode) {
        case 1: *protect = *inverted = false; return true;
        case 2: *protect = *inverted = true; return true;
        case 3: *protect = true, *inverted = false; return true;
        default: return false;
    }
}

}  // namespace

void set_composite_method(short method) {
    if (!canvas::main_buffer || method < 0 || method > kLastCompositeMethod) return;
    algorithm = method;
    GetCompositeHost().select_merge_mode(method);
    if (cruiser* item = current_item(); item && item->kind == kItemShape) composite_method = method;
    push_short(kCompositeMethodCategory, method);
}

void set_composite_depth_method(short method) {
    if (!canvas::main_buffer || method < 0 || method > kLastDepthMethod) return;
    depth_algorithm = method;
    GetCompositeHost().select_depth_mode(method);
    push_short(kDepthMethodCategory, method);
}

void compositing_method_proc(cruiser* item) {
    if (!item) return;
    if (item->kind == kItemGroup) return for_all_floaters_in_group(static_cast<cruiser_group*>(item), compositing_method_proc);
    if (item->kind != kItemShape) return;
    add_shape_attr_swap(static_cast<shape*>(item));
    item->flags = (item->flags & ~(kCruiserMethodMask << kCruiserFillMethodShift)) |
                  ((static_cast<uint32_t>(composite_method) & kCruiserMethodMask) << kCruiserFillMethodShift);
    GetLayerHost().inval_floating_selection(canvas::main_buffer, item, nullptr);
}

void respond_composite_menu() {
    cruiser* item = current_item();
    if (!item) return;
    canvas* doc = canvas::main_buffer;
    auto* p = dynamic_cast<picture*>(item);
    if (has_masking(item) && p) {
        open_methods_undo(p);
        p->composite_method = algorithm;
        changed(item);
        record_token_short(nullptr, kShortParameterToken, kCompositingMethodParameter, algorithm);
        if (item->kind != kItemPlugin) GetLayerStateHost().refresh_brush_caution();
        return;
    }
    const bool shapes = item->kind == kItemShape ||
                        ((item->kind == kItemGroup || item->kind == kItemText) && is_group_of_all_shapes(dynamic_cast<cruiser_group*>(item)));
    if (!shapes) return;
    composite_method = algorithm;
    init_other_undo(doc, kUndoShapeAttributesKind, kUndoShapeMethodCode, false);
    for_all_selected_shapes(compositing_method_proc);
    doc->changed = true;
    record_token_short(nullptr, kShortParameterToken, kCompositingMethodParameter, composite_method);
}

void respond_composite_depth_menu() {
    cruiser* item = current_item();
    auto* p = dynamic_cast<picture*>(item);
    if (!item || !p || (item->kind != kItemRaster && item->kind != kItemPlugin)) return;
    open_methods_undo(p);
    p->depth_method = depth_algorithm;
    changed(item);
    record_token_short(nullptr, kShortParameterToken, kDepthCompositingMethodParameter, depth_algorithm);
}

void external_set_item_mask(short value) {
    local_item_mode = static_cast<int16_t>(value + 1);
    cruiser* item = current_item();
    auto* p = dynamic_cast<picture*>(item);
    if (!item || !p || !has_masking(item)) return;
    if (value == 0) local_item_protect = local_item_inverted = false;
    if (value == 1) local_item_protect = local_item_inverted = true;
    if (value == 2) local_item_protect = true, local_item_inverted = false;
    canvas* doc = canvas::main_buffer;
    if (init_other_undo(doc, kUndoItemMaskingKind, kUndoItemMaskingCode, false))
        if (undo_stack_entry* e = newest_undo_entry(doc)) {
            e->neighbour = p;
            e->saved_value_1 = p->item_protect;
            e->saved_value_2 = p->item_inverted;
        }
    p->item_protect = local_item_protect ? 1 : 0;
    p->item_inverted = local_item_inverted ? 1 : 0;
    changed(item);
    record_token_short(nullptr, kTokenFloatingMasking, kItemMaskingArgument, local_item_mode);
}

void play_item_mask_mode(short mode) {
    bool protect = local_item_protect, inverted = local_item_inverted;
    if (masking_of_mode(mode, &protect, &inverted)) local_item_protect = protect, local_item_inverted = inverted;
    cruiser* item = current_item();
    auto* p = dynamic_cast<picture*>(item);
    if (!item || !p || !has_masking(item)) return;
    p->item_protect = local_item_protect ? 1 : 0;
    p->item_inverted = local_item_inverted ? 1 : 0;
    push_short(kItemMaskingCategory, static_cast<short>(get_item_mask_value()));
    changed(item);
}

void change_float_item(cruiser* item, const std::string& name, short dTop, short dLeft, short method) {
    canvas* doc = canvas::main_buffer;
    if (!item || !doc) return;
    if (item->name != name) {
        item->name = name;
        GetLayerStateHost().layer_row_renamed(doc, item);
    }
    auto* p = dynamic_cast<picture*>(item);
    const bool method_counts = p && is_raster_kind(item) && method != p->composite_method;
    if (dTop != 0 || dLeft != 0 || method_counts) {
        GetLayerHost().inval_floating_selection(doc, item, nullptr);
        add_delta_group(item, dLeft, dTop);
        GetLayerHost().inval_floating_selection(doc, item, nullptr);
        if (method_counts) p->composite_method = method;
    }
    GetUndoHost().update_void_dispatcher(kLayerListCategory, false);
    doc->changed = true;
}
