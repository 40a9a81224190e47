#include "document/undo.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "document/canvas_grids.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "platform/file_types.h"
#include "raster/rip.h"
#include "undo_internal.h"

namespace {

// Codes whose opening keeps a floating selection floating.
bool in_no_drop_set(short code) {
    switch (code) {
        case 31: case 32: case 33: case 49: case 89: case 91: case 94: case 95: case 150: case 283: case 329:
        case 330: case 331:
            return true;
        default:
            return false;
    }
}

base_undo_stack_entry* oldest(queue* q) {
    return emptyqueue(q) ? nullptr : base_undo_stack_entry::FromQueue(q->prev);
}

// The entries the memory callback must leave alone right now: the one tiles are being copied
// into, and the one being undone or redone (the engine may ask for memory during either).
enum BusyRole { kBeingFilled, kBeingApplied, kBusyRoles };
base_undo_stack_entry* g_busy[kBusyRoles] = {};

// Marks an entry busy in one role for the life of the mark.
class BusyMark {
public:
    BusyMark(BusyRole role, base_undo_stack_entry* e) : role_(role), previous_(g_busy[role]) { g_busy[role] = e; }
    ~BusyMark() { g_busy[role_] = previous_; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    BusyRole role_;
    base_undo_stack_entry* previous_;
};

// Whether `e` is `busy` or a group holding it.
bool holds(base_undo_stack_entry* e, base_undo_stack_entry* busy) {
    if (!busy) return false;
    if (e == busy) return true;
    if (!e->is_group) return false;
    queue* children = &static_cast<group_undo_stack_entry*>(e)->children;
    for (queue* q = children->next; q && q != children; q = q->next)
        if (holds(base_undo_stack_entry::FromQueue(q), busy)) return true;
    return false;
}

bool is_busy(base_undo_stack_entry* e) {
    for (base_undo_stack_entry* busy : g_busy)
        if (holds(e, busy)) return true;
    return false;
}

void drop_floating_selection(canvas* doc, short code) {
    if (in_no_drop_set(code) || !doc->floating_picture()) return;
    const DocumentHost& host = GetDocumentHost();
    if (host.get_cruiser_type(doc->floating_picture()) != 9) return;
    host.drop_floater_on_layer(doc, doc->floating_picture(), false);
}

// Steps shared by every opener after the drop of a floating selection; false when the
// document suppresses undo.
bool prologue(canvas* doc) {
    done_with_undo();
    if (doc->undo_suspended) return false;
    if (doc->meta_undo_depth < 1) {
        doc->clean_redo_stack();
        doc->clean_undo_stack();
    }
    return true;
}

Rect clip_to(const picture* p, const Rect* r) {
    Rect c = r ? *r : Rect{0, 0, p->height, p->width};
    if (c.top < 0) c.top = 0;
    if (c.left < 0) c.left = 0;
    if (c.bottom > p->height) c.bottom = p->height;
    if (c.right > p->width) c.right = p->width;
    return c;
}

picture* floating_item(cruiser* item) {
    if (!item) return nullptr;
    if (item->kind != kItemRaster && item->kind != kItemWatercolor && item->kind != kItemLiquidInk) return nullptr;
    return dynamic_cast<picture*>(item);
}

bool open_floating(canvas* doc, picture* item, bool mask, short code) {
    done_with_undo();
    if (doc->undo_suspended) return false;
    item->floater_flag = 0;
    if (doc->meta_undo_depth < 1) {
        doc->clean_redo_stack();
        doc->clean_undo_stack();
    }
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    return e->init_floating_stack_entry(doc, doc->get_undo_stack(), item, mask, code, nullptr, false);
}

}  // namespace

undo_stack_entry* newest_undo_entry(canvas* doc) {
    if (!doc) return nullptr;
    queue* q = doc->get_undo_stack();
    if (emptyqueue(q)) return nullptr;
    base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(q->next);
    return e->is_group ? nullptr : static_cast<undo_stack_entry*>(e);
}

// ---- canvas history ----

base_undo_stack_entry* canvas::get_latest_undo() const {
    return emptyqueue(undo_queue_in_use) ? nullptr : base_undo_stack_entry::FromQueue(undo_queue_in_use->next);
}

base_undo_stack_entry* canvas::get_latest_redo() const {
    return emptyqueue(redo_queue_in_use) ? nullptr : base_undo_stack_entry::FromQueue(redo_queue_in_use->next);
}

namespace {

// The newest entry of a queue; inside a group, the group's newest entry.
base_undo_stack_entry* newest_committed(const queue* q) {
    if (emptyqueue(const_cast<queue*>(q))) return nullptr;
    base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(q->next);
    if (!e->is_group) return e;
    queue* inner = &static_cast<group_undo_stack_entry*>(e)->children;
    return emptyqueue(inner) ? nullptr : base_undo_stack_entry::FromQueue(inner->next);
}

queue* open_group_entries(const canvas* doc) {
    if (!doc->meta_undo || !doc->meta_undo->group) return nullptr;
    queue* q = &doc->meta_undo->group->children;
    return emptyqueue(q) ? nullptr : q;
}

void drop_all(queue* q, bool oldest_first, void (*dispose)(base_undo_stack_entry*)) {
    while (!emptyqueue(q)) {
        queue* e = oldest_first ? q->prev : q->next;
        remqueue(e);
        dispose(base_undo_stack_entry::FromQueue(e));
    }
}

}  // namespace

base_undo_stack_entry* canvas::get_latest_commited_undo() const { return newest_committed(&undo_queue); }
base_undo_stack_entry* canvas::get_latest_commited_redo() const { return newest_committed(&redo_queue); }

base_undo_stack_entry* canvas::get_latest_active_undo() const {
    if (queue* q = open_group_entries(this)) return base_undo_stack_entry::FromQueue(q->next);
    return get_latest_commited_undo();
}

base_undo_stack_entry* canvas::get_latest_active_redo() const {
    if (queue* q = open_group_entries(this)) return base_undo_stack_entry::FromQueue(q->prev);
    return get_latest_commited_redo();
}

namespace {

// Whether `q` is the head of one of a document's history lists (its two queues, the open
// compound group, or a group entry in either queue) rather than an entry.
bool is_history_head(canvas* doc, queue* q) {
    if (!doc) return false;
    if (q == &doc->undo_queue || q == &doc->redo_queue) return true;
    if (doc->meta_undo && doc->meta_undo->group && q == &doc->meta_undo->group->children) return true;
    for (queue* head : {&doc->undo_queue, &doc->redo_queue})
        for (queue* n = head->next; n && n != head; n = n->next) {
            base_undo_stack_entry* g = base_undo_stack_entry::FromQueue(n);
            if (g->is_group && q == &static_cast<group_undo_stack_entry*>(g)->children) return true;
        }
    return false;
}

}  // namespace

base_undo_stack_entry* canvas::get_undo_of(base_undo_stack_entry* e) {
    if (!e) return nullptr;
    int others = 0;
    for (queue* q = e->next; q && q != e; q = q->next) ++others;
    if (others <= 2) return e;
    canvas* doc = e->is_group ? canvas::main_buffer : static_cast<undo_stack_entry*>(e)->canvas;
    if (!doc) doc = canvas::main_buffer;
    queue* older = e->next;
    if (is_history_head(doc, older)) return nullptr;
    base_undo_stack_entry* candidate = base_undo_stack_entry::FromQueue(older);
    return candidate->is_group ? nullptr : candidate;
}

base_undo_stack_entry* canvas::get_second_latest_active_undo() const { return get_undo_of(get_latest_active_undo()); }

void canvas::clean_redo_stack() { drop_all(&redo_queue, false, dispose_redo_stack_entry); }

void canvas::clean_undo_stack() {
    queue* q = &undo_queue;
    if (countqueue(q) >= max_undo_vector) {
        base_undo_stack_entry* e = oldest(q);
        remqueue(e);
        dispose_undo_stack_entry(e);
    }
}

void canvas::removeLastRedo() {
    if (base_undo_stack_entry* e = oldest(&redo_queue)) {
        remqueue(e);
        dispose_redo_stack_entry(e);
    }
}

void canvas::dispose_undo_redo() {
    drop_all(&undo_queue, true, dispose_undo_stack_entry);
    drop_all(&redo_queue, true, dispose_redo_stack_entry);
}

// ---- Opening ----

bool init_undo(canvas* doc, bool mask_target, short code, mask_entry* entry) {
    if (!doc) return false;
    drop_floating_selection(doc, code);
    if (!prologue(doc)) return false;
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    return e->init_stack_entry(doc, doc->get_undo_stack(), mask_target, code, entry);
}

bool init_floating_undo(canvas* doc, layer* item, bool mask_target, short code, mask_entry* entry, bool wet) {
    if (!doc) return false;
    done_with_undo();
    if (doc->undo_suspended || !item) return false;
    item->floater_flag = 0;
    if (doc->meta_undo_depth < 1) {
        doc->clean_redo_stack();
        doc->clean_undo_stack();
    }
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    return e->init_floating_stack_entry(doc, doc->get_undo_stack(), item, mask_target, code, entry, wet);
}

bool init_other_undo(canvas* doc, short kind, short code, bool with_fd) {
    if (!doc) return false;
    drop_floating_selection(doc, code);
    if (!prologue(doc)) return false;
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    return e->init_other_stack_entry(doc, doc->get_undo_stack(), kind, code, with_fd);
}

bool init_operations_undo(short code, canvas* doc) {
    if (!doc) doc = canvas::main_buffer;
    if (!doc) return false;
    drop_floating_selection(doc, code);
    if (!prologue(doc)) return false;
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    e->init_other_stack_entry(doc, doc->get_undo_stack(), 30, code, false);
    e->canvas = doc;
    e->neighbour = doc->floating_picture();
    return true;
}

bool init_layer_mask_undo(canvas* doc, picture* item, short code) {
    if (!doc || !item || !item->pd.valid()) return false;
    drop_floating_selection(doc, code);
    if (!prologue(doc)) return false;
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    e->init_other_stack_entry(doc, doc->get_undo_stack(), 40, code, false);
    e->floater = item;
    e->detached_layer_mask = item->layer_mask;
    IPictureDatabase* src = item->pd.get();
    const int cols = src->tiles_across, rows = src->tiles_down;
    unsigned* row = new (std::nothrow) unsigned[static_cast<size_t>(240) * (cols > 0 ? cols : 1)];
    if (!row) return false;
    picture_database::new_database(e->saved_pixels, nullptr, static_cast<short>(240 * cols),
                                   static_cast<short>(240 * rows), item->pd);
    e->saved_pixels.owner = nullptr;
    if (e->saved_pixels.valid()) {
        for (int y = 0; y < 240 * rows; ++y) {
            src->pb_get(static_cast<short>(y), 0, static_cast<short>(240 * cols), row);
            e->saved_pixels->pb_put(static_cast<short>(y), 0, static_cast<short>(240 * cols), row);
        }
    }
    delete[] row;
    return true;
}

// ---- Saving ----

namespace {

// The before-image of a rectangle of tiles, copied into the entry's undo raster.
bool save_tiles(IPictureDatabase* db, IPictureDatabase* saved, int first_row, int first_col, int last_row,
                int last_col) {
    return db && db->alias_db(false, saved, first_row, first_col, last_row, last_col);
}

}  // namespace

void save_pixels_for_undo(canvas* doc, picture* target, Rect* r, bool mask) {
    if (!doc || !target || doc->undo_suspended) return;
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e) return;
    Rect c = clip_to(target, r);
    if (c.bottom <= c.top || c.right <= c.left) return;
    if (mask && e->mask) {
        auto* me = static_cast<mask_entry*>(doc->current_mask);
        if (me && me->type == kMaskEntryLayerMask) {
            Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
            c.bottom = static_cast<int16_t>(c.bottom - full.top);
            c.right = static_cast<int16_t>(c.right - full.left);
        }
        if (!save_tiles(e->mask->db.get(), e->undo_tiles.get(), c.top / 240, c.left / 960, (c.bottom - 1) / 240,
                        (c.right - 1) / 960))
            ++undo_errors_in_operation;
        return;
    }
    const int r0 = c.top / 240, c0 = c.left / 240, r1 = (c.bottom - 1) / 240, c1 = (c.right - 1) / 240;
    auto save = [&](picture_database& src, picture_database& dst) {
        if (!save_tiles(src.get(), dst.get(), r0, c0, r1, c1)) ++undo_errors_in_operation;
    };
    save(target->pd, e->undo_tiles);
    picture_database* aux[4] = {&target->wd, &target->dd, &target->fd, &target->td};
    for (int i = 0; i < 4; ++i)
        if (e->saved_aux_flags[i]) save(*aux[i], e->saved_aux[i]);
}

