#include "document/seed_fill.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/flood.h"
#include "core/memory_blocks.h"
#include "core/queue.h"
#include "document/channels.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/row_buffer.h"
#include "host/memory.h"
#include "host/ticks.h"
#include "platform/file_types.h"
#include "platform/string_table.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

picture* pb_picture = nullptr;
canvas* pb_buffer = nullptr;
uint8_t* bitset = nullptr;
int16_t bitrowbytes = 0;
Rect totrect{0, 0, 0, 0};
Rect rt_limit{0, 0, 0, 0};
uint32_t seed_pix = 0;
uint32_t seed_mask = 0;
int16_t fill_tolerance = 32;
int16_t fill_feather = 0;
int16_t fill_total_tolerance = 32;
int16_t fill_antialias = 1;
int16_t match_type = kMatchExact;
int16_t match_luminance_min = 0;
bool fill_visible_layer = false;
bool search_visibility_mask = false;
uint32_t vis_mask_xlate[256];
bool fill_to_user_mask = false;
mask_entry* fill_mds = nullptr;
int32_t num_elements_in_stack = 0;
int32_t max_elements_in_stack = 0;
int32_t flood_loop_trigger = 0;
uint32_t flood_start_timestamp = 0;
bool flood_dialog_up = false;
float flood_dialog_frac = 0.0f;
bool seed_fill_out_of_memory = false;

bool (*c_in_set)(uint32_t) = [](uint32_t) { return false; };
uint8_t (*map_cube_to_mask)(uint32_t) = [](uint32_t) { return static_cast<uint8_t>(255); };
bool wand_rt_limited = false;
Rect wand_rt_limit{0, 0, 0, 0};

namespace {

constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr uint32_t kTop = 0xFF000000u;
constexpr uint32_t kOpaqueGrey = 0x808080u;
// Cancel test and progress cadence.
constexpr int kPopsPerCancelTest = 4096;
constexpr int kSpansPerProgress = 1024;
constexpr uint32_t kProgressDelayTicks = 120;

// ---- The span stack: chunks of entries linked in a queue ----

struct span_entry {
    int16_t left, right, parent_left, parent_right, row, dir;
};
struct span_chunk {
    queue link;
    span_entry entries[kSpanChunkEntries];
};
static_assert(sizeof(span_entry) == 12);

queue stack_header{nullptr, nullptr};
span_chunk* top_chunk = nullptr;  // the chunk holding the top entry (or the first, empty)
int top_count = 0;                // entries in top_chunk

span_chunk* new_chunk() {
    if (!CallMemoryPrep(kSpanChunkBytes)) return nullptr;
    auto* c = reinterpret_cast<span_chunk*>(NewPtr(static_cast<Size>(sizeof(span_chunk))));
    if (c) insqueue(stack_header.prev, &c->link);
    return c;
}

void push(int16_t l, int16_t r, int16_t pl, int16_t pr, int16_t row, int16_t dir) {
    if (!top_chunk) return;
    if (top_count == kSpanChunkEntries) {
        span_chunk* c = new_chunk();
        if (!c) {
            seed_fill_out_of_memory = true;  // dropped: the region comes out incomplete
            return;
        }
        top_chunk = c;
        top_count = 0;
    }
    top_chunk->entries[top_count++] = span_entry{l, r, pl, pr, row, dir};
    max_elements_in_stack = std::max(max_elements_in_stack, ++num_elements_in_stack);
}

bool pop(span_entry* out) {
    if (!top_chunk || top_count == 0) return false;
    *out = top_chunk->entries[--top_count];
    --num_elements_in_stack;
    if (top_count == 0 && &top_chunk->link != stack_header.next) {
        span_chunk* emptied = top_chunk;
        top_chunk = reinterpret_cast<span_chunk*>(emptied->link.prev);
        remqueue(&emptied->link);
        DisposePtr(reinterpret_cast<Ptr>(emptied));
        top_count = kSpanChunkEntries;
    }
    return true;
}

// ---- Reading pixels tile by tile, one tile held at a time ----
//
// The held tile stays pinned until the search moves to another tile or ends (the searches and
// disposebitset release it), so the picture must outlive the search.

struct tile_reader {
    IPictureDatabase* db = nullptr;
    int c = -1, r = -1;
    ITile* tile = nullptr;
    uint32_t constant = 0;

