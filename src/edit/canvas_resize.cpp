// Resizing by margins. Each resized picture or channel leaves one record in the open undo entry
// holding its old databases and geometry; undo exchanges them back and moves the contents with
// canvas_size_picture_translate.
#include "edit/canvas_resize.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/queue.h"
#include "core/rect.h"
#include "document/canvas_grids.h"
#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/marquee.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "raster/database_handle.h"
#include "raster/picture_database.h"

namespace {

CanvasResizeHost gResizeHost;

constexpr short kResizeNoMemory = 11;
constexpr short kUndoDeleteOutside = 49, kUndoPathsOutside = 251;
constexpr int kLargestSide = 32767;
constexpr int kResizeBusyCursor = 4, kResizeNormalCursor = -1;
constexpr uint32_t kResizeEmptyByte = 255;
constexpr short kMaskValueByte = 3;
constexpr int kResizeFixedShift = 16;
constexpr int32_t kResizeFixedHalf = 1 << 15;

int16_t resize_short(int v) { return static_cast<int16_t>(v); }

// The new size, or false when it would be below 1 or above the largest side.
bool new_size(int w, int h, CanvasMargins m, int& nw, int& nh) {
    nw = m.left + w + m.right;
    nh = m.top + h + m.bottom;
    return nw >= 1 && nh >= 1 && nw <= kLargestSide && nh <= kLargestSide;
}

// The record goes into the open entry; without one it is only a holder freed at the end.
struct ResizeRecord {
    picture_data_swap* record = nullptr;
    std::unique_ptr<picture_data_swap> loose;
};
bool open_record(canvas* doc, ResizeRecord& out) {
    auto* r = new (std::nothrow) picture_data_swap();
    if (!r) return false;
    undo_stack_entry* e = doc ? newest_undo_entry(doc) : nullptr;
    if (e && e->picture_swaps.prev) insqueue(e->picture_swaps.prev, r);
    else out.loose.reset(r);
    out.record = r;
    return true;
}

// The rows the old and new pictures share, copied into the new database.
struct Overlap {
    int sx, sy, dx, dy, n, m;
};
Overlap overlap_of(int w, int h, CanvasMargins mg) {
    return Overlap{std::max<int>(-mg.left, 0), std::max<int>(-mg.top, 0), std::max<int>(mg.left, 0), std::max<int>(mg.top, 0),
                   w + std::min<int>(mg.left, 0) + std::min<int>(mg.right, 0), h + std::min<int>(mg.top, 0) + std::min<int>(mg.bottom, 0)};
}

void copy_overlap(IPictureDatabase* from, IPictureDatabase* to, const Overlap& o, std::vector<unsigned>& row) {
    if (!from || !to || o.n <= 0 || o.m <= 0) return;
    row.resize(static_cast<size_t>(o.n));
    for (int i = 0; i < o.m; ++i) {
        from->pb_get(resize_short(o.sy + i), resize_short(o.sx), resize_short(o.n), row.data());
        to->pb_put(resize_short(o.dy + i), resize_short(o.dx), resize_short(o.n), row.data());
    }
}

void copy_mask_overlap(IPictureDatabase* from, IPictureDatabase* to, const Overlap& o, std::vector<unsigned>& row) {
    if (!from || !to || o.n <= 0 || o.m <= 0) return;
    row.resize(static_cast<size_t>(o.n));
    for (int i = 0; i < o.m; ++i) {
        from->pb_get_mask(resize_short(o.sy + i), resize_short(o.sx), resize_short(o.n), row.data(), kMaskValueByte, false);
        to->pb_put_mask(resize_short(o.dy + i), resize_short(o.dx), resize_short(o.n), row.data(), kMaskValueByte, false);
    }
}

// A database resized like itself: the record takes the old one, the picture the new one.
void resize_database(picture* owner, picture_database& live, picture_database& kept, int nw, int nh, const Overlap& o,
                     std::vector<unsigned>& row) {
    if (!live.valid()) return;
    picture_database made;
    picture_database::new_database(made, owner, resize_short(nw), resize_short(nh), live);
    if (!made.valid()) return;
    copy_overlap(live.get(), made.get(), o, row);
    kept = live;
    live = made;
}

// Every channel of the picture: its own record and a mask database of the new size.
bool resize_channels(canvas* doc, picture* p, CanvasMargins m, int w, int h, int nw, int nh, std::vector<unsigned>& row) {
    const Overlap o = overlap_of(w, h, m);
    for (queue* q = p->channels.next; q && q != &p->channels; q = q->next) {
        auto* channel = static_cast<user_mask*>(q);
        if (!channel->db.valid()) continue;
        ResizeRecord rec;
        if (!open_record(doc, rec)) {
            GetDocumentHost().stop_alert(kResizeNoMemory);
            return false;
        }
        picture_data_swap* r = rec.record;
        r->mask = channel;
        r->offset[0] = m.left;
        r->offset[1] = m.top;
        r->origin_h = p->origin_h;
        r->origin_v = p->origin_v;
        r->width = resize_short(nw);
        r->height = resize_short(nh);
        picture_database made;
        picture_database::new_database(made, p, resize_short((nw + 3) / 4), resize_short(nh), channel->db);
        if (!made.valid()) continue;
        copy_mask_overlap(channel->db.get(), made.get(), o, row);
        r->pd = channel->db;
        channel->db = made;
    }
    return true;
}

void move_rect(Rect& r, int dx, int dy) { offset_rect(&r, resize_short(dx), resize_short(dy)); }
Rect clip_rect(const Rect& r, int h, int w) {
    return Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, resize_short(h)),
                std::min<int16_t>(r.right, resize_short(w))};
}

}  // namespace

