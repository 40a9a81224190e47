// Floating items: dropping a floating selection into its layer, filling, clearing, deleting and
// finding items, the items under a point, moves with undo and tokens, and the bounds union.
#include "document/floating_items.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/floater_drag.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/row_buffer.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "morvane/impasto.h"
#include "morvane/depth.h"
#include "morvane/mixing_tables.h"
#include "raster/picture_database.h"
#include "undo_internal.h"
#include "platform/alert_numbers.h"

using undo_detail::link_of;
using undo_detail::predecessor;
using undo_detail::unlink_item;

bool drop_store_mask = false;
int16_t tran_xoff = 0, tran_yoff = 0, total_tran_xoff = 0, total_tran_yoff = 0;
bool tran_record = false;
bool kill_floater_undo_save = false;
bool add_floater_rects_first = false;
Rect afr_p_rect{0, 0, 0, 0}, afr_w_rect{0, 0, 0, 0};

namespace {

using Vimbo::Tessary::Utility::kAlertNoMemory;
constexpr short kAlertNoUndo = 249;
constexpr int kDropUndoKind = 10;
constexpr int kCombineDensity = 1;
constexpr uint32_t kColourBits = 0x00FFFFFFu;
constexpr uint32_t kDepthLimit = 0xFFFF;
constexpr int kSelectionDrawMode = 2;
constexpr int16_t kToolRectSelection = 4;
constexpr int16_t kToolLayerAdjuster = 2;
constexpr int16_t kToolMagicWand = 8;
constexpr int kGrowBig = 4, kGrowSmall = 2;
constexpr short kCanvasLabelList = 400, kCanvasLabelIndex = 123;
constexpr int kTextHitThreshold = 40;
constexpr int kMovePayload = 4;

int channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

bool is_pixel_kind(const cruiser* c) {
    return c->kind == kItemRaster || c->kind == kItemWatercolor || c->kind == kItemLiquidInk;
}

Rect clamp_to(const Rect& r, int height, int width) {
    return Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, static_cast<int16_t>(height)),
                std::min<int16_t>(r.right, static_cast<int16_t>(width))};
}
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
Rect offset(Rect r, int dh, int dv) {
    r.left = static_cast<int16_t>(r.left + dh);
    r.right = static_cast<int16_t>(r.right + dh);
    r.top = static_cast<int16_t>(r.top + dv);
    r.bottom = static_cast<int16_t>(r.bottom + dv);
    return r;
}
Rect unite(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}
Rect grow(const Rect& r, int by) { return Rect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by), int16_t(r.right + by)}; }

// The item's lock: its own flag, or, inside a closed group, the outermost closed group's.
bool locked(const CruiserIterator& it, cruiser* item) {
    if (item->flags & CRUISER_LOCKED) return true;
    if (!it.in_closed_group) return false;
    cruiser_group* closed = it.find_enclosing_closed_group(nullptr);
    return closed && (closed->flags & CRUISER_LOCKED);
}

// Runs over the current item's pixels inside `r` (canvas coordinates; null: its bounds), one
// row at a time, with a row buffer.
template <class Fn>
void for_item_rows(canvas* doc, const Rect* r, Fn fn) {
    picture* item = doc ? doc->floating_picture() : nullptr;
    if (!item || !item->pd.valid()) return;
    const Rect local = clamp_to(offset(r ? *r : item->bounds, -item->origin_h, -item->origin_v), item->height, item->width);
    if (empty(local)) return;
    const int w = local.right - local.left;
    host_row<uint32_t> row(static_cast<size_t>(w));
    if (!row) {
        GetDocumentHost().stop_alert(kAlertNoMemory);
        return;
    }
    for (int y = local.top; y < local.bottom; ++y) {
        item->pd->pb_get(static_cast<short>(y), local.left, static_cast<short>(w), row.get());
        for (int i = 0; i < w; ++i) row[static_cast<size_t>(i)] = fn(row[static_cast<size_t>(i)]);
        item->pd->pb_put(static_cast<short>(y), local.left, static_cast<short>(w), row.get());
    }
    GetDocumentHost().inval_back(doc, item, nullptr, true, true, nullptr);
}

// ---- The drop ----

struct DropRows {
    host_row<uint32_t> s, d, m;
    explicit DropRows(size_t w) : s(w), d(w), m(w) {}
    explicit operator bool() const { return s && d && m; }
};

