#include "document/magic_wand.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/row_buffer.h"
#include "document/seed_fill.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Module state ----

int32_t wand_tolerance = 32 << 16;
int32_t wand_feather = 0;
int32_t hue_bleed = 8, sat_bleed = 8, val_bleed = 8;
int32_t hue_decay = 255, sat_decay = 255, val_decay = 255;
int16_t wand_antialias = 1;
int16_t wand_contiguous = 1;
int16_t wand_sel_style = 0;
Color_cube* sample_cube = nullptr;
Color_cube* map_cube = nullptr;
int32_t map_cube_valid = 0;
int16_t max_bleed = 64;
Point seed_point{0, 0};
bool seed_fill_done = false;
uint8_t hue_trunc_table[256], sat_trunc_table[256], val_trunc_table[256];

namespace {

constexpr int kSizeH = 64, kSizeS = 64, kSizeV = 32;
constexpr int kCells = kSizeH * kSizeS * kSizeV;
constexpr int kStrideH = 1, kStrideV = kSizeH, kStrideS = kSizeH * kSizeV;
constexpr int kBlurTaps = 7;
constexpr short kBusyCursor = 4, kNormalCursor = -1;
constexpr short kNoMemoryAlert = 11;
constexpr uint32_t kLow24 = 0x00FFFFFFu;
// Typed blocks of the recording door, and the two tokens' whole lengths.
constexpr short kHeaderBlock = 6, kShortBlock = 1, kLongBlock = 3;
constexpr int32_t kOptionsTokenLength = 20, kDownTokenLength = 16;

// Between a press and its release: a drag is sampling, from this window point.
bool tracking = false;
Point last_window{0, 0};

struct TablesFilled {
    TablesFilled() { wand_init(); }
} tables_filled;

int cell_of(uint32_t pixel) {
    return hue_trunc_table[(pixel >> 16) & 0xFF] + kStrideV * val_trunc_table[pixel & 0xFF] +
           kStrideS * sat_trunc_table[(pixel >> 8) & 0xFF];
}
bool bit_of(const Color_cube* c, int cell) { return (c->cells[cell >> 3] & (0x80 >> (cell & 7))) != 0; }

// The document itself or its current layer.
picture* get_picture(canvas* doc) {
    if (!doc) return nullptr;
    if (picture* l = doc->floating_picture()) return l;
    return doc;
}
bool is_layer(const picture* p) { return p && !p->is_document; }

void push_fixed(short category, int32_t value, bool second) { GetLayerHost().update_fixed_dispatcher(category, value, second); }
void push_bool(short category, bool value) { GetLayerHost().update_bool_dispatcher(category, value, false); }

// ---- Sampling ----

void add_to_set(picture* p, int x, int y) {
    if (!sample_cube || !p->pd.valid() || p->width <= 0 || p->height <= 0) return;
    x = std::clamp(x, 0, p->width - 1);
    y = std::clamp(y, 0, p->height - 1);
    uint32_t v = p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x));
    if (is_layer(p)) v = over_white(v);
    const int cell = cell_of(v);
    sample_cube->cells[cell >> 3] |= static_cast<uint8_t>(0x80 >> (cell & 7));
    ++sample_cube->sample_count;
    map_cube_valid = 0;
}

void sample_point(picture* p, int x, int y) {
    add_to_set(p, x, y);
    if (x > 0) add_to_set(p, x - 1, y);
    if (x < p->width - 1) add_to_set(p, x + 1, y);
    if (y > 0) add_to_set(p, x, y - 1);
    if (y < p->height - 1) add_to_set(p, x, y + 1);
}

void start_sample(picture* p, int x, int y) {
    if (!sample_cube) reset_wand_internals();
    if (!sample_cube) return;
    std::memset(sample_cube->cells, 0, static_cast<size_t>(sample_cube->byte_size));
    sample_cube->sample_count = 0;
    seed_point = Point{static_cast<int16_t>(y), static_cast<int16_t>(x)};
    sample_cube->seed_h = x;
    sample_cube->seed_v = y;
    sample_cube->mode = 1;
    sample_cube->bleed_h = hue_bleed;
    sample_cube->bleed_s = sat_bleed;
    sample_cube->bleed_v = val_bleed;
    sample_point(p, x, y);
}

