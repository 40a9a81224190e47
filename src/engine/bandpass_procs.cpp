// Band-pass procedures: the paper grain cuts into the dab instead of weakening it evenly. The
// coverage, scaled by the grain setting (and the mask), gives a level L; a pixel takes paint only
// where L rises above its grain byte / 8, and the strength climbs to full over the next 32 levels.
// The cover forms lay the paint with the cover blend, the build-up forms add it as absorption.
#include "cover_weights.h"

using namespace vp;

namespace {

auto constant_rounding = [] { return 16384; };
auto keep_top = [](int, int old) { return old; };

// The weight product p = a x opacity257 of a pixel, or -1 where it takes no paint. `grain`
// false: the cut is 0 (the coverage alone is cut).
int bandpass_product(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode, bool canvas, bool grain) {
  const uint32_t c = m->coverage[i];
  const uint32_t level = mode == MASK_NONE
                             ? (c * st->grain_u16) >> 16
                             : (c * st->grain_m257 * static_cast<uint32_t>(mask_weight(m, i, mode, canvas))) >> 16;
  const int a = bandpass_amount(level, grain ? m->grain[i] >> 3 : 0u);
  return a < 0 ? -1 : a * st->opacity_m257;
}

PixelWeight bandpass_weight(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode, bool canvas) {
  const int p = bandpass_product(m, st, i, mode, canvas, true);
  if (p < 0) return {0, 0, true};
  return {p >> 1, p >> 8, false};
}

void bandpass_cover(VectorBrushMessage* m, BrushStateRec* st, Unflatten how) {
  const int mode = span_mode(m);
  if (!mode) return;
  const bool canvas = painting_on_canvas();
  const uint32_t paint = st->cur_color;
  cover_span(
      m, cover_form(st, mode, canvas), [&](int i) { return bandpass_weight(m, st, i, mode, canvas); },
      [&](int) { return paint; }, keep_top, constant_rounding, how);
}

// `single`: the source scaling in single precision (the twins' blocks).
void bandpass_clone_cover(VectorBrushMessage* m, BrushStateRec* st, Unflatten how, bool single) {
  const int mode = span_mode(m);
  if (!mode) return;
  const bool canvas = painting_on_canvas();
  const CloneFlags flags = clone_flags_now();
  const Form form = flags.copy ? Form::Plain : cover_form(st, mode, canvas);
  auto weight = [&](int i) {
    PixelWeight w = bandpass_weight(m, st, i, mode, canvas);
    if (w.skip || !flags.obey) return w;
    const int S = top(m->clone[i]);
    return single ? scale_by_source_single(w, S) : scale_by_source(w, S);
  };
  cover_span(m, form, weight, [&](int i) { return m->clone[i]; }, CloneTop{m, flags.copy}, constant_rounding, how);
}

// The part of a message from pixel `from`, `count` pixels long.
VectorBrushMessage part_of(const VectorBrushMessage* m, int from, int count) {
  VectorBrushMessage p = *m;
  p.count = static_cast<int16_t>(count);
  p.dst += from;
  p.coverage += from;
  if (p.grain) p.grain += from;
  if (p.clone) p.clone += from;
  if (p.mask) p.mask += from;
  if (p.aux) p.aux += from;
  if (p.depth) p.depth += from;
  p.x = static_cast<int16_t>(p.x + from);
  return p;
}

// The twins: nothing at all when a scale is 0; the blocks of four un-flatten (and scale by the
// source) in single precision, the last zero to three pixels as the scalar procedure does.
template <typename Cover>
void bandpass_twin(VectorBrushMessage* m, BrushStateRec* st, Cover cover) {
  if (st->grain_u16 == 0 || st->grain_m257 == 0 || st->opacity_m257 == 0 || m->count <= 0) return;
  const int blocks = m->count & ~3;
  VectorBrushMessage head = part_of(m, 0, blocks), tail = part_of(m, blocks, m->count - blocks);
  if (blocks > 0) cover(&head, Unflatten::Single, true);
  if (tail.count > 0) cover(&tail, Unflatten::Table, false);
}

struct DensityStrength {
  uint32_t s16;
  int s8;
  bool skip;
};

// The build-up forms: the band-pass product as the density blend's strength.
void bandpass_buildup(VectorBrushMessage* m, BrushStateRec* st, bool grain) {
  const int mode = span_mode(m);
  if (!mode || !st->absorption_table || !st->density_table) return;
  const bool canvas = painting_on_canvas();
  const DensityTables t{st->absorption_table, st->density_table};
  const uint32_t brush = st->cur_color;
  const Form form = cover_form(st, mode, canvas);
  auto blend = [&](int T, int R, int G, int B, uint32_t s16) {
    return pack(T, density_blend(t, red(brush), R, s16), density_blend(t, green(brush), G, s16),
                density_blend(t, blue(brush), B, s16));
  };
  for (int i = 0; i < m->count; ++i) {
    if (m->coverage[i] == 0) continue;
    const int p = bandpass_product(m, st, i, mode, canvas, grain);
    if (p < 0) continue;
    const uint32_t P = m->dst[i];
    if (form == Form::Plain) {
      m->dst[i] = blend(top(P), red(P), green(P), blue(P), static_cast<uint32_t>(p));
      continue;
    }
    int T, R, G, B;
    if (!trans_mask_load(P, p >> 8, T, R, G, B)) continue;
    const uint32_t mixed = blend(0, R, G, B, static_cast<uint32_t>(p));
    m->dst[i] = unflatten_table(T, red(mixed), green(mixed), blue(mixed));
  }
}

}  // namespace

void grain_bandpass_opacity(VectorBrushMessage* m, BrushStateRec* st) { bandpass_cover(m, st, Unflatten::Table); }

void grain_clone_bandpass_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  bandpass_clone_cover(m, st, Unflatten::Table, false);
}

void grain_bandpass_opacity_SSE(VectorBrushMessage* m, BrushStateRec* st) {
  bandpass_twin(m, st, [&](VectorBrushMessage* part, Unflatten how, bool) { bandpass_cover(part, st, how); });
}

void grain_clone_bandpass_opacity_SSE(VectorBrushMessage* m, BrushStateRec* st) {
  bandpass_twin(m, st, [&](VectorBrushMessage* part, Unflatten how, bool single) {
    bandpass_clone_cover(part, st, how, single);
  });
}

void grain_bandpass_subtractive(VectorBrushMessage* m, BrushStateRec* st) { bandpass_buildup(m, st, true); }

void bandpass_subtractive(VectorBrushMessage* m, BrushStateRec* st) { bandpass_buildup(m, st, false); }
