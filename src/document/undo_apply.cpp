// Applying an undo entry in either direction. Every step exchanges what the entry holds with the
// document's live state, so one routine serves undo and redo, and an undone entry holds exactly
// what redo needs.
#include <cstring>

#include "binding/data_source.h"
#include "binding/names.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "host/door_ledger.h"
#include "raster/picture_database.h"
#include "undo_internal.h"

using namespace undo_detail;

namespace {

UndoHost g_undo_host;

using BoolSource = Vimbo::Tessary::DataBinding::DataSource<bool>;
using namespace Vimbo::Tessary::DataBinding::DataSourceNames;
BoolSource g_SaveState(kEnableSaveSource, false);
BoolSource g_UndoState(kEnableUndoSource, false);
BoolSource g_RedoState(kEnableRedoSource, false);

// While a group applies its children, the group records one script token for all of them.
int g_group_depth = 0;

void record_token(short token) {
    if (g_group_depth > 0) return;
    g_undo_host.rec_token(token);
}

void set_busy_cursor() {
    GetDocumentHost().set_cursor(4);
}

void set_undo_redraw_to_document() {
    canvas* doc = canvas::main_buffer;
    undo_redraw = doc ? Rect{0, 0, doc->height, doc->width} : Rect{0, 0, 0, 0};
}

// The view after an entry was applied (not after a disposing undo).
void refresh(undo_stack_entry* e) {
    canvas* doc = e->canvas;
    picture* p = e->picture;
    if (!doc) return;
    const UndoHost& h = g_undo_host;
    cruiser* current = current_item(doc);
    if (p != doc && p != current && current && current->kind == kItemPlugin) {
        auto* plugin = dynamic_cast<cruiser_plugin*>(current);
        if (plugin && plugin->auxiliary == p) do_pf_rerender = true;
    }
    // Only a plug-in layer can be re-rendered; without one the area is invalidated as usual.
    auto* plugin = current && current->kind == kItemPlugin ? dynamic_cast<cruiser_plugin*>(current) : nullptr;
    if (do_pf_rerender && plugin) {
        offset_rect(undo_redraw, -plugin->origin_h, -plugin->origin_v);
        h.pf_render(plugin, undo_redraw);
    } else if (p == doc) {
        h.canvas_invalidate(doc, undo_redraw);
    } else {
        GetDocumentHost().inval_back(doc, p, &undo_redraw, true, true, nullptr);
    }
    if (p && p != doc)
        if (auto* l = dynamic_cast<layer*>(p)) recompute_mask_bounds(l, false);
    doc->changed = 1;
    h.inval_marquee_bits();
    h.menu_update();
}

void mark_clone_source_stale() {
    g_undo_host.clone_source_stale();
}

void swap_tiles(picture_database& live, picture_database& saved) {
    if (live.valid() && saved.valid()) live->SwapTileArrays(saved.get(), false, undo_redraw);
}

void current_brush(int& dab_type, int& method) {
    dab_type = method = -1;
    g_undo_host.current_brush(&dab_type, &method);
}

picture_database* wet_db(int index) {
    return g_undo_host.wet_database(index);
}

void swap_with_wet(int index, picture_database& saved) {
    if (picture_database* live = wet_db(index)) swap_tiles(*live, saved);
}

// Gives the new wet layer to the following entries of a queue that lost theirs too.
void hand_wet_layer_on(undo_stack_entry* from, queue* q, picture* wet) {
    for (queue* at = from ? from->next : q->next; at && at != q; at = at->next) {
        auto* b = base_undo_stack_entry::FromQueue(at);
        if (b->is_group) break;
        auto* e = static_cast<undo_stack_entry*>(b);
        if (e->picture || !e->has_wet_oil) break;
        e->picture = wet;
    }
}

}  // namespace

void SetUndoHost(const UndoHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetUndoHost");
    g_undo_host = host;
}

const UndoHost& GetUndoHost() { return g_undo_host; }

// ---- Shared helpers ----

