// Delete Layer: what it finishes first, the one undo step of the removal and what it refreshes
// and records afterwards.
#include "document/layer_drop.h"

#include <algorithm>
#include <vector>

#include "document/composite_host.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/layer_tree.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_host.h"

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
