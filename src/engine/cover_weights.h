#pragma once
// Weights of the pen and grain covers, shared by the scalar procedures and their twins.
#include "vector_common.h"

namespace vp {

// Transparency-aware on a layer when the flag is set, and in mode 1 on the canvas as well.
inline Form cover_form(const BrushStateRec* st, int mode, bool canvas) {
  return st->alter_transparency && (mode == MASK_NONE || !canvas) ? Form::TransparencyAware : Form::Plain;
}

inline PixelWeight pen_weight(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode, bool canvas) {
  int c = m->coverage[i];
  if (mode == MASK_NONE) {
    int u = st->opacity_m16447 * c + 64;
    return {u >> 7, u >> 14, false};
  }
  int u = st->opacity_m516 * c * mask_weight(m, i, mode, canvas) + 512;
  return {u >> 10, u >> 17, false};
}

inline PixelWeight grain_pen_weight(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode,
                                    bool canvas) {
  uint32_t c = m->coverage[i];
  uint32_t G = grain_factor(st->grain, m->grain[i]);
  int k;
  if (mode == MASK_NONE) {
    k = static_cast<int>((c * st->opacity_m516 * G + 512) >> 10);
  } else {
    uint32_t X = c * st->opacity_m257 * G * static_cast<uint32_t>(mask_weight(m, i, mode, canvas));
    k = static_cast<int>(X >> 17);
  }
  return {k, k >> 7, false};
}

inline PixelWeight grain_flat_weight(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode,
                                     bool canvas) {
  uint32_t g = m->grain[i];
  int k;
  if (mode == MASK_NONE)
    k = static_cast<int>((g * st->opacity_m16447 + 64) >> 7);
  else
    k = static_cast<int>((st->opacity_m516 * g * static_cast<uint32_t>(mask_weight(m, i, mode, canvas)) + 512) >> 10);
  return {k, k >> 7, false};
}

struct CloneFlags {
  bool obey;
  bool copy;
};
inline CloneFlags clone_flags_now() {
  uint8_t f = current_clone_flags();
  return {(f & kCloneObeySourceSelection) != 0, (f & kCloneCopySourceSelection) != 0};
}

// Top byte of the clone forms' plain form: min(destination, source) with
// "CloneCopySourceSelection", else the destination's.
struct CloneTop {
  const VectorBrushMessage* m;
  bool copy;
  int operator()(int i, int old) const { return copy ? std::min(old, top(m->clone[i])) : old; }
};

}  // namespace vp
