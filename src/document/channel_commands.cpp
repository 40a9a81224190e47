#include "document/channel_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/load_selection.h"
#include "document/picture_bounds.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"

namespace {

constexpr short kNoMemoryAlert = 11;
constexpr short kUndoFailedAlert = 249;
constexpr short kChannelAddedKind = 33, kChannelRemovedKind = 34;
constexpr int kTopShift = 24;
constexpr int kMaxSide = 32767;

void record(short token, std::initializer_list<int16_t> values) {
    record_token_values(nullptr, token, 0, values.begin(), static_cast<int>(values.size()), std::string(),
                        static_cast<int32_t>(2 * values.size()));
}

void finish(canvas* doc) {
    mask_list_reset();
    doc->changed = true;
    GetUndoHost().menu_update();
}

// A new document channel with the default name and its entry; null (nothing left) on failure.
mask_entry* new_document_channel(canvas* doc, user_mask** made) {
    user_mask* m = new_user_mask(doc, doc, std::string());
    if (!m) return nullptr;
    std::string name = m->name;
    mask_entry* e = new_mask(doc, doc, kMaskEntryChannel, name, m);
    if (!e) {
        delete_user_mask(doc, m);
        return nullptr;
    }
    *made = m;
    return e;
}

// The undo step that removes a new channel again; on failure the channel and entry go.
bool open_channel_added_undo(canvas* doc, short code, mask_entry* e, user_mask* m) {
    if (init_other_undo(doc, kChannelAddedKind, code, false)) {
        if (undo_stack_entry* u = newest_undo_entry(doc)) u->channel_anchor = m;
        return true;
    }
    GetDocumentHost().stop_alert(kUndoFailedAlert);
    delete_mask(doc, e);
    delete_user_mask(doc, m);
    return false;
}

picture* owner_layer(const mask_entry* e) {
    return e && (e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask) ? dynamic_cast<picture*>(e->owner) : nullptr;
}

user_mask* channel_of_entry(const mask_entry* e) { return e ? static_cast<user_mask*>(e->mask) : nullptr; }

// Source and destination rectangles of a duplicate; false when a layer source lies outside.
bool duplicate_rects(canvas* doc, const mask_entry* src, Rect* from, Rect* to) {
    const Rect all{0, 0, doc->height, doc->width};
    picture* layer = owner_layer(src);
    if (!layer) {
        *from = *to = all;
        return true;
    }
    Rect b = layer->bounds;
    if (b.left >= doc->width || b.right <= 0 || b.top >= doc->height || b.bottom <= 0) return false;
    intersect_rect(&all, &b);
    *to = b;
    int dh = layer->origin_h, dv = layer->origin_v;
    if (src->type == kMaskEntryLayerMask) {
        const Rect full = static_cast<layer_mask*>(src->mask)->GetFullRect();
        dh = full.left, dv = full.top;
    }
    *from = b;
    offset_rect(from, static_cast<short>(-dh), static_cast<short>(-dv));
    return true;
}

}  // namespace

// ---- New ----

void do_new_mask() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    user_mask* m = nullptr;
    mask_entry* e = new_document_channel(doc, &m);
    if (!e || !open_channel_added_undo(doc, kTokenNewMask, e, m)) return;
    done_with_undo();
    if (const int index = get_mask_script_index(e); index >= 0) record(kTokenNewMask, {kMaskEntryChannel, static_cast<int16_t>(index)});
    doc->Invalidate();
    select_mask(doc, e, false);
    set_mask_visibility(doc, e, true);
    finish(doc);
}

// ---- Delete ----

void do_delete_mask() {
    if (canvas* doc = canvas::main_buffer) do_delete_this_mask(doc->current_mask);
}

