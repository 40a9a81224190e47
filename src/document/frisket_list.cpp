#include "document/frisket_list.h"

#include <algorithm>
#include <climits>
#include <new>

#include "document/draw_mode.h"
#include "document/document_host.h"
#include "document/frisket.h"
#include "document/frisket_render.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo_host.h"
#include "selection_rects.h"

int16_t fri_index = 0;
uint8_t fri_aborted = 0;
picture* fri_containing_pic = nullptr;
frisket* fri_containing_fri = nullptr;
frisket* fri_outermost_fri = nullptr;
int16_t fr2_index = 0;
uint8_t fr2_aborted = 0;
int16_t des_elts = 0, drs_elts = 0;
bool pick_shift = false;

namespace {

using selection_rects::grown;

constexpr int16_t kTopLevel = 1;
constexpr int16_t kPathAdjusterTool = 10;
constexpr int kInvalMargin = 5;
constexpr int kOverlayMargin = 1;
constexpr int kNormalCursor = -1;
frisket* g_sought = nullptr;

frisket* at(queue* q) { return frisket::FromQueue(q); }
bool listed(const queue* q) { return q && q->next; }
bool plain(const frisket* f) { return !f->is_group; }

// One level of the numbered walk; `top` is the top-level record being walked inside (null at the
// top level itself).
void traverse_inner(picture* p, queue* list, fri_callback cb, int16_t level, frisket* group, frisket* top) {
    if (!listed(list)) return;
    for (queue* q = list->prev; q != list && !fri_aborted; q = q->prev) {
        frisket* f = at(q);
        f->group_level = level;
        const int16_t index = fri_index++;
        if (cb && cb(f, index, level) == 0) {
            fri_aborted = 1;
            fri_containing_pic = group ? nullptr : p;
            fri_containing_fri = group;
            fri_outermost_fri = top;
            return;
        }
        if (f->is_group && f->is_open) traverse_inner(p, &f->sub_paths, cb, static_cast<int16_t>(level + 1), f, top ? top : f);
    }
}

void trav_2_inner(queue* list, fri_callback cb, int16_t level) {
    if (!listed(list)) return;
    for (queue* q = list->prev; q != list && !fr2_aborted; q = q->prev) {
        frisket* f = at(q);
        f->group_level = level;
        const int16_t index = fr2_index++;
        if (cb && cb(f, index, level) == 0) {
            fr2_aborted = 1;
            return;
        }
        if (f->is_group) trav_2_inner(&f->sub_paths, cb, static_cast<int16_t>(level + 1));
    }
}

// Both walks of the whole list from the top level, as the deselect and derender commands do.
void walk_everything(picture* p, fri_callback cb) {
    fri_list_traverse_init();
    fri_list_traverse(p, cb, kTopLevel);
    fr2_index = 0;
    fr2_aborted = 0;
    fri_list_trav_2(&p->friskets, cb, kTopLevel);
}

int16_t count_list(picture* p) {
    fri_list_traverse_init();
    fri_list_traverse(p, nullptr, kTopLevel);
    return fri_list_traverse_term();
}

// Applies `fn` to every plain path at any depth, through groups and holes.
template <typename Fn>
void each_plain(queue* list, Fn&& fn) {
    if (!listed(list)) return;
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = at(q);
        if (plain(f)) fn(f);
        each_plain(&f->sub_paths, fn);
    }
}

void widen(int32_t* out, const int32_t* b) {
    out[0] = std::min(out[0], b[0]);
    out[1] = std::min(out[1], b[1]);
    out[2] = std::max(out[2], b[2]);
    out[3] = std::max(out[3], b[3]);
}

void null_bounds(int32_t* b) {
    b[0] = b[1] = INT32_MAX;
    b[2] = b[3] = INT32_MIN;
}

bool bounds_empty(const int32_t* b) { return b[0] > b[2] || b[1] > b[3]; }

