// Colour mixing of the brush objects: the plain mix and the subtractive build-up, into pixels
// whose transparency is kept or changed, limited by the selection; impasto depth; the 8-bit
// mask mix; and the small colour sources (gradient ramp, pattern, colour variability).
#include <algorithm>
#include <cmath>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "core/mip.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"

namespace {

int clamp255(int v) { return std::clamp(v, 0, 255); }
int ch(CPixel p, int shift) { return (p >> shift) & 255; }
CPixel pack(int t, int r, int g, int b) {
  return static_cast<CPixel>(t) << 24 | static_cast<CPixel>(r) << 16 | static_cast<CPixel>(g) << 8 |
         static_cast<CPixel>(b);
}
constexpr int kShifts[3] = {16, 8, 0};

// The build-up target: the paint's complements remove density from the destination channels
// D in proportion to the amount; a quarter of what two channels lose above white spills into
// the third.
void build_up_target(CPixel p, const int D[3], int b, int T[3]) {
  int s = ch(p, 16) + ch(p, 8) + ch(p, 0);
  int S = 765 - s;
  float k = 0.0f;
  if (S != 0) k = static_cast<float>(static_cast<double>(static_cast<float>(s)) * static_cast<float>(b) / 65536.0) / S;
  int u[3], o[3];
  for (int i = 0; i < 3; ++i) {
    int px = ch(p, kShifts[i]);
    int e = D[i] - static_cast<int>(static_cast<float>(255 - px) * k);
    if (e <= 0) e = 0;
    u[i] = px + e;
    o[i] = u[i] > 255 ? u[i] - 255 : 0;
  }
  T[0] = clamp255(u[0] + ((o[1] + o[2] + 3) >> 2));
  T[1] = clamp255(u[1] + ((o[0] + o[2] + 3) >> 2));
  T[2] = clamp255(u[2] + ((o[0] + o[1] + 3) >> 2));
}

CPixel mix_depth(CPixel p, CPixel d, int a) {
  if (a == 0) return d;
  const BrushStateRec& st = *glbTessary.BSR;
  int dab = glbTessary.bdef->dab_type;
  int64_t depth = static_cast<int64_t>(d & 0xFFFF), paint = static_cast<int64_t>(p & 0xFFFF);
  bool smoothing_dab = dab == 5 || dab == 6 || dab == 7 || dab == 8 || dab == 11 || dab == 24 || dab == 25;
  if (smoothing_dab && st.smoothing > 0) depth += (st.smoothing_8_8 * (((paint - depth) * a) >> 16)) >> 8;
  int64_t e = (static_cast<int64_t>(st.depth_8_8) * a) >> 15;
  depth = (st.z_drawing_mask & kZSubtract) ? depth - e : depth + e;
  return static_cast<CPixel>(std::clamp<int64_t>(depth, 0, 65535));
}

// Transparency kept: the selection limits the amount; mix or build up.
CPixel mix_keep_transparency(CPixel p, CPixel d, int a, BlendMode mode) {
  const BrushStateRec& st = *glbTessary.BSR;
  int dT = d >> 24;
  int64_t amount = a;
  if (st.drawing_mode == 2 || st.drawing_mode == 3) {
    int64_t q = static_cast<int64_t>(a) * (st.drawing_mode == 2 ? dT : 255 - dT);
    amount = (q + (q >> 8)) >> 8;
  }
  int D[3] = {ch(d, 16), ch(d, 8), ch(d, 0)};
  int out[3];
  if (mode == kBlendMix) {
    for (int i = 0; i < 3; ++i) out[i] = clamp255(D[i] + static_cast<int>(((ch(p, kShifts[i]) - D[i]) * amount + 32768) >> 16));
  } else if (mode == kBlendBuildUp) {
    int T[3];
    build_up_target(p, D, static_cast<int>(amount), T);
    for (int i = 0; i < 3; ++i) {
      int64_t v = T[i] > D[i] ? D[i] + (((T[i] - D[i]) * amount) >> 16) : D[i] - (((D[i] - T[i]) * amount) >> 16);
      out[i] = clamp255(static_cast<int>(v));
    }
  } else {
    return d;
  }
  return pack(dT, out[0], out[1], out[2]);
}

// Transparency changed, mode 1: mix over white, then un-flatten.
CPixel mix_over_white(CPixel p, CPixel d, int a, int A) {
  if (A == 0) return d;
  int dT = d >> 24, op = 255 - dT;
  int F[3], n;
  if (dT == 0) {
    for (int i = 0; i < 3; ++i) F[i] = ch(d, kShifts[i]);
    n = 0;
  } else {
    for (int i = 0; i < 3; ++i) F[i] = 255 - ((((255 - ch(d, kShifts[i])) * (65535 - 257 * dT)) + 32768) >> 16);
    n = (A == 255 || op == 0) ? 255 - A : (255 - A) - ((op * (255 - A) * 257 + 32768) >> 16);
  }
  int C[3];
  for (int i = 0; i < 3; ++i)
    C[i] = clamp255(F[i] + static_cast<int>(((static_cast<int64_t>(ch(p, kShifts[i])) - F[i]) * a + 32768) >> 16));
  if (n == 0 || n == 255) return pack(n, C[0], C[1], C[2]);
  int m = std::min({n, C[0], C[1], C[2]});
  const int32_t* row = mRecipArrayData[m];
  return pack(m, row[C[0]], row[C[1]], row[C[2]]);
}

// Transparency changed, mode 2: build up with the destination taken at its opacity.
CPixel build_up_with_transparency(CPixel p, CPixel d, int a, int A) {
  int dT = d >> 24, op = 255 - dT;
  int D[3];
  for (int i = 0; i < 3; ++i)
    D[i] = static_cast<int>((static_cast<uint32_t>(ch(d, kShifts[i])) * 16512u * static_cast<uint32_t>(op)) >> 22);
  int T[3];
  build_up_target(p, D, a, T);
  if (A == 0) return d;
  if (A == 255 || op == 0) return pack(255 - A, T[0], T[1], T[2]);
  int o, w;
  if (op == 255) {
    o = 255;
    w = A * 257;
  } else {
    o = ((op * (255 - A) * 257) >> 16) + A;
    w = (A * 65536) / o;
  }
  int out[3];
  for (int i = 0; i < 3; ++i) out[i] = clamp255(D[i] + static_cast<int>((static_cast<int64_t>(T[i] - D[i]) * w) >> 16));
  return pack(255 - o, out[0], out[1], out[2]);
}

}  // namespace

