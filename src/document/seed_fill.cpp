#include "document/seed_fill.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TESSARY_SEED_FILL_AVX2 1
#endif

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
// Progress cadence of the per-pixel search.
constexpr int kSpansPerProgress = 1024;
constexpr uint32_t kProgressDelayTicks = 120;

// ---- The span stack: chunks of entries linked in a queue ----

// A row still to scan: columns [left, right] of `row` lie next to a marked run of row - dir.
struct span_entry {
    int16_t left, right, row, dir;
};
struct span_chunk {
    queue link;
    span_entry entries[kSpanChunkEntries];
};
static_assert(sizeof(span_entry) == 8);
static_assert(sizeof(span_chunk) == kSpanChunkBytes);

queue stack_header{nullptr, nullptr};
span_chunk* top_chunk = nullptr;  // the chunk holding the top entry (or the first, empty)
int top_count = 0;                // entries in top_chunk

span_chunk* new_chunk() {
    if (!CallMemoryPrep(kSpanChunkBytes)) return nullptr;
    auto* c = reinterpret_cast<span_chunk*>(NewPtr(static_cast<Size>(sizeof(span_chunk))));
    if (c) insqueue(stack_header.prev, &c->link);
    return c;
}

// False when the stack could not grow (seed_fill_out_of_memory is then set).
inline bool push(int16_t l, int16_t r, int16_t row, int16_t dir) {
    if (!top_chunk) return false;
    if (top_count == kSpanChunkEntries) {
        span_chunk* c = new_chunk();
        if (!c) {
            seed_fill_out_of_memory = true;
            return false;
        }
        top_chunk = c;
        top_count = 0;
    }
    top_chunk->entries[top_count++] = span_entry{l, r, row, dir};
    max_elements_in_stack = std::max(max_elements_in_stack, ++num_elements_in_stack);
    return true;
}

inline bool pop(span_entry* out) {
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

void empty_stack() {
    span_entry e;
    while (pop(&e)) {
    }
}

// ---- Reading pixels tile by tile ----
//
// A few tiles stay pinned while a search walks among them (the searches and disposebitset
// release them), so the picture must outlive the search. Holding a handful keeps the rows above
// and below at hand without pinning a large picture's worth of tiles.

constexpr int kHeldTiles = 4;

// Values of one row from column `first` to `end` (one tile's width): `values[x - first]`, or
// `constant` for all of them when `values` is null.
struct row_segment {
    const uint32_t* values;
    int first, end;
    uint32_t constant;
};

struct tile_reader {
    struct held_tile {
        int c = -1, r = -1;
        ITile* tile = nullptr;
        uint32_t constant = 0;
    };
    IPictureDatabase* db = nullptr;
    held_tile held[kHeldTiles];
    int last = 0;  // the entry that answered last
    int next = 0;  // the entry to replace next

    void release() {
        for (held_tile& h : held) {
            if (h.tile) h.tile->users.fetch_sub(1, std::memory_order_release);
            h = held_tile{};
        }
    }
    void bind(IPictureDatabase* d) {
        release();
        db = d;
    }
    // The tile at grid position (tc, tr), which lies inside the grid.
    const held_tile& at(int tc, int tr) {
        if (held[last].c == tc && held[last].r == tr) return held[last];
        for (int i = 0; i < kHeldTiles; ++i)
            if (held[i].c == tc && held[i].r == tr) return held[last = i];
        held_tile& h = held[last = next];
        next = (next + 1) % kHeldTiles;
        if (h.tile) h.tile->users.fetch_sub(1, std::memory_order_release);
        h = held_tile{tc, tr, nullptr, 0};
        ITileControl* s = db->slot(tc, tr);
        if (s->flags & kSlotConstant)
            h.constant = s->value;
        else
            h.tile = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Reading(TileLoad::Pin::Yes));
        if (!h.tile && !(s->flags & kSlotConstant)) h.constant = db->background;
        return h;
    }
    bool in_grid(int x, int y) const {
        return db && x >= 0 && y >= 0 && x / kTileSide < db->tiles_across && y / kTileSide < db->tiles_down;
    }
    uint32_t get(int x, int y) {
        if (!in_grid(x, y)) return 0;
        const int tc = x / kTileSide, tr = y / kTileSide;
        const held_tile& h = at(tc, tr);
        return h.tile ? h.tile->data[(y - tr * kTileSide) * kTileSide + (x - tc * kTileSide)] : h.constant;
    }
    row_segment segment(int x, int y) {
        const int tc = x / kTileSide, tr = y / kTileSide, first = tc * kTileSide;
        if (!in_grid(x, y)) return row_segment{nullptr, first, first + kTileSide, 0};
        const held_tile& h = at(tc, tr);
        return row_segment{h.tile ? h.tile->data + (y - tr * kTileSide) * kTileSide : nullptr, first, first + kTileSide,
                           h.constant};
    }
};

