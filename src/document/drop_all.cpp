#include "document/drop_all.h"

#include <algorithm>
#include <new>
#include <vector>

#include "document/document_host.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "undo_internal.h"

namespace {

using undo_detail::link_of;
using undo_detail::predecessor;
using undo_detail::unlink_item;

bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

Rect united(const Rect& a, const Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

Rect inside(const Rect& r, const canvas* doc) {
    return Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min(r.bottom, doc->height),
                std::min(r.right, doc->width)};
}

// The items in the order the tree is walked, bottom first, and the groups apart.
struct TreeItems {
    std::vector<cruiser*> items;  // every item but the groups
    std::vector<cruiser*> all;    // the groups too
    Rect area{0, 0, 0, 0};
};

TreeItems collect(canvas* doc) {
    TreeItems t;
    CruiserIterator walk(&doc->children, true, true);
    for (cruiser* c = walk.next_item(); c; c = walk.next_item()) {
        t.all.push_back(c);
        if (c->kind == kItemGroup) continue;
        t.items.push_back(c);
        t.area = united(t.area, c->bounds);
    }
    return t;
}

// The merged image of every visible item over the document, written into the document's own
// pixels; the selection bytes stay as they were.
void merge_into_document(canvas* doc, const Rect& area) {
    const Rect r = inside(area, doc);
    if (empty(r)) return;
    std::vector<uint32_t> merged(static_cast<size_t>(std::min(r.right - r.left, kCompositeSpanMax)));
    std::vector<uint32_t> own(merged.size());
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; x += kCompositeSpanMax) {
            const int n = std::min(static_cast<int>(r.right) - x, kCompositeSpanMax);
            if (!pb_get_composited(doc, y, x, n, merged.data())) continue;
            doc->pd->pb_get(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), own.data());
            for (int i = 0; i < n; ++i) own[size_t(i)] = (merged[size_t(i)] & 0x00FFFFFFu) | (own[size_t(i)] & 0xFF000000u);
            doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), own.data());
        }
    }
}

// Parks every item in the entry, each with the node it follows in the tree as it is now: undo
// puts them back first to last, so each finds that node in place again. False when a record
// could not be made; the items not reached stay in the tree.
bool park_all(undo_stack_entry* e, const std::vector<cruiser*>& all) {
    std::vector<item_move_record*> records;
    for (cruiser* item : all) {
        auto* r = new (std::nothrow) item_move_record();
        if (!r) break;
        r->item = item;
        r->predecessor = predecessor(item);
        records.push_back(r);
    }
    // Last first, so that no item is taken from a list before the items above it.
    for (auto k = records.rbegin(); k != records.rend(); ++k) {
        cruiser* item = (*k)->item;
        GetLayerHost().remove_from_layer_view(item);
        item->selected = 0;
        unlink_item(item);
    }
    for (item_move_record* r : records) {
        insqueue(e->item_moves.prev, r);
        insqueue(e->detached_items.prev, link_of(r->item));
    }
    return records.size() == all.size();
}

// Without undo the items are disposed of; the groups stay in the tree, emptied.
void dispose_items(const std::vector<cruiser*>& items) {
    for (auto k = items.rbegin(); k != items.rend(); ++k) {
        GetLayerHost().remove_from_layer_view(*k);
        unlink_item(*k);
        dispose_cruiser(*k);
    }
}

}  // namespace

bool drop_all(canvas* doc, bool undoable, bool whole) {
    if (!doc || !doc->pd.valid()) return false;
    const UndoHost& uh = GetUndoHost();
    cruiser* remembered = doc->selected_cruiser;
    TreeItems tree = collect(doc);
    Rect area = tree.area;
    if (whole) area = united(area, Rect{0, 0, doc->height, doc->width});
    area = inside(area, doc);
    undo_stack_entry* e = nullptr;
    if (undoable) {
        if (!init_other_undo(doc, kDropAllUndoKind, kDropAllUndoCode, false) || !(e = newest_undo_entry(doc))) {
            GetDocumentHost().stop_alert(kAlertNoUndoEntry);
            uh.menu_update();
            return false;
        }
        e->neighbour = remembered;
        if (!empty(area)) background_undo_save(doc, &area, false);
    }
    doc->set_selected_cruiser(nullptr);
    merge_into_document(doc, area);
    if (e)
        park_all(e, tree.all);
    else
        dispose_items(tree.items);
    if (e) done_with_undo();
    doc->changed = true;
    uh.set_floating_picture(doc, nullptr, true, false);
    uh.mask_list_reset();
    uh.flo_reset(true);
    uh.menu_update();
    GetDocumentHost().inval_back(doc, nullptr, &area, true, true, nullptr);
    return true;
}