void do_delete_this_mask(mask_entry* e) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !e) return;
    if (e->type == kMaskEntryLayerMask) {
        if (doc->selected_cruiser && doc->selected_cruiser->layer_mask) layer_mask_delete();
        return;
    }
    if (e->type != kMaskEntryChannel && e->type != kMaskEntryLayerChannel) return;
    user_mask* m = channel_of_entry(e);
    picture* owner = e->type == kMaskEntryChannel ? doc : owner_layer(e);
    if (!m || !owner) return;
    if (!init_other_undo(doc, kChannelRemovedKind, kTokenDeleteMask, false)) {
        GetDocumentHost().stop_alert(kUndoFailedAlert);
        return;
    }
    queue* pred = static_cast<queue*>(m)->prev;
    if (undo_stack_entry* u = newest_undo_entry(doc)) {
        u->picture = owner;
        u->detached_channel = m;
        u->channel_anchor = pred == &owner->channels ? nullptr : static_cast<user_mask*>(pred);
    }
    if (owner == doc && doc->wand_info) GetLayerHost().destroy_wand_info(doc);
    remqueue(m);
    done_with_undo();
    if (const int index = get_mask_script_index(e); index >= 0) record(kTokenDeleteMask, {e->type, static_cast<int16_t>(index)});
    const uint8_t type = e->type;
    delete_mask(doc, e);
    if (type == kMaskEntryChannel) {
        doc->Invalidate();
    } else {
        const Rect all{0, 0, doc->height, doc->width};
        inval_picture_rect(doc, &all);
    }
    update_canvas_view_mask();
    finish(doc);
}

// ---- Duplicate ----

void do_duplicate_mask(bool as_new, mask_entry* dest) {
    canvas* doc = canvas::main_buffer;
    mask_entry* src = doc ? doc->current_mask : nullptr;
    if (!src || src->type == kMaskEntrySelection || !src->mask || (!as_new && (!dest || dest == src || !dest->mask))) return;
    std::vector<unsigned> row;
    try {
        row.resize(static_cast<size_t>(std::max<int>(doc->width, 1)));
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return;
    }
    user_mask* target = nullptr;
    if (as_new) {
        dest = new_document_channel(doc, &target);
        if (!dest || !open_channel_added_undo(doc, kTokenCopyMask, dest, target)) return;
    } else {
        target = channel_of_entry(dest);
        if (!init_undo(doc, true, kTokenCopyMask, dest)) {
            done_with_undo();
            return;
        }
        Rect all{0, 0, doc->height, doc->width};
        background_undo_save(doc, &all, true);
        if (aborted) {
            if (undo_stack_entry* u = newest_undo_entry(doc)) {
                remqueue(u);
                dispose_undo_stack_entry(u);
            }
            aborted = 0;
            done_with_undo();
            return;
        }
    }
    Rect from, to;
    if (!duplicate_rects(doc, src, &from, &to)) {
        // Nothing of the layer lies in the document: the step goes again, nothing is copied.
        if (undo_stack_entry* u = newest_undo_entry(doc); u && !as_new) {
            remqueue(u);
            dispose_undo_stack_entry(u);
        }
        done_with_undo();
        return;
    }
    user_mask* source = channel_of_entry(src);
    if (owner_layer(src)) {
        const Rect all{0, 0, doc->height, doc->width};
        clear_user_mask_rect(target, &all);
    }
    const short w = static_cast<short>(from.right - from.left);
    for (int y = 0; y < from.bottom - from.top; ++y) {
        source->db->pb_get_mask(static_cast<short>(from.top + y), from.left, w, row.data(), 3, false);
        target->db->pb_put_mask(static_cast<short>(to.top + y), to.left, w, row.data(), 3, false);
    }
    target->represents = source->represents;
    target->visible = source->visible;
    target->display_opacity = source->display_opacity;
    target->display_color = source->display_color;
    const int si = get_mask_script_index(src), di = as_new ? 0 : get_mask_script_index(dest);
    if (si >= 0 && di >= 0)
        record(kTokenCopyMask, {src->type, static_cast<int16_t>(si), static_cast<int16_t>(as_new ? int{kMaskEntryChannel} : int{dest->type}),
                                static_cast<int16_t>(di)});
    done_with_undo();
    doc->Invalidate();
    finish(doc);
}

// ---- Copy to the layer's transparency ----