namespace undo_detail {

void rebind(picture_database& picture_handle, picture* p, picture_database& entry_handle, canvas* doc) {
    picture_handle.owner = p;
    database_new_picture(picture_handle, p);
    entry_handle.owner = doc;
    database_new_picture(entry_handle, doc);
}

void swap_queue_heads(queue& a, queue& b) {
    auto move = [](queue& from, queue& to) {
        if (emptyqueue(&from)) {
            initqueue(&to);
            return;
        }
        to.next = from.next;
        to.prev = from.prev;
        to.next->prev = &to;
        to.prev->next = &to;
    };
    queue tmp;
    move(a, tmp);
    move(b, a);
    move(tmp, b);
}

cruiser* current_item(canvas* doc) {
    if (!doc) return nullptr;
    return doc->selected_cruiser;
}

void make_current(canvas* doc, cruiser* item) {
    if (!doc) return;
    g_undo_host.set_floating_picture(doc, item, true, true);
}

void redo_floating_picture() {
    g_undo_host.redo_floating_picture();
}
void flo_reset() {
    g_undo_host.flo_reset(true);
}
void undo_mask_list_reset() {
    g_undo_host.mask_list_reset();
}
void finalize_wet() {
    g_undo_host.wet_finalize();
}
void recompute_group_if_group(cruiser* item) {
    if (item && item->kind == kItemGroup) compute_group_rect(dynamic_cast<cruiser_group*>(item));
}

}  // namespace undo_detail

// ---- Enable states ----

void update_save_undo_redo_state() {
    canvas* doc = canvas::main_buffer;
    if (!doc || (doc->flags & 0x4000)) {
        g_RedoState = false;
        g_UndoState = false;
        g_SaveState = false;
        return;
    }
    g_RedoState = !emptyqueue(&doc->redo_queue);
    g_UndoState = !emptyqueue(&doc->undo_queue);
    g_SaveState = g_UndoState.getValue() || g_RedoState.getValue();
}

bool undo_state_enabled() { return g_UndoState.getValue(); }
bool redo_state_enabled() { return g_RedoState.getValue(); }
bool save_state_enabled() { return g_SaveState.getValue(); }

// ---- One entry ----

void undo_stack_entry::undo(bool dispose, queue* destination, queue* holder, bool* wet_pending, bool record) {
    const UndoHost& h = g_undo_host;
    h.text_undo_hook(this, false);
    set_undo_redraw_to_document();
    undo_redo_inner(true, holder, wet_pending);
    if (destination && next) remqueue(this);
    if (dispose) {
        // A disposed entry must not stay linked where it was.
        if (!destination && holder && next) remqueue(this);
        delete this;
        mark_clone_source_stale();
        return;
    }
    refresh(this);
    if (record) record_token(35);
    if (destination) insqueue(destination, this);
    mark_clone_source_stale();
}

void undo_stack_entry::redo(queue* destination, queue* holder, bool* wet_pending) {
    if (destination) {
        if (next) remqueue(this);
        insqueue(destination, this);
    }
    const UndoHost& h = g_undo_host;
    h.text_undo_hook(this, true);
    set_undo_redraw_to_document();
    undo_redo_inner(false, holder, wet_pending);
    refresh(this);
    record_token(154);
    mark_clone_source_stale();
}

void undo_stack_entry::done_with_undo() {
    if (!pending_cleanup) return;
    auto clean = [](picture_database& h) {
        if (h.valid()) undo_errors_in_operation += h->cleanup_aliased_pdb();
    };
    if (is_tile_kind(kind)) clean(undo_tiles);
    for (int i = 0; i < 4; ++i)
        if (saved_aux_flags[i]) clean(saved_aux[i]);
    if (has_wet_water)
        for (auto& h : wet_water) clean(h);
    if (has_wet_pigment)
        for (auto& h : wet_pigment) clean(h);
    if (has_wet_oil)
        for (auto& h : wet_oil) clean(h);
    if (records.prev)
        for (queue* q = records.next; q != &records; q = q->next) {
            auto* r = static_cast<undo_record*>(q);
            if (r->type != kRecordPluginPicture) continue;
            auto* p = static_cast<plugin_picture_record*>(r);
            if (p->has_pd) clean(p->pd_copy);
            if (p->has_dd) clean(p->dd_copy);
            if (p->has_fd) clean(p->fd_copy);
        }
    pending_cleanup = false;
}

