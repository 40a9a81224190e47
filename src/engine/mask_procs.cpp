// One-byte span procedures for channels, layer masks and the selection. Each changes one byte
// per pixel by the same strength formulas as its colour twin: a cover towards a value, the
// density blend of the subtractive methods, a threshold set, or a raise to a level. The mask
// value M always comes from the mask row; pixels without coverage are never touched.
#include "vector_common.h"

using namespace vp;

namespace {

// The state's 16-bit and scaled forms under the names the formulas use.
struct Forms {
  uint32_t opacity16, opacity257, opacity258, opacity516, opacity16447, opacity_fixed;
  uint32_t grain16, grain257, grain_fixed;
};

Forms forms_of(const BrushStateRec* st) {
  return {st->opacity_u16,   st->opacity_m257, st->opacity_m258,
          st->opacity_m516,  st->opacity_m16447, static_cast<uint32_t>(st->opacity),
          st->grain_u16,     st->grain_m257,   static_cast<uint32_t>(st->grain)};
}

// One covered pixel as the formulas see it: coverage c, grain g, the mask factor M (255 - M
// inverted; 0 in mode 1, where it is not read) and whether the mode limits painting.
struct Pixel {
  uint32_t c, g, M;
  bool masked;
  int raw_mask;  // the mask value before inversion
};

// Walks the covered pixels of a span; change(pixel, byte) returns the new byte, or a negative
// value to leave it.
template <typename Change>
void mask_span(VectorBrushMessage* m, const BrushStateRec* st, Change change) {
  const int mode = span_mode(m);
  if (!mode) return;
  auto* bytes = reinterpret_cast<uint8_t*>(m->dst);
  const int stride = st->mask_param;
  for (int i = 0; i < m->count; ++i) {
    const uint32_t c = m->coverage[i];
    if (c == 0) continue;
    Pixel px{c, m->grain ? m->grain[i] : 0u, 0u, mode != MASK_NONE, 0};
    if (px.masked) {
      px.raw_mask = top(m->mask[i]);
      px.M = static_cast<uint32_t>(mode == MASK_INVERTED ? 255 - px.raw_mask : px.raw_mask);
    }
    uint8_t& P = bytes[i * stride];
    const int v = change(px, static_cast<int>(P));
    if (v >= 0) P = static_cast<uint8_t>(v);
  }
}

int cover_to(int P, int t, uint32_t w) { return P + (((t - P) * static_cast<int>(w) + 16384) >> 15); }
int brush_value(const BrushStateRec* st) { return static_cast<int>(st->cur_color & 255); }

// P' = density[((absorption[V] x s16) >> 16) + absorption[P]], s16 truncated to 16 bits.
template <typename Strength>
void density_mask_span(VectorBrushMessage* m, BrushStateRec* st, Strength s16) {
  if (!st->absorption_table || !st->density_table) return;
  const DensityTables t{st->absorption_table, st->density_table};
  const int V = brush_value(st);
  mask_span(m, st, [&](const Pixel& px, int P) {
    const int64_t s = s16(px);
    return s < 0 ? -1 : density_blend(t, V, P, static_cast<uint32_t>(s) & 0xFFFF);
  });
}

// The band-pass level k of a pixel, without and with the mask.
uint32_t bandpass_level(const Forms& f, const Pixel& px) {
  return px.masked ? (px.M * f.grain257 * px.c) >> 16 : (f.grain16 * px.c) >> 16;
}

// The threshold test of the threshold methods: the masked product is compared as a signed
// 16-bit value, and a mask of 0 (255 inverted) never paints.
bool threshold_passes(const Forms& f, const Pixel& px, int mode_inverted_block) {
  if (!px.masked) return ((f.grain16 * px.c) >> 13) >= px.g;
  if (px.raw_mask == mode_inverted_block) return false;
  const auto v = static_cast<int16_t>((px.c * f.grain257 * px.M) >> 13);
  return v >= static_cast<int>(px.g);
}
int blocking_mask(const VectorBrushMessage* m) { return (m->mode & 15) == MASK_INVERTED ? 255 : 0; }

uint32_t pen_mask_weight(const Forms& f, const Pixel& px) {
  return px.masked ? (f.opacity516 * px.M * px.c + 512) >> 10 : (f.opacity16447 * px.c + 64) >> 7;
}

uint32_t grain_of(const Forms& f, const Pixel& px) { return grain_factor(static_cast<int32_t>(f.grain_fixed), px.g); }

}  // namespace

