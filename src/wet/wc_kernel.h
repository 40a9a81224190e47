#pragma once
// The row pass of a lattice watercolour step: the cell update of water and pigment over the
// processed rows of a batch of locked tiles. Included by three twins (four cells a block for any
// x86-64 processor, eight with AVX2, sixteen with AVX-512); everything here has internal linkage
// so each keeps its own code, and all are built without floating-point contraction, so they
// agree bit for bit.
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "wet/lattice_data.h"
#include "wc_rows.h"
#include "wet_lanes.h"

namespace {

constexpr float kWetLimit = 0.001f;
constexpr float kTiny = 1e-6f;
constexpr float kThird = 0.11111111f;
constexpr int kPad = kTileSide + 2;
// The window has room for a whole block of lanes past the last cell. WC_KERNEL_GATHER is set by
// the twins built for AVX2 or AVX-512: table lookups as gathers, and their own mask tests.
#ifndef WC_KERNEL_GATHER
#define WC_KERNEL_GATHER 0
#endif
constexpr int kWindow = kPad + kLanes;
// Fewest rows worth a parallel region (a row takes some tens of microseconds).
constexpr int kParallelRows = 64;

// Where each population lives: word and shift.
constexpr int kWord[9] = {0, 1, 0, 1, 0, 1, 2, 2, 2};
constexpr int kShift[9] = {20, 20, 10, 10, 0, 0, 20, 10, 0};
constexpr int kCx[9] = {0, 1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kCy[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
constexpr int kOpposite[9] = {0, 3, 4, 1, 2, 7, 8, 5, 6};

inline int lut_index(float t) {
    const float s = 255.0f * t + 0.5f;
    if (!(s > 0.0f)) return 0;
    if (s >= 255.0f) return 255;
    return static_cast<int>(s);
}

inline float field10(uint32_t word, int shift) { return static_cast<float>((word >> shift) & kMax10) * kUnit10; }

// Evaporation of a wet cell: the water left and its table index.
struct Evaporated {
    float e, r;
    int n;
};
inline Evaporated evaporate(float rho, float evaporation) {
    const float e = std::max(0.01f, evaporation * rho);
    const float r = rho - std::min(rho, e);
    return {e, r, lut_index(r)};
}

// Intake of fresh water and its dye into a cell holding `rho`: the pigment is mixed, the fresh
// water and dye are used up or kept, and the water taken in is added to `rho`.
inline void intake(float& rho, float c[3], float& fresh, uint32_t& dye) {
    if (!(fresh > kTiny)) return;
    const float a = std::min(fresh, std::max(0.0f, 1.0f - rho));
    if (!(a > kTiny)) return;
    const float d[3] = {field10(dye, kHighShift), field10(dye, kMiddleShift), field10(dye, 0)};
    for (int k = 0; k < 3; ++k) c[k] = (c[k] * rho + d[k] * a) / (rho + a);
    if (fresh - a > kTiny) {
        fresh = fresh - a;
    } else {
        fresh = 0.0f;
        dye = dyePixel::StoreLimit(0, 0, 0);
    }
    rho += a;
}

// Bilinear weights of advection from the upwind side: the cell, its x neighbour, its y
// neighbour and the diagonal one.
inline void advection_weights(float ux, float uy, float w[4]) {
    const float ax = std::min(1.0f, std::fabs(ux)), ay = std::min(1.0f, std::fabs(uy));
    w[0] = (1.0f - ax) * (1.0f - ay);
    w[1] = ax * (1.0f - ay);
    w[2] = (1.0f - ax) * ay;
    w[3] = ax * ay;
}

// One padded row as the cell update reads it: columns col_first - 1 .. col_last + 1 of the tile
// (index 0 .. n + 1), the ends taken from the side tiles. Populations, pigment and grain are
// unpacked once here, so the cell loop reads only floats.
struct RowSlot {
    alignas(32) float f[9][kWindow];    // population
    alignas(32) float pig[3][kWindow];  // channel
    alignas(32) float grain[kWindow];   // the grain table's value of the paper grain
    alignas(32) float flow[kWindow];    // the flow table's value of the flow grain
};

// The processed cells' water and pigment after the intake of fresh water.
struct RowScratch {
    alignas(32) float rho[kWindow];
    alignas(32) float c[3][kWindow];
};

inline float unit_of(uint32_t bits, float unit) { return static_cast<float>(static_cast<int32_t>(bits)) * unit; }
// std::min and std::max as the scalar form evaluates them, operand order included.
inline float max_of(float a, float b) { return a < b ? b : a; }
inline float field(uint32_t word, int shift) { return unit_of((word >> shift) & kMax10, kUnit10); }

// pack10 / pack16: a negative value or NaN gives 0, the top saturates.
inline VU vpacked(VF v, float top) {
    VF s = v * top + 0.5f;
    s = sel(s > 0.0f, s, splat(0.0f));
    s = sel(s >= top, splat(top), s);
    return reinterpret_cast<VU>(__builtin_convertvector(s, VI));
}
inline VU vword10(VF high, VF middle, VF low) {
    return vpacked(high, 1023.0f) << kHighShift | vpacked(middle, 1023.0f) << kMiddleShift | vpacked(low, 1023.0f);
}
inline VU vword16(VF high, VF low) { return vpacked(high, 65535.0f) << 16 | vpacked(low, 65535.0f); }
// lut_index(t) for each lane.
inline VI vindex(VF t) {
    VF s = t * 255.0f + 0.5f;
    s = sel(s > 0.0f, s, splat(0.0f));
    s = sel(s >= 255.0f, splat(255.0f), s);
    return __builtin_convertvector(s, VI);
}
inline VF lookup(const float* table, VI index) {
#if WC_KERNEL_GATHER && WET_LANES == 16
    return reinterpret_cast<VF>(
        _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, reinterpret_cast<__m512i>(index), table, 4));
#elif WC_KERNEL_GATHER
    return reinterpret_cast<VF>(_mm256_i32gather_ps(table, reinterpret_cast<__m256i>(index), 4));
#else
    VF out;
    for (int l = 0; l < kLanes; ++l) out[l] = table[index[l]];
    return out;
#endif
}

// A mask kept as lanes of all ones or zeros in a vector register. GCC 12 otherwise keeps some
// long-lived AVX-512 masks as mask registers and combines them with others bit by bit (a hundred
// scalar instructions for one `&`).
inline VI held(VI m) {
#if WC_KERNEL_GATHER && WET_LANES == 16
    asm("" : "+v"(m));
#endif
    return m;
}

// Whether any lane of a mask is set.
inline bool any_lane(VI m) {
#if WC_KERNEL_GATHER && WET_LANES == 16
    return _mm512_test_epi32_mask(reinterpret_cast<__m512i>(m), reinterpret_cast<__m512i>(m)) != 0;
#elif WC_KERNEL_GATHER
    return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0;
#else
    int32_t all = 0;
    for (int l = 0; l < kLanes; ++l) all |= m[l];
    return all != 0;
#endif
}

// Copies one row's values (tile row r of the tile at vertical offset dy, where r may be -1 or
// 240) for the columns x0 - 1 .. x1 + 1, taking the ends from the side tiles.
template <int Q>
void gather_row(const WCStepParams& p, const WCTileView& v, RowSlot& w, int r, int x0, int x1, bool paper) {
    const int dy = r < 0 ? -1 : r >= kTileSide ? 1 : 0;
    const int rr = r - dy * kTileSide;
    const int n = x1 - x0 + 1;
    auto copy = [&](int dx, int column, int to, int count) {
        const int pos = (dy + 1) * 3 + (dx + 1);
        const int e = rr * kTileSide + column;
        for (int i = 0; i < Q; ++i) {
            const uint32_t* word = v.water[pos][kWord[i]] + e;
            float* f = &w.f[i][to];
            for (int t = 0; t < count; ++t) f[t] = field(word[t], kShift[i]);
        }
        const uint32_t* rb = v.rb[pos] + e;
        const float* g = v.g[pos] + e;
        float* red = &w.pig[0][to];
        float* green = &w.pig[1][to];
        float* blue = &w.pig[2][to];
        for (int t = 0; t < count; ++t) {
            red[t] = unit_of(rb[t] >> 16, kUnit16);
            green[t] = g[t];
            blue[t] = unit_of(rb[t] & kMax16, kUnit16);
        }
        float* to_grain = &w.grain[to];
        float* to_flow = &w.flow[to];
        if (!paper) {
            std::fill(to_grain, to_grain + count, 0.0f);
            std::fill(to_flow, to_flow + count, 0.0f);
            return;
        }
        const uint32_t* grain = v.paper[pos] + e;
        const uint32_t* flow = v.flow[pos] + e;
        int t = 0;
        for (; t + kLanes <= count; t += kLanes) {
            vstore(to_grain + t, lookup(p.grain_lut, reinterpret_cast<VI>(vload(grain + t) & 0xFFu)), kLanes);
            vstore(to_flow + t, lookup(p.flow_lut, reinterpret_cast<VI>(vload(flow + t) & 0xFFu)), kLanes);
        }
        for (; t < count; ++t) {
            to_grain[t] = p.grain_lut[grain[t] & 0xFF];
            to_flow[t] = p.flow_lut[flow[t] & 0xFF];
        }
    };
    copy(0, x0, 1, n);
    if (x0 > 0)
        copy(0, x0 - 1, 0, 1);
    else
        copy(-1, kTileSide - 1, 0, 1);
    if (x1 < kTileSide - 1)
        copy(0, x1 + 1, n + 1, 1);
    else
        copy(1, 0, n + 1, 1);
    // The lanes of a row's last block read the zeros past the window's end, or the cells after a
    // row the span restriction shortened; nothing of theirs is stored or counted.
    const int tail = n + 2;
    for (int i = 0; i < Q; ++i) std::fill_n(&w.f[i][tail], kLanes, 0.0f);
    for (int k = 0; k < 3; ++k) std::fill_n(&w.pig[k][tail], kLanes, 0.0f);
    std::fill_n(&w.grain[tail], kLanes, 0.0f);
    std::fill_n(&w.flow[tail], kLanes, 0.0f);
}

// The columns of a row the span restriction keeps (canvas columns); false to skip the row.
bool restricted_columns(const WCStepParams& p, const WCTileView& v, int y, int& x0, int& x1) {
    const int left = v.tile_left + x0, right = v.tile_left + x1;
    int start = right, end = left;
    bool any = false;
    for (int row = v.tile_top + y - 1; row <= v.tile_top + y + 1; ++row) {
        if (row < 0 || row >= p.canvas_rows || row >= kMaxLatticeRows) continue;
        const WetSpan& s = p.global_src[row];
        if (!s.wet) continue;
        any = true;
        if (s.first > right || s.last < left) continue;
        start = std::min(start, std::max(s.first, left));
        end = std::max(end, std::min(s.last, right));
    }
    if (!any || end < start) return false;
    start = std::max(start - 1, left);
    end = std::min(end + 1, right);
    x0 = start - v.tile_left;
    x1 = end - v.tile_left;
    return true;
}

inline bool paper_used(const WCStepParams& p) {
    return p.paper_permeability > 0.0f || p.absorption > 0.0f || p.granulation > 0.0f;
}

// Asks for the cache lines of elements `from` .. `to` of a tile's data ahead of their use.
// Always inlined, as is its caller: a function that only prefetches looks free of effects to
// the compiler, which then drops its calls.
template <int Write = 0>
[[gnu::always_inline]] inline void prefetch_span(const void* data, int from, int to) {
    constexpr int kLine = 64;
    const char* first = static_cast<const char*>(data) + static_cast<size_t>(from) * 4;
    const char* last = static_cast<const char*>(data) + static_cast<size_t>(to) * 4;
    for (const char* a = first; a <= last + kLine - 1; a += kLine) __builtin_prefetch(a, Write, 2);
}

// One row ahead of the walk down a tile: the source row unpacked next (tile row `source`, which
// may be -1 or 240, ends from the side tiles included) and the cells updated next (tile row
// `cells`). A walk touches a fresh page every few rows of each of its many data sets, where the
// processor's own prefetching starts over.
template <int Q>
[[gnu::always_inline]] inline void prefetch_ahead(const WCTileView& v, int source, int cells, bool paper) {
    constexpr int Words = Q == 9 ? 3 : 2;
    if (source >= -1 && source <= kTileSide) {
        const int dy = source < 0 ? -1 : source >= kTileSide ? 1 : 0;
        const int e = (source - dy * kTileSide) * kTileSide;
        for (int dx = -1; dx <= 1; ++dx) {
            const int pos = (dy + 1) * 3 + (dx + 1);
            const int from = dx < 0 ? e + kTileSide - 1 : dx > 0 ? e : e + v.col_first;
            const int to = dx == 0 ? e + v.col_last : from;
            if ((dx < 0 && v.col_first > 0) || (dx > 0 && v.col_last < kTileSide - 1)) continue;
            for (int k = 0; k < Words; ++k) prefetch_span(v.water[pos][k], from, to);
            prefetch_span(v.rb[pos], from, to);
            prefetch_span(v.g[pos], from, to);
            if (paper) {
                prefetch_span(v.paper[pos], from, to);
                prefetch_span(v.flow[pos], from, to);
            }
        }
    }
    if (cells >= v.row_first && cells <= v.row_last) {
        const int from = cells * kTileSide + v.col_first, to = cells * kTileSide + v.col_last;
        prefetch_span(v.dep_rb, from, to);
        prefetch_span(v.dep_g, from, to);
        prefetch_span(v.paper_dye, from, to);
        prefetch_span(v.sus_water, from, to);
        for (int k = 0; k < Words; ++k) prefetch_span<1>(v.dst_water[k], from, to);
        prefetch_span<1>(v.dst_rb, from, to);
        prefetch_span<1>(v.dst_g, from, to);
    }
}

// The rows above, at and below a processed row (index 0, 1, 2) as the cell update reads them,
// cell j of the processed columns at index j, and that row's scratch.
struct RowView {
    const float* f[3][9];
    const float* pig[3][3];
    const float* grain[3];
    const float* flow[3];
    float* rho;
    float* c[3];
};

// The last three rows of a tile unpacked, so that walking down a tile unpacks each row once:
// row r (-1 .. 240) lives in slot (r + 1) mod 3. The rows are read from the step's source sets,
// which no cell update writes, so a row unpacked once serves every processed row beside it.
struct RowCache {
    static constexpr int kNone = -2;
    RowSlot slot[3];
    RowScratch scratch;
    int held[3] = {kNone, kNone, kNone};

    // The view of processed row y whose first processed column is `offset` columns right of
    // the tile's first processed column.
    template <int Q>
    RowView view(const WCStepParams& p, const WCTileView& v, int y, int offset) {
        RowView w;
        for (int s = 0; s < 3; ++s) {
            const int r = y - 1 + s;
            RowSlot& row = slot[(r + 1) % 3];
            int& at = held[(r + 1) % 3];
            if (at != r) {
                gather_row<Q>(p, v, row, r, v.col_first, v.col_last, paper_used(p));
                at = r;
            }
            for (int i = 0; i < 9; ++i) w.f[s][i] = row.f[i] + offset;
            for (int k = 0; k < 3; ++k) w.pig[s][k] = row.pig[k] + offset;
            w.grain[s] = row.grain + offset;
            w.flow[s] = row.flow + offset;
        }
        prefetch_ahead<Q>(v, y + 2, y + 1, paper_used(p));
        w.rho = scratch.rho;
        for (int k = 0; k < 3; ++k) w.c[k] = scratch.c[k];
        return w;
    }
};

// The water of each processed cell and its pigment, with the intake of fresh water where a cell
// has some (few cells do, so that part goes cell by cell).
template <int Q>
void water_and_intake(const RowView& w, WCTileView& v, int row_offset, int x0, int n) {
    for (int j = 1; j <= n; j += kLanes) {
        VF rho = splat(0.0f);
        for (int i = 0; i < Q; ++i) rho += vload(&w.f[1][i][j]);
        vstore(&w.rho[j], rho, kLanes);
        for (int k = 0; k < 3; ++k) vstore(&w.c[k][j], vload(&w.pig[1][k][j]), kLanes);
    }
    float* fresh = v.sus_water + row_offset + x0 - 1;
    for (int j = 1; j <= n; ++j) {
        // Most blocks of a row have no fresh water at all.
        if ((j - 1) % kLanes == 0 && !any_lane(vload_n<VF>(fresh + j, std::min(kLanes, n - j + 1)) > kTiny)) {
            j += kLanes - 1;
            continue;
        }
        if (!(fresh[j] > kTiny)) continue;
        float c[3] = {w.c[0][j], w.c[1][j], w.c[2][j]};
        intake(w.rho[j], c, fresh[j], v.sus_dye[row_offset + x0 - 1 + j]);
        #pragma GCC unroll 9
        for (int k = 0; k < 3; ++k) w.c[k][j] = c[k];
    }
}

// The cell update over one processed row, a block of lanes at a time. Written without branches
// on one cell's values: each road of the update is computed and each lane takes its own, with
// every value formed by the same operations in the same order as one cell at a time; a road
// switched off for the step, or taken by no lane of a block, is skipped (the lanes would keep
// what they hold).
template <int Q>
void wc_row(const WCStepParams& p, WCTileView& v, int y, RowCache& cache, float& max_water) {
    constexpr int Words = Q == 9 ? 3 : 2;
    int x0 = v.col_first, x1 = v.col_last;
    if (p.restrict_spans && !restricted_columns(p, v, y, x0, x1)) return;
    const int n = x1 - x0 + 1;
    const bool paper_on = paper_used(p);
    const RowView w = cache.view<Q>(p, v, y, x0 - v.col_first);
    const int row_offset = y * kTileSide;
    water_and_intake<Q>(w, v, row_offset, x0, n);

    const int base = row_offset + x0 - 1;  // cell j of the window is element base + j
    // Switches of the step: a road switched off is not computed at all.
    const bool wind_on = p.wind_strength > 0.0f;
    const bool absorb_on = paper_on && p.absorption > 0.0f;
    const bool permeable = paper_on && p.paper_permeability > 0.0f;
    const bool weight_on = p.pigment_weight < 1.0f;
    const bool granulate = paper_on && p.granulation > 0.0f;
    const bool pickup_on = p.pickup > 0.0f;
    float wind_less[8];  // each direction's wind factor less one
    for (int i = 0; i < 8; ++i) wind_less[i] = p.wind_factor[i] - 1.0f;
    const VF zero = splat(0.0f);

    // Per lane: the largest water of the wet cells and the first and last cells written wet.
    VF lane_max = splat(-1.0f);
    VI lane_first = VI{} + (kTileSide + 1), lane_last = VI{} - 1;
    const VI lane = lane_numbers();
    for (int j = 1; j <= n; j += kLanes) {
        const int count = std::min(kLanes, n - j + 1);
        const VI column = lane + j;
        const VI inside = held(column <= n);
        VF f[9], in[9], pr[9], feq[9];
        for (int i = 0; i < Q; ++i) f[i] = vload(&w.f[1][i][j]);
        VF inflow = zero;
        in[0] = pr[0] = zero;
        for (int i = 1; i < Q; ++i) {
            const int slot = 1 + kCy[i], jj = j - kCx[i];
            in[i] = vload(&w.f[slot][i][jj]);
            pr[i] = vload(&w.f[slot][kOpposite[i]][jj]);
            inflow += in[i];
        }
        const VF rho_in = vload(&w.rho[j]);
        VF c[3] = {vload(&w.c[0][j]), vload(&w.c[1][j]), vload(&w.c[2][j])};
        const VI wet = held(rho_in > kWetLimit);
        const VI live = held(wet | (inflow > kWetLimit));
        lane_max = sel(wet & inside & (lane_max < rho_in), rho_in, lane_max);

        // A wet cell: scaled to full, evaporated, blown, advected from upwind, equilibrium.
        // Roads that few cells take are skipped where no lane of the block takes them.
        const VI over = rho_in > 1.0f;
        VF full = rho_in;
        if (any_lane(over)) {
            const VF inv = 1.0f / rho_in;
            for (int i = 0; i < Q; ++i) f[i] = sel(over, f[i] * inv, f[i]);
            full = sel(over, splat(1.0f), rho_in);
        }
        const VF ev = vmax(splat(0.01f), full * p.evaporation);
        const VF rest = full - vmin(full, ev);
        const VI rest_index = vindex(rest);
        const VF visc = lookup(p.viscosity_lut, rest_index);
        VF fw[9];
        for (int i = 0; i < Q; ++i) fw[i] = f[i];
        if (wind_on) {
            const VF s = visc * p.wind_strength;
            for (int i = 1; i < Q; ++i) fw[i] = f[i] * (1.0f + s * wind_less[i - 1]);
        }
        VF ux, uy;
        if (Q == 9) {
            ux = fw[1] - fw[3] + fw[5] - fw[6] - fw[7] + fw[8];
            uy = fw[2] - fw[4] + fw[5] + fw[6] - fw[7] - fw[8];
        } else {
            ux = fw[1] - fw[3];
            uy = fw[2] - fw[4];
        }
        const VI east = ux >= 0.0f, north = uy >= 0.0f;
        const VF ax = vmin(splat(1.0f), vabs(ux)), ay = vmin(splat(1.0f), vabs(uy));
        const VF aw[4] = {(1.0f - ax) * (1.0f - ay), ax * (1.0f - ay), (1.0f - ax) * ay, ax * ay};
        const VI moving = wet & (rest_index > 0);
        VF flowed[3];
        for (int k = 0; k < 3; ++k) {
            const VF cx = sel(east, vload(&w.pig[1][k][j - 1]), vload(&w.pig[1][k][j + 1]));
            const VF cy = sel(north, vload(&w.pig[2][k][j]), vload(&w.pig[0][k][j]));
            const VF cz = sel(north, sel(east, vload(&w.pig[2][k][j - 1]), vload(&w.pig[2][k][j + 1])),
                              sel(east, vload(&w.pig[0][k][j - 1]), vload(&w.pig[0][k][j + 1])));
            flowed[k] = sel(moving, c[k] * aw[0] + cx * aw[1] + cy * aw[2] + cz * aw[3], c[k]);
        }
        const VF uu = ux * ux + uy * uy;
        for (int i = 0; i < Q; ++i) {
            const VF cu = static_cast<float>(kCx[i]) * ux + static_cast<float>(kCy[i]) * uy;
            const VF e = p.weights[i] * (rest + visc * (p.eq_linear * cu + p.eq_quadratic * (cu * cu) - p.eq_speed * uu));
            feq[i] = sel(moving, e, zero);
        }
        // Wet only through inflow: the mean pigment of the 3 x 3 block.
        for (int k = 0; k < 3; ++k) c[k] = flowed[k];
        if (any_lane(~wet & inside))
            for (int k = 0; k < 3; ++k) {
                VF sum = vload(&w.c[k][j]);
                sum += vload(&w.pig[0][k][j - 1]);
                sum += vload(&w.pig[0][k][j]);
                sum += vload(&w.pig[0][k][j + 1]);
                sum += vload(&w.pig[1][k][j - 1]);
                sum += vload(&w.pig[1][k][j + 1]);
                sum += vload(&w.pig[2][k][j - 1]);
                sum += vload(&w.pig[2][k][j]);
                sum += vload(&w.pig[2][k][j + 1]);
                c[k] = sel(wet, flowed[k], sum * kThird);
            }
        const VF rho = sel(wet, full, zero);
        const VF r = sel(wet, rest, zero);
        const VI nidx = sel(wet, rest_index, VI{});

        // The paper: grain contrast, absorption and permeability.
        VF g[9];
        for (int i = 0; i < Q; ++i) g[i] = zero;
        if (paper_on) {
            const VF own = vload(&w.grain[1][j]);
            for (int i = 1; i < Q; ++i) g[i] = vabs(own - vload(&w.grain[1 + kCy[i]][j - kCx[i]]));
        }
        const VI absorbs = (inflow > kTiny) & (inflow < p.absorption_limit);
        if (absorb_on && any_lane(absorbs)) {
            const VF a = lookup(p.absorption_lut, vindex(inflow)) * p.absorption;
            for (int i = 1; i < Q; ++i) {
                const VF loss = g[i] * g[i] * a;
                in[i] = sel(absorbs, in[i] - loss, in[i]);
                pr[i] = sel(absorbs, pr[i] - loss, pr[i]);
            }
        }
        if (permeable) {
            const VF here = vload(&w.flow[1][j]);
            for (int i = 1; i < Q; ++i) {
                const VF t = p.paper_permeability * vabs(here - vload(&w.flow[1 - kCy[i]][j + kCx[i]]));
                in[i] = in[i] * (1.0f - t) + pr[i] * t;
            }
        }
        in[0] = vmin(f[0], r);

        // Pigment: deposit amount, pickup and deposit.
        const VF amount0 = rho * p.fixture;
        VF weighed = amount0;
        if (weight_on)
            weighed = sel(rho < p.pigment_weight, amount0 * lookup(p.pigment_weight_lut, vindex(rho)), zero);
        if (granulate) {
            VF gs = zero;
            for (int i = 1; i < Q; ++i) gs += g[i];
            weighed = weighed + (Q == 9 ? 0.125f : 0.25f) * rho * gs * p.granulation;
        }
        const VF deposit_amount = sel(amount0 > kTiny, weighed, amount0);

        const VU deposit_rb = vload_n<VU>(v.dep_rb + base + j, count);
        const VF deposit_g = vload_n<VF>(v.dep_g + base + j, count);
        VF dep[3] = {vfield(deposit_rb, 16, kUnit16, kMax16), deposit_g, vfield(deposit_rb, 0, kUnit16, kMax16)};
        const VU paper_word = vload_n<VU>(v.paper_dye + base + j, count);
        VF paper[3] = {vfield(paper_word, kHighShift, kUnit10, kMax10), vfield(paper_word, kMiddleShift, kUnit10, kMax10),
                       vfield(paper_word, 0, kUnit10, kMax10)};
        VI picks = VI{};
        if (pickup_on) {
            const VI something = (paper[0] > 0.0f) | (paper[1] > 0.0f) | (paper[2] > 0.0f) | (dep[0] > 0.0f) |
                                 (dep[1] > 0.0f) | (dep[2] > 0.0f);
            const VF amount = rho * lookup(p.pickup_lut, nidx) * p.pickup;
            picks = sel((rho > kTiny) & (amount > 0.0f), live & something, VI{});
            for (int k = 0; k < 3; ++k) {
                const VF taken = c[k] + amount * paper[k] + amount * dep[k];
                paper[k] = sel(picks, paper[k] - amount * paper[k], paper[k]);
                dep[k] = sel(picks, dep[k] - amount * dep[k], dep[k]);
                c[k] = sel(picks, taken, c[k]);
            }
        }
        const VI carries = (c[0] > kTiny) | (c[1] > kTiny) | (c[2] > kTiny);
        const VI settles = sel(deposit_amount > kTiny, live & carries, VI{});
        for (int k = 0; k < 3; ++k) {
            const VF laid = dep[k] + deposit_amount * c[k];
            c[k] = sel(settles, c[k] - deposit_amount * c[k], c[k]);
            dep[k] = sel(settles, laid, dep[k]);
        }
        const VI changed = picks | settles;
        // The paper's dye is stored only where it changed: most blocks leave it as it was, and an
        // unchanged block then leaves its memory clean.
        if (any_lane(picks & inside)) {
            const VU paper_out = sel(picks, vword10(paper[0], paper[1], paper[2]), paper_word);
            if (any_lane((paper_out != paper_word) & inside)) vstore(v.paper_dye + base + j, paper_out, count);
        }
        vstore(v.dep_rb + base + j, sel(changed, vword16(dep[0], dep[2]), deposit_rb), count);
        vstore(v.dep_g + base + j, sel(changed, dep[1], deposit_g), count);

        // Collision and store; a cell that is not wet is written dry.
        VF o[9];
        for (int i = 0; i < Q; ++i) o[i] = (in[i] - kTiny) - p.relaxation * (in[i] - feq[i]);
        VU words[3];
        words[0] = vword10(o[0], o[2], o[4]);
        if (Q == 9) {
            words[1] = vword10(o[1], o[3], o[5]);
            words[2] = vword10(o[6], o[7], o[8]);
        } else {
            words[1] = vpacked(o[1], 1023.0f) << kHighShift | vpacked(o[3], 1023.0f) << kMiddleShift;
        }
        for (int k = 0; k < Words; ++k) vstore(v.dst_water[k] + base + j, sel(live, words[k], VU{}), count);
        vstore(v.dst_rb + base + j, sel(live, vword16(c[0], c[2]), VU{}), count);
        vstore(v.dst_g + base + j, sel(live, c[1], zero), count);
        const VI written = live & inside;
        lane_first = sel(written & (column < lane_first), column, lane_first);
        lane_last = sel(written & (column > lane_last), column, lane_last);
    }
    int first = kTileSide + 1, last = -1;
    for (int l = 0; l < kLanes; ++l) {
        max_water = max_of(max_water, lane_max[l]);
        first = std::min(first, lane_first[l]);
        last = std::max(last, lane_last[l]);
    }
    if (last >= 0) {
        WetSpan& span = v.spans[y];
        span.add(x0 + first - 1);
        span.add(x0 + last - 1);
    }
}

// Every processed row of the batch in one parallel region, in runs of rows of one tile (each run
// unpacks its rows once); the largest water from per-thread maxima.
constexpr int kRunRows = 16;

float wc_rows(const WCStepParams& p, WCTileView* views, int count) {
    int rows = 0, runs = 0;
    int starts[kMaxBatchTiles + 1];
    for (int t = 0; t < count; ++t) {
        starts[t] = runs;
        const int n = std::max(0, views[t].row_last - views[t].row_first + 1);
        rows += n;
        runs += (n + kRunRows - 1) / kRunRows;
    }
    starts[count] = runs;
    float max_water = -1.0f;
    // A few rows are done before the workers would have woken up.
#pragma omp parallel for schedule(dynamic) reduction(max : max_water) if (rows >= kParallelRows)
    for (int job = 0; job < runs; ++job) {
        const int t = static_cast<int>(std::upper_bound(starts, starts + count + 1, job) - starts) - 1;
        WCTileView& v = views[t];
        const int first = v.row_first + (job - starts[t]) * kRunRows;
        const int last = std::min(v.row_last, first + kRunRows - 1);
        RowCache cache;
        for (int y = first; y <= last; ++y) {
            if (p.d2q9)
                wc_row<9>(p, v, y, cache, max_water);
            else
                wc_row<5>(p, v, y, cache, max_water);
        }
    }
    return max_water;
}

}  // namespace