void drop_depth_row(canvas* doc, picture* item, layer* l, int item_row, int layer_row, const Rect& local, int layer_left,
                    int w, DropRows& rows) {
    if (!doc->dd.valid() || !doc->impasto_on || !item->dd.valid() || !l->dd.valid()) return;
    item->dd->pb_get(static_cast<short>(item_row), local.left, static_cast<short>(w), rows.s.get());
    l->dd->pb_get(static_cast<short>(layer_row), static_cast<short>(layer_left), static_cast<short>(w), rows.d.get());
    item->pd->pb_get(static_cast<short>(item_row), local.left, static_cast<short>(w), rows.m.get());
    Morvane::call_depth_combine_proc(rows.d.get(), rows.s.get(), rows.m.get(), 0, w);
    for (int i = 0; i < w; ++i) {
        uint32_t& v = rows.d[static_cast<size_t>(i)];
        if ((v & kColourBits) > kDepthLimit) v = (v & ~kColourBits) | kDepthLimit;
    }
    l->dd->pb_put(static_cast<short>(layer_row), static_cast<short>(layer_left), static_cast<short>(w), rows.d.get());
}

// Blends the item's rows into the layer (and, with drop_store_mask, its opacity into the
// document's mask) over `clip`, in document coordinates.
void drop_rows(canvas* doc, picture* item, layer* l, const Rect& clip, DropRows& rows) {
    const int w = clip.right - clip.left;
    const Rect local = offset(clip, -item->origin_h, -item->origin_v);
    const int layer_left = clip.left - l->origin_h;
    Morvane::depth_combine_setup(item->depth_method);
    for (int y = clip.top; y < clip.bottom; ++y) {
        const int item_row = y - item->origin_v, layer_row = y - l->origin_v;
        item->pd->pb_get(static_cast<short>(item_row), local.left, static_cast<short>(w), rows.s.get());
        l->pd->pb_get(static_cast<short>(layer_row), static_cast<short>(layer_left), static_cast<short>(w), rows.d.get());
        for (int i = 0; i < w; ++i)
            rows.d[size_t(i)] = drop_blend_pixel(rows.s[size_t(i)], rows.d[size_t(i)], item->opacity, item->composite_method);
        l->pd->pb_put(static_cast<short>(layer_row), static_cast<short>(layer_left), static_cast<short>(w), rows.d.get());
        if (drop_store_mask && y >= 0 && y < doc->height) {
            const Rect c = clamp_to(Rect{int16_t(y), clip.left, int16_t(y + 1), clip.right}, doc->height, doc->width);
            const int cw = c.right - c.left;
            if (cw > 0) {
                doc->pd->pb_get(static_cast<short>(y), c.left, static_cast<short>(cw), rows.m.get());
                for (int i = 0; i < cw; ++i) {
                    const uint32_t t = rows.s[size_t(i + c.left - clip.left)] >> 24;
                    uint32_t& m = rows.m[size_t(i)];
                    if (t < (m >> 24)) m = (m & kColourBits) | (t << 24);
                }
                doc->pd->pb_put(static_cast<short>(y), c.left, static_cast<short>(cw), rows.m.get());
            }
        }
        drop_depth_row(doc, item, l, item_row, layer_row, local, layer_left, w, rows);
    }
}

// Parks the dropped item in the open entry (undo puts it back where it was) and makes the layer
// current. False when the record could not be made.
bool park_dropped_item(canvas* doc, picture* item, layer* l) {
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e) return false;
    auto* r = new (std::nothrow) item_move_record();
    if (!r) return false;
    r->item = item;
    r->predecessor = predecessor(item);
    insqueue(e->item_moves.prev, r);
    unlink_item(item);
    insqueue(e->detached_items.prev, link_of(item));
    e->kind = kDropUndoKind;
    e->neighbour = item;
    item->selected = 0;
    GetLayerHost().remove_from_layer_view(item);
    doc->set_selected_cruiser(nullptr);
    const UndoHost& uh = GetUndoHost();
    uh.set_floating_picture(doc, l, true, true);
    uh.mask_list_reset();
    uh.flo_reset(true);
    return true;
}

}  // namespace