void SetCanvasResizeHost(const CanvasResizeHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCanvasResizeHost");
    gResizeHost = host;
}
const CanvasResizeHost& GetCanvasResizeHost() { return gResizeHost; }

void normalize_border(cruiser* item) {
    if (auto* l = dynamic_cast<layer*>(item)) normalize_layer_border(l);
}

namespace {

// The move itself; `geometry_set` when undo has already given a layer its bounds and origin.
void translate_contents(picture* p, int dx, int dy, ResizeWhat what, bool keep_layers, bool keep_paths, bool geometry_set) {
    canvas* doc = canvas::main_buffer;
    if (!p) return;
    const bool is_doc = what == ResizeWhat::Document;
    Rect old_area{0, 0, 0, 0};
    if (!is_doc && !geometry_set) {
        if (doc) floating_selection_inval_rect(doc, p, &old_area);
        const int top = p->bounds.top - dy, left = p->bounds.left - dx;
        p->bounds = Rect{resize_short(top), resize_short(left), resize_short(top + p->height), resize_short(left + p->width)};
        p->origin_h = resize_short(p->origin_h - dx);
        p->origin_v = resize_short(p->origin_v - dy);
        normalize_border(p);
    }
    if (dx != 0 || dy != 0) {
        auto* d = dynamic_cast<canvas*>(p);
        if (is_doc && d) {
            move_rect(d->marquee_rect, dx, dy);
            if (!keep_layers)
                for (queue* q = d->children.next; q && q != &d->children; q = q->next)
                    add_delta_group(static_cast<cruiser*>(base_cruiser::FromQueue(q)), resize_short(dx), resize_short(dy));
            gResizeHost.translate_mosaic(d, dx, dy);
        }
        if (!keep_paths && !emptyqueue(&p->friskets)) {
            GetDocumentHost().translate_frisket_queue(&p->friskets, dx << kResizeFixedShift, dy << kResizeFixedShift);
            move_rect(selection_bounds(p), dx, dy);
        }
        if (is_doc && d) offset_mask_outline(d, resize_short(dx), resize_short(dy));
    }
    selection_bounds(p) = clip_rect(selection_bounds(p), p->height, p->width);
    if (auto* d = dynamic_cast<canvas*>(p); is_doc && d) {
        d->marquee_rect = clip_rect(d->marquee_rect, d->height, d->width);
        gResizeHost.move_view(d, dx, dy);
        d->Invalidate();
    } else if (doc) {
        inval_picture_rect(doc, &old_area);
        inval_floating_selection(doc, p, nullptr);
    }
}

}  // namespace

void canvas_size_picture_translate(picture* p, int dx, int dy, ResizeWhat what, bool keep_layers, bool keep_paths) {
    translate_contents(p, dx, dy, what, keep_layers, keep_paths, false);
}

void canvas_size_undo_translate(picture* p, int dx, int dy, bool is_document, bool keep_layers, bool keep_paths) {
    translate_contents(p, dx, dy, is_document ? ResizeWhat::Document : ResizeWhat::Layer, keep_layers, keep_paths, true);
}

