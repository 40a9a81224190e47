// Grain cover procedures: the paper's grain under each pixel scales how strongly the paint
// covers it. The grain factor turns the grain byte and the brush's grain setting into a
// weight; the flat form uses the raw grain byte instead and ignores the setting.
#include "cover_weights.h"

using namespace vp;

namespace {
auto constant_rounding = [] { return 16384; };
auto keep_top = [](int, int old) { return old; };
}  // namespace

void grain_flat_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  uint32_t paint = st->cur_color;
  cover_span(
      m, cover_form(st, mode, canvas), [&](int i) { return grain_flat_weight(m, st, i, mode, canvas); },
      [&](int) { return paint; }, keep_top, constant_rounding);
}

void grain_pen_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  uint32_t paint = st->cur_color;
  cover_span(
      m, cover_form(st, mode, canvas), [&](int i) { return grain_pen_weight(m, st, i, mode, canvas); },
      [&](int) { return paint; }, keep_top, constant_rounding);
}

void grain_clone_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  CloneFlags flags = clone_flags_now();
  Form form = flags.copy ? Form::Plain : cover_form(st, mode, canvas);
  auto weight = [&](int i) {
    PixelWeight w = grain_pen_weight(m, st, i, mode, canvas);
    return flags.obey ? scale_by_source(w, top(m->clone[i])) : w;
  };
  cover_span(m, form, weight, [&](int i) { return m->clone[i]; }, CloneTop{m, flags.copy}, constant_rounding);
}

// Hard-edged grain marks: a pixel takes the flat current colour where its grain byte lies at or
// under a threshold that grows with the coverage (and the mask) and the grain setting, and stays
// as it was elsewhere. The opacity plays no part.
void grain_threshold_overwrite(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  if (!mode) return;
  const bool canvas = painting_on_canvas();
  const bool opaque = cover_form(st, mode, canvas) == Form::TransparencyAware;
  const uint32_t colour = st->cur_color & 0x00FFFFFFu;
  for (int i = 0; i < m->count; ++i) {
    const uint32_t c = m->coverage[i];
    if (c == 0) continue;
    uint32_t threshold;
    if (mode == MASK_NONE) {
      threshold = (c * st->grain_u16) >> 13;
    } else {
      const auto v = static_cast<uint32_t>(mask_weight(m, i, mode, canvas));
      if (v == 0) continue;
      threshold = (c * st->grain_m257 * v) >> 13;
    }
    if (m->grain[i] > threshold) continue;
    m->dst[i] = opaque ? colour : (m->dst[i] & 0xFF000000u) | colour;
  }
}
