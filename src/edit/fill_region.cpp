#include "edit/fill_region.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "document/channels.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/pixel_write.h"
#include "document/row_buffer.h"
#include "document/seed_fill.h"
#include "document/undo.h"
#include "edit/paint_bucket_options.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

#if defined(__SSE2__)
#include "host/door_ledger.h"
#include <emmintrin.h>
#endif

uint32_t fill_pix = 0;

namespace {

constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr uint32_t kTop = 0xFF000000u;
constexpr int kFullOpacity = 65535;

FillHost gHost;

bool preserve() { return gHost.preserve_transparency && gHost.preserve_transparency(); }
bool is_layer(const picture* p) { return p && !p->is_document; }
canvas* owner_document() { return pb_buffer ? pb_buffer : canvas::main_buffer; }
short to_short(int v) { return static_cast<short>(v); }
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The clone source tiled from its origin, for a fill without a clone-source service.
void default_clone_get(short row, short column, short count, uint32_t* words) {
    picture* src = clone_source;
    if (!src || !src->pd.valid() || src->width <= 0 || src->height <= 0) return;
    const int y = ((row % src->height) + src->height) % src->height;
    int x = ((column % src->width) + src->width) % src->width;
    for (int done = 0; done < count;) {
        const int n = std::min<int>(count - done, src->width - x);
        src->pd->pb_get(to_short(y), to_short(x), to_short(n), words + done);
        done += n;
        x = 0;
    }
}

// Where a source is asked: the offset added to a run's position for the clone source and for
// the weave (the gradient is always asked at the run's own position).
struct SourceOffsets {
    int clone_h = 0, clone_v = 0;
    int weave_h = 0, weave_v = 0;
};

// The source rows of one fill: prepared before painting, one run at a time, ended after.
class FillSource {
public:
    // False when the weave cannot start over `weave_rect`.
    bool start(const Rect& weave_rect) {
        fill_pix &= kLow24;
        if (FillWith::gValue == 2 && gHost.test_update_ramp) gHost.test_update_ramp();
        if (FillWith::gValue == 3) {
            if (!gHost.weave_start || !gHost.weave_start(weave_rect)) return false;
            weaving_ = true;
        }
        return true;
    }
    // Whether every row is the fill colour.
    bool flat() const {
        switch (FillWith::gValue) {
            case 1: return false;
            case 2: return !gHost.ramp_scan;
            case 3: return !gHost.weave_get;
            default: return true;
        }
    }
    void end() {
        if (weaving_ && gHost.weave_end) gHost.weave_end();
        weaving_ = false;
    }
    void row(uint32_t* out, int y, int x, int count, const SourceOffsets& at) const {
        switch (FillWith::gValue) {
            case 1:
                std::fill(out, out + count, 0x00FFFFFFu);
                (gHost.clone_get ? gHost.clone_get : default_clone_get)(to_short(y + at.clone_v), to_short(x + at.clone_h),
                                                                         to_short(count), out);
                return;
            case 2:
                if (gHost.ramp_scan) return gHost.ramp_scan(out, to_short(x), to_short(y), to_short(count));
                break;
            case 3:
                if (gHost.weave_get) return gHost.weave_get(to_short(y + at.weave_v), to_short(x + at.weave_h), to_short(count), out);
                break;
            default: break;
        }
        std::fill(out, out + count, fill_pix);
    }

private:
    bool weaving_ = false;
};

SourceOffsets document_offsets(const picture* p) {
    if (!is_layer(p)) return {};
    return {p->origin_h, p->origin_v, p->origin_h, p->origin_v};
}

// ---- Runs of marked pixels ----

// Calls run(y, left, right) for every run of marked pixels of `area` (right exclusive), eight
// bytes of the bitset at a time.
template <class Run>
void walk_runs(const Rect& area, Run&& run) {
    for (int y = area.top; y < area.bottom; ++y) {
        const uint8_t* bits = bitset + static_cast<size_t>(y) * bitrowbytes;
        for (int x = area.left; x < area.right;) {
            x += run_length<false>(bits, x, area.right);
            if (x >= area.right) break;
            const int end = x + run_length<true>(bits, x, area.right);
            run(y, x, end);
            x = end;
        }
    }
}
template <class Run>
void walk_runs(Run&& run) {
    walk_runs(totrect, run);
}

// Writes runs straight into the tiles of one band of tile rows, each tile loaded for writing
// once per band rather than once per run (a region of short runs has a great many). Pictures
// wider than kMaxBandTiles tiles, and tiles that cannot be had, are left to the caller.
class band_writer {
public:
    explicit band_writer(IPictureDatabase* db) : db_(db) {}
    ~band_writer() { release(); }
    band_writer(const band_writer&) = delete;
    band_writer& operator=(const band_writer&) = delete;

