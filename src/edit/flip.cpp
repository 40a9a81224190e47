// Flip and Flip Canvas. Pixel layers are never changed in place: a mirrored copy takes the
// layer's place, so undo brings the old object back. The document picture and its channels are
// mirrored in place after their area has been saved.
#include "edit/flip.h"

#include <algorithm>
#include <vector>

#include "core/queue.h"
#include "document/canvas_grids.h"
#include "document/channel_commands.h"
#include "document/channels.h"
#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_transform.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"
#include "platform/alert_numbers.h"

namespace {

using Vimbo::Tessary::Utility::kAlertNoMemory;
constexpr short kUndoKindOther = 42;
// Colour moves, the top byte (a document's selection mask) stays.
constexpr uint32_t kKeepSelectionByte = 0xFF000000u;
constexpr uint32_t kKeepNothing = 0u;
constexpr int kFixedHalfShift = 15;
constexpr int kFixedShift = 16;
constexpr short kFlipTitleList = 1, kFlipTitleHorizontal = 48, kFlipTitleVertical = 49;
constexpr int kFlipBusyCursor = 4, kFlipNormalCursor = -1;

FlipHost gHost;
std::vector<cruiser*> gWalkedShapes;
// Set once the selected shapes have been mirrored within the running command.
bool gShapesFlipped = false;

int16_t to_short(int v) { return static_cast<int16_t>(v); }
bool horizontal(FlipAxis axis) { return axis == FlipAxis::Horizontal; }
short code_of(FlipAxis axis) { return horizontal(axis) ? kTokenFlipHorizontal : kTokenFlipVertical; }

// One progress level of a flip under a busy cursor. A cancel sets the aborted flag and undoes
// the open entry at once; the callers see the flag, clear it and stop.
class FlipMeter {
public:
    explicit FlipMeter(FlipAxis axis) {
        std::string title;
        GetLayerHost().index_string(kFlipTitleList, horizontal(axis) ? kFlipTitleHorizontal : kFlipTitleVertical, title);
        GetDocumentHost().set_cursor(kFlipBusyCursor);
        GetLayerHost().wk_start(title);
    }
    ~FlipMeter() {
        GetLayerHost().wk_done();
        GetDocumentHost().set_cursor(kFlipNormalCursor);
    }
    FlipMeter(const FlipMeter&) = delete;
    FlipMeter& operator=(const FlipMeter&) = delete;
    // True when the user cancelled at `done` of `total` steps.
    bool cancelled(int done, int total) {
        if (total > 0 && GetLayerHost().wk_fraction(static_cast<int32_t>((int64_t{done} << kFixedShift) / total))) {
            aborted = 1;
            undo(true, true);
        }
        return aborted != 0;
    }
};

// a takes b's moving bits and b takes a's; each keeps its `keep` bits.
void exchange(uint32_t& a, uint32_t& b, uint32_t keep) {
    const uint32_t x = a, y = b;
    a = (x & keep) | (y & ~keep);
    b = (y & keep) | (x & ~keep);
}

// Mirrors a database's words within `r` (inside the database) under a progress level of its
// own; false without memory or when the user cancelled (the aborted flag then set).
bool flip_words(IPictureDatabase* db, const Rect& r, FlipAxis axis, uint32_t keep) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!db || w <= 0 || h <= 0) return true;
    host_row<uint32_t> a(static_cast<size_t>(w)), b(static_cast<size_t>(w));
    if (!a || !b) return false;
    FlipMeter meter(axis);
    if (horizontal(axis)) {
        for (int y = r.top; y < r.bottom; ++y) {
            db->pb_get(to_short(y), r.left, to_short(w), a.get());
            for (int i = 0, j = w - 1; i < j; ++i, --j) exchange(a[i], a[j], keep);
            db->pb_put(to_short(y), r.left, to_short(w), a.get());
            if (meter.cancelled(y - r.top + 1, h)) return false;
        }
        return true;
    }
    for (int top = r.top, bottom = r.bottom - 1; top < bottom; ++top, --bottom) {
        db->pb_get(to_short(top), r.left, to_short(w), a.get());
        db->pb_get(to_short(bottom), r.left, to_short(w), b.get());
        for (int i = 0; i < w; ++i) exchange(a[i], b[i], keep);
        db->pb_put(to_short(top), r.left, to_short(w), a.get());
        db->pb_put(to_short(bottom), r.left, to_short(w), b.get());
        if (meter.cancelled(top - r.top + 1, h / 2)) return false;
    }
    return true;
}

