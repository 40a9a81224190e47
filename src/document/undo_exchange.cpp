// The item, layer, channel, layer-mask and mosaic kinds of undo entries. Each exchanges what the
// entry holds with the document; a kind that is not its own inverse switches to its partner kind,
// so that the next application, in the other direction, undoes the first.
#include <algorithm>
#include <new>
#include <vector>

#include "document/items.h"
#include "document/layer_masks.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "raster/picture_database.h"
#include "undo_internal.h"

using namespace undo_detail;

namespace {

const UndoHost& H() { return GetUndoHost(); }

// The remembered place of an item: a predecessor link when one was noted, else `neighbour`.
queue* remembered_place(undo_stack_entry* e) {
    if (e->predecessor_link) return e->predecessor_link;
    return e->neighbour ? link_of(e->neighbour) : nullptr;
}

int16_t as_flag(int v) { return v ? 1 : 0; }

// Kind 3 (and 6): the item `neighbour` leaves the tree and the entry keeps it.
void take_item_out(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    cruiser* item = e->neighbour;
    if (!item) return;
    cruiser_group* g = outermost_enclosing_group_deep(item);
    e->predecessor_link = predecessor(item);
    e->neighbour = nullptr;
    e->floater = item;
    e->saved_item_flags[0] = doc->current_item_protect;
    e->saved_item_flags[1] = doc->current_item_inverted;
    unlink_item(item);
    if (doc->selected_cruiser == item) doc->set_selected_cruiser(nullptr);
    recompute_group_if_group(g);
    make_current(doc, g);
    redo_floating_picture();
    e->kind = e->kind == 6 ? 7 : 4;
}

// Kind 4 (and 7): the item comes back behind its remembered predecessor.
void put_item_back(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    cruiser* item = e->floater;
    if (!item) return;
    queue* place = remembered_place(e);
    if (!place) return;
    make_current(doc, item);
    doc->current_item_protect = e->saved_item_flags[0];
    doc->current_item_inverted = e->saved_item_flags[1];
    insert_behind(place, item);
    e->neighbour = item;
    e->predecessor_link = nullptr;
    e->floater = nullptr;
    recompute_group_if_group(outermost_enclosing_group_deep(current_item(doc)));
    redo_floating_picture();
    e->kind = e->kind == 7 ? 6 : 3;
}

// After a floating selection came back out of its layer (6 became 7).
void after_float(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    if (doc->frisket_obey == 0 && (doc->frisket_flags[1] || doc->frisket_flags[2])) {
        if (doc->marquee_flag) doc->selection_rect = doc->frisket_rect;
        H().external_set_pencil(2);
    }
}

void kind_5(undo_stack_entry* e) {
    cruiser* item = e->floater;
    queue* place = remembered_place(e);
    if (!item || !place) return;
    cruiser_group* g = outermost_enclosing_group_deep(item);
    queue* noted = predecessor(item);
    unlink_item(item);
    insert_behind(place, item);
    recompute_group_if_group(g);
    e->neighbour = nullptr;
    e->predecessor_link = noted;
    redo_floating_picture();
}

void kind_8(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    cruiser* out = e->neighbour;
    cruiser* in = e->floater;
    if (!out || !in) return;
    cruiser_group* g = outermost_enclosing_group_deep(out);
    queue* place = predecessor(out);
    const bool was_current = current_item(doc) == out;
    unlink_item(out);
    insert_behind(place, in);
    recompute_group_if_group(g);
    if (was_current) make_current(doc, in);
    e->floater = out;
    e->neighbour = in;
    redo_floating_picture();
}

void kind_11(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    for (queue* q = e->item_moves.next; q != &e->item_moves; q = q->next) {
        auto* r = static_cast<item_move_record*>(q);
        cruiser* a = r->item;
        auto* b = r->partner ? static_cast<cruiser*>(base_cruiser::FromQueue(r->partner)) : nullptr;
        if (!a || !b) continue;
        unlink_item(a);
        queue* place = predecessor(b);
        unlink_item(b);
        insert_behind(place, a);
        insqueue(e->detached_items.prev, link_of(b));
        if (current_item(doc) == b) make_current(doc, a);
        r->item = b;
        r->partner = link_of(a);
    }
    cruiser* p = e->item_current ? e->item_current : e->picture;
    recompute_group_if_group(p);
    make_current(doc, p);
    if (auto* pic = dynamic_cast<picture*>(p); pic && pic->bordered) {
        doc->current_item_protect = pic->item_protect;
        doc->current_item_inverted = pic->item_inverted;
    }
    redo_floating_picture();
}

// Kinds 12 and 13: items move between a group (`floater`) and their former places.
void move_items_to_partners(undo_stack_entry* e, bool last_first, uint8_t selected) {
    auto step = [&](queue* q) {
        auto* r = static_cast<item_move_record*>(q);
        if (!r->item || !r->partner) return;
        queue* noted = predecessor(r->item);
        unlink_item(r->item);
        insert_behind(r->partner, r->item);
        r->item->selected = selected;
        r->partner = noted;
    };
    if (last_first)
        for (queue* q = e->item_moves.prev; q != &e->item_moves; q = q->prev) step(q);
    else
        for (queue* q = e->item_moves.next; q != &e->item_moves; q = q->next) step(q);
}

void kind_12(undo_stack_entry* e) {
    if (cruiser* c = current_item(e->canvas)) c->selected = 0;
    move_items_to_partners(e, true, 0);
    if (queue* place = remembered_place(e); place && e->floater) insert_behind(place, e->floater);
    e->predecessor_link = nullptr;
    recompute_group_if_group(e->floater);
    redo_floating_picture();
    e->kind = 13;
}

void kind_13(undo_stack_entry* e) {
    if (cruiser* c = current_item(e->canvas)) c->selected = 0;
    if (e->floater) {
        e->predecessor_link = predecessor(e->floater);
        e->neighbour = nullptr;
        unlink_item(e->floater);
    }
    move_items_to_partners(e, false, 1);
    redo_floating_picture();
    e->kind = 12;
}

// Kinds 14 and 15: groups (A) dissolved around their items (B) and formed again.
void kind_14_15(undo_stack_entry* e, bool dissolve) {
    canvas* doc = e->canvas;
    cruiser* noted = current_item(doc);
    for (queue* q = e->item_moves.next; q != &e->item_moves; q = q->next) {
        auto* r = static_cast<item_move_record*>(q);
        auto* a = dynamic_cast<cruiser_group*>(r->item);
        auto* b = r->partner ? static_cast<cruiser*>(base_cruiser::FromQueue(r->partner)) : nullptr;
        if (!a || !b) continue;
        if (dissolve) {
            unlink_item(b);
            queue* place = predecessor(a);
            unlink_item(a);
            insert_behind(place, b);
            insqueue(e->detached_items.prev, link_of(a));
        } else {
            unlink_item(a);
            queue* place = predecessor(b);
            unlink_item(b);
            insert_behind(place, a);
            insqueue(a->children.prev, link_of(b));
        }
    }
    make_current(doc, e->item_current ? e->item_current : e->picture);
    e->item_current = noted;
    redo_floating_picture();
    e->kind = dissolve ? 15 : 14;
}

// Moves a group and every member by a delta (the least a group move needs without the layers).
void offset_tree(cruiser* item, int dh, int dv) {
    if (!item) return;
    undo_host_default::translate_floater(item, dh, dv, nullptr);
    if (item->kind != kItemGroup) return;
    auto* g = dynamic_cast<cruiser_group*>(item);
    if (!g) return;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next)
        offset_tree(static_cast<cruiser*>(base_cruiser::FromQueue(q)), dh, dv);
}

