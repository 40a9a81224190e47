// SSE2 twins of the pen and grain covers. Each takes the span in blocks of four pixels and the
// remaining zero to three like its scalar procedure. Blocks without coverage are passed over;
// in a processed block the pixels the scalar procedure would skip are written back unchanged.
// The results equal the scalar ones except where the blocks work in single precision: the
// transparency-aware un-flatten and the clone forms' source scaling.
#include <omp.h>

#include <cstring>

#include "cover_weights.h"
#include "engine/random_data.h"

using namespace vp;

namespace {

// Rounding terms: the dither noise of the pen cover, four per processed block and one per
// blended tail pixel, or the constant 16384 of every other procedure.
struct NoiseRounding {
  BERandomDataQuick quick;
  int thread;
  explicit NoiseRounding(int t) : thread(t) { beRandomHelper->init_airrand_quick(t, quick); }
  ~NoiseRounding() { beRandomHelper->end_airrand_quick(thread, quick); }
  void block(int32_t r[4]) { quick.Get_XMM(r); }
  int tail() { return quick.Get(); }
};
struct ConstantRounding {
  void block(int32_t r[4]) { r[0] = r[1] = r[2] = r[3] = 16384; }
  int tail() { return 16384; }
};

inline uint32_t coverage4(const uint8_t* cov) {
  uint32_t v;
  std::memcpy(&v, cov, 4);
  return v;
}

// One block of four pixels, with weights already formed. Plain blocks blend in SSE2;
// transparency-aware blocks un-flatten in single precision.
template <typename Paint, typename Top>
void blend_block(uint32_t* dst, int base, const PixelWeight w[4], const bool active[4], const int32_t r[4],
                 Form form, Paint paint, Top new_top) {
  if (form == Form::TransparencyAware) {
    for (int l = 0; l < 4; ++l) {
      if (!active[l]) continue;
      uint32_t P = dst[base + l];
      dst[base + l] = cover_pixel(P, paint(base + l), w[l], r[l], form, 0, Unflatten::Single);
    }
    return;
  }
  alignas(16) uint32_t colours[4], tops[4], keep[4];
  alignas(16) int32_t k[4];
  for (int l = 0; l < 4; ++l) {
    uint32_t P = dst[base + l];
    colours[l] = paint(base + l);
    k[l] = w[l].k;
    keep[l] = active[l] ? 0u : ~0u;
    tops[l] = uint32_t(active[l] ? new_top(base + l, top(P)) : 0) << 24;
  }
  __m128i* p = reinterpret_cast<__m128i*>(dst + base);
  __m128i out = cover4_sse2(_mm_loadu_si128(p), _mm_load_si128(reinterpret_cast<__m128i*>(colours)),
                            _mm_load_si128(reinterpret_cast<__m128i*>(k)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(r)),
                            _mm_load_si128(reinterpret_cast<__m128i*>(keep)),
                            _mm_load_si128(reinterpret_cast<__m128i*>(tops)));
  _mm_storeu_si128(p, out);
}

// The twin's walk: blocks of four, then the tail as the scalar procedure takes it.
// weight(i, in_block) forms the weight of pixel i.
template <typename Weight, typename Paint, typename Top, typename Rounding>
void twin_span(VectorBrushMessage* m, Form form, Weight weight, Paint paint, Top new_top, Rounding& rounding) {
  uint32_t* dst = m->dst;
  const uint8_t* cov = m->coverage;
  int n4 = m->count & ~3;
  for (int b = 0; b < n4; b += 4) {
    if (coverage4(cov + b) == 0) continue;
    PixelWeight w[4];
    bool active[4];
    bool any = false;
    for (int l = 0; l < 4; ++l) {
      active[l] = false;
      if (cov[b + l] == 0) continue;
      w[l] = weight(b + l, true);
      active[l] = !w[l].skip && (form == Form::Plain || w[l].s8 != 0);
      any |= active[l];
    }
    if (!any) continue;
    int32_t r[4];
    rounding.block(r);
    blend_block(dst, b, w, active, r, form, paint, new_top);
  }
  for (int i = n4; i < m->count; ++i) {
    if (cov[i] == 0) continue;
    PixelWeight w = weight(i, false);
    if (w.skip || (form == Form::TransparencyAware && w.s8 == 0)) continue;
    uint32_t P = dst[i];
    dst[i] = cover_pixel(P, paint(i), w, rounding.tail(), form, new_top(i, top(P)));
  }
}

auto keep_top = [](int, int old) { return old; };

// The hot path of the pen cover: mode 1, plain form, every step in SSE2.
void pen_opacity_plain_mode1(VectorBrushMessage* m, const BrushStateRec* st, NoiseRounding& noise) {
  uint32_t* dst = m->dst;
  const uint8_t* cov = m->coverage;
  int n4 = m->count & ~3;
  const __m128i weight_pair = _mm_set1_epi32(st->opacity_m16447 | (64 << 16));
  const __m128i one_high = _mm_set1_epi32(1 << 16);
  const __m128i paint = _mm_set1_epi32(static_cast<int>(st->cur_color));
  const __m128i top_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  for (int b = 0; b < n4; b += 4) {
    uint32_t c4 = coverage4(cov + b);
    if (c4 == 0) continue;
    __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c4)), zero), zero);
    __m128i k = _mm_srai_epi32(_mm_madd_epi16(_mm_or_si128(c, one_high), weight_pair), 7);
    __m128i keep = _mm_cmpeq_epi32(c, zero);
    int32_t r[4];
    noise.block(r);
    __m128i* p = reinterpret_cast<__m128i*>(dst + b);
    __m128i P = _mm_loadu_si128(p);
    __m128i out = cover4_sse2(P, paint, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r)), keep,
                              _mm_and_si128(P, top_mask));
    _mm_storeu_si128(p, out);
  }
  for (int i = n4; i < m->count; ++i) {
    if (cov[i] == 0) continue;
    PixelWeight w = pen_weight(m, st, i, MASK_NONE, false);
    uint32_t P = dst[i];
    dst[i] = cover_pixel(P, st->cur_color, w, noise.tail(), Form::Plain, top(P));
  }
}

}  // namespace

