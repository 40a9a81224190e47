// The layer mask's own geometry: its apply buffers for the view compositor, flips, resampling,
// and fitting it to its layer after the layer moved or changed size.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/masks.h"
#include "document/pixmap.h"
#include "document/row_buffer.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

namespace {

constexpr int kMaxSide = 32767;

int width_of(const Rect& r) { return r.right - r.left; }
int height_of(const Rect& r) { return r.bottom - r.top; }
bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
bool empty_rect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// A rectangle in plain integers, so that sums of 16-bit edges can be checked before they are kept.
struct Box {
    int top, left, bottom, right;
};
Box box(const Rect& r) { return Box{r.top, r.left, r.bottom, r.right}; }
Box unite(const Box& a, const Box& b) {
    return Box{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
               std::max(a.right, b.right)};
}
bool fits16(const Box& b) {
    auto in = [](int v) { return v >= -kMaxSide - 1 && v <= kMaxSide; };
    return in(b.top) && in(b.left) && in(b.bottom) && in(b.right) && b.bottom - b.top <= kMaxSide &&
           b.right - b.left <= kMaxSide && b.bottom > b.top && b.right > b.left;
}
Rect rect16(const Box& b) {
    return Rect{static_cast<int16_t>(b.top), static_cast<int16_t>(b.left), static_cast<int16_t>(b.bottom),
                static_cast<int16_t>(b.right)};
}
int round_up(int v, int step) { return (v + step - 1) / step * step; }

// A mask database `w` values by `h` rows (four values to a word), every value `value`.
bool new_mask_database(picture_database& out, picture* owner, int w, int h, unsigned constant) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    picture_database::new_database(out, owner, static_cast<short>((w + 3) / 4), static_cast<short>(h), constant,
                                   tile_data_pixels, true, 0.0, 0.0);
    if (out.valid()) return true;
    out.release();
    return false;
}

// The widest run a mask database holds from `col`.
int stored_width(IPictureDatabase* db) { return db->tiles_across * kMaskTileWidth; }
int stored_height(IPictureDatabase* db) { return db->tiles_down * kTileSide; }

// Copies `rows` rows of `width` values between two mask databases through `row`; reads outside
// the source keep what the row held before (the caller's fill).
void copy_rows(IPictureDatabase* from, int from_row, int from_col, IPictureDatabase* to, int to_row, int to_col,
               int rows, int width, uint8_t* row, uint8_t fill) {
    for (int i = 0; i < rows; ++i) {
        std::memset(row, fill, static_cast<size_t>(width));
        const int fr = from_row + i;
        if (fr >= 0 && fr < stored_height(from)) {
            const int a = std::max(from_col, 0), b = std::min(from_col + width, stored_width(from));
            if (b > a)
                from->pb_get_mask_packed(static_cast<short>(fr), static_cast<short>(a), static_cast<short>(b - a),
                                         row + (a - from_col), false);
        }
        const int tr = to_row + i;
        if (tr < 0 || tr >= stored_height(to)) continue;
        const int a = std::max(to_col, 0), b = std::min(to_col + width, stored_width(to));
        if (b > a)
            to->pb_put_mask_packed(static_cast<short>(tr), static_cast<short>(a), static_cast<short>(b - a),
                                   row + (a - to_col));
    }
}

// The database constant is the default value in every byte (also for masks read from files,
// whose databases were made with another constant).
uint8_t constant_of(const layer_mask* m) { return m->default_value; }
unsigned constant_word(const layer_mask* m) { return m->default_value * 0x01010101u; }

// The old database goes (its tiles freed), the new one takes its place.
void install_database(layer_mask* m, picture_database& fresh) {
    picture_database old = m->db;
    m->db = fresh;
    fresh.release();
    old.dispose();
}

void dirty_thumbnails(layer_mask* m) {
    canvas* doc = canvas::main_buffer;
    if (doc && m->db.owner) GetLayerHost().thumbnails_dirty(doc->thumbnails, m->db.owner);
}