tile_reader g_reader;

// Which pixels match, one bit each in the bitset's layout, worked out a whole tile at a time when
// a search first reaches the tile (`member_done` says which tiles are known): the tile's pixels
// are read in order, and the rows around a run are known when the search turns to them.
uint8_t* member_bits = nullptr;
uint8_t* member_done = nullptr;
int member_across = 0;

// The bitset's and the member bits' blocks of the last search (each with the bitset's slack),
// kept for the next search of a picture of the same size: a new block's pages are faulted in one by one as the search first
// writes them, which costs as much as a good part of the search on some machines.
struct spare_blocks {
    uint8_t* bits = nullptr;
    uint8_t* members = nullptr;
    size_t bytes = 0;

    void drop() {
        for (uint8_t** block : {&bits, &members}) {
            if (*block) DisposePtr(reinterpret_cast<Ptr>(*block));
            *block = nullptr;
        }
        bytes = 0;
    }
    // Keeps both blocks of `n` bytes (one of them possibly null), giving back what was kept before.
    void keep(uint8_t*& b, uint8_t*& m, size_t n) {
        drop();
        bits = b, members = m, bytes = n;
        b = m = nullptr;
    }
    // The kept block of `n` bytes for `which` (bits or members), else null.
    uint8_t* take(uint8_t* spare_blocks::*which, size_t n) {
        if (n != bytes || !(this->*which)) return nullptr;
        uint8_t* b = this->*which;
        this->*which = nullptr;
        return b;
    }
};
spare_blocks g_spare;
size_t g_bitset_bytes = 0;  // the size of `bitset` and `member_bits`, without their slack
constexpr size_t kLargestSpare = size_t{64} << 20;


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
    const size_t block = bytes + kBitsetSlack;
    if (!CallMemoryPrep(block)) return false;
    if ((bitset = g_spare.take(&spare_blocks::bits, bytes)))
        std::memset(bitset, 0, block);
    else
        bitset = reinterpret_cast<uint8_t*>(NewPtrClear(static_cast<Size>(block)));
    if (!bitset) return false;
    g_bitset_bytes = bytes;
    member_across = (pb_picture->width + kTileSide - 1) / kTileSide;
    const size_t parts = static_cast<size_t>(member_across) * static_cast<size_t>((pb_picture->height + kTileSide - 1) / kTileSide);
    initqueue(&stack_header);
    if (CallMemoryPrep(block + parts)) {
        member_bits = g_spare.take(&spare_blocks::members, bytes);
        if (!member_bits) member_bits = reinterpret_cast<uint8_t*>(NewPtr(static_cast<Size>(block)));
        if (member_bits) std::memset(member_bits + bytes, 0, kBitsetSlack);
        member_done = reinterpret_cast<uint8_t*>(NewPtr(static_cast<Size>(parts)));
    }
    g_spare.drop();
    if (member_bits && member_done) top_chunk = new_chunk();
    if (!top_chunk) {
        disposebitset();
        return false;
    }
    top_count = 0;
    num_elements_in_stack = max_elements_in_stack = 0;
    g_reader.bind(pb_picture->pd.get());
    return true;
}

