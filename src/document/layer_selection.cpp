// The selected layers as a whole: counts, rectangles and statistics over the layer-tree walks,
// locks, Select All and Deselect All of layers, the lowest selected item, and the older layer
// list's scroll position.
#include "document/layer_selection.h"

#include <algorithm>

#include "document/current_layer.h"
#include "document/floating_items.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/selection_host.h"
#include "document/channels.h"

bool sel_virgin = true;
int16_t sel_number = 0;
Rect sel_rect{0, 0, 0, 0};
cruiser* sel_first_pic = nullptr;
int16_t sel_selection_count = 0, sel_group_count = 0, sel_shape_count = 0, sel_picture_count = 0, sel_compound_count = 0,
        sel_text_count = 0;
bool sel_shapes_only = true, sel_pictures_only = true, sel_pfloaters_only = true, sel_all_writable = true;
bool sel_has_shapes = false, sel_has_pictures = false, sel_has_pfloaters = false, sel_has_open_group = false;
bool all_writable = true;
int16_t current_highest_index = 0;
int16_t gnFloListHeight = 0;

namespace {

// Shapes and reference layers draw handles just outside their bounds.
constexpr int kHandleMargin = 5;

bool has_edit_area() { return canvas::main_buffer && GetSelectionHost().has_edit_area(canvas::main_buffer); }

bool is_raster_kind(const cruiser* item) {
    return item->kind == kItemRaster || item->kind == kItemWatercolor || item->kind == kItemLiquidInk;
}
bool is_locked(const cruiser* item) { return (item->flags & CRUISER_LOCKED) != 0; }

// Unites an item's invalidation rectangle into `sel_rect`; the first one starts it.
void unite_selected(cruiser* item) {
    Rect r{0, 0, 0, 0};
    floating_selection_inval_rect(canvas::main_buffer, item, &r);
    if (sel_virgin) {
        sel_rect = r;
        sel_virgin = false;
        return;
    }
    sel_rect = Rect{std::min(sel_rect.top, r.top), std::min(sel_rect.left, r.left), std::max(sel_rect.bottom, r.bottom),
                    std::max(sel_rect.right, r.right)};
}

// Every member at any depth, closed groups and raster containers entered; stops at the first
// member the test accepts.
template <class Test>
bool any_member(cruiser_group* group, Test test) {
    if (!group) return false;
    CruiserIterator it(&group->children, true, true);
    while (cruiser* c = it.next_item())
        if (test(c)) return true;
    return false;
}

// The panel rows of the main document (a panel walk without visitor).
short panel_rows(canvas* doc) {
    flo_list_traverse_init();
    flo_list_traverse(doc, nullptr, 1, nullptr);
    const short rows = flo_list_traverse_term();
    flo_list_traverse_init();
    return rows;
}

short& list_top(canvas* doc) { return doc->name_counters[kLayerListTopCounter]; }

int visible_rows() {
    return gnFloListHeight / (GetLayerStateHost().floater_thumbnail_size() + kLayerListRowPadding);
}

// Rows of the older layer list: panel rows less the private layers, plus the document's own.
int list_total(canvas* doc) {
    const short rows = panel_rows(doc);
    sPrivateCount = 0;
    flo_list_traverse(doc, nopfp_proc, 1, nullptr);
    flo_list_traverse_init();
    return rows - sPrivateCount + 1;
}

void reset_stats() {
    sel_virgin = true;
    sel_rect = Rect{0, 0, 0, 0};
    sel_selection_count = sel_group_count = sel_shape_count = sel_picture_count = sel_compound_count = sel_text_count = 0;
    sel_shapes_only = sel_pictures_only = sel_pfloaters_only = sel_all_writable = true;
    sel_has_shapes = sel_has_pictures = sel_has_pfloaters = sel_has_open_group = false;
}

void count_group(cruiser_group* g) {
    ++sel_group_count;
    if (group_has_shapes(g)) sel_has_shapes = true;
    if (group_has_real_pictures(g)) sel_has_pictures = true;
    if (group_has_pfloaters(g)) sel_has_pfloaters = true;
    if (!(is_group_of_all_shapes(g) && sel_has_shapes)) sel_shapes_only = false;
    if (!(is_group_of_all_real_pictures(g) && sel_has_pictures)) sel_pictures_only = false;
    if (!(is_group_of_all_pfloaters(g) && sel_has_pfloaters)) sel_pfloaters_only = false;
    if (group_has_lock(g)) sel_all_writable = false;
    if (g->open) sel_has_open_group = true;
}

}  // namespace

// ---- Member queries ----