// ---- Building the map ----

// Calls `line(base, stride, n)` for every line of cells along one axis.
template <class F>
void each_line(int axis, F line) {
    if (axis == 0) {
        for (int s = 0; s < kSizeS; ++s)
            for (int v = 0; v < kSizeV; ++v) line(s * kStrideS + v * kStrideV, kStrideH, kSizeH);
    } else if (axis == 1) {
        for (int h = 0; h < kSizeH; ++h)
            for (int v = 0; v < kSizeV; ++v) line(h + v * kStrideV, kStrideS, kSizeS);
    } else {
        for (int h = 0; h < kSizeH; ++h)
            for (int s = 0; s < kSizeS; ++s) line(h + s * kStrideS, kStrideV, kSizeV);
    }
}

// Every cell within b of a set cell along the axis becomes set (the hue axis is a circle).
void bleed_axis(uint8_t* w, int axis, int b, bool circular) {
    if (b <= 0) return;
    each_line(axis, [&](int base, int stride, int n) {
        uint8_t before[kSizeH];
        bool any = false;
        for (int i = 0; i < n; ++i) any |= (before[i] = w[base + i * stride]) != 0;
        if (!any) return;
        for (int i = 0; i < n; ++i) {
            bool hit = false;
            for (int d = -b; d <= b && !hit; ++d) {
                int j = i + d;
                if (circular) j = ((j % n) + n) % n;
                else if (j < 0 || j >= n) continue;
                hit = before[j] != 0;
            }
            w[base + i * stride] = hit ? 1 : 0;
        }
    });
}

void fall_off_axis(uint8_t* m, int axis, int decay) {
    each_line(axis, [&](int base, int stride, int n) {
        for (int i = 1; i < n; ++i) {
            uint8_t& c = m[base + i * stride];
            c = static_cast<uint8_t>(std::max<int>(c, m[base + (i - 1) * stride] - decay));
        }
        for (int i = n - 2; i >= 0; --i) {
            uint8_t& c = m[base + i * stride];
            c = static_cast<uint8_t>(std::max<int>(c, m[base + (i + 1) * stride] - decay));
        }
    });
}

// A 7-cell box filter along the axis, the end cells repeated beyond both ends.
void blur_axis(uint8_t* m, int axis) {
    constexpr int kHalf = kBlurTaps / 2;
    each_line(axis, [&](int base, int stride, int n) {
        uint8_t line[kSizeH + kBlurTaps];
        for (int i = 0; i < n + 2 * kHalf; ++i) line[i] = m[base + std::clamp(i - kHalf, 0, n - 1) * stride];
        for (int i = 0; i < n; ++i) {
            int sum = 0;
            for (int k = 0; k < kBlurTaps; ++k) sum += line[i + k];
            m[base + i * stride] = static_cast<uint8_t>(sum / kBlurTaps);
        }
    });
}

// ---- The search ----

void put_header(const LayerHost& h, short token, int32_t length) {
    const int16_t words[2] = {token, 0};
    unsigned char header[8];
    std::memcpy(header, words, 4);
    std::memcpy(header + 4, &length, 4);
    h.token_put(header, 8, kHeaderBlock);
}

void record_options() {
    const LayerHost& h = GetLayerHost();
    put_header(h, kTokenMagicWandOptions, kOptionsTokenLength);
    h.token_put(&wand_tolerance, 4, kLongBlock);
    h.token_put(&wand_feather, 4, kLongBlock);
    const int16_t flags = static_cast<int16_t>((wand_antialias ? 1 : 0) | (wand_contiguous ? 2 : 0));
    h.token_put(&flags, 2, kShortBlock);
    h.token_put(&wand_sel_style, 2, kShortBlock);
}

void record_down() {
    const LayerHost& h = GetLayerHost();
    put_header(h, kTokenMagicWandDown, kDownTokenLength);
    const int32_t seed[2] = {sample_cube ? sample_cube->seed_h : 0, sample_cube ? sample_cube->seed_v : 0};
    h.token_put(&seed[0], 4, kLongBlock);
    h.token_put(&seed[1], 4, kLongBlock);
}

