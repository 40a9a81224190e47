// Records of item edits (made while an operation runs) and the entry kinds that apply them: the
// record-based operations and the whole-document size changes.
#include "document/undo_records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/canvas_grids.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "host/memory.h"
#include "raster/picture_database.h"
#include "undo_internal.h"

using namespace undo_detail;

// ---- Record ownership ----

item_link_record::~item_link_record() {
    // A deleted item is out of the tree while its record says so; the record owns it then.
    if (type == kRecordDeleted && item) dispose_cruiser(item);
    item = nullptr;
}

plugin_picture_record::~plugin_picture_record() {
    dispose_handle(pd_copy);
    dispose_handle(dd_copy);
    dispose_handle(fd_copy);
}

text_edit_record::~text_edit_record() { delete text; }

text_curve_record::~text_curve_record() { DisposePtr(curve); }

shape_data_swap::~shape_data_swap() { DisposeHandle(points); }

shape_attr_swap::~shape_attr_swap() { delete name; }

mosaic_record::~mosaic_record() {
    if (detached && tile && dispose_tile) dispose_tile(tile);
}

// ---- Recording ----

namespace {

const UndoHost& H() { return GetUndoHost(); }

undo_stack_entry* entry_of(canvas* doc) { return newest_undo_entry(doc ? doc : canvas::main_buffer); }

void append(undo_stack_entry* e, undo_record* r, int16_t type, cruiser* item) {
    r->type = type;
    if (auto* ir = dynamic_cast<item_record*>(r)) ir->item = item;
    if (!e->records.prev) initqueue(&e->records);
    insqueue(e->records.prev, r);
}

template <class R>
R* make_record(undo_stack_entry* e) {
    return e ? new (std::nothrow) R() : nullptr;
}

// Before a shape's geometry changes: copies of the control-point block and the geometry words.
void copy_points(shape* s, shape_data_swap* r) {
    const long size = 40L * std::max<int>(s->point_count, 0) + 40;
    r->points = NewHandleClear(size);
    if (!r->points || !s->control_points) return;
    // A block shorter than its count says is copied as far as it goes; the rest stays zero.
    const long have = std::min<long>(size, GetHandleSize(s->control_points));
    if (have > 0) std::memcpy(*r->points, *s->control_points, static_cast<size_t>(have));
}

}  // namespace

void add_undo_insert(cruiser* item, picture* partner, canvas* doc) {
    undo_stack_entry* e = entry_of(doc);
    auto* r = make_record<item_link_record>(e);
    if (!r) return;
    r->predecessor = nullptr;
    r->partner = partner;
    append(e, r, kRecordInserted, item);
}

void add_undo_delete(cruiser* item, picture* partner) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<item_link_record>(e);
    if (!r || !item) {
        delete r;
        return;
    }
    r->predecessor = predecessor(item);
    r->partner = partner;
    append(e, r, kRecordDeleted, item);
    unlink_item(item);
}

void add_undo_move(cruiser* item) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<item_link_record>(e);
    if (!r) return;
    r->predecessor = predecessor(item);
    append(e, r, kRecordMoved, item);
}

trans_record* add_undo_trans(cruiser* item, short delta_h, short delta_v) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<trans_record>(e);
    if (!r) return nullptr;
    r->delta_h = delta_h;
    r->delta_v = delta_v;
    r->mask_rect = item && item->layer_mask ? item->layer_mask->mask_rect() : Rect{0, 0, 0, 0};
    append(e, r, kRecordTrans, item);
    return r;
}

void add_undo_trans_fixed(cruiser* item, int delta_h, int delta_v) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<trans_fixed_record>(e);
    if (!r) return;
    r->delta_h = delta_h;
    r->delta_v = delta_v;
    append(e, r, kRecordTransFixed, item);
}

void add_ref_trans_swap(cruiser* item) {
    auto* l = dynamic_cast<layer*>(item);
    undo_stack_entry* e = entry_of(nullptr);
    if (!l || !e) return;
    auto* r = make_record<reference_record>(e);
    if (!r) return;
    std::memcpy(r->transform, l->reference_transform, sizeof r->transform);
    r->flag = l->cleared_bytes[0];
    r->flag_2 = 0;
    r->words[0] = l->reference_words[0];
    r->words[1] = l->reference_words[1];
    append(e, r, kRecordReference, item);
}

void add_undo_group_bounds(cruiser_group* group) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<item_record>(e);
    if (!r) return;
    append(e, r, kRecordGroupBounds, group);
}

