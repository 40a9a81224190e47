#include "document/channels.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/picture_bounds.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo_host.h"
#include "raster/picture_database.h"
#include "raster/rip.h"

bool dont_mask_list_reset = false;

namespace {

constexpr uint32_t kChannelColour = 0xFFFF0000u;
constexpr uint16_t kChannelOpacity = 0x8000;
constexpr uint8_t kCleared = 255;
// The document's name counters: [6] first row of the classic mask list, [7] next channel number.
constexpr int kMaskListTop = 6, kNextChannelNumber = 7;
// Height of a mask-list row besides its thumbnail.
constexpr int kMaskRowExtra = 6;

bool is_document(const picture* p) { return p && p->is_document; }
bool layer_kind_lists_channels(const picture* p) { return p && (p->kind == kItemRaster || p->kind == kItemWatercolor); }

mask_entry* entry_of(queue* q) { return static_cast<mask_entry*>(q); }
user_mask* channel_of(queue* q) { return static_cast<user_mask*>(q); }

std::string indexed(short index) {
    std::string s;
    GetLayerHost().index_string(kChannelNameList, index, s);
    return s;
}

// A blank and the document's next channel number, which then advances.
std::string numbered(canvas* doc, std::string base) {
    static int16_t no_document = 1;
    int16_t& counter = doc ? doc->name_counters[kNextChannelNumber] : no_document;
    base += ' ';
    base += std::to_string(counter);
    ++counter;
    return base;
}

void refresh_channel_panel(canvas* doc) {
    GetUndoHost().update_void_dispatcher(kChannelListCategory, false);
    GetSelectionHost().channels_panel_reload(doc);
}

picture* current_layer_picture(canvas* doc) { return doc ? doc->floating_picture() : nullptr; }

// The cruiser form of the layer owning a channel entry.
picture* owner_picture(const mask_entry* e) { return e ? dynamic_cast<picture*>(e->owner) : nullptr; }

inline void unpin(ITile* t) { t->users.fetch_sub(1, std::memory_order_release); }

}  // namespace

// ---- The mask list ----

int16_t num_masks(canvas* doc) { return doc ? static_cast<int16_t>(countqueue(&doc->mask_list)) : 0; }

mask_entry* get_nth_mask(canvas* doc, int n) {
    if (!doc || n < 0 || emptyqueue(&doc->mask_list)) return nullptr;
    int i = 0;
    for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next, ++i)
        if (i == n) return entry_of(q);
    return nullptr;
}

mask_entry* get_indexed_mask(int n, bool skip_layer_mask) {
    canvas* doc = canvas::main_buffer;
    if (!doc || n <= 0) return nullptr;
    int first = 1;
    if (skip_layer_mask) {
        mask_entry* e = get_nth_mask(doc, 1);
        if (e && e->type == kMaskEntryLayerMask) first = 2;
    }
    return get_nth_mask(doc, first + n - 1);
}

int get_mask_script_index(mask_entry* e) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !e || emptyqueue(&doc->mask_list)) return -1;
    int rank = 0;
    for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next) {
        if (entry_of(q)->type == e->type) ++rank;
        if (q == e) return rank;
    }
    return -1;
}

mask_entry* get_scripted_mask(short type, short index) {
    canvas* doc = canvas::main_buffer;
    if (!doc || emptyqueue(&doc->mask_list)) return nullptr;
    int left = index;
    for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next) {
        if (entry_of(q)->type == type) --left;
        if (left == 0) return entry_of(q);
    }
    return nullptr;
}

mask_entry* find_mask_entry_from_user_mask(user_mask* m) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !m || emptyqueue(&doc->mask_list)) return nullptr;
    for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next)
        if (entry_of(q)->mask == m) return entry_of(q);
    return nullptr;
}