// Threads beyond the buffers made with the mask (a larger team than at creation, or a mask
// whose buffers are gone) use one buffer of their own instead of indexing past the array.
uint8_t* spare_apply_buffer() {
    thread_local std::unique_ptr<uint8_t[]> spare;
    if (!spare) spare.reset(new uint8_t[layer_mask::kApplyBytes]);
    return spare.get();
}

}  // namespace

// ---- Geometry ----

Rect layer_mask::mask_rect() const {
    Rect m = bounds;
    layer_mask_trans_rect(m, layer_rect.top, layer_rect.left, false);
    return m;
}

void layer_mask::set_mask_rect(const Rect& m) {
    bounds = m;
    layer_mask_trans_rect(bounds, layer_rect.top, layer_rect.left, true);
}

Rect layer_mask::GetUpdateRect() const {
    const Rect m = mask_rect();
    return Rect{static_cast<int16_t>(-m.top), static_cast<int16_t>(-m.left),
                static_cast<int16_t>(height_of(layer_rect) - m.top), static_cast<int16_t>(width_of(layer_rect) - m.left)};
}

void layer_mask::get_row(int row, int left, int n, uint8_t* out) const {
    std::memset(out, default_value, static_cast<size_t>(std::max(n, 0)));
    if (!db.valid() || row < bounds.top || row >= bounds.bottom) return;
    IPictureDatabase* d = db.get();
    const int a = std::max<int>(left, bounds.left);
    const int b = std::min({left + n, static_cast<int>(bounds.right), bounds.left + stored_width(d)});
    if (a >= b || row - bounds.top >= stored_height(d)) return;
    d->pb_get_mask_packed(static_cast<short>(row - bounds.top), static_cast<short>(a - bounds.left),
                          static_cast<short>(b - a), out + (a - left), false);
}

void layer_mask::layer_mask_trans_rect(Rect& r, short dy, short dx, bool add) {
    const int s = add ? 1 : -1;
    r.top = static_cast<int16_t>(r.top + s * dy);
    r.bottom = static_cast<int16_t>(r.bottom + s * dy);
    r.left = static_cast<int16_t>(r.left + s * dx);
    r.right = static_cast<int16_t>(r.right + s * dx);
}

bool layer_mask::IsLayerMaskSelected(cruiser* item, canvas* doc) {
    if (!item || !item->layer_mask || !doc) return false;
    return doc->current_mask && doc->current_mask->mask == item->layer_mask;
}

// ---- Apply buffers ----

bool layer_mask::initialize_apxApplyCache() {
    dispose_apxApplyCache();
    const int n = std::max(omp_get_max_threads(), 1);
    apxApplyCache = new (std::nothrow) uint8_t*[static_cast<size_t>(n)]();
    if (!apxApplyCache) return false;
    apply_cache_count = n;
    for (int i = 0; i < n; ++i) {
        apxApplyCache[i] = new (std::nothrow) uint8_t[kApplyBytes];
        if (!apxApplyCache[i]) {
            dispose_apxApplyCache();
            return false;
        }
    }
    return true;
}

uint8_t* layer_mask::get_apxApplyCache() {
    const int t = omp_get_thread_num();
    if (apxApplyCache && t >= 0 && t < apply_cache_count) return apxApplyCache[t];
    return spare_apply_buffer();
}

void layer_mask::dispose_apxApplyCache() {
    if (apxApplyCache)
        for (int i = 0; i < apply_cache_count; ++i) delete[] apxApplyCache[i];
    delete[] apxApplyCache;
    apxApplyCache = nullptr;
    apply_cache_count = 0;
}

const uint8_t* layer_mask::GetApplyTile(short y, short x, cruiser* other) {
    uint8_t* buf = get_apxApplyCache();
    // The compositor reads the first 240 values of each 960-byte row.
    for (int r = 0; r < kApplyRows; ++r) std::memset(buf + static_cast<size_t>(r) * kApplyRowBytes, default_value, kTileSide);
    const layer_mask* source = other && other->layer_mask ? other->layer_mask : this;
    if (!source->db.valid()) return buf;
    IPictureDatabase* db = source->db.get();
    const int r0 = y - bounds.top, c0 = x - bounds.left;
    const int H = std::min(height_of(bounds), stored_height(db)), W = std::min(width_of(bounds), stored_width(db));
    const int first = std::max(c0, 0);
    const int count = std::min(c0 + kTileSide, W) - first;
    if (count <= 0) return buf;
    for (int r = std::max(r0, 0); r < std::min(r0 + kApplyRows, H); ++r)
        db->pb_get_mask_packed(static_cast<short>(r), static_cast<short>(first), static_cast<short>(count),
                               buf + static_cast<size_t>(r - r0) * kApplyRowBytes + (first - c0), false);
    return buf;
}

