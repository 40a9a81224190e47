// Tile loading and preparation for the view: neighbours for interpolation, and temporary stroke
// layers and wet paint combined into per-thread scratch tiles, leaving stored tiles untouched.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "document/combine_setup.h"
#include "document/composite_host.h"
#include "document/canvas_transforms.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "raster/rip.h"
#include "view_internal.h"

namespace view {

// The tile manager changes flags atomically; so do the marks.
void TileSet::lock(ITile* t) {
    locked[locks] = t;
    set_here[locks] = !(std::atomic_ref<uint32_t>(t->flags).fetch_or(kTileLocked) & kTileLocked);
    ++locks;
}

void TileSet::unlock() {
    for (int i = 0; i < locks; ++i)
        if (set_here[i]) std::atomic_ref<uint32_t>(locked[i]->flags).fetch_and(~kTileLocked);
    locks = 0;
}

PassStart begin_pass(Pass& p, int32_t scan_pixels, uint32_t background, bool keep_background) {
    const bool buffer = get_ppof_buf() && get_ppof_pixel_cnt() >= scan_pixels;
    if (!ensure_display_state() || (!buffer && (!reallocate_ppof_buffer(scan_pixels) || !get_ppof_buf())))
        return PassStart::NoScanBuffer;
    if (!keep_background)
        std::fill(p.pixels, p.pixels + static_cast<size_t>(p.window.bottom - p.window.top) * (p.window.right - p.window.left),
                  background);
    Rect seen;
    p.ct->window_rect_to_picture_rect(&p.window, &seen);
    p.visible = intersect(seen, Rect{0, 0, p.pic->height, p.pic->width});
    return empty(p.visible) ? PassStart::NothingSeen : PassStart::Draw;
}

int neighbour_margin(int32_t zoom) { return zoom > 0 ? 65536 / zoom : 0; }

bool tile_part(const picture* pic, int row, int col, const Rect& want, Rect* picture_part, Rect* local) {
    const int top = std::max({row * kTileSide, static_cast<int>(want.top), 0});
    const int left = std::max({col * kTileSide, static_cast<int>(want.left), 0});
    const int bottom = std::min({(row + 1) * kTileSide, static_cast<int>(want.bottom), static_cast<int>(pic->height)});
    const int right = std::min({(col + 1) * kTileSide, static_cast<int>(want.right), static_cast<int>(pic->width)});
    if (top >= bottom || left >= right) return false;
    *picture_part = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                         static_cast<int16_t>(right)};
    *local = Rect{static_cast<int16_t>(top - row * kTileSide), static_cast<int16_t>(left - col * kTileSide),
                  static_cast<int16_t>(bottom - row * kTileSide), static_cast<int16_t>(right - col * kTileSide)};
    return true;
}

namespace {

bool clear_constant(const ITileControl* slot) {
    return (slot->flags & kSlotConstant) && (slot->value >> 24) == 255;
}

// The grabbed scratch tile of the array for this thread and position (grabbed on first use), or
// null when the thread has no slot or no tile can be had.
ITile* scratch(ITile** array, int pos) {
    const int index = 4 * omp_get_thread_num() + pos;
    if (!array || index < 0 || index >= max_tiles) return nullptr;
    ITile*& t = array[index];
    if (!t) t = RIP_instance()->GetTileManager()->grab_tile();
    return t;
}

// The rectangles of the four positions to prepare around `local` (empty when not needed).
void prepare_rects(const Rect& local, int edge, bool interpolate, const TileSet& tiles, Rect out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = Rect{0, 0, 0, 0};
    if (!interpolate) {
        out[kSelf] = local;
        return;
    }
    const int16_t top = local.top <= 1 ? 0 : static_cast<int16_t>(local.top - 1);
    const int16_t left = local.left <= 1 ? 0 : static_cast<int16_t>(local.left - 1);
    const int16_t bottom = static_cast<int16_t>(std::min(local.bottom + 1, kTileSide));
    const int16_t right = static_cast<int16_t>(std::min(local.right + 1, kTileSide));
    out[kSelf] = Rect{top, left, bottom, right};
    const bool reach_right = local.right >= edge, reach_lower = local.bottom >= edge;
    if (tiles.px[kRight] && reach_right) out[kRight] = Rect{top, 0, bottom, 1};
    if (tiles.px[kLower] && reach_lower) out[kLower] = Rect{0, left, 1, right};
    if (tiles.px[kLowerRight] && reach_right && reach_lower) out[kLowerRight] = Rect{0, 0, 1, 1};
}

// The rectangle an item form widens up and left by its margin, then for area averaging.
Rect widened(Rect r, bool item_form, int32_t zoom) {
    if (item_form) {
        const int e = zoom >= 1 ? 1 + 65536 / zoom : 1;
        r.top = static_cast<int16_t>(std::max(0, r.top - e));
        r.left = static_cast<int16_t>(std::max(0, r.left - e));
    }
    adjust_rect_for_areaav(&r, zoom);
    return r;
}

// Copies the rows of `r` from the tile into the scratch tile and lets `apply` work on each row.
template <class Apply>
void copy_and_apply(const uint32_t* from, uint32_t* into, const Rect& r, Apply&& apply) {
    const int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * kTileSide + r.left;
        std::memcpy(into + at, from + at, static_cast<size_t>(w) * sizeof(uint32_t));
        apply(y, into + at, w);
    }
}

