#include "document/picture_bounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

namespace {

// Content box (inclusive, tile coordinates) of tile (c, r) under the mask; false when the tile
// equals the background everywhere.
bool tile_box(IPictureDatabase* db, int c, int r, uint32_t mask, int& t, int& l, int& b, int& rt) {
    ITileControl* s = db->slot(c, r);
    const uint32_t bg = db->background & mask;
    if (s->flags & kSlotConstant) {
        if ((s->value & mask) == bg) return false;
        t = l = 0;
        b = rt = 239;
        return true;
    }
    // Main thread: nothing else loads tiles while this one is read.
    ITile* tile = db->load_tile(static_cast<short>(c), static_cast<short>(r), false, false, true);
    if (!tile) return false;
    const uint32_t* d = tile->data;
    t = l = 240;
    b = rt = -1;
    for (int y = 0; y < 240; ++y) {
        const uint32_t* p = d + y * 240;
        for (int x = 0; x < 240; ++x) {
            if ((p[x] & mask) == bg) continue;
            t = std::min(t, y);
            b = y;
            l = std::min(l, x);
            rt = std::max(rt, x);
        }
    }
    return b >= 0;
}

bool tile_has_content(IPictureDatabase* db, int c, int r, uint32_t mask) {
    int t, l, b, rt;
    return tile_box(db, c, r, mask, t, l, b, rt);
}

bool database_tile_bounds(IPictureDatabase* db, uint32_t mask, int& top, int& left, int& bottom, int& right) {
    if (!db || !db->valid || !db->slots) return false;
    top = left = INT32_MAX;
    bottom = right = -1;
    for (int r = 0; r < db->tiles_down; ++r)
        for (int c = 0; c < db->tiles_across; ++c)
            if (tile_has_content(db, c, r, mask)) {
                top = std::min(top, r);
                left = std::min(left, c);
                bottom = std::max(bottom, r);
                right = std::max(right, c);
            }
    return bottom >= 0;
}

bool live(const picture_database& h) { return h.valid(); }

}  // namespace

bool process_const_tile_bounds(uint32_t background, uint32_t mask, const ITileControl* slot, int side, uint8_t* edge,
                               bool* found) {
    if (!slot || !(slot->flags & kSlotConstant)) return false;
    if ((slot->value & mask) == (background & mask)) return true;
    *edge = side < 2 ? 0 : 239;
    *found = true;
    return true;
}

bool find_database_bounds(const picture_database& h, Rect* rect, uint32_t mask) {
    IPictureDatabase* db = h.get();
    if (!db || !db->valid || !db->slots || !rect) return false;
    const int c0 = std::max(0, rect->left / 240), c1 = std::min(db->tiles_across - 1, (rect->right - 1) / 240);
    const int r0 = std::max(0, rect->top / 240), r1 = std::min(db->tiles_down - 1, (rect->bottom - 1) / 240);
    if (c0 > c1 || r0 > r1) return false;
    int top = INT32_MAX, left = INT32_MAX, bottom = -1, right = -1;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            int t, l, b, rt;
            if (!tile_box(db, c, r, mask, t, l, b, rt)) continue;
            top = std::min(top, t + 240 * r);
            left = std::min(left, l + 240 * c);
            bottom = std::max(bottom, b + 240 * r);
            right = std::max(right, rt + 240 * c);
        }
    if (bottom < 0) return false;
    *rect = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom + 1),
                 static_cast<int16_t>(right + 1)};
    return true;
}

bool find_layer_tile_bounds(picture* p, int* top, int* left, int* bottom, int* right) {
    int t, l, b, r;
    const bool has_pd = database_tile_bounds(p->pd.get(), 0xFF000000u, t, l, b, r);
    if (!has_pd) {
        if (live(p->dd)) return database_tile_bounds(p->dd.get(), 0xFFFFFFFFu, *top, *left, *bottom, *right);
        if (live(p->fd)) return database_tile_bounds(p->fd.get(), 0xFFFFFFFFu, *top, *left, *bottom, *right);
        return false;
    }
    for (picture_database* h : {&p->dd, &p->fd}) {
        int t2, l2, b2, r2;
        if (live(*h) && database_tile_bounds(h->get(), 0xFFFFFFFFu, t2, l2, b2, r2)) {
            t = std::min(t, t2);
            l = std::min(l, l2);
            b = std::max(b, b2);
            r = std::max(r, r2);
        }
    }
    *top = t, *left = l, *bottom = b, *right = r;
    return true;
}

