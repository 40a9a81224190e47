// The span compositor of the line renderer: one clipped segment of one tile becomes pixel
// writes. The band one pixel thick across the segment is sampled once per column (row) of the
// major axis at its left (top) edge; it falls on one, two or three pixels of the minor axis,
// each getting a coverage of 0..256. Centre, opacity, position and colour step in 16.16, edge
// fractions come from masks and shifts in 1/128 pixel. HorizInner and VertInner share one walk
// that is told which axis is the major one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mask8.h"
#include "core/fixed_point.h"
#include "document/items.h"
#include "engine/aa_line.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"

namespace {

constexpr int kOne = 0x10000;
constexpr int64_t kFracMask = ~int64_t{0xFFFF};

// d x slope / 65,536 in double precision, truncated.
int32_t correction(int32_t slope, int64_t d) {
  return saturating_round(static_cast<double>(d) * slope / 65536.0, Rounding::kTowardZero);
}

int channel(CPixel p, int shift) { return static_cast<int>((p >> shift) & 255); }

// Half the band's extent across the minor axis: 0.5 x length / major extent, at least half a
// pixel; exactly half a pixel when the segment runs along the major axis.
int32_t half_thickness(double major, double minor) {
  if (minor == 0.0) return 0x8000;
  const double h = 0.5 * std::sqrt(major * major + minor * minor) / major;
  return std::max<int32_t>(0x8000, saturating_fixed(h, Rounding::kHalfAway));
}

// Treatment of the column (row) holding the segment's start in drawing order: two segments
// meeting in one column then add up to the coverage one of them would give.
int joining(int f, int p) {
  const int g = 256 - (((256 - p) * f) >> 8);
  const int q = g == 0 ? 256 : (p * (65536 / g)) >> 8;
  return (f * q) >> 8;
}
int plain(int f, int p) { return (f * p) >> 8; }

}  // namespace

