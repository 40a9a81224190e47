#include "document/load_selection.h"

#include <algorithm>
#include <cstring>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/row_buffer.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

// ---- Tile procedures ----
//
// Every procedure works in selected amounts: s = 255 - S for the selection byte S, and for the
// channel value C, c = C (view-masked clear) or 255 - C (set).

namespace {

constexpr int kTopShift = 24;
constexpr unsigned kLow24 = 0x00FFFFFFu;

inline int selected_of(unsigned char C, bool view_masked) { return view_masked ? 255 - C : C; }
inline unsigned char channel_of(int c, bool view_masked) { return static_cast<unsigned char>(view_masked ? 255 - c : c); }

struct Replace {
    static int load(int, int c) { return c; }
    static int save(int, int s, bool) { return s; }
};
struct Add {
    static int load(int s, int c) { return std::min(255, s + c); }
    // Adding into a selected-amount channel keeps the larger amount; into a masked one it adds.
    static int save(int c, int s, bool view_masked) { return view_masked ? std::min(255, c + s) : std::max(c, s); }
};
struct Subtract {
    static int load(int s, int c) { return std::max(0, s - c); }
    static int save(int c, int s, bool) { return std::max(0, c - s); }
};
struct Intersect {
    static int load(int s, int c) { return (s * c + 127) / 255; }
    static int save(int c, int s, bool) { return (s * c + 127) / 255; }
};

template <class Op>
void load_tile(unsigned char* channel, unsigned* pixels, Rect area, bool view_masked) {
    const int h = area.bottom - area.top, w = area.right - area.left;
    for (int r = 0; r < h; ++r) {
        unsigned* px = pixels + r * kTileSide;
        const unsigned char* ch = channel + r * kMaskTileWidth;
        for (int i = 0; i < w; ++i) {
            const int s = 255 - static_cast<int>(px[i] >> kTopShift);
            const int s2 = Op::load(s, selected_of(ch[i], view_masked));
            px[i] = (px[i] & kLow24) | (static_cast<unsigned>(255 - s2) << kTopShift);
        }
    }
}

template <class Op>
void save_tile(unsigned* pixels, unsigned char* channel, Rect area, bool view_masked) {
    const int h = area.bottom - area.top, w = area.right - area.left;
    for (int r = 0; r < h; ++r) {
        const unsigned* px = pixels + r * kTileSide;
        unsigned char* ch = channel + r * kMaskTileWidth;
        for (int i = 0; i < w; ++i) {
            const int s = 255 - static_cast<int>(px[i] >> kTopShift);
            ch[i] = channel_of(Op::save(selected_of(ch[i], view_masked), s, view_masked), view_masked);
        }
    }
}

}  // namespace

void load_tile_replace(unsigned char* c, unsigned* p, Rect a, bool v) { load_tile<Replace>(c, p, a, v); }
void load_tile_add(unsigned char* c, unsigned* p, Rect a, bool v) { load_tile<Add>(c, p, a, v); }
void load_tile_subtract(unsigned char* c, unsigned* p, Rect a, bool v) { load_tile<Subtract>(c, p, a, v); }
void load_tile_intersect(unsigned char* c, unsigned* p, Rect a, bool v) { load_tile<Intersect>(c, p, a, v); }
void save_tile_replace(unsigned* p, unsigned char* c, Rect a, bool v) { save_tile<Replace>(p, c, a, v); }
void save_tile_add(unsigned* p, unsigned char* c, Rect a, bool v) { save_tile<Add>(p, c, a, v); }
void save_tile_subtract(unsigned* p, unsigned char* c, Rect a, bool v) { save_tile<Subtract>(p, c, a, v); }
void save_tile_intersect(unsigned* p, unsigned char* c, Rect a, bool v) { save_tile<Intersect>(p, c, a, v); }

LoadTileProc gLoadProc = load_tile_replace;
SaveTileProc gSaveProc = save_tile_replace;

namespace {
#define TESSARY_LOAD_PROC(op) load_tile_##op,
#define TESSARY_SAVE_PROC(op) save_tile_##op,
constexpr LoadTileProc kLoadProcs[] = {TESSARY_MASK_OPERATIONS(TESSARY_LOAD_PROC)};
constexpr SaveTileProc kSaveProcs[] = {TESSARY_MASK_OPERATIONS(TESSARY_SAVE_PROC)};
#undef TESSARY_LOAD_PROC
#undef TESSARY_SAVE_PROC
constexpr int kOperationCount = static_cast<int>(std::size(kLoadProcs));
}  // namespace

bool set_load_proc(int operation) {
    if (operation < 0 || operation >= kOperationCount) return false;
    gLoadProc = kLoadProcs[operation];
    return true;
}