void disposebitset() {
    g_reader.bind(nullptr);
    if (bitset && g_bitset_bytes > 0 && g_bitset_bytes <= kLargestSpare) g_spare.keep(bitset, member_bits, g_bitset_bytes);
    g_bitset_bytes = 0;
    for (uint8_t** block : {&bitset, &member_bits, &member_done}) {
        if (*block) DisposePtr(reinterpret_cast<Ptr>(*block));
        *block = nullptr;
    }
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

// ---- Run finding ----
//
// The searches ask for whole runs: where the next matching pixel of a row lies, where a run of
// them ends. Each rule's test is a small value class, so the scan over a tile's part of a row is
// one tight loop with the test inlined; the rule is chosen once per search.

namespace {

// How a stored value becomes the value the rules judge (to_search_value's three forms).
struct stored_value {
    uint32_t operator()(uint32_t v) const { return v; }
};
struct value_over_white {
    uint32_t operator()(uint32_t v) const { return over_white(v); }
};
struct value_by_visibility {
    uint32_t operator()(uint32_t v) const { return vis_mask_xlate[v >> 24]; }
};

template <class V>
struct same_colour {
    V value;
    uint32_t seed;
    bool operator()(uint32_t p) const { return (value(p) & kLow24) == seed; }
};
// The mean of the three channel differences within the tolerance: sum / 3 <= t is sum <= 3t + 2.
template <class V>
struct near_colour {
    V value;
    int r, g, b, most;
    bool operator()(uint32_t p) const {
        const uint32_t v = value(p);
        const int sum = std::abs(static_cast<int>((v >> 16) & 0xFF) - r) + std::abs(static_cast<int>((v >> 8) & 0xFF) - g) +
                        std::abs(static_cast<int>(v & 0xFF) - b);
        return sum <= most;
    }
};
// Bits of eight values (bit k for value k) in the bitset's order (value 0 the highest bit).
constexpr auto kReversed8 = [] {
    std::array<uint8_t, 256> r{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (1 << k)) r[static_cast<size_t>(b)] = static_cast<uint8_t>(r[static_cast<size_t>(b)] | (0x80 >> k));
    return r;
}();

bool g_wide_vectors = true;  // seed_fill_allow_wide_vectors

#if TESSARY_SEED_FILL_AVX2
// Whether the eight-at-a-time road may be taken: allowed, and the processor has AVX2 (asked once).
bool wide_vectors() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && g_wide_vectors;
}
// The member bytes of the two document rules eight stored values at a time: n is a multiple of 8. With `most` below zero the rule is the exact colour
// `seed`, else the channel differences from it summing to at most `most`.
__attribute__((target("avx2"))) void colour_bytes_avx2(const uint32_t* v, int n, uint8_t* out, uint32_t seed, int most) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(seed)), rgb = _mm256_set1_epi32(static_cast<int>(kLow24));
    const __m256i low = _mm256_set1_epi32(0xFF), limit = _mm256_set1_epi32(most);
    for (int i = 0; i < n; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        unsigned in;
        if (most < 0) {
            in = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(x, rgb), s))));
        } else {
            const __m256i d = _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(x, s), _mm256_subs_epu8(s, x)), rgb);
            const __m256i sum = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_and_si256(d, low), _mm256_and_si256(_mm256_srli_epi32(d, 8), low)), _mm256_srli_epi32(d, 16));
            in = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(sum, limit)))) & 0xFFu;
        }
        out[i >> 3] = kReversed8[in];
    }
}
#endif

#if defined(__SSE2__)
// Four stored values at once for the two rules the bucket searches documents with: a bit per
// value that matches; and whole bytes of eight, where the processor can (false where not).
template <>
struct same_colour<stored_value> {
    stored_value value;
    uint32_t seed;
    bool operator()(uint32_t p) const { return (p & kLow24) == seed; }
    bool bytes(const uint32_t* p, int n, uint8_t* out) const {
#if TESSARY_SEED_FILL_AVX2
        if (wide_vectors()) return colour_bytes_avx2(p, n, out, seed, -1), true;
#endif
        return false;
    }
    unsigned block(const uint32_t* p) const {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(kLow24));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(seed))))));
    }
};
template <>
struct near_colour<stored_value> {
    stored_value value;
    int r, g, b, most;
    bool operator()(uint32_t p) const {
        const int sum = std::abs(static_cast<int>((p >> 16) & 0xFF) - r) + std::abs(static_cast<int>((p >> 8) & 0xFF) - g) +
                        std::abs(static_cast<int>(p & 0xFF) - b);
        return sum <= most;
    }
    bool bytes(const uint32_t* p, int n, uint8_t* out) const {
#if TESSARY_SEED_FILL_AVX2
        if (wide_vectors() && most >= 0) return colour_bytes_avx2(p, n, out, static_cast<uint32_t>(r << 16 | g << 8 | b), most), true;
#endif
        return false;
    }
    unsigned block(const uint32_t* p) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i s = _mm_set1_epi32(r << 16 | g << 8 | b);
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i d = _mm_and_si128(_mm_or_si128(_mm_subs_epu8(v, s), _mm_subs_epu8(s, v)), _mm_set1_epi32(kLow24));
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(d, low), _mm_and_si128(_mm_srli_epi32(d, 8), low)),
                                          _mm_srli_epi32(d, 16));
        const __m128i over = _mm_cmpgt_epi32(sum, _mm_set1_epi32(most));
        return ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(over))) & 0xFu;
    }
};
#endif

template <class T>
concept four_at_once = requires(const T& t, const uint32_t* p) { t.block(p); };
template <class T>
concept eight_at_once = requires(const T& t, const uint32_t* p, uint8_t* out) { t.bytes(p, 8, out); };

