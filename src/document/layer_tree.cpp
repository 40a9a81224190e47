#include "document/layer_tree.h"

#include <algorithm>

#include "document/changes_bool.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_methods.h"

namespace {

cruiser* item_of(queue* q) { return static_cast<cruiser*>(base_cruiser::FromQueue(q)); }
bool is_closed_group(const cruiser* c) { return c->kind == kItemGroup && !c->open; }
bool is_raster_container(const cruiser* c) { return c->kind == kItemRaster && c->is_container(); }

}  // namespace

// ---- CruiserIterator ----

void CruiserIterator::Start(queue* list, bool groups, bool forward) {
    depth = 0;
    heads.assign(1, list);
    cursors.assign(1, list ? (forward ? list->next : list->prev) : nullptr);
    containers.assign(1, nullptr);
    closed_at.assign(1, 0);
    in_closed_group = false;
    inherited_selected = false;
    include_groups = groups;
    item_depth = 0;
}

void CruiserIterator::enter(cruiser* container, bool forward) {
    auto* g = static_cast<cruiser_group*>(container);
    closed_at[static_cast<size_t>(depth)] = in_closed_group;
    ++depth;
    heads.push_back(&g->children);
    cursors.push_back(forward ? g->children.next : g->children.prev);
    containers.push_back(container);
    closed_at.push_back(0);
    in_closed_group = in_closed_group || is_closed_group(container);
}

void CruiserIterator::leave() {
    heads.pop_back();
    cursors.pop_back();
    containers.pop_back();
    closed_at.pop_back();
    --depth;
    in_closed_group = closed_at[static_cast<size_t>(depth)] != 0;
}

cruiser* CruiserIterator::next_item() {
    for (;;) {
        const size_t d = static_cast<size_t>(depth);
        queue* node = cursors[d];
        // A null link (an unset list) ends the level as its head does.
        if (!node || node == heads[d]) {
            if (d == 0) return nullptr;
            leave();
            continue;
        }
        cruiser* item = item_of(node);
        if (!in_closed_group && (d == 0 || containers[d]->kind != kItemRaster)) inherited_selected = item->selected;
        cursors[d] = node->next;
        item_depth = static_cast<int16_t>(d);
        if (!item->is_container()) {
            item->level = static_cast<int16_t>(d + 1);
            return item;
        }
        enter(item, true);
        if (include_groups || item->kind == kItemRaster) {
            item->level = static_cast<int16_t>(d + 1);
            return item;
        }
    }
}

cruiser* CruiserIterator::prev_item() {
    for (;;) {
        const size_t d = static_cast<size_t>(depth);
        queue* node = cursors[d];
        if (!node || node == heads[d]) {
            if (d == 0) return nullptr;
            cruiser* finished = containers[d];
            leave();
            // A raster container comes after its children when groups are not returned before
            // them (returning it on both sides would list it twice).
            if (finished->kind == kItemRaster && !include_groups) {
                finished->level = static_cast<int16_t>(d);
                item_depth = static_cast<int16_t>(d - 1);
                return finished;
            }
            continue;
        }
        cruiser* item = item_of(node);
        if (!in_closed_group && (d == 0 || containers[d]->kind != kItemRaster)) inherited_selected = item->selected;
        cursors[d] = node->prev;
        item_depth = static_cast<int16_t>(d);
        if (!item->is_container()) return item;
        enter(item, false);
        if (include_groups) {
            item->level = static_cast<int16_t>(d + 1);
            return item;
        }
    }
}

layer* CruiserIterator::next_real_picture() {
    while (cruiser* c = next_item())
        if (c->kind == kItemRaster) return dynamic_cast<layer*>(c);
    return nullptr;
}

cruiser* CruiserIterator::prev_real_picture() {
    while (cruiser* c = prev_item())
        if (c->kind == kItemRaster) return c;
    return nullptr;
}

cruiser_group* CruiserIterator::find_enclosing_group(cruiser_group* fallback) const {
    if (depth == 0) return fallback;
    return static_cast<cruiser_group*>(containers[1]);
}

cruiser_group* CruiserIterator::find_enclosing_closed_group(cruiser_group* fallback) const {
    for (size_t i = 1; i <= static_cast<size_t>(depth); ++i)
        if (is_closed_group(containers[i])) return static_cast<cruiser_group*>(containers[i]);
    return fallback;
}

// ---- Panel-order walks ----

