#pragma once
// The seed fill search of the paint bucket and the magic wand: from a seed pixel, mark the
// pixels of its region in a one-bit-per-pixel map (the bitset) and keep their bounding
// rectangle. One search at a time, on the main thread; the state is module-wide, as the bucket
// and the wand set its options before they search.
//
// Bitset layout: the bit of (x, y) is 0x80 >> (x % 8) of byte y * bitrowbytes + x / 8.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/rect.h"

class canvas;
class picture;
struct mask_entry;

// Membership rules of `inside`.
enum : int16_t {
    kMatchExact = 1,
    kMatchColorSet = 2,
    kMatchThreshold = 3,
    kMatchSameTopByte = 4,
    kMatchTolerance = 5,
};

// ---- The search context ----
extern picture* pb_picture;
extern canvas* pb_buffer;
extern uint8_t* bitset;
extern int16_t bitrowbytes;
extern Rect totrect;
extern Rect rt_limit;
extern uint32_t seed_pix;
extern uint32_t seed_mask;
extern int16_t fill_tolerance;
extern int16_t fill_feather;
extern int16_t fill_total_tolerance;
extern int16_t fill_antialias;
extern int16_t match_type;
extern int16_t match_luminance_min;
extern bool fill_visible_layer;
extern bool search_visibility_mask;
extern uint32_t vis_mask_xlate[256];
extern bool fill_to_user_mask;
extern mask_entry* fill_mds;
extern int32_t num_elements_in_stack;
extern int32_t max_elements_in_stack;
extern int32_t flood_loop_trigger;
extern uint32_t flood_start_timestamp;
extern bool flood_dialog_up;
extern float flood_dialog_frac;
// Set when a span-stack chunk could not be allocated during seed_fill_search (the region found
// is then incomplete); cleared by zerobitset.
extern bool seed_fill_out_of_memory;

// The magic wand's part of the search: its colour set, the mask value of a search value, and
// its limit rectangle. The wand installs them; without a wand no colour is in the set.
extern bool (*c_in_set)(uint32_t value);
extern uint8_t (*map_cube_to_mask)(uint32_t value);
extern bool wand_rt_limited;
extern Rect wand_rt_limit;

// Span stack chunk: a link and room for this many entries of 8 bytes.
inline constexpr int kSpanChunkEntries = 1000;
inline constexpr int kSpanChunkBytes = 16 + kSpanChunkEntries * 8;

// ---- Bit rows ----
inline bool tbit(const uint8_t* row, int16_t x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }
inline void sbit(uint8_t* row, int16_t x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
// The bitset's block has this many bytes after its last row, so a row can be read eight bytes
// at a time up to its last byte (what lies past the row is masked off by the reader).
inline constexpr int kBitsetSlack = 8;
// The bits of `row` from column x on, column x in the top bit: at least 57 columns (64 - x % 8).
// Reads the eight bytes from x / 8.
inline uint64_t bits_from(const uint8_t* row, int x) {
    uint64_t w;
    std::memcpy(&w, row + (x >> 3), sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w << (x & 7);
}
// The length of the run of bits equal to `Want` from column x of `row` on, at most end - x.
template <bool Want>
inline int run_length(const uint8_t* row, int x, int end) {
    const int start = x;
    while (x < end) {
        const int n = std::min(64 - (x & 7), end - x);
        const uint64_t w = Want ? bits_from(row, x) : ~bits_from(row, x);
        const int ones = std::countl_one(w);
        if (ones < n) return x + ones - start;
        x += n;
    }
    return end - start;
}
// The first column of [x, end) whose bit in `row` is `Want`, else end.
template <bool Want>
inline int first_bit(const uint8_t* row, int x, int end) {
    while (x < end) {
        if ((x & 7) == 0 && x + 8 <= end) {
            const auto b = static_cast<uint8_t>(Want ? row[x >> 3] : ~row[x >> 3]);
            if (!b) {
                x += 8;
                continue;
            }
            return x + std::countl_zero(b);
        }
        if (tbit(row, static_cast<int16_t>(x)) == Want) return x;
        ++x;
    }
    return end;
}

// Allocates and clears the bitset of `pb_picture` and the first span-stack chunk; false (with
// nothing allocated) when memory runs out.
bool zerobitset();
void disposebitset();
// The search value of a pixel of `pb_picture` (layers judged over white or by transparency).
uint32_t search_value(int16_t x, int16_t y);
// A layer pixel composited over white (a fully transparent one samples as white).
uint32_t over_white(uint32_t v);
// The same for a value read from `pb_picture`.
uint32_t to_search_value(uint32_t v);
bool inside(int16_t x, int16_t y);
// Marks the 4-connected region of the seed within `rt_limit`, in a bitset fresh from zerobitset
// (both searches use the bitset as their working map while they run). A seed that does not match
// still lets the run ending just left of it and the pixels above and below it start the region.
void seed_fill_search(int16_t x, int16_t y);
// Seed preparation of the bucket's colour search (clamps the seed, chooses the rule).
void prepare_seed(int16_t x, int16_t y);
// The bucket's colour search from the seed prepare_seed took: the region flood_fill finds over
// flood_visit (nothing when the seed lies outside the picture or the limit), found a whole run
// at a time, with the progress and cancel test of flood_span. 0 when complete; -1 when cancelled
// (`aborted` set) or when memory ran out (seed_fill_out_of_memory set).
int flood_search(int16_t x, int16_t y);
// The per-pixel callbacks of the same search over flood_fill.
int flood_visit(int x, int y);
void flood_span(int left, int right, int y);
// The search works out eight values at a time where the processor allows (the default); not
// allowed, it keeps to four at a time, the road of every other processor.
void seed_fill_allow_wide_vectors(bool allow);
void wand_setup();
void find_colors_in_rt();
bool fillmaskbitset();