int add_undo_plugin_floater_picture(void* request) {
    auto* q = static_cast<PFloaterPictureUndo*>(request);
    if (!q || !q->picture) return 0;
    picture* p = q->picture;
    Rect c = q->rect;
    c.top = std::max<int16_t>(c.top, 0);
    c.left = std::max<int16_t>(c.left, 0);
    c.bottom = std::min(c.bottom, p->height);
    c.right = std::min(c.right, p->width);
    if (c.top >= c.bottom || c.left >= c.right) return 1;
    const int r0 = c.top / 240, r1 = (c.bottom - 1) / 240, c0 = c.left / 240, c1 = (c.right - 1) / 240;
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<plugin_picture_record>(e);
    if (!r) return 0;
    r->has_geometry = q->save_geometry != 0;
    if (r->has_geometry) {
        r->height = p->height;
        r->width = p->width;
        r->content_h = p->content_h;
        r->content_v = p->content_v;
    }
    r->origin_h = p->origin_h;
    r->origin_v = p->origin_v;
    r->bounds = p->bounds;
    auto save = [&](picture_database& live, picture_database& copy, bool& has) {
        if (!live.valid()) return;
        has = true;
        picture_database::new_database(copy, p, p->width, p->height, live);
        copy.owner = p;
        if (q->save_now && copy.valid() && !live->alias_db(e->pending_cleanup, copy.get(), r0, c0, r1, c1))
            ++undo_errors_in_operation;
    };
    if (q->save_pd) save(p->pd, r->pd_copy, r->has_pd);
    if (q->save_dd) save(p->dd, r->dd_copy, r->has_dd);
    if (q->save_fd) save(p->fd, r->fd_copy, r->has_fd);
    append(e, r, kRecordPluginPicture, p);
    return 1;
}

int add_undo_plugin_floater(void* request) {
    auto* q = static_cast<PFloaterControlUndo*>(request);
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = q ? make_record<plugin_data_record>(e) : nullptr;
    if (!r) return 0;
    r->data_handle = q->data_handle;
    r->private_handle = q->private_handle;
    r->saved_pointer = q->saved_pointer;
    r->rerender = q->rerender;
    append(e, r, kRecordPluginData, q->layer);
    return 1;
}

namespace {
void add_text_edit(cruiser* t, int16_t type, short position, short end, const TKVStringUTF8& characters) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<text_edit_record>(e);
    if (!r) return;
    r->position = position;
    r->end = end;
    r->text = new (std::nothrow) TKVStringUTF8();
    if (r->text) *r->text = characters;
    append(e, r, type, t);
}
}  // namespace

void add_undo_text_insert(cruiser* text_layer, short position, const TKVStringUTF8& characters) {
    add_text_edit(text_layer, kRecordTextInsert, position, -1, characters);
}

void add_undo_text_delete(cruiser* text_layer, short position, short end, const TKVStringUTF8& characters) {
    add_text_edit(text_layer, kRecordTextDelete, position, end, characters);
}

text_parameters_record* add_undo_text_parameters(cruiser* text_layer) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<text_parameters_record>(e);
    if (!r) return nullptr;
    r->item = text_layer;
    H().save_text_parameters(text_layer, r);
    append(e, r, kRecordTextParameters, text_layer);
    return r;
}

void add_undo_text_curve_parameters(cruiser* text_layer) {
    undo_stack_entry* e = entry_of(nullptr);
    auto* r = make_record<text_curve_record>(e);
    if (!r) return;
    r->item = text_layer;
    r->curve = nullptr;
    H().save_text_curve_parameters(text_layer, r);
    append(e, r, kRecordTextCurve, text_layer);
}

shape_data_swap* add_shape_data_swap(shape* s) {
    undo_stack_entry* e = entry_of(nullptr);
    if (!s) return nullptr;
    auto* r = make_record<shape_data_swap>(e);
    if (!r) return nullptr;
    r->item = s;
    r->flags = s->flags;
    r->count = s->point_count;
    copy_points(s, r);
    r->bounds = s->bounds;
    std::memcpy(r->geometry, s->wide, sizeof r->geometry);
    if (!e->attribute_swaps.prev) initqueue(&e->attribute_swaps);
    insqueue(&e->attribute_swaps, r);
    return r;
}

shape_attr_swap* add_shape_attr_swap(shape* s) {
    undo_stack_entry* e = entry_of(nullptr);
    if (!s) return nullptr;
    auto* r = make_record<shape_attr_swap>(e);
    if (!r) return nullptr;
    r->name = new (std::nothrow) TKVStringUTF8();
    r->item = s;
    r->flags = s->flags;
    r->bytes[0] = s->bytes[0];
    r->bytes[1] = s->bytes[1];
    std::memcpy(r->values, s->values, sizeof r->values);
    r->value = s->words[0];
    r->opacities[0] = s->fill_opacity;
    r->opacities[1] = s->stroke_opacity;
    if (r->name) *r->name = s->name;
    if (!e->string_records.prev) initqueue(&e->string_records);
    insqueue(e->string_records.prev, r);
    return r;
}