mask_entry* new_mask(canvas* doc, cruiser* p, uint8_t type, std::string& name, void* mask) {
    if (!doc || (type != kMaskEntrySelection && (type < kMaskEntryChannel || type > kMaskEntryLayerMask))) return nullptr;
    if (!doc->mask_list.next) initqueue(&doc->mask_list);
    auto* e = new (std::nothrow) mask_entry();
    if (!e) return nullptr;
    queue* after = &doc->mask_list;  // type 0: the front
    if (type == kMaskEntryChannel) {
        after = doc->mask_list.prev;
    } else if (type == kMaskEntryLayerChannel) {
        after = doc->mask_list.prev;
        for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next)
            if (entry_of(q)->type == kMaskEntryChannel) {
                after = q->prev;
                break;
            }
    } else if (type == kMaskEntryLayerMask) {
        after = emptyqueue(&doc->mask_list) ? &doc->mask_list : doc->mask_list.next;
        mask = p ? p->layer_mask : nullptr;
        name = (p ? p->name : std::string()) + indexed(kLayerMaskSuffix);
    }
    if (!name.empty())
        e->name = name;
    else if (type == kMaskEntrySelection)
        e->name = indexed(kSelectionEntryName);  // takes no channel number
    else if (type == kMaskEntryLayerChannel)
        e->name = numbered(doc, (p ? p->name : std::string()) + indexed(kLayerChannelSuffix));
    else
        e->name = numbered(doc, indexed(kDocumentChannelName));
    e->type = type;
    e->owner = (type == kMaskEntryLayerChannel || type == kMaskEntryLayerMask) ? p : nullptr;
    e->mask = type == kMaskEntrySelection ? nullptr : mask;
    insqueue(after, e);
    return e;
}

void delete_mask(canvas* doc, mask_entry* e) {
    if (!doc || !e) return;
    if (doc->current_mask == e) {
        queue* other = e->next != &doc->mask_list ? e->next : e->prev;
        select_mask(doc, other != &doc->mask_list ? entry_of(other) : nullptr, false);
    }
    remqueue(e);
    delete e;
}

void dispose_mask_params(picture* p) {
    if (!p) return;
    if (auto* doc = dynamic_cast<canvas*>(p); doc && doc->mask_list.next) {
        while (!emptyqueue(&doc->mask_list)) {
            queue* q = doc->mask_list.prev;
            remqueue(q);
            delete entry_of(q);
        }
        doc->current_mask = nullptr;
    }
    if (!p->channels.next) return;
    while (!emptyqueue(&p->channels)) {
        user_mask* m = channel_of(p->channels.prev);
        if (auto* doc = dynamic_cast<canvas*>(p); doc && doc->wand_info) GetLayerHost().destroy_wand_info(doc);
        remqueue(m);
        dispose_user_mask(m);
    }
}

namespace {

void delete_entries_of(canvas* doc, uint8_t type_a, uint8_t type_b) {
    for (queue* q = doc->mask_list.next; q != &doc->mask_list;) {
        queue* next = q->next;
        if (entry_of(q)->type == type_a || entry_of(q)->type == type_b) delete_mask(doc, entry_of(q));
        q = next;
    }
}

void keep_mask_list_scrolled(canvas* doc) {
    const int rows = GetSelectionHost().mask_list_rows();
    if (rows <= 0) return;
    int16_t& top = doc->name_counters[kMaskListTop];
    if (num_masks(doc) - top < rows) top = static_cast<int16_t>(std::max(0, num_masks(doc) - rows));
}

}  // namespace

void mask_list_reset() {
    if (dont_mask_list_reset) return;
    canvas* doc = canvas::main_buffer;
    if (doc && doc->mask_list.next) {
        mask_entry remembered;
        if (doc->current_mask) {
            remembered.type = doc->current_mask->type;
            remembered.owner = doc->current_mask->owner;
            remembered.mask = doc->current_mask->mask;
        }
        const bool had_current = doc->current_mask != nullptr;
        delete_entries_of(doc, kMaskEntryLayerChannel, kMaskEntryLayerMask);
        if (cruiser* item = doc->selected_cruiser) {
            std::string none;
            if (item->layer_mask) new_mask(doc, item, kMaskEntryLayerMask, none, nullptr);
        }
        if (picture* l = current_layer_picture(doc)) {
            if (layer_kind_lists_channels(l) && l->channels.next)
                for (queue* q = l->channels.next; q != &l->channels; q = q->next) {
                    std::string n = channel_of(q)->name;
                    new_mask(doc, l, kMaskEntryLayerChannel, n, channel_of(q));
                }
        }
        delete_entries_of(doc, kMaskEntryChannel, kMaskEntryChannel);
        if (doc->channels.next)
            for (queue* q = doc->channels.next; q != &doc->channels; q = q->next) {
                std::string n = channel_of(q)->name;
                new_mask(doc, doc, kMaskEntryChannel, n, channel_of(q));
            }
        keep_mask_list_scrolled(doc);
        set_floater_mask_visibility(current_layer_picture(doc));
        update_canvas_view_mask();
        if (had_current) reselect_mask(doc, &remembered);
        remembered.next = remembered.prev = nullptr;
    }
    refresh_channel_panel(doc);
}

