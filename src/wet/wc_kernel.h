#pragma once
// The row pass of a lattice watercolour step: the cell update of water and pigment over the
// processed rows of a batch of locked tiles. Included by the scalar translation unit and by its
// AVX2 twin; everything here has internal linkage so each keeps its own code, and both are built
// without floating-point contraction, so the two agree bit for bit.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "wet/lattice_data.h"
#include "wc_rows.h"

namespace {

constexpr float kWetLimit = 0.001f;
constexpr float kTiny = 1e-6f;
constexpr float kThird = 0.11111111f;
constexpr int kPad = kTileSide + 2;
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

// The padded rows of one processed row: rows above, same and below (index 0, 1, 2), columns
// x0 - 1 .. x1 + 1 (index 0 .. n + 1).
struct RowWindow {
    uint32_t water[3][3][kPad];
    uint32_t rb[3][kPad];
    float g[3][kPad];
    uint32_t paper[3][kPad];
    uint32_t flow[3][kPad];
};

// Copies one row's values (tile row r of the tile at vertical offset dy, where r may be -1 or
// 240) for the columns x0 - 1 .. x1 + 1, taking the ends from the side tiles.
template <int Words>
void gather_row(const WCTileView& v, RowWindow& w, int slot, int r, int x0, int x1) {
    const int dy = r < 0 ? -1 : r >= kTileSide ? 1 : 0;
    const int rr = r - dy * kTileSide;
    const int n = x1 - x0 + 1;
    auto copy = [&](int dx, int column, int to, int count) {
        const int pos = (dy + 1) * 3 + (dx + 1);
        const int e = rr * kTileSide + column;
        for (int k = 0; k < Words; ++k) std::memcpy(&w.water[slot][k][to], v.water[pos][k] + e, count * 4u);
        std::memcpy(&w.rb[slot][to], v.rb[pos] + e, count * 4u);
        std::memcpy(&w.g[slot][to], v.g[pos] + e, count * 4u);
        std::memcpy(&w.paper[slot][to], v.paper[pos] + e, count * 4u);
        std::memcpy(&w.flow[slot][to], v.flow[pos] + e, count * 4u);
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

// The pigment of a padded cell.
inline void pigment_at(const RowWindow& w, int slot, int j, float c[3]) {
    const uint32_t rb = w.rb[slot][j];
    c[0] = static_cast<float>(rb >> 16) * kUnit16;
    c[1] = w.g[slot][j];
    c[2] = static_cast<float>(rb & kMax16) * kUnit16;
}

template <int Q>
void wc_row(const WCStepParams& p, WCTileView& v, int y, float& max_water) {
    constexpr int Words = Q == 9 ? 3 : 2;
    int x0 = v.col_first, x1 = v.col_last;
    if (p.restrict_spans && !restricted_columns(p, v, y, x0, x1)) return;
    const int n = x1 - x0 + 1;
    RowWindow w;
    for (int slot = 0; slot < 3; ++slot) gather_row<Words>(v, w, slot, y - 1 + slot, x0, x1);
    const float* grain_lut = p.grain_lut;
    const float* flow_lut = p.flow_lut;
    const float* weights = p.weights;
    const int row_offset = y * kTileSide;
    WetSpan& span = v.spans[y];

    for (int j = 1; j <= n; ++j) {
        const int x = x0 + j - 1;
        const int e = row_offset + x;
        float f[9], in[9], pr[9], feq[9] = {};
        for (int i = 0; i < Q; ++i) f[i] = field10(w.water[1][kWord[i]][j], kShift[i]);
        float rho = 0.0f, inflow = 0.0f;
        for (int i = 0; i < Q; ++i) rho += f[i];
        for (int i = 1; i < Q; ++i) {
            const int slot = 1 + kCy[i], jj = j - kCx[i];
            in[i] = field10(w.water[slot][kWord[i]][jj], kShift[i]);
            pr[i] = field10(w.water[slot][kWord[kOpposite[i]]][jj], kShift[kOpposite[i]]);
            inflow += in[i];
        }
        float c[3];
        pigment_at(w, 1, j, c);

        // Intake of the fresh water and its dye.
        intake(rho, c, v.sus_water[e], v.sus_dye[e]);

        if (!(rho > kWetLimit || inflow > kWetLimit)) {
            for (int k = 0; k < Words; ++k) v.dst_water[k][e] = 0;
            v.dst_rb[e] = 0;
            v.dst_g[e] = 0.0f;
            continue;
        }

        float r = 0.0f;
        int nidx = 0;
        if (rho > kWetLimit) {
            max_water = std::max(max_water, rho);
            if (rho > 1.0f) {
                const float inv = 1.0f / rho;
                for (int i = 0; i < Q; ++i) f[i] *= inv;
                rho = 1.0f;
            }
            const Evaporated ev = evaporate(rho, p.evaporation);
            r = ev.r;
            nidx = ev.n;
            const float visc = p.viscosity_lut[nidx];
            if (nidx > 0) {
                if (p.wind_strength > 0.0f) {
                    const float s = p.wind_strength * visc;
                    for (int i = 1; i < Q; ++i) f[i] *= 1.0f + s * (p.wind_factor[i - 1] - 1.0f);
                }
                float ux, uy;
                if (Q == 9) {
                    ux = f[1] - f[3] + f[5] - f[6] - f[7] + f[8];
                    uy = f[2] - f[4] + f[5] + f[6] - f[7] - f[8];
                } else {
                    ux = f[1] - f[3];
                    uy = f[2] - f[4];
                }
                // Advection from the upwind side.
                const int jx = ux >= 0.0f ? j - 1 : j + 1;
                const int sy = uy >= 0.0f ? 2 : 0;
                float cx[3], cyv[3], cz[3];
                pigment_at(w, 1, jx, cx);
                pigment_at(w, sy, j, cyv);
                pigment_at(w, sy, jx, cz);
                float aw[4];
                advection_weights(ux, uy, aw);
                for (int k = 0; k < 3; ++k) c[k] = c[k] * aw[0] + cx[k] * aw[1] + cyv[k] * aw[2] + cz[k] * aw[3];
                const float uu = ux * ux + uy * uy;
                for (int i = 0; i < Q; ++i) {
                    const float cu = static_cast<float>(kCx[i]) * ux + static_cast<float>(kCy[i]) * uy;
                    feq[i] = weights[i] * (r + visc * (p.eq_linear * cu + p.eq_quadratic * (cu * cu) - p.eq_speed * uu));
                }
            }
        } else {
            // Wet only through inflow: the mean pigment of the 3 x 3 block.
            rho = 0.0f;
            float sum[3] = {c[0], c[1], c[2]};
            for (int slot = 0; slot < 3; ++slot)
                for (int jj = j - 1; jj <= j + 1; ++jj) {
                    if (slot == 1 && jj == j) continue;
                    float q[3];
                    pigment_at(w, slot, jj, q);
                    for (int k = 0; k < 3; ++k) sum[k] += q[k];
                }
            for (int k = 0; k < 3; ++k) c[k] = sum[k] * kThird;
        }

        // The paper: grain contrast, absorption and permeability.
        float g[9] = {};
        if (p.paper_permeability > 0.0f || p.absorption > 0.0f || p.granulation > 0.0f) {
            const float own = grain_lut[w.paper[1][j] & 0xFF];
            for (int i = 1; i < Q; ++i) g[i] = std::fabs(own - grain_lut[w.paper[1 + kCy[i]][j - kCx[i]] & 0xFF]);
            if (p.absorption > 0.0f && inflow > kTiny && inflow < p.absorption_limit) {
                const float a = p.absorption_lut[lut_index(inflow)] * p.absorption;
                for (int i = 1; i < Q; ++i) {
                    const float loss = g[i] * g[i] * a;
                    in[i] -= loss;
                    pr[i] -= loss;
                }
            }
            if (p.paper_permeability > 0.0f) {
                const float here = flow_lut[w.flow[1][j] & 0xFF];
                for (int i = 1; i < Q; ++i) {
                    const float t = p.paper_permeability * std::fabs(here - flow_lut[w.flow[1 - kCy[i]][j + kCx[i]] & 0xFF]);
                    in[i] = in[i] * (1.0f - t) + pr[i] * t;
                }
            }
        }
        in[0] = std::min(f[0], r);

        // Pigment: deposit amount, pickup and deposit.
        float deposit_amount = rho * p.fixture;
        if (deposit_amount > kTiny) {
            if (p.pigment_weight < 1.0f)
                deposit_amount = rho < p.pigment_weight ? deposit_amount * p.pigment_weight_lut[lut_index(rho)] : 0.0f;
            if (p.granulation > 0.0f) {
                float gs = 0.0f;
                for (int i = 1; i < Q; ++i) gs += g[i];
                deposit_amount += (Q == 9 ? 0.125f : 0.25f) * rho * gs * p.granulation;
            }
        }
        const uint32_t deposit_rb = v.dep_rb[e];
        float dep[3] = {static_cast<float>(deposit_rb >> 16) * kUnit16, v.dep_g[e],
                        static_cast<float>(deposit_rb & kMax16) * kUnit16};
        bool picked = false;
        if (p.pickup > 0.0f && rho > kTiny) {
            const uint32_t paper_word = v.paper_dye[e];
            float paper[3] = {field10(paper_word, kHighShift), field10(paper_word, kMiddleShift), field10(paper_word, 0)};
            if (paper[0] > 0.0f || paper[1] > 0.0f || paper[2] > 0.0f || dep[0] > 0.0f || dep[1] > 0.0f || dep[2] > 0.0f) {
                const float amount = rho * p.pickup_lut[nidx] * p.pickup;
                if (amount > 0.0f) {
                    for (int k = 0; k < 3; ++k) {
                        c[k] = c[k] + amount * paper[k] + amount * dep[k];
                        paper[k] = paper[k] - amount * paper[k];
                        dep[k] = dep[k] - amount * dep[k];
                    }
                    v.paper_dye[e] = pack_word10(paper[0], paper[1], paper[2]);
                    picked = true;
                }
            }
        }
        if ((c[0] > kTiny || c[1] > kTiny || c[2] > kTiny) && deposit_amount > kTiny) {
            for (int k = 0; k < 3; ++k) {
                dep[k] = dep[k] + deposit_amount * c[k];
                c[k] = c[k] - deposit_amount * c[k];
            }
            picked = true;
        }
        if (picked) {
            v.dep_rb[e] = pack_word16(dep[0], dep[2]);
            v.dep_g[e] = dep[1];
        }

        // Collision and store.
        const float omega = p.relaxation;
        float out[9];
        for (int i = 0; i < Q; ++i) out[i] = (in[i] - kTiny) - omega * (in[i] - feq[i]);
        if (Q == 9) {
            v.dst_water[0][e] = pack_word10(out[0], out[2], out[4]);
            v.dst_water[1][e] = pack_word10(out[1], out[3], out[5]);
            v.dst_water[2][e] = pack_word10(out[6], out[7], out[8]);
        } else {
            v.dst_water[0][e] = pack_word10(out[0], out[2], out[4]);
            v.dst_water[1][e] = pack10(out[1]) << kHighShift | pack10(out[3]) << kMiddleShift;
        }
        v.dst_rb[e] = pack_word16(c[0], c[2]);
        v.dst_g[e] = c[1];
        span.add(x);
    }
}

// Every processed row of the batch in one parallel region; the largest water from per-thread
// maxima.
float wc_rows(const WCStepParams& p, WCTileView* views, int count) {
    int rows = 0;
    int starts[kMaxBatchTiles + 1];
    for (int t = 0; t < count; ++t) {
        starts[t] = rows;
        rows += std::max(0, views[t].row_last - views[t].row_first + 1);
    }
    starts[count] = rows;
    float max_water = -1.0f;
    // A few rows are done before the workers would have woken up.
#pragma omp parallel for schedule(dynamic) reduction(max : max_water) if (rows >= kParallelRows)
    for (int job = 0; job < rows; ++job) {
        int t = 0;
        while (starts[t + 1] <= job) ++t;
        const int y = views[t].row_first + (job - starts[t]);
        if (p.d2q9)
            wc_row<9>(p, views[t], y, max_water);
        else
            wc_row<5>(p, views[t], y, max_water);
    }
    return max_water;
}

}  // namespace