uint32_t drop_blend_pixel(uint32_t s, uint32_t d, uint32_t opacity, int method) {
    const uint32_t ts = s >> 24, td = d >> 24;
    const uint32_t w = opacity * (255 - ts) + 256;
    const int w15 = static_cast<int>(w >> 9);
    if (w15 == 0) return d;
    if (td == 255) return s;
    if ((w >> 16) == 0) return d;
    const int o = static_cast<int>(w >> 16);
    int cd[3] = {channel(d, 16), channel(d, 8), channel(d, 0)};
    const int cs[3] = {channel(s, 16), channel(s, 8), channel(s, 0)};
    if (td != 0)
        for (int& c : cd) c = 255 - static_cast<int>(((255u - c) * (255u - td) * 257u + 0x8000u) >> 16);
    int t = 0;
    if (td != 0 && o != 255) {
        const int u = 255 - o;
        t = u - static_cast<int>((static_cast<uint32_t>(u) * (255u - td) * 257u + 0x8000u) >> 16);
    }
    if (method == kCombineDensity) {
        const short* D = Morvane::getAbsorptionTable();
        const unsigned char* E = Morvane::getDensityTable();
        for (int i = 0; i < 3; ++i) cd[i] = E[D[cd[i]] + ((D[cs[i]] * w15 + 0x4000) >> 15)];
    } else if (o == 255) {
        // Full weight is 32640 / 32768, which would turn an opaque item's 255 into 254: a fully
        // opaque item pixel replaces the colour outright.
        for (int i = 0; i < 3; ++i) cd[i] = cs[i];
    } else {
        for (int i = 0; i < 3; ++i) cd[i] = cd[i] + ((cs[i] - cd[i]) * w15 >> 15);  // floor division
    }
    if (t > 0 && t < 255) {
        t = std::min({t, cd[0], cd[1], cd[2]});
        const int k = 0x7F8000 / (255 - t);
        for (int& c : cd) c = ((c - t) * k + 0x4000) >> 15;
    }
    return static_cast<uint32_t>(t) << 24 | static_cast<uint32_t>(cd[0]) << 16 | static_cast<uint32_t>(cd[1]) << 8 |
           static_cast<uint32_t>(cd[2]);
}

bool drop_floater_on_layer(canvas* doc, picture* item, bool keep) {
    if (!doc) return false;
    if (!item) item = doc->floating_picture();
    if (!item || item->kind != kItemRaster || !item->pd.valid()) return false;
    auto* l = dynamic_cast<layer*>(find_tightest_enclosing_group(doc, item));
    if (!l || static_cast<picture*>(l) == doc || l->kind != kItemRaster || !l->pd.valid()) return false;
    const DocumentHost& dh = GetDocumentHost();
    const UndoHost& uh = GetUndoHost();
    // The rows come first: a drop that cannot have them changes nothing and opens no entry.
    const Rect in_layer = clamp_to(offset(item->bounds, -l->origin_h, -l->origin_v), l->height, l->width);
    const Rect clip = offset(in_layer, l->origin_h, l->origin_v);
    DropRows rows(static_cast<size_t>(std::max(1, clip.right - clip.left)));
    if (!rows) return false;
    dh.inval_back(doc, item, nullptr, true, true, nullptr);
    if (drop_store_mask) {
        // The selection the drop replaces is kept in an entry of its own in the same step.
        doc->startMetaUndo(kUndoDropFloater, 0);
        Rect whole{0, 0, doc->height, doc->width};
        save_frisket_only_undo(doc, kUndoDropFloater);
        save_for_undo(doc, &whole, kUndoDropFloater);
    }
    if (!init_floating_undo(doc, l, false, kUndoDropFloater, nullptr, false)) {
        if (drop_store_mask) doc->finalizeMetaUndo(true);
        dh.stop_alert(kAlertNoUndo);
        return false;
    }
    if (drop_store_mask) clear_selection(doc);
    const Rect stored = item->bounds;
    if (!empty(in_layer)) {
        Rect saved = in_layer;
        save_pixels_for_undo(doc, l, &saved, false);
        drop_rows(doc, item, l, clip, rows);
    }
    item->bounds = stored;
    bool parked = true;
    if (!keep) parked = park_dropped_item(doc, item, l);
    done_with_undo();
    if (drop_store_mask) doc->finalizeMetaUndo(true);
    if (!parked) return false;
    recompute_mask_bounds(l, false);
    if (drop_store_mask) {
        dirty_selection(nullptr);
        mask_selection(doc) = 1;
        frisket_draw_select(kSelectionDrawMode);
    }
    uh.menu_update();
    if (!keep) dh.inval_back(doc, l, nullptr, true, true, nullptr);
    return true;
}