    void release() {
        if (tile) tile->users.fetch_sub(1, std::memory_order_release);
        tile = nullptr;
        c = r = -1;
    }
    void bind(IPictureDatabase* d) {
        release();
        db = d;
    }
    uint32_t get(int x, int y) {
        if (!db || x < 0 || y < 0) return 0;
        const int tc = x / kTileSide, tr = y / kTileSide;
        if (tc != c || tr != r) {
            release();
            if (tc >= db->tiles_across || tr >= db->tiles_down) return 0;
            c = tc, r = tr;
            ITileControl* s = db->slot(tc, tr);
            if (s->flags & kSlotConstant)
                constant = s->value;
            else
                tile = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Reading(TileLoad::Pin::Yes));
            if (!tile && !(s->flags & kSlotConstant)) constant = db->background;
        }
        return tile ? tile->data[(y - r * kTileSide) * kTileSide + (x - c * kTileSide)] : constant;
    }
};

tile_reader g_reader;

bool searching_layer() { return pb_picture && !pb_picture->is_document; }

}  // namespace

uint32_t over_white(uint32_t v) {
    const uint32_t t = v >> 24;
    if (t == 0) return v;
    const uint32_t w = 65535 - 257 * t;
    uint32_t out = v & kTop;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (v >> shift) & 0xFF;
        const uint32_t c2 = 255 - (((255 - c) * w + 32768) >> 16);
        out |= c2 << shift;
    }
    return out;
}

namespace {

// The channel value at a pixel: the mask value in the top byte.
uint32_t channel_value(int16_t x, int16_t y) {
    if (!fill_mds || !fill_mds->mask) return 0;
    auto* m = static_cast<user_mask*>(fill_mds->mask);
    if (fill_mds->type == kMaskEntryLayerMask) {
        const Rect full = static_cast<layer_mask*>(m)->GetFullRect();
        x = static_cast<int16_t>(x - full.left);
        y = static_cast<int16_t>(y - full.top);
    }
    return load_pixel_mask(pb_picture, m, fill_mds->type, x, y);
}

inline bool marked(int16_t x, int16_t y) { return tbit(bitset + static_cast<size_t>(y) * bitrowbytes, x); }

inline void mark(int16_t x, int16_t y) {
    sbit(bitset + static_cast<size_t>(y) * bitrowbytes, x);
    totrect.top = std::min(totrect.top, y);
    totrect.left = std::min(totrect.left, x);
    totrect.bottom = std::max<int16_t>(totrect.bottom, static_cast<int16_t>(y + 1));
    totrect.right = std::max<int16_t>(totrect.right, static_cast<int16_t>(x + 1));
}

std::string utf8(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        const auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6)), out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12)), out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

Rect picture_rect() { return pb_picture ? Rect{0, 0, pb_picture->height, pb_picture->width} : Rect{0, 0, 0, 0}; }

// The limit never reaches past the picture: nothing outside it can be read or marked.
void clip_limit() {
    const Rect p = picture_rect();
    rt_limit.top = std::max(rt_limit.top, p.top);
    rt_limit.left = std::max(rt_limit.left, p.left);
    rt_limit.bottom = std::min(rt_limit.bottom, p.bottom);
    rt_limit.right = std::min(rt_limit.right, p.right);
}

void build_vis_mask_xlate() {
    static bool built = false;
    if (built) return;
    vis_mask_xlate[0] = kOpaqueGrey;
    for (uint32_t t = 1; t < 256; ++t) vis_mask_xlate[t] = 255 - t;
    built = true;
}

}  // namespace

// ---- The bitset ----

bool zerobitset() {
    disposebitset();
    seed_fill_out_of_memory = false;
    if (!pb_picture || pb_picture->width <= 0 || pb_picture->height <= 0) return false;
    build_vis_mask_xlate();
    bitrowbytes = static_cast<int16_t>((pb_picture->width + 7) / 8);
    const size_t bytes = static_cast<size_t>(bitrowbytes) * static_cast<size_t>(pb_picture->height);
    if (!CallMemoryPrep(bytes)) return false;
    bitset = reinterpret_cast<uint8_t*>(NewPtrClear(static_cast<Size>(bytes)));
    if (!bitset) return false;
    initqueue(&stack_header);
    top_chunk = new_chunk();
    if (!top_chunk) {
        DisposePtr(reinterpret_cast<Ptr>(bitset));
        bitset = nullptr;
        return false;
    }
    top_count = 0;
    num_elements_in_stack = max_elements_in_stack = 0;
    g_reader.bind(pb_picture->pd.get());
    return true;
}

void disposebitset() {
    g_reader.bind(nullptr);
    if (bitset) DisposePtr(reinterpret_cast<Ptr>(bitset));
    bitset = nullptr;
    if (stack_header.next)
        while (!emptyqueue(&stack_header)) {
            queue* q = stack_header.next;
            remqueue(q);
            DisposePtr(reinterpret_cast<Ptr>(q));
        }
    top_chunk = nullptr;
    top_count = 0;
}

// ---- Membership ----

uint32_t search_value(int16_t x, int16_t y) { return to_search_value(g_reader.get(x, y)); }