bool set_save_proc(int operation) {
    if (operation < 0 || operation >= kOperationCount) return false;
    gSaveProc = kSaveProcs[operation];
    return true;
}

// ---- The current entry ----

namespace {

constexpr uint8_t kLayerMaskNotify = 2;
constexpr short kNoMemoryAlert = 11;
constexpr short kNewChannelUndoAlert = 249;
constexpr int16_t kNewChannelUndoKind = 33;

picture* current_layer(canvas* doc) { return doc ? doc->floating_picture() : nullptr; }
picture* owner_of_layer_channel(const mask_entry* e) { return dynamic_cast<picture*>(e->owner); }

bool is_current_layer_mask(canvas* doc, const mask_entry* e) {
    cruiser* l = doc ? doc->selected_cruiser : nullptr;
    return e && e->type == kMaskEntryLayerMask && l && l->layer_mask && e->mask == l->layer_mask;
}

}  // namespace

void select_mask(canvas* doc, mask_entry* e, bool quiet) {
    if (!doc) return;
    const SelectionHost& sh = GetSelectionHost();
    if (doc->mask_list.next)
        for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next) static_cast<mask_entry*>(q)->selected = 0;
    if (e) {
        e->selected = 1;
        GetUndoHost().update_void_dispatcher(kChannelListCategory, false);
        sh.channels_panel_reload(doc);
    }
    sh.color_squares_update();
    const bool focus_changed = (is_current_layer_mask(doc, doc->current_mask) && (!e || e->type != kMaskEntryLayerMask)) ||
                               is_current_layer_mask(doc, e);
    doc->current_mask = e;
    sh.validate_grayscale_color_mode();
    if (focus_changed && !quiet) {
        sh.channels_panel_reset_selection();
        GetUndoHost().layer_mask_operation(doc, doc->selected_cruiser, kLayerMaskNotify);
    }
}

void reselect_mask(canvas* doc, const mask_entry* remembered) {
    if (!doc || !doc->mask_list.next || emptyqueue(&doc->mask_list)) return;
    mask_entry* found = nullptr;
    for (queue* q = doc->mask_list.next; q != &doc->mask_list && !found && remembered; q = q->next) {
        auto* e = static_cast<mask_entry*>(q);
        if (e->type != remembered->type) continue;
        if (e->type == kMaskEntrySelection || (e->type == kMaskEntryChannel && e->mask == remembered->mask) ||
            ((e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask) && e->owner == remembered->owner &&
             e->mask == remembered->mask))
            found = e;
    }
    if (!found) found = static_cast<mask_entry*>(doc->mask_list.next);
    select_mask(doc, found, false);
}

// ---- Loading ----

