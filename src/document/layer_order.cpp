// Moving items in the layer tree with undo, and the single-item paths of scripts.
#include "document/layer_order.h"

#include <algorithm>
#include <cstdio>

#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"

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