void background_undo_save(canvas* doc, Rect* r, bool mask) { save_pixels_for_undo(doc, doc, r, mask); }

void save_frisket_undo(canvas* doc) {
    if (!doc || doc->undo_suspended) return;
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e) {
        ++undo_errors_in_operation;
        return;
    }
    const DocumentHost& host = GetDocumentHost();
    picture* source = e->layer_entry ? doc->floating_picture() : doc;
    if (e->saved_paths.prev) {
        if (!emptyqueue(&e->saved_paths)) host.free_frisket_queue(&e->saved_paths);
        e->saved_paths = {nullptr, nullptr};
    }
    if (source && (source->kind == kItemRaster || source->kind == kItemWatercolor)) {
        initqueue(&e->saved_paths);
        host.copy_frisket_queue(&e->saved_paths, &source->friskets);
    }
    e->saved_path_rect = doc->frisket_rect;
    e->saved_value_3 = doc->selection_display;
    e->saved_value_2 = doc->marquee_flag;
}

namespace {

// The selection's flags, paths and marquee into the newest entry, after its pixels were saved.
void record_selection(canvas* doc) {
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e) return;
    e->mask_target = true;
    e->saved_path_rect = doc->frisket_rect;
    e->saved_value_3 = doc->selection_display;
    e->saved_value_2 = doc->marquee_flag;
    if (emptyqueue(&doc->friskets)) return;
    save_frisket_undo(doc);
    if (doc->marquee_flag) e->saved_selection_rect = doc->marquee_rect;
}

}  // namespace