// ---- Channels ----

user_mask* new_user_mask(canvas* doc, picture* p, const std::string& name) {
    if (!p) return nullptr;
    if (!p->channels.next) initqueue(&p->channels);
    if (countqueue(&p->channels) >= kMaxChannelsPerPicture) {
        GetSelectionHost().note_alert(kChannelLimitAlertList, kChannelLimitAlert);
        return nullptr;
    }
    auto* m = new (std::nothrow) user_mask();
    if (!m) return nullptr;
    picture_database::new_database(m->db, p, static_cast<short>((p->width + 3) / 4), p->height, 0, tile_data_pixels, false,
                                   0.0, 0.0);
    if (!m->db.valid()) {
        m->db.release();
        delete m;
        return nullptr;
    }
    m->represents = 0;
    m->visible = 0;
    m->display_opacity = kChannelOpacity;
    m->display_color = kChannelColour;
    if (!name.empty())
        m->name = name;
    else if (is_document(p))
        m->name = numbered(doc, indexed(kDocumentChannelName));
    else
        m->name = numbered(doc, p->name + indexed(kLayerChannelSuffix));
    insqueue(p->channels.prev, m);
    return m;
}

void dispose_user_mask(user_mask* m) {
    if (!m) return;
    if (m->db.valid()) m->db.dispose();
    m->db.release();
    delete m;
}

void delete_user_mask(picture* p, user_mask* m) {
    if (!m) return;
    if (auto* doc = dynamic_cast<canvas*>(p); doc && doc->wand_info) GetLayerHost().destroy_wand_info(doc);
    if (m->next && m->prev) remqueue(m);
    dispose_user_mask(m);
}

namespace {

// The rectangle of a clear in the channel's own coordinates: a layer mask of the current layer
// is addressed in its layer's coordinates.
Rect channel_rect(user_mask* m, const Rect& r) {
    canvas* doc = canvas::main_buffer;
    picture* l = current_layer_picture(doc);
    if (!l || l->layer_mask != m) return r;
    const Rect full = static_cast<layer_mask*>(m)->GetFullRect();
    const int dh = l->origin_h - full.left, dv = l->origin_v - full.top;
    return Rect{static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh), static_cast<int16_t>(r.bottom + dv),
                static_cast<int16_t>(r.right + dh)};
}

}  // namespace

void clear_user_mask_rect(user_mask* m, const Rect* r_in) {
    if (!m || !r_in || !m->db.valid()) return;
    IPictureDatabase* db = m->db.get();
    const Rect r = channel_rect(m, *r_in);
    if (r.bottom <= r.top || r.right <= r.left) return;
    const int r0 = std::max(0, r.top / kTileSide), r1 = std::min<int>(db->tiles_down - 1, r.bottom / kTileSide);
    const int c0 = std::max(0, (r.left - 1) / kMaskTileWidth), c1 = std::min<int>(db->tiles_across - 1, (r.right - 1) / kMaskTileWidth);
    for (int ty = r0; ty <= r1; ++ty)
        for (int tx = c0; tx <= c1; ++tx) {
            const int top = std::max<int>(r.top, ty * kTileSide), bottom = std::min<int>(r.bottom, (ty + 1) * kTileSide);
            const int left = std::max<int>(r.left, tx * kMaskTileWidth), right = std::min<int>(r.right, (tx + 1) * kMaskTileWidth);
            if (bottom <= top || right <= left) continue;
            ITile* t = db->load_tile(static_cast<short>(tx), static_cast<short>(ty), TileLoad::Writing(TileLoad::Pin::Yes));
            if (!t) return;
            auto* bytes = reinterpret_cast<uint8_t*>(t->data);
            for (int y = top; y < bottom; ++y)
                std::fill_n(bytes + (y - ty * kTileSide) * kMaskTileWidth + (left - tx * kMaskTileWidth), right - left, kCleared);
            unpin(t);
        }
}