// ---- Flips ----

bool layer_mask::FlipHorizontal(short column) {
    if (!db.valid()) return false;
    const int W = width_of(bounds), H = height_of(bounds);
    const int m = column - bounds.left;
    const int wide = 2 * std::max(m, W - m);
    if (W <= 0 || H <= 0 || wide <= 0 || wide > kMaxSide) return false;
    picture_database fresh;
    if (!new_mask_database(fresh, db.owner, wide, H, constant_word(this))) return false;
    host_row<uint8_t> from(static_cast<size_t>(W)), to(static_cast<size_t>(wide));
    if (!from || !to) {
        fresh.dispose();
        return false;
    }
    // Old column c lands at 2m - 1 - c from the old left edge; the side the mirror did not
    // reach shows the layer fully.
    const bool grows_left = W - m >= m;
    const int at = grows_left ? 0 : wide - W;
    for (int r = 0; r < H; ++r) {
        std::memset(from.get(), default_value, static_cast<size_t>(W));
        db->pb_get_mask_packed(static_cast<short>(r), 0, static_cast<short>(std::min(W, stored_width(db.get()))),
                               from.get(), false);
        std::memset(to.get(), 255, static_cast<size_t>(wide));
        for (int c = 0; c < W; ++c) to[static_cast<size_t>(at + W - 1 - c)] = from[static_cast<size_t>(c)];
        fresh->pb_put_mask_packed(static_cast<short>(r), 0, static_cast<short>(wide), to.get());
    }
    install_database(this, fresh);
    if (grows_left) bounds.left = static_cast<int16_t>(bounds.left + W - wide);
    bounds.right = static_cast<int16_t>(bounds.left + wide);
    return true;
}

bool layer_mask::FlipVertical(short row) {
    if (!db.valid()) return false;
    const int W = width_of(bounds), H = height_of(bounds);
    const int m = row - bounds.top;
    const int high = 2 * std::max(m, H - m);
    if (W <= 0 || H <= 0 || high <= 0 || high > kMaxSide) return false;
    picture_database fresh;
    if (!new_mask_database(fresh, db.owner, W, high, constant_word(this))) return false;
    host_row<uint8_t> line(static_cast<size_t>(W));
    if (!line) {
        fresh.dispose();
        return false;
    }
    const bool grows_up = H - m >= m;
    const int at = grows_up ? 0 : high - H;  // new row of old row H - 1
    for (int r = 0; r < H; ++r) {
        std::memset(line.get(), default_value, static_cast<size_t>(W));
        db->pb_get_mask_packed(static_cast<short>(r), 0, static_cast<short>(std::min(W, stored_width(db.get()))),
                               line.get(), false);
        fresh->pb_put_mask_packed(static_cast<short>(at + H - 1 - r), 0, static_cast<short>(W), line.get());
    }
    install_database(this, fresh);
    if (grows_up) bounds.top = static_cast<int16_t>(bounds.top + H - high);
    bounds.bottom = static_cast<int16_t>(bounds.top + high);
    return true;
}

// ---- Resampling ----

namespace {

struct resize_vars {
    IPictureDatabase* db;
    int row;
    int rows;
    int columns;
};

int16_t getmaskscan(void* context, unsigned* words) {
    auto* v = static_cast<resize_vars*>(context);
    if (v->row < v->rows) v->db->pb_get_mask(static_cast<short>(v->row), 0, static_cast<short>(v->columns), words, 3, false);
    ++v->row;
    return 0;
}

int16_t putmaskscan(void* context, unsigned* words) {
    auto* v = static_cast<resize_vars*>(context);
    if (v->row < v->rows) v->db->pb_put_mask(static_cast<short>(v->row), 0, static_cast<short>(v->columns), words, 3, false);
    ++v->row;
    return 0;
}

int16_t scaled(int16_t v, float f) { return static_cast<int16_t>(static_cast<int>(static_cast<double>(v) * f + 0.5)); }

}  // namespace