// The picture's colour, impasto depth and wet paint within `r`.
bool flip_databases(picture* p, const Rect& r, FlipAxis axis, uint32_t keep) {
    if (!flip_words(p->pd.get(), r, axis, keep)) return false;
    for (picture_database* extra : {&p->dd, &p->wd})
        if (extra->valid() && !flip_words(extra->get(), r, axis, kKeepNothing)) return false;
    return true;
}

Rect clamp_to(const Rect& r, int16_t height, int16_t width) {
    return Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min(r.bottom, height), std::min(r.right, width)};
}

template <class T, class Fn>
void each_in(queue* head, Fn fn) {
    std::vector<T*> items;
    for (queue* q = head->next; q && q != head; q = q->next) items.push_back(static_cast<T*>(q));
    for (T* t : items) fn(t);
}

// The item's own paths about the centre of its bounds in its database's coordinates.
void flip_item_paths(cruiser* copy, FlipAxis axis) {
    auto* p = dynamic_cast<picture*>(copy);
    if (!p || p->friskets.next == &p->friskets || !p->friskets.next) return;
    const Rect& b = copy->bounds;
    const int32_t axis_value = horizontal(axis) ? ((b.left - copy->origin_h) + (b.right - copy->origin_h)) << kFixedHalfShift
                                                : ((b.top - copy->origin_v) + (b.bottom - copy->origin_v)) << kFixedHalfShift;
    flip_frisket_queue(&p->friskets, axis_value, horizontal(axis));
    each_in<frisket>(&p->friskets, [](frisket* f) { frisket_bounds(f); });
}

// Moves an item without recording the move: the flip's own token covers it.
void move_item(cruiser* item, int dx, int dy) {
    const bool previous = tran_record;
    tran_record = false;
    tran_xoff = to_short(dx);
    tran_yoff = to_short(dy);
    translate_floater(item);
    tran_xoff = tran_yoff = 0;
    tran_record = previous;
}

// The raster step: a mirrored copy replaces the item inside the open undo entry.
void flip_raster_item(canvas* doc, layer* item, FlipAxis axis, FlipPlace place) {
    auto* copy = dynamic_cast<layer*>(duplicate_cruiser(item));
    if (!copy) {
        // The copy was cancelled (or could not be made): the command ends as on a cancel.
        aborted = 1;
        undo(true, true);
        return;
    }
    copy->selected = item->selected;
    copy->flags = item->flags;
    const bool was_current = doc->selected_cruiser == item;
    insqueue(item->prev, copy);
    add_undo_insert(copy, nullptr, doc);
    add_undo_delete(item, nullptr);
    GetLayerHost().remove_from_layer_view(item);
    if (!flip_databases(copy, Rect{0, 0, copy->height, copy->width}, axis, kKeepNothing)) {
        if (!aborted) GetDocumentHost().stop_alert(kAlertNoMemory);
        return;
    }
    const Rect& b = copy->bounds;
    if (copy->layer_mask) {
        if (horizontal(axis)) copy->layer_mask->FlipHorizontal(to_short((b.left + b.right) / 2));
        else copy->layer_mask->FlipVertical(to_short((b.top + b.bottom) / 2));
    }
    flip_item_paths(copy, axis);
    // The replaced object must not stay current once it has left the tree.
    if (was_current) doc->set_selected_cruiser(copy);
    if (place == FlipPlace::AcrossDocument)
        move_item(copy, horizontal(axis) ? doc->width - b.right - b.left : 0, horizontal(axis) ? 0 : doc->height - b.bottom - b.top);
    if (was_current || place == FlipPlace::AboutItsCentre) set_floating_picture(doc, copy, false, true);
    inval_floating_selection(doc, copy, nullptr);
}