void drop(canvas* doc, bool keep) { GetSelectionHost().run_layer_operation(LayerOperation::DropLayer, doc, nullptr, keep); }

void kill_floating_selection(canvas* doc, cruiser* item, bool flag) {
    GetSelectionHost().run_layer_operation(LayerOperation::KillFloatingSelection, doc, item, flag);
}

void duplicate_selected_floater() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    GetSelectionHost().run_layer_operation(LayerOperation::DuplicateSelectedFloater, doc, nullptr, false);
    const UndoHost& uh = GetUndoHost();
    uh.mask_list_reset();
    uh.flo_reset(true);
    GetSelectionHost().flo_accomodate(doc);
    record_token(nullptr, kTokenFloatingDuplicate, 0);
}

void force_floating_tool() {
    const int16_t tool = GetLayerHost().current_tool_number();
    if (tool == kToolLayerAdjuster || (tool >= kToolRectSelection && tool <= kToolMagicWand)) return;
    GetSelectionHost().set_tool(kToolRectSelection);
}

void fill_floating_selection(canvas* doc, const Rect* r, unsigned color) {
    const uint32_t colour = color & kColourBits;
    for_item_rows(doc, r, [colour](uint32_t v) { return (v & ~kColourBits) | colour; });
}

void clear_floating_selection_mask(canvas* doc, const Rect* r) {
    for_item_rows(doc, r, [](uint32_t v) { return v & kColourBits; });
}

cruiser* find_next_floater(cruiser* item) {
    if (!item || !link_of(item)->next) return nullptr;
    canvas* doc = canvas::main_buffer;
    cruiser_group* group = doc ? find_tightest_enclosing_group(doc, item) : nullptr;
    if (!group) return nullptr;
    queue* head = &group->children;
    if (link_of(item)->prev != head) return static_cast<cruiser*>(base_cruiser::FromQueue(link_of(item)->prev));
    if (link_of(item)->next != head) return static_cast<cruiser*>(base_cruiser::FromQueue(link_of(item)->next));
    return static_cast<cruiser*>(group) == static_cast<cruiser*>(doc) ? nullptr : group;
}

void kill_floater(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!item || !doc || (item->kind == kItemGroup && item->open)) return;
    cruiser* successor = find_next_floater(item);
    cruiser_group* outer = outermost_enclosing_group(item);
    const bool was_current = doc->selected_cruiser == item;
    if (kill_floater_undo_save) {
        add_undo_delete(item, nullptr);
        GetLayerHost().remove_from_layer_view(item);
        GetLayerHost().thumbnails_dirty_combined(doc->thumbnails);
    } else {
        unlink_item(item);
    }
    if (outer && outer->kind == kItemGroup) compute_group_rect(outer);
    if (was_current) {
        doc->set_selected_cruiser(successor);
        if (successor) successor->selected = 1;
    }
}

cruiser* find_floater_with_name(const std::string& name) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    CruiserIterator it(&doc->children, false, false);
    for (cruiser* c = it.prev_item(); c; c = it.prev_item())
        if (!c->hidden() && !locked(it, c) && c->kind != kItemGroup && c->name == name) return c;
    return nullptr;
}

namespace {

// Whether a pixel item is hit at a document point by the rules of the hit list.
bool pixel_item_hit(canvas* doc, picture* p, Point where) {
    if (p->opacity == 0) return false;
    if (p->mask_display) return true;
    const bool has_paths = p->friskets.next && !emptyqueue(&p->friskets);
    if (is_pixel_kind(p) && !p->item_protect && !has_paths) return true;
    if (p->item_protect || has_paths) {
        const int x = where.h - p->origin_h, y = where.v - p->origin_v;
        if (!p->pd.valid() || x < 0 || y < 0 || x >= p->width || y >= p->height) return false;
        uint32_t t = p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) >> 24;
        if (p->item_inverted) t = 255 - t;
        if (t == 255) return false;
    }
    if (draw_mode_masked(p)) {
        if (!doc->pd.valid() || where.h < 0 || where.v < 0 || where.h >= doc->width || where.v >= doc->height) return false;
        const uint32_t m = doc->pd->GetPixel(where.v, where.h) >> 24;
        if (draw_mode_inside(p) ? m == 255 : m == 0) return false;
    }
    return true;
}

