#pragma once
// Dab compositing (span) procedures: each composites one span of one dab into the pixels of
// one tile row. The tile procedure builds one message per run of covered pixels and calls the
// procedure chosen for the brush method with the engine's state record.
//
// Pixel words: blue 0-7, green 8-15, red 16-23, top byte 24-31. On a layer the top byte is the
// transparency (0 opaque) and the colour is stored un-flattened; on the canvas it is the
// selection value, which painting leaves alone.
#include <cstdint>

#include "core/brush_state.h"

struct VectorBrushMessage {
  uint16_t mode = 0;         // bits 0-3: mask mode 1, 2 or 3; 15 grain, 14 clone, 13 wet
  int16_t count = 0;         // pixels in the span, at most one tile row
  uint32_t* dst = nullptr;   // destination word of the first pixel (a byte for mask targets)
  uint8_t* coverage = nullptr;
  uint8_t* grain = nullptr;
  uint32_t* clone = nullptr;
  uint32_t* depth = nullptr;
  uint32_t* aux = nullptr;
  uint32_t* mask = nullptr;  // selection row; its top bytes are the mask values
  int16_t x = 0;
  int16_t y = 0;
};

enum MaskMode : uint16_t { MASK_NONE = 1, MASK_NORMAL = 2, MASK_INVERTED = 3 };

using VectorProc = void (*)(VectorBrushMessage* message, BrushStateRec* state);

// The un-flattening table: row m, column x is the channel x of a flattened pixel with the
// transparency m pulled back out, ((x - m) * floor(8355840 / (255 - m)) + 16384) >> 15; rows 0
// and 255 are the identity. Shared with the brush objects' colour mixing.
extern int32_t mRecipArrayData[256][256];
// 65,536 floats uniform in -0.5 to 0.5 from the shared minimal-standard generator.
extern float g_rand[65536];
// Builds both tables and the engine's random tables once; later calls do nothing.
void InitVectorProcTables();

// The processor options: the SSE2 twins replace their procedures while g_BrushEngine_SSE is on.
extern bool g_BrushEngine_MMX;
extern bool g_BrushEngine_SSE;
void SelectBrushEngineProcessorOptions(bool mmx, bool sse2);
// The twin of a procedure while the SSE2 option is on, else the procedure itself.
VectorProc XLatVectorProc(VectorProc proc);

// Transparency-aware helpers of the twins' tails. trans_mask_load flattens a pixel over white
// and derives the new transparency from s8 (false, outputs untouched, when s8 is 0);
// trans_mask_store un-flattens by division with the table's results.
bool trans_mask_load(uint32_t pixel, int s8, int& T, int& R, int& G, int& B);
void trans_mask_store(uint32_t* out, int T, int R, int G, int B);

// The cover blend of four pixels with the rounding term 16384, lane by lane.
void pen_opacity_sse2_no_noise(const int C_red[4], const int C_green[4], const int C_blue[4], int red[4],
                               int green[4], int blue[4], const int k[4]);

// One list of the procedures of this module; each twin is named after its procedure.
#define VECTOR_PROCS(X)         \
  X(vector_nop)                 \
  X(flat_overwrite)             \
  X(clone_flat_overwrite)       \
  X(pen_opacity)                \
  X(clone_pen_opacity)          \
  X(pen_eraser)                 \
  X(grain_flat_opacity)         \
  X(grain_pen_opacity)          \
  X(grain_clone_opacity)        \
  X(pen_subtractive)            \
  X(grain_pen_subtractive)      \
  X(grain_threshold_subtractive) \
  X(pen_remove_density)         \
  X(pen_increase_density)       \
  X(grain_threshold_overwrite)  \
  X(grain_bandpass_opacity)     \
  X(grain_clone_bandpass_opacity) \
  X(grain_bandpass_subtractive) \
  X(bandpass_subtractive)       \
  X(mask_colorize)              \
  X(grain_colorize)             \
  X(pen_alpha_blend)            \
  X(grain_digital_wet_subtractive) \
  X(digital_wet_diffuse_subtractive) \
  X(digital_wet_remove_density) \
  X(grain_marker_opacity)       \
  X(vp_pen)                     \
  X(vp_pen_limit)               \
  X(vp_pen_grain)               \
  X(vp_clone)                   \
  X(vp_weaving)                 \
  X(vp_vector)                  \
  X(pen_opacity_SSE)            \
  X(clone_pen_opacity_SSE)      \
  X(grain_pen_opacity_SSE)      \
  X(grain_clone_opacity_SSE)    \
  X(grain_bandpass_opacity_SSE) \
  X(grain_clone_bandpass_opacity_SSE)

// The one-byte twins of the colour procedures for channel, layer-mask and selection targets:
// `dst` addresses the target byte of the span's first pixel, the next pixel's byte lying
// `mask_param` bytes further. The brush value is the low byte of the current colour.
#define MASK_VECTOR_PROCS(X)             \
  X(flat_mask_overwrite)                 \
  X(pen_mask)                            \
  X(mask_eraser)                         \
  X(grain_pen_opacity_mask)              \
  X(grain_bandpass_opacity_mask)         \
  X(pen_subtractive_mask)                \
  X(grain_pen_subtractive_mask)          \
  X(grain_bandpass_subtractive_mask)     \
  X(bandpass_subtractive_mask)           \
  X(grain_threshold_overwrite_mask)      \
  X(grain_threshold_subtractive_mask)    \
  X(pen_zbuf_mask)

// The "over" step of the alpha blend for one pixel: strength a, the paint's channel fractions,
// and the pixel's opacity E and channel fractions, replaced by the result.
void alpha_blend(float a, float CR, float CG, float CB, float& E, float& R, float& G, float& B);

#define DECLARE_VECTOR_PROC(name) void name(VectorBrushMessage* message, BrushStateRec* state);
VECTOR_PROCS(DECLARE_VECTOR_PROC)
MASK_VECTOR_PROCS(DECLARE_VECTOR_PROC)
#undef DECLARE_VECTOR_PROC