bool is_shape_item(cruiser* item) {
    return item && (item->kind == kItemShape || (item->kind == kItemGroup && is_group_of_all_shapes(static_cast<cruiser_group*>(item))));
}

// Every shape in the item (groups descended into), its geometry saved for undo, then mirrored.
void transform_shapes(cruiser* item, int32_t axis_total, FlipAxis axis) {
    if (item->kind == kItemGroup) {
        each_in<cruiser>(&static_cast<cruiser_group*>(item)->children, [&](cruiser* m) { transform_shapes(m, axis_total, axis); });
        return;
    }
    auto* s = dynamic_cast<shape*>(item);
    if (!s) return;
    add_shape_data_swap(s);
    gHost.mirror_shape(s, axis_total, axis);
}

// The shape step: every selected item about the centre of their union, once per command.
void flip_selected_shapes(canvas* doc, FlipAxis axis) {
    if (gShapesFlipped) return;
    gShapesFlipped = true;
    std::vector<cruiser*> selected;
    for_all_selected_floaters_on_canvas(doc, [](cruiser* item) { gWalkedShapes.push_back(item); });
    selected.swap(gWalkedShapes);
    if (selected.empty()) return;
    Rect u = selected.front()->bounds;
    for (cruiser* item : selected) {
        const Rect& b = item->bounds;
        u = Rect{std::min(u.top, b.top), std::min(u.left, b.left), std::max(u.bottom, b.bottom), std::max(u.right, b.right)};
    }
    const int32_t total = horizontal(axis) ? (int32_t{u.left} + u.right) << kFixedShift : (int32_t{u.top} + u.bottom) << kFixedShift;
    for (cruiser* item : selected) {
        inval_floating_selection(doc, item, nullptr);
        transform_shapes(item, total, axis);
        inval_floating_selection(doc, item, nullptr);
    }
}

bool needs_commit(cruiser* item) {
    if (!item) return false;
    if (item->kind == kItemPlugin || item->kind == kItemWatercolor || item->kind == kItemLiquidInk || item->kind == kItemText)
        return true;
    auto* l = dynamic_cast<layer*>(item);
    return l && l->reference_kind != 0;
}

std::vector<cruiser*> gWalked;
std::vector<cruiser*> walk_selected() {
    gWalked.clear();
    for_all_selected_floaters([](cruiser* item) { gWalked.push_back(item); });
    return std::move(gWalked);
}
std::vector<cruiser*> walk_all(canvas* doc) {
    gWalked.clear();
    for_all_floaters_in_group(doc, [](cruiser* item) { gWalked.push_back(item); });
    return std::move(gWalked);
}

void after_change(canvas* doc, short token) {
    doc->changed = true;
    GetUndoHost().menu_update();
    rec_token(token);
    gHost.update_thumbnails();
}

// The layer road: every selected item, one undo entry.
void flip_selected_items(canvas* doc, FlipAxis axis) {
    init_operations_undo(code_of(axis), nullptr);
    gShapesFlipped = false;
    if (is_shape_item(doc->selected_cruiser)) {
        flip_floating_selection(doc, doc->selected_cruiser, axis, FlipPlace::AboutItsCentre);
    } else {
        for (cruiser* item : walk_selected()) {
            flip_floating_selection(doc, item, axis, FlipPlace::AboutItsCentre);
            if (aborted) break;
        }
    }
    if (aborted) {
        aborted = 0;
        return;
    }
    after_change(doc, code_of(axis));
}

// Asks once for the items that are not plain pixels; true when the flip may go on.
bool commit_items_for_canvas(canvas* doc) {
    const std::vector<cruiser*> items = walk_all(doc);
    cruiser* ask = nullptr;
    for (cruiser* item : items)
        if (needs_commit(item) || item->kind == kItemShape) ask = item;
    if (!ask) return true;
    if (!gHost.commit_to_floater_dialog(ask)) return false;
    for (cruiser* item : items) gHost.commit_for_flip(item);
    return true;
}