bool undo_stack_entry::UndoRedoSwapFloatingDatabases(queue* holder) {
    ::canvas* doc = canvas;
    if (!picture && has_wet_oil) {
        // The wet layer went away since the entry was made: a new one stands in for it.
        if (holder) finalize_wet();
        ::picture* wet = g_undo_host.create_wet_layer(doc, oil_layer);
        if (!wet) return false;
        picture = wet;
        if (holder) {
            hand_wet_layer_on(this, holder, wet);
        } else if (doc) {
            hand_wet_layer_on(this, &doc->undo_queue, wet);
            hand_wet_layer_on(nullptr, &doc->redo_queue, wet);
        }
    }
    if (!picture) return false;
    picture_database* aux[4] = {&picture->wd, &picture->dd, &picture->fd, &picture->td};
    if (has_wet_water) {
        if (!g_undo_host.wet_is_ready(picture->width, picture->height))
            return holder != nullptr;
        if (!g_undo_host.wet_databases_created()) finalize_wet();
        for (int i = 0; i < 3; ++i) swap_with_wet(i, wet_water[i]);
        int dab = -1, method = -1;
        current_brush(dab, method);
        if (has_wet_pigment) {
            swap_tiles(picture->pd, undo_tiles);
            for (int i : {0, 2, 1})
                if (saved_aux_flags[i]) swap_tiles(*aux[i], saved_aux[i]);
            for (int i = 0; i < 4; ++i) swap_with_wet(3 + i, wet_pigment[i]);
            if ((dab < 4 || dab == 27) && method >= 25 && method <= 29) {
                g_undo_host.undo_wc_reset();
                return holder != nullptr;
            }
            finalize_wet();
        } else if (has_wet_oil) {
            swap_tiles(picture->pd, wet_oil[0]);
            for (int i : {0, 2})
                if (saved_aux_flags[i]) swap_tiles(*aux[i], saved_aux[i]);
            for (int i = 0; i < 4; ++i) swap_with_wet(7 + i, wet_oil[1 + i]);
            if ((dab > 3 && dab != 27) || method != 30) return true;
            g_undo_host.undo_oil_reset();
        }
        return holder != nullptr;
    }
    swap_tiles(picture->pd, undo_tiles);
    for (int i = 0; i < 4; ++i)
        if (saved_aux_flags[i]) swap_tiles(*aux[i], saved_aux[i]);
    return false;
}