bool combine_buddy_tile(layer* item, layer* buddy, TileSet& tiles, int pos, int row, int col, Rect r, int32_t zoom) {
    IPictureDatabase* db = buddy->pd.get();
    if (!db || empty(r) || col >= db->tiles_across || row >= db->tiles_down || !tiles.px[pos]) return false;
    if (db->slot(col, row)->flags & kSlotConstant) return false;
    ITile* bt = db->load_tile(static_cast<short>(col), static_cast<short>(row), false, false, false);
    ITile* out = scratch(combine_tiles, pos);
    if (!bt || !out) return false;
    r = widened(r, item != nullptr, zoom);
    float_combine_setup(buddy, item != nullptr, false);
    const CombineProc proc = RIP_instance()->GetFloatCombineProc();
    copy_and_apply(tiles.px[pos], out->data, r, [&](int y, uint32_t* row_px, int w) {
        if (proc) proc(row_px, bt->data + static_cast<size_t>(y) * kTileSide + r.left, static_cast<short>(w));
    });
    if (item) float_combine_setup(item, false, false);
    tiles.px[pos] = out->data;
    tiles.slot[pos] = nullptr;
    return true;
}

bool wet_tile(picture* pic, WetKind kind, TileSet& tiles, int pos, int row, int col, Rect r, bool is_layer,
              int32_t zoom) {
    const CompositeHost& host = GetCompositeHost();
    if (empty(r) || !tiles.px[pos] || !host.has_wet(pic, kind, WetTest::ContentOnly)) return false;
    ITile* out = scratch(kind == WetKind::Wet ? wet_tiles : marker_tiles, pos);
    if (!out) return false;
    r = widened(r, is_layer, zoom);
    thread_local std::vector<uint32_t> wet(kTileSide);
    const int fringe = kind == WetKind::Wet ? host.wet_fringe() : 0;
    copy_and_apply(tiles.px[pos], out->data, r, [&](int y, uint32_t* row_px, int w) {
        host.read_wet_row(pic, kind, row * kTileSide + y, col * kTileSide + r.left, w, wet.data());
        host.apply_wet(pic, is_layer ? WetApply::Layer : WetApply::Document, row_px, wet.data(), w, fringe);
    });
    tiles.px[pos] = out->data;
    tiles.slot[pos] = nullptr;
    return true;
}

constexpr int kRowStep[4] = {0, 0, 1, 1};
constexpr int kColStep[4] = {0, 1, 0, 1};

}  // namespace

bool loadTiles(IPictureDatabase* db, int row, int col, const Rect& local, bool interpolate, int32_t zoom,
               bool skip_clear, TileSet& out) {
    out.unlock();
    for (int pos = kSelf; pos <= kLowerRight; ++pos) {
        out.px[pos] = nullptr;
        out.slot[pos] = nullptr;
    }
    if (!db || col < 0 || row < 0 || col >= db->tiles_across || row >= db->tiles_down) return false;
    ITileControl* slot = db->slot(col, row);
    if (skip_clear && clear_constant(slot)) return false;
    ITile* t = db->load_tile(static_cast<short>(col), static_cast<short>(row), false, false, true);
    if (!t) return false;
    out.lock(t);
    out.px[kSelf] = t->data;
    out.slot[kSelf] = slot;
    if (!interpolate) return true;
    const int edge = kTileSide - neighbour_margin(zoom);
    const bool right = local.right >= edge && col + 1 < db->tiles_across;
    const bool lower = local.bottom >= edge && row + 1 < db->tiles_down;
    const bool need[4] = {false, right, lower, right && lower};
    for (int pos = kRight; pos <= kLowerRight; ++pos) {
        if (!need[pos]) continue;
        const int c = col + kColStep[pos], r = row + kRowStep[pos];
        ITile* n = db->load_tile(static_cast<short>(c), static_cast<short>(r), false, false, true);
        if (!n) return false;
        out.lock(n);
        out.px[pos] = n->data;
        out.slot[pos] = db->slot(c, r);
    }
    return true;
}

void CombineBuddyData(picture* pic, layer* item, layer* buddy, TileSet& tiles, int row, int col, int edge,
                      const Rect& local, bool interpolate, int32_t zoom) {
    if (!pic || !buddy || !(pic->flags & CRUISER_HAS_BUDDY)) return;
    Rect rects[4];
    prepare_rects(local, edge, interpolate, tiles, rects);
    for (int pos = kSelf; pos <= kLowerRight; ++pos)
        combine_buddy_tile(item, buddy, tiles, pos, row + kRowStep[pos], col + kColStep[pos], rects[pos], zoom);
}

bool has_wet_content(picture* pic) {
    const CompositeHost& host = GetCompositeHost();
    return host.has_wet(pic, WetKind::Wet, WetTest::ContentOnly) ||
           host.has_wet(pic, WetKind::Marker, WetTest::ContentOnly);
}

void DisplayWetData(picture* pic, TileSet& tiles, int row, int col, int edge, const Rect& local, bool is_layer,
                    bool interpolate, int32_t zoom) {
    if (!pic || !has_wet_content(pic)) return;
    Rect rects[4];
    prepare_rects(local, edge, interpolate, tiles, rects);
    for (int pos = kSelf; pos <= kLowerRight; ++pos)
        for (WetKind kind : {WetKind::Wet, WetKind::Marker})
            wet_tile(pic, kind, tiles, pos, row + kRowStep[pos], col + kColStep[pos], rects[pos], is_layer, zoom);
}

}  // namespace view