int32_t line_fixed(double v) {
  const double s = v * 65536.0;
  if (s >= 2147483647.0) return INT32_MAX;
  if (s <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(s);
}

// Everything the walk needs, in major (u) and minor (v) terms.
struct CAntiAliasedLine::Span {
  bool horizontal;
  float u1, v1, u2, v2, op1, op2, t1, t2;
  CPixel color1, color2;
  BlendMode mode;
  int16_t xoff, yoff;
  picture* canvas;
  bool doDepth;
  CRect* changed;
};

void CAntiAliasedLine::HorizInner(float x1, float y1, float opacity1, float t1, CPixel color1, float x2, float y2,
                                  float opacity2, float t2, CPixel color2, CRect& changed, BlendMode mode,
                                  int16_t xoff, int16_t yoff, picture* canvas, bool doDepth) {
  composite_span(Span{true, x1, y1, x2, y2, opacity1, opacity2, t1, t2, color1, color2, mode, xoff, yoff, canvas,
                      doDepth, &changed});
}

void CAntiAliasedLine::VertInner(float x1, float y1, float opacity1, float t1, CPixel color1, float x2, float y2,
                                 float opacity2, float t2, CPixel color2, CRect& changed, BlendMode mode,
                                 int16_t xoff, int16_t yoff, picture* canvas, bool doDepth) {
  composite_span(Span{false, y1, x1, y2, x2, opacity1, opacity2, t1, t2, color1, color2, mode, xoff, yoff, canvas,
                      doDepth, &changed});
}

namespace {

// The values that step from one column (row) of the major axis to the next.
struct Stepper {
  int32_t V, OP, T, R, G, B;
  int32_t dV, dOP, dT, dR, dG, dB;
  double M, dM;  // depth value in 18.14; its slope is a whole number, so the sum stays exact
  void advance(int64_t n) {
    V += static_cast<int32_t>(n * dV);
    OP += static_cast<int32_t>(n * dOP);
    T += static_cast<int32_t>(n * dT);
    R += static_cast<int32_t>(n * dR);
    G += static_cast<int32_t>(n * dG);
    B += static_cast<int32_t>(n * dB);
    M = std::trunc(M + static_cast<double>(n) * dM);
  }
};

}  // namespace

void CAntiAliasedLine::composite_span(const Span& s) {
  const double du = static_cast<double>(s.u2) - s.u1, dv = static_cast<double>(s.v2) - s.v1;
  const int32_t h = half_thickness(du, dv);
  const int32_t U1 = line_fixed(s.u1), V1 = line_fixed(s.v1), U2 = line_fixed(s.u2), V2 = line_fixed(s.v2);
  const int major_lo = s.horizontal ? fTileClip.left : fTileClip.top;
  const int major_hi = s.horizontal ? fTileClip.right : fTileClip.bottom;
  const int minor_lo = s.horizontal ? fTileClip.top : fTileClip.left;
  const int minor_hi = s.horizontal ? fTileClip.bottom : fTileClip.right;
  // Rows that may be written: the tile's and the band's.
  const int row_lo = static_cast<int>(std::max<int64_t>(fTileClip.top, static_cast<int64_t>(fBandTop) - band_offset_));
  const int row_hi =
      static_cast<int>(std::min<int64_t>(fTileClip.bottom, static_cast<int64_t>(fBandBottom) - band_offset_));
  const int16_t first0 = static_cast<int16_t>(std::max<int64_t>(major_lo, U1 >> 16));
  const int16_t last0 =
      static_cast<int16_t>(std::min<int64_t>(major_hi, (static_cast<int64_t>(U2) + 0xFFFF) >> 16));
  if (first0 >= last0) return;
  // A band of rows narrows the major range of a vertical walk and filters the rows of a
  // horizontal one; the stepped values still start from the unbanded first row.
  const int first = s.horizontal ? first0 : std::max<int>(first0, row_lo);
  const int last = s.horizontal ? last0 : std::min<int>(last0, row_hi);
  if (first >= last) return;

  Stepper st{};
  const int64_t d = static_cast<int64_t>(first0) * kOne - U1;
  st.dV = line_fixed(dv / du);
  st.V = V1 + correction(st.dV, d);
  st.dOP = line_fixed((static_cast<double>(s.op2) - s.op1) / du);
  st.OP = line_fixed(s.op1) + correction(st.dOP, d);
  st.dT = line_fixed((static_cast<double>(s.t2) - s.t1) / du);
  st.T = line_fixed(s.t1) + correction(st.dT, d);
  if (s.mode != kBlendNone && !s.doDepth) {
    int32_t* values[3] = {&st.R, &st.G, &st.B};
    int32_t* slopes[3] = {&st.dR, &st.dG, &st.dB};
    for (int i = 0; i < 3; ++i) {
      const int shift = 16 - 8 * i;
      *slopes[i] = line_fixed((channel(s.color2, shift) - channel(s.color1, shift)) / du);
      *values[i] = channel(s.color1, shift) * kOne + correction(*slopes[i], d);
    }
  } else if (s.mode != kBlendNone) {
    const int32_t slope =
        static_cast<int32_t>((static_cast<double>(s.color2) - static_cast<double>(s.color1)) / du * 16384.0);
    st.dM = static_cast<float>(slope);
    st.M = static_cast<double>(s.color1) * 16384.0 + Clamp(static_cast<int32_t>(static_cast<int64_t>(slope) * d / kOne), -kOne, kOne);
  }

  // The estimated rectangle of touched pixels.
  const int64_t vs = st.V;
  CRect r;
  const int64_t vmin = std::min<int64_t>(vs, V2) - h, vmax = std::max<int64_t>(vs, V2) + h + 0xFFFF;
  if (s.horizontal) {
    r = CRect(static_cast<int16_t>(vmin >> 16), first, static_cast<int16_t>(vmax >> 16), last);
  } else {
    r = CRect(first, static_cast<int16_t>(vmin >> 16), last, static_cast<int16_t>(vmax >> 16));
  }
  const bool inside = r.Inside(fTileClip) && (!s.horizontal || (r.top >= row_lo && r.bottom <= row_hi));
  if (!inside) {
    if (r.Outside(fTileClip)) return;
    r.Intersect(fTileClip);
  }
  *s.changed = r;
  // Rows a horizontal walk may touch; columns a vertical one may touch.
  const int cross_lo = s.horizontal ? row_lo : minor_lo;
  const int cross_hi = s.horizontal ? row_hi : minor_hi;

  const int16_t first_major = static_cast<int16_t>(U1 >> 16);
  const int16_t last_major = static_cast<int16_t>(((static_cast<int64_t>(U2) + 0xFFFF) >> 16) - 1);
  const bool forward = s.t2 > s.t1;
  const int a = static_cast<int>((((static_cast<int64_t>(U1) + kOne) & kFracMask) - U1) >> 8);
  const int b = static_cast<int>((static_cast<int64_t>(U2) - ((static_cast<int64_t>(U2) - 1) & kFracMask)) >> 8);

  if (first > first0) st.advance(first - first0);
  for (int c = first; c < last; ++c, st.advance(1)) {
    int op = st.OP;
    CPixel colour = 0;
    if (s.mode != kBlendNone) {
      if (s.doDepth) {
        colour = static_cast<CPixel>((static_cast<int64_t>(st.M) + 0x2000) >> 14);
      } else if (c == first_major) {
        colour = s.color1;
      } else {
        colour = static_cast<CPixel>(Clamp((st.R + 0x8000) >> 16, 0, 255) << 16 |
                                     Clamp((st.G + 0x8000) >> 16, 0, 255) << 8 | Clamp((st.B + 0x8000) >> 16, 0, 255));
      }
    }
    if (fColorProc) fColorProc(fColorProcData, st.T, colour, op, s.doDepth);
    if (op <= 0 && s.mode != kBlendNone) continue;

    const int64_t top = static_cast<int64_t>(st.V) - h, bottom = static_cast<int64_t>(st.V) + h;
    const int top_row = static_cast<int>(top >> 16);
    const int bot_row = static_cast<int>(((bottom + 0xFFFF) >> 16) - 1);
    const int a7 = static_cast<int>((((top + kOne) & kFracMask) - top) >> 9);
    const int b7 = static_cast<int>((bottom - ((bottom - 1) & kFracMask)) >> 9);
    int f[3];
    int n = bot_row - top_row + 1;
    if (n <= 1) {
      n = 1;
      f[0] = 2 * a7;
    } else if (n == 2) {
      f[0] = 2 * a7;
      f[1] = 2 * b7;
    } else {
      n = 3;
      f[0] = a7;
      f[1] = static_cast<int>(std::min<int64_t>(255, (bottom - top) >> 8));
      f[2] = b7;
    }
    for (int i = 0; i < n; ++i) {
      int& v = f[i];
      if (s.mode != kBlendNone && op <= kOne) v = static_cast<int>((static_cast<int64_t>(v) * op) >> 16);
      if (c == first_major) v = forward ? joining(v, a) : plain(v, a);
      if (c == last_major) v = forward ? plain(v, b) : joining(v, b);
    }
    for (int i = 0; i < n; ++i) {
      const int m = top_row + i;
      if (m < cross_lo || m >= cross_hi) continue;
      write_pixel(c, m, s.horizontal, f[i], colour, s.mode, s.xoff, s.yoff, s.canvas, s.doDepth);
    }
  }
}

void CAntiAliasedLine::write_pixel(int major, int minor, bool horizontal, int f, CPixel colour, BlendMode mode,
                                   int16_t xoff, int16_t yoff, picture* canvas, bool doDepth) {
  const int x = horizontal ? major : minor, y = horizontal ? minor : major;
  if (mode == kBlendNone) {
    if (fMask8) {
      SumColor8(static_cast<uint8_t>(PixelBucketRow(*fMask8, y)[x]), f);
    } else if (fPixels) {
      const CPixel* p = reinterpret_cast<const CPixel*>(PixelBucketRow(*fPixels, y)) + x;
      // A mask kept in the top bytes is sampled as a mask.
      if (fTopByteOnly && !doDepth) SumColor8(static_cast<uint8_t>(*p >> 24), f);
      else SumColor(*p, f, x + xoff, y + yoff, doDepth);
    }
    return;
  }
  // Full coverage (256) would weigh 65,792 and overshoot the paint by a level; it lays the paint.
  int w = std::min(f * 257, 65536);
  if (canvas) selection_multiply(canvas, static_cast<int16_t>(x + xoff), static_cast<int16_t>(y + yoff), w);
  const unsigned char low = static_cast<unsigned char>(colour & 255);
  if (fMask8) {
    unsigned char* p = reinterpret_cast<unsigned char*>(PixelBucketRow(*fMask8, y)) + x;
    *p = NewBrushMaskMix(low, *p, w);
    return;
  }
  if (!fPixels) return;
  CPixel* p = reinterpret_cast<CPixel*>(PixelBucketRow(*fPixels, y)) + x;
  if (fTopByteOnly) {
    const unsigned char top = NewBrushMaskMix(low, static_cast<unsigned char>(*p >> 24), w);
    *p = (*p & 0x00FFFFFFu) | static_cast<CPixel>(top) << 24;
  } else if (fWater) {
    *p = WCDyeAdd(colour, *p, w);
    CPixel* water = reinterpret_cast<CPixel*>(PixelBucketRow(*fWater, y)) + x;
    *water = WCWaterAdd(*water, w);
  } else {
    *p = NewBrushMix(colour, *p, w, doDepth, mode);
  }
}

void CAntiAliasedLine::SumColor(CPixel pixel, int coverage, int x, int y, bool doDepth) {
  const float w = coverage / 65536.0f;
  if (doDepth) {
    fSumDepth += static_cast<float>(static_cast<int32_t>(pixel)) * w;
    fSumWeight += w;
    return;
  }
  const BrushStateRec& st = *glbTessary.BSR;
  CPixel c = pixel;
  const int t = static_cast<int>(pixel >> 24);
  if (st.pick_up_color && t != 0) {
    uint32_t below = glbFunc.load_pixel_composited_below_floater(fCanvas, fPicture, static_cast<int16_t>(x),
                                                                  static_cast<int16_t>(y));
    uint32_t over = pixel;
    glbFunc.pixel_combine(static_cast<layer*>(fPicture), &below, &over, false);
    c = below;
  } else if (st.alter_transparency && t != 0) {
    const int o = (255 - t) * 257;
    auto flat = [o](int ch) { return 255 - (((255 - ch) * o + 0x8000) >> 16); };
    c = static_cast<CPixel>(flat(channel(pixel, 16)) << 16 | flat(channel(pixel, 8)) << 8 | flat(channel(pixel, 0)));
  }
  fSumRed += channel(c, 16) * w;
  fSumGreen += channel(c, 8) * w;
  fSumBlue += channel(c, 0) * w;
  fSumWeight += w;
}

void CAntiAliasedLine::SumColor8(uint8_t value, int coverage) {
  const float w = coverage / 65536.0f;
  fSumMask += value * w;
  fSumWeight += w;
}

void CAntiAliasedLine::selection_multiply(picture* canvas, int16_t x, int16_t y, int& weight) {
  if (!canvas) return;
  const int mode = glbTessary.BSR->drawing_mode;
  if (mode != 2 && mode != 3) return;
  int m = static_cast<int>(glbFunc.load_pixel(canvas, x, y) >> 24);
  if (mode == 3) m = 255 - m;
  const int64_t p = static_cast<int64_t>(m) * weight;
  weight = static_cast<int>((p + (p >> 8)) >> 8);
}

uint32_t CAntiAliasedLine::WCDyeAdd(uint32_t colour, uint32_t dye, int weight) {
  const short* A = glbTessary.BSR->absorption_table;
  if (!A) return dye & 0x3FFFFFFFu;
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    const int shift = 20 - 10 * i;
    const int amount = static_cast<int>((dye >> shift) & 1023);
    const int64_t add = (static_cast<int64_t>(A[channel(colour, 16 - 8 * i)]) * weight) >> 16;
    out |= static_cast<uint32_t>(std::clamp<int64_t>(amount + add, 0, 1023)) << shift;
  }
  return out;
}

uint32_t CAntiAliasedLine::WCWaterAdd(uint32_t water, int weight) {
  float w;
  std::memcpy(&w, &water, sizeof w);
  const float sum = static_cast<float>(w + weight / 65536.0 * glbTessary.bdef->wetness);
  uint32_t out;
  std::memcpy(&out, &sum, sizeof out);
  return out;
}