bool save_selection_undo(canvas* doc, Rect* r, short code) {
    if (!doc) return false;
    Rect area = r ? *r : doc->bounds;
    if (!save_for_undo_inner(doc, &area, false, code)) return false;
    if (!aborted) record_selection(doc);
    return true;
}

bool save_frisket_only_undo(canvas* doc, short code) {
    if (!doc) return false;
    // A traced mask (the second path flag) cannot be rebuilt from the paths any more than a
    // mask read from a file can, so it is saved whole as well; a paths-only entry would give
    // back the paths' rendering, or nothing at all, in its place.
    if (doc->selection_mask_flag || doc->frisket_flags[1]) {
        Rect whole{0, 0, doc->height, doc->width};
        if (!save_for_undo_inner(doc, &whole, false, code)) return false;
        if (aborted) return true;
        if (undo_stack_entry* e = newest_undo_entry(doc)) e->mask_target = true;
        save_frisket_undo(doc);
        return true;
    }
    if (!init_other_undo(doc, 2, code, false)) return false;
    save_frisket_undo(doc);
    if (undo_stack_entry* e = newest_undo_entry(doc); e && doc->marquee_flag) e->saved_selection_rect = doc->marquee_rect;
    return true;
}

namespace {

// Copies every row of `from` into `to` (same grid), in 32-bit words.
void copy_rows(IPictureDatabase* from, IPictureDatabase* to, std::vector<unsigned>& row) {
    const int w = from->tiles_across * 240, h = from->tiles_down * 240;
    row.resize(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        from->pb_get(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        to->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
    }
}

void swap_handles(picture_database& a, picture_database& b) {
    std::swap(a.ref, b.ref);
    std::swap(a.flag, b.flag);
    std::swap(a.owner, b.owner);
}

void alert(short id) {
    GetDocumentHost().stop_alert(id);
}

}  // namespace

void save_user_masks_for_undo(canvas* doc) {
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e || !doc->channels.prev) return;
    std::vector<unsigned> row;
    for (queue* q = doc->channels.next; q != &doc->channels; q = q->next) {
        auto* channel = static_cast<user_mask*>(q);
        if (!channel->db.valid()) continue;
        auto* rec = new (std::nothrow) picture_data_swap();
        if (!rec) {
            alert(11);
            return;
        }
        insqueue(e->picture_swaps.prev, rec);
        rec->is_document = 0;
        rec->mask = channel;
        rec->target = doc;
        rec->origin_h = doc->origin_h;
        rec->origin_v = doc->origin_v;
        rec->bounds = doc->bounds;
        rec->height = doc->height;
        rec->width = doc->width;
        // The copy has the channel's own grid, so every packed mask value carries over.
        e->initialising = true;
        picture_database::new_database(rec->pd, doc, static_cast<short>(channel->db->tiles_across * 240),
                                       static_cast<short>(channel->db->tiles_down * 240), channel->db);
        rec->pd.flag = false;
        e->initialising = false;
        if (!rec->pd.valid()) continue;
        copy_rows(channel->db.get(), rec->pd.get(), row);
        swap_handles(rec->pd, channel->db);
    }
}

