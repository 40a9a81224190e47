// The layer-mask operations and commands: create, remove, apply, enable, delete, copy, and the
// drawing origin of a layer whose mask is being painted.
#include <algorithm>
#include <vector>

#include "document/channels.h"
#include "document/combine_setup.h"
#include "document/composite_methods.h"
#include "document/database_handle.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/load_selection.h"
#include "document/row_buffer.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "raster/picture_database.h"

namespace {

LayerMaskHost g_host;

constexpr uint32_t kNewMaskColor = 0xFFFF0000u;
constexpr uint16_t kNewMaskOpacity = 0x8000;

Rect canvas_rect(const canvas* doc) { return doc ? Rect{0, 0, doc->height, doc->width} : Rect{0, 0, 0, 0}; }

void dirty_thumbnails(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (doc && item) GetLayerHost().thumbnails_dirty(doc->thumbnails, item);
}

int run(canvas* doc, cruiser* item, Rect first, Rect second, uint8_t fill, LayerMaskOperationType type) {
    LayerMaskOperation op;
    op.doc = doc;
    op.layer = item;
    op.first = first;
    op.second = second;
    op.fill = fill;
    op.type = type;
    return g_host.run_operation(op);
}

int create(const LayerMaskOperation& op) {
    cruiser* item = op.layer;
    item->SetCacheDirty(true);
    item->DestroyLMCache();
    item->mask_display = item->mask_display_alone = item->mask_display_overlay = 0;
    if (item->layer_mask) return 0;
    const int top = std::min(op.first.top, op.second.top), left = std::min(op.first.left, op.second.left);
    const int bottom = std::max(op.first.bottom, op.second.bottom), right = std::max(op.first.right, op.second.right);
    if (bottom <= top || right <= left || bottom - top > 32767 || right - left > 32767) return 0;
    auto* m = new (std::nothrow) layer_mask();
    if (!m) return 0;
    picture_database::new_database(m->db, dynamic_cast<picture*>(item), static_cast<short>((right - left + 3) / 4),
                                   static_cast<short>(bottom - top), op.fill * 0x01010101u, tile_data_pixels, true, 0.0,
                                   0.0);
    if (!m->db.valid() || !m->initialize_apxApplyCache()) {
        m->db.dispose();
        delete m;
        return 0;
    }
    m->flag = layer_mask::kStored | layer_mask::kEnabled;
    m->default_value = op.fill;
    m->represents = 1;
    m->visible = 0;
    m->display_color = kNewMaskColor;
    m->display_opacity = kNewMaskOpacity;
    m->layer_rect = item->bounds;
    m->bounds = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                     static_cast<int16_t>(right)};
    item->layer_mask = m;
    return 1;
}

int remove(const LayerMaskOperation& op) {
    cruiser* item = op.layer;
    canvas* doc = op.doc ? op.doc : canvas::main_buffer;
    if (!item->layer_mask) return 0;
    dirty_thumbnails(item);
    if (doc && doc->current_mask && doc->current_mask->mask == item->layer_mask)
        select_mask(doc, doc->mask_list.next ? static_cast<mask_entry*>(doc->mask_list.next) : nullptr, true);
    item->layer_mask = nullptr;
    if (doc) {
        doc->Invalidate();
        update_canvas_view_mask();
        doc->changed = true;
    }
    mask_list_reset();
    return 1;
}

// The current document and its current layer, as the commands require them.
struct Current {
    canvas* doc = nullptr;
    cruiser* layer = nullptr;
};
bool current(Current& c) {
    c.doc = canvas::main_buffer;
    c.layer = layer_mask_command_item(c.doc);
    return c.layer != nullptr;
}

void alert_undo_failure() { GetDocumentHost().stop_alert(kLayerMaskUndoAlert); }

// The undo entry just opened, holding the document, the layer and the mask it keeps.
void fill_entry(canvas* doc, cruiser* item, layer_mask* kept) {
    if (undo_stack_entry* e = newest_undo_entry(doc)) {
        e->canvas = doc;
        e->floater = item;
        e->detached_layer_mask = kept;
    }
}