void pen_opacity_SSE(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode || st->opacity_m16447 == 0 || st->opacity_m516 == 0) return;
  bool canvas = painting_on_canvas();
  Form form = cover_form(st, mode, canvas);
  NoiseRounding noise(omp_get_thread_num());
  if (mode == MASK_NONE && form == Form::Plain) {
    pen_opacity_plain_mode1(m, st, noise);
    return;
  }
  uint32_t paint = st->cur_color;
  twin_span(
      m, form, [&](int i, bool) { return pen_weight(m, st, i, mode, canvas); }, [&](int) { return paint; },
      keep_top, noise);
}

void clone_pen_opacity_SSE(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode || st->opacity_m16447 == 0 || st->opacity_m516 == 0) return;
  bool canvas = painting_on_canvas();
  CloneFlags flags = clone_flags_now();
  Form form = flags.copy ? Form::Plain : cover_form(st, mode, canvas);
  auto weight = [&](int i, bool in_block) {
    PixelWeight w = pen_weight(m, st, i, mode, canvas);
    if (!flags.obey) return w;
    int S = top(m->clone[i]);
    return in_block ? scale_by_source_single(w, S) : scale_by_source(w, S);
  };
  ConstantRounding rounding;
  twin_span(m, form, weight, [&](int i) { return m->clone[i]; }, CloneTop{m, flags.copy}, rounding);
}

void grain_pen_opacity_SSE(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode || st->opacity_m257 == 0 || st->opacity_m516 == 0) return;
  bool canvas = painting_on_canvas();
  uint32_t paint = st->cur_color;
  ConstantRounding rounding;
  twin_span(
      m, cover_form(st, mode, canvas), [&](int i, bool) { return grain_pen_weight(m, st, i, mode, canvas); },
      [&](int) { return paint; }, keep_top, rounding);
}

void grain_clone_opacity_SSE(VectorBrushMessage* m, BrushStateRec* st) {
  int mode = span_mode(m);
  if (!mode || st->opacity_m257 == 0 || st->opacity_m516 == 0) return;
  bool canvas = painting_on_canvas();
  CloneFlags flags = clone_flags_now();
  Form form = flags.copy ? Form::Plain : cover_form(st, mode, canvas);
  auto weight = [&](int i, bool in_block) {
    PixelWeight w = grain_pen_weight(m, st, i, mode, canvas);
    if (!flags.obey) return w;
    int S = top(m->clone[i]);
    return in_block ? scale_by_source_single(w, S) : scale_by_source(w, S);
  };
  ConstantRounding rounding;
  twin_span(m, form, weight, [&](int i) { return m->clone[i]; }, CloneTop{m, flags.copy}, rounding);
}