    // Stores n values at (y, x): whole values, or only their low 24 bits.
    bool put(int y, int x, int n, const uint32_t* v, bool whole) {
        if (!db_ || db_->tiles_across > kMaxBandTiles) return false;
        const int tr = y / kTileSide;
        if (tr != band_) {
            release();
            band_ = tr;
        }
        while (n > 0) {
            const int tc = x / kTileSide, first = tc * kTileSide, k = std::min(n, first + kTileSide - x);
            ITile*& t = tiles_[tc];
            if (!t) t = load(tc, tr);
            if (!t) {
                release();  // a small tile budget: give back the band's tiles and try once more
                if (!(t = load(tc, tr))) return false;
            }
            uint32_t* p = t->data + (y - tr * kTileSide) * kTileSide + (x - first);
            if (whole)
                std::memcpy(p, v, static_cast<size_t>(k) * 4);
            else
                for (int i = 0; i < k; ++i) p[i] = (p[i] & kTop) | (v[i] & kLow24);
            x += k, v += k, n -= k;
        }
        return true;
    }

private:
    static constexpr int kMaxBandTiles = 32;
    ITile* load(int tc, int tr) {
        return db_->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Writing(TileLoad::Pin::Yes));
    }
    void release() {
        for (ITile*& t : tiles_) {
            if (t) t->users.fetch_sub(1, std::memory_order_release);
            t = nullptr;
        }
    }
    IPictureDatabase* db_;
    int band_ = -1;
    ITile* tiles_[kMaxBandTiles] = {};
};

// ---- A flat fill, tile by tile ----
//
// A fill of one colour goes over the marked bits a tile at a time, eight pixels per byte of the
// bitset, straight into the tile's words; a tile is loaded only when it holds a marked pixel.

static_assert(kTileSide % 8 == 0, "a byte of the bitset never straddles two tiles");

// Paints the pixels of `p[0..7]` that the bits of `byte` mark (the top bit for p[0]): the words
// become `colour` with the bits `keep` of the old word kept.
inline void paint_eight(uint32_t* p, unsigned byte, uint32_t colour, uint32_t keep) {
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour)), k = _mm_set1_epi32(static_cast<int>(keep));
    if (byte == 0xFF) {
        for (int half = 0; half < 2; ++half) {
            auto* q = reinterpret_cast<__m128i*>(p + 4 * half);
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), k), c));
        }
        return;
    }
    const __m128i select = _mm_setr_epi32(0x80, 0x40, 0x20, 0x10);
    for (int half = 0; half < 2; ++half, byte <<= 4) {
        auto* q = reinterpret_cast<__m128i*>(p + 4 * half);
        const __m128i m = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(byte)), select), select);
        const __m128i old = _mm_loadu_si128(q);
        const __m128i painted = _mm_or_si128(_mm_and_si128(old, k), c);
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(m, painted), _mm_andnot_si128(m, old)));
    }
#else
    for (int i = 0; i < 8; ++i)
        if (byte & (0x80u >> i)) p[i] = (p[i] & keep) | colour;
#endif
}

// Paints `colour` (keeping the bits `keep` of each old word) into the marked pixels of `area`,
// which lies inside one tile; `fallback(area)` paints a tile that cannot be had.
template <class Fallback>
void paint_tile_part(IPictureDatabase* db, const Rect& area, uint32_t colour, uint32_t keep, Fallback&& fallback) {
    const int tc = area.left / kTileSide, tr = area.top / kTileSide;
    const int first = area.left >> 3, last = (area.right - 1) >> 3;
    const auto first_mask = static_cast<unsigned>(0xFF >> (area.left & 7));
    const auto last_mask = static_cast<unsigned>(0xFF << (7 - ((area.right - 1) & 7))) & 0xFFu;
    ITile* tile = nullptr;
    for (int y = area.top; y < area.bottom; ++y) {
        const uint8_t* bits = bitset + static_cast<size_t>(y) * bitrowbytes;
        for (int b = first; b <= last; ++b) {
            unsigned byte = bits[b];
            if (b == first) byte &= first_mask;
            if (b == last) byte &= last_mask;
            if (!byte) continue;
            if (!tile) {
                tile = db->load_tile(static_cast<short>(tc), static_cast<short>(tr), TileLoad::Writing(TileLoad::Pin::Yes));
                if (!tile) return fallback(Rect{static_cast<int16_t>(y), area.left, area.bottom, area.right});
            }
            paint_eight(tile->data + (y - tr * kTileSide) * kTileSide + (b * 8 - tc * kTileSide), byte, colour, keep);
        }
    }
    if (tile) tile->users.fetch_sub(1, std::memory_order_release);
}

// Paints `colour` into every marked pixel of `totrect` (inside the picture), tile by tile.
template <class Fallback>
void paint_marked_flat(IPictureDatabase* db, uint32_t colour, uint32_t keep, Fallback&& fallback) {
    const Rect r{std::max<int16_t>(totrect.top, 0), std::max<int16_t>(totrect.left, 0),
                 std::min<int16_t>(totrect.bottom, pb_picture->height), std::min<int16_t>(totrect.right, pb_picture->width)};
    if (empty(r)) return;
    for (int ty = r.top / kTileSide * kTileSide; ty < r.bottom; ty += kTileSide)
        for (int tx = r.left / kTileSide * kTileSide; tx < r.right; tx += kTileSide) {
            const Rect part{static_cast<int16_t>(std::max<int>(ty, r.top)), static_cast<int16_t>(std::max<int>(tx, r.left)),
                            static_cast<int16_t>(std::min<int>(ty + kTileSide, r.bottom)),
                            static_cast<int16_t>(std::min<int>(tx + kTileSide, r.right))};
            paint_tile_part(db, part, colour, keep, fallback);
        }
}