// After a mask was made: the view, the list and the mask made current, hidden.
void after_new_mask(canvas* doc, cruiser* item) {
    doc->Invalidate(item->bounds);
    update_canvas_view_mask();
    mask_list_reset();
    doc->changed = true;
    if (mask_entry* e = get_floater_layer_mask(doc)) {
        select_mask(doc, e, false);
        set_mask_visibility(doc, e, false);
        g_host.rec_select_mask(e);
    }
    GetUndoHost().menu_update();
}

// The whole tile-aligned extent a layer's pixel rows are read over.
bool layer_row(picture* p, int y, int left, int n, unsigned* out) {
    if (!p->pd.valid()) return false;
    p->pd->pb_get(static_cast<short>(y - p->origin_v), static_cast<short>(left - p->origin_h), static_cast<short>(n), out);
    return true;
}
void put_layer_row(picture* p, int y, int left, int n, unsigned* in) {
    p->pd->pb_put(static_cast<short>(y - p->origin_v), static_cast<short>(left - p->origin_h), static_cast<short>(n), in);
}

}  // namespace

void SetLayerMaskHost(const LayerMaskHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerMaskHost");
    g_host = host;
}
const LayerMaskHost& GetLayerMaskHost() { return g_host; }

mask_entry* current_document_mask() { return canvas::main_buffer ? canvas::main_buffer->current_mask : nullptr; }

int perform_layer_mask_operation(const LayerMaskOperation& op) {
    if (!op.layer) return 0;
    switch (op.type) {
        case LayerMaskOperationType::Create: return create(op);
        case LayerMaskOperationType::Remove: return remove(op);
        case LayerMaskOperationType::Notify: return 1;
    }
    return 0;
}

// ---- Workers ----

bool new_layer_mask(cruiser* item, Rect rect, unsigned char fill) {
    if (!item) return false;
    return run(canvas::main_buffer, item, item->bounds, rect, fill, LayerMaskOperationType::Create) == 1;
}

bool initialize_layer_mask(canvas* doc, cruiser* item, Rect first, Rect second, unsigned char fill) {
    if (!item) return false;
    return run(doc, item, first, second, fill, LayerMaskOperationType::Create) == 1;
}

void dispose_layer_mask(layer_mask* mask) {
    if (!mask) return;
    if (mask->db.owner) dirty_thumbnails(mask->db.owner);
    dispose_handle(mask->db);
    delete mask;
}

bool copy_transparency_to_layer_mask(picture* src, picture* dst, Rect rect, bool make_opaque) {
    if (!src || !dst) return false;
    if (dst != src || !dst->layer_mask) {
        if (dst->layer_mask) {
            dirty_thumbnails(dst);
            dispose_layer_mask(dst);
        }
        if (run(canvas::main_buffer, dst, src->bounds, rect, 0, LayerMaskOperationType::Create) != 1) return false;
    }
    layer_mask* m = dst->layer_mask;
    const Rect b = src->bounds;
    const int w = b.right - b.left, h = b.bottom - b.top;
    if (w <= 0 || h <= 0) return true;
    host_row<unsigned> px(static_cast<size_t>(w));
    host_row<uint8_t> values(static_cast<size_t>(w));
    if (!px || !values || !m->db.valid()) return false;
    const Rect full = m->GetFullRect();
    for (int i = 0; i < h; ++i) {
        const int y = b.top + i;
        if (!layer_row(src, y, b.left, w, px.get())) return false;
        for (int x = 0; x < w; ++x) {
            const unsigned t = px[static_cast<size_t>(x)] >> 24;
            values[static_cast<size_t>(x)] = static_cast<uint8_t>(255 - t);
            if (make_opaque && t != 255) px[static_cast<size_t>(x)] &= 0x00FFFFFFu;
        }
        if (make_opaque) put_layer_row(src, y, b.left, w, px.get());
        const int row = y - full.top, a = std::max<int>(b.left, full.left), e = std::min<int>(b.right, full.right);
        if (row >= 0 && row < full.bottom - full.top && e > a)
            m->db->pb_put_mask_packed(static_cast<short>(row), static_cast<short>(a - full.left), static_cast<short>(e - a),
                                      values.get() + (a - b.left));
    }
    return true;
}