void do_copy_to_floater_mask() {
    canvas* doc = canvas::main_buffer;
    mask_entry* e = doc ? doc->current_mask : nullptr;
    if (!e || e->type < kMaskEntryChannel || e->type > kMaskEntryLayerMask || !e->mask) return;
    picture* layer = doc->floating_picture();
    if (!layer || (layer->kind != kItemRaster && layer->kind != kItemWatercolor) || !layer->pd.valid()) return;
    Rect r = layer->bounds;
    offset_rect(&r, static_cast<short>(-layer->origin_h), static_cast<short>(-layer->origin_v));
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top) return;
    std::vector<unsigned> pixels, values;
    try {
        pixels.resize(static_cast<size_t>(w));
        values.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return;
    }
    aborted = 0;
    save_floating_for_undo_inner(doc, &r, false, kTokenCopyMaskToFloater);
    if (undo_stack_entry* u = newest_undo_entry(doc)) u->mask_target = true;
    user_mask* m = channel_of_entry(e);
    // A document channel is read at the layer's place in the document; a layer's own channel
    // or mask in the layer's coordinates.
    const bool document_channel = e->type == kMaskEntryChannel;
    int dh = document_channel ? layer->origin_h : 0, dv = document_channel ? layer->origin_v : 0;
    if (e->type == kMaskEntryLayerMask) {
        const Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        dh = layer->origin_h - full.left, dv = layer->origin_v - full.top;
    }
    for (int k = 0; k < r.bottom - r.top; ++k) {
        const short y = static_cast<short>(r.top + k);
        layer->pd->pb_get(y, r.left, static_cast<short>(w), pixels.data());
        std::fill(values.begin(), values.end(), 0u);
        m->db->pb_get_mask(static_cast<short>(y + dv), static_cast<short>(r.left + dh), static_cast<short>(w), values.data(), 3, false);
        for (int i = 0; i < w; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | (values[i] & 0xFF000000u);
        layer->pd->pb_put(y, r.left, static_cast<short>(w), pixels.data());
    }
    done_with_undo();
    record_token(nullptr, kTokenCopyMaskToFloater, 0);
    const Rect all{0, 0, doc->height, doc->width};
    inval_picture_rect(doc, &all);
    doc->changed = true;
    GetUndoHost().menu_update();
}

// ---- Shears ----

void skew_mask(const unsigned char* src, short src_count, short dst_count, double offset, unsigned char* dst, unsigned char fill) {
    const int L = dst_count, m = src_count;
    const int k = static_cast<int>(std::floor(offset));
    const double f = offset - k;
    const int skip = k < 0 ? -k : 0;
    const int start = std::max(k, 0);
    const int e = std::clamp(k + m, 0, L);
    std::memset(dst, fill, static_cast<size_t>(std::max(L, 0)));
    if (start >= e || skip >= m) return;
    if (f == 0) {
        for (int p = start; p < e; ++p) dst[p] = src[p - k];
        return;
    }
    dst[start] = src[skip];
    int last = skip;
    for (int p = start + 1; p < e; ++p) {
        const int a = src[p - k - 1], b = src[p - k];
        dst[p] = static_cast<unsigned char>(b + static_cast<int>((a - b) * f));
        last = p - k;
    }
    if (e < L) dst[e] = src[std::min(last, m - 1)];
}

namespace {

// A byte grid of a channel's values and its writer into a fresh database.
bool read_grid(user_mask* m, int h, int w, std::vector<unsigned char>& grid) {
    std::vector<unsigned> row(static_cast<size_t>(w));
    grid.assign(static_cast<size_t>(h) * w, 0);
    for (int y = 0; y < h; ++y) {
        m->db->pb_get_mask(static_cast<short>(y), 0, static_cast<short>(w), row.data(), 3, false);
        for (int x = 0; x < w; ++x) grid[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(row[x] >> kTopShift);
    }
    return true;
}

bool install_grid(user_mask* m, int h, int w, const std::vector<unsigned char>& grid, unsigned char fill) {
    if (h <= 0 || w <= 0 || h > kMaxSide || w > kMaxSide) return false;
    picture_database fresh;
    picture_database::new_database(fresh, m->db.owner, static_cast<short>((w + 3) / 4), static_cast<short>(h), fill * 0x01010101u,
                                   tile_data_pixels, true, 0.0, 0.0);
    if (!fresh.valid()) {
        fresh.release();
        return false;
    }
    std::vector<unsigned> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[x] = static_cast<unsigned>(grid[static_cast<size_t>(y) * w + x]) << kTopShift;
        fresh->pb_put_mask(static_cast<short>(y), 0, static_cast<short>(w), row.data(), 3, false);
    }
    picture_database old = m->db;
    m->db = fresh;
    fresh.release();
    old.dispose();
    return true;
}

}  // namespace

