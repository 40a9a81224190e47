// Colorize procedures: a gradient map from the background colour (entry 0 of the mask colour
// table) to the current colour (entry 255). The mask colorize picks the entry by the pixel's own
// top byte, the grain colorize by the paper grain byte; the entry is laid with the cover blend.
#include "cover_weights.h"

using namespace vp;

namespace {

auto constant_rounding = [] { return 16384; };
auto keep_top = [](int, int old) { return old; };

const uint32_t* colour_table(const BrushStateRec* st) { return static_cast<const uint32_t*>(st->mask_table); }

// The weight of a covered pixel with the mask value v (already inverted in mode 3).
PixelWeight colorize_weight(const BrushStateRec* st, uint32_t c, int mode, uint32_t v) {
  const int k = mode == MASK_NONE ? static_cast<int>((c * st->opacity_m16447 + 64) >> 7)
                                  : static_cast<int>((c * st->opacity_m516 * v + 512) >> 10);
  return {k, k >> 7, false};
}

}  // namespace

void mask_colorize(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  const uint32_t* table = colour_table(st);
  if (!mode || !table) return;
  // The destination's own top byte is the mask value on any target.
  auto weight = [&](int i) {
    const int T = top(m->dst[i]);
    return colorize_weight(st, m->coverage[i], mode, static_cast<uint32_t>(mode == MASK_INVERTED ? 255 - T : T));
  };
  cover_span(
      m, Form::Plain, weight, [&](int i) { return table[top(m->dst[i])]; }, keep_top, constant_rounding);
}

void grain_colorize(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  const uint32_t* table = colour_table(st);
  if (!mode || !table) return;
  const bool canvas = painting_on_canvas();
  auto weight = [&](int i) {
    const uint32_t v = mode == MASK_NONE ? 0u : static_cast<uint32_t>(mask_weight(m, i, mode, canvas));
    return colorize_weight(st, m->coverage[i], mode, v);
  };
  cover_span(
      m, cover_form(st, mode, canvas), weight, [&](int i) { return table[m->grain[i]]; }, keep_top,
      constant_rounding);
}
