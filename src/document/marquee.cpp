#include "document/marquee.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <string>

#include "document/document_host.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/layer_host.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo_host.h"
#include "host/memory.h"
#include "host/ticks.h"
#include "raster/picture_database.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool gMarqueeRendered = false;
marquee_bitmap gmask_bitmap;
int32_t gmask_bytesize = 0;
int32_t last_marquee_ticks = 0;
int16_t tick_org = 0;

namespace {

constexpr unsigned kInsideBelow = 128;
constexpr uint32_t kNotSelected = 255;
constexpr int32_t kHalf = 0x8000, kOne = 0x10000;
constexpr short kTraceTitleList = 1, kTraceTitleIndex = 295;
constexpr short kNoMemoryAlert = 11;
constexpr int kTicksPerStep = 4;
constexpr int kPhases = 8;
constexpr uint8_t kDashBits = 0xF0;
constexpr uint32_t kAntOn = 0xFF000000u, kAntOff = 0xFFFFFFFFu;

MarqueeBandProc g_band_proc = [](const uint32_t*, int, int, int, int) {};

bool in_use(const queue* q) { return q->next && q->prev; }
void ensure(queue* q) {
    if (!in_use(q)) initqueue(q);
}
marquee_edge* edge_at(queue* q) { return static_cast<marquee_edge*>(q); }

// Takes a record out of its queue and marks it as in none.
void unlink(marquee_edge* e) {
    remqueue(e);
    e->next = e->prev = nullptr;
}

// A new block of edges appended to the canvas's pool; false when memory ran out.
bool grow_pool(canvas* doc) {
    Ptr block = NewPtr(static_cast<Size>(sizeof(edge_chunk)));
    if (!block) return false;
    auto* chunk = new (block) edge_chunk();
    insqueue(edge_chunks(doc).prev, chunk);
    for (marquee_edge& e : chunk->edges) {
        e.chunk = chunk;
        insqueue(free_edges(doc).prev, &e);
    }
    return true;
}

void free_chunk(edge_chunk* chunk) {
    for (marquee_edge& e : chunk->edges)
        if (e.next && e.prev) unlink(&e);
    remqueue(chunk);
    chunk->~edge_chunk();
    DisposePtr(reinterpret_cast<Ptr>(chunk));
}

// One traced row as bits: bit j (LSB first in 64-bit words) is column left + j - 1, so bit 0
// and the bits past the rectangle's width stand for the columns outside it (never inside).
struct RowBits {
    std::vector<uint64_t> inside;
    bool any_selected = false;  // a value other than 255
    int first_selected = 0, last_selected = -1;

    // The bits of w values; fills first/last_selected when one is not 255.
    void read(const unsigned* row, int w) {
        std::fill(inside.begin(), inside.end(), 0);
        any_selected = false;
        int j = 0;
#if defined(__SSE2__)
        const __m128i all_ones = _mm_set1_epi32(-1), low24 = _mm_set1_epi32(0x00FFFFFF);
        for (; j + 4 <= w; j += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
            // Inside is a value below 128: the word's top bit clear.
            const auto in = static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(v)) & 0xF);
            const auto unselected = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_or_si128(v, low24), all_ones)));
            if (in) put(j + 1, in);
            if (unselected != 0xF) note_selected(row, j, j + 4);
        }
#endif
        for (; j < w; ++j) {
            if ((row[j] >> 24) < kInsideBelow) put(j + 1, 1);
            if ((row[j] >> 24) != kNotSelected) note_selected(row, j, j + 1);
        }
    }
    bool at(int j) const { return (inside[static_cast<size_t>(j) >> 6] >> (j & 63)) & 1; }

private:
    void put(int j, uint64_t bits) {
        inside[static_cast<size_t>(j) >> 6] |= bits << (j & 63);
        if ((j & 63) + 4 > 64 && (j & 63)) inside[(static_cast<size_t>(j) >> 6) + 1] |= bits >> (64 - (j & 63));
    }
    void note_selected(const unsigned* row, int from, int to) {
        for (int k = from; k < to; ++k) {
            if ((row[k] >> 24) == kNotSelected) continue;
            if (!any_selected) first_selected = k;
            any_selected = true;
            last_selected = k;
        }
    }
};