void recompute_mask_bounds(layer* lay, bool) {
    if (!lay || lay->is_document) return;
    if (lay->kind != kItemRaster && lay->kind != kItemWatercolor && lay->kind != kItemLiquidInk) return;
    if (lay->kind == kItemRaster && lay->bordered && lay->reference_kind > 0) return;
    canvas* doc = canvas::main_buffer;
    Rect result{0, 0, 0, 0};
    bool found = false;
    int tt, tl, tb, tr;
    if (find_layer_tile_bounds(lay, &tt, &tl, &tb, &tr)) {
        Rect tiles{static_cast<int16_t>(tt * 240), static_cast<int16_t>(tl * 240), static_cast<int16_t>(tb * 240 + 240),
                   static_cast<int16_t>(tr * 240 + 240)};
        Rect r = tiles;
        if (find_database_bounds(lay->pd, &r, 0xFF000000u)) {
            for (picture_database* h : {&lay->dd, &lay->fd}) {
                Rect o = tiles;
                if (live(*h) && find_database_bounds(*h, &o, 0xFFFFFFFFu)) merge_rect(&o, &r);
            }
            result = r;
            found = true;
        } else if (live(lay->dd) || live(lay->fd)) {
            Rect o = tiles;
            bool ok = true;
            if (live(lay->dd)) ok = find_database_bounds(lay->dd, &o, 0xFFFFFFFFu);
            if (ok && live(lay->fd)) ok = find_database_bounds(lay->fd, &o, 0xFFFFFFFFu);
            if (ok) {
                result = o;
                found = true;
            }
        }
    }
    if (!found) {
        Rect db = doc ? doc->bounds : Rect{0, 0, lay->height, lay->width};
        result = Rect{static_cast<int16_t>(std::clamp<int>(db.top - lay->origin_v, 0, lay->height)),
                      static_cast<int16_t>(std::clamp<int>(db.left - lay->origin_h, 0, lay->width)),
                      static_cast<int16_t>(std::clamp<int>(db.bottom - lay->origin_v, 0, lay->height)),
                      static_cast<int16_t>(std::clamp<int>(db.right - lay->origin_h, 0, lay->width))};
    }
    Rect nb{static_cast<int16_t>(result.top + lay->origin_v), static_cast<int16_t>(result.left + lay->origin_h),
            static_cast<int16_t>(result.bottom + lay->origin_v), static_cast<int16_t>(result.right + lay->origin_h)};
    const DocumentHost& host = GetDocumentHost();
    Rect old = lay->bounds;
    if ((old.top != nb.top || old.left != nb.left || old.bottom != nb.bottom || old.right != nb.right) &&
        host.display_item_marquee()) {
        merge_rect(&nb, &old);
        host.inval_back(doc, nullptr, &old, true, true, nullptr);
    }
    lay->bounds = nb;
    lay->bounds_stale() = 0;
}

namespace {

int tiles_change(int margin, int empty) {
    if (margin < 50) return (289 - margin) / 240;
    if (margin >= 290) return -std::min(empty, (margin - 50) / 240);
    return 0;
}

}  // namespace