void kind_16(undo_stack_entry* e) {
    cruiser* item = e->neighbour;
    if (!item) return;
    e->saved_extent[0] = static_cast<int16_t>(-e->saved_extent[0]);
    e->saved_extent[1] = static_cast<int16_t>(-e->saved_extent[1]);
    if (e->saved_extent[0] || e->saved_extent[1]) {
        H().add_delta_group(item, e->saved_extent[1], e->saved_extent[0]);
    }
    std::swap(e->saved_name, item->name);
    if (!e->saved_note.empty()) {
        if (!item->note.empty()) {
            std::swap(e->saved_note, item->note);
        } else {
            item->note = e->saved_note;
            e->saved_note.clear();
        }
    }
    if (auto* p = dynamic_cast<picture*>(item); p && p->bordered) {
        const uint8_t protect = p->item_protect, inverted = p->item_inverted;
        p->item_protect = as_flag(e->saved_item_flags[0]);
        p->item_inverted = as_flag(e->saved_item_flags[1]);
        e->saved_item_flags[0] = as_flag(protect);
        e->saved_item_flags[1] = as_flag(inverted);
    }
    recompute_group_if_group(item);
    recompute_group_if_group(outermost_enclosing_group_deep(item));
    undo_mask_list_reset();
    flo_reset();
}