// The 2 x 2 code of the cell left of column bit j: bit 0 lower j, bit 1 lower j - 1, bit 2 upper
// j, bit 3 upper j - 1.
int cell_code(const RowBits& upper, const RowBits& lower, int j) {
    return (lower.at(j) ? 1 : 0) | (lower.at(j - 1) ? 2 : 0) | (upper.at(j) ? 4 : 0) | (upper.at(j - 1) ? 8 : 0);
}

// Word `i` of the cells whose code is neither 0 nor 15: where the four pixels differ.
uint64_t edge_cells(const RowBits& upper, const RowBits& lower, size_t i) {
    const uint64_t u = upper.inside[i], l = lower.inside[i];
    const uint64_t u_left = (u << 1) | (i ? upper.inside[i - 1] >> 63 : 0), l_left = (l << 1) | (i ? lower.inside[i - 1] >> 63 : 0);
    return (u ^ l) | (u ^ u_left) | (l ^ l_left);
}

// The first cell at or after j that adds edges, else `past`.
int next_edge_cell(const RowBits& upper, const RowBits& lower, int j, int past) {
    const size_t words = upper.inside.size();
    for (size_t i = static_cast<size_t>(j) >> 6; i < words; ++i) {
        uint64_t cells = edge_cells(upper, lower, i);
        if (i == static_cast<size_t>(j) >> 6) cells &= ~uint64_t{0} << (j & 63);
        if (cells) return std::min(past, static_cast<int>(i * 64) + std::countr_zero(cells));
    }
    return past;
}

// The first column bit at or after j where `on` is not inside or `off` is: the end of a run of
// one horizontal code (lower inside and upper not, or the reverse).
int run_end(const RowBits& on, const RowBits& off, int j) {
    const size_t words = on.inside.size();
    for (size_t i = static_cast<size_t>(j) >> 6; i < words; ++i) {
        uint64_t stop = ~(on.inside[i] & ~off.inside[i]);
        if (i == static_cast<size_t>(j) >> 6) stop &= ~uint64_t{0} << (j & 63);
        if (stop) return static_cast<int>(i * 64) + std::countr_zero(stop);
    }
    return static_cast<int>(words * 64);
}

// Adds the edges of one row of cells (row i of the rectangle, columns left .. right) in the
// order of the columns; a run of one horizontal code is added as the one edge add_edge would
// have merged it into. False when memory ran out.
bool trace_cells(const RowBits& upper, const RowBits& lower, int left, int w, int i, queue* edges) {
    const int past = w + 2;
    const int32_t y = (i << 16) - kHalf;
    for (int j = next_edge_cell(upper, lower, 1, past); j < past;) {
        const int code = cell_code(upper, lower, j);
        const int32_t x = ((left + j - 1) << 16) - kHalf;
        if (code == 3 || code == 12) {
            // The run goes on while both pixels of the cell's right column stay as they are.
            const int end = code == 3 ? run_end(lower, upper, j) : run_end(upper, lower, j);
            const int32_t from[2] = {x, y + kHalf}, to[2] = {((left + end - 1) << 16) - kHalf, y + kHalf};
            if (!add_edge(from, to, edges)) return false;
            j = next_edge_cell(upper, lower, end, past);
            continue;
        }
        if (!do_sel_edges(static_cast<short>(code), x, y, edges)) return false;
        j = next_edge_cell(upper, lower, j + 1, past);
    }
    return true;
}

void set_bit(int x, int y) {
    const int w = gmask_bitmap.bounds.right - gmask_bitmap.bounds.left, h = gmask_bitmap.bounds.bottom - gmask_bitmap.bounds.top;
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    gmask_bitmap.bits[static_cast<size_t>(y) * static_cast<size_t>(gmask_bitmap.row_bytes) + static_cast<size_t>(x >> 3)] |=
        static_cast<uint8_t>(0x80 >> (x & 7));
}