// The undo entry of a bitset fill over `totrect`.
bool open_bitset_undo(bool channel_target) {
    canvas* doc = owner_document();
    Rect r = totrect;
    aborted = 0;
    if (channel_target) return save_for_undo_inner(doc, &r, true, kUndoBucketFill);
    if (is_layer(pb_picture)) return save_floating_for_undo(doc, &r, kUndoBucketFill);
    return save_for_undo(doc, &r, kUndoBucketFill);
}

// Stores a run of channel values (the top byte of each word) into the fill's channel.
void put_channel_run(int y, int x, int count, uint32_t* words) {
    if (!fill_mds || !fill_mds->mask) return;
    auto* m = static_cast<user_mask*>(fill_mds->mask);
    if (fill_mds->type == kMaskEntryLayerMask) {
        const Rect full = static_cast<layer_mask*>(m)->GetFullRect();
        x -= full.left;
        y -= full.top;
    }
    put_mask_span(m, to_short(y), to_short(x), to_short(count), words, 3);
}

int channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

bool is_edge(int x, int y) {
    if (y == totrect.top || y == totrect.bottom - 1 || x == totrect.left || x == totrect.right - 1) return true;
    for (int dy = -1; dy <= 1; ++dy) {
        const uint8_t* bits = bitset + static_cast<size_t>(y + dy) * bitrowbytes;
        for (int dx = -1; dx <= 1; ++dx)
            if (!tbit(bits, to_short(x + dx))) return true;
    }
    return false;
}

// The soft fill's coverage (0 to 256) of a pixel of search value `v`.
int coverage(uint32_t v, bool edge) {
    const int m = (std::abs(channel(v, 16) - channel(seed_pix, 16)) + std::abs(channel(v, 8) - channel(seed_pix, 8)) +
                   std::abs(channel(v, 0) - channel(seed_pix, 0))) /
                  3;
    if (edge || m > fill_total_tolerance)
        return std::clamp(256 - ((m - fill_tolerance) * 256) / (256 - fill_tolerance), 0, 256);
    if (m <= fill_tolerance) return 256;
    return std::clamp(256 - ((m - fill_tolerance) * 256) / fill_feather, 0, 256);
}

int difference_from_seed(uint32_t v) {
    return (std::abs(channel(v, 16) - channel(seed_pix, 16)) + std::abs(channel(v, 8) - channel(seed_pix, 8)) +
            std::abs(channel(v, 0) - channel(seed_pix, 0))) /
           3;
}

// A soft-edged shape (a brush stroke's anti-aliased rim) has rim pixels that are its colour mixed
// with the seed's. The rim's falloff alone leaves such a pixel mostly as it was, a thin grey ring
// between the fill and the shape. So an edge pixel is also read as that mix: its share of the
// seed colour is how far it falls short of the strongest difference near it outside the region,
// and the pixel gets at least the coverage that puts the fill in place of that share.
// A hard edge (no stronger neighbour) keeps the falloff's coverage.
constexpr int kRimReach = 2;
constexpr int kRimMargin = 8;  // a pixel this close to the strongest difference is the shape itself

int difference_at(IPictureDatabase* db, int x, int y) {
    uint32_t v = 0;
    db->pb_get(to_short(y), to_short(x), 1, &v);
    return difference_from_seed(to_search_value(v));
}

// The strongest difference from the seed among the pixels outside the region (those inside may
// have been painted already) near (x, y), at least `m`: far enough to see past a widened rim.
constexpr int kShapeReach = 2 * kRimReach;

int strongest_around(IPictureDatabase* db, int x, int y, int m) {
    const int x0 = std::max(0, x - kShapeReach), x1 = std::min<int>(pb_picture->width, x + kShapeReach + 1);
    uint32_t around[2 * kShapeReach + 1];
    int strongest = m;
    for (int yy = std::max(0, y - kShapeReach); yy < std::min<int>(pb_picture->height, y + kShapeReach + 1); ++yy) {
        db->pb_get(to_short(yy), to_short(x0), to_short(x1 - x0), around);
        const uint8_t* bits = bitset + static_cast<size_t>(yy) * bitrowbytes;
        for (int i = 0; i < x1 - x0; ++i)
            if (!tbit(bits, to_short(x0 + i))) strongest = std::max(strongest, difference_from_seed(to_search_value(around[i])));
    }
    return strongest;
}