void save_flip_undo(canvas* doc) {
    if (!doc || doc->width <= 0 || doc->height <= 0 || !doc->pd.valid()) return;
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e || !e->picture_swaps.prev) return;
    auto* rec = new (std::nothrow) picture_data_swap();
    if (!rec) {
        alert(11);
        return;
    }
    insqueue(e->picture_swaps.prev, rec);
    rec->is_document = 1;
    rec->target = doc;
    rec->height = doc->height;
    rec->width = doc->width;
    const DocumentHost& host = GetDocumentHost();
    host.set_cursor(4);
    e->initialising = true;
    picture_database::new_database(rec->pd, doc, doc->width, doc->height, doc->background_color | 0xFF000000u,
                                   doc->pd->data_type, doc->pd.flag, 0.0, 0.0);
    if (doc->dd.valid()) picture_database::new_database(rec->dd, doc, doc->width, doc->height, doc->dd);
    if (doc->fd.valid()) picture_database::new_database(rec->fd, doc, doc->width, doc->height, doc->fd);
    e->initialising = false;
    rec->bounds = doc->bounds;
    rec->origin_h = doc->origin_h;
    rec->origin_v = doc->origin_v;
    save_grids_for_undo(doc, rec);
    std::vector<unsigned> row;
    picture_database* live[3] = {&doc->pd, &doc->dd, &doc->fd};
    picture_database* copies[3] = {&rec->pd, &rec->dd, &rec->fd};
    for (int i = 0; i < 3; ++i)
        if (live[i]->valid() && copies[i]->valid()) copy_rows(live[i]->get(), copies[i]->get(), row);
    // The entry keeps the originals; the document goes on with equal copies. A copy that could
    // not be made leaves that database where it was.
    for (int i = 0; i < 3; ++i)
        if (live[i]->valid() && copies[i]->valid()) swap_handles(*live[i], *copies[i]);
    if (!emptyqueue(&doc->friskets)) host.copy_frisket_queue(&rec->paths, &doc->friskets);
    save_user_masks_for_undo(doc);
    if (doc->td.valid()) dispose_handle(doc->td);
    doc->bounds = Rect{0, 0, doc->height, doc->width};
}