bool item_hit(canvas* doc, cruiser* c, Point where) {
    const SelectionHost& sh = GetSelectionHost();
    switch (c->kind) {
        case kItemShape: {
            auto* s = static_cast<shape*>(c);
            const bool filled = c->flags & CRUISER_SHAPE_FILL, stroked = c->flags & CRUISER_SHAPE_STROKE;
            if (filled && s->fill_opacity && sh.pt_in_shape(s, where)) return true;
            if (stroked) return s->stroke_opacity && sh.pt_in_outline(s, where);
            if (filled) return false;
            return s->fill_opacity && s->stroke_opacity && sh.pt_hit_shape(doc, s, where);
        }
        case kItemText: {
            int first = 0, second = 0;
            const bool flag = sh.compute_text_mask_pixels(static_cast<text_cruiser*>(c), where, &first, &second);
            return first != 0 || (flag ? second != 0 : second > kTextHitThreshold);
        }
        case kItemPlugin: {
            auto* p = static_cast<picture*>(c);
            if (p->opacity == 0) return false;
            if (!p->item_protect || !p->pd.valid()) return true;
            const int x = where.h - p->origin_h, y = where.v - p->origin_v;
            return x >= 0 && y >= 0 && x < p->width && y < p->height && (p->pd->GetPixel(short(y), short(x)) >> 24) != 255;
        }
        default: {
            auto* p = dynamic_cast<picture*>(c);
            return p && pixel_item_hit(doc, p, where);
        }
    }
}

}  // namespace

void get_floaters_under_location(canvas* doc, Point where, std::vector<std::wstring>& names) {
    if (!doc) return;
    CruiserIterator it(&doc->children, false, false);
    for (cruiser* c = it.prev_item(); c; c = it.prev_item()) {
        if (c->hidden() || locked(it, c) || c->kind == kItemGroup) continue;
        const Rect& b = c->bounds;
        if (where.h < b.left || where.h >= b.right || where.v < b.top || where.v >= b.bottom) continue;
        if (item_hit(doc, c, where)) names.push_back(std::wstring(c->name.begin(), c->name.end()));
    }
    std::string label;
    GetLayerHost().index_string(kCanvasLabelList, kCanvasLabelIndex, label);
    names.push_back(std::wstring(label.begin(), label.end()));
}

cruiser* floater_at(canvas* doc, Point where) {
    if (!doc) return nullptr;
    CruiserIterator it(&doc->children, false, false);
    for (cruiser* c = it.prev_item(); c; c = it.prev_item()) {
        if (c->hidden() || c->kind == kItemGroup) continue;
        const Rect& b = c->bounds;
        if (where.h < b.left || where.h >= b.right || where.v < b.top || where.v >= b.bottom) continue;
        if (item_hit(doc, c, where)) return c;
    }
    return nullptr;
}

// ---- Moves ----

namespace {

const Rect whole_canvas() {
    const canvas* doc = canvas::main_buffer;
    return doc ? Rect{0, 0, doc->height, doc->width} : Rect{0, 0, 0, 0};
}

void move_origin(cruiser* item, short dx, short dy) {
    item->origin_h = static_cast<int16_t>(item->origin_h + dx);
    item->origin_v = static_cast<int16_t>(item->origin_v + dy);
    item->bounds = offset(item->bounds, dx, dy);
}

// A reference layer draws its source through its transform, whose first two values are the
// offset (16.16): it follows the layer's moves. Wrapping arithmetic, as the offset is stored.
void move_reference_offset(layer* l, short dx, short dy) {
    if (l->reference_kind == 0) return;
    l->reference_transform[0] = static_cast<int32_t>(static_cast<uint32_t>(l->reference_transform[0]) + (static_cast<uint32_t>(dx) << 16));
    l->reference_transform[1] = static_cast<int32_t>(static_cast<uint32_t>(l->reference_transform[1]) + (static_cast<uint32_t>(dy) << 16));
}

// The kind-specific part of a move, shared by add_delta_group and translate_floater.
void move_kind(cruiser* item, short dx, short dy, void (*member_move)(cruiser*, short, short)) {
    const UndoHost& uh = GetUndoHost();
    if (item->kind == kItemGroup) {
        auto* g = static_cast<cruiser_group*>(item);
        for (queue* q = g->children.next; q != &g->children; q = q->next)
            member_move(static_cast<cruiser*>(base_cruiser::FromQueue(q)), dx, dy);
    } else if (item->kind == kItemShape) {
        auto* s = static_cast<shape*>(item);
        uh.shape_trans_fixed(s, int32_t{dx} << 16, int32_t{dy} << 16);
        uh.shape_bounds(s);
    } else if (item->kind == kItemText) {
        GetSelectionHost().translate_text(static_cast<text_cruiser*>(item), dx, dy);
    } else if (is_pixel_kind(item)) {
        if (auto* l = dynamic_cast<layer*>(item)) {
            normalize_layer_border(l);
            move_reference_offset(l, dx, dy);
        }
    }
}

}  // namespace