int16_t flt_index = 0;
bool flt_aborted = false;
cruiser_group* flt_containing_pic = nullptr;
cruiser_group* flt_outermost_pic = nullptr;
int16_t fl2_index = 0;
bool fl2_aborted = false;
int16_t list_match_index = 0;
cruiser* list_search_result = nullptr;
cruiser* det_pic = nullptr;
cruiser* cgo_pic = nullptr;
cruiser* ocg_pic = nullptr;
int16_t sPrivateCount = 0;
int16_t sPrivateOffset = 0;
int16_t sLayerIndex = -1;

namespace {

// The one panel-order walker: the running index and the stop flag are those of the form in use;
// only the main form records where the walk stopped.
struct PanelWalk {
    bool deep;
    int16_t* index;
    bool* aborted;
    bool record_stop;
};

template <class Visit>
void panel_walk(const PanelWalk& w, cruiser_group* group, short level, Visit&& visit) {
    if (!group || !group->children.prev) return;
    for (queue* q = group->children.prev; q != &group->children;) {
        queue* before = q->prev;
        cruiser* item = item_of(q);
        item->level = level;
        if (!visit(group, item, *w.index, level)) {
            *w.aborted = true;
            if (w.record_stop) flt_containing_pic = group;
            return;
        }
        ++*w.index;
        if (item->is_container() && (w.deep || !is_closed_group(item))) {
            panel_walk(w, static_cast<cruiser_group*>(item), static_cast<short>(level + 1), visit);
            if (*w.aborted) {
                if (w.record_stop && level == 1) flt_outermost_pic = static_cast<cruiser_group*>(item);
                return;
            }
        }
        q = before;
    }
}

void traverse(bool deep, cruiser_group* group, flo_list_proc proc, short level, int* user_data) {
    const PanelWalk w{deep, &flt_index, &flt_aborted, true};
    panel_walk(w, group, level, [&](cruiser_group* parent, cruiser* item, short index, short lv) {
        return !proc || proc(parent, item, index, lv, user_data) != 0;
    });
}

}  // namespace

void flo_list_traverse_init() {
    flt_index = 0;
    flt_aborted = false;
    flt_containing_pic = nullptr;
    flt_outermost_pic = nullptr;
}

void flo_list_traverse(cruiser_group* group, flo_list_proc proc, short level, int* user_data) {
    traverse(false, group, proc, level, user_data);
}

void flo_list_traverse_deep(cruiser_group* group, flo_list_proc proc, short level, int* user_data) {
    traverse(true, group, proc, level, user_data);
}

void flo_list_trav_2(cruiser_group* group, flo_list_proc_2 proc, short level) {
    const PanelWalk w{true, &fl2_index, &fl2_aborted, false};
    panel_walk(w, group, level, [&](cruiser_group* parent, cruiser* item, short index, short lv) {
        return !proc || proc(parent, item, index, lv) != 0;
    });
}

short flo_list_traverse_term() { return flt_index; }

short sfp_proc(cruiser_group*, cruiser* item, short index, short, int*) {
    if (index != list_match_index) return 1;
    list_search_result = item;
    return 0;
}
short det_proc(cruiser_group*, cruiser* item, short, short, int*) { return item == det_pic ? 0 : 1; }
short cgo_proc(cruiser_group*, cruiser* item, short, short, int*) { return item == cgo_pic ? 0 : 1; }
short ocg_proc(cruiser_group*, cruiser* item, short, short, int*) { return item == ocg_pic ? 0 : 1; }

namespace {
bool is_private_layer(cruiser* item) {
    auto* l = dynamic_cast<layer*>(item);
    return l && l->isPrivateLayer();
}
}  // namespace

short nopfp_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (is_private_layer(item)) ++sPrivateCount;
    return 1;
}

short lppbi_proc(cruiser_group*, cruiser* item, short index, short, int*) {
    if (index > sLayerIndex) return 0;
    if (is_private_layer(item)) ++sPrivateOffset;
    return 1;
}

cruiser* get_indexed_floating_picture(short index) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    flo_list_traverse_init();
    list_match_index = index;
    list_search_result = nullptr;
    flo_list_traverse(doc, sfp_proc, 1, nullptr);
    flo_list_traverse_term();
    return flt_aborted ? list_search_result : doc;
}

short get_floating_picture_index(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return 0;
    det_pic = item;
    flo_list_traverse_init();
    flo_list_traverse(doc, det_proc, 1, nullptr);
    return flo_list_traverse_term();
}

