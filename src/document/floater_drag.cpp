#include "document/floater_drag.h"

#include <algorithm>
#include <cstdlib>

#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_drag.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "raster/picture_database.h"

FloaterDrag g_floater_drag;
int16_t drag_delta_x = 0, drag_delta_y = 0;

namespace {

constexpr int kBreakAway = 5;  // window pixels before anything moves
constexpr int kCursorMove = 224, kCursorCopy = 402;
constexpr short kUndoMove = 32;
constexpr int kMovePayload = 4;
constexpr int kThreshold = 128;

Rect offset(Rect r, int dh, int dv) {
    return Rect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv), int16_t(r.right + dh)};
}
Rect grow(const Rect& r, int by) { return Rect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by), int16_t(r.right + by)}; }
Rect unite(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The window point as a picture point, clamped so that a p x p block stays on the canvas.
Point picture_point(canvas* doc, Point window) {
    Point p{0, 0};
    doc->_window_point_to_picture_point(&window, &p);
    const int size = screen_pixel_picture_width(doc);
    p.h = static_cast<int16_t>(std::clamp<int>(p.h, 0, std::max(0, doc->width - size)));
    p.v = static_cast<int16_t>(std::clamp<int>(p.v, 0, std::max(0, doc->height - size)));
    return p;
}

void reset_lists() {
    const UndoHost& uh = GetUndoHost();
    uh.mask_list_reset();
    uh.flo_reset(true);
}

void abandon(canvas* doc) {
    FloaterDrag& d = g_floater_drag;
    d.success = false;
    reset_lists();
    GetSelectionHost().restore_group_states();
    (void)doc;
}

Rect selected_bounds() {
    add_floater_rects_first = true;
    for_all_selected_floaters(add_floater_rects);
    return add_floater_rects_first ? Rect{0, 0, 0, 0} : afr_p_rect;
}

// Lifts the selection into a floating item when the drag starts inside it; false when that was
// refused (the drag is then over).
bool float_at_start(canvas* doc, Point where, bool option) {
    FloaterDrag& d = g_floater_drag;
    const SelectionHost& sh = GetSelectionHost();
    bool rectangle = false;
    if (!in_a_selection(doc, where, &rectangle)) return true;
    picture* current = doc->floating_picture();
    picture* source = current && current->kind == kItemRaster ? current : doc;
    d.insetY = static_cast<int16_t>(d.anchorPoint.v - doc->selection_window_rect.top);
    d.insetX = static_cast<int16_t>(d.anchorPoint.h - doc->selection_window_rect.left);
    if (!sh.float_selection(doc, source, rectangle, option)) {
        abandon(doc);
        return false;
    }
    if (is_selection(doc)) do_selection_none(doc);
    sh.flo_accomodate(doc);
    d.layerFloatingHappend = true;
    return true;
}

void mouse_down(const LayerDragEvent& e, canvas* doc) {
    FloaterDrag& d = g_floater_drag;
    const SelectionHost& sh = GetSelectionHost();
    d.didDuplicate = d.layerFloatingHappend = d.didBreakAway = d.isDraggingTextShadow = false;
    d.draggingFloater = nullptr;
    d.success = true;
    d.insetX = d.insetY = 0;
    sh.close_open_groups(doc);
    GetUndoHost().wet_finalize();
    d.mouse_down_window = e.window;
    d.mouse_down_canvas = doc;
    d.anchorPoint = d.previousCursorPoint = e.window;
    const bool option = (e.flags & kModOption) != 0;
    const Point where = picture_point(doc, e.window);
    const bool started_inside = [&] {
        bool r = false;
        return in_a_selection(doc, where, &r);
    }();
    if (!float_at_start(doc, where, option)) return;
    cruiser* item = sh.floater_hit_test(doc, where);
    if (!item) {
        sh.deselect_floater(doc, true);
        abandon(doc);
        return;
    }
    if (item->flags & CRUISER_LOCKED) {
        d.success = false;
        return;
    }
    GetLayerHost().select_floater(doc, item, true, false, true);
    d.draggingFloater = item;
    if (option && !started_inside) {
        cruiser_group* holder = find_tightest_enclosing_group(doc, item);
        auto* p = dynamic_cast<picture*>(item);
        if (p && item->kind == kItemRaster && holder && static_cast<picture*>(holder) != doc && holder->kind == kItemRaster) {
            GetDocumentHost().drop_floater_on_layer(doc, p, true);  // a copy stays in the layer
        } else {
            sh.run_layer_operation(LayerOperation::DuplicateSelectedFloater, doc, nullptr, false);
            d.didDuplicate = true;
            sh.flo_accomodate(doc);
        }
    }
    d.originalSelectionRect = d.previousSelectionRect = selected_bounds();
    tran_xoff = tran_yoff = total_tran_xoff = total_tran_yoff = 0;
    reset_lists();
}

void drag(const LayerDragEvent& e, canvas* doc) {
    FloaterDrag& d = g_floater_drag;
    const SelectionHost& sh = GetSelectionHost();
    if (!d.didBreakAway) {
        if (std::abs(e.window.h - d.anchorPoint.h) < kBreakAway && std::abs(e.window.v - d.anchorPoint.v) < kBreakAway) return;
        d.didBreakAway = true;
    }
    const DragTarget target = sh.drag_target(doc, e.window);
    GetDocumentHost().set_cursor(target == DragTarget::OtherDocument ? kCursorCopy : kCursorMove);
    if (target != DragTarget::OwnWindow) return;
    const Point anchor = picture_point(doc, d.anchorPoint), previous = picture_point(doc, d.previousCursorPoint);
    const Point now = picture_point(doc, e.window);
    drag_delta_x = static_cast<int16_t>(now.h - anchor.h);
    drag_delta_y = static_cast<int16_t>(now.v - anchor.v);
    if (d.inset < 0) d.inset = static_cast<int16_t>(((doc->_at_least_one_pixel() + 0x8000) >> 14) & ~3);
    const Rect moved = offset(d.previousSelectionRect, now.h - previous.h, now.v - previous.v);
    sh.update_floater_rect_info(moved, true);
    Rect old_window{0, 0, 0, 0}, new_window{0, 0, 0, 0};
    doc->_picture_rect_to_window_rect(&d.previousSelectionRect, &old_window);
    Rect moved_copy = moved;
    doc->_picture_rect_to_window_rect(&moved_copy, &new_window);
    const Rect redraw = empty(old_window) ? grow(new_window, d.inset) : grow(unite(grow(old_window, d.inset), new_window), d.inset);
    sh.draw_window_rect(doc, redraw);
    d.previousCursorPoint = e.window;
    d.previousSelectionRect = moved;
}

// Moves every selected item by the drag delta as one undo step and records token 32.
void move_selected(canvas* doc) {
    FloaterDrag& d = g_floater_drag;
    tran_xoff = total_tran_xoff = drag_delta_x;
    tran_yoff = total_tran_yoff = drag_delta_y;
    if (!d.didDuplicate && init_operations_undo(kUndoMove, doc)) {
        for_all_selected_floaters(add_undo_trans_floater);
        done_with_undo();
    }
    const bool kept = tran_record;
    tran_record = false;  // one token for the whole move, below
    for_all_selected_floaters(translate_floater);
    tran_record = kept;
    doc->Invalidate(d.originalSelectionRect);
    doc->changed = true;
    const int16_t values[2] = {drag_delta_x, drag_delta_y};
    record_token_values(nullptr, kTokenFloatMoveDelta, 0, values, 2, std::string(), kMovePayload);
    drag_delta_x = drag_delta_y = 0;
    tran_xoff = tran_yoff = total_tran_xoff = total_tran_yoff = 0;
    if (auto* l = dynamic_cast<layer*>(doc->selected_cruiser)) recompute_mask_bounds(l, false);
    if (d.draggingFloater) GetLayerHost().thumbnails_dirty(doc->thumbnails, d.draggingFloater);
}

void mouse_up(const LayerDragEvent& e, canvas* doc) {
    FloaterDrag& d = g_floater_drag;
    const SelectionHost& sh = GetSelectionHost();
    if (sh.drag_target(doc, e.window) == DragTarget::OtherDocument && d.didBreakAway) {
        drag_delta_x = drag_delta_y = 0;
        doc->_picture_rect_to_window_rect(&doc->selection_rect, &doc->selection_window_rect);
        sh.copy_selected_to_window(doc, e.window);
    } else if (d.didBreakAway && (drag_delta_x != 0 || drag_delta_y != 0)) {
        move_selected(doc);
    }
    if (d.layerFloatingHappend) {
        d.layerFloatingHappend = false;
        force_floating_tool();
    }
    reset_lists();
    GetUndoHost().menu_update();
    sh.restore_group_states();
}

}  // namespace