namespace {

Rect whole(const picture* p) { return Rect{0, 0, p->height, p->width}; }

void record_values(short token, std::initializer_list<int16_t> values, const std::string* name) {
    int32_t payload = static_cast<int32_t>(values.size()) * 2;
    std::string packed;
    if (name) {
        packed.push_back(static_cast<char>(std::min<size_t>(name->size(), 255)));
        packed.append(*name, 0, static_cast<unsigned char>(packed[0]));
        if (packed.size() % 2) packed.push_back(0);
        payload += static_cast<int32_t>(packed.size());
    }
    record_token_values(nullptr, token, 0, values.begin(), static_cast<int>(values.size()), packed, payload);
}

// Steps 2 to 4 of every load into the selection: undo, marquee hidden, the old selection cleared
// (replace) or only its paths deleted.
void prepare_selection_load(canvas* doc, short operation) {
    Rect all = whole(doc);
    save_selection_undo(doc, &all, kTokenLoadSelection);
    if (GetSelectionHost().has_edit_area(doc)) set_marquee_state(doc, false);
    rect_selection(doc) = 0;
    if (operation == kMaskReplace)
        clear_selection(doc);
    else
        delete_all_friskets(doc);
}

// The finish of every load into the selection: a mask selection without paths, retraced.
void finish_selection_load(canvas* doc) {
    mask_selection(doc) = 0;
    paths_rendered(doc) = 0;
    dirty_selection(nullptr);
    selection_active(doc) = 1;
    external_set_pencil(2);
}

void walk_load(picture* target, user_mask* m, const Rect& area) {
    walk_mask_tiles(target->pd.get(), m->db.get(), area, MaskTileWalk{true, false}, m->represents != 0,
                    [](unsigned* px, unsigned char* ch, Rect a, bool vm, void*) { gLoadProc(ch, px, a, vm); }, nullptr);
}

// A layer mask replaces the whole selection whatever the operation: its values are copied
// row by row, positions outside the mask reading as fully shown (nothing selected).
bool copy_layer_mask_rows(canvas* doc, layer_mask* lm) {
    host_row<unsigned> row(static_cast<size_t>(std::max<int>(doc->width, 1)));
    if (!row || !lm->db.valid()) return false;
    const Rect full = lm->GetFullRect();
    IPictureDatabase* db = lm->db.get();
    const int mask_w = full.right - full.left, mask_h = full.bottom - full.top;
    for (int y = 0; y < doc->height; ++y) {
        std::fill(row.get(), row.get() + doc->width, 0xFF000000u);
        const int my = y - full.top;
        const int x0 = std::max(0, static_cast<int>(full.left)), x1 = std::min<int>(doc->width, full.left + mask_w);
        if (my >= 0 && my < mask_h && x1 > x0)
            db->pb_get_mask(static_cast<short>(my), static_cast<short>(x0 - full.left), static_cast<short>(x1 - x0), row.get() + x0, 3,
                            false);
        doc->pd->pb_put_alpha(static_cast<short>(y), 0, doc->width, row.get());
    }
    return true;
}

void record_load(mask_entry* e, short operation) {
    const int index = get_mask_script_index(e);
    if (index < 0) return;
    record_values(kTokenLoadSelection, {e->type, static_cast<int16_t>(index), operation}, nullptr);
}

void load_layer_channel(canvas* doc, mask_entry* e, short operation) {
    picture* l = current_layer(doc);
    if (!l || (l->kind != kItemRaster && l->kind != kItemWatercolor) || !e->mask) return;
    const Rect area{static_cast<int16_t>(l->bounds.top - l->origin_v), static_cast<int16_t>(l->bounds.left - l->origin_h),
                    static_cast<int16_t>(l->bounds.bottom - l->origin_v), static_cast<int16_t>(l->bounds.right - l->origin_h)};
    if (area.bottom - area.top == l->height && area.right - area.left == l->width) {
        // The load rewrites the layer's transparency: keep its pixels so Undo gives them back.
        Rect saved = area;
        save_floating_for_undo(doc, l, &saved, kTokenLoadSelection);
        walk_load(l, static_cast<user_mask*>(e->mask), area);
    }
    inval_picture_rect(doc, nullptr);
    record_load(e, operation);
}

}  // namespace

void load_mask_to_selection(canvas* doc, mask_entry* e, short operation) {
    if (!doc || !e || !doc->pd.valid()) return;
    if (e->type != kMaskEntryChannel && e->type != kMaskEntryLayerChannel && e->type != kMaskEntryLayerMask) return;
    if (!set_load_proc(operation)) return;
    if (e->type == kMaskEntryLayerChannel) return load_layer_channel(doc, e, operation);
    if (!e->mask) return;
    prepare_selection_load(doc, operation);
    if (e->type == kMaskEntryChannel)
        walk_load(doc, static_cast<user_mask*>(e->mask), whole(doc));
    else
        copy_layer_mask_rows(doc, static_cast<layer_mask*>(e->mask));
    finish_selection_load(doc);
    select_mask(doc, doc->mask_list.next ? static_cast<mask_entry*>(doc->mask_list.next) : nullptr, false);
    record_load(e, operation);
}

void layer_mask_to_selection() {
    canvas* doc = canvas::main_buffer;
    cruiser* l = doc ? doc->selected_cruiser : nullptr;
    if (!l || !l->layer_mask || !doc->mask_list.next) return;
    for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next)
        if (static_cast<mask_entry*>(q)->type == kMaskEntryLayerMask) return load_mask_to_selection(doc, static_cast<mask_entry*>(q), kMaskReplace);
}

void load_layer_to_selection(canvas* doc, picture* l, short operation) {
    if (!doc || !l || !doc->pd.valid() || !l->pd.valid()) return;
    const int W = doc->width, H = doc->height;
    host_row<unsigned> row(static_cast<size_t>(std::max(W, 1)));
    if (!row) {
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return;
    }
    if (!set_load_proc(operation)) return;
    const Rect b = l->bounds;
    if (b.left >= W || b.right <= 0 || b.top >= H || b.bottom <= 0) return;
    user_mask temp;
    temp.represents = 1;
    picture_database::new_database(temp.db, doc, static_cast<short>((W + 3) / 4), static_cast<short>(H), 0xFFFFFFFFu,
                                   tile_data_pixels, false, 0.0, 0.0);
    if (!temp.db.valid()) {
        temp.db.release();
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return;
    }
    const Rect c{std::max<int16_t>(b.top, 0), std::max<int16_t>(b.left, 0), std::min<int16_t>(b.bottom, H), std::min<int16_t>(b.right, W)};
    const int n = c.right - c.left;
    for (int y = c.top; y < c.bottom; ++y) {
        l->pd->pb_get(static_cast<short>(y - l->origin_v), static_cast<short>(c.left - l->origin_h), static_cast<short>(n), row.get());
        temp.db->pb_put_mask(static_cast<short>(y), c.left, static_cast<short>(n), row.get(), 3, false);
    }
    prepare_selection_load(doc, operation);
    walk_load(doc, &temp, whole(doc));
    inval_picture_rect(doc, nullptr);
    finish_selection_load(doc);
    record_values(kTokenLoadSelectionFromLayer, {operation}, nullptr);
    temp.db.dispose();
}

