// Flat and pen cover procedures: each channel moves from its old value towards the paint by the
// dab's weight. The clone forms take the paint per pixel from the clone row and apply the
// brush's clone flags.
#include <omp.h>

#include "engine/random_data.h"
#include "cover_weights.h"

using namespace vp;

namespace {

auto constant_rounding = [] { return 16384; };

auto keep_top = [](int, int old) { return old; };

}  // namespace

void flat_overwrite(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  uint32_t paint = st->cur_color;
  int o16 = st->opacity_u16, o257 = st->opacity_m257;
  auto weight = [&](int i) -> PixelWeight {
    if (mode == MASK_NONE) return {o16 >> 1, o16 >> 8, false};
    int v = o257 * mask_weight(m, i, mode, canvas);
    return {v >> 1, v >> 8, false};
  };
  cover_span(m, cover_form(st, mode, canvas), weight, [&](int) { return paint; }, keep_top, constant_rounding);
}

void clone_flat_overwrite(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  const CloneFlags flags = clone_flags_now();
  const bool obey = flags.obey, copy = flags.copy;
  int o16 = st->opacity_u16, o16447 = st->opacity_m16447;
  Form form = cover_form(st, mode, canvas);
  if (mode == MASK_NONE && copy) form = Form::Plain;
  auto weight = [&](int i) -> PixelWeight {
    bool skip = obey && top(m->clone[i]) >= 128;
    if (mode == MASK_NONE) return {o16 >> 1, o16 >> 8, skip};
    int u = o16447 * mask_weight(m, i, mode, canvas) + 64;
    return {u >> 7, u >> 14, skip};
  };
  cover_span(m, form, weight, [&](int i) { return m->clone[i]; }, CloneTop{m, copy}, constant_rounding);
}

void pen_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  uint32_t paint = st->cur_color;
  int thread = omp_get_thread_num();
  BERandomDataQuick noise;
  beRandomHelper->init_airrand_quick(thread, noise);
  cover_span(
      m, cover_form(st, mode, canvas), [&](int i) { return pen_weight(m, st, i, mode, canvas); },
      [&](int) { return paint; }, keep_top, [&] { return noise.Get(); });
  beRandomHelper->end_airrand_quick(thread, noise);
}

// Erasing on the canvas, or on a layer that keeps its transparency: the pen's weight towards the
// paper colour, the top byte (selection or transparency) left as it is.
void pen_eraser(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  if (!mode) return;
  const bool canvas = painting_on_canvas();
  const uint32_t paper = st->paper_color & 0x00FFFFFFu;
  cover_span(
      m, Form::Plain, [&](int i) { return pen_weight(m, st, i, mode, canvas); }, [&](int) { return paper; }, keep_top,
      constant_rounding);
}

void clone_pen_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  const CloneFlags flags = clone_flags_now();
  const bool obey = flags.obey, copy = flags.copy;
  Form form = copy ? Form::Plain : cover_form(st, mode, canvas);
  auto weight = [&](int i) {
    PixelWeight w = pen_weight(m, st, i, mode, canvas);
    return obey ? scale_by_source(w, top(m->clone[i])) : w;
  };
  cover_span(m, form, weight, [&](int i) { return m->clone[i]; }, CloneTop{m, copy}, constant_rounding);
}