Rect clipped_to(const Rect& r, const canvas* doc) {
    return Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, doc->height),
                std::min<int16_t>(r.right, doc->width)};
}

// Marks the found pixels in the bitset and returns the rectangle that changed (picture pixels).
Rect search(int16_t seed_h, int16_t seed_v) {
    if (wand_contiguous) {
        seed_fill_search(seed_h, seed_v);
        return totrect;
    }
    totrect = rt_limit;
    find_colors_in_rt();
    return totrect;
}

Rect united(const Rect& a, const Rect& b) {
    if (a.bottom <= a.top || a.right <= a.left) return b;
    if (b.bottom <= b.top || b.right <= b.left) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

// The mask values of search values, as top bytes; the last two kept, as neighbouring pixels
// mostly repeat a value or two.
struct mask_memo {
    uint32_t seen[2] = {0, 0};
    unsigned top[2] = {0, 0};
    bool known[2] = {false, false};
    int older = 0;
    unsigned operator()(uint32_t v) {
        if (known[0] && v == seen[0]) return top[0];
        if (known[1] && v == seen[1]) return top[1];
        const int i = older;
        older ^= 1;
        seen[i] = v, known[i] = true;
        return top[i] = static_cast<unsigned>(map_cube_to_mask(v)) << 24;
    }
    // out[i] keeps its low 24 bits and takes the top byte of the mask value of `search[i]`'s
    // colour, for n values.
    void apply(const unsigned* search, unsigned* out, int n) {
        for (int i = 0; i < n;) {
#if defined(__SSE2__)
            if (i + 4 <= n && known[0] && known[1]) {
                const __m128i low = _mm_set1_epi32(static_cast<int>(kLow24));
                const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(search + i)), low);
                const __m128i a = _mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(seen[0])));
                const __m128i b = _mm_andnot_si128(a, _mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(seen[1]))));
                if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(a, b))) == 0xF) {
                    const __m128i tops = _mm_or_si128(_mm_and_si128(a, _mm_set1_epi32(static_cast<int>(top[0]))),
                                                      _mm_and_si128(b, _mm_set1_epi32(static_cast<int>(top[1]))));
                    auto* o = reinterpret_cast<__m128i*>(out + i);
                    _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(o), low), tops));
                    i += 4;
                    continue;
                }
            }
#endif
            out[i] = (out[i] & kLow24) | (*this)(search[i] & kLow24);
            ++i;
        }
    }
};

// The first column of [x, end) whose bit is `Want`, else end.
template <bool Want>
int next_bit(const uint8_t* bits, int x, int end) {
    while (x < end) {
        if ((x & 7) == 0 && x + 8 <= end) {
            const auto b = static_cast<uint8_t>(Want ? bits[x >> 3] : ~bits[x >> 3]);
            if (!b) {
                x += 8;
                continue;
            }
            return x + std::countl_zero(b);
        }
        if (tbit(bits, static_cast<int16_t>(x)) == Want) return x;
        ++x;
    }
    return end;
}

// Saves the selection's tiles of doc row y that hold columns [from, to) for undo, each tile
// once (`saved` has a flag per tile column of the current band of tile rows).
void save_row_tiles(canvas* doc, std::vector<uint8_t>& saved, int y, int from, int to) {
    for (int tc = from / kTileSide; tc * kTileSide < to; ++tc) {
        if (saved[static_cast<size_t>(tc)]) continue;
        saved[static_cast<size_t>(tc)] = 1;
        const int ty = y / kTileSide * kTileSide, tx = tc * kTileSide;
        Rect tile{static_cast<int16_t>(ty), static_cast<int16_t>(tx), static_cast<int16_t>(std::min<int>(ty + kTileSide, doc->height)),
                  static_cast<int16_t>(std::min<int>(tx + kTileSide, doc->width))};
        save_pixels_for_undo(doc, doc, &tile, false);
    }
}

