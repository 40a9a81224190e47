// Subtractive (build-up) procedures: each channel becomes an absorption, the brush colour's
// absorption weighted by the dab's strength is added, and the sum is read back through the
// density table. Repeated strokes build towards black and never lighten.
#include "vector_common.h"

using namespace vp;

namespace {

inline uint32_t density_pixel(const DensityTables& t, uint32_t brush, int T, int R, int G, int B, uint32_t s16) {
  return pack(T, density_blend(t, red(brush), R, s16), density_blend(t, green(brush), G, s16),
              density_blend(t, blue(brush), B, s16));
}

// Strength of one pixel: s16 and, for the transparency-aware form, s8.
struct Strength {
  uint32_t s16;
  int s8;
};

// Walks a span with the density blend in the plain or transparency-aware form.
template <typename StrengthFn>
void density_span(VectorBrushMessage* m, const BrushStateRec* st, Form form, StrengthFn strength) {
  if (!st->absorption_table || !st->density_table) return;
  DensityTables t{st->absorption_table, st->density_table};
  uint32_t brush = st->cur_color;
  for (int i = 0; i < m->count; ++i) {
    if (m->coverage[i] == 0) continue;
    Strength s = strength(i);
    uint32_t P = m->dst[i];
    if (form == Form::Plain) {
      m->dst[i] = density_pixel(t, brush, top(P), red(P), green(P), blue(P), s.s16);
      continue;
    }
    int T, R, G, B;
    if (!trans_mask_load(P, s.s8, T, R, G, B)) continue;
    uint32_t mixed = density_pixel(t, brush, 0, R, G, B, s.s16);
    m->dst[i] = unflatten_table(T, red(mixed), green(mixed), blue(mixed));
  }
}

Form subtractive_form(const BrushStateRec* st, int mode, bool canvas) {
  return st->alter_transparency && (mode == MASK_NONE || !canvas) ? Form::TransparencyAware : Form::Plain;
}

uint32_t mask_of(const VectorBrushMessage* m, int i, int mode, bool canvas) {
  return static_cast<uint32_t>(mask_weight(m, i, mode, canvas));
}

}  // namespace

void pen_subtractive(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  density_span(m, st, subtractive_form(st, mode, canvas), [&](int i) -> Strength {
    uint32_t c = m->coverage[i];
    if (mode == MASK_NONE) {
      uint32_t X = c * st->opacity_u16 * 257u;
      return {X >> 16, static_cast<int>(X >> 24)};
    }
    uint32_t X = c * st->opacity_m258 * mask_of(m, i, mode, canvas);
    return {X >> 8, static_cast<int>(X >> 16)};
  });
}

void grain_pen_subtractive(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode) return;
  bool canvas = painting_on_canvas();
  density_span(m, st, subtractive_form(st, mode, canvas), [&](int i) -> Strength {
    uint32_t c = m->coverage[i];
    uint32_t G = grain_factor(st->grain, m->grain[i]);
    if (mode == MASK_NONE) {
      uint32_t X = c * st->opacity_m258 * G;
      return {X >> 8, static_cast<int>(X >> 16)};
    }
    uint32_t X = c * st->opacity_m257 * G * mask_of(m, i, mode, canvas);
    return {X >> 16, static_cast<int>(X >> 24)};
  });
}

void grain_threshold_subtractive(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode || !st->absorption_table || !st->density_table) return;
  bool canvas = painting_on_canvas();
  const short* abs = st->absorption_table;
  const unsigned char* den = st->density_table;
  uint32_t brush = st->cur_color;
  int offset[3];
  for (int k = 0; k < 3; ++k) {
    int ch = (brush >> (16 - 8 * k)) & 255;
    offset[k] = (abs[ch] * static_cast<int>(st->opacity_u16)) >> 16;
  }
  bool flatten = st->alter_transparency && !canvas;
  for (int i = 0; i < m->count; ++i) {
    uint32_t c = m->coverage[i];
    if (c == 0) continue;
    uint32_t g = m->grain[i];
    bool painted;
    if (mode == MASK_NONE) {
      painted = ((st->grain_u16 * c) >> 13) >= g;
    } else {
      int v = canvas ? top(m->dst[i]) : top(m->mask[i]);
      bool blocked = mode == MASK_NORMAL ? v == 0 : v == 255;
      painted = !blocked && ((st->grain_m257 * c * mask_of(m, i, mode, canvas)) >> 13) >= g;
    }
    if (!painted) continue;
    uint32_t P = m->dst[i];
    int T = top(P), R = red(P), G = green(P), B = blue(P);
    if (flatten) {
      if (T != 0) {
        R = flatten_channel(R, T);
        G = flatten_channel(G, T);
        B = flatten_channel(B, T);
      }
      T = 0;
    }
    m->dst[i] = pack(T, den[offset[0] + abs[R]], den[offset[1] + abs[G]], den[offset[2] + abs[B]]);
  }
}

namespace {

// X of the density-scaling procedures and whether the pixel is skipped.
struct ScaleStrength {
  uint32_t X;
  bool skip;
};

ScaleStrength scale_strength(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode, bool canvas,
                             bool skip_blocked) {
  uint32_t c = m->coverage[i];
  if (mode == MASK_NONE) return {c * st->opacity_u16 * 257u, false};
  int v = canvas ? top(m->dst[i]) : top(m->mask[i]);
  bool blocked = mode == MASK_NORMAL ? v == 0 : v == 255;
  return {c * st->opacity_u16 * mask_of(m, i, mode, canvas), skip_blocked && blocked};
}

template <typename Factor>
void scale_density_span(VectorBrushMessage* m, BrushStateRec* st, bool skip_blocked, int shift, Factor factor) {
  int mode = span_mode(m);
  if (!mode || !st->absorption_table || !st->density_table) return;
  bool canvas = painting_on_canvas();
  const short* abs = st->absorption_table;
  const unsigned char* den = st->density_table;
  for (int i = 0; i < m->count; ++i) {
    if (m->coverage[i] == 0) continue;
    ScaleStrength s = scale_strength(m, st, i, mode, canvas, skip_blocked);
    if (s.skip) continue;
    uint32_t f = factor(s.X);
    uint32_t P = m->dst[i];
    auto scaled = [&](int ch) { return den[(static_cast<uint32_t>(abs[ch]) * f) >> shift]; };
    m->dst[i] = pack(top(P), scaled(red(P)), scaled(green(P)), scaled(blue(P)));
  }
}

}  // namespace

void pen_remove_density(VectorBrushMessage* m, BrushStateRec* st) {
  scale_density_span(m, st, true, 16, [](uint32_t X) { return 65535u - (X >> 16); });
}

void pen_increase_density(VectorBrushMessage* m, BrushStateRec* st) {
  scale_density_span(m, st, false, 15, [](uint32_t X) { return 32768u + (X >> 17); });
}