bool rotate_user_mask(user_mask* m, double angle, Rect& rect, unsigned char fill) {
    if (!m || !m->db.valid()) return false;
    const int h = rect.bottom - rect.top, w = rect.right - rect.left;
    if (h <= 0 || w <= 0) return false;
    while (angle < std::numbers::pi) angle += 2 * std::numbers::pi;
    while (angle > std::numbers::pi) angle -= 2 * std::numbers::pi;
    bool flip = false;
    double a = angle;
    if (angle > std::numbers::pi / 2) flip = true, a = angle - std::numbers::pi;
    else if (angle < -std::numbers::pi / 2) flip = true, a = angle + std::numbers::pi;
    const double S = std::sin(a), T = std::tan(a / 2), s = std::sin(std::abs(a)), c = std::cos(std::abs(a)), t = std::tan(std::abs(a) / 2);
    const int w1 = static_cast<int>(1 + w + h * t), n = static_cast<int>(1 + w * s + h * c), d = static_cast<int>(1 + h * s + w * c);
    if (w1 > kMaxSide || n > kMaxSide || d > kMaxSide) return false;
    std::vector<unsigned char> src, first, second, result, run, out;
    try {
        read_grid(m, h, w, src);
        first.assign(static_cast<size_t>(w1) * h, fill);
        second.assign(static_cast<size_t>(w1) * n, fill);
        result.assign(static_cast<size_t>(d) * n, fill);
        run.resize(static_cast<size_t>(std::max({w, h, w1})));
        out.resize(static_cast<size_t>(std::max({w1, n, d})));
    } catch (const std::bad_alloc&) {
        return false;
    }
    double o = a < 0 ? (h - 1) * t : 0;
    for (int j = 0; j < h; ++j, o += T) {
        const int sr = flip ? h - 1 - j : j;
        for (int x = 0; x < w; ++x) run[x] = src[static_cast<size_t>(sr) * w + (flip ? w - 1 - x : x)];
        skew_mask(run.data(), static_cast<short>(w), static_cast<short>(w1), o, &first[static_cast<size_t>(j) * w1], fill);
    }
    double p = a < 0 ? (h - 1) * S * t : (w - 1) * S;
    for (int j = 0; j < w1; ++j, p -= S) {
        for (int y = 0; y < h; ++y) run[y] = first[static_cast<size_t>(y) * w1 + j];
        skew_mask(run.data(), static_cast<short>(h), static_cast<short>(n), p, out.data(), fill);
        for (int y = 0; y < n; ++y) second[static_cast<size_t>(y) * w1 + j] = out[y];
    }
    double q = (a < 0 ? (n - 1) * t : 0) - (w - 1) * S * T;
    for (int i = 0; i < n; ++i, q += T)
        skew_mask(&second[static_cast<size_t>(i) * w1], static_cast<short>(w1), static_cast<short>(d), q,
                  &result[static_cast<size_t>(i) * d], fill);
    if (!install_grid(m, n, d, result, fill)) return false;
    const int cy = (rect.top + rect.bottom) / 2, cx = (rect.left + rect.right) / 2;
    rect = Rect{static_cast<int16_t>(cy - n / 2), static_cast<int16_t>(cx - d / 2), static_cast<int16_t>(cy + n / 2),
                static_cast<int16_t>(cx + d / 2)};
    return true;
}

namespace {
bool flip_user_mask(user_mask* m, int h, int w, bool horizontal) {
    if (!m || !m->db.valid() || h <= 0 || w <= 0) return false;
    std::vector<unsigned char> grid, flipped;
    try {
        read_grid(m, h, w, grid);
        flipped.resize(grid.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            flipped[static_cast<size_t>(y) * w + x] =
                horizontal ? grid[static_cast<size_t>(y) * w + (w - 1 - x)] : grid[static_cast<size_t>(h - 1 - y) * w + x];
    return install_grid(m, h, w, flipped, 0);
}
}  // namespace

bool flip_user_mask_horizontal(user_mask* m, int h, int w) { return flip_user_mask(m, h, w, true); }
bool flip_user_mask_vertical(user_mask* m, int h, int w) { return flip_user_mask(m, h, w, false); }