void clear_mask_rect(mask_entry* e, const Rect* r) {
    if (e && e->type >= kMaskEntryChannel && e->type <= kMaskEntryLayerMask) clear_user_mask_rect(static_cast<user_mask*>(e->mask), r);
}

bool walk_mask_tiles(IPictureDatabase* pixels, IPictureDatabase* channel, const Rect& area, MaskTileWalk how,
                     bool view_masked, MaskTilePart part, void* context) {
    if (!pixels || !channel || !pixels->valid || !channel->valid || area.bottom <= area.top || area.right <= area.left) return true;
    const int r0 = std::max(0, area.top / kTileSide), r1 = (area.bottom - 1) / kTileSide;
    const int c0 = std::max(0, area.left / kTileSide), c1 = (area.right - 1) / kTileSide;
    const TileLoad pixel_load = how.pixels_written ? TileLoad::Writing(TileLoad::Pin::Yes) : TileLoad::Reading(TileLoad::Pin::Yes);
    const TileLoad channel_load = how.channel_written ? TileLoad::Writing(TileLoad::Pin::Yes) : TileLoad::Reading(TileLoad::Pin::Yes);
    for (int ty = r0; ty <= r1; ++ty)
        for (int tx = c0; tx <= c1; ++tx) {
            const int top = std::max<int>(area.top, ty * kTileSide) - ty * kTileSide;
            const int bottom = std::min<int>(area.bottom, (ty + 1) * kTileSide) - ty * kTileSide;
            const int left = std::max<int>(area.left, tx * kTileSide) - tx * kTileSide;
            const int right = std::min<int>(area.right, (tx + 1) * kTileSide) - tx * kTileSide;
            if (bottom <= top || right <= left) continue;
            ITile* ct = channel->load_tile(static_cast<short>(tx / 4), static_cast<short>(ty), channel_load);
            if (!ct) return false;
            ITile* pt = pixels->load_tile(static_cast<short>(tx), static_cast<short>(ty), pixel_load);
            if (!pt) {
                unpin(ct);
                return false;
            }
            auto* cbytes = reinterpret_cast<unsigned char*>(ct->data) + (tx % 4) * kTileSide;
            part(pt->data + top * kTileSide + left, cbytes + top * kMaskTileWidth + left,
                 Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom), static_cast<int16_t>(right)},
                 view_masked, context);
            unpin(pt);
            unpin(ct);
        }
    return true;
}

void store_user_mask(picture* p, user_mask* m, const Rect* r) {
    if (!p || !m || !r || !p->pd.valid() || !m->db.valid()) return;
    walk_mask_tiles(p->pd.get(), m->db.get(), *r, MaskTileWalk{false, true}, m->represents != 0,
                    [](unsigned* px, unsigned char* ch, Rect a, bool vm, void*) { gSaveProc(px, ch, a, vm); }, nullptr);
}

// ---- Spans ----

void get_mask_span(IPictureDatabase* db, short row, short column, short count, unsigned* words, short byte) {
    if (db) db->pb_get_mask(row, column, count, words, byte, false);
}
void get_mask_span(user_mask* m, short row, short column, short count, unsigned* words, short byte) {
    if (m) get_mask_span(m->db.get(), row, column, count, words, byte);
}
void put_mask_span(IPictureDatabase* db, short row, short column, short count, unsigned* words, short byte) {
    if (db) db->pb_put_mask(row, column, count, words, byte, false);
}
void put_mask_span(user_mask* m, short row, short column, short count, unsigned* words, short byte) {
    if (m) put_mask_span(m->db.get(), row, column, count, words, byte);
}
void get_mask_span_packed(user_mask* m, short row, short column, short count, unsigned char* values) {
    if (m && m->db.valid()) m->db->pb_get_mask_packed(row, column, count, values, false);
}