// The bits a window segment covers: runs along rows and columns, a stepped line otherwise.
void plot_segment(Point a, Point b) {
    if (a.v == b.v) {
        for (int x = std::min(a.h, b.h); x <= std::max(a.h, b.h); ++x) set_bit(x, a.v);
        return;
    }
    if (a.h == b.h) {
        for (int y = std::min(a.v, b.v); y <= std::max(a.v, b.v); ++y) set_bit(a.h, y);
        return;
    }
    const int dx = b.h - a.h, dy = b.v - a.v;
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
        set_bit(a.h, a.v);
        set_bit(b.h, b.v);
        return;
    }
    const bool along_x = std::abs(dx) >= std::abs(dy);
    const int n = along_x ? std::abs(dx) : std::abs(dy);
    const int64_t slope = (int64_t{along_x ? dy : dx} * kOne) / n;  // 16.16 per step
    int64_t minor = (int64_t{along_x ? a.v : a.h} << 16) + kHalf + slope / 2;
    for (int i = 0; i <= n; ++i) {
        const int major = (along_x ? a.h : a.v) + (along_x ? (dx > 0 ? i : -i) : (dy > 0 ? i : -i));
        const int m = static_cast<int>(minor >> 16);
        if (along_x)
            set_bit(major, m);
        else
            set_bit(m, major);
        minor += slope;
    }
}

Point to_window(canvas* doc, int32_t x, int32_t y, const Rect& area) {
    int in[2] = {x, y};
    Point p{};
    doc->_picture_fixed_to_window_point(in, &p);
    return Point{static_cast<int16_t>(p.v - area.top), static_cast<int16_t>(p.h - area.left)};
}

}  // namespace

void SetMarqueeBandProc(MarqueeBandProc proc) { g_band_proc = proc ? proc : [](const uint32_t*, int, int, int, int) {}; }

// ---- The pool ----

void init_edges(canvas* doc) {
    if (!doc) return;
    initqueue(&edge_chunks(doc));
    initqueue(&free_edges(doc));
}

void cleanup_edges(canvas* doc) {
    if (!doc || !in_use(&edge_chunks(doc))) return;
    while (!emptyqueue(&edge_chunks(doc))) free_chunk(static_cast<edge_chunk*>(edge_chunks(doc).next));
    ensure(&free_edges(doc));
    gMarqueeRendered = false;
}

bool add_edge(const int32_t* from, const int32_t* to, queue* edges) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !edges) return false;
    ensure(edges);
    // A horizontal run along the same row continues the last edge. (The row is checked too: the
    // last edge of one row may end where the first of the next begins.)
    if (!emptyqueue(edges) && from[1] == to[1]) {
        marquee_edge* last = edge_at(edges->prev);
        if (last->y1 == last->y2 && last->y2 == from[1] && last->x2 == from[0]) {
            last->x2 = to[0];
            return true;
        }
    }
    ensure(&edge_chunks(doc));
    ensure(&free_edges(doc));
    if (emptyqueue(&free_edges(doc)) && !grow_pool(doc)) {
        cleanup_edges(doc);
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return false;
    }
    marquee_edge* e = edge_at(free_edges(doc).next);
    unlink(e);
    ++e->chunk->use_count;
    e->x1 = from[0], e->y1 = from[1], e->x2 = to[0], e->y2 = to[1];
    insqueue(edges->prev, e);
    return true;
}

bool do_sel_edges(short type, int32_t x, int32_t y, queue* edges) {
    const int32_t c[2] = {x + kHalf, y + kHalf}, t[2] = {x + kHalf, y}, b[2] = {x + kHalf, y + kOne};
    const int32_t l[2] = {x, y + kHalf}, r[2] = {x + kOne, y + kHalf};
    switch (type) {
        case 1: case 14: return add_edge(c, r, edges) && add_edge(c, b, edges);
        case 2: case 13: return add_edge(l, c, edges) && add_edge(c, b, edges);
        case 3: case 12: return add_edge(l, r, edges);
        case 4: case 11: return add_edge(t, c, edges) && add_edge(c, r, edges);
        case 5: case 10: return add_edge(t, b, edges);
        case 6: case 9: return add_edge(t, b, edges) && add_edge(l, r, edges);
        case 7: case 8: return add_edge(t, c, edges) && add_edge(l, c, edges);
        default: return true;
    }
}