// The set's answer goes through a pointer: the last two values asked keep their answers, as
// neighbouring pixels mostly repeat a value or two.
template <class V>
struct in_colour_set {
    V value;
    bool (*in)(uint32_t);
    mutable uint32_t seen[2] = {0, 0};
    mutable bool answer[2] = {false, false};
    mutable bool known[2] = {false, false};
    mutable int older = 0;
    bool operator()(uint32_t p) const {
        const uint32_t v = value(p);
        if (known[0] && v == seen[0]) return answer[0];
        if (known[1] && v == seen[1]) return answer[1];
        seen[older] = v;
        answer[older] = in(v);
        known[older] = true;
        older ^= 1;
        return answer[older ^ 1];
    }
#if defined(__SSE2__)
    // Four stored values at once while all of them are one of the two values kept.
    unsigned block(const uint32_t* p) const
        requires std::is_same_v<V, stored_value>
    {
        if (known[0] && known[1]) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto first = static_cast<unsigned>(
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(seen[0]))))));
            const auto second = static_cast<unsigned>(
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(seen[1]))))));
            if ((first | second) == 0xFu) return (answer[0] ? first : 0u) | (answer[1] ? second & ~first : 0u);
        }
        unsigned bits = 0;
        for (int k = 0; k < 4; ++k) bits |= static_cast<unsigned>((*this)(p[k])) << k;
        return bits;
    }
#endif
};
template <class V>
struct above_threshold {
    V value;
    int least;
    bool operator()(uint32_t p) const { return static_cast<int>(value(p) >> 24) > least; }
};
template <class V>
struct same_top_byte {
    V value;
    uint32_t top;
    bool operator()(uint32_t p) const { return (value(p) & kTop) == top; }
};
struct channel_equal {
    uint32_t seed;
    bool operator()(uint32_t v) const { return v == seed; }
};
struct channel_near {
    int seed, most;
    bool operator()(uint32_t v) const { return std::abs(static_cast<int>(v >> 24) - seed) <= most; }
};
struct matches_nothing {
    bool operator()(uint32_t) const { return false; }
};

int tolerance_sum_limit() { return fill_total_tolerance < 0 ? -1 : 3 * fill_total_tolerance + 2; }

// The values of the searched channel, a tile's width of a row at a time.
struct channel_reader {
    uint32_t values[kTileSide];
    int row = -1, first = -1;

    row_segment segment(int x, int y) {
        const int f = x / kTileSide * kTileSide;
        if (y != row || f != first) {
            const int end = std::min<int>(f + kTileSide, pb_picture ? pb_picture->width : 0);
            for (int c = f; c < end; ++c) values[c - f] = channel_value(static_cast<int16_t>(c), static_cast<int16_t>(y));
            row = y, first = f;
        }
        return row_segment{values, f, f + kTileSide, 0};
    }
};

// The tile column or row of a picture column or row (not negative).
inline int tile_of(int v) { return static_cast<int>(static_cast<unsigned>(v) / kTileSide); }

// Bytes of a bit row that one tile's width covers.
constexpr int kTileBitBytes = kTileSide / 8;
static_assert(kTileSide % 8 == 0);

// How the scans of a finder read the bits: the member bits as they are, or the open bits of a
// span search (below).
enum class scan_bits { members, open };

