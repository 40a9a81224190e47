#pragma once
// What the row pass of a lattice watercolour step reads and writes: the step's values copied
// from the engine, and one view per locked tile of the batch.
#include <cstdint>

#include "wet/lattice_data.h"

// The most tiles one parallel region of a step takes: a 10 x 10-tile canvas in one region, so
// that a thread the system sets aside for a while holds up few region ends.
inline constexpr int kMaxBatchTiles = 128;

struct WCStepParams {
    bool d2q9 = true;
    bool restrict_spans = false;
    const WetSpan* global_src = nullptr;
    int canvas_rows = 0;
    const float* weights = nullptr;
    float eq_linear = 3.0f, eq_quadratic = 4.5f, eq_speed = 1.5f;
    float wind_strength = 0.0f;
    float wind_factor[8] = {};
    float relaxation = 0.25f, evaporation = 0.0f, absorption = 0.0f, absorption_limit = 0.25f;
    float paper_permeability = 0.0f, granulation = 0.0f, fixture = 0.0f, pigment_weight = 1.0f, pickup = 0.0f;
    const float* grain_lut = nullptr;
    const float* flow_lut = nullptr;
    const float* viscosity_lut = nullptr;
    const float* absorption_lut = nullptr;
    const float* pigment_weight_lut = nullptr;
    const float* pickup_lut = nullptr;
};

// One tile of a step. Tile positions are (dy + 1) x 3 + (dx + 1) for the eight neighbours and the
// tile itself (4); a neighbour beyond the canvas reads the zero tile for water and pigment and
// the tile's own grain.
struct WCTileView {
    const uint32_t* water[9][3] = {};
    const uint32_t* rb[9] = {};
    const float* g[9] = {};
    const uint32_t* paper[9] = {};
    const uint32_t* flow[9] = {};
    uint32_t* dst_water[3] = {};
    uint32_t* dst_rb = nullptr;
    float* dst_g = nullptr;
    uint32_t* sus_dye = nullptr;
    uint32_t* paper_dye = nullptr;
    uint32_t* dep_rb = nullptr;
    float* dep_g = nullptr;
    float* sus_water = nullptr;
    int tile_top = 0, tile_left = 0;
    // The processed range in tile coordinates, inclusive; empty when first > last.
    int row_first = 0, row_last = -1, col_first = 0, col_last = -1;
    WetSpan spans[kTileSide];
};

// The row pass over a batch of tiles; returns the step's largest water (-1 when none).
using WCRowsProc = float (*)(const WCStepParams& p, WCTileView* views, int count);
float wc_rows_scalar(const WCStepParams& p, WCTileView* views, int count);
float wc_rows_avx2(const WCStepParams& p, WCTileView* views, int count);
float wc_rows_avx512(const WCStepParams& p, WCTileView* views, int count);

// The twins used by the steps and the render: the widest the processor has (AVX-512, then AVX2;
// the render has no AVX-512 twin and takes its AVX2 one there), chosen once; tests pin any.
enum class LatticeKernel : uint8_t { Automatic, Scalar, Avx2, Avx512 };
void set_lattice_kernel(LatticeKernel k);
WCRowsProc lattice_rows_proc();
