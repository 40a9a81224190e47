// Grouping and ungrouping of layers: the selected items move into a new group where the top-most
// of them was, or selected groups dissolve into their parents, each move recorded for undo.
#include "document/layer_grouping.h"

#include <algorithm>
#include <new>
#include <vector>

#include "document/channels.h"
#include "document/current_layer.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"

cruiser_group* grp_pic = nullptr;
bool grp_virgin = true;
queue* grp_first_next = nullptr;
Rect grp_rect{0, 0, 0, 0};

namespace {

queue* node(cruiser* item) { return static_cast<queue*>(item); }

// A move record of the newest undo entry: the item and the node it followed. Records are kept
// bottom-most first, so undo puts each item back behind a neighbour already back in place.
bool record_move(canvas* doc, cruiser* item, bool bottom_first_order) {
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e) return true;
    auto* r = new (std::nothrow) item_move_record();
    if (!r) return false;
    r->item = item;
    r->partner = node(item)->prev;
    r->predecessor = r->partner;
    if (bottom_first_order)
        insqueue(&e->item_moves, r);
    else
        insqueue(e->item_moves.prev, r);
    return true;
}

std::string default_group_name(canvas* doc) {
    std::string name_template, name;
    if (!GetLayerHost().index_string(1, kGroupNameTemplate, name_template)) name_template = "Group %d";
    set_cruiser_name_to_highest_number(doc, name_template, name);
    return name.empty() ? name_template : name;
}

bool any_selected(canvas* doc) {
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* c = it.next_item())
        if (c->selected) return true;
    return false;
}

// The selected groups at every depth, outermost first.
std::vector<cruiser_group*> selected_groups(canvas* doc) {
    std::vector<cruiser_group*> found;
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* c = it.next_item())
        if (c->selected && c->kind == kItemGroup) found.push_back(static_cast<cruiser_group*>(c));
    return found;
}

// Moves a group's children, bottom-most first, out to just above it, then takes the group out
// of the tree into the open undo entry.
void dissolve(canvas* doc, cruiser_group* g) {
    if (!init_other_undo(doc, kUndoGroupDissolvedKind, kUndoGroupCode, false)) return;
    undo_stack_entry* e = newest_undo_entry(doc);
    queue* after = node(g);
    while (!emptyqueue(&g->children)) {
        auto* c = static_cast<cruiser*>(g->children.next);
        if (!record_move(doc, c, false)) break;
        remqueue(node(c));
        insqueue(after, node(c));
        after = node(c);
        doc->set_selected_cruiser(c);
    }
    if (emptyqueue(&g->children)) {
        if (doc->selected_cruiser == g) doc->set_selected_cruiser(nullptr);
        GetLayerHost().remove_from_layer_view(g);
        if (e) {
            e->predecessor_link = node(g)->prev;
            e->floater = g;
        }
        remqueue(node(g));
        if (!e) dispose_cruiser(g);
    }
    done_with_undo();
    doc->changed = true;
}

// Moves one item by (dh, dv) and, for a group or a raster container, everything inside it.
void translate_item(cruiser* item, short dh, short dv) {
    if (!item) return;
    item->origin_h = static_cast<int16_t>(item->origin_h + dh);
    item->origin_v = static_cast<int16_t>(item->origin_v + dv);
    item->bounds = Rect{static_cast<int16_t>(item->bounds.top + dv), static_cast<int16_t>(item->bounds.left + dh),
                        static_cast<int16_t>(item->bounds.bottom + dv), static_cast<int16_t>(item->bounds.right + dh)};
    if (item->kind == kItemRaster)
        if (auto* l = dynamic_cast<layer*>(item)) normalize_layer_border(l);
    if (item->kind != kItemGroup && !item->is_container()) return;
    auto* g = static_cast<cruiser_group*>(item);
    for (queue* q = g->children.next; q != &g->children; q = q->next) translate_item(static_cast<cruiser*>(q), dh, dv);
}

}  // namespace

short grp_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (!item->selected) return 1;
    canvas* doc = canvas::main_buffer;
    Rect r{0, 0, 0, 0};
    floating_selection_inval_rect(doc, item, &r);
    if (grp_virgin) {
        grp_first_next = node(item)->next;
        grp_rect = r;
        grp_virgin = false;
    } else {
        grp_rect = Rect{std::min(grp_rect.top, r.top), std::min(grp_rect.left, r.left), std::max(grp_rect.bottom, r.bottom),
                        std::max(grp_rect.right, r.right)};
    }
    if (!record_move(doc, item, true)) return 0;
    remqueue(node(item));
    insqueue(&grp_pic->children, node(item));
    item->selected = 0;
    GetLayerStateHost().select_control_points(item, false);
    return 1;
}

queue* group_selected_floating_pictures(cruiser_group* group, Rect* rect) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !group || !GetSelectionHost().has_edit_area(doc)) return nullptr;
    flo_list_traverse_init();
    grp_virgin = true;
    grp_pic = group;
    grp_first_next = nullptr;
    flo_list_traverse(doc, grp_proc, 1, nullptr);
    flo_list_traverse_init();
    if (!grp_virgin && rect) *rect = grp_rect;
    return grp_first_next;
}

bool group_items(bool undo_open, const std::string& name) {
    canvas* doc = canvas::main_buffer;
    if (!doc || emptyqueue(&doc->children) || !any_selected(doc)) return false;
    GetUndoHost().wet_finalize();
    cruiser_group* g = make_empty_cruiser_group();
    if (!g) return false;
    g->open = 0;
    g->selected = 1;
    g->level = 1;
    g->name = name.empty() ? default_group_name(doc) : name;
    const bool opened = !undo_open && init_other_undo(doc, kUndoGroupFormedKind, kUndoGroupCode, false);
    if (!undo_open && !opened) {
        dispose_cruiser(g);
        return false;
    }
    Rect r{0, 0, 0, 0};
    queue* next = group_selected_floating_pictures(g, &r);
    if (!next) {
        if (opened) done_with_undo();
        dispose_cruiser(g);
        return false;
    }
    insqueue(next->prev, node(g));
    if (undo_stack_entry* e = newest_undo_entry(doc)) e->floater = g;
    compute_group_rect(g);
    doc->set_selected_cruiser(g);
    if (opened) done_with_undo();
    doc->changed = true;
    flo_reset(true);
    return true;
}

void ungroup_items() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->selected_cruiser) return;
    for (cruiser_group* g : selected_groups(doc)) dissolve(doc, g);
    mask_list_reset();
    flo_reset(true);
    GetUndoHost().menu_update();
}

bool group_legal() {
    short count = 0;
    return canvas::main_buffer && floating_picture_selection(nullptr, &count, nullptr) && count > 1;
}

bool ungroup_legal() {
    canvas* doc = canvas::main_buffer;
    short count = 0;
    if (!doc || !floating_picture_selection(nullptr, &count, nullptr) || count < 1) return false;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        auto* c = static_cast<cruiser*>(q);
        if (c->selected && c->kind == kItemGroup) return true;
    }
    return false;
}

void translate_group(cruiser_group* item, short dh, short dv) { translate_item(item, dh, dv); }