int rim_coverage(IPictureDatabase* db, int x, int y, uint32_t old_pixel, uint32_t source) {
    const int m = difference_from_seed(to_search_value(old_pixel));
    if (m <= fill_tolerance) return 0;
    const int strongest = strongest_around(db, x, y, m);

    if (strongest <= m) return 0;
    int to_seed = 0, to_old = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        to_seed += std::abs(channel(source, shift) - channel(seed_pix, shift));
        to_old += std::abs(channel(source, shift) - channel(old_pixel, shift));
    }
    if (to_old == 0) return 0;
    // c / 256 of the way from the old pixel to the source moves it as far as replacing its seed
    // share (1 - m / strongest) of the seed colour by the source.
    const int64_t c = int64_t{256} * (strongest - m) * to_seed / (int64_t{strongest} * to_old);
    return static_cast<int>(std::min<int64_t>(c, 256));
}

// A rim wider than the one-pixel widening (a soft brush's edge drawn at a slant) is taken in ring
// by ring, at most kRimReach more: a pixel just outside the region joins while it is stronger than
// the region's pixel next to it and still clearly weaker than the shape behind it.
void widen_into_soft_rim(IPictureDatabase* db) {
    const int w = pb_picture->width, h = pb_picture->height;
    const int left = std::max<int>(rt_limit.left, 0), right = std::min<int>(rt_limit.right, w);
    const int top = std::max<int>(rt_limit.top, 0), bottom = std::min<int>(rt_limit.bottom, h);
    auto marked = [&](int x, int y) {
        return x >= left && x < right && y >= top && y < bottom && tbit(bitset + static_cast<size_t>(y) * bitrowbytes, to_short(x));
    };
    std::vector<std::pair<int, int>> joining;
    for (int ring = 0; ring < kRimReach; ++ring) {
        joining.clear();
        const int y0 = std::max(top, totrect.top - 1), y1 = std::min(bottom, totrect.bottom + 1);
        const int x0 = std::max(left, totrect.left - 1), x1 = std::min(right, totrect.right + 1);
        const size_t rb = static_cast<size_t>(bitrowbytes);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = bitset + static_cast<size_t>(y) * rb;
            const uint8_t* above = y > top ? row - rb : nullptr;
            const uint8_t* below = y + 1 < bottom ? row + rb : nullptr;
            for (int x = x0; x < x1; ++x) {
                // Whole bytes of the bitset with no pixel that could join: all inside, or none
                // inside and none next to one.
                if ((x & 7) == 0 && x + 8 <= x1) {
                    const size_t i = static_cast<size_t>(x >> 3);
                    const bool near_left = i > 0 && (row[i - 1] & 0x01);
                    const bool near_right = i + 1 < rb && (row[i + 1] & 0x80);
                    if (row[i] == 0xFF ||
                        (row[i] == 0 && !(above && above[i]) && !(below && below[i]) && !near_left && !near_right)) {
                        x += 7;
                        continue;
                    }
                }
                if (marked(x, y)) continue;
                const int near[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                int weakest_inside = -1;
                for (const auto& n : near)
                    if (marked(n[0], n[1])) {
                        const int d = difference_at(db, n[0], n[1]);
                        weakest_inside = weakest_inside < 0 ? d : std::min(weakest_inside, d);
                    }
                if (weakest_inside < 0) continue;
                const int m = difference_at(db, x, y);
                if (m <= weakest_inside || m + kRimMargin >= strongest_around(db, x, y, m)) continue;
                joining.emplace_back(x, y);
            }
        }
        if (joining.empty()) return;
        for (const auto& [x, y] : joining) {
            sbit(bitset + static_cast<size_t>(y) * bitrowbytes, to_short(x));
            totrect.left = to_short(std::min<int>(totrect.left, x));
            totrect.top = to_short(std::min<int>(totrect.top, y));
            totrect.right = to_short(std::max<int>(totrect.right, x + 1));
            totrect.bottom = to_short(std::max<int>(totrect.bottom, y + 1));
        }
    }
}

uint32_t blend_by_coverage(uint32_t old_pixel, uint32_t s, int c) {
    uint32_t out = old_pixel & kTop;
    for (int shift = 0; shift < 24; shift += 8) {
        const int v = (channel(s, shift) * c + channel(old_pixel, shift) * (256 - c)) / 256;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

}  // namespace

void SetFillHost(const FillHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFillHost");
    gHost = host;
}
const FillHost& GetFillHost() { return gHost; }

uint32_t fill_luminance(uint32_t w) {
    return static_cast<uint32_t>((30 * channel(w, 16) + 59 * channel(w, 8) + 11 * channel(w, 0) + 50) / 100);
}

uint32_t composite_layer_pixel(uint32_t p, uint32_t s, uint32_t k) {
    const uint32_t t = p >> 24;
    if (t != 0) p = over_white(p);
    const int inv = 255 - static_cast<int>(k);
    int big_t = t == 0 ? 0 : t == 255 ? inv : inv - ((inv * (255 - static_cast<int>(t)) * 257 + 32768) >> 16);
    const int w = static_cast<int>((k * 257) >> 1);
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const int pc = channel(p, 16 - 8 * i), sc = channel(s, 16 - 8 * i);
        c[i] = pc + (((sc - pc) * w + 16384) >> 15);  // arithmetic shift: floor
    }
    if (big_t != 0 && big_t != 255) {
        const int t2 = std::min({big_t, c[0], c[1], c[2]});
        const int d = 8355840 / (255 - t2);
        for (int& ci : c) ci = ((ci - t2) * d + 16384) >> 15;
        big_t = t2;
    }
    return (static_cast<uint32_t>(big_t) << 24) | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) |
           static_cast<uint32_t>(c[2]);
}