void add_delta_group(cruiser* item, short dx, short dy) {
    if (!item) return;
    layer_mask_cover_oversize(item, whole_canvas(), true);
    move_origin(item, dx, dy);
    move_kind(item, dx, dy, add_delta_group);
    if (is_pixel_kind(item)) layer_mask_cover_oversize(item, whole_canvas(), false);
}

void translate_floater(cruiser* item, bool undo_cover, Rect saved) {
    canvas* doc = canvas::main_buffer;
    if (!item || !doc) return;
    const DocumentHost& dh = GetDocumentHost();
    const short dx = tran_xoff, dy = tran_yoff;
    dh.inval_back(doc, item, nullptr, true, true, nullptr);
    const Rect whole = whole_canvas();
    if (undo_cover)
        undo_layer_mask_cover_oversize(item, whole, true, &saved);
    else
        layer_mask_cover_oversize(item, whole, true);
    move_origin(item, dx, dy);
    if (auto* p = dynamic_cast<picture*>(item); p && item->kind == kItemRaster && p->digital_wet)
        GetSelectionHost().translate_wet(p->digital_wet, dx, dy);
    move_kind(item, dx, dy, [](cruiser* member, short h, short v) {
        const bool kept = tran_record;
        tran_record = false;
        tran_xoff = h, tran_yoff = v;
        translate_floater(member);
        tran_record = kept;
    });
    tran_xoff = dx, tran_yoff = dy;
    if (undo_cover)
        undo_layer_mask_cover_oversize(item, whole, false, &saved);
    else
        layer_mask_cover_oversize(item, whole, false);
    dh.inval_back(doc, item, nullptr, true, true, nullptr);
    const bool first_change = !doc->changed;
    doc->changed = true;
    if (first_change) GetUndoHost().menu_update();
    if (tran_record && item == doc->selected_cruiser) {
        const int16_t values[2] = {dx, dy};
        record_token_values(nullptr, kTokenFloatMoveDelta, 0, values, 2, std::string(), kMovePayload);
        update_layer_corner_info(true);
    }
}

void translate_floater(cruiser* item) { translate_floater(item, false, Rect{0, 0, 0, 0}); }

void add_undo_trans_floater(cruiser* item) { add_undo_trans(item, total_tran_xoff, total_tran_yoff); }

void floating_selection_inval_rect(canvas* doc, cruiser* item, Rect* out) {
    if (!doc || !item || !out) return;
    Rect b = item->bounds;
    if (auto* p = dynamic_cast<picture*>(item); p && item->kind == kItemRaster && p->digital_wet) {
        Rect wet{0, 0, 0, 0};
        if (GetSelectionHost().wet_rect(p->digital_wet, &wet) && !empty(wet)) b = unite(b, wet);
    }
    const Point corners[4] = {{b.top, b.left}, {b.top, b.right}, {b.bottom, b.left}, {b.bottom, b.right}};
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (Point c : corners) {
        int fixed[2] = {0, 0};
        doc->_picture_point_to_window_fixed(&c, fixed);
        x0 = std::min<int64_t>(x0, fixed[0]), x1 = std::max<int64_t>(x1, fixed[0]);
        y0 = std::min<int64_t>(y0, fixed[1]), y1 = std::max<int64_t>(y1, fixed[1]);
    }
    auto whole = [](int64_t v, bool up) { return static_cast<int16_t>(std::clamp<int64_t>(up ? (v + 0xFFFF) >> 16 : v >> 16, -32767, 32767)); };
    const bool big = item->kind == kItemGroup || item->kind == kItemShape || item->kind == kItemPlugin ||
                     (dynamic_cast<layer*>(item) && static_cast<layer*>(item)->reference_kind != 0);
    *out = grow(Rect{whole(y0, false), whole(x0, false), whole(y1, true), whole(x1, true)}, big ? kGrowBig : kGrowSmall);
}