// ---- Applying records ----

namespace {

static_assert(sizeof(shape::wide) == 4 * sizeof(int32_t));

void apply_attribute_swaps(undo_stack_entry* e, bool from_tail) {
    if (!e->attribute_swaps.prev) return;
    auto step = [](queue* q) {
        auto* r = static_cast<shape_data_swap*>(q);
        shape* s = r->item;
        if (!s) return;
        std::swap(s->flags, r->flags);
        std::swap(s->point_count, r->count);
        std::swap(s->control_points, r->points);
        s->origin_h = r->bounds.left;
        s->origin_v = r->bounds.top;
        std::swap(s->bounds, r->bounds);
        int32_t live[4];
        std::memcpy(live, s->wide, sizeof live);
        std::memcpy(s->wide, r->geometry, sizeof live);
        std::memcpy(r->geometry, live, sizeof live);
    };
    queue* head = &e->attribute_swaps;
    if (from_tail)
        for (queue* q = head->prev; q != head; q = q->prev) step(q);
    else
        for (queue* q = head->next; q != head; q = q->next) step(q);
}

void swap_plugin_databases(undo_stack_entry* e, plugin_picture_record* r) {
    auto* p = dynamic_cast<picture*>(r->item);
    if (!p) return;
    canvas* doc = e->canvas;
    struct Pair {
        bool has;
        picture_database& live;
        picture_database& copy;
    } pairs[3] = {{r->has_pd, p->pd, r->pd_copy}, {r->has_dd, p->dd, r->dd_copy}, {r->has_fd, p->fd, r->fd_copy}};
    if (r->has_geometry) {
        for (Pair& x : pairs)
            if (x.has) {
                exchange_handles(x.live, x.copy);
                rebind(x.live, p, x.copy, doc);
            }
        std::swap(p->height, r->height);
        std::swap(p->width, r->width);
        std::swap(p->content_h, r->content_h);
        std::swap(p->content_v, r->content_v);
        std::swap(p->origin_h, r->origin_h);
        std::swap(p->origin_v, r->origin_v);
        std::swap(p->bounds, r->bounds);
        // The remembered item (the plug-in layer around this picture) takes the new bounds.
        if (e->neighbour) e->neighbour->bounds = p->bounds;
        if (cruiser_group* g = undo_outermost_enclosing_group(doc, p); g && g->kind == kItemGroup)
            compute_group_rect(g);
    } else {
        undo_redraw = inverted_rect();
        for (Pair& x : pairs)
            if (x.has && x.live.valid() && x.copy.valid()) x.live->SwapTileArrays(x.copy.get(), false, undo_redraw);
        offset_rect(undo_redraw, p->origin_h, p->origin_v);
    }
}

// One record, either direction; true when the layer tree changed.
bool apply_record(undo_stack_entry* e, undo_record* rec, bool undoing) {
    const UndoHost& h = H();
    auto* ir = dynamic_cast<item_record*>(rec);
    cruiser* item = ir ? ir->item : nullptr;
    switch (rec->type) {
        case kRecordInserted: {
            auto* r = static_cast<item_link_record*>(rec);
            if (!item) return false;
            r->predecessor = predecessor(item);
            unlink_item(item);
            r->type = kRecordDeleted;
            return true;
        }
        case kRecordDeleted: {
            auto* r = static_cast<item_link_record*>(rec);
            if (!item || !r->predecessor) return false;
            insert_behind(r->predecessor, item);
            r->predecessor = nullptr;
            r->type = kRecordInserted;
            return true;
        }
        case kRecordMoved: {
            auto* r = static_cast<item_link_record*>(rec);
            if (!item || !r->predecessor) return false;
            queue* noted = predecessor(item);
            unlink_item(item);
            insert_behind(r->predecessor, item);
            r->predecessor = noted;
            return false;
        }
        case kRecordTrans: {
            auto* r = static_cast<trans_record*>(rec);
            const int dh = undoing ? -r->delta_h : r->delta_h, dv = undoing ? -r->delta_v : r->delta_v;
            h.translate_floater(item, dh, dv, undoing ? &r->mask_rect : nullptr);
            return false;
        }
        case kRecordTransFixed: {
            auto* r = static_cast<trans_fixed_record*>(rec);
            // Negated on unsigned values: the most negative delta must not overflow.
            auto neg = [](int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); };
            if (auto* s = dynamic_cast<shape*>(item))
                    h.shape_trans_fixed(s, undoing ? neg(r->delta_h) : r->delta_h, undoing ? neg(r->delta_v) : r->delta_v);
            return false;
        }
        case kRecordReference: {
            auto* r = static_cast<reference_record*>(rec);
            auto* l = dynamic_cast<layer*>(item);
            if (!l) return false;
            for (int i = 0; i < 12; ++i) std::swap(l->reference_transform[i], r->transform[i]);
            std::swap(l->cleared_bytes[0], r->flag);
            std::swap(l->reference_words[0], r->words[0]);
            std::swap(l->reference_words[1], r->words[1]);
            h.redo_reference(l);
            return false;
        }
        case kRecordGroupBounds:
            if (auto* g = dynamic_cast<cruiser_group*>(item)) compute_group_rect(g);
            return false;
        case kRecordPluginPicture:
            swap_plugin_databases(e, static_cast<plugin_picture_record*>(rec));
            return false;
        case kRecordPluginData: {
            auto* r = static_cast<plugin_data_record*>(rec);
            if (r->saved_pointer)
                if (auto* plugin = dynamic_cast<cruiser_plugin*>(item)) std::swap(plugin->pointer_3, r->saved_pointer);
            if (r->rerender) do_pf_rerender = true;
            if (r->data_handle || r->saved_pointer) h.pf_private_undo(r, !undoing);
            return false;
        }
        case kRecordTextInsert: {
            auto* r = static_cast<text_edit_record*>(rec);
            if (!r->text) return false;
            auto* t = dynamic_cast<text_cruiser*>(item);
            const int length = static_cast<int>(r->text->Length());
            if (t) h.text_delete(t, r->position, r->position + length);
            if (t) h.update_text_layer_name(t);
            r->type = kRecordTextDelete;
            r->end = static_cast<int16_t>(std::clamp(r->position + length, -32768, 32767));
            return false;
        }
        case kRecordTextDelete: {
            auto* r = static_cast<text_edit_record*>(rec);
            if (!r->text) return false;
            auto* t = dynamic_cast<text_cruiser*>(item);
            if (t) h.text_insert(t, r->position, *r->text);
            if (t) h.update_text_layer_name(t);
            r->type = kRecordTextInsert;
            r->end = -1;
            return false;
        }
        case kRecordTextParameters:
            h.swap_text_parameters(item, static_cast<text_parameters_record*>(rec));
            h.text_total_update(item);
            return false;
        case kRecordTextCurve:
            h.swap_text_curve_parameters(item, static_cast<text_curve_record*>(rec));
            h.text_total_update(item);
            return false;
        default:
            return false;
    }
}

