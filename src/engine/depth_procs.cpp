// Impasto depth procedures: one span of the depth raster per call. Each raises (or, with the dig
// flag, digs) the depth under the dab by the coverage and the brush's depth, shared out by the
// paper grain, the clone source's luminance or saturation, or levels it towards the flat depth;
// the well procedure pulls it towards the depth the brush carries. The low 16 bits of a depth
// word are the depth; the high 16 belong to the raster and are kept.
#include "core/color_math.h"
#include "engine/dab_store.h"
#include "vector_common.h"

using namespace vp;

namespace {

constexpr int kFlatDepth = 32768;
constexpr int kMaxDepth = 65535;
constexpr uint8_t kInvertSource = 4;  // depth flags: the grain, luminance or saturation inverted
constexpr uint8_t kDig = 8;           // depth flags: subtract instead of raising

int depth_of(uint32_t word) { return static_cast<int>(word & 0xFFFF); }
uint32_t with_depth(uint32_t word, int64_t d) {
  return (word & 0xFFFF0000u) | static_cast<uint32_t>(std::clamp<int64_t>(d, 0, kMaxDepth));
}

// The 16-bit weight of a covered pixel in its mask mode.
uint32_t depth_weight(const VectorBrushMessage* m, int i, int mode) {
  const uint32_t c = m->coverage[i], M = static_cast<uint32_t>(top(m->mask[i]));
  if (mode == MASK_NONE) return c * 257u;
  if (mode == MASK_NORMAL) return (M * 257u * c + 128) >> 8;
  return ((kMaxDepth - M * 257u) * c + 128) >> 8;
}

// The depth moved towards the average depth under the dab, when the brush smooths.
int smoothed(const BrushStateRec* st, int d, uint32_t W) {
  if (st->smoothing <= 0) return d;
  const int64_t towards = (static_cast<int64_t>(W) * (z_average - d)) >> 16;
  return d + static_cast<int>((towards * st->smoothing_8_8) >> 8);
}

int64_t raised(const BrushStateRec* st, int d, int64_t raise) {
  return (st->z_drawing_mask & kDig) ? d - raise : d + raise;
}

// Walks the covered pixels of a depth span: change(d after smoothing, weight, i) gives the new
// depth.
template <typename Change>
void depth_span(VectorBrushMessage* m, const BrushStateRec* st, Change change) {
  const int mode = span_mode(m);
  if (!mode || !m->depth) return;
  for (int i = 0; i < m->count; ++i) {
    if (m->coverage[i] == 0) continue;
    const uint32_t W = depth_weight(m, i, mode);
    const int d = smoothed(st, depth_of(m->depth[i]), W);
    m->depth[i] = with_depth(m->depth[i], change(d, W, i));
  }
}

int64_t scaled_depth(const BrushStateRec* st, uint32_t W) { return (static_cast<int64_t>(W) * st->depth_8_8) >> 8; }

}  // namespace

void vp_pen(VectorBrushMessage* m, BrushStateRec* st) {
  depth_span(m, st, [&](int d, uint32_t W, int) { return raised(st, d, scaled_depth(st, W) >> 7); });
}

void vp_pen_limit(VectorBrushMessage* m, BrushStateRec* st) {
  depth_span(m, st, [&](int d, uint32_t W, int) -> int64_t {
    const int64_t R = scaled_depth(st, W) >> 7;
    return d <= kFlatDepth ? std::min<int64_t>(d + R, kFlatDepth) : std::max<int64_t>(d - R, kFlatDepth);
  });
}

void vp_pen_grain(VectorBrushMessage* m, BrushStateRec* st) {
  const bool invert = (st->z_drawing_mask & kInvertSource) != 0;
  depth_span(m, st, [&](int d, uint32_t W, int i) {
    const int g = invert ? 255 - m->grain[i] : m->grain[i];
    return raised(st, d, (g * scaled_depth(st, W)) >> 15);
  });
}

void vp_clone(VectorBrushMessage* m, BrushStateRec* st) {
  const bool invert = (st->z_drawing_mask & kInvertSource) != 0;
  depth_span(m, st, [&](int d, uint32_t W, int i) {
    const uint32_t s = m->clone[i];
    const int64_t L = red(s) * 77 + green(s) * 152 + blue(s) * 28;
    const int64_t S = invert ? (kMaxDepth - L) >> 4 : L >> 4;
    return raised(st, d, (S * scaled_depth(st, W)) >> 19);
  });
}

void vp_weaving(VectorBrushMessage* m, BrushStateRec* st) {
  const bool invert = (st->z_drawing_mask & kInvertSource) != 0;
  depth_span(m, st, [&](int d, uint32_t W, int i) {
    const int saturation = static_cast<int>((rgb2hsv(m->clone[i]) >> 16) & 255);
    const int64_t share = invert ? 255 - saturation : saturation;
    return raised(st, d, (share * scaled_depth(st, W)) >> 12);
  });
}

void vp_vector(VectorBrushMessage* m, BrushStateRec*) {
  const int mode = span_mode(m);
  if (!mode || !m->depth || !m->clone) return;
  for (int i = 0; i < m->count; ++i) {
    if (m->coverage[i] == 0) continue;
    const int64_t W = depth_weight(m, i, mode), well = depth_of(m->clone[i]), d = depth_of(m->depth[i]);
    m->depth[i] = with_depth(m->depth[i], (W * well + (kMaxDepth - W) * d) >> 16);
  }
}