bool group_has_lock(cruiser_group* group) { return any_member(group, is_locked); }
bool group_has_shapes(cruiser_group* group) {
    return any_member(group, [](const cruiser* c) { return c->kind == kItemShape; });
}
bool group_has_real_pictures(cruiser_group* group) { return any_member(group, is_raster_kind); }
bool group_has_pfloaters(cruiser_group* group) {
    return any_member(group, [](const cruiser* c) { return c->kind == kItemPlugin; });
}
bool is_group_of_all_shapes(cruiser_group* group) {
    return group && !any_member(group, [](const cruiser* c) { return c->kind != kItemShape && c->kind != kItemGroup; });
}
bool is_group_of_all_pfloaters(cruiser_group* group) {
    return group && !any_member(group, [](const cruiser* c) { return c->kind != kItemPlugin && c->kind != kItemGroup; });
}

// ---- Counting the selection ----

short sel_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (!item->selected) return 1;
    ++sel_number;
    if (!sel_first_pic) sel_first_pic = item;
    unite_selected(item);
    return 1;
}

bool floating_picture_selection(Rect* rect, short* count, cruiser** first) {
    if (!has_edit_area()) return false;
    sel_number = 0;
    sel_virgin = true;
    sel_first_pic = nullptr;
    if (first) *first = nullptr;
    flo_list_traverse_init();
    flo_list_traverse(canvas::main_buffer, sel_proc, 1, nullptr);
    flo_list_traverse_init();
    if (count) *count = sel_number;
    if (sel_number == 0) return false;
    if (rect) *rect = sel_rect;
    if (first) *first = sel_first_pic;
    return true;
}

short sel_contains_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (!item->selected) return 1;
    ++sel_selection_count;
    switch (item->kind) {
        case kItemRaster:
        case kItemWatercolor:
        case kItemLiquidInk:
            ++sel_picture_count;
            sel_shapes_only = sel_pfloaters_only = false;
            sel_has_pictures = true;
            break;
        case kItemGroup: count_group(static_cast<cruiser_group*>(item)); break;
        case kItemShape:
            ++sel_shape_count;
            sel_pictures_only = sel_pfloaters_only = false;
            sel_has_shapes = true;
            if (!emptyqueue(&static_cast<shape*>(item)->members)) ++sel_compound_count;
            break;
        case kItemPlugin:
            sel_pictures_only = sel_shapes_only = false;
            sel_has_pfloaters = true;
            break;
        case kItemText: ++sel_text_count; break;
        default: break;
    }
    unite_selected(item);
    if (is_locked(item)) sel_all_writable = false;
    return 1;
}

bool floating_selection_stats(SelectionStats* out) {
    if (!has_edit_area() || !out) return false;
    reset_stats();
    flo_list_traverse_init();
    flo_list_traverse_deep(canvas::main_buffer, sel_contains_proc, 1, nullptr);
    flo_list_traverse_init();
    const bool any = sel_selection_count > 0;
    if (any) out->rect = sel_rect;
    out->groups = sel_group_count;
    out->shapes = sel_shape_count;
    out->pictures = sel_picture_count;
    out->compounds = sel_compound_count;
    out->texts = sel_text_count;
    out->selected = sel_selection_count;
    out->shapes_only = sel_shapes_only;
    out->pictures_only = sel_pictures_only;
    out->has_shapes = sel_has_shapes;
    out->has_pictures = sel_has_pictures;
    out->has_pfloaters = sel_has_pfloaters;
    out->pfloaters_only = sel_pfloaters_only;
    out->all_writable = sel_all_writable;
    out->has_open_group = sel_has_open_group;
    return any;
}

bool floating_selection_stats(Rect* rect, short* groups, short* shapes, short* pictures, short* compounds, short* texts,
                              short* selected, bool* shapes_only, bool* pictures_only, bool* has_shapes, bool* has_pictures,
                              bool* has_pfloaters, bool* pfloaters_only, bool* all_writable_out, bool* has_open_group) {
    SelectionStats s;
    if (!has_edit_area()) return false;
    const bool any = floating_selection_stats(&s);
    if (any && rect) *rect = s.rect;
    auto put = [](auto* to, auto value) {
        if (to) *to = value;
    };
    put(groups, s.groups), put(shapes, s.shapes), put(pictures, s.pictures), put(compounds, s.compounds);
    put(texts, s.texts), put(selected, s.selected), put(shapes_only, s.shapes_only), put(pictures_only, s.pictures_only);
    put(has_shapes, s.has_shapes), put(has_pictures, s.has_pictures), put(has_pfloaters, s.has_pfloaters);
    put(pfloaters_only, s.pfloaters_only), put(all_writable_out, s.all_writable), put(has_open_group, s.has_open_group);
    return any;
}

short any_contains_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (is_locked(item) || (item->kind == kItemGroup && group_has_lock(static_cast<cruiser_group*>(item)))) all_writable = false;
    return 1;
}

bool GetAllLayersUnlocked() {
    all_writable = true;
    if (!canvas::main_buffer) return true;
    flo_list_traverse_init();
    flo_list_traverse_deep(canvas::main_buffer, any_contains_proc, 1, nullptr);
    flo_list_traverse_init();
    return all_writable;
}

// ---- Select All and Deselect All ----

short des_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (item->selected) {
        item->selected = 0;
        GetLayerStateHost().select_control_points(item, false);
    }
    return 1;
}

