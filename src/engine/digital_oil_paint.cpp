// The oil paint model: each pixel of a quad averages the wells over the brush positions it
// covers, between the wells of the previous edge and those of the new edge, shapes the amount
// (bristle noise, edge fade, the dab's phase, trail-off, grain and selection), blends the colour
// in and builds impasto height; before each quad the canvas under the new edge is picked up into
// the wells.
#include <algorithm>
#include <cmath>

#include "bristle_common.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/digital_oil.h"
#include "engine/vector_procs.h"
#include "oil_noise.h"
#include "raster/picture_database.h"

using bristle_detail::def;

namespace {

using PPt = CColorMixTabletPoint;
constexpr float kTiny = 0.000001f;

float gaussian(float x) { return std::exp(-0.5f * (3.5f * x) * (3.5f * x)); }

// Weighted sums of the wells over a pixel's span of brush positions.
struct SpanSums {
  float profile = 0, noisy = 0, fade = 0;
  double amount = 0, loaded_amount = 0, depth = 0, loaded_depth = 0;
  float cover = 0, loaded_cover = 0;
  float rgb[3] = {}, loaded_rgb[3] = {};
};

void add_colour(uint32_t word, float w, float& cover, float* rgb) {
  const float k = static_cast<float>(word >> 24);
  cover += w * k;
  rgb[0] += w * k * ((word >> 16) & 255);
  rgb[1] += w * k * ((word >> 8) & 255);
  rgb[2] += w * k * (word & 255);
}

}  // namespace

uint32_t oil_coverage_over(uint32_t s, uint32_t o) {
  const uint32_t ks = s >> 24, ko = o >> 24;
  const uint32_t A = ks * 257;
  if (A == 0) return o;
  if (A == 65535 || ko == 0) return s;
  const uint32_t Q = ko * 257;
  if (Q == 65535) {
    const uint32_t rb = ((o & 0x00FF00FFu) + ((((s & 0x00FF00FFu) - (o & 0x00FF00FFu) + 0x00010001u) * ks) >> 8)) & 0x00FF00FFu;
    const uint32_t g = ((((s >> 8) & 0xFFu) - ((o >> 8) & 0xFFu) + 1) * ks + (o & 0xFF00FF00u)) & 0xFF00FF00u;
    return rb | g;
  }
  const uint32_t U = Q + (((65535 - Q) * (A + 1)) >> 16);
  const uint32_t Q2 = (Q * (65535 - A)) >> 16;
  const uint32_t V = 16843009u / U;
  uint32_t out = ((U >> 8) & 0xFFu) << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = ((A * ((s >> shift) & 255u) + Q2 * ((o >> shift) & 255u)) * V) >> 24;
    out |= (c & 255u) << shift;
  }
  return out;
}

