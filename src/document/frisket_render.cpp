#include "document/frisket_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/memory_blocks.h"
#include "document/document_host.h"
#include "document/feather.h"
#include "document/frisket.h"
#include "document/items.h"
#include "document/selection.h"
#include "document/undo_host.h"
#include "host/memory.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

bool selection_antialiased = true;
FeatherRenderingProc feather_frisket_rendering_proc = feather_frisket_rendering;

namespace {

constexpr int kSub = 4;                    // samples per pixel side
constexpr int kFullCoverage = kSub * kSub;  // 16
constexpr double kQuarter = 1.0 / 16384.0;  // 16.16 to quarter pixels
constexpr int kFirstCapacity = 100;
constexpr int kEdgeSpare = 10;
constexpr uint64_t kRoomMargin = 128000;
constexpr uint32_t kTop = 0xFF000000u;
constexpr uint32_t kNothingSelected = 0xFF000000u;
constexpr int kBusyCursor = 4, kNormalCursor = -1;

struct edge {
    edge* next;
    double x;  // where the edge crosses the current sub-scanline (quarter pixels)
    double slope;
    double bottom;
    uint8_t up;
};

struct crossing {
    int32_t x;
    uint8_t up;
};

template <class T>
T* alloc(size_t count, bool clear) {
    if (count == 0 || count > (size_t{1} << 30) / sizeof(T)) return nullptr;
    const Size bytes = static_cast<Size>(count * sizeof(T));
    return reinterpret_cast<T*>(clear ? NewPtrClear(bytes) : NewPtr(bytes));
}
template <class T>
void release(T*& p) {
    DisposePtr(reinterpret_cast<Ptr>(p));
    p = nullptr;
}

// ---- The scan's module-level state ----
struct scan_state {
    IPictureDatabase* db = nullptr;
    picture* pic = nullptr;
    const frisket* path = nullptr;
    uint16_t (*coverage)(int16_t) = aa_alpha_value;
    bool winding = false;
    bool inverted = false;
    int clip_bottom = 0, clip_right = 0;  // quarter pixels
    int32_t sumbufminx = 0;
    int32_t dsminx = 0;
    int32_t nsumbuf = 0;
    int16_t* used = nullptr;
    // Behind the counters, in the same block: +4 where a run of whole sample pixels starts and
    // -4 after it ends, added into the counters once per pixel row.
    int16_t* full = nullptr;
    // The counters touched since the last pixel row (none: lo > hi).
    int32_t lo = 0, hi = -1;
    edge* edges = nullptr;
    int edge_capacity = 0;
    int edge_count = 0;
    edge** buckets = nullptr;
    uint32_t* linebuf = nullptr;
    // The tiles of the current band of pixel rows, pinned for writing when first needed and let
    // go when the scan leaves the band.
    ITile** band_tiles = nullptr;
    int band_row = -1;
    // The new mask byte of a pixel by its sample count (0..16) and its old mask byte.
    uint8_t (*coverage_table)[256] = nullptr;
    crossing* crossings = nullptr;
    crossing* sorted = nullptr;
    int capacity = 0;
    bool written = false;
    Rect rect{0, 0, 0, 0};
} S;

void release_band() {
    if (!S.band_tiles || !S.db) return;
    for (int c = 0; c < S.db->tiles_across; ++c)
        if (ITile* t = S.band_tiles[c]) {
            t->users.fetch_sub(1, std::memory_order_release);
            S.band_tiles[c] = nullptr;
        }
    S.band_row = -1;
}

void free_scan() {
    release_band();
    release(S.band_tiles);
    release(S.used);
    S.full = nullptr;
    release(S.edges);
    release(S.buckets);
    release(S.linebuf);
    release(S.coverage_table);
    release(S.crossings);
    release(S.sorted);
    S.capacity = 0;
}

bool grow_crossings(int count) {
    if (count <= S.capacity) return true;
    int cap = std::max(kFirstCapacity, (count * 150 + 99) / 100);
    cap += cap & 1;
    release(S.crossings);
    release(S.sorted);
    S.crossings = alloc<crossing>(static_cast<size_t>(cap), false);
    S.sorted = alloc<crossing>(static_cast<size_t>(cap), false);
    S.capacity = (S.crossings && S.sorted) ? cap : 0;
    return S.capacity != 0;
}

// ---- Edges ----

struct segment_range {
    bool used;
    int32_t s0;
};

// The first sub-scanline of a segment from top to bottom (quarter pixels), clipped to the rows.
segment_range range_of(double top_y, double bottom_y) {
    double s = std::ceil(top_y);
    if (s >= S.clip_bottom) return {false, 0};
    if (s < 0) {
        if (std::floor(bottom_y) < 0) return {false, 0};
        s = 0;
    }
    return {true, static_cast<int32_t>(s)};
}

template <class Fn>
void for_each_segment(const frisket* f, Fn fn) {
    const int n = std::min<int>(f->point_count, static_cast<int>(f->points.size()) - 1);
    for (int i = 1; i <= n; ++i) fn(f->points[i - 1], f->points[i]);
    if (!f->sub_paths.next) return;
    for (const queue* q = f->sub_paths.next; q != &f->sub_paths; q = q->next) for_each_segment(static_cast<const frisket*>(q), fn);
}

int f_nsegs_2(const frisket* f) {
    int count = 0;
    for_each_segment(f, [&](const frisket_point& a, const frisket_point& b) {
        if (a.y == b.y) return;
        const double ya = a.y * kQuarter, yb = b.y * kQuarter;
        if (range_of(std::min(ya, yb), std::max(ya, yb)).used) ++count;
    });
    return count;
}

void f_segs_2(const frisket* f) {
    for_each_segment(f, [&](const frisket_point& prev, const frisket_point& cur) {
        if (prev.y == cur.y || S.edge_count >= S.edge_capacity) return;
        const bool up = cur.y < prev.y;
        const frisket_point& top = up ? cur : prev;
        const frisket_point& bottom = up ? prev : cur;
        const double ty = top.y * kQuarter, by = bottom.y * kQuarter;
        const segment_range r = range_of(ty, by);
        if (!r.used) return;
        edge& e = S.edges[S.edge_count++];
        e.slope = (static_cast<double>(bottom.x) - top.x) / (static_cast<double>(bottom.y) - top.y);
        e.x = top.x * kQuarter + (r.s0 - ty) * e.slope;
        e.bottom = by;
        e.up = up ? 1 : 0;
        e.next = S.buckets[r.s0];
        S.buckets[r.s0] = &e;
    });
}

// ---- Coverage ----

void output_span(int32_t x0, int32_t x1) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, S.clip_right);
    // Samples outside the counters (a path whose bounds do not enclose it) are dropped.
    x0 = std::max(x0, S.sumbufminx);
    x1 = std::min<int64_t>(x1, int64_t{S.sumbufminx} + int64_t{S.nsumbuf} * kSub);
    if (x0 >= x1) return;
    const int32_t a = x0 - S.sumbufminx, b = x1 - S.sumbufminx;
    const int32_t first = a / kSub, last = (b - 1) / kSub;
    S.lo = std::min(S.lo, first);
    S.hi = std::max(S.hi, last);
    if (first == last) {
        S.used[first] = static_cast<int16_t>(S.used[first] + (b - a));
        return;
    }
    S.used[first] = static_cast<int16_t>(S.used[first] + (kSub - a % kSub));
    S.used[last] = static_cast<int16_t>(S.used[last] + (b - last * kSub));
    if (last > first + 1) {
        S.full[first + 1] = static_cast<int16_t>(S.full[first + 1] + kSub);
        S.full[last] = static_cast<int16_t>(S.full[last] - kSub);
    }
}

