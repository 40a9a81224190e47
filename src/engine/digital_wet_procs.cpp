// Digital watercolour and marker procedures: they write the picture's wet (or marker) database,
// not its pixels. Wet paint moves towards the brush colour in absorption space and is
// concentrated by the paper grain; the marker lays ink only where it is at least as dark as what
// the marker database already holds, so overlapping dabs of one colour do not build up.
#include "vector_common.h"

using namespace vp;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLockBit = 2;  // bit 1 of a wet word's top byte: left alone by the diffusion

// Absorption and density lookups; the tables belong to the subtractive model.
struct Tables {
  const short* absorption;
  const unsigned char* density;
  int absorb(int v) const { return absorption[v]; }
};

bool tables_of(const BrushStateRec* st, Tables& t) {
  t = {st->absorption_table, st->density_table};
  return t.absorption && t.density;
}

int mask_of(const VectorBrushMessage* m, int i) { return top(m->mask[i]); }

bool masked_out(int mode, int M) { return (mode == MASK_NORMAL && M == 0) || (mode == MASK_INVERTED && M == 255); }

// With the layer's transparency preserved, no wet paint or ink starts over a clear layer pixel.
// The layer pixel is read only on a layer.
bool preserved_clear(const BrushStateRec* st, bool canvas, uint32_t word, const VectorBrushMessage* m, int i) {
  return !canvas && !st->alter_transparency && top(word) == 0 && m->aux && top(m->aux[i]) == 255;
}

// The coverage byte a wet word keeps: an even coverage keeps the larger, an odd one replaces an
// even one, and under an odd byte only an odd coverage can lower it.
uint32_t wet_coverage(uint32_t word, uint32_t c) {
  if (word == 0) return c;
  const uint32_t w = word >> 24;
  if (w & 1) return (c & 1) ? std::min(c, w) : w;
  return (c & 1) ? c : std::max(c, w);
}

uint32_t locked(uint32_t coverage, uint8_t lock) { return (coverage & ~kLockBit) | lock; }

// 255 - g at the full grain setting, 0 at grain 0.
int grain_term(const BrushStateRec* st, int g) {
  const auto gr = static_cast<uint32_t>(st->grain);
  return static_cast<int>((gr * 255u - gr * static_cast<uint32_t>(g)) >> 16);
}

template <typename Channel>
uint32_t per_channel(uint32_t top_byte, uint32_t colour, Channel channel) {
  return top_byte << 24 | static_cast<uint32_t>(channel(red(colour), 16)) << 16 |
         static_cast<uint32_t>(channel(green(colour), 8)) << 8 | static_cast<uint32_t>(channel(blue(colour), 0));
}

// The steps the two painting procedures share before their own colour: the skips, white for an
// empty word and the new coverage byte. False when the pixel is left alone.
bool wet_pixel(const VectorBrushMessage* m, const BrushStateRec* st, int i, int mode, bool canvas, uint32_t& colour,
               uint32_t& coverage) {
  const uint32_t c = m->coverage[i];
  if (c == 0 || masked_out(mode, mask_of(m, i))) return false;
  const uint32_t word = m->dst[i];
  if (preserved_clear(st, canvas, word, m, i)) return false;
  colour = word == 0 ? kWhite : word;
  coverage = wet_coverage(word, c);
  return true;
}

}  // namespace

void grain_digital_wet_subtractive(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  Tables t;
  if (!mode || !tables_of(st, t)) return;
  const bool canvas = painting_on_canvas();
  const int o15 = st->opacity_u16 >> 1;
  const int brush[3] = {t.absorb(red(st->cur_color)) * o15, t.absorb(green(st->cur_color)) * o15,
                        t.absorb(blue(st->cur_color)) * o15};
  const int Q = static_cast<int>((static_cast<uint32_t>(st->opacity_m257) * st->opacity_u16) >> 16);
  for (int i = 0; i < m->count; ++i) {
    uint32_t colour, coverage;
    if (!wet_pixel(m, st, i, mode, canvas, colour, coverage)) continue;
    const int E = (65536 + (127 - grain_term(st, m->grain[i])) * Q) >> 8;
    const int M = mask_of(m, i);
    const int H = mode == MASK_NONE ? E : mode == MASK_NORMAL ? (M * E) >> 8 : ((255 - M) * E) >> 8;
    m->dst[i] = per_channel(locked(coverage, st->wet_mode), colour, [&](int ch, int shift) {
      const int a = t.absorb(ch), k = shift == 16 ? 0 : shift == 8 ? 1 : 2;
      return t.density[((a + ((brush[k] - o15 * a + 16384) >> 15)) * H) >> 8];
    });
  }
}