bool CDigitalOilTool::ApplyPaint(uint32_t* pixel, uint32_t* depthWord, uint32_t maskCover, uint32_t grainByte,
                                 const PPt& at, float quadCoverage, int px, int py, bool capDepth) {
  const BrushDefinition& d = def();
  const BrushStateRec& st = *glbTessary.BSR;
  const float u = at.x, v = at.y;
  // 1. Nothing to lay.
  if (quadCoverage < kTiny || d.opacity < kTiny || mOpacityFraction < kTiny) return false;
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  const bool transparent = !mask && picture_ && picture_ != static_cast<picture*>(doc);
  if (transparent) {
    if (pixel && (*pixel >> 24) == 255 && !st.alter_transparency) return false;
    if (maskCover == 255 && st.drawing_mode != MASK_NONE) return false;
  }
  // 2. The brush positions under the pixel.
  const float L = mWellCountF - 1;
  const float c = mDabReversal ? (1 - v) * L : v * L;
  const float hw = mWellsPerPixel * 0.5f;
  const float lo = std::max(0.0f, c - hw), hi = std::min(L, c + hw);
  const int a = RoundReal(lo + 0.5f), b = RoundReal(hi - 0.5f);
  const int i0 = std::clamp(a - 1, 0, kOilMaxWells - 1), i1 = std::clamp(b, 0, kOilMaxWells - 1);
  const bool wide = mWellsPerPixel > 1;
  const bool impasto = cbrush_do_depth;
  // 3. Sums.
  SpanSums S;
  auto add = [&](int j, float w) {
    S.profile += w * mBristleProfile[j];
    S.noisy += w * mNoisyBristleProfile[j];
    S.fade += w * mEdgeFadeProfile[j];
    add_colour(mColorWell[j], w, S.cover, S.rgb);
    add_colour(mLoadedColorWell[j], w, S.loaded_cover, S.loaded_rgb);
    if (wide) {
      S.amount += w * static_cast<double>(mAmountWell[j]);
      S.loaded_amount += w * static_cast<double>(mLoadedAmountWell[j]);
      if (impasto) {
        S.depth += w * static_cast<double>(mDepthWell[j]);
        S.loaded_depth += w * static_cast<double>(mLoadedDepthWell[j]);
      }
    }
  };
  if (wide) {
    add(i0, 1 - lo + i0);
    for (int j = std::max(a, 0); j < b && j < kOilMaxWells; ++j) add(j, 1);
    add(i1, hi - i1);
  } else {
    add(i0, 0.5f);
    add(i1, 0.5f);
    // The two end amounts are added as 32-bit words before halving.
    S.amount = static_cast<uint32_t>(mAmountWell[i0] + mAmountWell[i1]) * 0.5f;
    S.loaded_amount = static_cast<uint32_t>(mLoadedAmountWell[i0] + mLoadedAmountWell[i1]) * 0.5f;
    if (impasto) {
      S.depth = (static_cast<int>(mDepthWell[i0]) + static_cast<int>(mDepthWell[i1])) * 0.5;
      S.loaded_depth = (static_cast<int>(mLoadedDepthWell[i0]) + static_cast<int>(mLoadedDepthWell[i1])) * 0.5;
    }
  }
  // 4. Averages.
  const float inv = wide ? 1 / mWellsPerPixel : 1.0f;
  const float P = S.profile * inv, N = S.noisy * inv, E = S.fade * inv;
  // 5. Coverage.
  const float A = S.cover, AL = S.loaded_cover;
  if (A < kTiny || E < kTiny) return false;
  const float alpha = AL * (1 - u) + A * u;
  float amt = quadCoverage * E * inv * alpha;
  const bool impasto_row = depthWord && impasto;
  if (!impasto_row) {
    if (N < kTiny) return false;
    amt *= N;
  }
  if (amt < kTiny) return false;
  // 6. Colour and paint, from the previous edge's wells to the new edge's.
  float rgb[3];
  float wL = 0, wC = 1;
  if (AL < kTiny) {
    for (int k = 0; k < 3; ++k) rgb[k] = S.rgb[k] / A;
  } else {
    for (int k = 0; k < 3; ++k) rgb[k] = u * (S.rgb[k] / A) + (1 - u) * (S.loaded_rgb[k] / AL);
    wL = 1 - u, wC = u;
  }
  const float paint = static_cast<float>((S.loaded_amount * wL + S.amount * wC) * inv);
  const float wellDepth = static_cast<float>((S.loaded_depth * wL + S.depth * wC) * inv);
  if (paint < kTiny) return false;
  amt = std::min(255.0f, amt);
  const float amt0 = amt;
  return PaintShaped(pixel, depthWord, maskCover, grainByte, u, v, lo, hi, P, E, rgb, paint, wellDepth, amt0, px, py,
                     capDepth, transparent);
}