void note_written(int row, int left, int right) {
    if (!S.written) {
        S.rect = Rect{static_cast<int16_t>(row), static_cast<int16_t>(left), static_cast<int16_t>(row + 1), static_cast<int16_t>(right)};
        S.written = true;
        return;
    }
    S.rect.top = std::min<int16_t>(S.rect.top, static_cast<int16_t>(row));
    S.rect.bottom = std::max<int16_t>(S.rect.bottom, static_cast<int16_t>(row + 1));
    S.rect.left = std::min<int16_t>(S.rect.left, static_cast<int16_t>(left));
    S.rect.right = std::max<int16_t>(S.rect.right, static_cast<int16_t>(right));
}

// The new mask byte of a pixel covered by `count` samples whose byte was `t`.
uint8_t covered(uint32_t t, int16_t count) {
    const uint16_t u = count >= kFullCoverage ? 0xFFFF : S.coverage(count);
    if (u == 0xFFFF) return S.inverted ? 255 : 0;
    const uint32_t h = 255 - (u >> 8);
    return static_cast<uint8_t>(S.inverted ? 255 - (h * (255 - t) + 127) / 255 : (t * h + 127) / 255);
}

bool make_coverage_table() {
    S.coverage_table = alloc<uint8_t[256]>(kFullCoverage + 1, false);
    if (!S.coverage_table) return false;
    for (int c = 0; c <= kFullCoverage; ++c)
        for (uint32_t t = 0; t < 256; ++t) S.coverage_table[c][t] = covered(t, static_cast<int16_t>(c));
    return true;
}