// Writes the top bytes of `next` into doc row y over [left, left + w) where they differ from
// `now`, a tile's width at a time, saving each tile for undo before its first change.
void put_changed_row(canvas* doc, std::vector<uint8_t>& saved, int y, int left, int w, const unsigned* now,
                     unsigned* next) {
    for (int x = left; x < left + w;) {
        const int end = std::min(left + w, (x / kTileSide + 1) * kTileSide);
        bool differs = false;
        for (int i = x - left; i < end - left; ++i) differs |= ((now[i] ^ next[i]) & ~kLow24) != 0;
        if (differs) {
            save_row_tiles(doc, saved, y, x, end);
            doc->pd->pb_put_alpha(static_cast<short>(y), static_cast<short>(x), static_cast<short>(end - x), next + (x - left));
        }
        x = end;
    }
}

// The wand's new selection in one pass over the rows: the old selection's bounds cleared, the
// found pixels (the bitset, in the searched picture's coordinates) given their mask values.
// Tiles whose bytes do not change are neither saved for undo nor written.
bool replace_selection(canvas* doc, picture* p, const Rect& old_bounds, const Rect& found) {
    const Rect area = clipped_to(united(clipped_to(old_bounds, doc), found), doc);
    const int w = area.right - area.left;
    if (w <= 0 || area.bottom <= area.top) return true;
    host_row<unsigned> now(static_cast<size_t>(w)), next(static_cast<size_t>(w)), values(static_cast<size_t>(w));
    if (!now || !next || !values) return false;
    const bool layer = is_layer(p);
    const int dh = layer ? p->origin_h : 0, dv = layer ? p->origin_v : 0;
    const Rect cleared = clipped_to(old_bounds, doc);
    std::vector<uint8_t> saved(static_cast<size_t>(doc->width + kTileSide - 1) / kTileSide);
    mask_memo memo;
    for (int y = area.top; y < area.bottom; ++y) {
        if (y % kTileSide == 0 || y == area.top) std::fill(saved.begin(), saved.end(), 0);
        doc->pd->pb_get(static_cast<short>(y), area.left, static_cast<short>(w), now.get());
        std::memcpy(next.get(), now.get(), static_cast<size_t>(w) * sizeof(unsigned));
        if (y >= cleared.top && y < cleared.bottom)
            for (int x = std::max(cleared.left, area.left); x < std::min(cleared.right, area.right); ++x) next[x - area.left] |= ~kLow24;
        const int py = y - dv;
        if (y >= found.top && y < found.bottom && py >= 0 && py < p->height) {
            const uint8_t* bits = bitset + static_cast<size_t>(py) * bitrowbytes;
            const int end = std::min<int>(found.right, area.right) - dh;
            for (int px = next_bit<true>(bits, std::max<int>(found.left, area.left) - dh, end); px < end;
                 px = next_bit<true>(bits, px, end)) {
                const int run = next_bit<false>(bits, px + 1, end);
                unsigned* out = next.get() + (px + dh - area.left);
                if (layer) {
                    p->pd->pb_get(static_cast<short>(py), static_cast<short>(px), static_cast<short>(run - px), values.get());
                    for (int i = 0; i < run - px; ++i) values[i] = to_search_value(values[i]);
                    memo.apply(values.get(), out, run - px);
                } else {
                    // The document searched itself: its values are the row already read.
                    memo.apply(now.get() + (px + dh - area.left), out, run - px);
                }
                px = run;
            }
        }
        put_changed_row(doc, saved, y, area.left, w, now.get(), next.get());
    }
    return true;
}

// The old selection cleared as clear_selection would have, saved for undo first (the wand's
// step saves what it changes).
void clear_old_selection(canvas* doc, Rect old_bounds) {
    old_bounds = clipped_to(old_bounds, doc);
    if (old_bounds.bottom <= old_bounds.top || old_bounds.right <= old_bounds.left) return;
    save_pixels_for_undo(doc, doc, &old_bounds, false);
    clear_friskets(doc, &old_bounds);
}