bool layer_mask::Resample(float sx, float sy) {
    if (!db.valid() || !(sx > 0.0f) || !(sy > 0.0f)) return false;
    const int W = width_of(bounds), H = height_of(bounds);
    const double wide = static_cast<double>(static_cast<float>(W) * sx) + 0.5;
    const double high = static_cast<double>(static_cast<float>(H) * sy) + 0.5;
    if (W <= 0 || H <= 0 || !(wide >= 1.0) || !(high >= 1.0) || wide > kMaxSide || high > kMaxSide) return false;
    const int nw = static_cast<int>(wide), nh = static_cast<int>(high);
    picture_database fresh;
    if (!new_mask_database(fresh, db.owner, nw, nh, constant_word(this))) return false;
    resize_vars from{db.get(), 0, H, std::min(W, stored_width(db.get()))};
    resize_vars to{fresh.get(), 0, nh, nw};
    const ResizePicProc proc = GetPixmapServices().resizepic ? GetPixmapServices().resizepic : &nearest_resizepic;
    if (proc(true, H, W, nh, nw, getmaskscan, &from, putmaskscan, &to, false, tile_data_pixels, 0.0, 0.0) != 0) {
        fresh.dispose();
        return false;
    }
    install_database(this, fresh);
    scale(sx, sy);
    return true;
}

void layer_mask::scale(float sx, float sy) {
    Rect m = mask_rect();
    layer_rect.left = scaled(layer_rect.left, sx);
    layer_rect.right = scaled(layer_rect.right, sx);
    layer_rect.top = scaled(layer_rect.top, sy);
    layer_rect.bottom = scaled(layer_rect.bottom, sy);
    m.left = scaled(m.left, sx);
    m.right = scaled(m.right, sx);
    m.top = scaled(m.top, sy);
    m.bottom = scaled(m.bottom, sy);
    set_mask_rect(m);
}

// ---- Fitting the mask to its layer ----

bool layer_mask_update_pixel_database_size_to_the_left(layer_mask* m, Rect& grown, const Rect& full) {
    if (!m || !m->db.valid()) return false;
    Box t = unite(box(grown), box(full));
    t.right = t.left + round_up(t.right - t.left, kMaskTileWidth);
    t.bottom = t.top + round_up(t.bottom - t.top, kTileSide);
    if (!fits16(t)) return false;
    picture_database fresh;
    if (!new_mask_database(fresh, m->db.owner, t.right - t.left, t.bottom - t.top, constant_word(m))) return false;
    const int w = width_of(full);
    host_row<uint8_t> row(static_cast<size_t>(std::max(w, 1)));
    if (!row) {
        fresh.dispose();
        grown = full;
        return false;
    }
    copy_rows(m->db.get(), 0, 0, fresh.get(), full.top - t.top, full.left - t.left, height_of(full), w, row.get(),
              constant_of(m));
    install_database(m, fresh);
    grown = rect16(t);
    return true;
}

