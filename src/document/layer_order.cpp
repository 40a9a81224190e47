// Moving items in the layer tree with undo, and the single-item paths of scripts.
#include "document/layer_order.h"

#include <algorithm>
#include <cstdio>

#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_grouping.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"

namespace {

cruiser* item_of(queue* q) { return static_cast<cruiser*>(base_cruiser::FromQueue(q)); }

// Zero-based position of `item` in `list`, counted from the head; -1 when absent.
int position_in(queue* list, const cruiser* item) {
    int n = 0;
    for (queue* q = list->next; q && q != list; q = q->next, ++n)
        if (item_of(q) == item) return n;
    return -1;
}

// Appends "(" position ["*" deeper] ")" for `item` inside `list`; false when it is not there.
bool write_path(queue* list, cruiser* item, std::string& out) {
    int n = 0;
    for (queue* q = list->next; q && q != list; q = q->next, ++n) {
        cruiser* c = item_of(q);
        const std::string at = "(" + std::to_string(n);
        if (c == item) {
            out += at + ")";
            return true;
        }
        if (!c->is_container()) continue;
        std::string deeper;
        if (write_path(&static_cast<cruiser_group*>(c)->children, item, deeper)) {
            out += at + "*" + deeper + ")";
            return true;
        }
    }
    return false;
}

// Reads "(" position ["*" deeper] ")" against `list`.
cruiser* read_path(queue* list, const char*& p) {
    if (*p != '(') return nullptr;
    ++p;
    if (*p < '0' || *p > '9') return nullptr;
    long n = 0;
    while (*p >= '0' && *p <= '9' && n <= 0xFFFF) n = n * 10 + (*p++ - '0');
    cruiser* found = nullptr;
    long i = 0;
    for (queue* q = list->next; q && q != list && !found; q = q->next, ++i)
        if (i == n) found = item_of(q);
    if (!found) return nullptr;
    if (*p == '*') {
        if (!found->is_container()) return nullptr;
        found = read_path(&static_cast<cruiser_group*>(found)->children, ++p);
        if (!found) return nullptr;
    }
    if (*p != ')') return nullptr;
    ++p;
    return found;
}

bool contains(cruiser* container, cruiser* item) {
    if (!container->is_container()) return false;
    queue* list = &static_cast<cruiser_group*>(container)->children;
    for (queue* q = list->next; q && q != list; q = q->next)
        if (item_of(q) == item || contains(item_of(q), item)) return true;
    return false;
}

Rect united(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace

std::string create_specific_selection_path(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    std::string path;
    if (!doc || !item) path = "~";
    else if (item == doc) path = "^";
    else if (!write_path(&doc->children, item, path)) path = "~";
    path += path.size() % 2 ? "~" : "~~";
    return path;
}

ItemPathTarget interpret_single_selection_path(const std::string& path) {
    canvas* doc = canvas::main_buffer;
    ItemPathTarget t;
    if (!doc || path.empty()) return t;
    if (path[0] == '^') return {ItemPathTarget::kDocument, doc};
    if (path[0] == '@') return {ItemPathTarget::kHead, doc};
    const char* p = path.c_str();
    if (cruiser* item = read_path(&doc->children, p)) return {ItemPathTarget::kItem, item};
    return t;
}

bool do_floater_move(cruiser* item, cruiser* destination) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !item || !destination || item == doc || item == destination || contains(item, destination)) return false;
    if (destination != doc && position_in(&doc->children, destination) < 0 && !outermost_enclosing_group_deep(destination))
        return false;
    if (init_other_undo(doc, kUndoMoveKind, kUndoMoveCode, false))
        if (undo_stack_entry* e = newest_undo_entry(doc)) {
            e->floater = item;
            e->predecessor_link = item->prev;
        }
    // The deep form: a group left or entered keeps true bounds even while it is closed.
    cruiser_group* before = outermost_enclosing_group_deep(item);
    remqueue(static_cast<queue*>(item));
    queue* place = destination == doc ? &doc->children : static_cast<queue*>(destination);
    insqueue(place, static_cast<queue*>(item));
    cruiser_group* after = outermost_enclosing_group_deep(item);
    if (before && before->kind == kItemGroup) compute_group_rect(before);
    if (after && after != before && after->kind == kItemGroup) compute_group_rect(after);
    const Rect r = united(before ? before->bounds : item->bounds, after ? after->bounds : item->bounds);
    inval_picture_rect(doc, &r);
    doc->changed = true;
    GetUndoHost().menu_update();
    return true;
}

void set_item_visibility(canvas* doc, cruiser* item, bool visible) {
    if (!doc || !item || item->hidden() != visible) return;
    if (visible) item->flags &= ~CRUISER_HIDDEN;
    else item->flags |= CRUISER_HIDDEN;
    GetLayerHost().inval_floating_selection(doc, item, nullptr);
    doc->changed = true;
}

// ---- Stacking order ----