bool CDigitalOilTool::PaintShaped(uint32_t* pixel, uint32_t* depthWord, uint32_t maskCover, uint32_t grainByte, float u,
                                  float v, float lo, float hi, float P, float E, const float* rgb, float paint,
                                  float wellDepth, float amt0, int px, int py, bool capDepth, bool transparent) {
  const BrushDefinition& d = def();
  const BrushStateRec& st = *glbTessary.BSR;
  const auto seed = static_cast<uint32_t>(mRandom.state);
  const float g = mQuadEdgeLength;
  auto result = [&](float amt1, float X) { return E > 0.8f && 0.2f * amt1 < X; };
  // 7. The dab's phase shapes the amount.
  float amt = amt0;
  bool faded = false;
  if (mDabPhase == kDabDown) {
    const float f = 20000 * g + 800000;
    const uint32_t n = oil_noise::SNoise(seed, oil_noise::noise_coordinate(0.5f * u * f) + mNoiseOffset,
                                         oil_noise::noise_coordinate(f * v));
    const double m = 0.5 + 1.5 * mBristling * (n / 65535.0 - 0.5);
    const float sh = static_cast<float>(gaussian(u - 0.5f) * gaussian(v - 0.5f) + 0.24 * m);
    if (sh <= 0.3f) return result(amt0, amt0);
    if (sh < 0.65f) amt *= (sh - 0.3f) / (0.65f - 0.3f), faded = true;
  } else if (mDabPhase == kFirstDab || mDabPhase == kTurnDab || mDabPhase == kLastDab) {
    const bool last = mDabPhase == kLastDab;
    const float t = std::clamp(last ? u + 0.45f - 0.25f * P : u - 0.45f + 0.25f * P, 0.0f, 1.0f);
    const float weight = last ? gaussian(t) : gaussian(1 - t);
    const float f = std::max(0.01f, 1 - mClumpiness) * 40000 * g + 400000;
    const uint32_t n = oil_noise::StreakNoise(seed, oil_noise::noise_coordinate(0.0001f * f * t) + mNoiseOffset,
                                              oil_noise::noise_coordinate((2 * v - 1) * f));
    const float T = 0.5f - 0.15f * mBristling;
    const float sh = static_cast<float>(weight + 0.8f * T * (0.5 + 0.75 * mBristling * (n / 65535.0 - 0.5)));
    if (sh <= T) return result(amt0, amt0);
    if (sh < 0.6f) amt *= (sh - T) / (0.6f - T), faded = true;
  }
  const float amt1 = amt;
  // 8.
  if (amt1 < kTiny) return result(amt1, amt0);
  // 9. Trail-off, selection, grain.
  if (mTrailOffLength > paint) {
    amt = paint / mTrailOffLength * amt;
    if (amt < kTiny) return result(amt1, amt);
  }
  if (st.drawing_mode != MASK_NONE) {
    amt -= static_cast<float>(maskCover);
    if (amt < kTiny) return result(amt1, amt);
  }
  const bool impasto = depthWord && cbrush_do_depth;
  const float dd = impasto ? static_cast<float>(*depthWord) - 32768.0f : 0;
  const float dn = dd * mDepthScaleInverse, fz = std::min(1.0f, paint * 0.000001f);
  const float fill = mPaintLoadF > kTiny ? std::min(1.0f, paint / mPaintLoadF)
                     : mWetnessAmount > kTiny ? std::min(1.0f, paint / static_cast<float>(mWetnessAmount))
                                              : 0.0f;
  if (!(impasto && dn >= kTiny) && mGrainInverse < 1) {
    const float gA = mGrainInverse > 0
                         ? std::min(255.0f, (1 / 255.0f) * mGrainThreshold * mGrainFraction * (255.0f - grainByte) * amt)
                         : 0.0f;
    amt = amt + (gA - amt) * (1 - fill) * (1 - fill);
  }
  if (amt < kTiny) return result(amt1, amt);
  // 10. Colour.
  const float al = amt * (d.opacity * mOpacityFraction);
  if (pixel && cbrush_do_color) {
    if (mask) DoAlphaBlend(al, rgb[2], 0, 0, pixel, false);
    else DoAlphaBlend(al, rgb[0], rgb[1], rgb[2], pixel, transparent);
  }
  // 11. Impasto height.
  if (impasto) {
    double hm;
    if (mDabPhase == kDabDown) {
      const float fz0 = 400 * g + 20000;
      const uint32_t n = oil_noise::StreakNoise(seed, oil_noise::noise_coordinate(static_cast<double>(px) * fz0 + mNoiseOffset),
                                                oil_noise::noise_coordinate(static_cast<double>(py) * fz0 + mNoiseOffset));
      hm = 0.5 + 0.5 * n / 65535.0;
    } else {
      const auto across = static_cast<int64_t>(0.5f * (60000 - 50000 * mClumpiness) * (std::max(0.0f, lo - 0.5f) - 0.5f + hi));
      const uint32_t n = oil_noise::StreakNoise(seed, mDabCount * 5000 + mNoiseOffset,
                                                static_cast<int32_t>(static_cast<uint32_t>(across)) + mNoiseOffset);
      hm = 0.75 + (0.75 + 0.25 * mBristling) * (0.5 * n / 65535.0);
    }
    const auto az = static_cast<float>(amt * hm);
    const float base = dd >= 0 ? 32768.0f : 32768.0f + RoundReal(dd);
    const float H = fz * d.depth * az;
    float z;
    if (mDabPhase == kDabDown) {
      z = mDepthFraction * H;
    } else {
      const auto q = static_cast<float>((1.0 - static_cast<double>(P) * E) * std::min(1.0f, dn + fz) * mDepthScale);
      const float b0 = mDabPhase == kDab ? wellDepth : dd;
      z = b0 + mWetness * mPressureFraction * (std::min(dd, q) - b0);
      z = std::max(H, z) * mDepthFraction;
      if (capDepth && dd > 0) z = std::min(dd, z);
    }
    if (faded && dd > 0 && z > 0 && dd > H) z = std::min(dd, dd + (z - dd) * az * (1 / 255.0f));
    *depthWord = static_cast<uint32_t>(static_cast<int64_t>(base) + static_cast<int64_t>(z));
  }
  return result(amt1, al);
}