namespace {
cruiser_group* containing(cruiser* item, bool deep) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !item) return nullptr;
    cgo_pic = item;
    flo_list_traverse_init();
    traverse(deep, doc, cgo_proc, 1, nullptr);
    flo_list_traverse_term();
    return flt_aborted ? flt_containing_pic : nullptr;
}
}  // namespace

cruiser_group* containing_group_of(cruiser* item) { return containing(item, true); }
cruiser_group* containing_open_group_of(cruiser* item) { return containing(item, false); }

cruiser_group* outermost_enclosing_group(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    ocg_pic = item;
    flo_list_traverse_init();
    flo_list_traverse(doc, ocg_proc, 1, nullptr);
    flo_list_traverse_term();
    return flt_aborted ? flt_outermost_pic : nullptr;
}

cruiser_group* outermost_enclosing_group_deep(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !item) return nullptr;
    ocg_pic = item;
    flo_list_traverse_init();
    flo_list_traverse_deep(doc, ocg_proc, 1, nullptr);
    flo_list_traverse_term();
    return flt_aborted ? flt_outermost_pic : nullptr;
}

short number_of_private_floating_pictures(canvas* doc) {
    if (!doc || !canvas::main_buffer) return 0;
    sPrivateCount = 0;
    flo_list_traverse_init();
    flo_list_traverse(canvas::main_buffer, nopfp_proc, 1, nullptr);
    flo_list_traverse_term();
    return sPrivateCount;
}

// ---- Compositing-order walks ----

void fasf_group(cruiser_group* group, floater_proc proc, bool inherited) {
    if (!group || !group->children.next) return;
    for (queue* q = group->children.next; q != &group->children;) {
        queue* after = q->next;
        cruiser* item = item_of(q);
        if (item->kind == kItemGroup && item->open) {
            fasf_group(static_cast<cruiser_group*>(item), proc, inherited);
        } else if (is_raster_container(item)) {
            const bool selected = item->selected != 0;
            if (selected) proc(item);
            fasf_group(static_cast<cruiser_group*>(item), proc, selected || inherited);
        } else if (item->selected || inherited) {
            proc(item);
        }
        q = after;
    }
}

void for_all_selected_floaters_on_canvas(canvas* doc, floater_proc proc) {
    if (doc && proc) fasf_group(doc, proc, false);
}
void for_all_selected_floaters(floater_proc proc) { for_all_selected_floaters_on_canvas(canvas::main_buffer, proc); }
void for_all_selected_shapes(floater_proc proc) { for_all_selected_floaters(proc); }

void for_all_floaters(floater_proc proc) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !proc || !doc->children.next) return;
    for (queue* q = doc->children.next; q != &doc->children;) {
        queue* after = q->next;
        cruiser* item = item_of(q);
        if (item->kind == kItemGroup && item->open) {
            fasf_group(static_cast<cruiser_group*>(item), proc, true);
        } else if (is_raster_container(item)) {
            if (item->selected) proc(item);
            fasf_group(static_cast<cruiser_group*>(item), proc, true);
        } else {
            proc(item);
        }
        q = after;
    }
}

void fafg_group(cruiser_group* group, floater_proc proc, bool with_groups) {
    if (!group || !proc || !group->children.next) return;
    for (queue* q = group->children.next; q != &group->children;) {
        queue* after = q->next;
        cruiser* item = item_of(q);
        if (item->kind == kItemGroup) {
            if (with_groups) proc(item);
            fafg_group(static_cast<cruiser_group*>(item), proc, with_groups);
        } else {
            const bool container = is_raster_container(item);  // the callback may take the item
            proc(item);
            if (container) fafg_group(static_cast<cruiser_group*>(item), proc, with_groups);
        }
        q = after;
    }
}

void for_all_floaters_in_group(cruiser_group* group, floater_proc proc) { fafg_group(group, proc, false); }
void for_all_floaters_including_group(cruiser_group* group, floater_proc proc) { fafg_group(group, proc, true); }

// ---- Counts and tests ----

short count_selected_floaters(cruiser_group* group) {
    if (!group || !group->children.next) return 0;
    short n = 0;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* item = item_of(q);
        if (item->selected) ++n;
        if (item->is_container() && !is_closed_group(item))
            n = static_cast<short>(n + count_selected_floaters(static_cast<cruiser_group*>(item)));
    }
    return n;
}

