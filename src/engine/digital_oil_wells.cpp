// The digital oil tool's wells and parameters: loading the brush for a stroke (from the last
// stroke's colours, the clone source, the colour mixer pad or the current colour), smoothing the
// amount and depth wells, the exchange of 100 colours with the mixer pad, the oil, grain and
// impasto parameters, and the pixel bounds of a quad.
#include <algorithm>
#include <cmath>

#include "bristle_common.h"
#include "engine/brush_object.h"
#include "engine/digital_oil.h"
#include "document/items.h"

using bristle_detail::def;

namespace {


picture* oil_clone_canvas() {
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  return source && source->is_document ? source : nullptr;
}

}  // namespace

float CDigitalOilTool::GetTiltFactor(float tilt) { return tilt <= 0.3142f ? 1.0f : std::min(2.0f, 1.6852f * tilt + 0.4706f); }

void CDigitalOilTool::InitAlphaTable() {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const float v = b / 255.0f * (a / 255.0f * 255.0f);
      mAlphaTable[a][b] = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    }
}

void CDigitalOilTool::SetupOilParams() {
  const BrushDefinition& d = def();
  mTrailOff = d.oil_trailoff;
  mWetness = d.oil_wetness;
  mWetnessAmount = static_cast<int32_t>(d.oil_wetness * 100.0f * 10000.0f);
  if (d.oil_load > 0) {
    const auto g = static_cast<int32_t>(d.oil_load * 100.0f * 10000.0f + 10000.0f);
    mPaintLoad = g;
    mPaintLoadF = static_cast<float>(g);
    mTrailOffLength = std::max(10000.0f, static_cast<float>(g) * mTrailOff * 0.5f);
  } else {
    mPaintLoad = 0;
    mPaintLoadF = 0;
    mTrailOffLength = std::max(10000.0f, 1000000.0f * mTrailOff * 0.25f);
  }
  mViscosity = d.oil_viscosity * 10000.0f;
  const float b = d.oil_blend;
  float c = 0;
  if (b > 0) c = b <= 0.25f ? b + 0.25f : b <= 0.5f ? 7 * b - 1.25f : b <= 0.75f ? 21 * b - 8.25f : 50 * b - 30;
  mBlend = c * (1 + (0.5f - d.oil_viscosity) * 0.25f) * (1 + (d.oil_wetness - 0.5f) * 0.25f) * 0.5f;
  mBristling = d.oil_bristling;
  mClumpiness = d.oil_clumpiness;
}

void CDigitalOilTool::SetupGrain() {
  mGrainFraction = 1;
  mGrainInverse = 1 - def().grain;
  const float c = mGrainInverse;
  const float d = c > 0 ? (c < 0.25f ? std::sqrt(c) : 2 * c) : 0;
  const float gmin = glbTessary.sGrainMin ? *glbTessary.sGrainMin : 0;
  const float gmax = glbTessary.sGrainMax ? *glbTessary.sGrainMax : 255;
  mGrainThreshold = gmax >= gmin + (gmax - gmin) * d ? d : d * d;
}

void CDigitalOilTool::SetupImpasto() {
  if (!cbrush_do_depth) return;
  mDepthScale = 255 * def().depth;
  mDepthScaleInverse = mDepthScale > 0 ? 1 / mDepthScale : 0;
}


void CDigitalOilTool::FilterWells() {
  auto pass = [n = mWellCount](uint32_t* w) {
    if (n <= 0) return;
    uint32_t before = w[0];
    for (int i = 0; i < n; ++i) {
      const uint32_t here = w[i], after = i + 1 < n ? w[i + 1] : w[n - 1];
      w[i] = (before + 2 * here + after) >> 2;
      before = here;
    }
  };
  pass(mAmountWell);
  if (cbrush_do_depth) pass(mDepthWell);
}

void CDigitalOilTool::UpsampleWellsFromMixer() {
  const int k = static_cast<int>(std::ceil(static_cast<double>(mWellCountF) / kOilMixerWells));
  for (int j = kOilMixerWells - 1; j >= 0; --j) {
    const uint32_t c = mLoadedColorWell[j];
    for (int i = j * k; i < (j + 1) * k && i < mWellCount; ++i) mColorWell[i] = c;
  }
  std::copy(mColorWell, mColorWell + kOilMaxWells, mLoadedColorWell);
}