bool save_for_undo_inner(canvas* doc, Rect* r, bool mask, short code) {
    if (!doc) return false;
    drop_floating_selection(doc, code);
    if (!prologue(doc)) return false;
    auto* e = new (std::nothrow) undo_stack_entry();
    if (!e) return false;
    e->init_stack_entry(doc, doc->get_undo_stack(), mask, code, nullptr);
    save_pixels_for_undo(doc, doc, r, mask);
    return true;
}

bool save_for_undo(canvas* doc, Rect* r, short code) { return save_for_undo_inner(doc, r, false, code); }

bool save_floating_for_undo_inner(canvas* doc, cruiser* item, Rect* r, bool mask, short code) {
    if (!doc) return false;
    picture* p = floating_item(item);
    if (!p) return false;
    if (!open_floating(doc, p, mask, code)) return false;
    save_pixels_for_undo(doc, p, r, mask);
    return true;
}

bool save_floating_for_undo(canvas* doc, cruiser* item, Rect* r, short code) {
    return save_floating_for_undo_inner(doc, item, r, false, code);
}
bool save_floating_for_undo_inner(canvas* doc, Rect* r, bool mask, short code) {
    return save_floating_for_undo_inner(doc, doc ? doc->floating_picture() : nullptr, r, mask, code);
}
bool save_floating_for_undo(canvas* doc, Rect* r, short code) {
    return save_floating_for_undo_inner(doc, doc ? doc->floating_picture() : nullptr, r, false, code);
}