// New mask bytes for `n` pixels that share one sample count.
void cover_run(uint32_t* line, int n, int count) {
    const uint8_t* table = S.coverage_table[std::min(count, kFullCoverage)];
    if (count >= kFullCoverage) {
        const uint32_t top = uint32_t{table[0]} << 24;
        for (int k = 0; k < n; ++k) line[k] = (line[k] & ~kTop) | top;
        return;
    }
    for (int k = 0; k < n; ++k) line[k] = (line[k] & ~kTop) | uint32_t{table[line[k] >> 24]} << 24;
}

// The counters of one pixel row folded into the row's pixels: `run` carries the whole-pixel runs
// from the left; the counters are cleared on the way. Keeps the first and last pixel written.
struct row_pass {
    int16_t* used;
    int16_t* full;
    int16_t run = 0;
    int first = -1, last = -1;

    void note(int k0, int k1) {
        if (first < 0) first = k0;
        last = k1;
    }
    void pixel(int i, uint32_t* px, int k) {
        run = static_cast<int16_t>(run + full[i]);
        const int count = used[i] + run;
        used[i] = 0;
        full[i] = 0;
        if (count == 0) return;
        cover_run(px, 1, count);
        note(k, k);
    }
    // The `n` pixels of `line` (pixel k0 of the row onwards) from counter i0; stretches of eight
    // untouched counters share the running count.
    void pixels(int i0, uint32_t* line, int k0, int n) {
        constexpr int kBlock = 8;
        int k = 0;
        for (; k + kBlock <= n; k += kBlock) {
            uint64_t words[4];
            std::memcpy(words, used + i0 + k, sizeof words / 2);
            std::memcpy(words + 2, full + i0 + k, sizeof words / 2);
            if ((words[0] | words[1] | words[2] | words[3]) != 0) {
                for (int j = k; j < k + kBlock; ++j) pixel(i0 + j, line + j, k0 + j);
                continue;
            }
            if (run == 0) continue;
            cover_run(line + k, kBlock, run);
            note(k0 + k, k0 + k + kBlock - 1);
        }
        for (; k < n; ++k) pixel(i0 + k, line + k, k0 + k);
    }
};

// The tile of column `c` in the band of pixel row `row`, pinned for writing (null when it cannot
// be had).
ITile* band_tile(int row, int c) {
    const int r = row / kTileSide;
    if (r != S.band_row) {
        release_band();
        S.band_row = r;
    }
    ITile*& t = S.band_tiles[c];
    if (!t) t = S.db->load_tile(static_cast<short>(c), static_cast<short>(r), TileLoad::Writing(TileLoad::Pin::Yes));
    return t;
}