uint32_t to_search_value(uint32_t v) {
    if (!searching_layer()) return v;
    if (fill_visible_layer) return over_white(v);
    if (search_visibility_mask) return vis_mask_xlate[v >> 24];
    return v;
}

bool inside(int16_t x, int16_t y) {
    if (!bitset || marked(x, y)) return false;
    const uint32_t v = fill_to_user_mask ? channel_value(x, y) : search_value(x, y);
    switch (match_type) {
        case kMatchExact:
            return fill_to_user_mask ? v == seed_pix : (v & kLow24) == seed_pix;
        case kMatchColorSet:
            return !fill_to_user_mask && c_in_set(v);
        case kMatchThreshold: {
            const uint32_t p = fill_to_user_mask ? g_reader.get(x, y) : v;
            return static_cast<int>(p >> 24) > match_luminance_min;
        }
        case kMatchSameTopByte: {
            const uint32_t p = fill_to_user_mask ? g_reader.get(x, y) : v;
            return (p & kTop) == seed_mask;
        }
        case kMatchTolerance: {
            if (fill_to_user_mask) return std::abs(static_cast<int>(v >> 24) - static_cast<int>(seed_pix >> 24)) <= fill_total_tolerance;
            int sum = 0;
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(static_cast<int>((v >> shift) & 0xFF) - static_cast<int>((seed_pix >> shift) & 0xFF));
            return sum / 3 <= fill_total_tolerance;
        }
        default:
            return false;
    }
}

// ---- The span fill ----

namespace {

// Closing a span [s, j - 1] found on `row` while scanning an entry: its child one row on, and
// the overhangs beyond the parent's range back the other way.
void close_span(int16_t s, int16_t j, const span_entry& e) {
    push(s, static_cast<int16_t>(j - 1), static_cast<int16_t>(s - 1), j, static_cast<int16_t>(e.row + e.dir), e.dir);
    if (e.parent_right < j - 1)
        push(static_cast<int16_t>(e.parent_right + 1), static_cast<int16_t>(j - 1), static_cast<int16_t>(s - 1), j,
             static_cast<int16_t>(e.row - e.dir), static_cast<int16_t>(-e.dir));
    if (s < e.parent_left)
        push(s, static_cast<int16_t>(e.parent_left - 1), static_cast<int16_t>(s - 1), j, static_cast<int16_t>(e.row - e.dir),
             static_cast<int16_t>(-e.dir));
}

void scan_entry(const span_entry& e) {
    if (e.row < rt_limit.top || e.row >= rt_limit.bottom) return;
    int16_t s = e.left;
    bool open = false;
    if (e.left >= rt_limit.left && e.left < rt_limit.right && inside(e.left, e.row)) {
        mark(e.left, e.row);
        for (int16_t x = static_cast<int16_t>(e.left - 1); x >= rt_limit.left && inside(x, e.row); --x) {
            mark(x, e.row);
            s = x;
        }
        open = true;
    }
    for (int j = e.left + 1;; ++j) {
        if (j >= rt_limit.right) {
            if (open) close_span(s, static_cast<int16_t>(j), e);
            return;
        }
        const int16_t x = static_cast<int16_t>(j);
        if (!open) {
            if (j > e.right) return;
            if (j >= rt_limit.left && inside(x, e.row)) {
                mark(x, e.row);
                s = x;
                open = true;
            }
        } else if (inside(x, e.row)) {
            mark(x, e.row);
        } else {
            close_span(s, x, e);
            open = false;
        }
    }
}

void take_seed(int16_t x, int16_t y) {
    const uint32_t v = search_value(x, y);
    seed_pix = v & kLow24;
    seed_mask = v & kTop;
    fill_total_tolerance = static_cast<int16_t>(fill_tolerance + fill_feather);
    totrect = Rect{y, x, static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)};
}

}  // namespace

void seed_fill_search(int16_t x, int16_t y) {
    if (!bitset || !pb_picture) return;
    clip_limit();
    if (x < rt_limit.left || x >= rt_limit.right || y < rt_limit.top || y >= rt_limit.bottom) return;
    take_seed(x, y);
    int16_t r = x;
    while (r < rt_limit.right && inside(r, y)) mark(r++, y);
    int16_t l = x;
    for (int16_t c = static_cast<int16_t>(x - 1); c >= rt_limit.left && inside(c, y); --c) {
        mark(c, y);
        l = c;
    }
    const int16_t last = static_cast<int16_t>(std::max<int>(r - 1, l));
    push(l, last, l, last, static_cast<int16_t>(y + 1), 1);
    push(l, last, l, last, static_cast<int16_t>(y - 1), -1);
    aborted = 0;
    span_entry e;
    for (uint32_t pops = 1; pop(&e); ++pops) {
        if (pops % kPopsPerCancelTest == 0 && test_abort()) break;
        scan_entry(e);
    }
    g_reader.release();
}

