#include "document/reference_commands.h"

#include "core/queue.h"
#include "document/composite_host.h"
#include "document/items.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/reference_layers.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "host/door_ledger.h"

namespace {

ReferenceCommandHost gReferenceCommandHost;

bool transformable(const cruiser* item) {
    switch (item->kind) {
        case kItemRaster: case kItemPlugin: case kItemWatercolor: case kItemLiquidInk: return true;
        default: return false;
    }
}

void take_attributes(layer* to, const layer* from) {
    to->name = from->name;
    to->composite_method = from->composite_method;
    to->depth_method = from->depth_method;
    to->opacity = from->opacity;
    to->paths_changed = from->paths_changed;
    to->feather = from->feather;
}

void finish(canvas* doc, layer* current) {
    const UndoHost& undo_host = GetUndoHost();
    undo_host.set_floating_picture(doc, current, true, true);
    GetLayerHost().inval_floating_selection(doc, current, nullptr);
}

void refresh_layer_state() {
    const UndoHost& undo_host = GetUndoHost();
    undo_host.mask_list_reset();
    undo_host.flo_reset(true);
    undo_host.menu_update();
}

}  // namespace

void SetReferenceCommandHost(const ReferenceCommandHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetReferenceCommandHost");
    gReferenceCommandHost = host;
}
const ReferenceCommandHost& GetReferenceCommandHost() { return gReferenceCommandHost; }

bool floater_to_reference(canvas* doc) {
    auto* item = doc ? dynamic_cast<layer*>(doc->selected_cruiser) : nullptr;
    if (!item || item->reference_kind != kReferenceNone || !transformable(item)) return false;
    gReferenceCommandHost.dry_digital_wet(item);
    if (!init_operations_undo(kUndoFreeTransformCode, doc)) return false;
    queue* before = item->prev;
    add_undo_delete(item, nullptr);
    item->selected = 0;
    recompute_mask_bounds(item, false);
    const ref_trans identity = identity_ref_trans(item->bounds.left, item->bounds.top);
    layer* reference = create_reference(item, &identity, item->item_protect != 0);
    if (!reference) {
        // Back out: the layer returns to its place and the entry is taken back.
        done_with_undo();
        undo(true);
        return false;
    }
    insqueue(before, static_cast<queue*>(reference));
    add_undo_insert(reference, nullptr, doc);
    take_attributes(reference, item);
    GetLayerHost().remove_from_layer_view(item);
    finish(doc, reference);
    gReferenceCommandHost.select_tool(kLayerAdjusterTool);
    doc->current_item_protect = 1;
    doc->current_item_inverted = 0;
    done_with_undo();
    rec_free_transform();
    refresh_layer_state();
    return true;
}

bool reference_to_floater(canvas* doc, layer* item) {
    if (!doc || !item || item->kind == kItemGroup || item->kind == kItemShape) return false;
    if (item->reference_kind == kReferenceNone) return false;
    auto* copy = dynamic_cast<layer*>(duplicate_cruiser(item, &item->bounds));
    if (!copy) return false;
    insqueue(static_cast<queue*>(item), static_cast<queue*>(copy));
    if (!init_operations_undo(kUndoCommitTransformCode, doc)) {
        remqueue(static_cast<queue*>(copy));
        copy->Dispose();
        return false;
    }
    add_undo_insert(copy, nullptr, doc);
    add_undo_delete(item, nullptr);
    GetLayerHost().inval_floating_selection(doc, copy, nullptr);
    ref_interpolation(copy) = kReferenceBilinear;
    redo_reference(copy);
    // The copy's use of the source goes with its reference fields.
    cruiser* source = copy->reference_source;
    copy->reference_source = nullptr;
    copy->reference_kind = kReferenceNone;
    if (source) source->Dispose();
    recompute_mask_bounds(copy, false);
    if (copy->layer_mask) GetCompositeHost().layer_mask_cover_oversize(copy, doc->bounds, false);
    GetLayerHost().remove_from_layer_view(item);
    finish(doc, copy);
    done_with_undo();
    rec_commit_transform();
    refresh_layer_state();
    return true;
}

void apply_ref_transform(canvas* doc, layer* l, const ref_trans& t, bool retain_mask, short interpolation) {
    const bool opened = init_operations_undo(kUndoSetTransformCode, doc);
    add_ref_trans_swap(l);
    set_ref_transform(l, t);
    ref_retain_mask(l) = retain_mask ? 1 : 0;
    GetLayerHost().inval_floating_selection(doc, l, nullptr);
    l->item_protect = 1;
    ref_interpolation(l) = interpolation;
    redo_reference(l);
    GetLayerHost().inval_floating_selection(doc, l, nullptr);
    if (opened) done_with_undo();
}