// Writes the pixel row from the counters touched since the last row, adding in the whole-pixel
// runs and clearing the counters in the same pass, in place in the row's tiles, clipped to the
// picture.
void end_scan(int s) {
    if (s % kSub != kSub - 1 || S.lo > S.hi) return;
    const int row = s / kSub;
    const int left = std::max(S.dsminx + S.lo, 0), right = std::min<int>(S.dsminx + S.hi + 1, S.pic->width);
    row_pass pass{S.used, S.full};
    int i = S.lo;
    if (row < S.pic->height && left < right) {
        for (const int start = left - S.dsminx; i < start; ++i) {
            pass.run = static_cast<int16_t>(pass.run + S.full[i]);
            S.used[i] = 0;
            S.full[i] = 0;
        }
        for (int x = left; x < right;) {
            const int c = x / kTileSide, offset = x % kTileSide, n = std::min(right - x, kTileSide - offset);
            ITile* t = band_tile(row, c);
            // A tile that cannot be had keeps its pixels; the counters are still used up.
            uint32_t* line = t ? t->data + (row % kTileSide) * kTileSide + offset : S.linebuf;
            pass.pixels(i, line, x - left, n);
            i += n;
            x += n;
        }
        if (pass.first >= 0) note_written(row, left + pass.first, left + pass.last + 1);
    }
    if (i <= S.hi) std::fill(S.used + i, S.used + S.hi + 1, int16_t{0});
    std::fill(S.full + i, S.full + S.hi + 2, int16_t{0});
    S.lo = S.nsumbuf;
    S.hi = -1;
}

// Sorts the crossings by x, keeping the order of equal ones: by insertion in short runs, then
// merged through the scratch array (insertion alone is quadratic, and a path of a thousand
// vertices crosses a sub-scanline hundreds of times).
void sort_crossings(int n) {
    constexpr int kRun = 16;
    auto by_x = [](const crossing& a, const crossing& b) { return a.x < b.x; };
    for (int lo = 0; lo < n; lo += kRun) {
        const int hi = std::min(lo + kRun, n);
        for (int i = lo + 1; i < hi; ++i) {
            const crossing c = S.crossings[i];
            int j = i;
            for (; j > lo && S.crossings[j - 1].x > c.x; --j) S.crossings[j] = S.crossings[j - 1];
            S.crossings[j] = c;
        }
    }
    crossing* from = S.crossings;
    crossing* to = S.sorted;
    for (int width = kRun; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            const int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, by_x);
        }
        std::swap(from, to);
    }
    if (from != S.crossings) std::copy(from, from + n, S.crossings);
}

// One sub-scanline: the crossings of the `count` active edges, sorted and paired into spans. The
// edges step on to the next sub-scanline as their crossings are taken.
bool scan_line(edge* active, int count) {
    if (!grow_crossings(count)) return false;
    int n = 0;
    for (edge* e = active; e; e = e->next) {
        const double cx = std::clamp(std::ceil(e->x), -2147483647.0, 2147483647.0);
        S.crossings[n++] = crossing{static_cast<int32_t>(cx), e->up};
        e->x += e->slope;
    }
    n &= ~1;
    sort_crossings(n);
    if (!S.winding) {
        for (int i = 0; i + 1 < n; i += 2) output_span(S.crossings[i].x, S.crossings[i + 1].x);
        return true;
    }
    for (int i = 0; i < n;) {
        int w = S.crossings[i].up ? -1 : 1;
        int j = i + 1;
        for (; j < n; ++j) {
            w += S.crossings[j].up ? -1 : 1;
            if (w == 0) break;
        }
        if (j >= n) break;
        output_span(S.crossings[i].x, S.crossings[j].x);
        i = j + 1;
    }
    return true;
}

void run_scan() {
    edge* active = nullptr;
    const int last = S.clip_bottom;  // rows past the picture write nothing
    int s = 0;
    for (; s < last; ++s) {
        while (edge* e = S.buckets[s]) {
            S.buckets[s] = e->next;
            e->next = active;
            active = e;
        }
        int count = 0;
        for (edge** link = &active; *link;) {
            if ((*link)->bottom <= s) {
                *link = (*link)->next;
            } else {
                link = &(*link)->next;
                ++count;
            }
        }
        if (!scan_line(active, count)) break;
        end_scan(s);
    }
    if (s < last) end_scan(s | (kSub - 1));  // the row in progress when the scan stopped early
}

