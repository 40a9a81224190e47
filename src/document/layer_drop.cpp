// Delete Layer: what it finishes first, the one undo step of the removal and what it refreshes
// and records afterwards.
#include "document/layer_drop.h"

#include <algorithm>
#include <vector>

#include "document/composite_host.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/selection_trace.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"

namespace {

std::vector<cruiser*> gDoomed;

// Open groups stay (their selected contents go); a member of a raster item that goes, goes with it.
void collect_selected(cruiser* item) {
    if (item->kind == kItemGroup && item->open) return;
    cruiser* holder = find_tightest_enclosing_group(canvas::main_buffer, item);
    if (std::find(gDoomed.begin(), gDoomed.end(), holder) != gDoomed.end()) return;
    gDoomed.push_back(item);
}

}  // namespace

void delete_selected_layers(canvas* doc, bool force) {
    const UndoHost& uh = GetUndoHost();
    uh.wet_finalize();
    if (!doc || !doc->selected_cruiser || doc != canvas::main_buffer) return;
    cruiser* current = doc->selected_cruiser;
    if (!force && current->layer_mask && GetCompositeHost().is_layer_mask_selected(current, doc)) {
        layer_mask_delete();
        return;
    }
    gDoomed.clear();
    for_all_selected_floaters(collect_selected);
    std::vector<cruiser*> doomed;
    doomed.swap(gDoomed);
    const bool opened = init_operations_undo(kUndoDeleteLayers, doc);
    // The undo entry keeps what it deletes; without one the items are freed.
    const bool kept = kill_floater_undo_save;
    kill_floater_undo_save = opened;
    for (cruiser* item : doomed) {
        GetLayerHost().inval_floating_selection(doc, item, nullptr);
        kill_floater(item);
        if (!opened) {
            GetLayerHost().remove_from_layer_view(item);
            item->Dispose();
        }
    }
    kill_floater_undo_save = kept;
    if (opened) done_with_undo();
    doc->changed = true;
    uh.mask_list_reset();
    uh.flo_reset(true);
    uh.menu_update();
    GetLayerHost().thumbnails_dirty_combined(doc->thumbnails);
    record_token(nullptr, kTokenBackspace, kBackspaceLayersOnly);
}

void delete_btn_proc(bool force) { delete_selected_layers(canvas::main_buffer, force); }

// ---- Drop, Drop All, empty text layers, Convert to Default Layer, Drop with Mask ----

namespace {

LayerDropHost gDropHost;

void refresh_after_drop_all(canvas* doc) {
    const UndoHost& uh = GetUndoHost();
    (void)doc;
    uh.mask_list_reset();
    uh.flo_reset(true);
    uh.menu_update();
}

void set_drop_with_mask(bool on) {
    drop_store_mask = on;
    GetLayerStateHost().rec_short_parameter(kDropWithMaskParameter, on ? 1 : 0);
    GetSelectionHost().update_menu_category(kDropWithMaskMenuCategory, on ? 1 : 0);
}

bool restorable(const frisket* f) {
    if (f->is_group) return find_restore_frisket_queue(const_cast<queue*>(&f->sub_paths));
    return (f->flags & kFrisketSelected) && !(f->flags & kFrisketRepresentative);
}

// The creation of the text layer as the newest undo step is taken back with the layer; otherwise
// one step keeps the layer. True when an undo entry holds the layer.
bool forget_or_record_removal(canvas* doc, cruiser* item) {
    if (check_last_undo(kUndoTextCreationKind, kUndoTextCreationCode)) {
        if (undo_stack_entry* e = newest_undo_entry(doc)) {
            remqueue(static_cast<queue*>(e));
            dispose_undo_stack_entry(e);
        }
        return false;
    }
    if (!init_operations_undo(kUndoRemoveTextCode, doc)) return false;
    add_undo_delete(item, nullptr);
    done_with_undo();
    return true;
}

}  // namespace

void SetLayerDropHost(const LayerDropHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerDropHost");
    gDropHost = host;
}
const LayerDropHost& GetLayerDropHost() { return gDropHost; }

void rec_drop() { record_token(nullptr, kTokenDrop, 0); }