Rect trace_marquee(IPictureDatabase* db, const Rect* rect, queue* edges) {
    const Rect none{0, 0, 0, 0};
    if (!db || !rect || !edges) return none;
    ensure(edges);
    const int top = rect->top, left = rect->left, bottom = rect->bottom, right = rect->right;
    const int w = right - left;
    if (w <= 0 || bottom <= top) return none;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return none;
    RowBits bits[2];
    try {
        for (RowBits& r : bits) r.inside.assign(static_cast<size_t>(w + 2 + 63) / 64 + 1, 0);
    } catch (const std::bad_alloc&) {
        return none;
    }
    const LayerHost& lh = GetLayerHost();
    std::string title;
    lh.index_string(kTraceTitleList, kTraceTitleIndex, title);
    lh.wk_start(title);
    int min_row = INT16_MAX, min_col = INT16_MAX, max_row = -1, max_col = -1;
    RowBits* upper = &bits[0];
    RowBits* lower = &bits[1];
    bool failed = false;
    for (int i = top; i <= bottom && !failed; ++i) {
        // The row below the last one, like the one above the first, is all outside.
        if (i < bottom) {
            db->pb_get(static_cast<short>(i), static_cast<short>(left), static_cast<short>(w), row.get());
            lower->read(row.get(), w);
            if (lower->any_selected) {
                min_row = std::min(min_row, i), max_row = std::max(max_row, i);
                min_col = std::min(min_col, left + lower->first_selected), max_col = std::max(max_col, left + lower->last_selected);
            }
        } else {
            std::fill(lower->inside.begin(), lower->inside.end(), 0);
        }
        failed = !trace_cells(*upper, *lower, left, w, i, edges);
        std::swap(upper, lower);
        lh.wk_fraction(static_cast<int32_t>((int64_t{i - top + 1} << 16) / (bottom - top + 1)));
    }
    lh.wk_done();
    gMarqueeRendered = false;
    if (failed || max_row < 0) return none;
    return Rect{static_cast<int16_t>(min_row), static_cast<int16_t>(min_col), static_cast<int16_t>(max_row + 1),
                static_cast<int16_t>(max_col + 1)};
}

void invalidate_marquee(const Rect*, queue* edges) {
    if (!edges) return;
    if (!in_use(edges)) {
        initqueue(edges);
        return;
    }
    canvas* doc = canvas::main_buffer;
    while (!emptyqueue(edges)) {
        marquee_edge* e = edge_at(edges->next);
        unlink(e);
        edge_chunk* chunk = e->chunk;
        if (doc) insqueue(free_edges(doc).prev, e);
        if (chunk && --chunk->use_count <= 0 && doc) free_chunk(chunk);
    }
    gMarqueeRendered = false;
}

void offset_mask_outline(canvas* doc, short dx, short dy) {
    if (!doc || !in_use(&marquee_edges(doc))) return;
    queue* q = &marquee_edges(doc);
    if (emptyqueue(q)) return;
    const int32_t ox = int32_t{dx} * kOne, oy = int32_t{dy} * kOne;
    for (queue* n = q->next; n != q; n = n->next) {
        marquee_edge* e = edge_at(n);
        e->x1 += ox, e->x2 += ox;
        e->y1 += oy, e->y2 += oy;
    }
    gMarqueeRendered = false;
}

void inval_marquee_bits() { gMarqueeRendered = false; }

// ---- Drawing ----

bool render_marquee_bitmap(canvas* doc, const Rect& area) {
    const int width = ((area.right - area.left) + 7) & ~7, height = area.bottom - area.top;
    if (!doc || width <= 0 || height <= 0) return false;
    const int row_bytes = ((width + 31) / 8) & ~3;
    const size_t size = static_cast<size_t>(row_bytes) * static_cast<size_t>(height);
    try {
        gmask_bitmap.bits.assign(size, 0);
    } catch (const std::bad_alloc&) {
        gmask_bitmap = marquee_bitmap{};
        gmask_bytesize = 0;
        return false;
    }
    gmask_bytesize = static_cast<int32_t>(size);
    gmask_bitmap.row_bytes = static_cast<int16_t>(row_bytes);
    gmask_bitmap.bounds = Rect{area.top, area.left, static_cast<int16_t>(area.top + height), static_cast<int16_t>(area.left + width)};
    queue* q = &marquee_edges(doc);
    if (in_use(q))
        for (queue* n = q->next; n != q; n = n->next) {
            const marquee_edge* e = edge_at(n);
            plot_segment(to_window(doc, e->x1, e->y1, area), to_window(doc, e->x2, e->y2, area));
        }
    gMarqueeRendered = true;
    return true;
}