// The release's search and everything after it, shared with playback.
void select_colors(canvas* doc, picture* p) {
    pb_picture = p;
    pb_buffer = doc;
    c_in_set = wand_c_in_set;
    map_cube_to_mask = wand_map_cube_to_mask;
    wand_setup();
    build_map_cube();
    const bool replace = wand_sel_style == 0;
    const Rect old_bounds = selection_bounds(doc);
    if (replace) forget_selection(doc);
    inval_picture_rect(doc, nullptr);
    const int sh = sample_cube ? sample_cube->seed_h : 0, sv = sample_cube ? sample_cube->seed_v : 0;
    if (sh < 0 || sv < 0 || sh >= doc->width || sv >= doc->height) {
        if (replace) clear_old_selection(doc, old_bounds);
        return;
    }
    const DocumentHost& dh = GetDocumentHost();
    dh.set_cursor(kBusyCursor);
    if (!zerobitset()) {
        if (replace) clear_old_selection(doc, old_bounds);
        dh.set_cursor(kNormalCursor);
        dh.stop_alert(kNoMemoryAlert);
        return;
    }
    Rect found = search(static_cast<int16_t>(sh), static_cast<int16_t>(sv));
    if (is_layer(p)) offset_rect(&found, p->origin_h, p->origin_v);
    const Rect changed = clipped_to(found, doc);
    bool written = false;
    if (replace) written = replace_selection(doc, p, old_bounds, changed);
    if (!written) {
        // Adding or subtracting (or no row buffers to replace with): the old way, the cleared
        // selection and the written rectangle saved first.
        if (replace) clear_old_selection(doc, old_bounds);
        Rect saved = changed;
        save_pixels_for_undo(doc, doc, &saved, false);
        fillmaskbitset();
    }
    dh.set_cursor(kNormalCursor);
    if (wand_antialias && changed.bottom > changed.top && changed.right > changed.left) {
        Rect saved = changed;
        save_pixels_for_undo(doc, doc, &saved, false);
        antialias_mask_edge(changed);
    }
    disposebitset();
    Rect dirty = changed;
    doc->Invalidate(dirty);
    dirty_selection(&dirty);
    mask_list_reset();
    if (GetSelectionHost().has_edit_area(doc)) set_marquee_state(doc, true);
    frisket_draw_select(2);
    delete_all_friskets(doc);
    selection_active(doc) = 1;
    done_with_undo();
    doc->changed = true;
}

// The step is opened with nothing saved: the release saves each tile before it first changes it.
void open_selection_step(canvas* doc) {
    Rect nothing{0, 0, 0, 0};
    save_selection_undo(doc, &nothing, kWandUndoCode);
    if (is_selection(doc)) rect_selection(doc) = 0;
}

void release(const WandEvent& event, bool from_playback) {
    if (!from_playback) record_options();
    record_down();
    seed_fill_done = true;
    const int16_t saved = wand_contiguous;
    if (!from_playback && (event.modifiers & kWandCommandKey) && (event.modifiers & kWandShiftKey)) wand_contiguous = 1;
    canvas* doc = canvas::main_buffer;
    if (picture* p = get_picture(doc)) select_colors(doc, p);
    wand_contiguous = saved;
    GetUndoHost().menu_update();
    tracking = false;
}

}  // namespace

// ---- Cubes ----

Color_cube* create_color_cube(bool one_bit) {
    auto* c = new (std::nothrow) Color_cube();
    if (!c) return nullptr;
    c->cell_bits = one_bit ? 1 : 8;
    c->stride_s = one_bit ? kStrideS / 8 : kStrideS;
    c->stride_v = one_bit ? kStrideV / 8 : kStrideV;
    c->byte_size = one_bit ? kCells / 8 : kCells;
    c->cells = new (std::nothrow) uint8_t[static_cast<size_t>(c->byte_size)]();
    if (!c->cells) {
        delete c;
        return nullptr;
    }
    max_bleed = 64;
    return c;
}

void destroy_color_cube(Color_cube* cube) {
    if (!cube) return;
    delete[] cube->cells;
    delete cube;
}

void wand_init() {
    for (int i = 0; i < 256; ++i) {
        hue_trunc_table[i] = sat_trunc_table[i] = static_cast<uint8_t>(i >> 2);
        val_trunc_table[i] = static_cast<uint8_t>(i >> 3);
    }
}

// ---- Options ----