void CDigitalOilTool::DownsampleWellsForMixer() {
  const float step = mWellCountF / kOilMixerWells;
  float p = 0;
  for (int j = 0; j < kOilMixerWells; ++j) {
    mMixerWells[j] = mColorWell[std::min(RoundReal(p), kOilMaxWells - 1)];
    p = std::min(mWellCountF, p + step);
  }
}

bool CDigitalOilTool::CloneSampleAroundPoint(const CColorMixTabletPoint& point, float radius) {
  picture* source = def().clone_sample ? oil_clone_canvas() : nullptr;
  if (!source || !glbFunc.load_averaged_pixel_composited) return false;
  const double theta = 2.0 * point.bearing * M_PI;
  const auto hx = static_cast<float>(std::sin(theta) * radius), hy = static_cast<float>(std::cos(theta) * radius);
  const float x0 = point.x - hx, y0 = point.y - hy, x1 = point.x + hx, y1 = point.y + hy;
  const float l = std::hypot(x1 - x0, y1 - y0);
  if (!(l > 0)) return false;
  int16_t rows = 0, columns = 0;
  if (picture_ && glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(picture_, &rows, &columns);
  const int ox = picture_ && glbFunc.GetOrgX ? glbFunc.GetOrgX(picture_) : 0;
  const int oy = picture_ && glbFunc.GetOrgY ? glbFunc.GetOrgY(picture_) : 0;
  int prev = 0;
  // The sum of the steps may pass 1 by rounding before the far end is sampled; half a step of
  // slack keeps the last positions from being left out.
  const float step = 1 / l, end = 1 + step / 2;
  for (float t = 0; t <= end; t += step) {
    const int x = RoundReal(x0 + (x1 - x0) * t), y = RoundReal(y0 + (y1 - y0) * t);
    const int q = std::min(RoundReal(std::min(t, 1.0f) * mWellCountF), kOilMaxWells);
    if (x >= 0 && y >= 0 && x < columns && y < rows) {
      const uint32_t c = glbFunc.load_averaged_pixel_composited(static_cast<canvas*>(source), static_cast<int16_t>(x + ox),
                                                               static_cast<int16_t>(y + oy), 1) |
                         0xFF000000u;
      for (int i = std::max(prev, 0); i <= q - 1 && i < kOilMaxWells; ++i) mColorWell[i] = c;
    }
    prev = q;
  }
  return true;
}

void CDigitalOilTool::LoadBrush(const CColorMixTabletPoint* cloneAt) {
  const int n = std::clamp(mWellCount, 0, kOilMaxWells);
  if (mPaintLoad == 0) {  // a dry brush paints only what it picks up
    std::fill(mColorWell, mColorWell + kOilMaxWells, 0u);
    std::fill(mAmountWell, mAmountWell + kOilMaxWells, 0u);
    std::copy(mColorWell, mColorWell + kOilMaxWells, mLoadedColorWell);
    std::copy(mAmountWell, mAmountWell + kOilMaxWells, mLoadedAmountWell);
    return;
  }
  if (cbrush_do_depth) {
    std::fill(mDepthWell, mDepthWell + kOilMaxWells, 0u);
    std::copy(mDepthWell, mDepthWell + kOilMaxWells, mLoadedDepthWell);
  }
  const bool dirty = mDirtyMode && mHasDirtyWell;
  if (!cloneAt && !dirty && glbFunc.GetMixerBrushWells && glbFunc.GetMixerBrushWells(mColorWell, &mDabReversal)) {
    std::copy(mColorWell, mColorWell + kOilMixerWells, mLoadedColorWell);
    if (mWellCount > kOilMixerWells) UpsampleWellsFromMixer();
    std::fill(mAmountWell, mAmountWell + n, static_cast<uint32_t>(mPaintLoad));
    std::copy(mAmountWell, mAmountWell + kOilMaxWells, mLoadedAmountWell);
    return;
  }
  uint32_t C = 0xFFFFFFFFu;
  bool filled = false;
  if (cloneAt) filled = CloneSampleAroundPoint(*cloneAt, def().radius);
  else if (globals) C = globals->color | 0xFF000000u;
  std::fill(mAmountWell, mAmountWell + n, static_cast<uint32_t>(mPaintLoad));
  if (dirty) std::copy(mDirtyColorWell, mDirtyColorWell + kOilMaxWells, mColorWell);
  else if (!filled) std::fill(mColorWell, mColorWell + n, C);
  std::copy(mColorWell, mColorWell + kOilMaxWells, mLoadedColorWell);
  std::copy(mAmountWell, mAmountWell + kOilMaxWells, mLoadedAmountWell);
}