// What the searches ask of a row, for one source of values and one rule, answered from the
// member bits. The searches are instantiated per finder, so nothing is called through a pointer
// per pixel or per run.
//
// A span search reads the open bits: while it runs, the bitset holds the members not yet marked
// (each tile's member bits are copied in when the tile is worked out, and marking a run clears
// its bits), so finding the next unmarked member reads one row of bits. settle_marks turns the
// open bits into the marks when the search ends.
template <class Source, class Test>
class finder {
public:
    finder(Source& source, Test test, scan_bits form)
        : source_(source), test_(test), width_(pb_picture->width), height_(pb_picture->height),
          rows_(form == scan_bits::open ? bitset : member_bits), open_(form == scan_bits::open) {
        std::memset(member_done, 0, static_cast<size_t>(member_across) * static_cast<size_t>((height_ + kTileSide - 1) / kTileSide));
    }
    // The first column of [x, end) that matches, or that does not; else end. (With open bits: that
    // matches and is not marked, or that does not.)
    int next_match(int x, int y, int end) { return x + same_run<false>(x, y, end); }
    int next_mismatch(int x, int y, int end) { return x + same_run<true>(x, y, end); }
    bool matches(int x, int y) { return tbit(known(tile_of(x), y), static_cast<int16_t>(x)); }
    // The first matching column x of [from, end) and the end of its run (the first column after x
    // that does not match, at most `limit`, which is at least end): false when there is none.
    // Both come from one read of the row while the run ends near where it starts.
    bool next_run(int from, int y, int end, int limit, int& x, int& stop) {
        const uint8_t* row = rows_ + static_cast<size_t>(y) * bitrowbytes;
        for (int c = from; c < end;) {
            const int n = std::min(64 - (c & 7), end - c);
            cover(c, c + n, y);
            const uint64_t w = bits_from(row, c);
            const int z = std::countl_zero(w);
            if (z >= n) {
                c += n;
                continue;
            }
            x = c + z;
            const int k = std::min(64 - (c & 7) - z, limit - x);  // columns of the read from x on
            if (x + k > c + n) cover(x, x + k, y);  // the read reaches past what was covered
            const int ones = std::countl_one(w << z);
            stop = ones < k ? x + ones : x + k + same_run<true>(x + k, y, limit);
            return true;
        }
        return false;
    }
    // The lowest c in [least, x] with every column of [c, x) matching.
    int run_start(int x, int y, int least) {
        const uint8_t* row = rows_ + static_cast<size_t>(y) * bitrowbytes;
        while (x > least) {
            // Eight bytes ending with the one that holds column x - 1 (column x - 1 in bit 0),
            // unless they would start before the block.
            const int last = (x - 1) >> 3;
            if (static_cast<size_t>(y) * bitrowbytes + last < 7) return run_start_by_bits(x, y, least);
            const int skip = 7 - ((x - 1) & 7), n = std::min(64 - skip, x - least);
            cover(x - n, x, y);
            uint64_t w;
            std::memcpy(&w, row + last - 7, sizeof w);
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
            const int ones = std::countr_one(w >> skip);
            if (ones < n) return x - ones;
            x -= n;
        }
        return x;
    }

private:
    // How many columns from x on (at most end - x) match (Match) or do not.
    template <bool Match>
    int same_run(int x, int y, int end) {
        const uint8_t* row = rows_ + static_cast<size_t>(y) * bitrowbytes;
        const int start = x;
        while (x < end) {
            const int n = std::min(64 - (x & 7), end - x);
            cover(x, x + n, y);
            const uint64_t w = Match ? bits_from(row, x) : ~bits_from(row, x);
            const int same = std::countl_one(w);
            if (same < n) return x + same - start;
            x += n;
        }
        return end - start;
    }
    // Works out the member bits of row y over columns [a, b), fewer than a tile's width.
    void cover(int a, int b, int y) {
        if (y != done_row_) {
            done_row_ = y;
            done_tr_ = tile_of(y);
            done_ = member_done + static_cast<size_t>(done_tr_) * member_across;
        }
        const int first = tile_of(a), last = tile_of(b - 1);
        if (!done_[first]) work_out_tile(first, done_tr_);
        if (!done_[last]) work_out_tile(last, done_tr_);
    }
    int run_start_by_bits(int x, int y, int least) {
        while (x > least && matches(x - 1, y)) --x;
        return x;
    }
    // The scanned bits of row y with the tile at tile column tc worked out.
    const uint8_t* known(int tc, int y) {
        const int tr = tile_of(y);
        if (!member_done[static_cast<size_t>(tr) * member_across + tc]) work_out_tile(tc, tr);
        return rows_ + static_cast<size_t>(y) * bitrowbytes;
    }
    [[gnu::noinline]] void work_out_tile(int tc, int tr) {
        const size_t first = static_cast<size_t>(tc) * kTileBitBytes;
        const size_t bytes = std::min<size_t>(kTileBitBytes, static_cast<size_t>(bitrowbytes) - first);
        for (int r = tr * kTileSide, end = std::min(r + kTileSide, height_); r < end; ++r) {
            uint8_t* row = member_bits + static_cast<size_t>(r) * bitrowbytes;
            work_out(tc, r, row);
            if (open_) std::memcpy(bitset + static_cast<size_t>(r) * bitrowbytes + first, row + first, bytes);
        }
        member_done[static_cast<size_t>(tr) * member_across + tc] = 1;
    }
    void work_out(int tc, int y, uint8_t* row) {
        const int first = tc * kTileSide, n = std::min(kTileSide, width_ - first);
        uint8_t* out = row + first / 8;
        const row_segment s = source_.segment(first, y);
        if (!s.values) {
            std::memset(out, test_(s.constant) ? 0xFF : 0, static_cast<size_t>(n + 7) / 8);
            return;
        }
        const uint32_t* v = s.values;
        int i = 0;
        if constexpr (eight_at_once<Test>)
            if (test_.bytes(v, n & ~7, out)) i = n & ~7;
        for (; i + 8 <= n; i += 8) {
            if constexpr (four_at_once<Test>) {
                out[i >> 3] = kReversed8[test_.block(v + i) | test_.block(v + i + 4) << 4];
            } else {
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k) byte |= static_cast<unsigned>(test_(v[i + k])) << (7 - k);
                out[i >> 3] = static_cast<uint8_t>(byte);
            }
        }
        if (i < n) {
            unsigned byte = 0;
            for (int k = 0; i + k < n; ++k) byte |= static_cast<unsigned>(test_(v[i + k])) << (7 - k);
            out[i >> 3] = static_cast<uint8_t>(byte);
        }
    }
    Source& source_;
    Test test_;
    int width_, height_;
    const uint8_t* rows_;
    bool open_;
    // The tile row of the row `cover` last asked for, and its tiles' flags.
    int done_row_ = -1, done_tr_ = 0;
    const uint8_t* done_ = nullptr;
};