// ---- The bitset routines ----

bool fillbitset() {
    if (!bitset || !pb_picture || !pb_picture->pd.valid()) return false;
    host_row<uint32_t> src(static_cast<size_t>(pb_picture->width)), spare(static_cast<size_t>(pb_picture->width));
    if (!src || !spare) return false;
    FillSource source;
    if (!source.start(totrect)) return false;
    open_bitset_undo(fill_to_user_mask);
    const bool opaque = !fill_to_user_mask && search_visibility_mask;
    IPictureDatabase* db = pb_picture->pd.get();
    band_writer band(db);
    auto paint_run = [&](int y, int left, int right) {
        const int n = right - left;
        uint32_t* row = src.get();
        source.row(row, y, left, n, {});
        if (fill_to_user_mask) {
            for (int i = 0; i < n; ++i) row[i] = fill_luminance(row[i]) << 24;
            put_channel_run(y, left, n, row);
        } else if (opaque) {
            for (int i = 0; i < n; ++i) row[i] &= kLow24;
            if (!band.put(y, left, n, row, true)) db->pb_put(to_short(y), to_short(left), to_short(n), row);
        } else if (!band.put(y, left, n, row, false)) {
            db->pb_put_nomask(to_short(y), to_short(left), to_short(n), row);
        }
    };
    if (!fill_to_user_mask && source.flat())
        paint_marked_flat(db, fill_pix & kLow24, opaque ? 0u : kTop, [&](const Rect& part) { walk_runs(part, paint_run); });
    else
        walk_runs(paint_run);
    source.end();
    return true;
}

void grow_bitset_area() {
    if (!bitset || !pb_picture || bitrowbytes <= 0) return;
    const size_t rb = static_cast<size_t>(bitrowbytes);
    host_row<uint8_t> prev(rb), cur(rb), next(rb), columns(rb);
    if (!prev || !cur || !next || !columns) return;
    std::memset(columns.get(), 0, rb);
    for (int x = std::max<int>(rt_limit.left, 0); x < std::min<int>(rt_limit.right, pb_picture->width); ++x) sbit(columns.get(), to_short(x));
    const int top = std::max<int>(rt_limit.top, 0), bottom = std::min<int>(rt_limit.bottom, pb_picture->height);
    auto row_of = [&](int y) { return bitset + static_cast<size_t>(y) * rb; };
    std::memset(prev.get(), 0, rb);
    if (top < bottom) std::memcpy(cur.get(), row_of(top), rb);
    for (int y = top; y < bottom; ++y) {
        if (y + 1 < bottom) std::memcpy(next.get(), row_of(y + 1), rb);
        else std::memset(next.get(), 0, rb);
        uint8_t* out = row_of(y);
        for (size_t i = 0; i < rb; ++i) {
            const uint8_t c = cur[i];
            const uint8_t left_in = i + 1 < rb ? static_cast<uint8_t>(cur[i + 1] >> 7) : 0;   // pixel x+1 moved to x
            const uint8_t right_in = i > 0 ? static_cast<uint8_t>(cur[i - 1] << 7) : 0;       // pixel x-1 moved to x
            const uint8_t shifted = static_cast<uint8_t>((c << 1) | left_in) | static_cast<uint8_t>((c >> 1) | right_in);
            out[i] = static_cast<uint8_t>((out[i] | shifted | prev[i] | next[i]) & columns[i]);
        }
        std::memcpy(prev.get(), cur.get(), rb);
        std::memcpy(cur.get(), next.get(), rb);
    }
    const int h = pb_picture->height, w = pb_picture->width;
    if (totrect.top > 1) totrect.top = to_short(totrect.top - 2);
    if (totrect.left > 1) totrect.left = to_short(totrect.left - 2);
    if (totrect.bottom < h - 1) totrect.bottom = to_short(totrect.bottom + 2);
    if (totrect.right < w - 1) totrect.right = to_short(totrect.right + 2);
}