namespace {

LayerOrderHost gOrderHost;

cruiser* current_layer() { return canvas::main_buffer ? canvas::main_buffer->selected_cruiser : nullptr; }

bool overlaps(const Rect& a, const Rect& b) {
    return !(a.left >= b.right || a.top >= b.bottom || a.right <= b.left || a.bottom <= b.top);
}

void open_order_undo(canvas* doc, cruiser* item, short code) {
    if (!init_other_undo(doc, kUndoMoveKind, code, false)) return;
    if (undo_stack_entry* e = newest_undo_entry(doc)) {
        e->floater = item;
        e->predecessor_link = item->prev;
    }
}

// Unlinks the item and links it behind `place` (a list node of its group), then redraws.
void restack(canvas* doc, cruiser* item, queue* place, short code) {
    open_order_undo(doc, item, code);
    // A place just behind the item itself is where it already stands.
    if (place == static_cast<queue*>(item)) place = item->prev;
    remqueue(static_cast<queue*>(item));
    insqueue(place, static_cast<queue*>(item));
    GetLayerHost().inval_floating_selection(doc, item, nullptr);
    redo_flo_list();
    doc->changed = true;
}

void front_or_back(bool front) {
    canvas* doc = canvas::main_buffer;
    cruiser* item = current_layer();
    if (!item) return;
    cruiser_group* g = containing_open_group_of(item);
    if (!g) return;
    restack(doc, item, front ? g->children.prev : &g->children, kUndoFrontBackCode);
    record_token(nullptr, kTokenFrontBack, front ? 1 : 0);
}

// The sibling the layer lands behind (forward) or in front of (back): the first overlapping one.
void one_step(cruiser* item, bool forward) {
    canvas* doc = canvas::main_buffer;
    cruiser_group* g = item ? containing_open_group_of(item) : nullptr;
    if (!doc || !g) return;
    queue* head = &g->children;
    queue* place = forward ? head->prev : head;
    for (queue* q = forward ? item->next : item->prev; q != head; q = forward ? q->next : q->prev) {
        if (overlaps(item->bounds, item_of(q)->bounds)) {
            place = forward ? q : q->prev;
            break;
        }
    }
    restack(doc, item, place, kUndoForwardBackwardCode);
}

}  // namespace

void SetLayerOrderHost(const LayerOrderHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerOrderHost");
    gOrderHost = host;
}
const LayerOrderHost& GetLayerOrderHost() { return gOrderHost; }

void front_btn_proc() { front_or_back(true); }
void back_btn_proc() { front_or_back(false); }
void forwards_one(cruiser* item) { one_step(item, true); }
void back_one(cruiser* item) { one_step(item, false); }

void forwards_btn_proc() {
    if (cruiser* item = current_layer()) forwards_one(item);
    record_token(nullptr, kTokenForwardBackward, 1);
}

void backwards_btn_proc() {
    if (cruiser* item = current_layer()) back_one(item);
    record_token(nullptr, kTokenForwardBackward, 0);
}

void trim_btn_proc() {
    canvas* doc = canvas::main_buffer;
    cruiser* item = current_layer();
    if (!gOrderHost.has_edit_area() || !item || item->kind == kItemShape) return;
    if (!init_other_undo(doc, kUndoTrimKind, kUndoTrimCode, false)) {
        GetDocumentHost().stop_alert(kAlertNoUndoEntry);
        return;
    }
    gOrderHost.trim_proc(doc, item);
    done_with_undo();
    record_token(nullptr, kTokenTrim, 0);
}

void expand_btn_proc() {
    canvas* doc = canvas::main_buffer;
    if (!current_layer()) return;
    gOrderHost.canvas_size_interactive();
    doc->changed = true;
    GetLayerHost().update_layer_corner_info(false);
}

void group_btn_proc(bool undo_open, const std::string& name) {
    if (group_items(undo_open, name) && !undo_open) record_token(nullptr, kTokenGroupItems, 1);
}

void ungroup_btn_proc() {
    ungroup_items();
    record_token(nullptr, kTokenGroupItems, 0);
}

void open_close_current_group(bool open) {
    canvas* doc = canvas::main_buffer;
    if (cruiser* item = current_layer()) {
        item->open = open ? 1 : 0;
        record_token(nullptr, kTokenOpenCloseGroup, open ? 1 : 0);
    }
    if (!doc) return;
    GetUndoHost().mask_list_reset();
    GetUndoHost().flo_reset(true);
}

namespace {

// Collapsing several items: they are grouped under `group_name` and the group collapsed; the
// layer made keeps the name of the top-most selected top-level item. False when declined.
bool collapse_selection(canvas* doc, short a, short b, bool c, unsigned short d, bool e, const std::string& group_name) {
    cruiser* top_selected = nullptr;
    bool needs_commit = false;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        cruiser* item = item_of(q);
        if (!item->selected) continue;
        top_selected = item;
        needs_commit = needs_commit || gOrderHost.group_needs_commit(item);
    }
    if (needs_commit && !gOrderHost.commit_all_dialog(doc->selected_cruiser)) return false;
    const std::string kept = top_selected ? top_selected->name.substr(0, 255) : std::string();
    const bool opened = init_other_undo(doc, kUndoCollapseKind, kUndoCollapseCode, false);
    if (!group_items(true, group_name)) {
        if (opened) done_with_undo();
        return true;
    }
    auto* group = dynamic_cast<cruiser_group*>(doc->selected_cruiser);
    if (group) gOrderHost.collapse_group(group, a, b, c, d, e);
    cruiser* made = doc->selected_cruiser;
    if (opened) {
        if (undo_stack_entry* entry = newest_undo_entry(doc)) entry->floater = made;
        done_with_undo();
    }
    if (made && made->selected && top_selected) {
        made->name = kept;
        GetLayerStateHost().layer_row_renamed(doc, made);
    }
    return true;
}

}  // namespace

void collapse_btn_proc(short a, short b, bool c, unsigned short d, bool e, const std::string& group_name, bool record) {
    canvas* doc = canvas::main_buffer;
    cruiser* item = current_layer();
    if (!item) return;
    if (count_selected_floaters(doc) == 1 && item->kind == kItemGroup) {
        if (gOrderHost.group_needs_commit(item) && !gOrderHost.commit_all_dialog(item)) return;
        init_operations_undo(kUndoCollapseCode, doc);
        gOrderHost.collapse_group(static_cast<cruiser_group*>(item), a, b, c, d, e);
        done_with_undo();
    } else if (!collapse_selection(doc, a, b, c, d, e, group_name)) {
        return;
    }
    if (record) record_token(nullptr, kTokenCollapse, 0);
}