// Ends a span search: the bitset's open bits of every tile worked out become the marks (the
// members that are no longer open).
void settle_marks() {
    if (!bitset || !pb_picture) return;
    const int down = (pb_picture->height + kTileSide - 1) / kTileSide;
    for (int tr = 0; tr < down; ++tr)
        for (int tc = 0; tc < member_across; ++tc) {
            if (!member_done[static_cast<size_t>(tr) * member_across + tc]) continue;
            const size_t first = static_cast<size_t>(tc) * kTileBitBytes;
            const size_t bytes = std::min<size_t>(kTileBitBytes, static_cast<size_t>(bitrowbytes) - first);
            for (int r = tr * kTileSide, end = std::min(r + kTileSide, static_cast<int>(pb_picture->height)); r < end; ++r) {
                const size_t at = static_cast<size_t>(r) * bitrowbytes + first;
                for (size_t i = 0; i < bytes; ++i) bitset[at + i] = static_cast<uint8_t>(member_bits[at + i] & ~bitset[at + i]);
            }
        }
}

channel_reader g_channel_rows;

// Calls body(value transform) with the search's form of to_search_value.
template <class Body>
void with_value_form(Body&& body) {
    if (!searching_layer())
        body(stored_value{});
    else if (fill_visible_layer)
        body(value_over_white{});
    else if (search_visibility_mask)
        body(value_by_visibility{});
    else
        body(stored_value{});
}

// Calls body(finder) with the finder of the current rule: `inside` without its marked test.
template <class Body>
void with_finder(Body&& body) {
    auto run = [&](auto& source, auto test) {
        finder<std::remove_reference_t<decltype(source)>, decltype(test)> f(source, test, scan_bits::open);
        body(f);
    };
    if (fill_to_user_mask) {
        g_channel_rows.row = -1;
        switch (match_type) {
            case kMatchExact: return run(g_channel_rows, channel_equal{seed_pix});
            case kMatchThreshold: return run(g_reader, above_threshold<stored_value>{{}, match_luminance_min});
            case kMatchSameTopByte: return run(g_reader, same_top_byte<stored_value>{{}, seed_mask});
            case kMatchTolerance:
                return run(g_channel_rows, channel_near{static_cast<int>(seed_pix >> 24), fill_total_tolerance});
            default: return run(g_reader, matches_nothing{});
        }
    }
    with_value_form([&](auto value) {
        using V = decltype(value);
        switch (match_type) {
            case kMatchExact: return run(g_reader, same_colour<V>{value, seed_pix});
            case kMatchColorSet: return run(g_reader, in_colour_set<V>{value, c_in_set});
            case kMatchThreshold: return run(g_reader, above_threshold<V>{value, match_luminance_min});
            case kMatchSameTopByte: return run(g_reader, same_top_byte<V>{value, seed_mask});
            case kMatchTolerance:
                return run(g_reader, near_colour<V>{value, static_cast<int>((seed_pix >> 16) & 0xFF),
                                                    static_cast<int>((seed_pix >> 8) & 0xFF), static_cast<int>(seed_pix & 0xFF),
                                                    tolerance_sum_limit()});
            default: return run(g_reader, matches_nothing{});
        }
    });
}

// ---- Runs in the bitset ----

uint8_t* bit_row(int y) { return bitset + static_cast<size_t>(y) * bitrowbytes; }