namespace {

// A moved layer: the mask moves along and grows to cover the canvas again.
bool refit_moved(layer_mask* m, const Box& shifted, const Rect& canvas_rect, Box* result) {
    const Box u = unite(shifted, box(canvas_rect));
    if (!fits16(u)) return false;
    if (u.top != shifted.top || u.left != shifted.left || u.bottom != shifted.bottom || u.right != shifted.right) {
        picture_database fresh;
        if (!new_mask_database(fresh, m->db.owner, u.right - u.left, u.bottom - u.top, constant_word(m))) return false;
        const int w = shifted.right - shifted.left;
        host_row<uint8_t> row(static_cast<size_t>(std::max(w, 1)));
        if (!row) {
            fresh.dispose();
            return false;
        }
        copy_rows(m->db.get(), 0, 0, fresh.get(), shifted.top - u.top, shifted.left - u.left,
                  shifted.bottom - shifted.top, w, row.get(), constant_of(m));
        install_database(m, fresh);
    }
    dirty_thumbnails(m);
    *result = u;
    return true;
}

// A layer that changed size: the mask grows to cover it, to the right and down in whole tiles
// in place.
bool refit_resized(layer_mask* m, const Rect& layer_bounds, Box* result) {
    const Rect full = m->bounds;
    Box u = unite(box(layer_bounds), box(full));
    if (!fits16(u)) return false;
    if (same(rect16(u), full)) {
        *result = u;
        return true;
    }
    if (u.left < full.left || u.top < full.top) {
        Rect grown = rect16(u);
        if (!layer_mask_update_pixel_database_size_to_the_left(m, grown, full)) return false;
        *result = box(grown);
        return true;
    }
    u.right = u.left + round_up(u.right - u.left, kMaskTileWidth);
    u.bottom = u.top + round_up(u.bottom - u.top, kTileSide);
    if (!fits16(u)) return false;
    IPictureDatabase* db = m->db.get();
    const int rows = (u.bottom - u.top) / kTileSide - db->tiles_down;
    const int cols = (u.right - u.left) / kMaskTileWidth - db->tiles_across;
    if ((rows > 0 || cols > 0) &&
        !db->resize_database(0, 0, static_cast<short>(std::max(rows, 0)), static_cast<short>(std::max(cols, 0))))
        return false;
    *result = u;
    return true;
}

}  // namespace

bool layer_mask_cover_oversize(cruiser* item, const Rect& canvas_rect, bool force) {
    layer_mask* m = item ? item->layer_mask : nullptr;
    if (!m || !m->db.valid()) return false;
    const Rect N = item->bounds;
    // A mask read without its fit (some file forms) is taken as fitted to the layer as it is.
    if (empty_rect(m->layer_rect)) m->layer_rect = N;
    const Rect L = m->layer_rect;
    if (!force && same(L, N)) return true;
    const int dx = N.left - L.left, dy = N.top - L.top;
    const bool moved = N.right - L.right == dx && N.bottom - L.bottom == dy;
    Box r{};
    if (moved) {
        const Box f = box(m->bounds);
        if (!refit_moved(m, Box{f.top + dy, f.left + dx, f.bottom + dy, f.right + dx}, canvas_rect, &r)) return false;
    } else if (!refit_resized(m, N, &r)) {
        return false;
    }
    m->layer_rect = N;
    m->bounds = rect16(r);
    return true;
}

bool undo_layer_mask_cover_oversize(cruiser* item, const Rect& canvas_rect, bool force, const Rect* saved) {
    (void)canvas_rect;
    layer_mask* m = item ? item->layer_mask : nullptr;
    if (!m || !m->db.valid() || !saved) return false;
    const Rect N = item->bounds;
    if (empty_rect(m->layer_rect)) m->layer_rect = N;
    const Rect L = m->layer_rect;
    if (!force && same(L, N)) return true;
    if (N.top == L.top && N.left == L.left) return true;
    const Rect M = m->mask_rect();
    const Box back{saved->top + N.top, saved->left + N.left, saved->bottom + N.top, saved->right + N.left};
    if (!fits16(back)) return false;
    if (!same(M, *saved)) {
        const bool vertical = M.top != saved->top || M.bottom != saved->bottom;
        const bool horizontal = M.left != saved->left || M.right != saved->right;
        const int w = width_of(*saved), h = height_of(*saved);
        picture_database fresh;
        if (!new_mask_database(fresh, m->db.owner, w, h, constant_word(m))) return false;
        host_row<uint8_t> row(static_cast<size_t>(w));
        if (!row) {
            fresh.dispose();
            return false;
        }
        const int ro = L.top - N.top >= 1 && vertical ? saved->top - M.top : 0;
        const int co = L.left - N.left >= 1 && horizontal ? saved->left - M.left : 0;
        copy_rows(m->db.get(), ro, co, fresh.get(), 0, 0, h, w, row.get(), constant_of(m));
        install_database(m, fresh);
    }
    dirty_thumbnails(m);
    m->layer_rect = N;
    m->set_mask_rect(*saved);
    return true;
}