void select_layer_transparency(canvas* doc, picture* l, short operation) {
    load_layer_to_selection(doc, l, operation);
    GetUndoHost().menu_update();
}

// ---- Saving ----

namespace {

// Opens the undo step of a save into an existing channel; false (nothing left open) when it
// cannot be had or the user cancelled the save of the old values.
bool open_existing_channel_undo(canvas* doc, mask_entry* e) {
    if (!init_undo(doc, true, kTokenSaveSelection, e)) {
        done_with_undo();
        return false;
    }
    Rect all = whole(doc);
    background_undo_save(doc, &all, true);
    if (!aborted) return true;
    if (undo_stack_entry* u = newest_undo_entry(doc)) {
        remqueue(u);
        dispose_undo_stack_entry(u);
    }
    aborted = 0;
    done_with_undo();
    return false;
}

// A new document channel with its entry and the undo step that removes it again; null when the
// channel is refused or its undo step cannot be opened (then nothing is left behind).
mask_entry* new_channel_for_save(canvas* doc, const std::string& name) {
    user_mask* m = new_user_mask(doc, doc, name);
    if (!m) return nullptr;
    std::string entry_name = m->name;
    mask_entry* e = new_mask(doc, doc, kMaskEntryChannel, entry_name, m);
    if (!e) {
        delete_user_mask(doc, m);
        return nullptr;
    }
    if (!init_other_undo(doc, kNewChannelUndoKind, kUndoNewChannel, false)) {
        GetDocumentHost().stop_alert(kNewChannelUndoAlert);
        delete_mask(doc, e);
        delete_user_mask(doc, m);
        return nullptr;
    }
    // The record takes the channel out again when undone.
    if (undo_stack_entry* u = newest_undo_entry(doc)) u->channel_anchor = m;
    return e;
}

}  // namespace

void save_mask_from_selection(canvas* doc, mask_entry* e, short operation, const std::string& name) {
    if (!doc || doc != canvas::main_buffer || !doc->pd.valid()) return;
    if (operation < kMaskReplace || operation > kMaskIntersect) return;
    const bool is_new = e == nullptr;
    if (e) {
        if (e->type < kMaskEntryChannel || e->type > kMaskEntryLayerMask || !e->mask) return;
        if (!open_existing_channel_undo(doc, e)) return;
    } else if (!(e = new_channel_for_save(doc, name))) {
        return;
    }
    set_save_proc(operation);
    auto* m = static_cast<user_mask*>(e->mask);
    if (e->type == kMaskEntryLayerChannel) {
        if (picture* l = owner_of_layer_channel(e)) {
            const Rect r{static_cast<int16_t>(l->bounds.top - l->origin_v), static_cast<int16_t>(l->bounds.left - l->origin_h),
                         static_cast<int16_t>(l->bounds.bottom - l->origin_v), static_cast<int16_t>(l->bounds.right - l->origin_h)};
            store_user_mask(l, m, &r);
        }
    } else {
        Rect all = whole(doc);
        store_user_mask(doc, m, &all);
    }
    if (mask_is_visible(e)) doc->Invalidate();
    GetUndoHost().update_void_dispatcher(kChannelListCategory, false);
    GetLayerHost().thumbnails_dirty(doc->thumbnails, nullptr);
    GetSelectionHost().channels_panel_reload(doc);
    const int16_t index = is_new ? 0 : static_cast<int16_t>(get_mask_script_index(e));
    const int16_t flag = name.empty() ? 0 : 1;
    record_values(kTokenSaveSelection, {e->type, index, operation, flag}, flag ? &e->name : nullptr);
    done_with_undo();
}

void create_alpha_from_selection(canvas* doc) {
    if (!doc || !doc->pd.valid()) return;
    user_mask* m = new_user_mask(doc, doc, std::string());
    if (!m) return;
    std::string n = m->name;
    new_mask(doc, doc, kMaskEntryChannel, n, m);
    set_save_proc(kMaskReplace);
    Rect all = whole(doc);
    store_user_mask(doc, m, &all);
}
