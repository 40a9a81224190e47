#pragma once
// Two small work rasters with a soft blur: CFloatLayer holds one float per pixel, CPixelLayer
// four bytes per pixel filtered as four independent channels. The blur repeats a separable
// [1, 2, 1] / 4 filter with the tap spacing doubled each time (1, 2, 4, ... pixels), so a blur
// of strength s costs about log2(s) passes; the last pass is blended by the fractional part of
// log2(s). The caller provides `data` and an equally sized `scratch` area, so nothing is
// allocated while blurring.
#include <cstdint>

class CFloatLayer {
 public:
  bool owns = false;  // the layer frees `data` when destroyed
  int16_t rows = 0;
  int16_t cols = 0;
  float* data = nullptr;     // rows x cols values, row by row
  float* scratch = nullptr;  // the same size, the intermediate of each pass (owned by the caller)

  CFloatLayer() = default;
  ~CFloatLayer();
  CFloatLayer(const CFloatLayer&) = delete;
  CFloatLayer& operator=(const CFloatLayer&) = delete;

  // The margin in pixels a blur of this amount needs around an area (0 for 0).
  static int SoftenSidebearing(float amount);
  // Blurs `data` in place; amounts below 2 change nothing.
  void Soften(float amount);
  // One full pass at the spacing; temp's data is the intermediate (2 x spacing must not exceed
  // either side).
  void SoftenConvolution(CFloatLayer* temp, int spacing);
  // One pass whose result is blended with the values before it by weight (limited to 0..1).
  void InterpolatedSoftenConvolution(CFloatLayer* temp, int spacing, float weight);
};

class CPixelLayer {
 public:
  bool owns = false;
  int16_t rows = 0;
  int16_t cols = 0;
  uint32_t* data = nullptr;
  uint32_t* scratch = nullptr;

  CPixelLayer() = default;
  ~CPixelLayer();
  CPixelLayer(const CPixelLayer&) = delete;
  CPixelLayer& operator=(const CPixelLayer&) = delete;

  static int SoftenSidebearing(float amount);
  void Soften(float amount);
  void SoftenConvolution(CPixelLayer* temp, int spacing);
  void InterpolatedSoftenConvolution(CPixelLayer* temp, int spacing, float weight);
};

// Installs the two soft blurs as the liquid-ink layer's soften filters (heights, colours).
void InstallLiquidInkSoften();