// Exchanges a stored 16-bit value with a field of another width.
template <class T>
void exchange_value(T& field, int16_t& stored) {
    const T live = field;
    field = static_cast<T>(stored);
    stored = static_cast<int16_t>(live);
}

void kind_17_to_20(undo_stack_entry* e) {
    // Masking, opacity, feather and methods belong to items with pixels.
    auto* p = dynamic_cast<picture*>(e->neighbour);
    if (!p) return;
    const UndoHost& h = H();
    switch (e->kind) {
        case 17: {
            const uint8_t protect = p->item_protect, inverted = p->item_inverted;
            p->item_protect = as_flag(e->saved_value_1);
            p->item_inverted = as_flag(e->saved_value_2);
            e->saved_value_1 = as_flag(protect);
            e->saved_value_2 = as_flag(inverted);
            h.update_short_dispatcher(192, static_cast<short>(get_item_mask_value()), false);
            break;
        }
        case 18:
            exchange_value(p->opacity, e->saved_value_1);
            h.set_floater_opacity(p->opacity);
            break;
        case 19:
            std::swap(p->feather, e->saved_int);
            h.set_floater_feather(p->feather);
            h.new_feather_value(p, p->feather, false);
            break;
        case 20:
            std::swap(p->composite_method, e->saved_value_1);
            if (h.SetAlgorithm(p->composite_method)) h.update_short_dispatcher(185, p->composite_method, false);
            std::swap(p->depth_method, e->saved_value_2);
            if (h.SetDepthAlgorithm(p->depth_method)) h.update_short_dispatcher(184, p->depth_method, false);
            break;
    }
}

void add_bounds(Rect& u, bool& any, const Rect& b) {
    if (!any) {
        u = b;
        any = true;
        return;
    }
    u.top = std::min(u.top, b.top);
    u.left = std::min(u.left, b.left);
    u.bottom = std::max(u.bottom, b.bottom);
    u.right = std::max(u.right, b.right);
}

void rerender_mosaic(undo_stack_entry* e, const Rect& r, bool all) {
    H().rerender_mosaic_rect(e->picture, r, all);
}

void kind_24_25_26(undo_stack_entry* e) {
    Rect u{0, 0, 0, 0};
    bool any = false;
    if (e->kind == 24) {
        for (queue* q = e->mosaic_records.next; q != &e->mosaic_records; q = q->next) {
            auto* r = static_cast<mosaic_record*>(q);
            if (!r->tile || r->detached) continue;
            r->predecessor = r->tile->prev;
            remqueue(r->tile);
            r->detached = true;
            add_bounds(u, any, r->bounds);
        }
        e->kind = 25;
    } else if (e->kind == 25) {
        for (queue* q = e->mosaic_records.prev; q != &e->mosaic_records; q = q->prev) {
            auto* r = static_cast<mosaic_record*>(q);
            if (!r->tile || !r->detached || !r->predecessor) continue;
            insqueue(r->predecessor, r->tile);
            r->detached = false;
            add_bounds(u, any, r->bounds);
        }
        e->kind = 24;
    } else {
        for (queue* q = e->mosaic_swaps.prev; q != &e->mosaic_swaps; q = q->prev) {
            auto* r = static_cast<mosaic_record*>(q);
            if (r->tile_value) std::swap(*r->tile_value, r->value);
            add_bounds(u, any, r->bounds);
        }
    }
    if (any) rerender_mosaic(e, u, false);
}