bool apply_layer_mask(cruiser* item) {
    if (!item || !item->layer_mask) return false;
    auto* l = dynamic_cast<layer*>(item);
    const bool own_pixels = (item->kind == kItemRaster || item->kind == kItemWatercolor) && !(l && l->reference_kind > 0);
    picture* target = own_pixels ? dynamic_cast<picture*>(item) : nullptr;
    if (!own_pixels) {
        if (!item->mask_cache) item->CreateLMCache();
        target = item->mask_cache;
    }
    if (!target || !target->pd.valid()) return false;
    const Rect b = item->bounds;
    const int w = b.right - b.left;
    if (w <= 0) return true;
    host_row<unsigned> px(static_cast<size_t>(w));
    host_row<uint8_t> values(static_cast<size_t>(w));
    if (!px || !values) return false;
    for (int y = b.top; y < b.bottom; ++y) {
        layer_row(target, y, b.left, w, px.get());
        item->layer_mask->get_row(y, b.left, w, values.get());
        apply_layer_mask_row(px.get(), values.get(), w);
        put_layer_row(target, y, b.left, w, px.get());
    }
    return true;
}

bool copy_layer_mask(canvas* doc, cruiser* from, cruiser* to, Rect rect) {
    if (!from || !to || !from->layer_mask) return false;
    if (from->layer_mask == to->layer_mask) return true;
    if (to->layer_mask) {
        dirty_thumbnails(to);
        dispose_layer_mask(to);
    }
    to->DestroyLMCache();
    layer_mask* f = from->layer_mask;
    if (run(doc, to, f->GetFullRect(), rect, f->default_value, LayerMaskOperationType::Create) != 1) return false;
    layer_mask* t = to->layer_mask;
    const Rect full = f->GetFullRect();
    const int w = full.right - full.left;
    host_row<uint8_t> row(static_cast<size_t>(std::max(w, 1)));
    if (!row || !f->db.valid() || !t->db.valid()) return false;
    for (int y = 0; y < full.bottom - full.top; ++y) {
        f->get_row(full.top + y, full.left, w, row.get());
        t->db->pb_put_mask_packed(static_cast<short>(y), 0, static_cast<short>(w), row.get());
    }
    t->flag = f->flag;
    t->default_value = f->default_value;
    t->layer_rect = f->layer_rect;
    t->bounds = f->bounds;
    return true;
}

// ---- Commands ----

cruiser* layer_mask_command_item(canvas* doc) {
    // Any kind of item: shape and text layers wear masks too, though they have no pixel form.
    if (!doc || !doc->is_document || doc->kind != kItemRaster) return nullptr;
    return doc->selected_cruiser;
}

void new_layer_mask() {
    Current c;
    if (!current(c)) return;
    // A layer that already wears a mask keeps it: undoing the command must not take it away.
    if (c.layer->layer_mask) return;
    run(c.doc, c.layer, c.layer->bounds, canvas_rect(c.doc), 255, LayerMaskOperationType::Create);
    if (!init_other_undo(c.doc, kUndoNewLayerMask, kTokenNewLayerMask, false)) {
        alert_undo_failure();
        dirty_thumbnails(c.layer);
        dispose_layer_mask(c.layer);
        return;
    }
    fill_entry(c.doc, c.layer, nullptr);
    record_token(nullptr, kTokenNewLayerMask, 0);
    after_new_mask(c.doc, c.layer);
    done_with_undo();
}

void new_layer_mask_from_trans(cruiser* item) {
    Current c;
    if (item) {
        c.doc = canvas::main_buffer;
        c.layer = item;
        if (!c.doc) return;
    } else if (!current(c)) {
        return;
    }
    auto* p = dynamic_cast<picture*>(c.layer);
    if (!p || c.layer->kind != kItemRaster || c.layer->layer_mask) return;
    if (!init_other_undo(c.doc, kUndoLayerMaskFromTrans, kTokenNewLayerMaskFromTrans, false)) {
        alert_undo_failure();
        return;
    }
    fill_entry(c.doc, c.layer, nullptr);
    record_token(nullptr, kTokenNewLayerMaskFromTrans, 0);
    copy_transparency_to_layer_mask(p, p, canvas_rect(c.doc), true);
    after_new_mask(c.doc, c.layer);
    done_with_undo();
}