void add_floater_rects(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!item || !doc) return;
    Rect w{0, 0, 0, 0};
    floating_selection_inval_rect(doc, item, &w);
    if (add_floater_rects_first) {
        afr_p_rect = item->bounds;
        afr_w_rect = w;
        add_floater_rects_first = false;
    } else {
        afr_p_rect = unite(afr_p_rect, item->bounds);
        afr_w_rect = unite(afr_w_rect, w);
    }
}

void inval_floating_selection(canvas* doc, cruiser* item, const Rect* r) {
    GetDocumentHost().inval_back(doc, item, nullptr, true, true, r);
}

void group_rect_proc(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!item || !doc) return;
    cruiser_group* g = find_tightest_enclosing_group(doc, item);
    if (g && g != item && static_cast<picture*>(g) != doc && g->kind == kItemGroup) compute_group_rect(g);
}

void update_layer_corner_info(bool) {
    canvas* doc = canvas::main_buffer;
    Rect r{0, 0, 0, 0};
    if (doc && doc->selected_cruiser) {
        add_floater_rects_first = true;
        for_all_selected_floaters(add_floater_rects);
        if (!add_floater_rects_first) r = afr_p_rect;
    }
    GetSelectionHost().update_floater_rect_info(r, true);
}

void translate_floater_for_undo(cruiser* item, int dh, int dv, const Rect* mask_rect) {
    const int16_t kept_h = tran_xoff, kept_v = tran_yoff;
    const bool kept_record = tran_record;
    tran_xoff = static_cast<int16_t>(dh), tran_yoff = static_cast<int16_t>(dv);
    tran_record = false;
    translate_floater(item, mask_rect != nullptr, mask_rect ? *mask_rect : Rect{0, 0, 0, 0});
    tran_xoff = kept_h, tran_yoff = kept_v;
    tran_record = kept_record;
}

void selection_host_default::run_layer_operation(LayerOperation op, canvas* doc, cruiser* item, bool flag) {
    switch (op) {
        case LayerOperation::DropLayer:
            drop_floater_on_layer(doc, nullptr, flag);
            break;
        case LayerOperation::KillFloatingSelection: {
            const bool kept = kill_floater_undo_save;
            kill_floater_undo_save = flag;
            kill_floater(item ? item : doc ? doc->selected_cruiser : nullptr);
            kill_floater_undo_save = kept;
            break;
        }
        case LayerOperation::DuplicateSelectedFloater:
            break;  // copying items is the layers' work
    }
}

// ---- Script handlers ----

bool proc_floating_duplicate(short mode, session_channel* channel, token_header*, char** text, bool) {
    const UndoHost& u = GetUndoHost();
    switch (mode) {
        case 0:
            u.register_keyword("floating_duplicate_selection", proc_floating_duplicate);
            u.register_token(kTokenFloatingDuplicate, proc_floating_duplicate, 0x06);
            return true;
        case 1:
            if (!at_line_end(text)) return false;
            record_token(channel, kTokenFloatingDuplicate, 0);
            return true;
        case 2:
            u.script_output("floating_duplicate_selection\n");
            return true;
        case 3:
            duplicate_selected_floater();
            return true;
        default:
            return true;
    }
}