void widen_by_point(int32_t* b, int32_t x, int32_t y) {
    const int32_t p[4] = {x, y, x, y};
    widen(b, p);
}

void publish_feather() { GetLayerHost().update_fixed_dispatcher(kPathFeatherCategory, feather_radius, false); }

bool hot_spots_shown(canvas* doc) {
    return GetSelectionHost().has_edit_area(doc) && GetLayerHost().current_tool_number() == kPathAdjusterTool;
}


}  // namespace

// ---- Numbered walks ----

void fri_list_traverse_init() {
    fri_index = 0;
    fri_aborted = 0;
    fri_containing_pic = nullptr;
    fri_containing_fri = nullptr;
    fri_outermost_fri = nullptr;
}

int16_t fri_list_traverse_term() { return fri_index; }

void fri_list_traverse(picture* p, fri_callback cb, int16_t level) {
    if (p) traverse_inner(p, &p->friskets, cb, level, nullptr, nullptr);
}

void fri_list_trav_2(queue* list, fri_callback cb, int16_t level) { trav_2_inner(list, cb, level); }

int16_t rfe_proc(frisket* f, int16_t, int16_t) {
    if (plain(f) && (f->flags & kFrisketSelected)) {
        feather_radius = f->feather;
        return 0;
    }
    return 1;
}

int16_t des_proc(frisket* f, int16_t, int16_t) {
    f->flags &= static_cast<uint16_t>(~kFrisketSelected);
    return 1;
}

int16_t drs_proc(frisket* f, int16_t, int16_t) {
    f->flags &= static_cast<uint16_t>(~kFrisketRendered);
    return 1;
}

int16_t ocg_proc(frisket* f, int16_t, int16_t) { return f == g_sought ? 0 : 1; }

void reset_feather() {
    feather_radius = 0;
    if (canvas* doc = canvas::main_buffer) {
        fri_list_traverse_init();
        fri_list_traverse(doc, rfe_proc, kTopLevel);
    }
    publish_feather();
}

void fri_deselect_all_friskets() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    des_elts = count_list(doc);
    walk_everything(doc, des_proc);
}

void fri_derender_all_friskets(picture* p) {
    if (canvas* doc = canvas::main_buffer) drs_elts = count_list(doc);
    if (p) walk_everything(p, drs_proc);
}

frisket* fri_outermost_enclosing_group(frisket* f) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !f) return nullptr;
    g_sought = f;
    fri_list_traverse_init();
    fri_list_traverse(doc, ocg_proc, kTopLevel);
    g_sought = nullptr;
    return fri_aborted ? fri_outermost_fri : nullptr;
}

void redo_fri_list() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !emptyqueue(&doc->friskets) || mask_selection(doc)) return;
    external_set_pencil(kDrawAnywhere);
    set_marquee_state(doc, false);
}

// ---- The walk over the selected paths ----

void trav_q(queue* list, const trav_fn& fn, bool all, bool whole_groups) {
    if (!listed(list)) return;
    for (queue* q = list->prev; q != list;) {
        queue* following = q->prev;  // read first: the callback may free the record
        frisket* f = at(q);
        q = following;
        const bool takes_part = all || (f->flags & kFrisketSelected) || (f->is_group && f->is_open);
        if (!takes_part) continue;
        if (f->is_group && f->is_open) {
            trav_q(&f->sub_paths, fn, all, whole_groups);
            continue;
        }
        if (f->is_group && !whole_groups) {
            trav_q(&f->sub_paths, fn, true, whole_groups);
            continue;
        }
        if (frisket* r = fn(f); r && r != f) {
            f->flags &= static_cast<uint16_t>(~kFrisketSelected);
            r->flags |= kFrisketSelected;
        }
    }
}

void trav_ss(const trav_fn& fn, bool whole_groups) {
    if (canvas* doc = canvas::main_buffer) trav_q(&doc->friskets, fn, false, whole_groups);
}

// ---- Operations on a picture's list ----