void compute_wand_bleed_and_decay() {
    const int t = (wand_tolerance + 32768) >> 16;
    hue_bleed = sat_bleed = val_bleed = t / 4;
    const int f = (wand_feather + 32768) >> 16;
    hue_decay = sat_decay = val_decay = 255 - f;
    if (sample_cube) {
        sample_cube->bleed_h = sample_cube->bleed_s = sample_cube->bleed_v = hue_bleed;
        map_cube_valid = 0;
    }
}

void set_wand_tolerance(int32_t tolerance) {
    wand_tolerance = tolerance;
    push_fixed(kCategoryWandTolerance, wand_tolerance, false);
    compute_wand_bleed_and_decay();
}

void set_wand_color_feather(int32_t feather) {
    wand_feather = feather;
    push_fixed(kCategoryWandFeather, wand_feather, false);
    compute_wand_bleed_and_decay();
}

void set_wand_antialias(bool on) {
    wand_antialias = on ? 1 : 0;
    push_bool(kCategoryWandAntialias, on);
}

void set_wand_contiguous(bool on) {
    wand_contiguous = on ? 1 : 0;
    push_bool(kCategoryWandContiguous, on);
}

void wand_tolerance_changeproc() {
    push_fixed(kCategoryWandTolerance, wand_tolerance, false);
    compute_wand_bleed_and_decay();
    push_fixed(kCategoryWandTolerance, wand_tolerance, true);
}

void wand_feather_changeproc() {
    push_fixed(kCategoryWandFeather, wand_feather, false);
    compute_wand_bleed_and_decay();
    push_fixed(kCategoryWandFeather, wand_feather, true);
}

void update_wand_info() {
    push_fixed(kCategoryWandFeather, wand_feather, false);
    push_fixed(kCategoryWandTolerance, wand_tolerance, false);
    push_bool(kCategoryWandAntialias, wand_antialias != 0);
    push_bool(kCategoryWandContiguous, wand_contiguous != 0);
}

void reset_wand_internals() {
    if (!map_cube) map_cube = create_color_cube(false);
    else std::memset(map_cube->cells, 0, static_cast<size_t>(map_cube->byte_size));
    if (!sample_cube) sample_cube = create_color_cube(true);
    else std::memset(sample_cube->cells, 0, static_cast<size_t>(sample_cube->byte_size));
    if (sample_cube) sample_cube->bleed_h = sample_cube->bleed_s = sample_cube->bleed_v = hue_bleed;
    map_cube_valid = 0;
    wand_rt_limited = false;
    seed_point = Point{0, 0};
    seed_fill_done = false;
}

// ---- The colour set ----

void build_map_cube() {
    if (!map_cube) return;
    uint8_t* m = map_cube->cells;
    std::memset(m, 0, static_cast<size_t>(kCells));
    if (!sample_cube) return;
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kCells]);
    if (!work) return;
    uint8_t* w = work.get();
    for (int c = 0; c < kCells; ++c) w[c] = bit_of(sample_cube, c) ? 1 : 0;
    bleed_axis(w, 0, sample_cube->bleed_h * kSizeH / max_bleed, true);
    bleed_axis(w, 1, sample_cube->bleed_s * kSizeS / max_bleed, false);
    bleed_axis(w, 2, sample_cube->bleed_v * kSizeV / max_bleed, false);
    for (int c = 0; c < kCells; ++c)
        if (w[c]) m[c] = 255;
    if (hue_decay < 255) fall_off_axis(m, 0, hue_decay);
    if (sat_decay < 255) fall_off_axis(m, 1, sat_decay);
    if (val_decay < 255) fall_off_axis(m, 2, val_decay);
    map_cube_valid = 1;
}

bool wand_c_in_set(uint32_t pixel) {
    if (!map_cube_valid) build_map_cube();
    return map_cube && map_cube->cells[cell_of(pixel)] > 0;
}