bool feather_fillbitset() {
    if (!bitset || !pb_picture || !pb_picture->pd.valid()) return false;
    if (fill_antialias) grow_bitset_area();
    const bool by_transparency = search_visibility_mask;
    IPictureDatabase* db = pb_picture->pd.get();
    if (fill_antialias && !by_transparency) widen_into_soft_rim(db);
    host_row<uint32_t> pix(static_cast<size_t>(pb_picture->width)), src(static_cast<size_t>(pb_picture->width));
    if (!pix || !src) return false;
    FillSource source;
    if (!source.start(totrect)) return false;
    open_bitset_undo(false);
    walk_runs([&](int y, int left, int right) {
        const int n = right - left;
        db->pb_get(to_short(y), to_short(left), to_short(n), pix.get());
        source.row(src.get(), y, left, n, {});
        for (int i = 0; i < n; ++i) {
            const uint32_t old_pixel = pix[i];
            const bool edge = fill_antialias && is_edge(left + i, y);
            int c = coverage(to_search_value(old_pixel), edge);
            if (fill_antialias && c < 256 && !by_transparency) c = std::max(c, rim_coverage(db, left + i, y, old_pixel, src[i]));
            if (c == 0) continue;
            if (by_transparency)
                pix[i] = c == 256 ? src[i] & kLow24 : mix_colors(old_pixel, src[i], static_cast<unsigned short>(257 * (old_pixel >> 24)));
            else
                pix[i] = blend_by_coverage(old_pixel, src[i], c);
        }
        if (by_transparency) db->pb_put(to_short(y), to_short(left), to_short(n), pix.get());
        else db->pb_put_nomask(to_short(y), to_short(left), to_short(n), pix.get());
    });
    source.end();
    return true;
}

bool cel_fillbitset() {
    if (!bitset || !pb_picture || !pb_picture->pd.valid()) return false;
    host_row<uint32_t> pix(static_cast<size_t>(pb_picture->width)), src(static_cast<size_t>(pb_picture->width));
    if (!pix || !src) return false;
    FillSource source;
    if (!source.start(totrect)) return false;
    open_bitset_undo(false);
    const bool keep_top = !is_layer(pb_picture) || preserve();
    IPictureDatabase* db = pb_picture->pd.get();
    walk_runs([&](int y, int left, int right) {
        const int n = right - left;
        db->pb_get(to_short(y), to_short(left), to_short(n), pix.get());
        source.row(src.get(), y, left, n, {});
        for (int i = 0; i < n; ++i) {
            const uint32_t b = pix[i] >> 24;
            const uint32_t s = src[i] & kLow24;
            if (b == 255) {
                pix[i] = s;
                continue;
            }
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) out |= (((s >> shift) & 0xFF) * b * 257 >> 16) << shift;
            pix[i] = out;
        }
        if (keep_top) db->pb_put_nomask(to_short(y), to_short(left), to_short(n), pix.get());
        else db->pb_put(to_short(y), to_short(left), to_short(n), pix.get());
    });
    source.end();
    return true;
}

bool filloutsideselection(Rect r) {
    if (!pb_picture || !pb_picture->pd.valid()) return false;
    host_row<uint32_t> row(static_cast<size_t>(pb_picture->width));
    if (!row) return false;
    FillSource source;
    if (!source.start(totrect)) return false;
    open_bitset_undo(false);
    const Rect t{std::max<int16_t>(totrect.top, 0), std::max<int16_t>(totrect.left, 0), std::min(totrect.bottom, pb_picture->height),
                 std::min(totrect.right, pb_picture->width)};
    const bool keep_top = !is_layer(pb_picture) || preserve();
    IPictureDatabase* db = pb_picture->pd.get();
    auto store = [&](int y, int left, int right) {
        if (right <= left) return;
        uint32_t* part = row.get() + (left - t.left);
        if (keep_top) db->pb_put_nomask(to_short(y), to_short(left), to_short(right - left), part);
        else db->pb_put(to_short(y), to_short(left), to_short(right - left), part);
    };
    for (int y = t.top; y < t.bottom; ++y) {
        if (t.right <= t.left) break;
        source.row(row.get(), y, t.left, t.right - t.left, document_offsets(pb_picture));
        if (y < r.top || y >= r.bottom) {
            store(y, t.left, t.right);
        } else {
            store(y, t.left, std::min<int>(r.left, t.right));
            store(y, std::max<int>(r.right, t.left), t.right);
        }
    }
    source.end();
    return true;
}

// ---- The rectangle routines ----

