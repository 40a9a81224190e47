#pragma once
// Span procedures that the media modules (eraser, watercolour, digital wet, impasto depth)
// bring with them. They fill these slots when they start; until then a slot is empty and the
// methods that need it run their stores and tile procedures but lay nothing.
#include "engine/vector_procs.h"

#define MEDIA_SPAN_PROCS(X)              \
  X(pen_eraser)                          \
  X(mask_eraser)                         \
  X(vp_pen)                              \
  X(vp_pen_limit)                        \
  X(vp_vector)                           \
  X(vp_pen_grain)                        \
  X(vp_clone)                            \
  X(vp_weaving)                          \
  X(grain_wet_subtractive)               \
  X(wet_remove_density)                  \
  X(wet_subtractive)                     \
  X(wet_LBM_buildup)                     \
  X(wet_LBM_cover)                       \
  X(wet_LBM_replace)                     \
  X(wet_LBM_add_dried_buildup)           \
  X(wet_LBM_add_dried_cover)             \
  X(wet_LBM_oil)                         \
  X(grain_digital_wet_subtractive)       \
  X(digital_wet_remove_density)          \
  X(digital_wet_diffuse_subtractive)     \
  X(grain_marker_opacity)

struct MediaSpanProcs {
#define MEDIA_SPAN_MEMBER(name) VectorProc name = nullptr;
  MEDIA_SPAN_PROCS(MEDIA_SPAN_MEMBER)
#undef MEDIA_SPAN_MEMBER
};
extern MediaSpanProcs media_span_procs;

// The procedure of a slot, as the method's choice installs it: its SSE twin when that option
// is on, and vector_nop while the slot is empty.
inline VectorProc installed_media_proc(VectorProc slot) { return slot ? XLatVectorProc(slot) : vector_nop; }