bool apply_records(undo_stack_entry* e, bool from_tail, bool undoing) {
    if (!e->records.prev) return false;
    bool tree_changed = false;
    queue* head = &e->records;
    if (from_tail) {
        for (queue* q = head->prev; q != head;) {
            queue* earlier = q->prev;
            tree_changed |= apply_record(e, static_cast<undo_record*>(q), undoing);
            q = earlier;
        }
    } else {
        for (queue* q = head->next; q != head;) {
            queue* later = q->next;
            tree_changed |= apply_record(e, static_cast<undo_record*>(q), undoing);
            q = later;
        }
    }
    return tree_changed;
}

void record_tail(undo_stack_entry* e, bool tree_changed) {
    canvas* doc = e->canvas;
    if (e->op_code == 45 || e->op_code == 46 || e->op_code == 339) invertqueue(&e->records);
    cruiser* previous = e->neighbour;
    e->neighbour = current_item(doc);
    if (previous && e->neighbour && previous != e->neighbour && e->op_code != 78 && !tree_changed)
        std::swap(previous->layer_mask, e->neighbour->layer_mask);
    cruiser* now = current_item(doc);
    if (!now || now->kind != kItemText) deselect_all_items(doc);
    make_current(doc, e->get_outmost_closed_enclosing_group(previous));
    recompute_group_if_group(previous);
    flo_reset();
    if (e->kind == 30)
        e->kind = 31;
    else if (e->kind == 31)
        e->kind = 30;
    undo_mask_list_reset();
    flo_reset();
    if (e->saved_paths.prev) undo_friskets(e, e->mask_target, true);
}

// Exchanges a database pair unless the snapshot tried to take one and could not (a record
// that exists without a live database): the picture then keeps its own.
void exchange_snapshot(picture_database& live, picture_database& copy) {
    if (copy.ref && !copy.valid()) return;
    exchange_handles(live, copy);
}