void flat_mask_overwrite(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  const int V = brush_value(st);
  mask_span(m, st, [&](const Pixel& px, int P) {
    return cover_to(P, V, px.masked ? (px.M * f.opacity257) >> 1 : f.opacity16 >> 1);
  });
}

void pen_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  const int V = brush_value(st);
  mask_span(m, st, [&](const Pixel& px, int P) { return cover_to(P, V, pen_mask_weight(f, px)); });
}

void mask_eraser(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  mask_span(m, st, [&](const Pixel& px, int P) { return cover_to(P, 255, pen_mask_weight(f, px)); });
}

void grain_pen_opacity_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  const int V = brush_value(st);
  mask_span(m, st, [&](const Pixel& px, int P) {
    const uint32_t G = grain_of(f, px);
    const uint32_t w = px.masked ? (f.opacity257 * px.c * px.M * G) >> 17 : (px.c * f.opacity516 * G + 512) >> 10;
    return cover_to(P, V, w);
  });
}

void grain_bandpass_opacity_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  const int V = brush_value(st);
  mask_span(m, st, [&](const Pixel& px, int P) {
    const int B = bandpass_amount(bandpass_level(f, px), px.g >> 3);
    return B < 0 ? -1 : cover_to(P, V, ((f.opacity257 * static_cast<uint32_t>(B)) >> 1) & 0xFFFF);
  });
}

void pen_subtractive_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  density_mask_span(m, st, [&](const Pixel& px) -> int64_t {
    return px.masked ? (f.opacity258 * px.M * px.c) >> 8 : (f.opacity16 * 257u * px.c) >> 16;
  });
}

void grain_pen_subtractive_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  density_mask_span(m, st, [&](const Pixel& px) -> int64_t {
    const uint32_t G = grain_of(f, px);
    return px.masked ? (f.opacity257 * px.c * px.M * G) >> 16 : (f.opacity258 * G * px.c) >> 8;
  });
}

void grain_bandpass_subtractive_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  density_mask_span(m, st, [&](const Pixel& px) -> int64_t {
    const int B = bandpass_amount(bandpass_level(f, px), px.g >> 3);
    return B < 0 ? int64_t{-1} : int64_t{f.opacity257 * static_cast<uint32_t>(B)};
  });
}

void bandpass_subtractive_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  density_mask_span(m, st, [&](const Pixel& px) -> int64_t {
    const uint32_t k = bandpass_level(f, px);
    return k < 1 ? int64_t{-1} : int64_t{f.opacity257 * std::min<uint32_t>(8 * k, 255)};
  });
}

void grain_threshold_overwrite_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  const int V = brush_value(st), block = blocking_mask(m);
  mask_span(m, st, [&](const Pixel& px, int) { return threshold_passes(f, px, block) ? V : -1; });
}

void grain_threshold_subtractive_mask(VectorBrushMessage* m, BrushStateRec* st) {
  if (!st->absorption_table || !st->density_table) return;
  const Forms f = forms_of(st);
  const int block = blocking_mask(m);
  const short* absorption = st->absorption_table;
  const int offset = (absorption[brush_value(st)] * static_cast<int>(f.opacity16)) >> 16;
  mask_span(m, st, [&](const Pixel& px, int P) {
    return threshold_passes(f, px, block) ? static_cast<int>(st->density_table[offset + absorption[P]]) : -1;
  });
}

void pen_zbuf_mask(VectorBrushMessage* m, BrushStateRec* st) {
  const Forms f = forms_of(st);
  mask_span(m, st, [&](const Pixel& px, int P) {
    const uint32_t L = px.masked ? (px.M * f.opacity257 * px.c) >> 16 : (f.opacity_fixed * px.c) >> 16;
    return std::max(P, static_cast<int>(std::min<uint32_t>(L, 255)));
  });
}