void select_all_friskets(picture* p) {
    canvas* doc = canvas::main_buffer;
    if (!p) p = doc;
    if (!p) return;
    const bool current = p == doc;
    const bool hot = current && hot_spots_shown(doc);
    if (hot) GetSelectionHost().hot_spot_display(false);
    for (queue* q = p->friskets.next; listed(&p->friskets) && q != &p->friskets; q = q->next) at(q)->flags |= kFrisketSelected;
    if (current) {
        if (hot) GetSelectionHost().hot_spot_display(true);
        fri_reset(true);
        GetUndoHost().menu_update();
    }
}

void deselect_all_friskets() {
    fri_deselect_all_friskets();
    GetUndoHost().menu_update();
}

void derender_all_friskets(picture* p) {
    if (!p) return;
    const bool convert = !p->is_document;
    each_plain(&p->friskets, [&](frisket* f) {
        if (convert && (f->flags & kFrisketRendered)) f->flags |= kFrisketSelected;
        f->flags &= static_cast<uint16_t>(~kFrisketRendered);
    });
    if (p->is_document) fri_derender_all_friskets(p);
    GetUndoHost().menu_update();
}

void rerender_all_friskets(picture* p) {
    if (!p) return;
    each_plain(&p->friskets, [](frisket* f) {
        if (!(f->flags & kFrisketSelected)) return;
        f->flags = static_cast<uint16_t>((f->flags & ~kFrisketSelected) | kFrisketRendered);
    });
    GetUndoHost().menu_update();
}

void copy_selected_friskets(queue* list) {
    if (!listed(list)) return;
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = at(q);
        if (f->is_group) {
            if (f->is_open) copy_selected_friskets(&f->sub_paths);
            continue;
        }
        if (!(f->flags & kFrisketSelected)) continue;
        frisket* c = copy_frisket(f);
        if (!c) return;
        f->flags &= static_cast<uint16_t>(~kFrisketSelected);
        insqueue(f, c);
        q = c;  // the copy is selected: not to be copied again
    }
}

void delete_null_groups(queue* list) {
    if (!listed(list)) return;
    for (queue* q = list->next; q != list;) {
        frisket* f = at(q);
        q = q->next;
        if (!f->is_group) continue;
        delete_null_groups(&f->sub_paths);
        if (emptyqueue(&f->sub_paths)) freefrisket(f);
    }
}

bool all_representative_friskets(queue* list) {
    if (!listed(list)) return true;
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = at(q);
        if (f->is_group) {
            if (!all_representative_friskets(&f->sub_paths)) return false;
        } else if (!(f->flags & kFrisketRepresentative)) {
            return false;
        }
    }
    return true;
}

void kill_set(canvas* doc) {
    if (!doc) return;
    if (hot_spots_shown(doc)) GetSelectionHost().hot_spot_display(false);
    bool rendered = false;
    trav_q(&doc->friskets, [&](frisket* f) -> frisket* {
        inval_frisket(f);
        rendered = rendered || arf_2(f);
        f->flags &= static_cast<uint16_t>(~kFrisketSelected);
        freefrisket(f);
        return nullptr;
    }, false, false);
    delete_null_groups(&doc->friskets);
    deselect_all_friskets();
    GetUndoHost().menu_update();
    if (rendered) change_friskets(doc);
    fri_reset(true);
    GetUndoHost().menu_update();
}