void kind_32(undo_stack_entry* e) {
    for (queue* q = e->string_records.prev; q != &e->string_records; q = q->prev) {
        auto* r = static_cast<shape_attr_swap*>(q);
        shape* s = r->item;
        if (!s) continue;
        std::swap(s->flags, r->flags);
        std::swap(s->bytes[0], r->bytes[0]);
        std::swap(s->bytes[1], r->bytes[1]);
        for (int i = 0; i < 4; ++i) std::swap(s->values[i], r->values[i]);
        std::swap(s->words[0], r->value);
        std::swap(s->fill_opacity, r->opacities[0]);
        std::swap(s->stroke_opacity, r->opacities[1]);
        if (r->name) {
            std::string live = s->name;
            s->name = static_cast<std::string>(*r->name);
            *r->name = live;
        }
        H().shape_bounds(s);
    }
    undo_mask_list_reset();
    flo_reset();
}

void kind_33_34(undo_stack_entry* e) {
    // The channel's owner: the document, or the layer of a layer channel.
    ::picture* owner = e->picture ? e->picture : e->canvas;
    if (!owner->channels.next) initqueue(&owner->channels);
    if (e->kind == 33) {
        user_mask* channel = e->channel_anchor;
        if (!channel) return;
        queue* pred = static_cast<queue*>(channel)->prev;
        remqueue(channel);
        e->detached_channel = channel;
        e->channel_anchor = pred == &owner->channels ? nullptr : static_cast<user_mask*>(pred);
        e->kind = 34;
    } else {
        user_mask* channel = e->detached_channel;
        if (!channel) return;
        insqueue(e->channel_anchor ? static_cast<queue*>(e->channel_anchor) : &owner->channels, channel);
        e->channel_anchor = channel;
        e->detached_channel = nullptr;
        e->kind = 33;
    }
    undo_mask_list_reset();
}

void kind_35(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    user_mask* target = e->parameters_layer_mask ? e->parameters_layer_mask : e->parameters_channel;
    if (!target) return;
    if (e->parameters_layer_mask) std::swap(e->parameters_layer_mask->flag, e->saved_mask_flag);
    const mask_parameters_to_save kept = e->saved_mask_parameters;
    e->saved_mask_parameters = mask_parameters_to_save{target->represents, target->setting16, target->setting32,
                                                       target->name};
    if (kept.represents != target->represents && !e->parameters_layer_mask) {
        target->represents = kept.represents;
        if (target->db.valid()) target->db->invert_mask_database(doc->height, doc->width);
    }
    target->setting16 = kept.setting16;
    target->setting32 = kept.setting32;
    target->name = kept.name;
    undo_mask_list_reset();
}

void layer_mask_kinds(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    cruiser* item = e->floater;
    if (!item) return;
    const UndoHost& h = H();
    switch (e->kind) {
        case 36:
            e->detached_layer_mask = item->layer_mask;
            item->layer_mask = nullptr;
            e->kind = 37;
            break;
        case 37:
            item->layer_mask = e->detached_layer_mask;
            e->detached_layer_mask = nullptr;
            e->kind = 36;
            break;
        case 38:
            h.new_layer_mask_from_trans(item);
            e->kind = 39;
            break;
        case 39:
            h.apply_layer_mask(item);
            // A mask the layer still wears moves to the entry. The one the entry held from the
            // previous round was replaced by a mask made anew from the transparency, so it goes.
            if (item->layer_mask) {
                if (e->detached_layer_mask && e->detached_layer_mask != item->layer_mask) delete e->detached_layer_mask;
                e->detached_layer_mask = item->layer_mask;
                item->layer_mask = nullptr;
            }
            e->kind = 38;
            break;
    }
    h.layer_mask_operation(doc, item, 2);
    undo_mask_list_reset();
    flo_reset();
}

