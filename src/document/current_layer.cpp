#include "document/current_layer.h"

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/undo_host.h"

int GetCruiserType(cruiser* item) {
    if (!item) return 0;
    if (item->is_document) return 7;
    if (auto* l = dynamic_cast<layer*>(item); l && l->reference_kind != 0) return 8;
    if (item->kind == kItemGroup) return 1;
    if (item->level != 1) {
        cruiser_group* parent = containing_group_of(item);
        if (parent && parent->kind == kItemRaster && !parent->is_document) return 9;
    }
    return item->kind;
}

int get_cruiser_type(cruiser* item) {
    return GetDocumentHost().get_cruiser_type(item);
}

namespace {

void notify(canvas* doc, cruiser* item) { GetLayerHost().notify_selection_changed(doc, item, item->selected != 0); }

bool tool_accepts() {
    return GetDocumentHost().accept_state_change(841);
}

// A floating selection current when another layer becomes current drops into its layer first.
void drop_current_floating_selection(canvas* doc, cruiser* current) {
    if (get_cruiser_type(current) != 9) return;
    auto* p = dynamic_cast<picture*>(current);
    if (!p) return;
    if (GetDocumentHost().drop_floater_on_layer(doc, p, false)) GetLayerHost().remove_from_layer_view(current);
}

}  // namespace

void set_floating_picture(canvas* doc, cruiser* item, bool deselect_others, bool finish_watercolour) {
    if (!doc || !tool_accepts()) return;
    const LayerHost& host = GetLayerHost();
    cruiser* current = doc->selected_cruiser;
    if (item != current && finish_watercolour) {
        GetUndoHost().wet_finalize();
        current = doc->selected_cruiser;
    }
    bool unchanged = item == current;
    if (!unchanged && doc->undo_redo_depth == 0 && !host.playback_suspend_broadcasting() && current) {
        drop_current_floating_selection(doc, current);
        current = doc->selected_cruiser;
        unchanged = item == current;
    }
    if (!unchanged) {
        if (deselect_others) {
            doc->set_selected_cruiser(item);
            if (current) {
                current->selected = 0;
                notify(doc, current);
            }
        } else if (!current || !current->selected) {
            doc->set_selected_cruiser(item);
        }
        doc->changed = true;
        if (item) {
            item->selected = 1;
            notify(doc, item);
            doc->selected = 0;
            notify(doc, doc);
        } else {
            doc->selected = 1;
            notify(doc, doc);
            doc->current_item_protect = 0;
            doc->current_item_inverted = 0;
        }
    }
    if (doc == canvas::main_buffer) cruiser::active_cruiser = item ? item : doc;
    host.text_bar_update();
}

void set_active_cruiser(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    cruiser* previous = doc->selected_cruiser;
    doc->set_selected_cruiser(item == doc ? nullptr : item);
    cruiser::active_cruiser = item;
    if (previous) notify(doc, previous);
    if (item) notify(doc, item);
}

void reset_active_cruiser() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    cruiser::active_cruiser = doc->selected_cruiser ? doc->selected_cruiser : doc;
}

void redo_flo_list() {
    const LayerHost& host = GetLayerHost();
    host.init_flo_list();
    GetUndoHost().update_void_dispatcher(191, false);
    host.update_layer_corner_info(false);
    host.set_align_to_path_enabled(host.can_align_to_path());
}