namespace {

// The rectangle clipped to the picture and, for a layer, to the document under it.
Rect clip_fill_rect(picture* p, Rect r) {
    r.top = std::max<int16_t>(r.top, 0);
    r.left = std::max<int16_t>(r.left, 0);
    r.bottom = std::min(r.bottom, p->height);
    r.right = std::min(r.right, p->width);
    canvas* doc = owner_document();
    if (is_layer(p) && doc) {
        r.top = std::max<int16_t>(r.top, to_short(-p->origin_v));
        r.left = std::max<int16_t>(r.left, to_short(-p->origin_h));
        r.bottom = std::min<int16_t>(r.bottom, to_short(doc->height - p->origin_v));
        r.right = std::min<int16_t>(r.right, to_short(doc->width - p->origin_h));
    }
    return r;
}

int opacity_word(double opacity) { return std::min(saturating_fixed(opacity, Rounding::kHalfUpTowardZero), kFullOpacity); }

void open_rect_undo(picture* p, Rect r, short code) {
    canvas* doc = owner_document();
    aborted = 0;
    if (is_layer(p)) save_floating_for_undo(doc, &r, code);
    else save_for_undo(doc, &r, code);
}

// Rows written to the picture, or into the preview pixmap.
class RowSink {
public:
    RowSink(picture* p, bool preview, bool keep_top) : p_(p), preview_(preview), keep_top_(keep_top) {
        if (preview_ && gHost.preview_write_start) scan_ = gHost.preview_write_start();
    }
    void put(int y, int x, int n, uint32_t* words) {
        if (preview_) {
            if (scan_ && gHost.preview_write_next_scan) {
                std::memcpy(scan_, words, static_cast<size_t>(n) * sizeof(uint32_t));
                scan_ = gHost.preview_write_next_scan(scan_, to_short(n));
            }
            ++rows_;
            return;
        }
        if (keep_top_) p_->pd->pb_put_nomask(to_short(y), to_short(x), to_short(n), words);
        else p_->pd->pb_put(to_short(y), to_short(x), to_short(n), words);
    }
    void finish() {
        if (preview_ && gHost.preview_write_end) gHost.preview_write_end(scan_, to_short(rows_));
    }

private:
    picture* p_;
    bool preview_, keep_top_;
    uint32_t* scan_ = nullptr;
    int rows_ = 0;
};

// A layer whose transparency was painted gets its mask bounds again.
void after_layer_fill(picture* p, bool preview) {
    if (!preview && is_layer(p) && !preserve()) recompute_mask_bounds(static_cast<layer*>(p), false);
}

// One pixel of fillfrisket: selection byte m (already inverted when asked), opacity word o.
uint32_t frisket_pixel(uint32_t old_pixel, uint32_t s, uint32_t m, int o, bool layer_rule) {
    if (m == 255 || o == 0) return old_pixel;
    if (!layer_rule) {
        const uint32_t x = o == kFullOpacity ? s : mix_colors(s, old_pixel, static_cast<unsigned short>(65536 - o));
        if (m == 0) return x;
        return mix_colors(old_pixel, x, static_cast<unsigned short>(65535 - 257 * m));
    }
    const uint32_t n = o == kFullOpacity ? 255 - m : (static_cast<uint32_t>(o) * (255 - m) + 32768) >> 16;
    if (n == 255) return s & kLow24;
    if (n == 0) return old_pixel;
    return composite_layer_pixel(old_pixel, s, n);
}

}  // namespace

bool fillselection(picture* p, Rect r, double opacity, bool preview, short code) {
    if (!p || !p->pd.valid()) return false;
    const Rect c = clip_fill_rect(p, r);
    if (empty(c)) return true;
    const int w = c.right - c.left;
    host_row<uint32_t> old_row(static_cast<size_t>(p->width)), src(static_cast<size_t>(p->width));
    if (!old_row || !src) return false;
    FillSource source;
    if (!source.start(preview ? totrect : r)) return false;
    if (!preview && code != 0) open_rect_undo(p, r, code);
    const int o = opacity_word(opacity);
    const bool layer_rule = is_layer(p) && !preserve();
    const int k = o >> 8;
    RowSink sink(p, preview, !layer_rule);
    const SourceOffsets at = document_offsets(p);
    for (int y = c.top; y < c.bottom; ++y) {
        if (o < kFullOpacity) p->pd->pb_get(to_short(y), c.left, to_short(w), old_row.get());
        source.row(src.get(), y, c.left, w, {at.clone_h, at.clone_v, at.weave_h, at.weave_v});
        for (int i = 0; i < w; ++i) {
            const uint32_t s = src[i];
            if (layer_rule)
                src[i] = k == 255 ? s & kLow24 : k == 0 ? old_row[i] : composite_layer_pixel(old_row[i], s, static_cast<uint32_t>(k));
            else if (o < kFullOpacity)
                src[i] = mix_colors(old_row[i], s, static_cast<unsigned short>(o));
        }
        sink.put(y, c.left, w, src.get());
    }
    source.end();
    sink.finish();
    after_layer_fill(p, preview);
    return true;
}

bool fillfrisket(picture* p, Rect r, bool invert, double opacity, bool preview, short code) {
    canvas* doc = owner_document();
    if (!p || !p->pd.valid() || !doc || !doc->pd.valid()) return false;
    const Rect c = clip_fill_rect(p, r);
    if (empty(c)) return true;
    const int w = c.right - c.left;
    host_row<uint32_t> old_row(static_cast<size_t>(p->width)), src(static_cast<size_t>(p->width)),
        sel(static_cast<size_t>(p->width));
    if (!old_row || !src || !sel) return false;
    FillSource source;
    if (!source.start(preview ? totrect : r)) return false;
    if (!preview) open_rect_undo(p, r, code);
    const int o = opacity_word(opacity);
    const bool layer_rule = is_layer(p) && !preserve();
    RowSink sink(p, preview, !layer_rule);
    const SourceOffsets at = document_offsets(p);
    for (int y = c.top; y < c.bottom; ++y) {
        p->pd->pb_get(to_short(y), c.left, to_short(w), old_row.get());
        doc->pd->pb_get(to_short(y + at.clone_v), to_short(c.left + at.clone_h), to_short(w), sel.get());
        source.row(src.get(), y, c.left, w, at);
        for (int i = 0; i < w; ++i) {
            uint32_t m = sel[i] >> 24;
            if (invert) m = 255 - m;
            src[i] = frisket_pixel(old_row[i], src[i], m, o, layer_rule);
        }
        sink.put(y, c.left, w, src.get());
    }
    source.end();
    sink.finish();
    after_layer_fill(p, preview);
    return true;
}