// Kind 40: the layer's pixels and mask change places with the entry's copy.
void kind_40(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    auto* p = dynamic_cast<picture*>(e->floater);
    if (!p) return;
    std::swap(p->layer_mask, e->detached_layer_mask);
    IPictureDatabase* live = p->pd.get();
    IPictureDatabase* saved = e->saved_pixels.get();
    if (live && saved && p->pd.valid() && e->saved_pixels.valid()) {
        const int across = std::max<int>(live->tiles_across, saved->tiles_across);
        const int down = std::max<int>(live->tiles_down, saved->tiles_down);
        const int w = std::min(across * 240, 32767), h = std::min(down * 240, 32767);
        const int lw = std::min<int>(w, live->tiles_across * 240), sw = std::min<int>(w, saved->tiles_across * 240);
        const int lh = live->tiles_down * 240, sh = saved->tiles_down * 240;
        std::vector<unsigned> a, b;
        bool ok = true;
        try {
            a.resize(static_cast<size_t>(w));
            b.resize(static_cast<size_t>(w));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        for (int y = 0; ok && y < h; ++y) {
            // Each side keeps its own size: a row it lacks reads as zero and is not written.
            std::fill(a.begin(), a.end(), 0u);
            std::fill(b.begin(), b.end(), 0u);
            if (y < lh) live->pb_get(static_cast<short>(y), 0, static_cast<short>(lw), a.data());
            if (y < sh) saved->pb_get(static_cast<short>(y), 0, static_cast<short>(sw), b.data());
            if (y < lh) live->pb_put(static_cast<short>(y), 0, static_cast<short>(lw), b.data());
            if (y < sh) saved->pb_put(static_cast<short>(y), 0, static_cast<short>(sw), a.data());
        }
    }
    inval_picture_rect(doc, &p->bounds);
    H().update_canvas_view_mask();
    doc->changed = 1;
    undo_mask_list_reset();
    flo_reset();
}

}  // namespace

// Without the layers: the item alone moves by the delta, its layer mask refitted around the move
// (cropped back to the recorded rectangle when the move is undone).
void undo_host_default::translate_floater(cruiser* item, int dh, int dv, const Rect* mask_rect) {
    if (!item) return;
    const canvas* doc = canvas::main_buffer;
    const Rect whole = doc ? Rect{0, 0, doc->height, doc->width} : Rect{0, 0, 0, 0};
    auto refit = [&](bool force) {
        if (!item->layer_mask || !doc) return;
        if (mask_rect)
            undo_layer_mask_cover_oversize(item, whole, force, mask_rect);
        else
            layer_mask_cover_oversize(item, whole, force);
    };
    refit(true);
    item->origin_h = static_cast<int16_t>(item->origin_h + dh);
    item->origin_v = static_cast<int16_t>(item->origin_v + dv);
    offset_rect(item->bounds, dh, dv);
    refit(false);
}

void undo_host_default::add_delta_group(cruiser* group, int dh, int dv) { offset_tree(group, dh, dv); }

namespace undo_detail {

void exchange_items(undo_stack_entry* e, bool, queue*, bool*) {
    canvas* doc = e->canvas;
    if (!doc) return;
    const UndoHost& h = H();
    switch (e->kind) {
        case 2:
            undo_friskets(e, false, true);
            if (!rect_empty(e->saved_selection_rect)) {
                std::swap(e->saved_selection_rect, doc->selection_rect);
                h.screen_bounding_rect(doc);
            }
            h.redo_fri_list();
            break;
        case 3: case 6: take_item_out(e); if (e->kind == 7) after_float(e); break;
        case 4: case 7: put_item_back(e); break;
        case 5: kind_5(e); break;
        case 8: kind_8(e); break;
        case 11: kind_11(e); break;
        case 12: kind_12(e); break;
        case 13: kind_13(e); break;
        case 14: kind_14_15(e, true); break;
        case 15: kind_14_15(e, false); break;
        case 16: kind_16(e); break;
        case 17: case 18: case 19: case 20: kind_17_to_20(e); break;
        case 23:
            std::swap(e->saved_resolution, doc->resolution);
            h.update_void_dispatcher(359, false);
            h.navigator_update_dimensions();
            break;
        case 24: case 25: case 26: kind_24_25_26(e); break;
        case 28:
            if (int32_t* setting = h.mosaic_setting(doc)) std::swap(*setting, e->saved_int);
            if (e->picture) rerender_mosaic(e, Rect{0, 0, e->picture->height, e->picture->width}, true);
            break;
        case 32: kind_32(e); break;
        case 33: case 34: kind_33_34(e); break;
        case 35: kind_35(e); break;
        case 36: case 37: case 38: case 39: layer_mask_kinds(e); break;
        case 40: kind_40(e); break;
        default: break;
    }
}

}  // namespace undo_detail