void do_canvas_size_on_background(canvas* doc, CanvasMargins m) {
    if (!doc || !doc->pd.valid()) return;
    const int w = doc->width, h = doc->height;
    int nw = 0, nh = 0;
    if (!new_size(w, h, m, nw, nh)) return;
    std::vector<unsigned> row;
    ResizeRecord rec;
    try {
        row.reserve(static_cast<size_t>(std::max(w, nw)));
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kResizeNoMemory);
        return;
    }
    if (!open_record(doc, rec)) {
        GetDocumentHost().stop_alert(kResizeNoMemory);
        return;
    }
    picture_data_swap* r = rec.record;
    r->is_document = 1;
    r->target = doc;
    r->offset[0] = m.left;
    r->offset[1] = m.top;
    r->height = doc->height;
    r->width = doc->width;
    r->bounds = doc->bounds;
    r->origin_h = doc->origin_h;
    r->origin_v = doc->origin_v;
    GetDocumentHost().set_cursor(kResizeBusyCursor);
    const Overlap o = overlap_of(w, h, m);
    picture_database made;
    picture_database::new_database(made, doc, resize_short(nw), resize_short(nh),
                                   static_cast<uint32_t>(doc->paper_colour) | (kResizeEmptyByte << 24), doc->pd->data_type,
                                   doc->pd.flag, 0.0, 0.0);
    if (!made.valid()) {
        GetDocumentHost().set_cursor(kResizeNormalCursor);
        GetDocumentHost().stop_alert(kResizeNoMemory);
        return;
    }
    copy_overlap(doc->pd.get(), made.get(), o, row);
    r->pd = doc->pd;
    doc->pd = made;
    resize_database(doc, doc->dd, r->dd, nw, nh, o, row);
    resize_database(doc, doc->fd, r->fd, nw, nh, o, row);
    doc->height = resize_short(nh);
    doc->width = resize_short(nw);
    const bool channels_done = resize_channels(doc, doc, m, w, h, nw, nh, row);
    GetDocumentHost().set_cursor(kResizeNormalCursor);
    if (!channels_done) return;
    if (doc->td.valid()) dispose_handle(doc->td);
    doc->bounds = Rect{0, 0, doc->height, doc->width};
    canvas_size_picture_translate(doc, m.left, m.top, ResizeWhat::Document, false, false);
    if (m.top <= 0 && m.left <= 0 && m.bottom <= 0 && m.right <= 0) {
        remove_floaters_outside_canvas(doc);
        if (emptyqueue(&doc->friskets)) {
            dirty_selection(nullptr);
        } else {
            remove_friskets_outside_canvas(doc);
            change_friskets(doc);
        }
    }
    save_grids_for_undo(doc, r);
    PadGoldenGrid(doc, m.top, m.left, m.bottom, m.right);
    PadLayoutGrid(doc, m.top, m.left, m.bottom, m.right);
    doc->changed = true;
    for_all_floaters_in_group(doc, [](cruiser* item) { normalize_border(item); });
    GetUndoHost().menu_update();
}

void do_canvas_size_on_floater(picture* item, CanvasMargins m) {
    canvas* doc = canvas::main_buffer;
    if (!item || !item->pd.valid()) return;
    const int w = item->width, h = item->height;
    int nw = 0, nh = 0;
    if (!new_size(w, h, m, nw, nh)) return;
    std::vector<unsigned> row;
    ResizeRecord rec;
    if (!open_record(doc, rec)) {
        GetDocumentHost().stop_alert(kResizeNoMemory);
        return;
    }
    picture_data_swap* r = rec.record;
    r->target = item;
    r->offset[0] = m.left;
    r->offset[1] = m.top;
    r->height = item->height;
    r->width = item->width;
    r->bounds = item->bounds;
    r->origin_h = item->origin_h;
    r->origin_v = item->origin_v;
    GetDocumentHost().set_cursor(kResizeBusyCursor);
    const Overlap o = overlap_of(w, h, m);
    resize_database(item, item->pd, r->pd, nw, nh, o, row);
    resize_database(item, item->dd, r->dd, nw, nh, o, row);
    resize_database(item, item->fd, r->fd, nw, nh, o, row);
    if (item->wd.valid()) {
        resize_database(item, item->wd, r->wd, nw, nh, o, row);
        r->has_wd = true;
    }
    cruiser_plugin* plugin = item->kind == kItemPlugin ? dynamic_cast<cruiser_plugin*>(item) : nullptr;
    auto* second = plugin && (plugin->instance_flags & 1) ? dynamic_cast<picture*>(plugin->auxiliary) : nullptr;
    if (second) {
        resize_database(second, second->pd, r->aux_pd, nw, nh, o, row);
        second->height = resize_short(nh);
        second->width = resize_short(nw);
    }
    item->height = resize_short(nh);
    item->width = resize_short(nw);
    const bool channels_done = resize_channels(doc, item, m, w, h, nw, nh, row);
    GetDocumentHost().set_cursor(kResizeNormalCursor);
    if (!channels_done) return;
    canvas_size_picture_translate(item, m.left, m.top, ResizeWhat::Layer, false, false);
    if (second) canvas_size_picture_translate(second, m.left, m.top, ResizeWhat::Layer, false, false);
    if (auto* l = dynamic_cast<layer*>(item)) recompute_mask_bounds(l, false);
}

