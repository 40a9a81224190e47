#include "document/layer_tree.h"

#include <algorithm>

#include "document/items.h"

namespace {

cruiser_group* as_container(queue* q) {
    return dynamic_cast<cruiser_group*>(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
}

// Depth-first search for `item` under `g`; `nearest` is the innermost group seen on the way.
cruiser_group* find_in(cruiser_group* g, cruiser* item, cruiser_group* nearest, bool& found) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        if (c == item) {
            found = true;
            return nearest;
        }
        if (cruiser_group* sub = as_container(q); sub && !emptyqueue(&sub->children)) {
            cruiser_group* r = find_in(sub, item, sub->kind == kItemGroup ? sub : nearest, found);
            if (found) return r;
        }
    }
    return nullptr;
}

void clear_selected(cruiser_group* g) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        c->selected = 0;
        if (cruiser_group* sub = as_container(q)) clear_selected(sub);
    }
}

}  // namespace

cruiser_group* find_tightest_enclosing_group(cruiser_group* root, cruiser* item) {
    if (!root || !item || !root->children.next) return nullptr;
    bool found = false;
    cruiser_group* r = find_in(root, item, root, found);
    return found ? r : nullptr;
}

cruiser_group* outermost_enclosing_group(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    cruiser_group* result = nullptr;
    for (cruiser* at = item;;) {
        cruiser_group* g = find_tightest_enclosing_group(doc, at);
        if (!g || g == doc) break;
        result = g;
        at = g;
    }
    return result;
}

void compute_group_rect(cruiser_group* group) {
    if (!group) return;
    bool any = false;
    Rect u{0, 0, 0, 0};
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        const Rect& b = static_cast<cruiser*>(base_cruiser::FromQueue(q))->bounds;
        if (b.top >= b.bottom || b.left >= b.right) continue;
        if (!any) {
            u = b;
            any = true;
            continue;
        }
        u.top = std::min(u.top, b.top);
        u.left = std::min(u.left, b.left);
        u.bottom = std::max(u.bottom, b.bottom);
        u.right = std::max(u.right, b.right);
    }
    group->bounds = u;
}

void deselect_all_items(canvas* doc) {
    if (doc && doc->children.next) clear_selected(doc);
}

int get_item_mask_value() {
    canvas* doc = canvas::main_buffer;
    cruiser* c = doc ? doc->selected_cruiser : nullptr;
    if (!c || c->kind == kItemGroup || c->kind == kItemShape || c->kind == kItemText || !c->protect) return 0;
    return c->inverted ? 1 : 2;
}