bool flip_canvas(FlipAxis axis, CanvasFlipRole role) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !commit_items_for_canvas(doc)) return false;
    const bool alone = role == CanvasFlipRole::Alone;
    // Rotate Canvas 180 opens its one entry with the horizontal half and closes it with the other.
    if (horizontal(axis) || alone) {
        init_other_undo(doc, kUndoKindOther, alone ? code_of(axis) : static_cast<short>(kUndoRotateCanvas180), false);
        save_flip_undo(doc);
    }
    const Rect whole{0, 0, doc->height, doc->width};
    aborted = 0;
    gShapesFlipped = false;
    flip_picture_rect(doc, whole, axis);
    for (cruiser* item : walk_all(doc)) {
        if (aborted) break;
        if (auto* l = dynamic_cast<layer*>(item); l && item->kind == kItemRaster) flip_raster_item(doc, l, axis, FlipPlace::AcrossDocument);
        else if (item->kind == kItemShape) flip_selected_shapes(doc, axis);
    }
    if (aborted) {
        aborted = 0;
        return false;
    }
    // The grids stay on the same part of the picture; the entry's document record noted them.
    FlipGoldenGrid(doc, horizontal(axis));
    FlipLayoutGrid(doc, horizontal(axis));
    if (alone || !horizontal(axis)) done_with_undo();
    doc->changed = true;
    gHost.update_thumbnails();
    inval_picture_rect(doc, &whole);
    GetUndoHost().menu_update();
    if (alone) rec_token(horizontal(axis) ? kTokenFlipCanvasHorizontal : kTokenFlipCanvasVertical);
    GetUndoHost().mask_list_reset();
    return true;
}

}  // namespace

void SetFlipHost(const FlipHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFlipHost");
    gHost = host;
}
const FlipHost& GetFlipHost() { return gHost; }

void flip_picture_rect(picture* p, const Rect& r_in, FlipAxis axis) {
    if (!p || !p->pd.valid()) return;
    const Rect r = clamp_to(r_in, p->height, p->width);
    if (r.right <= r.left || r.bottom <= r.top) return;
    auto* doc = dynamic_cast<canvas*>(p);
    if (!flip_databases(p, r, axis, doc ? kKeepSelectionByte : kKeepNothing)) {
        if (!aborted && !horizontal(axis)) GetDocumentHost().stop_alert(kAlertNoMemory);
        return;
    }
    if (doc && p->friskets.next && p->friskets.next != &p->friskets) {
        const int32_t centre = horizontal(axis) ? (r.left + r.right) << kFixedHalfShift : (r.top + r.bottom) << kFixedHalfShift;
        flip_frisket_queue(&p->friskets, centre, horizontal(axis));
        each_in<frisket>(&p->friskets, [](frisket* f) { frisket_bounds(f); });
        change_friskets(doc);
    }
    each_in<user_mask>(&p->channels, [&](user_mask* m) {
        if (horizontal(axis)) flip_user_mask_horizontal(m, p->height, p->width);
        else flip_user_mask_vertical(m, p->height, p->width);
    });
}