// The canvas colour S and its coverage under a pickup point; false when nothing can be read.
bool CDigitalOilTool::pickup_sample(int x, int y, bool clone, int maskColumns, int maskRows, uint32_t& S,
                                    uint32_t& cv) {
  const BrushStateRec& st = *glbTessary.BSR;
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  const bool transparent = !mask && picture_ != static_cast<picture*>(doc);
  const int ox = glbFunc.GetOrgX ? glbFunc.GetOrgX(picture_) : 0, oy = glbFunc.GetOrgY ? glbFunc.GetOrgY(picture_) : 0;
  auto own_pixel = [&] {
    uint32_t p = 0;
    if (picture_->pd.valid()) picture_->pd->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &p);
    return p;
  };
  if (clone) {
    picture* source = *glbTessary.clone_source;
    if (!glbFunc.load_averaged_pixel_composited) return false;
    S = glbFunc.load_averaged_pixel_composited(static_cast<canvas*>(source), static_cast<int16_t>(x + ox),
                                                static_cast<int16_t>(y + oy), 1) & 0x00FFFFFFu;
    if (!transparent) S |= 0xFF000000u;
  } else if (st.pick_up_color && doc) {
    const int cx = x + ox, cy = y + oy;
    int16_t rows = 0, columns = 0;
    if (glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(doc, &rows, &columns);
    S = 0;
    if (cx >= 0 && cy >= 0 && cx < columns && cy < rows && glbFunc.load_pixel_composited_below_floater &&
        glbFunc.pixel_combine) {
      // The layer's own pixel over what lies below it, as the compositor would show it.
      uint32_t below = glbFunc.load_pixel_composited_below_floater(doc, picture_, static_cast<int16_t>(cx),
                                                                   static_cast<int16_t>(cy));
      uint32_t over = own_pixel();
      glbFunc.pixel_combine(static_cast<layer*>(picture_), &below, &over, false);
      S = below;
    }
  } else if (IPictureDatabase* db = mask ? oil_mask_database(mask) : nullptr; mask) {
    uint32_t m = 0;
    if (db && x < maskColumns && y < maskRows) {
      db->pb_get_mask(static_cast<short>(y), static_cast<short>(x), 1, &m, 3, false);
      m >>= 24;
    }
    S = 0xFF000000u + m * 0x010101u;
  } else {
    S = own_pixel();
  }
  cv = 255;
  if (transparent && !st.pick_up_color) cv = 255 - (S >> 24);
  return true;
}

