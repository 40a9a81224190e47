#pragma once
// The application side of the layer combine procedures: an item's compositing attributes handed
// to the raster engine, which chooses the calling thread's span procedure, and the plain over
// procedures with layer and background masking that the brush engine's host table exports.
#include <cstdint>

#include "document/composite_host.h"

class picture;
class shape;

// Chooses the combine procedure and opacity for an item with pixels (every thread's outside a
// parallel region, else the calling thread's). `alpha_aware`: composite with real transparency;
// `no_mask_view`: a mask shown in the item's place is ignored.
void float_combine_setup(picture* item, bool alpha_aware, bool no_mask_view);
// The same for one painted part of a shape, from its opacity and method of that part.
void float_combine_setup_shapes(shape* item, ShapePart part);

// Plain over with the source's transparency, at full opacity (max) or the thread's combine
// opacity; flat ignores the destination's top byte, norm is weighted by it, inv by its inverse.
void fc_max_mask_flat(unsigned* dst, unsigned* src, short count);
void fc_max_mask_norm(unsigned* dst, unsigned* src, short count);
void fc_max_mask_inv(unsigned* dst, unsigned* src, short count);
void fc_opacity_mask_flat(unsigned* dst, unsigned* src, short count);
void fc_opacity_mask_norm(unsigned* dst, unsigned* src, short count);
void fc_opacity_mask_inv(unsigned* dst, unsigned* src, short count);

// A layer mask value m applied to a transparency t: the opacity 255 - t is scaled by m / 255,
// rounded, so that a mask of 255 changes nothing.
inline uint32_t mask_scaled_transparency(uint32_t t, uint32_t m) {
    return 255u - ((m * (255u - t) + 127u) / 255u);
}
// Applies mask values to the top bytes of n pixels; fully transparent pixels stay so.
void apply_layer_mask_row(uint32_t* pixels, const uint8_t* mask, int n);
