#pragma once
// Depth combine methods and impasto shading of colour rows from depth rows, as the flattened
// output uses them. Depth pixels are those of depth.h: coverage in the top byte, height below.
#include <cstdint>

class CEmap;

namespace Morvane {

// Depth combine methods of a layer: its depth ignored, added, subtracted or replacing.
enum DepthCombine : int16_t { kDepthIgnore = 0, kDepthAdd = 1, kDepthSubtract = 2, kDepthReplace = 3 };

// Chooses the calling thread's method for call_depth_combine_proc (add until chosen; codes
// outside 0..3 keep the current choice).
void depth_combine_setup(int16_t method);
int16_t current_depth_combine();

// Shades a colour row in place from its depth row and the depth row above (n pixels): the
// shaded colour is mixed in by each depth pixel's coverage (0 none, 255 all); the top bytes of
// the colours are kept. The alpha form leaves fully transparent colours alone when `skip_clear`.
void apply_impasto(const CEmap* emap, uint32_t* colour, const uint32_t* depth, const uint32_t* above, int n);
void apply_impasto_alpha(const CEmap* emap, uint32_t* colour, const uint32_t* depth, const uint32_t* above, int n,
                         bool skip_clear);

// The surface normal (x, y; 4096 is 1.0) of a height with its left and upper neighbours.
void impasto_normal(const CEmap* emap, int32_t height, int32_t left, int32_t up, int16_t out[2]);
// The shaded colour of one pixel under a normal (top byte 0).
uint32_t impasto_shade(const CEmap* emap, const int16_t normal[2], uint32_t colour);

}  // namespace Morvane