// Updates well positions [from, to) from one pickup sample.
void CDigitalOilTool::pickup_positions(int from, int to, uint32_t S, uint32_t cv, int32_t h, int32_t ht, float r,
                                       bool clone, float fq) {
  const auto seed = static_cast<uint32_t>(mRandom.state);
  for (int j = from; j < to; ++j) {
    const int c = mDabReversal ? mWellCount - 1 - j : j;
    if (c < 0 || c >= kOilMaxWells) continue;
    if (cbrush_do_depth) mDepthWell[c] = static_cast<uint32_t>(ht);
    const float z = oil_noise::StreakNoise(seed, mNoiseOffset, oil_noise::noise_coordinate(c * fq)) / 65535.0f + 1;
    const uint32_t w = mAmountWell[c];
    const float F = mPaintLoad == 0 ? 64.0f : w >= 1 ? mPaintLoadF / static_cast<float>(w) : 1.0f;
    const float Ep = r * z * (1 - mPickupProfile[c]) * F * mBlend;
    const int64_t hh = h;
    int32_t e = 0;
    if (hh > w) e = std::min(64, 2 * RoundReal(Ep));
    else if (h != 0) e = std::min(32, 2 * RoundReal(Ep));
    if (!clone) {
      int64_t nw;
      if (hh > w) {
        nw = std::min<int64_t>(mWetnessAmount, w + RoundReal(z * 0.25f * mBristleProfile[c] * static_cast<float>(hh - w)));
      } else {
        int64_t dr = RoundReal((2 - mBristleProfile[c]) * mViscosity * z);
        if (h > 0 && dr > (h >> 4)) dr -= h >> 4;
        nw = std::max<int64_t>(0, w - dr);
      }
      mAmountWell[c] = static_cast<uint32_t>(std::max<int64_t>(0, nw));
    }
    const uint32_t o = mColorWell[c];
    const uint32_t kc = o == 0 ? cv : static_cast<uint32_t>(std::clamp(e, 0, 255));
    mColorWell[c] = oil_coverage_over((S & 0x00FFFFFFu) + (kc << 24), o);
  }
}

void CDigitalOilTool::SampleCanvasPaint(const PPt& from, const PPt& to) {
  std::copy(mColorWell, mColorWell + kOilMaxWells, mLoadedColorWell);
  std::copy(mAmountWell, mAmountWell + kOilMaxWells, mLoadedAmountWell);
  if (cbrush_do_depth) std::copy(mDepthWell, mDepthWell + kOilMaxWells, mLoadedDepthWell);
  const float dx = to.x - from.x, dy = to.y - from.y, len = std::sqrt(dx * dx + dy * dy);
  if (len < kTiny || !picture_) return;
  const float step = 1 / len;
  const float fq = (len + len) * 500 + 40150;  // the streak noise's frequency along the edge
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  const bool clone = def().clone_sample && source && source->is_document;
  int16_t rows = 0, columns = 0;
  if (glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(picture_, &rows, &columns);
  int maskColumns = columns, maskRows = rows;
  if (IPictureDatabase* db = mask && mask->type == 4 ? oil_mask_database(mask) : nullptr) {
    maskColumns = db->tiles_across * 960;
    maskRows = db->tiles_down * 240;
  }
  picture* painted = glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
  IPictureDatabase* depthdb = cbrush_do_depth && painted && painted->dd.valid() ? painted->dd.get() : nullptr;
  const bool underlying = glbTessary.BSR->pick_up_color != 0;
  const int64_t full = (static_cast<int64_t>(mWetnessAmount) * 255) >> 11;
  int H = 0;
  float t = 0;
  for (int guard = 0; guard <= static_cast<int>(len) + 2; ++guard) {
    t += step;
    const int x = RoundReal(dx * t + from.x), y = RoundReal(dy * t + from.y);
    const int M = std::min(mWellCount, RoundReal(mWellCountF * t));
    if (x >= 0 && x < columns && y >= 0 && y < rows) {
      uint32_t S = 0, cv = 0;
      if (pickup_sample(x, y, clone, maskColumns, maskRows, S, cv)) {
        int32_t h = static_cast<int32_t>((static_cast<int64_t>(cv) * mWetnessAmount) >> 11);
        int32_t ht = 0;
        if (cbrush_do_depth) {
          uint32_t D = 32768;
          if (depthdb) depthdb->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &D);
          ht = std::clamp(static_cast<int32_t>(D) - 32768, 0, 1024);
          // From the clone source or the composited picture the paint keeps the plain form.
          if (!clone && !underlying)
            h = static_cast<int32_t>(static_cast<int64_t>(mDepthScaleInverse * 1000000.0 * ht) * mWetness);
        }
        const float r = mWetnessAmount > 0 && full > 0 ? static_cast<float>(h) / static_cast<float>(full) : 1.0f;
        if (H < M) pickup_positions(H, M, S, cv, h, ht, r, clone, fq);
      }
    }
    H = std::max(H, M);
    if (M >= mWellCount) break;
  }
}