bool prepare_scan(picture* p, frisket* f, bool to_scratch) {
    S.pic = p;
    S.path = f;
    S.db = to_scratch ? p->fd.get() : p->pd.get();
    S.coverage = selection_antialiased ? aa_alpha_value : alpha_value;
    S.winding = (f->flags & kFrisketWinding) != 0;
    S.inverted = (f->flags & kFrisketInverted) != 0;
    S.clip_bottom = kSub * p->height;
    S.clip_right = kSub * p->width;
    S.written = false;
    S.rect = Rect{0, 0, 0, 0};
    if (!S.db || !S.db->valid || p->height <= 0 || p->width <= 0) return false;
    const int64_t left = ((int64_t{f->bounds[0]} + 0x2000) >> 14) - kSub;
    const int64_t right = (int64_t{f->bounds[2]} + 0x2000) >> 14;
    const int64_t minx = left >= 0 ? left / kSub * kSub : -((-left + kSub - 1) / kSub) * kSub;
    const int64_t count = ((right + 7) >> 2) - minx / kSub + 1;
    if (count <= 0 || count > (int64_t{1} << 24)) return false;
    S.sumbufminx = static_cast<int32_t>(minx);
    S.dsminx = static_cast<int32_t>(minx / kSub);
    S.nsumbuf = static_cast<int32_t>(count);
    S.used = alloc<int16_t>(2 * static_cast<size_t>(S.nsumbuf) + 1, true);
    S.full = S.used ? S.used + S.nsumbuf : nullptr;
    S.lo = S.nsumbuf;
    S.hi = -1;
    if (!S.used || !grow_crossings(kFirstCapacity)) return false;
    const int edges = f_nsegs_2(f);
    const uint64_t room = uint64_t{4} * p->height * 8 + uint64_t(edges + kEdgeSpare) * 56 + kRoomMargin;
    if (!CallMemoryPrep(room)) return false;
    S.edge_capacity = edges + kEdgeSpare;
    S.edge_count = 0;
    S.edges = alloc<edge>(static_cast<size_t>(S.edge_capacity), false);
    S.buckets = alloc<edge*>(static_cast<size_t>(S.clip_bottom), true);
    S.linebuf = alloc<uint32_t>(static_cast<size_t>(kTileSide), false);
    S.band_tiles = alloc<ITile*>(static_cast<size_t>(S.db->tiles_across), true);
    S.band_row = -1;
    return S.edges && S.buckets && S.linebuf && S.band_tiles && make_coverage_table();
}

Rect clip_to_picture(const Rect& r, const picture* p) {
    Rect c{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, p->height),
           std::min<int16_t>(r.right, p->width)};
    if (c.bottom <= c.top || c.right <= c.left) return Rect{0, 0, 0, 0};
    return c;
}

bool renderable(const frisket* f) {
    return (f->flags & kFrisketRendered) && !(f->flags & (kFrisketControlPoints | kFrisketRepresentative));
}

struct queue_walk {
    picture* pic;
    bool document;
    bool first = true;
    Rect u{0, 0, 0, 0};
    int32_t last_radius = 0;
    bool any = false;
};

void unite(queue_walk& w, const Rect& r) {
    if (w.first) {
        w.u = r;
        w.first = false;
        return;
    }
    w.u = Rect{std::min(w.u.top, r.top), std::min(w.u.left, r.left), std::max(w.u.bottom, r.bottom), std::max(w.u.right, r.right)};
}

// The document walk (each path feathered on its own) and the picture walk (rendered plain, the
// union feathered afterwards with the last radius).
void walk_queue(queue_walk& w, queue* q) {
    if (!q || !q->next) return;
    for (queue* e = q->next; e != q; e = e->next) {
        frisket* f = frisket::FromQueue(e);
        if (f->is_group) {
            walk_queue(w, &f->sub_paths);
            continue;
        }
        if (!renderable(f)) continue;
        Rect r{0, 0, 0, 0};
        if (w.document) {
            render_frisket_and_feather(w.pic, f, &r);
        } else {
            render_frisket(w.pic, f, false, &r);
            w.last_radius = f->feather;
            w.any = true;
        }
        unite(w, r);
    }
}

}  // namespace