uint8_t wand_map_cube_to_mask(uint32_t pixel) {
    if (!map_cube) return 255;
    const uint8_t* map = map_cube->cells;
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    int v;
    if (hue_decay == 255 && sat_decay == 255 && val_decay == 255) {
        v = map[cell_of(pixel)];
    } else {
        const int H = r >> 2, S = g >> 2, V = b >> 3;
        const int fh = (r & 3) * 64, fs = (g & 3) * 64, fv = (b & 7) * 32;
        const int H1 = (H + 1) % kSizeH, S1 = std::min(S + 1, kSizeS - 1), V1 = std::min(V + 1, kSizeV - 1);
        auto at = [&](int h, int s, int vv) { return static_cast<int>(map[h + kStrideV * vv + kStrideS * s]); };
        auto along_h = [&](int s, int vv) { return 256 * at(H, s, vv) + (((at(H1, s, vv) - at(H, s, vv)) * 256 * fh) >> 8); };
        const int a0 = along_h(S, V), a1 = along_h(S, V1), b0 = along_h(S1, V), b1 = along_h(S1, V1);
        const int a = a0 + (((a1 - a0) * fv) >> 8), bb = b0 + (((b1 - b0) * fv) >> 8);
        v = std::clamp((a + (((bb - a) * fs) >> 8) + 128) >> 8, 0, 255);
    }
    return static_cast<uint8_t>(wand_sel_style == 2 ? v : 255 - v);
}

// ---- The click ----