namespace {

// The target of fillmask: the document's current channel or layer mask, else the top bytes
// of the picture.
struct MaskTarget {
    mask_entry* entry = nullptr;
    user_mask* mask = nullptr;
    int dh = 0, dv = 0;  // subtracted from document positions (a layer mask's origin)

    bool channel() const { return mask != nullptr; }
    void get(picture* p, int y, int x, int n, uint32_t* words) const {
        std::fill(words, words + n, 0u);  // a channel read sets only the low byte of each word
        if (channel()) get_mask_span(mask, to_short(y - dv), to_short(x - dh), to_short(n), words, 0);
        else p->pd->pb_get(to_short(y), to_short(x), to_short(n), words);
    }
    void put(picture* p, int y, int x, int n, uint32_t* words) const {
        if (channel()) put_mask_span(mask, to_short(y - dv), to_short(x - dh), to_short(n), words, 0);
        else p->pd->pb_put(to_short(y), to_short(x), to_short(n), words);
    }
};

MaskTarget mask_target_of(canvas* doc) {
    MaskTarget t;
    mask_entry* e = doc ? doc->current_mask : nullptr;
    if (!e || !e->mask || (e->type != kMaskEntryChannel && e->type != kMaskEntryLayerChannel && e->type != kMaskEntryLayerMask))
        return t;
    t.entry = e;
    t.mask = static_cast<user_mask*>(e->mask);
    if (e->type == kMaskEntryLayerMask) {
        const Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        t.dh = full.left;
        t.dv = full.top;
    }
    return t;
}

// A layer's new transparency from the fill's luminance, by its three masking flags.
uint32_t layer_transparency(const picture* p, uint32_t l, uint32_t t) {
    if (!p->item_protect) return (l * t) / 255;
    if (!p->image_protect) return l;
    if (!p->image_inverted) return 255 - ((255 - t) * (255 - l)) / 255;
    return (l * t) / 255;
}

uint32_t new_mask_word(const picture* p, bool channel_target, uint32_t old_word, uint32_t l, int o) {
    if (channel_target) return o < kFullOpacity ? mix_colors(old_word, l, static_cast<unsigned short>(o)) & 0xFF : l;
    const uint32_t top = p->is_document ? l : layer_transparency(p, l, old_word >> 24);
    if (o == kFullOpacity) return (old_word & kLow24) | (top << 24);
    return (old_word & kLow24) | (mix_colors_mask(old_word, top << 24, static_cast<unsigned short>(o)) & kTop);
}

}  // namespace

bool fillmask(picture* p, Rect r, double opacity, bool preview, short code, bool keep_inside_selection) {
    canvas* doc = owner_document();
    if (!p || !doc) return false;
    const MaskTarget target = mask_target_of(doc);
    if (target.channel() && is_layer(p)) p = doc;  // channels and layer masks are in document positions
    if (!p->pd.valid()) return false;
    const Rect c = clip_fill_rect(p, r);
    if (empty(c)) return true;
    const int w = c.right - c.left;
    host_row<uint32_t> src(static_cast<size_t>(p->width)), dst(static_cast<size_t>(p->width)), saved(static_cast<size_t>(p->width));
    if (!src || !dst || !saved) return false;
    FillSource source;
    if (!source.start(preview ? totrect : r)) return false;
    if (!preview) {
        Rect u = r;
        aborted = 0;
        if (!target.channel() && is_layer(p)) save_floating_for_undo_inner(doc, &u, true, code);
        else save_for_undo_inner(doc, &u, true, code);
    }
    const int o = opacity_word(opacity);
    RowSink preview_sink(p, preview, false);
    const SourceOffsets at = document_offsets(p);
    for (int y = c.top; y < c.bottom; ++y) {
        target.get(p, y, c.left, w, dst.get());
        if (keep_inside_selection) std::memcpy(saved.get(), dst.get(), static_cast<size_t>(w) * sizeof(uint32_t));
        source.row(src.get(), y, c.left, w, {at.clone_h, at.clone_v, 0, 0});
        for (int i = 0; i < w; ++i) dst[i] = new_mask_word(p, target.channel(), dst[i], fill_luminance(src[i]), o);
        if (keep_inside_selection)
            restore_frisket_mask(p, to_short(y), c.left, to_short(w), dst.get(), saved.get(), kFrisketRestoreColor);
        if (preview) {
            for (int i = 0; i < w; ++i) {
                const uint32_t v = target.channel() ? dst[i] & 0xFF : dst[i] >> 24;
                dst[i] = v * 0x010101u;
            }
            preview_sink.put(y, c.left, w, dst.get());
        } else {
            target.put(p, y, c.left, w, dst.get());
        }
    }
    source.end();
    preview_sink.finish();
    return true;
}