// ---- The bucket's colour search over flood_fill ----

void prepare_seed(int16_t x, int16_t y) {
    if (!pb_picture) return;
    x = std::clamp<int16_t>(x, 0, static_cast<int16_t>(std::max(pb_picture->width - 1, 0)));
    y = std::clamp<int16_t>(y, 0, static_cast<int16_t>(std::max(pb_picture->height - 1, 0)));
    const uint32_t v = fill_to_user_mask ? channel_value(x, y) : search_value(x, y);
    seed_pix = fill_to_user_mask ? v : (v & kLow24);
    seed_mask = v & kTop;
    fill_total_tolerance = static_cast<int16_t>(fill_tolerance + fill_feather);
    match_type = (fill_tolerance == 0 && fill_feather == 0 && fill_antialias == 0) ? kMatchExact : kMatchTolerance;
    totrect = Rect{y, x, static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)};
    flood_start_timestamp = static_cast<uint32_t>(TickCount());
    flood_dialog_up = false;
    aborted = 0;
}

int flood_visit(int x, int y) {
    if (x < rt_limit.left || x >= rt_limit.right || y < rt_limit.top || y >= rt_limit.bottom) return 0;
    const Rect p = picture_rect();
    if (x < p.left || x >= p.right || y < p.top || y >= p.bottom) return 0;
    if (!inside(static_cast<int16_t>(x), static_cast<int16_t>(y))) return 0;
    mark(static_cast<int16_t>(x), static_cast<int16_t>(y));
    return 1;
}

void flood_span(int, int, int) {
    if (++flood_loop_trigger % kSpansPerProgress != 0) return;
    if (test_abort()) {
        abort_flood();
        return;
    }
    const LayerHost& h = GetLayerHost();
    if (static_cast<uint32_t>(TickCount()) - flood_start_timestamp <= kProgressDelayTicks) return;
    if (!flood_dialog_up) {
        h.wk_start(utf8(Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Flood-Span", L"message")));
        flood_dialog_up = true;
        flood_dialog_frac = 0.0f;
    }
    h.wk_fraction(static_cast<int32_t>(flood_dialog_frac * 65536.0f));
    flood_dialog_frac += (1.0f - flood_dialog_frac) / 3.0f;
}

// ---- The magic wand's helpers ----

void wand_setup() {
    fill_visible_layer = true;
    search_visibility_mask = false;
    match_type = kMatchColorSet;
    rt_limit = wand_rt_limited ? wand_rt_limit : picture_rect();
}

void find_colors_in_rt() {
    if (!bitset || !pb_picture) return;
    const Rect r = totrect;
    const int w = r.right - r.left;
    if (w <= 0) return;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t v = search_value(static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (c_in_set(v)) sbit(bitset + static_cast<size_t>(y) * bitrowbytes, static_cast<int16_t>(x));
        }
    }
    g_reader.release();
}

bool fillmaskbitset() {
    canvas* doc = pb_buffer;
    if (!doc || !pb_picture || !bitset || !doc->pd.valid()) return false;
    host_row<unsigned> row(static_cast<size_t>(std::max<int>(doc->width, 1)));
    if (!row) return false;
    const bool layer = searching_layer();
    const int dh = layer ? pb_picture->origin_h : 0, dv = layer ? pb_picture->origin_v : 0;
    for (int y = totrect.top; y < totrect.bottom; ++y) {
        const uint8_t* bits = bitset + static_cast<size_t>(y) * bitrowbytes;
        const int dy = y + dv;
        if (dy < 0 || dy >= doc->height) continue;
        for (int x = totrect.left; x < totrect.right;) {
            if (!tbit(bits, static_cast<int16_t>(x))) {
                ++x;
                continue;
            }
            int end = x;
            while (end < totrect.right && tbit(bits, static_cast<int16_t>(end))) ++end;
            const int dx0 = std::max(x + dh, 0), dx1 = std::min(end + dh, static_cast<int>(doc->width));
            if (dx1 > dx0) {
                const short n = static_cast<short>(dx1 - dx0);
                pb_picture->pd->pb_get(static_cast<short>(y), static_cast<short>(dx0 - dh), n, row.get());
                for (int i = 0; i < n; ++i) row[i] = static_cast<unsigned>(map_cube_to_mask(to_search_value(row[i]))) << 24;
                doc->pd->pb_put_alpha(static_cast<short>(dy), static_cast<short>(dx0), static_cast<short>(dx1 - dx0), row.get());
            }
            x = end;
        }
    }
    return true;
}