CPixel NewBrushMix(CPixel paint, CPixel dest, int amount, bool depth, BlendMode mode) {
  if (depth) return mix_depth(paint, dest, amount);
  if (!glbTessary.BSR->alter_transparency) return mix_keep_transparency(paint, dest, amount, mode);
  int A = (amount - (amount >> 8)) >> 8;
  if (mode == kBlendMix) return mix_over_white(paint, dest, amount, A);
  if (mode == kBlendBuildUp) return build_up_with_transparency(paint, dest, amount, A);
  return dest;
}

unsigned char NewBrushMaskMix(unsigned char src, unsigned char dst, int amount) {
  int64_t v = dst + (((static_cast<int64_t>(src) - dst) * amount + 32768) >> 16);
  return static_cast<unsigned char>(std::clamp<int64_t>(v, 0, 255));
}

CPixel GradientLookup(float x) {
  glbFunc.test_update_ramp();
  uint32_t* ramp = *glbTessary.sample_ramp;
  if (!ramp) return 0;
  double scaled = static_cast<double>(x) * 65536.0;
  int64_t i = scaled >= 2147483648.0 ? 2147483647 : static_cast<int64_t>(scaled);
  i = std::clamp<int64_t>(i, 0, 65536);
  return ramp[i >> 4];
}

namespace {

int32_t to_fixed(float v) { return saturating_fixed(v, Rounding::kHalfAway); }

}  // namespace

CPixel PatternLookup(float a, float b) {
  picture* source = *glbTessary.clone_source;
  if (!source) return 0;
  int32_t column = to_fixed(b * source->width), row = to_fixed(a * source->height);
  if (source->is_document) return glbFunc.pb_get_tmap_composited(static_cast<canvas*>(source), column, row);
  return glbFunc.pb_get_tmap_alpha(source, column, row);
}

CPixel PatternLookup(float a, float b, float level) {
  picture* source = *glbTessary.clone_source;
  if (source && source->mip && source->mip->levels > 1) {
    int32_t column = to_fixed(b * source->width), row = to_fixed(a * source->height);
    return source->mip->MipSample(column, row, saturating_round(level * 65536.0f + 0.5f, Rounding::kTowardZero), 0);
  }
  return PatternLookup(a, b);
}

namespace {

ColorModifyProc variability() { return glbTessary.colormodifyproc ? *glbTessary.colormodifyproc : nullptr; }

}  // namespace

CPixel GetRandomHSVColor(unsigned hsv, BrushTrackingState* state) {
  ColorModifyProc proc = variability();
  uint32_t value = hsv;
  if (!proc || !proc(2, state, &value)) return hsv2rgb(hsv);
  if (proc(1, state, &value)) {
    value = hsv;
    proc(3, state, &value);
    return hsv2rgb(value);
  }
  value = hsv2rgb(hsv);
  proc(3, state, &value);
  return value;
}

CPixel GetRandomRGBColor(CPixel rgb, BrushTrackingState* state) {
  ColorModifyProc proc = variability();
  uint32_t value = rgb;
  if (!proc || !proc(2, state, &value)) return rgb;
  if (proc(1, state, &value)) {
    value = rgb2hsv(rgb);
    proc(3, state, &value);
    return hsv2rgb(value);
  }
  value = rgb;
  proc(3, state, &value);
  return value;
}