namespace {

// Pixel kinds: tiles, or whole databases of a layer whose size changed since the entry opened.
void exchange_tiles(undo_stack_entry* e, bool undoing, queue* holder, bool* wet_pending) {
    canvas* doc = e->canvas;
    picture* p = e->picture;
    const UndoHost& h = g_undo_host;
    if (!doc) return;
    if (!rect_empty(e->saved_selection_rect)) {
        std::swap(e->saved_selection_rect, doc->selection_rect);
        h.screen_bounding_rect(doc);
    }
    if (!rect_empty(e->saved_path_rect)) std::swap(e->saved_path_rect, doc->frisket_rect);

    if (!e->layer_entry || e->tiles_only) {
        uint8_t tmp[8];
        static_assert(sizeof tmp == sizeof rubberlast && sizeof tmp == sizeof e->saved_rubber_rect);
        std::memcpy(tmp, &rubberlast, 8);
        std::memcpy(&rubberlast, e->saved_rubber_rect, 8);
        std::memcpy(e->saved_rubber_rect, tmp, 8);
        undo_redraw = inverted_rect();
        bool wet = false;
        if (e->mask_target && e->mask) {
            if (e->mask->db.valid() && e->undo_tiles.valid())
                e->mask->db->SwapTileArrays(e->undo_tiles.get(), true, undo_redraw);
        } else {
            wet = e->UndoRedoSwapFloatingDatabases(holder);
            if (e->mask_target && !e->mask && !e->layer_entry) {
                // The selection: its paths and flags go with its mask. The path-mode flag is the
                // selection-display flag and the second path flag the marquee flag, as saved.
                // Both are exchanged once: the path exchange swaps them too, so the document's
                // values are taken before it runs (a second swap would give the entry's values
                // straight back and leave a restored selection inactive).
                const int16_t previous = e->saved_value_3, v2 = e->saved_value_2;
                const int16_t shown_now = doc->selection_display, marquee_now = doc->marquee_flag;
                if (e->saved_paths.prev) undo_friskets(e, true, false);
                if (emptyqueue(&doc->friskets)) {
                    doc->frisket_flags[1] = 0;
                    doc->frisket_flags[2] = 1;
                    h.dirty_selection(&doc->frisket_rect);
                }
                e->saved_value_3 = shown_now;
                if (previous != 0) {
                    h.external_set_pencil(2);
                } else {
                    h.external_set_pencil(0);
                    doc->selection_display = 0;
                }
                e->saved_value_2 = marquee_now;
                doc->marquee_flag = static_cast<uint8_t>(v2);
            }
        }
        p = e->picture;  // a wet layer made anew stands in for the one that went away
        if (p && p != doc) offset_rect(undo_redraw, p->origin_h, p->origin_v);
        if (e->new_oil_layer && undoing) {
            h.undo_temp_wc_layer();
        } else if (wet) {
            finalize_wet();
        }
    } else {
        bool wet = false;
        if ((p && e->saved_extent[0] == p->height && e->saved_extent[1] == p->width) || (!p && e->has_wet_oil)) {
            undo_redraw = inverted_rect();
            if (e->mask) {
                if (e->mask->db.valid() && e->undo_tiles.valid())
                    e->mask->db->SwapTileArrays(e->undo_tiles.get(), false, undo_redraw);
            } else {
                wet = e->UndoRedoSwapFloatingDatabases(holder);
            }
            p = e->picture;
            if (p) offset_rect(undo_redraw, p->origin_h, p->origin_v);
        } else if (p) {
            if (e->mask) {
                exchange_handles(e->mask->db, e->undo_tiles);
            } else {
                exchange_handles(p->pd, e->undo_tiles);
                rebind(p->pd, p, e->undo_tiles, doc);
                picture_database* aux[4] = {&p->wd, &p->dd, &p->fd, &p->td};
                for (int i = 0; i < 4; ++i)
                    if (e->saved_aux_flags[i]) {
                        exchange_handles(*aux[i], e->saved_aux[i]);
                        rebind(*aux[i], p, e->saved_aux[i], doc);
                    }
            }
            std::swap(e->saved_extent[0], p->height);
            std::swap(e->saved_extent[1], p->width);
            std::swap(e->saved_extent[2], p->content_h);
            std::swap(e->saved_extent[3], p->content_v);
        }
        if (p) {
            std::swap(e->saved_origin[0], p->origin_h);
            std::swap(e->saved_origin[1], p->origin_v);
            std::swap(e->saved_bounds, p->bounds);
            if (cruiser_group* g = undo_outermost_enclosing_group(doc, p); g && g->kind == kItemGroup)
                compute_group_rect(g);
        }
        if (e->new_oil_layer && undoing) {
            h.undo_temp_wc_layer();
        } else if (wet) {
            if (wet_pending)
                *wet_pending = true;
            else
                finalize_wet();
        }
    }
}

// The floating selections a drop took out of the tree (kind 9) or put back (kind 10).
void exchange_dropped(undo_stack_entry* e, bool put_back) {
    canvas* doc = e->canvas;
    if (cruiser* c = current_item(doc)) c->selected = 0;
    if (!put_back) {
        for (queue* q = e->item_moves.prev; q != &e->item_moves; q = q->prev) {
            auto* r = static_cast<item_move_record*>(q);
            if (!r->item) continue;
            r->predecessor = predecessor(r->item);
            unlink_item(r->item);
            insqueue(e->detached_items.prev, link_of(r->item));
        }
        e->kind = 10;
    } else {
        for (queue* q = e->item_moves.next; q != &e->item_moves; q = q->next) {
            auto* r = static_cast<item_move_record*>(q);
            if (!r->item || !r->predecessor) continue;
            unlink_item(r->item);
            insert_behind(r->predecessor, r->item);
            r->item->selected = 0;
            r->predecessor = nullptr;
        }
        e->kind = 9;
        make_current(doc, e->neighbour);
        if (auto* p = dynamic_cast<picture*>(e->neighbour); p && p->bordered) {
            doc->current_item_protect = p->item_protect;
            doc->current_item_inverted = p->item_inverted;
        }
    }
    redo_floating_picture();
}

}  // namespace

void undo_stack_entry::undo_redo_inner(bool undoing, queue* holder, bool* wet_pending) {
    if (!has_wet_water) finalize_wet();
    set_busy_cursor();
    switch (kind) {
        case 1: case 6: case 7: case 9: case 10: case 27:
            exchange_tiles(this, undoing, holder, wet_pending);
            switch (kind) {
                case 6: case 7: exchange_items(this, undoing, holder, wet_pending); break;
                case 9: exchange_dropped(this, false); break;
                case 10: exchange_dropped(this, true); break;
                case 27: break;
                default:
                    if ((op_code == 45 || op_code == 46) && !emptyqueue(&records)) apply_records_as_undo(this);
                    break;
            }
            break;
        case 2: case 3: case 4: case 5: case 8:
        case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        case 23: case 24: case 25: case 26: case 28:
        case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40:
            exchange_items(this, undoing, holder, wet_pending);
            break;
        case 21: case 22: case 30: case 31: case 41: case 42:
            exchange_records(this, undoing);
            break;
        default:
            break;  // 29 and unknown kinds change nothing
    }
}