uint16_t aa_alpha_value(int16_t c) { return static_cast<uint16_t>(std::min(c * 4096, 0xFFFF)); }
uint16_t alpha_value(int16_t c) { return c > 8 ? 0xFFFF : 0; }

void render_frisket(picture* p, frisket* f, bool to_scratch, Rect* r) {
    Rect out{0, 0, 0, 0};
    if (p && f && prepare_scan(p, f, to_scratch)) {
        f_segs_2(f);
        run_scan();
        out = S.rect;
    }
    free_scan();
    S.db = nullptr;
    S.pic = nullptr;
    if (r) *r = out;
}

int render_frisket_and_feather(picture* p, frisket* f, Rect* r) {
    Rect rect{0, 0, 0, 0};
    if (!p || !f) {
        if (r) *r = rect;
        return 1;
    }
    if (f->feather != 0 && p->is_document) {
        if (p->fd.valid()) p->fd.dispose();
        p->fd.release();
        picture_database::new_database(p->fd, p, p->width, p->height, kNothingSelected, tile_data_pixels, false, 0.0, 0.0);
        if (p->fd.valid()) {
            const uint16_t kept = f->flags;
            f->flags &= static_cast<uint16_t>(~kFrisketInverted);
            render_frisket(p, f, true, &rect);
            f->flags = kept;
            feather_frisket_rendering_proc(&rect, f->feather, p, true, false);
            rect = clip_to_picture(rect, p);
            merge_friskets(p->fd, p->pd, &rect, f);
            p->fd.dispose();
        }
        p->fd.release();
    } else {
        render_frisket(p, f, false, &rect);
        if (!p->is_document && f->feather > 0) feather_frisket_rendering_proc(&rect, f->feather, p, false, true);
    }
    if (r) *r = rect;
    return 1;
}

void merge_friskets(picture_database& source, picture_database& target, Rect* r, frisket* f) {
    if (!r || !source.valid() || !target.valid()) return;
    const int w = r->right - r->left;
    if (w <= 0 || r->bottom <= r->top) return;
    uint32_t* src = alloc<uint32_t>(static_cast<size_t>(w), false);
    uint32_t* dst = alloc<uint32_t>(static_cast<size_t>(w), false);
    const bool inverted = f && (f->flags & kFrisketInverted);
    if (src && dst)
        for (int y = r->top; y < r->bottom; ++y) {
            source->pb_get(static_cast<short>(y), r->left, static_cast<short>(w), src);
            target->pb_get(static_cast<short>(y), r->left, static_cast<short>(w), dst);
            for (int i = 0; i < w; ++i) {
                const uint32_t c = src[i] >> 24, t = dst[i] >> 24;
                uint32_t t2 = t;
                if (c == 0)
                    t2 = inverted ? 255 : 0;
                else if (c != 255)
                    t2 = inverted ? t + ((255 - c) * (255 - t)) / 255 : t - ((255 - c) * t) / 255;
                dst[i] = (dst[i] & ~kTop) | (t2 << 24);
            }
            target->pb_put(static_cast<short>(y), r->left, static_cast<short>(w), dst);
        }
    release(src);
    release(dst);
}

void render_frisket_queue(picture* p, queue* paths, Rect* r) {
    if (!p) {
        if (r) *r = Rect{0, 0, 0, 0};
        return;
    }
    const DocumentHost& dh = GetDocumentHost();
    dh.set_cursor(kBusyCursor);
    queue_walk w{p, p->is_document != 0};
    auto* doc = dynamic_cast<canvas*>(p);
    const bool current = doc && doc == canvas::main_buffer;
    if (current) GetUndoHost().invalidate_marquee(doc);
    walk_queue(w, paths);
    if (current) {
        selection_bounds(doc) = clip_to_picture(w.u, doc);
        paths_rendered(doc) = 1;
        mask_selection(doc) = 0;
        GetUndoHost().invalidate_marquee(doc);
        GetUndoHost().trace_marquee(doc);
    }
    if (!w.document && w.any && w.last_radius > 0) feather_frisket_rendering_proc(&w.u, w.last_radius, p, false, true);
    dh.set_cursor(kNormalCursor);
    if (r) *r = w.u;
}