void flip_mask_rect(canvas* doc, const Rect& r_in, FlipAxis axis) {
    mask_entry* e = doc ? doc->current_mask : nullptr;
    if (!e || e->type < kMaskEntryChannel || e->type > kMaskEntryLayerMask || !e->mask) return;
    auto* m = static_cast<user_mask*>(e->mask);
    if (!m->db.valid()) return;
    const Rect r = clamp_to(r_in, doc->height, doc->width);
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top) return;
    host_row<unsigned> a(static_cast<size_t>(w)), b(static_cast<size_t>(w));
    if (!a || !b) {
        GetDocumentHost().stop_alert(kAlertNoMemory);
        return;
    }
    constexpr short kValueByte = 3;
    FlipMeter meter(axis);
    const int h = r.bottom - r.top;
    if (horizontal(axis)) {
        for (int y = r.top; y < r.bottom; ++y) {
            get_mask_span(m, to_short(y), r.left, to_short(w), a.get(), kValueByte);
            std::reverse(a.get(), a.get() + w);
            put_mask_span(m, to_short(y), r.left, to_short(w), a.get(), kValueByte);
            if (meter.cancelled(y - r.top + 1, h)) return;
        }
        return;
    }
    for (int top = r.top, bottom = r.bottom - 1; top < bottom; ++top, --bottom) {
        get_mask_span(m, to_short(top), r.left, to_short(w), a.get(), kValueByte);
        get_mask_span(m, to_short(bottom), r.left, to_short(w), b.get(), kValueByte);
        put_mask_span(m, to_short(top), r.left, to_short(w), b.get(), kValueByte);
        put_mask_span(m, to_short(bottom), r.left, to_short(w), a.get(), kValueByte);
        if (meter.cancelled(top - r.top + 1, h / 2)) return;
    }
}

void flip_floating_selection(canvas* doc, cruiser* item, FlipAxis axis, FlipPlace place) {
    if (!doc || !item) return;
    if (is_shape_item(item)) {
        flip_selected_shapes(doc, axis);
        return;
    }
    if (item->kind == kItemGroup) {
        auto* group = static_cast<cruiser_group*>(item);
        if (!is_group_of_all_real_pictures(group)) return;
        add_undo_group_bounds(group);
        each_in<cruiser>(&group->children, [&](cruiser* member) {
            if (!aborted) flip_floating_selection(doc, member, axis, FlipPlace::AboutItsCentre);
        });
        if (aborted) return;
        compute_group_rect(group);
        set_floating_picture(doc, group, true, true);
        inval_floating_selection(doc, group, nullptr);
        return;
    }
    if (auto* l = dynamic_cast<layer*>(item); l && item->kind == kItemRaster) flip_raster_item(doc, l, axis, place);
}

void do_flip(FlipAxis axis) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    Rect whole{0, 0, doc->height, doc->width};
    const mask_entry* e = doc->current_mask;
    const bool mask_target = e && e->type >= kMaskEntryChannel && e->type <= kMaskEntryLayerMask;
    if (!mask_target && needs_commit(doc->selected_cruiser) && !gHost.commit_to_floater_dialog(doc->selected_cruiser)) return;
    bool plain = false, has_layer = false, on_mask = false, whole_area = false;
    is_selection_effect(doc, &plain, &has_layer, &on_mask, &whole_area, false, true);
    const short code = code_of(axis);
    Rect area = doc->selection_rect;
    aborted = 0;
    if (mask_target) {
        save_for_undo_inner(doc, &whole, true, code);
        flip_mask_rect(doc, area, axis);
        area = whole;
    } else if (!has_layer && plain) {
        save_for_undo(doc, &area, code);
        flip_picture_rect(doc, area, axis);
    } else {
        if (!has_layer) {
            const bool previous = temp_suspend_broadcasting();
            GetSelectionHost().float_selection(doc, doc, false, false);
            temp_resume_broadcasting(previous);
        }
        flip_selected_items(doc, axis);
        return;
    }
    if (aborted) {
        aborted = 0;
        return;
    }
    done_with_undo();
    inval_picture_rect(doc, &area);
    after_change(doc, code);
}

void do_flip_horizontal() { do_flip(FlipAxis::Horizontal); }
void do_flip_vertical() { do_flip(FlipAxis::Vertical); }
void do_flip_canvas_horizontal(CanvasFlipRole role) { flip_canvas(FlipAxis::Horizontal, role); }
void do_flip_canvas_vertical(CanvasFlipRole role) { flip_canvas(FlipAxis::Vertical, role); }
void do_rotate_canvas_180() {
    if (flip_canvas(FlipAxis::Horizontal, CanvasFlipRole::PartOfRotation))
        flip_canvas(FlipAxis::Vertical, CanvasFlipRole::PartOfRotation);
}