void drop_btn_proc() {
    canvas* doc = canvas::main_buffer;
    if (!is_floating(doc)) return;
    GetUndoHost().wet_finalize();
    drop(doc, true);
    rec_drop();
}

void do_drop_all() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !GetAllLayersUnlocked()) return;
    gDropHost.drop_all(doc);
    refresh_after_drop_all(doc);
}

void drop_all_btn_proc() {
    if (!canvas::main_buffer) return;
    GetUndoHost().wet_finalize();
    do_drop_all();
    record_token(nullptr, kTokenDropAll, 0);
}

void delete_empty_text_floater(canvas* doc) {
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    if (!item || item->kind != kItemText || !gDropHost.text_is_empty(static_cast<text_cruiser*>(item))) return;
    cruiser_group* outer = outermost_enclosing_group_deep(item);
    const bool kept = forget_or_record_removal(doc, item);
    // The undo record has taken the layer out already.
    if (!kept) remqueue(static_cast<queue*>(item));
    cruiser* top = emptyqueue(&doc->children) ? nullptr : static_cast<cruiser*>(base_cruiser::FromQueue(doc->children.prev));
    GetUndoHost().set_floating_picture(doc, top, true, true);
    if (outer && outer->kind == kItemGroup) compute_group_rect(outer);
    GetLayerHost().remove_from_layer_view(item);
    if (!kept) item->Dispose();
    doc->changed = true;
    refresh_after_drop_all(doc);
}

void general_commit() {
    canvas* doc = canvas::main_buffer;
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    if (!item) return;
    const LayerHost& host = GetLayerHost();
    switch (item->kind) {
        case kItemRaster:
            if (auto* l = dynamic_cast<layer*>(item); l && l->reference_kind != 0) gDropHost.reference_to_floater(doc, l);
            return;
        case kItemShape: return convert_to_floater();
        case kItemPlugin: return gDropHost.commit_plugin_layer();
        case kItemWatercolor:
        case kItemLiquidInk:
            init_operations_undo(kUndoCommitWetCode, doc);
            if (!host.commit_wet_layer(static_cast<layer*>(item))) GetDocumentHost().stop_alert(kAlertCommitFailed);
            return;
        case kItemText: host.convert_text_to_layers(static_cast<text_cruiser*>(item), true); return;
        default: return;
    }
}

void toggle_drop_with_mask() { set_drop_with_mask(!drop_store_mask); }

void store_on_drop_changeproc(short, bool on) { set_drop_with_mask(on); }

bool find_restore_frisket_queue(queue* paths) {
    if (!paths || !paths->next) return false;
    for (queue* q = paths->next; q != paths; q = q->next)
        if (restorable(frisket::FromQueue(q))) return true;
    return false;
}

void restore_frisket_from_paths() {
    canvas* doc = canvas::main_buffer;
    picture* l = doc ? doc->floating_picture() : nullptr;
    if (l && !find_restore_frisket_queue(&l->friskets)) {
        GetDocumentHost().stop_alert(kAlertNoRestorablePath);
    } else if (l) {
        aborted = 0;
        Rect bounds = l->bounds;
        save_floating_for_undo_inner(doc, &bounds, true, kTokenRestoreFrisket);
        save_frisket_undo(doc);
        delete_all_representatives(l);
        rerender_all_friskets(l);
        l->mask_present = 0;
        const Rect local{static_cast<int16_t>(bounds.top - l->origin_v), static_cast<int16_t>(bounds.left - l->origin_h),
                         static_cast<int16_t>(bounds.bottom - l->origin_v), static_cast<int16_t>(bounds.right - l->origin_h)};
        clear_friskets(l, &local);
        Rect rendered = l->frisket_rect;
        GetUndoHost().render_frisket_queue(l, &l->friskets, &rendered);
        GetDocumentHost().set_cursor(-1);
        l->mask_from_paths = 1;
        l->mask_present = 0;
        GetLayerHost().inval_floating_selection(doc, l, nullptr);
        done_with_undo();
    }
    record_token(nullptr, kTokenRestoreFrisket, 0);
}
