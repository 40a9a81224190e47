#pragma once
// Sampling of tiles through the view transform: bilinear samplers (integer and single-precision
// forms), the clipping of one window row against a tile, and the area-averaged tiles used at
// 50 % zoom and below.
#include <cstdint>

class ITileControl;

uint32_t bilinear(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11);
uint32_t bilinear_sse(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11);
uint32_t bilinear_alpha(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11);
uint32_t bilinear_alpha_sse(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11);
// Four normals as x, y pairs of P00, P10, P01, P11; writes x, y.
void bilinear_normal(int fx, int fy, const int32_t normals[8], int16_t out[2]);

// Four-wide batch kernels over gathered samples (n entries; the last one to three are done as
// the single samplers would). The _sse forms work on four pixels per step in vector registers;
// the _plain forms do the same arithmetic one pixel at a time and give the same pixels.
void bilinear_batch_plain(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                          const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n);
void bilinear_alpha_batch_plain(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                                const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n);
void bilinear_batch_sse(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                        const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n);
void bilinear_alpha_batch_sse(const uint8_t* wx, const uint8_t* wy, const uint32_t* p1, const uint32_t* p2,
                              const uint32_t* p3, const uint32_t* p4, uint32_t* out, int n);

// Clips a run of destination pixels first..end-1, whose k-th pixel samples (x0 + k a, y0 + k b),
// against [xmin, xmax) x [ymin, ymax). Outputs stay (first, 0, x0, y0) when nothing is inside,
// and `kind` is then not written.
void DetermineRotatedPixelExtents(int first, int end, int32_t x0, int32_t y0, int32_t a, int32_t b, int32_t ymin,
                                  int32_t xmin, int32_t ymax, int32_t xmax, int* out_first, int16_t* out_count,
                                  int32_t* out_x, int32_t* out_y, int16_t* kind);

namespace CBufferGuard {
enum GuardXY : int { kTile = 0, kRight = 1, kLower = 2, kLowerRight = 3 };
}

extern const int16_t zoomVals[17];
extern const uint8_t cache_from_zoom_lookup[17];

// The pixels to sample from: the tile itself above 50 %, else its reduction (cached in the
// slot when the factor is at or above sZoomFactorCached). A layer-mask pointer, when given, is
// replaced by its reduction.
const uint32_t* adjust_tb(const uint32_t* tile, const uint8_t*& mask, int32_t zoom, int16_t rowLength,
                          bool isCanvas, CBufferGuard::GuardXY guard, ITileControl* slot);
// Rescales the sampling parameters for the reduced tile; `zoom` becomes the inverse scale.
void adjust_tb_params(int32_t& zoom, int16_t& rowLength, int32_t& a, int32_t& b, int32_t& c, int32_t& d,
                      int32_t& x, int32_t& y, int32_t& ymin, int32_t& xmin, int32_t& ymax, int32_t& xmax);

// The reduction factor of a zoom (1: the tile is sampled as it is).
int reduction_factor(int32_t zoom);
// The start of a run over a reduced tile, from the unreduced start (x0, y0) of window pixel
// (h, v) and the unreduced steps: reduced about the window pixel nearest the tile's origin and
// stepped from there, so it is the same function of the window pixel whichever pixel a run
// starts at (reducing each run's own start would round differently from run to run).
void reduced_start(int f, int h, int v, int32_t x0, int32_t y0, const int32_t unreduced[4], const int32_t reduced[4],
                   int32_t* x, int32_t* y);

// Reductions by g x g blocks (exposed for tests).
void reduce_canvas_tile(const uint32_t* src, int srcRow, uint32_t* dst, int outSide, int g);
void reduce_layer_tile(const uint32_t* src, int srcRow, uint32_t* dst, int outSide, int g);
void reduce_mask_tile(const uint8_t* src, int srcRowBytes, uint8_t* dst, int dstRowBytes, int outSide, int f);