namespace {
template <class Pred>
short count_in_document(canvas* doc, Pred&& pred) {
    if (!doc) return 0;
    short n = 0;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (pred(c)) ++n;
    return n;
}

bool any_below(cruiser_group* group, bool (*pred)(const cruiser*)) {
    if (!group || !group->children.next) return false;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* item = item_of(q);
        if (pred(item)) return true;
        if (item->is_container() && any_below(static_cast<cruiser_group*>(item), pred)) return true;
    }
    return false;
}
}  // namespace

short count_visible_floaters(canvas* doc) {
    return count_in_document(doc, [](cruiser* c) { return c->kind != kItemGroup && !c->hidden(); });
}

short count_selected_shapes(canvas* doc) {
    return count_in_document(doc, [](cruiser* c) { return c->kind == kItemShape; });
}

bool document_contains_shapes(cruiser_group* group) {
    return any_below(group, [](const cruiser* c) { return c->kind == kItemShape; });
}

bool is_group_of_all_real_pictures(cruiser_group* group) {
    return !any_below(group, [](const cruiser* c) { return c->kind != kItemRaster && c->kind != kItemGroup; });
}

bool asf_are_real_pictures(cruiser_group* group) {
    if (!group || !group->children.next) return true;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* item = item_of(q);
        if (item->kind == kItemGroup && item->open) return asf_are_real_pictures(static_cast<cruiser_group*>(item));
        if (!item->selected) continue;
        if (item->kind == kItemGroup) {
            if (!is_group_of_all_real_pictures(static_cast<cruiser_group*>(item))) return false;
        } else if (item->kind != kItemRaster) {
            return false;
        }
    }
    return true;
}

// ---- Iterator searches ----

namespace {
// Walks `root` backward with groups until `target`; the iterator then stands on it.
bool seek(CruiserIterator& it, cruiser_group* root, cruiser* target) {
    if (!root || !target || !root->children.next) return false;
    it.Start(&root->children, true, false);
    while (cruiser* c = it.prev_item())
        if (c == target) return true;
    return false;
}
}  // namespace

cruiser_group* real_find_enclosing_group(cruiser_group* root, cruiser* target) {
    CruiserIterator it;
    if (!seek(it, root, target)) return nullptr;
    if (it.item_depth == 0) return static_cast<cruiser_group*>(target);
    return static_cast<cruiser_group*>(it.containers[1]);
}

cruiser_group* find_tightest_enclosing_group(cruiser_group* root, cruiser* target) {
    CruiserIterator it;
    if (!seek(it, root, target)) return nullptr;
    if (it.item_depth == 0) return root;
    return static_cast<cruiser_group*>(it.containers[static_cast<size_t>(it.item_depth)]);
}

// ---- Callbacks ----

void toggle_cruiser_visibility(cruiser* item) {
    if (!item) return;
    item->flags ^= CRUISER_HIDDEN;
    canvas* doc = canvas::main_buffer;
    if (item->kind != kItemGroup) GetLayerHost().inval_floating_selection(doc, item, nullptr);
    if (doc) doc->changed = true;
}

void set_lock_proc(cruiser* item) {
    if (item) item->flags |= CRUISER_LOCKED;
}
void set_unlock_proc(cruiser* item) {
    if (item) item->flags &= ~static_cast<uint32_t>(CRUISER_LOCKED);
}

// ---- Group bounds and selection ----

void compute_group_rect(cruiser_group* group) {
    if (!group || group->is_document || !group->children.next || emptyqueue(&group->children)) return;
    Rect u{0, 0, 0, 0};
    bool any = false;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        cruiser* c = item_of(q);
        if (c->is_container()) compute_group_rect(static_cast<cruiser_group*>(c));
        const Rect& b = c->bounds;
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
    if (group->kind == kItemRaster) {
        const Rect& own = group->bounds;
        u = Rect{std::min(u.top, own.top), std::min(u.left, own.left), std::max(u.bottom, own.bottom),
                 std::max(u.right, own.right)};
    }
    group->bounds = u;
}

void deselect_all_items(canvas* doc) {
    if (!doc || !doc->children.next) return;
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* c = it.next_item()) c->selected = 0;
}

int get_item_mask_value() {
    canvas* doc = canvas::main_buffer;
    picture* p = doc ? doc->floating_picture() : nullptr;
    if (!p) return 0;
    // The masking controls' mirrors follow the layer.
    local_item_protect = p->item_protect != 0;
    local_item_inverted = p->item_inverted != 0;
    const int value = !local_item_protect ? 0 : local_item_inverted ? 1 : 2;
    local_item_mode = static_cast<int16_t>(value + 1);
    return value;
}