// ---- A transform of several layers ----

void initialize_transform_undo(canvas* doc, const std::vector<std::pair<cruiser*, bool>>& items, short code,
                               float progress, float progress_step) {
    if (!doc) return;
    doc->startMetaUndo(0, code);
    for (const auto& [item, flag] : items) {
        (void)flag;
        undo_detail::make_current(doc, item);
        if (picture* p = floating_item(doc->floating_picture())) {
            Rect whole{0, 0, p->height, p->width};
            if (open_floating(doc, p, false, code)) save_pixels_for_undo(doc, p, &whole, false);
        }
        progress += progress_step;
        if (GetDocumentHost().wk_fraction(progress, true)) break;  // cancelled
    }
    Rect bounds = doc->bounds;
    if (!save_for_undo_inner(doc, &bounds, false, code)) return;
    if (!aborted) record_selection(doc);
}

void finalize_transform_undo(canvas* doc) {
    if (doc) doc->finalizeMetaUndo(true);
}

void cancel_transform_undo(canvas* doc) {
    if (doc) doc->finalizeMetaUndo(false);
}

int touch_tile(IPictureDatabase* db, short column, short row, bool for_undo, IPictureDatabase* undo) {
    if (!for_undo) {
        if (db) db->load_tile(column, row, true, false, false);
        return 0;
    }
    canvas* doc = canvas::main_buffer;
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e) {
        ++undo_errors_in_operation;
        return 1;
    }
    if (!undo) undo = e->undo_tiles.get();
    if (!undo || !undo->valid) {
        ++undo_errors_in_operation;
        return 1;
    }
    BusyMark filling(kBeingFilled, e);
    if (db) db->TouchTile(undo, column, row);
    return 0;
}

void touch_wet_undo(IPictureDatabase* db, short column, short row) {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->undo_suspended) return;
    undo_stack_entry* e = newest_undo_entry(doc);
    IPictureDatabase* saved = nullptr;
    if (e) saved = e->saved_aux[0].valid() ? e->saved_aux[0].get() : e->undo_tiles.get();
    if (e && saved && saved->valid) {
        BusyMark filling(kBeingFilled, e);
        if (db) db->TouchTile(saved, column, row);
    } else {
        ++undo_errors_in_operation;
    }
}

// ---- History ----

void done_with_undo() {
    undo_errors_in_operation = 0;
    const DocumentHost& host = GetDocumentHost();
    host.apply_underpainting();
    canvas* doc = canvas::main_buffer;
    if (doc && !emptyqueue(&doc->undo_queue)) {
        base_undo_stack_entry::FromQueue(doc->undo_queue.next)->done_with_undo();
        host.invalidate_navigator();
    }
}