short des_proc2(cruiser_group* parent, cruiser* item, short index, short level) { return des_proc(parent, item, index, level, nullptr); }

void deselect_all_floating_selections(canvas* doc) {
    flo_list_traverse_init();
    if (!doc) return;
    canvas* previous = canvas::main_buffer;
    canvas::main_buffer = doc;
    des_elts = panel_rows(doc);
    flo_list_traverse(doc, des_proc, 1, nullptr);
    flo_list_traverse_init();
    fl2_index = 0;
    fl2_aborted = false;
    flo_list_trav_2(doc, des_proc2, 1);
    canvas::main_buffer = previous;
}

short sal_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (item->selected) return 1;
    item->selected = 1;
    canvas* doc = canvas::main_buffer;
    GetLayerHost().notify_selection_changed(doc, item, true);
    GetLayerStateHost().select_control_points(item, true);
    GetLayerHost().inval_floating_selection(doc, item, nullptr);
    return 1;
}

void select_all_floating_selections() {
    canvas* doc = canvas::main_buffer;
    des_elts = doc ? panel_rows(doc) : 0;
    if (!doc) return;
    cruiser* top = get_indexed_floating_picture(0);
    set_floating_picture(doc, top == doc ? nullptr : top, true, true);
    flo_list_traverse_init();
    flo_list_traverse(doc, sal_proc, 1, nullptr);
    flo_list_traverse_init();
    GetLayerStateHost().rec_item_selection_path(true);
    flo_accomodate(doc);
    mask_list_reset();
    flo_reset(true);
}

// ---- The lowest selected item ----

short get_highest_index_proc(cruiser_group*, cruiser* item, short, short, int*) {
    if (!item->selected) return 1;
    // The index search runs on its own walk state, so this walk goes on undisturbed.
    const short saved_index = flt_index;
    const bool saved_aborted = flt_aborted;
    cruiser_group* const saved_containing = flt_containing_pic;
    cruiser_group* const saved_outermost = flt_outermost_pic;
    const short index = get_floating_picture_index(item);
    flt_index = saved_index;
    flt_aborted = saved_aborted;
    flt_containing_pic = saved_containing;
    flt_outermost_pic = saved_outermost;
    current_highest_index = std::max(current_highest_index, index);
    return 1;
}

cruiser* get_lowest_selected_floater(picture* group, cruiser* fallback) {
    canvas* doc = canvas::main_buffer;
    SelectionStats s;
    floating_selection_stats(&s);
    if (s.pictures == 1 && s.groups == 0 && s.shapes == 0 && !s.has_pfloaters) return fallback;
    if (!doc) return nullptr;
    current_highest_index = 0;
    if (group) {
        flo_list_traverse_init();
        flo_list_traverse_deep(group, get_highest_index_proc, 1, nullptr);
        flo_list_traverse_init();
    }
    return get_indexed_floating_picture(current_highest_index);
}

// ---- The older layer list ----

bool accomodate_floating_selection(canvas* doc) {
    if (!doc) return false;
    canvas* previous = canvas::main_buffer;
    canvas::main_buffer = doc;
    const int rows = visible_rows();
    const int total = list_total(doc);
    sLayerIndex = get_floating_picture_index(doc->selected_cruiser);
    sPrivateOffset = 0;
    flo_list_traverse_init();
    flo_list_traverse(doc, lppbi_proc, 1, nullptr);
    flo_list_traverse_init();
    canvas::main_buffer = previous;
    const int row = sLayerIndex < sPrivateOffset ? -1 : sLayerIndex - sPrivateOffset;
    short& top = list_top(doc);
    if (top <= row && row < top + rows) return false;
    if (row < rows / 2)
        top = 0;
    else if (row > (total - rows) + rows / 2)
        top = static_cast<short>(total - rows);
    else
        top = static_cast<short>(row - rows / 2);
    return true;
}

void flo_scroll_metrics(scroll_bar_object*, unsigned long* min, unsigned long* max, unsigned long* value, unsigned long* page) {
    canvas* doc = canvas::main_buffer;
    if (min) *min = 0;
    if (value) *value = doc ? static_cast<unsigned long>(std::max<short>(list_top(doc), 0)) : 0;
    if (max) *max = doc ? static_cast<unsigned long>(list_total(doc)) : 0;
    if (page) *page = static_cast<unsigned long>(visible_rows());
}

void cruiser_inval_rect(cruiser* item, Rect* rect) {
    if (!item || !rect) return;
    *rect = item->bounds;
    const auto* l = dynamic_cast<const layer*>(item);
    const bool grown = item->kind == kItemShape || (l && l->reference_kind > 0 && l->floater_flag);
    if (grown)
        *rect = Rect{static_cast<int16_t>(rect->top - kHandleMargin), static_cast<int16_t>(rect->left - kHandleMargin),
                     static_cast<int16_t>(rect->bottom + kHandleMargin), static_cast<int16_t>(rect->right + kHandleMargin)};
}