void digital_wet_diffuse_subtractive(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  Tables t;
  if (!mode || !tables_of(st, t)) return;
  const bool canvas = painting_on_canvas();
  const uint32_t o16 = st->opacity_u16, o257 = st->opacity_m257;
  for (int i = 0; i < m->count; ++i) {
    uint32_t colour, coverage;
    if (!wet_pixel(m, st, i, mode, canvas, colour, coverage)) continue;
    const auto E = static_cast<uint32_t>((65536 + (127 - grain_term(st, m->grain[i])) * static_cast<int>(o257)) >> 8);
    const auto M = static_cast<uint32_t>(mask_of(m, i));
    const uint32_t S = mode == MASK_NONE     ? (o16 * E) >> 16
                       : mode == MASK_NORMAL ? (M * o257 * E) >> 16
                                             : ((255 - M) * E * o257) >> 16;
    const uint32_t brush = st->cur_color;
    m->dst[i] = per_channel(locked(coverage, st->wet_mode), colour, [&](int ch, int shift) {
      const auto b = static_cast<uint32_t>(static_cast<int32_t>(t.absorb((brush >> shift) & 255)));
      return t.density[((b * S) >> 8) + static_cast<uint32_t>(t.absorb(ch))];
    });
  }
}

void digital_wet_remove_density(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  Tables t;
  if (!mode || !tables_of(st, t)) return;
  const uint32_t o16 = st->opacity_u16;
  for (int i = 0; i < m->count; ++i) {
    const uint32_t c = m->coverage[i], word = m->dst[i];
    if (c == 0 || word == 0) continue;
    const auto M = static_cast<uint32_t>(mask_of(m, i));
    const uint32_t X = mode == MASK_NONE     ? c * o16 * 257u
                       : mode == MASK_NORMAL ? c * o16 * M
                                             : c * (o16 * 255u - o16 * M);
    const int64_t f = 65535 - static_cast<int64_t>(X >> 16);
    m->dst[i] = per_channel(locked(word >> 24, st->wet_mode), word, [&](int ch, int) {
      return t.density[(t.absorb(ch) * f + 32768) >> 16];
    });
  }
}

void grain_marker_opacity(VectorBrushMessage* m, BrushStateRec* st) {
  const int mode = span_mode(m);
  Tables t;
  if (!mode || !tables_of(st, t)) return;
  const bool canvas = painting_on_canvas();
  const int32_t ink[3] = {t.absorb(red(st->cur_color)), t.absorb(green(st->cur_color)), t.absorb(blue(st->cur_color))};
  const uint32_t o16 = st->opacity_u16, o257 = st->opacity_m257;
  const int32_t g16 = st->grain_u16;
  for (int i = 0; i < m->count; ++i) {
    const uint32_t c = m->coverage[i], word = m->dst[i];
    const auto M = static_cast<uint32_t>(mask_of(m, i));
    if (c == 0 || masked_out(mode, static_cast<int>(M)) || preserved_clear(st, canvas, word, m, i)) continue;
    const auto G = static_cast<int32_t>(grain_factor(st->grain, m->grain[i]));
    const auto W = static_cast<uint32_t>(256 + ((g16 * (G - 256)) >> 16));
    const uint32_t P = (o16 * W) >> 16, base = (c * o257 * P) >> 8;
    const auto D = static_cast<int32_t>(mode == MASK_NONE     ? base
                                        : mode == MASK_NORMAL ? (base * M) >> 8
                                                              : (base * (255 - M)) >> 8);
    int v[3];
    for (int k = 0; k < 3; ++k) v[k] = t.density[(ink[k] * D) >> 16];
    const int L = (v[0] + v[1] + v[2]) / 3;
    if (top(word) == 0 || L <= top(word)) m->dst[i] = pack(L, v[0], v[1], v[2]);
  }
}