void normalize_orphan_layer_border(layer* l, int16_t H, int16_t W) {
    if (!l || !l->bordered || !l->pd.valid()) return;
    if (l->kind != kItemRaster && l->kind != kItemWatercolor && l->kind != kItemLiquidInk) return;
    if (l->kind == kItemRaster && l->reference_kind > 0) return;
    const int X = l->origin_h, Y = l->origin_v;
    l->content_h = static_cast<int16_t>(l->bounds.left - X);
    l->content_v = static_cast<int16_t>(l->bounds.top - Y);
    const int R = l->pd->tiles_down, C = l->pd->tiles_across;
    int ct, cl, cb, cr;
    if (!find_layer_tile_bounds(l, &ct, &cl, &cb, &cr)) {
        ct = R - 1;
        cl = C - 1;
        cb = cr = 0;
    }
    const int top = tiles_change(-Y, ct), left = tiles_change(-X, cl);
    const int bottom = tiles_change(Y + l->height - H, R - cb - 1), right = tiles_change(X + l->width - W, C - cr - 1);
    if (!top && !left && !bottom && !right) return;
    const int nh = l->height + 240 * (top + bottom), nw = l->width + 240 * (left + right);
    // Sizes beyond the 16-bit fields are refused like a failed resize.
    if (nh < 1 || nw < 1 || nh > 32767 || nw > 32767) return;
    if (!l->pd->resize_database(static_cast<short>(top), static_cast<short>(left), static_cast<short>(bottom),
                                static_cast<short>(right)))
        return;
    for (picture_database* h : {&l->wd, &l->fd, &l->td, &l->dd})
        if (h->valid())
            (*h)->resize_database(static_cast<short>(top), static_cast<short>(left), static_cast<short>(bottom),
                                  static_cast<short>(right));
    l->height = static_cast<int16_t>(nh);
    l->width = static_cast<int16_t>(nw);
    if (top || left) {
        l->origin_h = static_cast<int16_t>(X - 240 * left);
        l->origin_v = static_cast<int16_t>(Y - 240 * top);
        l->content_h = static_cast<int16_t>(l->content_h + 240 * left);
        l->content_v = static_cast<int16_t>(l->content_v + 240 * top);
        const DocumentHost& host = GetDocumentHost();
        host.translate_frisket_queue(&l->friskets, left * 240 * 65536, top * 240 * 65536);
        if (l->frisket_rect.bottom > l->frisket_rect.top && l->frisket_rect.right > l->frisket_rect.left)
            offset_rect(&l->frisket_rect, static_cast<short>(240 * left), static_cast<short>(240 * top));
    }
    Rect b = l->bounds;
    int t = std::max(0, b.top - l->origin_v), lf = std::max(0, b.left - l->origin_h);
    int bt = std::min<int>(l->height, b.bottom - l->origin_v), rt = std::min<int>(l->width, b.right - l->origin_h);
    l->bounds = Rect{static_cast<int16_t>(t + l->origin_v), static_cast<int16_t>(lf + l->origin_h),
                     static_cast<int16_t>(bt + l->origin_v), static_cast<int16_t>(rt + l->origin_h)};
}

void normalize_layer_border(layer* l) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    normalize_orphan_layer_border(l, doc->height, doc->width);
}

