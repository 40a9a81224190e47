#pragma once
// The watercolour render of one run of pixels: a scalar form and an AVX2 twin, chosen with the
// flow's twin (set_lattice_kernel); both give the same pixels.
#include <cstdint>

// The databases one tile's pixels are rendered from, and the layer's pixels they go into.
struct WCPixelInputs {
    const uint32_t* paper;
    const uint32_t* fresh_dye;
    const float* fresh_water;
    const uint32_t* sus_rb;
    const float* sus_g;
    const uint32_t* dep_rb;
    const float* dep_g;
    const uint32_t* rest;
    uint32_t* out;
};

// Renders `count` pixels from element e; `dtab` is the density table widened to 32 bits.
using WCRenderRow = void (*)(const WCPixelInputs& in, int e, int count, bool dry, const int32_t* dtab);
void wc_render_row_scalar(const WCPixelInputs& in, int e, int count, bool dry, const int32_t* dtab);
void wc_render_row_avx2(const WCPixelInputs& in, int e, int count, bool dry, const int32_t* dtab);

// The twin in use.
WCRenderRow lattice_render_row_proc();