namespace {

constexpr int kMoveRectPayload = 8;
constexpr int32_t kMoveRectLength = 8 + kMoveRectPayload;
constexpr short kShortRow = 0;  // a script-editor row of a 16-bit field

// Plays a recorded move: every selected item moves by (dx, dy) as one undo step, the old area is
// redrawn and the move is recorded again in the delta form.
void play_float_move(canvas* doc, int16_t dx, int16_t dy) {
    add_floater_rects_first = true;
    for_all_selected_floaters(add_floater_rects);
    const Rect old = add_floater_rects_first ? Rect{0, 0, 0, 0} : afr_p_rect;
    tran_xoff = total_tran_xoff = dx;
    tran_yoff = total_tran_yoff = dy;
    const bool kept = tran_record;
    tran_record = false;
    for_all_selected_floaters(translate_floater);
    tran_record = kept;
    if (init_operations_undo(kTokenFloatMoveDelta, doc)) {
        for_all_selected_floaters(add_undo_trans_floater);
        done_with_undo();
    }
    tran_xoff = tran_yoff = total_tran_xoff = total_tran_yoff = 0;
    for_all_selected_floaters(group_rect_proc);
    doc->Invalidate(old);
    GetSelectionHost().channels_panel_reload(doc);
    GetLayerHost().init_flo_list();
    doc->changed = true;
    GetUndoHost().menu_update();
    const int16_t values[2] = {dx, dy};
    record_token_values(nullptr, kTokenFloatMoveDelta, 0, values, 2, std::string(), kMovePayload);
}

bool read_shorts(session_channel* channel, int16_t* v, int count) {
    for (int i = 0; i < count; ++i)
        if (GetLayerHost().session_get_bytes(channel, &v[i], 2, kTokenShort) != 0) return false;
    return true;
}

bool parse_move(session_channel* channel, char** text, bool delta) {
    static const char* const kDeltaNames[] = {"x", "y"};
    static const char* const kRectNames[] = {"top", "left", "bottom", "right"};
    const int count = delta ? 2 : 4;
    int16_t values[4] = {};
    for (int i = 0; i < count; ++i) {
        long v = 0;
        if (!read_keyword(text, delta ? kDeltaNames[i] : kRectNames[i]) || !read_long_in(text, -32767, 32767, &v)) return false;
        values[i] = static_cast<int16_t>(v);
    }
    if (!at_line_end(text)) return false;
    record_token_values(channel, kTokenFloatMoveDelta, 0, values, count, std::string(), delta ? kMovePayload : kMoveRectPayload);
    return true;
}

}  // namespace

// Token 32 in its two forms: 12 bytes of (dx, dy) ("float_move_delta"), or 16 bytes of the moved
// items' new rectangle ("float_move"), played as the delta from the document's rectangle.
bool proc_float_move_delta(short mode, session_channel* channel, token_header* token, char** text, bool alternate) {
    const UndoHost& u = GetUndoHost();
    const LayerHost& host = GetLayerHost();
    const bool rect_form = host.token_length(token) == kMoveRectLength;
    int16_t v[4] = {};
    switch (mode) {
        case 0:
            host.register_keyword_alternate("float_move_delta", proc_float_move_delta, true);
            host.register_keyword_alternate("float_move", proc_float_move_delta, false);
            u.register_token(kTokenFloatMoveDelta, proc_float_move_delta, 0x06);
            return true;
        case 1:
            return parse_move(channel, text, alternate);
        case 2: {
            if (!read_shorts(channel, v, rect_form ? 4 : 2)) return false;
            const std::string line = rect_form ? "float_move top " + std::to_string(v[0]) + " left " + std::to_string(v[1]) + " bottom " +
                                                     std::to_string(v[2]) + " right " + std::to_string(v[3]) + "\n"
                                               : "float_move_delta x " + std::to_string(v[0]) + " y " + std::to_string(v[1]) + "\n";
            u.script_output(line.c_str());
            return true;
        }
        case 3: {
            if (!read_shorts(channel, v, rect_form ? 4 : 2)) return false;
            canvas* doc = canvas::main_buffer;
            if (!doc || !doc->selected_cruiser) return true;
            const SelectionHost& sh = GetSelectionHost();
            int16_t dx = v[0], dy = v[1];
            if (rect_form) {
                Rect r{v[0], v[1], v[2], v[3]};
                sh.map_playback_rect(&r);
                dx = static_cast<int16_t>(r.left - doc->selection_rect.left);
                dy = static_cast<int16_t>(r.top - doc->selection_rect.top);
            } else {
                sh.map_playback_delta(&dx, &dy);
            }
            if (dx != 0 || dy != 0) play_float_move(doc, dx, dy);
            return true;
        }
        case 4: {
            // The script editor's rows: x and y, or the rectangle's four sides.
            static const short kDeltaRows[] = {301, 302};
            static const short kRectRows[] = {82, 83, 84, 85};
            const short* rows = rect_form ? kRectRows : kDeltaRows;
            for (int i = 0; i < (rect_form ? 4 : 2); ++i) host.add_sl_row(kShortRow, rows[i], 8 + 2 * i, -32767, 32767);
            return true;
        }
        default:
            return true;
    }
}