// ---- Sampling ----

uint32_t pb_get_tmap_mask(picture* p, user_mask* m, int x, int y) {
    if (!p || !m || !m->db.valid() || p->width <= 0 || p->height <= 0) return 0;
    const int64_t xmax = int64_t{p->width} * 65536 - 65537, ymax = int64_t{p->height} * 65536 - 65537;
    const int64_t xx = std::clamp<int64_t>(int64_t{x} - 0x8000, 0, std::max<int64_t>(xmax, 0));
    const int64_t yy = std::clamp<int64_t>(int64_t{y} - 0x8000, 0, std::max<int64_t>(ymax, 0));
    const int c = static_cast<int>(xx >> 16), r = static_cast<int>(yy >> 16);
    const int fx = static_cast<int>(xx & 0xFFFF), fy = static_cast<int>(yy & 0xFFFF);
    IPictureDatabase* db = m->db.get();
    const int c1 = std::min(c + 1, p->width - 1), r1 = std::min(r + 1, p->height - 1);
    auto at = [&](int row, int col) { return static_cast<int>(db->GetMaskPixel(static_cast<short>(row), static_cast<short>(col)) >> 24); };
    const int a0 = at(r, c), a1 = at(r, c1), b0 = at(r1, c), b1 = at(r1, c1);
    auto lerp = [](int a, int b, int f) {
        const int64_t d = int64_t{b - a} * (f / 2);
        return a + static_cast<int>(d >= 0 ? d / 32768 : -((-d + 32767) / 32768));
    };
    const int A = lerp(a0, b0, fy), B = lerp(a1, b1, fy);
    return static_cast<uint32_t>(lerp(A, B, fx)) << 24;
}

namespace {
int wrap(int v, int n) {
    if (n <= 0) return 0;
    v %= n;
    return v < 0 ? v + n : v;
}
int floor_div(int a, int b) { return b ? (a >= 0 ? a / b : -((-a + b - 1) / b)) : 0; }
}  // namespace

uint32_t load_pixel_mask(picture* p, user_mask* m, const uint8_t& type, short x_in, short y_in) {
    if (!p || !m || !m->db.valid()) return 0;
    IPictureDatabase* db = m->db.get();
    int x = x_in, y = y_in;
    const int W = p->width, H = p->height;
    if (type == kMaskEntryLayerMask) {
        x = std::clamp(x, 0, db->tiles_across * kMaskTileWidth - 1);
        y = std::clamp(y, 0, db->tiles_down * kTileSide - 1);
    } else if (p->is_pattern && p->pattern_type >= 1 && p->pattern_type <= 3) {
        if (p->pattern_type == 1) {
            x = wrap(x, W), y = wrap(y, H);
        } else if (p->pattern_type == 2) {
            const int q = floor_div(y, H);
            y -= q * H;
            x = wrap(x + q * p->pattern_offset, W);
        } else {
            const int q = floor_div(x, W);
            x -= q * W;
            y = wrap(y + q * p->pattern_offset, H);
        }
    } else {
        x = std::clamp(x, 0, std::max(W - 1, 0));
        y = std::clamp(y, 0, std::max(H - 1, 0));
    }
    return db->GetMaskPixel(static_cast<short>(y), static_cast<short>(x));
}

// ---- Visibility ----

namespace {

int shown_document_masks(canvas* doc) {
    int n = 0;
    if (doc->channels.next)
        for (queue* q = doc->channels.next; q != &doc->channels; q = q->next) n += channel_of(q)->visible ? 1 : 0;
    if (cruiser* l = doc->selected_cruiser; l && l->layer_mask && l->layer_mask->visible) ++n;
    return n;
}

void apply_view_rule(canvas* doc, int n) {
    if (n == 0) {
        doc->mask_display = doc->mask_display_alone = doc->mask_display_overlay = 0;
    } else if (n == 1) {
        doc->mask_display = 1;
        doc->mask_display_overlay = doc->mask_display_alone ? 0 : 1;
    } else {
        doc->mask_display = 1;
        doc->mask_display_alone = 0;
        doc->mask_display_overlay = 1;
    }
}

bool save_view_mask_only = false;

}  // namespace