void change_friskets(canvas* doc) {
    if (!doc) return;
    const SelectionHost& sh = GetSelectionHost();
    Rect& bounds = selection_bounds(doc);
    if (paths_rendered(doc)) {
        clear_friskets(doc, &bounds);
        paths_rendered(doc) = 0;
        if (sh.has_edit_area(doc)) sh.invalidate_picture_in_window(doc, grown(bounds, kOverlayMargin));
    } else if (mask_selection(doc)) {
        clear_friskets(doc, &bounds);
        paths_rendered(doc) = 0;
        mask_selection(doc) = 0;
        if (sh.has_edit_area(doc)) sh.invalidate_picture_in_window(doc, Rect{0, 0, doc->height, doc->width});
    }
    inval_picture_rect(doc, &bounds);
    render_frisket_queue(doc, &doc->friskets, &bounds);
    if (rect_selection(doc)) doc->selection_rect = bounds;
    paths_rendered(doc) = 1;
    mask_selection(doc) = 0;
    doc->changed = true;
    inval_picture_rect(doc, &bounds);
    GetDocumentHost().set_cursor(kNormalCursor);
    inval_frisket_commands();
    fri_reset(true);
    reset_feather();
    GetUndoHost().update_short_dispatcher(kMaskModeCategory, static_cast<short>(get_pencil_value()), false);
    update_rt_corner_info(false);
}

// ---- Bounds ----

bool frisket_bounds(frisket* f) {
    if (!f) return true;
    int32_t b[4];
    null_bounds(b);
    if (!f->is_group && f->point_count > 0 && f->points.size() >= static_cast<size_t>(f->point_count)) {
        for (int i = 0; i < f->point_count; ++i) widen_by_point(b, f->points[static_cast<size_t>(i)].x, f->points[static_cast<size_t>(i)].y);
    } else if (!f->is_group && f->control_point_count > 0) {
        for (const frisket_control_point& c : f->control_points) {
            widen_by_point(b, c.anchor_x, c.anchor_y);
            widen_by_point(b, c.handle1_x, c.handle1_y);
            widen_by_point(b, c.handle2_x, c.handle2_y);
        }
    }
    for (queue* q = f->sub_paths.next; listed(&f->sub_paths) && q != &f->sub_paths; q = q->next)
        if (!frisket_bounds(at(q))) widen(b, at(q)->bounds);
    if (bounds_empty(b)) return true;
    std::copy(b, b + 4, f->bounds);
    return false;
}

void compute_frisket_queue_bounds(queue* list, int32_t* out) {
    null_bounds(out);
    each_plain(list, [&](frisket* f) {
        if (f->flags & kFrisketRendered) widen(out, f->bounds);
    });
}

void set_bounds(int32_t* out) {
    null_bounds(out);
    trav_ss([&](frisket* f) -> frisket* {
        widen(out, f->bounds);
        return nullptr;
    }, false);
}

void inval_frisket(frisket* f) {
    canvas* doc = canvas::main_buffer;
    if (!f || !doc || !GetSelectionHost().has_edit_area(doc) || bounds_empty(f->bounds)) return;
    if (f->bounds[0] == 0 && f->bounds[1] == 0 && f->bounds[2] == 0 && f->bounds[3] == 0) return;
    auto pixel = [](int32_t v) { return static_cast<int16_t>(std::clamp(v >> 16, -32767, 32767)); };
    const Rect r{pixel(f->bounds[1]), pixel(f->bounds[0]), static_cast<int16_t>(pixel(f->bounds[3]) + 1),
                 static_cast<int16_t>(pixel(f->bounds[2]) + 1)};
    GetSelectionHost().invalidate_picture_in_window(doc, grown(r, kInvalMargin));
}

void inval_unrendered_friskets(picture* p) {
    if (!p || !listed(&p->friskets)) return;
    for (queue* q = p->friskets.next; q != &p->friskets; q = q->next)
        if (!(at(q)->flags & kFrisketRendered)) inval_frisket(at(q));
}

void invalidate_friskets() {
    trav_ss([](frisket* f) -> frisket* {
        inval_frisket(f);
        return nullptr;
    }, false);
}

frisket* addfrisket(frisket* f) {
    if (f) f->flags |= kFrisketSelected;
    return nullptr;
}

frisket* selfrisket(frisket* f) {
    if (!f) return nullptr;
    if (pick_shift)
        f->flags ^= kFrisketSelected;
    else
        f->flags |= kFrisketSelected;
    return nullptr;
}