cruiser* undo_stack_entry::get_outmost_closed_enclosing_group(cruiser* item) {
    cruiser* result = item;
    ::canvas* doc = canvas ? canvas : ::canvas::main_buffer;
    for (cruiser* at = item; at;) {
        cruiser_group* g = find_tightest_enclosing_group(doc, at);
        if (!g || g == doc) break;
        if (!g->open) result = g;
        at = g;
    }
    return result;
}

// ---- Groups ----

namespace {
struct GroupScope {
    GroupScope() { ++g_group_depth; }
    ~GroupScope() { --g_group_depth; }
};
}  // namespace

void group_undo_stack_entry::undo(bool dispose, queue* destination, queue*, bool* wet_pending, bool record) {
    {
        GroupScope scope;
        for (queue* q = children.next; q != &children;) {
            queue* following = q->next;  // a child's undo leaves it where it is
            base_undo_stack_entry::FromQueue(q)->undo(false, nullptr, &children, nullptr, record);
            q = following;
        }
    }
    if (record && !dispose) record_token(35);
    if (dispose) {
        if (next) remqueue(this);
        delete this;
    } else if (destination) {
        if (next) remqueue(this);
        insqueue(destination, this);
    }
    if (wet_pending && *wet_pending) finalize_wet();
}

void group_undo_stack_entry::redo(queue* destination, queue*, bool* wet_pending) {
    // The group moves before its children are applied (as a single entry does): left at the
    // back of the redo queue, the memory callback could take it while they run.
    if (destination) {
        if (next) remqueue(this);
        insqueue(destination, this);
    }
    {
        GroupScope scope;
        for (queue* q = children.prev; q != &children;) {
            queue* earlier = q->prev;
            base_undo_stack_entry::FromQueue(q)->redo(nullptr, &children, wet_pending);
            q = earlier;
        }
    }
    record_token(154);
    if (wet_pending && *wet_pending) finalize_wet();
}

void group_undo_stack_entry::done_with_undo() {
    for (queue* q = children.next; q != &children; q = q->next) base_undo_stack_entry::FromQueue(q)->done_with_undo();
}

void group_undo_stack_entry::undo_redo_inner(bool undoing, queue*, bool* wet_pending) {
    for (queue* q = children.next; q != &children; q = q->next)
        base_undo_stack_entry::FromQueue(q)->undo_redo_inner(undoing, &children, wet_pending);
}

// ---- Selection paths ----

void undo_friskets(undo_stack_entry* e, bool trace_from_mask, bool) {
    if (!e || !e->canvas || !e->picture) return;
    canvas* doc = e->canvas;
    picture* p = e->picture;
    const UndoHost& h = g_undo_host;
    const int16_t kept_2 = e->saved_value_2, kept_3 = e->saved_value_3;
    e->saved_value_2 = doc->marquee_flag;
    e->saved_value_3 = doc->selection_display;
    swap_queue_heads(e->saved_paths, p->friskets);
    if (emptyqueue(&p->friskets)) {
        doc->marquee_flag = 0;
        doc->selection_display = 0;
        h.external_set_pencil(0);
        return;
    }
    if (trace_from_mask || (e->layer_entry && !e->tiles_only)) {
        h.invalidate_marquee(doc);
        h.trace_marquee(p);
        p->frisket_flags[1] = 1;
    } else {
        h.clear_friskets(p);
        h.render_frisket_queue(p, &p->friskets, &p->frisket_rect);
    }
    p->frisket_flags[2] = 0;
    h.fri_reset(true);
    if (kept_3 == 0) {
        doc->selection_display = 0;
        h.external_set_pencil(0);
    } else {
        h.assure_frisket_display();
    }
    doc->marquee_flag = static_cast<uint8_t>(kept_2);
}

// ---- Enclosing groups ----

cruiser_group* undo_outermost_enclosing_group(cruiser_group* root, cruiser_group* item) {
    if (!root || !item) return nullptr;
    ocg_pic = item;
    flo_list_traverse_init();
    flo_list_traverse_deep(root, ocg_proc, 1, nullptr);
    return flt_aborted ? flt_outermost_pic : nullptr;
}