int fill_picture_rect(picture* p, Rect rect, uint32_t colour, bool replace_alpha, bool) {
    if (!p || !p->pd.valid()) return 0;
    // Clipped to the databases, so nothing is written outside them.
    rect.top = std::max<int16_t>(rect.top, 0);
    rect.left = std::max<int16_t>(rect.left, 0);
    rect.bottom = std::min(rect.bottom, p->height);
    rect.right = std::min(rect.right, p->width);
    const int w = rect.right - rect.left;
    if (w <= 0 || rect.bottom <= rect.top) return 1;
    std::vector<unsigned> row;
    try {
        row.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    GetDocumentHost().set_cursor(4);
    auto put = [&](picture_database& h, int y, uint32_t v) {
        if (!h.valid()) return;
        std::fill(row.begin(), row.end(), v);
        h->pb_put(static_cast<short>(y), rect.left, static_cast<short>(w), row.data());
    };
    for (int y = rect.top; y < rect.bottom; ++y) {
        if (replace_alpha) {
            put(p->pd, y, colour);
        } else {
            p->pd->pb_get(static_cast<short>(y), rect.left, static_cast<short>(w), row.data());
            for (auto& v : row) v = (v & 0xFF000000u) | (colour & 0x00FFFFFFu);
            p->pd->pb_put(static_cast<short>(y), rect.left, static_cast<short>(w), row.data());
        }
        if (p->kind == kItemWatercolor) {
            put(p->dd, y, 0);
            put(p->fd, y, 0);
            put(p->wd, y, 0);
        } else if (p->kind == kItemLiquidInk) {
            put(p->dd, y, 0xBF000000u);
            put(p->wd, y, 0xFF000000u);
        } else {
            if (p->dd.valid()) put(p->dd, y, p->dd->background);
            put(p->fd, y, 0);
        }
    }
    return 1;
}

void blit_pd(Rect rect, int16_t dest_left, int16_t dest_top, uint32_t mask, picture* source, picture* destination) {
    if (!source || !destination || !source->pd.valid() || !destination->pd.valid()) return;
    // Clip the source to its picture and the destination to its own, keeping them aligned.
    int sl = rect.left, st = rect.top, sr = rect.right, sb = rect.bottom;
    int dl = dest_left, dt = dest_top;
    auto clip_low = [](int& s, int& d, int slo, int dlo) {
        int k = std::max(slo - s, dlo - d);
        if (k > 0) s += k, d += k;
    };
    clip_low(sl, dl, 0, 0);
    clip_low(st, dt, 0, 0);
    sr = std::min({sr, static_cast<int>(source->width), sl + (destination->width - dl)});
    sb = std::min({sb, static_cast<int>(source->height), st + (destination->height - dt)});
    const int w = sr - sl, h = sb - st;
    if (w <= 0 || h <= 0) return;
    std::vector<unsigned> a(static_cast<size_t>(w)), b(static_cast<size_t>(w));
    const bool backwards = source == destination && dt > st;
    for (int i = 0; i < h; ++i) {
        int k = backwards ? h - 1 - i : i;
        source->pd->pb_get(static_cast<short>(st + k), static_cast<short>(sl), static_cast<short>(w), a.data());
        if (mask != 0xFFFFFFFFu) {
            destination->pd->pb_get(static_cast<short>(dt + k), static_cast<short>(dl), static_cast<short>(w), b.data());
            for (int x = 0; x < w; ++x) a[x] = (mask & a[x]) | (~mask & b[x]);
        }
        destination->pd->pb_put(static_cast<short>(dt + k), static_cast<short>(dl), static_cast<short>(w), a.data());
    }
}

void gray_border(picture* p) {
    if (!p || !p->pd.valid()) return;
    IPictureDatabase* db = p->pd.get();
    const uint32_t v = window_background_color | 0xFF000000u;
    const int W = db->tiles_across * 240, H = db->tiles_down * 240;
    std::vector<unsigned> row(static_cast<size_t>(W), v);
    for (int y = 0; y < H; ++y) {
        if (y >= p->height) {
            db->pb_put(static_cast<short>(y), 0, static_cast<short>(W), row.data());
        } else if (W > p->width) {
            db->pb_put(static_cast<short>(y), p->width, static_cast<short>(W - p->width), row.data());
        }
    }
}

void inval_picture_rect(canvas* doc, const Rect* rect) {
    GetDocumentHost().inval_back(doc, nullptr, rect, true, true, nullptr);
}

void adjust_rect_for_areaav(Rect* r, int32_t zoom) {
    if (!sAreaAveraging.getValue() || !r || zoom <= 0) return;
    int k = static_cast<int>(static_cast<int64_t>(std::trunc(65536.0 / zoom * 65536.0)) >> 16);
    k = std::min(k, 16);
    static const int16_t steps[17] = {0, 0, 2, 2, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 16};
    const int s = steps[k];
    if (s == 0) return;
    r->left = static_cast<int16_t>(r->left - r->left % s);
    r->top = static_cast<int16_t>(r->top - r->top % s);
    if (r->right % s) r->right = static_cast<int16_t>(r->right - r->right % s + s);
    if (r->bottom % s) r->bottom = static_cast<int16_t>(r->bottom - r->bottom % s + s);
}

struct ghost_record {
    int64_t value;
    int32_t flag;
};

void create_ghost_info(canvas* doc) {
    if (!doc) return;
    destroy_ghost_info(doc);
    doc->ghost_info = new ghost_record{0, 1};
}

void destroy_ghost_info(canvas* doc) {
    if (!doc || !doc->ghost_info) return;
    delete static_cast<ghost_record*>(doc->ghost_info);
    doc->ghost_info = nullptr;
}