// Sets (Set) or clears the bits of columns [a, b] of row y: one read and write of eight bytes
// when the run lies within them (the bitset's slack allows it at the end of the last row).
template <bool Set>
inline void put_bits(int a, int b, int y) {
    uint8_t* row = bit_row(y);
    const int ba = a >> 3, bb = b >> 3;
    if (b - (ba << 3) < 64) {
        uint64_t run = (~uint64_t{0} >> (a & 7)) & (~uint64_t{0} << (63 - (b - (ba << 3))));
        if constexpr (std::endian::native == std::endian::little) run = __builtin_bswap64(run);
        uint64_t w;
        std::memcpy(&w, row + ba, sizeof w);
        w = Set ? w | run : w & ~run;
        std::memcpy(row + ba, &w, sizeof w);
        return;
    }
    // At least eight whole bytes between the first and the last.
    const auto first = static_cast<uint8_t>(0xFF >> (a & 7)), last = static_cast<uint8_t>(0xFF << (7 - (b & 7)));
    row[ba] = static_cast<uint8_t>(Set ? row[ba] | first : row[ba] & ~first);
    std::memset(row + ba + 1, Set ? 0xFF : 0, static_cast<size_t>(bb - ba - 1));
    row[bb] = static_cast<uint8_t>(Set ? row[bb] | last : row[bb] & ~last);
}

// ---- The span fill ----
//
// Rows are scanned a run at a time over the open bits (the finder's open form), and a run is
// marked by clearing its bits. An entry names a stretch of a row lying next to a marked run one
// row back; every unmarked run of the row that touches the stretch is marked, and its stretches
// go on the stack: the next row on, and the row back wherever the run reaches past the stretch.
// Runs are always marked whole, so an open pixel's whole run is open.

constexpr int kRunsPerCheck = 1024;

template <class Finder>
class span_fill {
public:
    span_fill(Finder& f, const Rect& limit, bool (*check)())
        : f_(f), lim_(limit), check_(check), top_(totrect.top), left_(totrect.left), bottom_(totrect.bottom),
          right_(totrect.right) {}
    // The marked runs' bounds join totrect when the search ends, however it ends.
    ~span_fill() {
        totrect = Rect{static_cast<int16_t>(top_), static_cast<int16_t>(left_), static_cast<int16_t>(bottom_),
                       static_cast<int16_t>(right_)};
    }
    span_fill(const span_fill&) = delete;
    span_fill& operator=(const span_fill&) = delete;

    // Marks the run [a, b] of row y and queues both rows beside it. False when the search must stop.
    bool start(int a, int b, int y, bool mark) {
        if (mark) mark_run(a, b, y);
        return queue_row(a, b, y + 1, 1) && queue_row(a, b, y - 1, -1);
    }
    // False when it stopped early (cancelled or out of memory).
    bool run() {
        span_entry e;
        while (pop(&e))
            // The stretch beyond the first run found goes on at once, without the stack.
            for (bool more = true; more;)
                if (!scan(e, more)) {
                    empty_stack();
                    return false;
                }
        return true;
    }

private:
    bool queue_row(int a, int b, int row, int dir) {
        if (row < lim_.top || row >= lim_.bottom) return true;
        return push(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(row), static_cast<int16_t>(dir));
    }
    void mark_run(int a, int b, int y) {
        put_bits<false>(a, b, y);
        top_ = std::min(top_, y), bottom_ = std::max(bottom_, y + 1);
        left_ = std::min(left_, a), right_ = std::max(right_, b + 1);
    }
    // Scans the stretch of `e` and replaces `e` with the stretch to scan next (`more`), if any.
    bool scan(span_entry& e, bool& more) {
        const int y = e.row, dir = e.dir, left = e.left, right = e.right, next = y + dir;
        const bool onward = next >= lim_.top && next < lim_.bottom;
        more = false;
        // The first read takes in the column before the stretch too: a run holding it reaches into
        // the stretch only when it goes on past it, and then its start lies further left. An open
        // pixel further right begins its run: the one before it is no member, as a marked run is
        // always marked whole.
        for (int from = left > lim_.left ? left - 1 : left, x, stop; from <= right && f_.next_run(from, y, right + 1, lim_.right, x, stop);) {
            if (x < left && stop <= left) {
                from = left + 1;  // left is not open
                continue;
            }
            const int a = x < left ? f_.run_start(x, y, lim_.left) : x;
            const int b = stop - 1;
            mark_run(a, b, y);
            if (onward && !more) {
                e = span_entry{static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(next), static_cast<int16_t>(dir)};
                more = true;
            } else if (!queue_row(a, b, next, dir)) {
                return false;
            }
            if (a < left && !queue_row(a, left - 1, y - dir, -dir)) return false;
            if (b > right && !queue_row(right + 1, b, y - dir, -dir)) return false;
            if (++runs_ % kRunsPerCheck == 0 && !check_()) return false;
            from = b + 2;  // b + 1 does not match
        }
        return true;
    }

    Finder& f_;
    Rect lim_;
    bool (*check_)();
    uint32_t runs_ = 0;
    int top_, left_, bottom_, right_;
};