bool check_last_undo(short kind, short code) {
    done_with_undo();
    canvas* doc = canvas::main_buffer;
    if (!doc || emptyqueue(&doc->undo_queue)) return false;
    undo_stack_entry* e = newest_undo_entry(doc);
    return e && e->kind == kind && e->op_code == code;
}

void update_undo_levels(short levels) {
    if (levels < 1) levels = 1;
    if (levels > 255) levels = 255;
    if (canvas* doc = canvas::main_buffer) {
        int n = countqueue(&doc->undo_queue) + countqueue(&doc->redo_queue);
        while (n > levels) {
            base_undo_stack_entry* e = oldest(&doc->undo_queue);
            if (!e) e = oldest(&doc->redo_queue);
            if (e) {
                remqueue(e);
                dispose_undo_stack_entry(e);
            }
            --n;
        }
    }
    max_undo_vector = levels;
}

bool dispose_oldest_undo() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    // An entry tiles are being copied into, or one being undone or redone, is never taken from
    // under its user; any other entry may go, the newest included.
    base_undo_stack_entry* e = oldest(&doc->undo_queue);
    if (e && is_busy(e)) e = nullptr;
    if (!e) e = oldest(&doc->redo_queue);
    if (!e || is_busy(e)) return false;
    remqueue(e);
    dispose_undo_stack_entry(e);
    return true;
}

void dispose_undo_stack_entry(base_undo_stack_entry* e) { delete e; }
void dispose_redo_stack_entry(base_undo_stack_entry* e) { delete e; }

namespace {

// Thumbnail class (1) or layers class (2) of an entry; 0 notifies nobody.
int notification_class(base_undo_stack_entry* e) {
    if (e->is_group) return static_cast<group_undo_stack_entry*>(e)->kind == 1 ? 1 : 2;
    int k = static_cast<undo_stack_entry*>(e)->kind;
    if (k == 1 || k == 21 || k == 22 || (k >= 24 && k <= 29) || k == 32 || k == 43) return 1;
    if ((k >= 3 && k <= 16) || k == 30 || k == 31 || (k >= 36 && k <= 42)) return 2;
    return 0;
}

void layers_initialize(canvas* doc) {
    GetDocumentHost().layers_changed(doc);
}

void update_thumbnail_ui() {
    GetUndoHost().update_thumbnail_ui();
}

void notify(canvas* doc, int cls) {
    if (cls == 2) {
        layers_initialize(doc);
        update_thumbnail_ui();
    } else if (cls == 1) {
        GetDocumentHost().thumbnail_dirty(doc);
        update_thumbnail_ui();
    }
}

// After undo or redo: the enable states, Cut/Copy/Paste, auto-painting; the counter goes down.
void finish_command(canvas* doc) {
    const UndoHost& h = GetUndoHost();
    update_save_undo_redo_state();
    h.update_cut_copy_paste_state();
    h.autopaint_set_stop_state();
    --doc->undo_redo_depth;
}

bool tool_accepts() {
    return GetDocumentHost().accept_state_change(841);
}

}  // namespace

void undo(bool dispose, bool) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !tool_accepts()) return;
    GetUndoHost().reset_underpainting();
    done_with_undo();
    if (emptyqueue(&doc->undo_queue)) return;
    do_pf_rerender = false;
    ++doc->undo_redo_depth;
    base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(doc->undo_queue.next);
    const int cls = notification_class(e);
    bool wet = false;
    {
        BusyMark applying(kBeingApplied, e);
        e->undo(dispose, &doc->redo_queue, nullptr, &wet, true);
    }
    notify(doc, cls);
    finish_command(doc);
}

void redo() {
    canvas* doc = canvas::main_buffer;
    if (!doc || emptyqueue(&doc->redo_queue) || !tool_accepts()) return;
    do_pf_rerender = false;
    ++doc->undo_redo_depth;
    base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(doc->redo_queue.next);
    const int cls = notification_class(e);
    bool wet = false;
    {
        BusyMark applying(kBeingApplied, e);
        e->redo(&doc->undo_queue, nullptr, &wet);
    }
    notify(doc, cls);
    finish_command(doc);
}