void exchange_picture_state(picture* p, picture_data_swap* r) {
    std::swap(p->height, r->height);
    std::swap(p->width, r->width);
    std::swap(p->bounds, r->bounds);
    std::swap(p->origin_h, r->origin_h);
    std::swap(p->origin_v, r->origin_v);
    exchange_snapshot(p->pd, r->pd);
    exchange_snapshot(p->dd, r->dd);
    if (r->has_digital_wet) std::swap(p->digital_wet, r->digital_wet);
    exchange_snapshot(p->fd, r->fd);
    if (r->has_wd) exchange_snapshot(p->wd, r->wd);
}

void document_size_exchange(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    const UndoHost& h = H();
    bool records_done = false;
    for (queue* q = e->picture_swaps.next; q && q != &e->picture_swaps; q = q->next) {
        auto* r = static_cast<picture_data_swap*>(q);
        r->offset[0] = static_cast<int16_t>(-r->offset[0]);
        r->offset[1] = static_cast<int16_t>(-r->offset[1]);
        if (r->mask) {
            exchange_snapshot(r->mask->db, r->pd);
        } else if (picture* p = r->target) {
            exchange_picture_state(p, r);
            if (p->kind == kItemPlugin)
                if (auto* plugin = dynamic_cast<cruiser_plugin*>(p); plugin && (plugin->instance_flags & 1))
                    if (auto* aux = dynamic_cast<picture*>(plugin->auxiliary)) exchange_snapshot(aux->pd, r->aux_pd);
            // The item records belong to the whole change: applied once, not once per picture.
            if (!records_done && !emptyqueue(&e->records)) {
                records_done = true;
                apply_records_as_undo(e);
            }
            if (h.has_edit_area(doc))
                h.canvas_size_picture_translate(p, r->offset[0], r->offset[1], r->is_document != 0, e->kind == 41,
                                                e->kind == 41);
        }
        if (r->is_document) exchange_grids_for_undo(doc, r);
        if (r->is_document && !emptyqueue(&r->paths)) {
            swap_queue_heads(r->paths, doc->friskets);
            h.change_friskets(doc);
        }
    }
    if (doc->frisket_flags[2]) {
        h.dirty_selection(nullptr);
    } else {
        h.render_frisket_queue(doc, &doc->friskets, &doc->frisket_rect);
    }
    h.thumbnails_empty(doc);
    h.update_void_dispatcher(359, false);
    h.navigator_update_dimensions();
}

void resize_exchange(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    const UndoHost& h = H();
    const bool view = h.has_edit_area(doc);
    for (queue* q = e->picture_swaps.next; q && q != &e->picture_swaps; q = q->next) {
        auto* r = static_cast<picture_data_swap*>(q);
        picture* p = r->target;
        if (r->mask) {
            exchange_snapshot(r->mask->db, r->pd);
            if (p && p->layer_mask) std::swap(p->layer_mask->bounds, r->layer_mask_bounds);
            continue;
        }
        if (!p) continue;
        exchange_picture_state(p, r);
        if (p == doc) {
            swap_queue_heads(doc->channels, r->channels);
            swap_queue_heads(doc->mask_list, r->mask_list);
        }
        swap_queue_heads(p->friskets, r->paths);
        if (p == doc) {
            if (view) {
                std::swap(doc->view_values[0], r->view_values[0]);
                std::swap(doc->view_values[1], r->view_values[1]);
                std::swap(doc->selection_rect, r->selection_rect);
            }
        } else {
            r->second_rect = p->bounds;
        }
    }
    apply_attribute_swaps(e, true);
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) {
        auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        recompute_group_if_group(c);
    }
    std::swap(e->saved_resolution, doc->resolution);
    undo_mask_list_reset();
    if (view) h.resize_edit_area(doc);
    h.update_void_dispatcher(359, false);
    h.navigator_update_dimensions();
}

}  // namespace

namespace undo_detail {

void apply_records_as_undo(undo_stack_entry* e) {
    apply_attribute_swaps(e, true);
    const bool changed = apply_records(e, true, true);
    record_tail(e, changed);
}

void exchange_records(undo_stack_entry* e, bool) {
    if (!e->canvas) return;
    switch (e->kind) {
        case 30: apply_records_as_undo(e); break;
        case 31: {
            apply_attribute_swaps(e, false);
            const bool changed = apply_records(e, false, false);
            record_tail(e, changed);
            break;
        }
        case 21: case 41: case 42: document_size_exchange(e); break;
        case 22: resize_exchange(e); break;
        default: break;
    }
}

}  // namespace undo_detail