bool not_cancelled() { return !test_abort(); }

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
    aborted = 0;
    with_finder([&](auto& f) {
        span_fill fill(f, rt_limit, not_cancelled);
        // A seed that does not match still starts from the run ending left of it, or from itself.
        int a = x, b = x;
        bool found = true;
        if (f.matches(x, y)) {
            a = f.run_start(x, y, rt_limit.left);
            b = f.next_mismatch(x + 1, y, rt_limit.right) - 1;
        } else if (x > rt_limit.left && f.matches(x - 1, y)) {
            a = f.run_start(x, y, rt_limit.left);
            b = x - 1;
        } else {
            found = false;
        }
        if (fill.start(a, b, y, found)) fill.run();
        empty_stack();
    });
    settle_marks();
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

namespace {

// The progress and cancel test of the colour search; false when the user cancelled.
bool flood_progress() {
    if (test_abort()) return false;
    const LayerHost& h = GetLayerHost();
    if (static_cast<uint32_t>(TickCount()) - flood_start_timestamp <= kProgressDelayTicks) return true;
    if (!flood_dialog_up) {
        h.wk_start(utf8(Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Flood-Span", L"message")));
        flood_dialog_up = true;
        flood_dialog_frac = 0.0f;
    }
    h.wk_fraction(static_cast<int32_t>(flood_dialog_frac * 65536.0f));
    flood_dialog_frac += (1.0f - flood_dialog_frac) / 3.0f;
    return true;
}

}  // namespace

void flood_span(int, int, int) {
    if (++flood_loop_trigger % kSpansPerProgress != 0) return;
    if (!flood_progress()) abort_flood();
}

int flood_search(int16_t x, int16_t y) {
    seed_fill_out_of_memory = false;
    if (!bitset || !pb_picture) return 0;
    const Rect p = picture_rect();
    const Rect limit{std::max(rt_limit.top, p.top), std::max(rt_limit.left, p.left), std::min(rt_limit.bottom, p.bottom),
                     std::min(rt_limit.right, p.right)};
    if (x < limit.left || x >= limit.right || y < limit.top || y >= limit.bottom) return 0;
    bool complete = true;
    with_finder([&](auto& f) {
        if (!f.matches(x, y)) return;
        span_fill fill(f, limit, flood_progress);
        const int a = f.run_start(x, y, limit.left), b = f.next_mismatch(x + 1, y, limit.right) - 1;
        complete = fill.start(a, b, y, true) && fill.run();
        empty_stack();
    });
    settle_marks();
    g_reader.release();
    return complete ? 0 : -1;
}

// ---- The magic wand's helpers ----

void seed_fill_allow_wide_vectors(bool allow) { g_wide_vectors = allow; }

void wand_setup() {
    fill_visible_layer = true;
    search_visibility_mask = false;
    match_type = kMatchColorSet;
    rt_limit = wand_rt_limited ? wand_rt_limit : picture_rect();
}

void find_colors_in_rt() {
    if (!bitset || !pb_picture) return;
    const Rect p = picture_rect();
    const int top = std::max(totrect.top, p.top), bottom = std::min(totrect.bottom, p.bottom);
    const int left = std::max(totrect.left, p.left), right = std::min(totrect.right, p.right);
    if (left >= right) return;
    with_value_form([&](auto value) {
        finder f(g_reader, in_colour_set<decltype(value)>{value, c_in_set}, scan_bits::members);
        for (int y = top; y < bottom; ++y)
            for (int x = f.next_match(left, y, right); x < right; x = f.next_match(x, y, right)) {
                const int end = f.next_mismatch(x + 1, y, right);
                put_bits<true>(x, end - 1, y);
                x = end;
            }
    });
    g_reader.release();
}

bool fillmaskbitset() {
    canvas* doc = pb_buffer;
    if (!doc || !pb_picture || !bitset || !doc->pd.valid()) return false;
    host_row<unsigned> row(static_cast<size_t>(std::max<int>(doc->width, 1)));
    if (!row) return false;
    const bool layer = searching_layer();
    const int dh = layer ? pb_picture->origin_h : 0, dv = layer ? pb_picture->origin_v : 0;
    // Neighbouring pixels mostly repeat a value: the last one keeps its mask value.
    uint32_t last = 0;
    unsigned mapped = 0;
    bool known = false;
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
                for (int i = 0; i < n; ++i) {
                    const uint32_t v = to_search_value(row[i]);
                    if (!known || v != last) last = v, mapped = static_cast<unsigned>(map_cube_to_mask(v)) << 24, known = true;
                    row[i] = mapped;
                }
                doc->pd->pb_put_alpha(static_cast<short>(dy), static_cast<short>(dx0), static_cast<short>(dx1 - dx0), row.get());
            }
            x = end;
        }
    }
    return true;
}