void redo_layer_mask_from_trans(cruiser* item) {
    auto* p = dynamic_cast<picture*>(item);
    canvas* doc = canvas::main_buffer;
    if (!p || !doc) return;
    copy_transparency_to_layer_mask(p, p, canvas_rect(doc), true);
    doc->Invalidate(p->bounds);
    update_canvas_view_mask();
}

void layer_mask_apply() {
    Current c;
    if (!current(c) || !c.layer->layer_mask) return;
    auto* l = dynamic_cast<layer*>(c.layer);
    const bool plain = c.layer->kind == kItemRaster && !(l && l->reference_kind > 0);
    if (!plain && !g_host.commit_to_floater_dialog(c.layer)) return;
    picture* p = c.doc->floating_picture();
    if (!p || !p->layer_mask) return;
    if (!init_layer_mask_undo(c.doc, p, kTokenApplyLayerMask)) {
        alert_undo_failure();
        return;
    }
    if (undo_stack_entry* e = newest_undo_entry(c.doc)) e->canvas = c.doc;
    record_token(nullptr, kTokenApplyLayerMask, 0);
    apply_layer_mask(p);
    run(c.doc, p, p->bounds, canvas_rect(c.doc), 255, LayerMaskOperationType::Remove);
    GetUndoHost().menu_update();
    done_with_undo();
}

void layer_mask_delete() {
    canvas* doc = canvas::main_buffer;
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    if (!item || !item->layer_mask) return;
    if (!init_other_undo(doc, kUndoDeleteLayerMask, kTokenDeleteLayerMask, false)) {
        alert_undo_failure();
        return;
    }
    fill_entry(doc, item, item->layer_mask);
    record_token(nullptr, kTokenDeleteLayerMask, 0);
    run(doc, item, item->bounds, canvas_rect(doc), 255, LayerMaskOperationType::Remove);
    GetUndoHost().menu_update();
    done_with_undo();
}

void layer_mask_enable() {
    Current c;
    if (!current(c) || !c.layer->layer_mask) return;
    layer_mask* m = c.layer->layer_mask;
    m->set_enabled(!m->enabled());
    c.doc->Invalidate(c.layer->bounds);
    update_canvas_view_mask();
    mask_list_reset();
    c.doc->changed = true;
    run(c.doc, c.layer, c.layer->bounds, canvas_rect(c.doc), 255, LayerMaskOperationType::Notify);
    GetUndoHost().menu_update();
}

// ---- Drawing origin ----

namespace {
cruiser* origin_item(cruiser* item) { return item ? item : main_drawing_picture; }
bool painting_mask(cruiser* item) {
    const mask_entry* e = g_host.current_drawing_mask();
    return e && e->type == kMaskEntryLayerMask && item->layer_mask;
}
}  // namespace

int GetOrgX(cruiser* item) {
    cruiser* l = origin_item(item);
    if (!l) return 0;
    return painting_mask(l) ? l->layer_mask->bounds.left : l->origin_h;
}

int GetOrgY(cruiser* item) {
    cruiser* l = origin_item(item);
    if (!l) return 0;
    return painting_mask(l) ? l->layer_mask->bounds.top : l->origin_v;
}

// ---- The undo code's doors ----

void undo_host_default::layer_mask_operation(canvas* doc, cruiser* item, uint8_t type) {
    if (!item || type > static_cast<uint8_t>(LayerMaskOperationType::Notify)) return;
    run(doc, item, item->bounds, canvas_rect(doc ? doc : canvas::main_buffer), 255,
        static_cast<LayerMaskOperationType>(type));
}

void undo_host_default::new_layer_mask_from_trans(cruiser* item) { redo_layer_mask_from_trans(item); }

void undo_host_default::apply_layer_mask(cruiser* item) { ::apply_layer_mask(item); }