// ---- Checkpoints ----

undo_stack_entry* undo_checkpoint_marker(canvas* doc) {
    // The document stands before every entry; its address is only ever compared, never used
    // as an entry.
    return reinterpret_cast<undo_stack_entry*>(doc);
}

undo_stack_entry* get_undo_checkpoint() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    if (emptyqueue(&doc->undo_queue)) return undo_checkpoint_marker(doc);
    // Inside a compound operation that has recorded nothing yet, the document's newest entry
    // stands for "now": the marker would roll back the whole history.
    queue* q = doc->get_undo_stack();
    if (emptyqueue(q)) q = &doc->undo_queue;
    // Only compared, never used as an entry (it may be a group).
    return reinterpret_cast<undo_stack_entry*>(base_undo_stack_entry::FromQueue(q->next));
}

bool revert_to_undo_checkpoint(undo_stack_entry* checkpoint) {
    canvas* doc = canvas::main_buffer;
    if (!checkpoint || !doc) return false;
    ++doc->undo_redo_depth;
    int undone = 0;
    auto roll_back_newest = [&] {
        base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(doc->undo_queue.next);
        remqueue(e);
        e->undo_redo_inner(true, nullptr, nullptr);
        dispose_undo_stack_entry(e);
        ++undone;
    };
    if (checkpoint == undo_checkpoint_marker(doc)) {
        while (!emptyqueue(&doc->undo_queue)) roll_back_newest();
    } else {
        auto* target = reinterpret_cast<void*>(checkpoint);
        bool found = false;
        for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next)
            if (static_cast<void*>(base_undo_stack_entry::FromQueue(q)) == target) {
                found = true;
                break;
            }
        // The memory callback may drop the checkpoint while a newer entry is applied; it was
        // then the oldest, so everything left is newer and goes too.
        if (found)
            while (!emptyqueue(&doc->undo_queue) &&
                   static_cast<void*>(base_undo_stack_entry::FromQueue(doc->undo_queue.next)) != target)
                roll_back_newest();
    }
    if (undone > 0) {
        layers_initialize(doc);
        update_thumbnail_ui();
        GetDocumentHost().inval_back(doc, nullptr, nullptr, true, false, nullptr);
        GetUndoHost().draw_picture(doc);
    }
    --doc->undo_redo_depth;
    return undone > 0;
}

// ---- Script tokens ----

bool undo_host_default::assure_eol(char** text) {
    if (!text || !*text) return true;
    const char* c = *text;
    while (*c == ' ' || *c == '\t') ++c;
    return *c == 0 || *c == '\n' || *c == '\r';
}

namespace {

bool blanks_to_line_end(char** text) { return GetUndoHost().assure_eol(text); }

bool token_proc(short mode, session_channel* channel, char** text, const char* keyword, short token, short flags,
                ScriptTokenProc self, void (*play)()) {
    const UndoHost& h = GetUndoHost();
    switch (mode) {
        case 0:
            h.register_keyword(keyword, self);
            h.register_token(token, self, flags);
            return true;
        case 1:
            if (!blanks_to_line_end(text)) return false;
            h.rec_token_direct(channel, token);
            return true;
        case 2: {
            const std::string line = std::string(keyword) + "\n";
            h.script_output(line.c_str());
            return true;
        }
        case 3:
            play();
            return true;
        default:
            return true;
    }
}

void play_undo() { undo(false); }
void play_redo() { redo(); }

}  // namespace

bool proc_undo(short mode, session_channel* channel, token_header*, char** text, bool) {
    return token_proc(mode, channel, text, "undo", 35, 0x42, proc_undo, play_undo);
}

bool proc_redo(short mode, session_channel* channel, token_header*, char** text, bool) {
    return token_proc(mode, channel, text, "redo", 154, 0x02, proc_redo, play_redo);
}

void install_undo_memory_callback() { RIP_instance()->SetFreeMemoryRequestCallback(dispose_oldest_undo); }