bool mask_is_visible(mask_entry* e) {
    if (!e) return false;
    if (e->type == kMaskEntrySelection) return canvas::main_buffer && !canvas::main_buffer->mask_display_alone;
    if (e->type >= kMaskEntryChannel && e->type <= kMaskEntryLayerMask && e->mask) return static_cast<user_mask*>(e->mask)->visible != 0;
    return false;
}

void update_canvas_view_mask() {
    if (canvas* doc = canvas::main_buffer) apply_view_rule(doc, shown_document_masks(doc));
}

void temp_view_mask(bool on) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (on) {
        save_view_mask_only = doc->mask_display_alone != 0;
        doc->mask_display = 1;
        doc->mask_display_alone = 1;
        doc->mask_display_overlay = 0;
    } else {
        doc->mask_display_alone = save_view_mask_only ? 1 : 0;
        apply_view_rule(doc, shown_document_masks(doc));
    }
}

void set_floater_mask_visibility(picture* l) {
    if (!l) return;
    l->mask_display = l->mask_display_alone = l->mask_display_overlay = 0;
    bool shown = l->layer_mask && l->layer_mask->visible;
    if (!shown && l->kind == kItemRaster && l->channels.next)
        for (queue* q = l->channels.next; q != &l->channels && !shown; q = q->next) shown = channel_of(q)->visible != 0;
    if (shown) l->mask_display = l->mask_display_alone = 1;
}

int set_mask_visibility(canvas* doc, mask_entry* e, bool show) {
    canvas* cur = canvas::main_buffer;
    if (!doc || !e || !cur) return 0;
    bool changed = false;
    if (e->type == kMaskEntrySelection) {
        if (show) {
            changed = cur->mask_display_alone != 0;
            cur->mask_display_alone = 0;
        } else {
            const int n = shown_document_masks(cur);
            if (n != 1) return n;
            changed = cur->mask_display_alone == 0;
            cur->mask_display_alone = 1;
        }
        picture* l = current_layer_picture(doc);
        changed = changed && l && (l->mask_display_alone != 0) == show;
    } else if (e->mask) {
        auto* m = static_cast<user_mask*>(e->mask);
        changed = (m->visible != 0) != show;
        m->visible = show ? 1 : 0;
    }
    const bool layer_level = e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask;
    if (layer_level && show)
        for (queue* q = doc->mask_list.next; q != &doc->mask_list; q = q->next) {
            mask_entry* o = entry_of(q);
            if (o != e && (o->type == kMaskEntryLayerChannel || o->type == kMaskEntryLayerMask) && o->mask)
                static_cast<user_mask*>(o->mask)->visible = 0;
        }
    if (layer_level) set_floater_mask_visibility(owner_picture(e));
    const int n = shown_document_masks(cur);
    apply_view_rule(cur, n);
    if (changed) {
        if (layer_level)
            inval_picture_rect(doc, &doc->selection_rect);
        else
            doc->Invalidate();
    }
    return n;
}

bool is_layer_mask_visible(picture* p) {
    if (!p) return false;
    if (p->layer_mask) return p->layer_mask->visible != 0;
    if (auto* doc = dynamic_cast<canvas*>(p)) {
        cruiser* l = doc->selected_cruiser;
        return l && l->layer_mask && l->layer_mask->visible;
    }
    return false;
}

user_mask* get_visible_user_mask(picture* p) {
    if (!p) return nullptr;
    if (p->layer_mask && p->layer_mask->visible) return p->layer_mask;
    if (auto* doc = dynamic_cast<canvas*>(p)) {
        cruiser* l = doc->selected_cruiser;
        if (l && l->layer_mask && l->layer_mask->visible) return l->layer_mask;
    }
    if (p->kind == kItemRaster && p->channels.next)
        for (queue* q = p->channels.next; q != &p->channels; q = q->next)
            if (channel_of(q)->visible) return channel_of(q);
    return nullptr;
}