int magic_wand_mouse_process(const WandEvent& event, short sel_style, bool new_sample, int phase) {
    canvas* doc = event.doc;
    picture* p = get_picture(doc);
    switch (phase) {
        case 1: {
            if (!p) return 0;
            open_selection_step(doc);
            int x = event.h, y = event.v;
            if (is_layer(p)) x -= p->origin_h, y -= p->origin_v;
            if (x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
            wand_sel_style = sel_style;
            tracking = false;
            if (new_sample) {
                start_sample(p, x, y);
                last_window = event.window;
                tracking = true;
            }
            return 0;
        }
        case 2: {
            if (!tracking || !p || (event.window.h == last_window.h && event.window.v == last_window.v)) return 0;
            last_window = event.window;
            int x = event.h, y = event.v;
            if (is_layer(p)) x -= p->origin_h, y -= p->origin_v;
            sample_point(p, x, y);
            return 0;
        }
        case 3: release(event, false); return 0;
        default: return 0;
    }
}

bool play_magic_wand_options(int32_t tolerance, int32_t feather, int16_t flags, int16_t sel_style) {
    constexpr int32_t kMax = 255 << 16;
    if (tolerance < 0 || tolerance > kMax || feather < 0 || feather > kMax || flags < 0 || flags > 3 || sel_style < 0 ||
        sel_style > 2)
        return false;
    wand_tolerance = tolerance;
    wand_feather = feather;
    wand_antialias = flags & 1;
    wand_contiguous = (flags >> 1) & 1;
    wand_sel_style = sel_style;
    push_fixed(kCategoryWandTolerance, wand_tolerance, false);
    push_fixed(kCategoryWandFeather, wand_feather, false);
    push_bool(kCategoryWandAntialias, wand_antialias != 0);
    push_bool(kCategoryWandContiguous, wand_contiguous != 0);
    compute_wand_bleed_and_decay();
    return true;
}

bool play_magic_wand_down(int32_t h, int32_t v) {
    compute_wand_bleed_and_decay();
    canvas* doc = canvas::main_buffer;
    picture* p = get_picture(doc);
    // Refused before anything is opened or recorded, so a bad token leaves no trace.
    if (!p || h < 0 || v < 0 || h >= p->width || v >= p->height) return false;
    open_selection_step(doc);
    if (!sample_cube || !map_cube) reset_wand_internals();
    start_sample(p, h, v);
    WandEvent e;
    e.doc = doc;
    release(e, true);
    return true;
}

// ---- Edge antialiasing ----

void antialias_mask_edge(Rect r) {
    canvas* doc = canvas::main_buffer;
    const DocumentHost& dh = GetDocumentHost();
    if (!doc || !doc->pd.valid()) return;
    dh.set_cursor(kBusyCursor);
    build_map_cube();
    r = clipped_to(r, doc);
    const int w = r.right - r.left;
    if (w > 0 && r.bottom > r.top && map_cube) {
        for (int axis = 0; axis < 3; ++axis) blur_axis(map_cube->cells, axis);
        const size_t n = static_cast<size_t>(w) + 2;
        host_row<unsigned> above(n), here(n), below(n), out(n);
        if (above && here && below && out) {
            // Rows and columns outside r read as not selected.
            auto read = [&](int y, unsigned* row) {
                std::fill(row, row + n, 0xFF000000u);
                if (y >= r.top && y < r.bottom) doc->pd->pb_get(static_cast<short>(y), r.left, static_cast<short>(w), row + 1);
            };
            unsigned *a = above.get(), *c = here.get(), *b = below.get();
            read(r.top - 1, a);
            read(r.top, c);
            for (int y = r.top; y < r.bottom; ++y) {
                read(y + 1, b);
                for (int x = 1; x <= w; ++x) {
                    const unsigned own = c[x] >> 24;
                    const unsigned nb[8] = {a[x - 1] >> 24, a[x] >> 24, a[x + 1] >> 24, c[x - 1] >> 24,
                                            c[x + 1] >> 24, b[x - 1] >> 24, b[x] >> 24, b[x + 1] >> 24};
                    unsigned sum = 0;
                    bool edge = false;
                    for (unsigned v : nb) {
                        sum += v;
                        edge |= v == 255;
                    }
                    unsigned m = own;
                    if (own != 255 && edge) m = (sum + wand_map_cube_to_mask(c[x] & kLow24)) / 9;
                    out[static_cast<size_t>(x)] = m << 24;
                }
                doc->pd->pb_put_alpha(static_cast<short>(y), r.left, static_cast<short>(w), out.get() + 1);
                std::swap(a, c);
                std::swap(c, b);
            }
        }
    }
    doc->Invalidate(r);
    map_cube_valid = 0;
    dh.set_cursor(kNormalCursor);
}

// ---- Bit rows ----

void OR_bytes(const uint8_t* src, uint8_t* dst, int len) {
    for (int i = 0; i < len; ++i) dst[i] |= src[i];
}

void AND_bytes(const uint8_t* src, uint8_t* dst, int len) {
    for (int i = 0; i < len; ++i) dst[i] &= src[i];
}

namespace {
// Moves a row by `shift` bits toward higher bit positions (the end of the row), vacated bits
// 0 or, rotating, the bits that left the other end.
void move_row(const uint8_t* src, uint8_t* dst, uint8_t* tmp, int len, int shift, bool rotate) {
    if (len <= 0) return;
    const int bits = len * 8;
    shift %= bits;
    if (shift < 0) shift += bits;
    const int bytes = shift / 8, rest = shift % 8;
    for (int i = 0; i < len; ++i) {
        const int from = i - bytes;
        tmp[i] = from >= 0 ? src[from] : rotate ? src[from + len] : 0;
    }
    uint8_t carry = rotate ? static_cast<uint8_t>(tmp[len - 1] << (8 - rest)) : 0;
    for (int i = 0; i < len; ++i) {
        const uint8_t v = tmp[i];
        dst[i] = rest ? static_cast<uint8_t>((v >> rest) | carry) : v;
        carry = rest ? static_cast<uint8_t>(v << (8 - rest)) : 0;
    }
}
}  // namespace

void bit_shift_row(const uint8_t* src, uint8_t* dst, uint8_t* tmp, int len, int shift) {
    if (len <= 0) return;
    const int bits = len * 8;
    shift %= bits;
    if (shift >= 0) {
        move_row(src, dst, tmp, len, shift, false);
        return;
    }
    // Toward lower positions: each byte takes the high bits of the next one.
    const int k = -shift, bytes = k / 8, rest = k % 8;
    for (int i = 0; i < len; ++i) tmp[i] = i + bytes < len ? src[i + bytes] : 0;
    for (int i = 0; i < len; ++i) {
        const uint8_t next = i + 1 < len ? tmp[i + 1] : 0;
        dst[i] = rest ? static_cast<uint8_t>((tmp[i] << rest) | (next >> (8 - rest))) : tmp[i];
    }
}

void bit_rotate_row(const uint8_t* src, uint8_t* dst, uint8_t* tmp, int len, int shift) {
    move_row(src, dst, tmp, len, shift, true);
}