bool in_a_selection(canvas* doc, Point where, bool* rectangle) {
    if (rectangle) *rectangle = false;
    if (!doc || !selection_active(doc) || !is_selection(doc)) return false;
    if (where.h < 0 || where.v < 0 || where.h >= doc->width || where.v >= doc->height) return false;
    if (rect_selection(doc)) {
        if (rectangle) *rectangle = true;
        const Rect& r = doc->selection_rect;
        return where.h >= r.left && where.h < r.right && where.v >= r.top && where.v < r.bottom;
    }
    return doc->pd.valid() && static_cast<int>(doc->pd->GetPixel(where.v, where.h) >> 24) < kThreshold;
}

cruiser* selection_host_default::floater_hit_test(canvas* doc, Point where) { return floater_at(doc, where); }

int handle_drag(const LayerDragEvent& e, int phase) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return 1;
    switch (phase) {
        case 0:
            mouse_down(e, doc);
            break;
        case 1:
            if (g_floater_drag.success)
                drag(e, doc);
            else
                GetSelectionHost().restore_group_states();
            break;
        case 2:
            if (g_floater_drag.success)
                mouse_up(e, doc);
            else
                GetSelectionHost().restore_group_states();
            g_floater_drag.draggingFloater = nullptr;
            break;
        default:
            break;
    }
    return 1;
}