void do_canvas_size_group(cruiser* item, CanvasMargins m) {
    auto* group = dynamic_cast<cruiser_group*>(item);
    if (!group) return;
    std::vector<cruiser*> members;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next)
        members.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
    for (cruiser* member : members) {
        if (member->kind == kItemRaster || member->kind == kItemWatercolor || member->kind == kItemLiquidInk)
            do_canvas_size_on_floater(dynamic_cast<picture*>(member), m);
        else if (member->kind == kItemGroup)
            do_canvas_size_group(member, m);
    }
    if (item->kind == kItemGroup) compute_group_rect(group);
}

void remove_floaters_outside_canvas(picture* p) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc) return;
    const Rect inside{0, 0, p->height, p->width};
    std::vector<cruiser*> outside;
    for (queue* q = p->children.next; q && q != &p->children; q = q->next) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        if (!rects_overlap(&item->bounds, &inside)) outside.push_back(item);
    }
    if (!outside.empty()) {
        init_operations_undo(kUndoDeleteOutside, doc);
        const bool previous = kill_floater_undo_save;
        kill_floater_undo_save = true;
        for (cruiser* item : outside) kill_floater(item);
        kill_floater_undo_save = previous;
        done_with_undo();
    }
    set_floating_picture(doc, doc->selected_cruiser, true, true);
    flo_reset(true);
}

void remove_friskets_outside_canvas(picture* p) {
    canvas* doc = canvas::main_buffer;
    if (!p) return;
    const Rect inside{0, 0, p->height, p->width};
    bool saved = false;
    std::vector<frisket*> paths;
    for (queue* q = p->friskets.next; q && q != &p->friskets; q = q->next) paths.push_back(static_cast<frisket*>(q));
    for (frisket* f : paths) {
        auto pixel = [](int32_t v) { return resize_short((v + kResizeFixedHalf) >> kResizeFixedShift); };
        const Rect b{pixel(f->bounds[1]), pixel(f->bounds[0]), pixel(f->bounds[3]), pixel(f->bounds[2])};
        if (rects_overlap(&b, &inside)) continue;
        if (!saved && doc) {
            save_frisket_only_undo(doc, kUndoPathsOutside);
            saved = true;
        }
        remqueue(f);
        freefrisket(f);
    }
}

// ---- Trim ----

namespace {

bool row_empty(IPictureDatabase* db, int y, int w, std::vector<unsigned>& buf) {
    db->pb_get(resize_short(y), 0, resize_short(w), buf.data());
    return std::all_of(buf.begin(), buf.begin() + w, [](unsigned v) { return (v >> 24) == kResizeEmptyByte; });
}
bool column_empty(IPictureDatabase* db, int x, int h, std::vector<unsigned>& buf) {
    db->pb_get_column(0, resize_short(x), resize_short(h), buf.data());
    return std::all_of(buf.begin(), buf.begin() + h, [](unsigned v) { return (v >> 24) == kResizeEmptyByte; });
}

}  // namespace

void trim_item(canvas* doc, cruiser* item) {
    auto* l = dynamic_cast<layer*>(item);
    if (!l || item->kind != kItemRaster || l->reference_kind != 0 || !l->pd.valid()) return;
    if (doc) inval_floating_selection(doc, l, nullptr);
    const int w = l->width, h = l->height;
    std::vector<unsigned> buf;
    try {
        buf.resize(static_cast<size_t>(std::max(w, h)));
    } catch (const std::bad_alloc&) {
        return;
    }
    IPictureDatabase* db = l->pd.get();
    int top = 0;
    while (top < h && row_empty(db, top, w, buf)) ++top;
    if (top == h) return;
    int bottom = 0;
    while (row_empty(db, h - 1 - bottom, w, buf)) ++bottom;
    int left = 0;
    while (column_empty(db, left, h, buf)) ++left;
    int right = 0;
    while (column_empty(db, w - 1 - right, h, buf)) ++right;
    do_canvas_size_on_floater(l, CanvasMargins{resize_short(-top), resize_short(-left), resize_short(-bottom), resize_short(-right)});
}

void trim_proc(canvas* doc, cruiser* item) {
    if (!item) return;
    if (item->kind != kItemGroup) {
        trim_item(doc, item);
        return;
    }
    auto* group = static_cast<cruiser_group*>(item);
    const bool current = doc && doc->selected_cruiser == item;
    if (current) inval_floating_selection(doc, item, nullptr);
    std::vector<cruiser*> members;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next)
        members.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
    for (cruiser* member : members) trim_proc(doc, member);
    compute_group_rect(group);
    if (current) inval_floating_selection(doc, item, nullptr);
}