uint8_t marquee_pattern_row(int offset, int r) {
    const int s = ((offset + r) % kPhases + kPhases) % kPhases;
    return static_cast<uint8_t>((kDashBits << s) | (kDashBits >> (kPhases - s)));
}

void put_marquee(canvas* doc, const Rect& area, bool animate) {
    const int32_t now = TickCount();
    if (last_marquee_ticks == 0 || now > last_marquee_ticks + kTicksPerStep) {
        if (animate) tick_org = static_cast<int16_t>((tick_org + 1) % kPhases);
        last_marquee_ticks = now;
    }
    if (!doc || !selection_active(doc) || !marquee_visible(doc)) return;
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return;
    if (!gMarqueeRendered && !render_marquee_bitmap(doc, area)) return;
    const int offset = tick_org + area.top + area.left;
    const int width = gmask_bitmap.bounds.right - gmask_bitmap.bounds.left;
    std::vector<uint32_t> band(static_cast<size_t>(width) * kMarqueeBandRows);
    for (int y0 = 0; y0 < h; y0 += kMarqueeBandRows) {
        const int rows = std::min(kMarqueeBandRows, h - y0);
        for (int y = 0; y < rows; ++y) {
            const uint8_t pattern = marquee_pattern_row(offset, y0 + y);
            for (int x = 0; x < width; ++x) {
                const bool on = (pattern >> (7 - (x & 7))) & 1;
                band[static_cast<size_t>(y) * width + x] = gmask_bitmap.test(x, y0 + y) ? (on ? kAntOn : kAntOff) : 0u;
            }
        }
        g_band_proc(band.data(), width, rows, area.left, area.top + y0);
    }
}

void marquee_checkAnim(canvas* doc) {
    const int32_t now = TickCount();
    if (last_marquee_ticks != 0 && now <= last_marquee_ticks + kTicksPerStep) return;
    if (doc && GetSelectionHost().has_edit_area(doc)) GetSelectionHost().invalidate_window_rect(doc, frisket_fetchWindowBounds(doc, 0));
}

Rect frisket_fetchWindowBounds(canvas* doc, int hot_spot) {
    Rect r{0, 0, 0, 0};
    if (!doc) return r;
    bool any = false;
    auto widen = [&](Point p) {
        if (!any) {
            r = Rect{p.v, p.h, p.v, p.h};
            any = true;
            return;
        }
        r.top = std::min(r.top, p.v), r.left = std::min(r.left, p.h);
        r.bottom = std::max(r.bottom, p.v), r.right = std::max(r.right, p.h);
    };
    const Rect origin{0, 0, 0, 0};
    queue* q = &marquee_edges(doc);
    if (in_use(q))
        for (queue* n = q->next; n != q; n = n->next) {
            widen(to_window(doc, edge_at(n)->x1, edge_at(n)->y1, origin));
            widen(to_window(doc, edge_at(n)->x2, edge_at(n)->y2, origin));
        }
    int32_t b[4];
    set_bounds(b);
    if (b[0] <= b[2] && b[1] <= b[3])
        for (int corner = 0; corner < 4; ++corner) widen(to_window(doc, b[(corner & 1) ? 2 : 0], b[(corner & 2) ? 3 : 1], origin));
    const int grow = hot_spot + 1;
    return Rect{static_cast<int16_t>(r.top - grow), static_cast<int16_t>(r.left - grow), static_cast<int16_t>(r.bottom + grow),
                static_cast<int16_t>(r.right + grow)};
}

// ---- Doors of the undo code ----

void undo_host_default::invalidate_marquee(canvas* doc) {
    if (doc) ::invalidate_marquee(nullptr, &marquee_edges(doc));
}

void undo_host_default::trace_marquee(picture* p) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !p || !p->pd.valid()) return;
    const Rect all{0, 0, p->height, p->width};
    ::invalidate_marquee(nullptr, &marquee_edges(doc));
    ::trace_marquee(p->pd.get(), &all, &marquee_edges(doc));
}
