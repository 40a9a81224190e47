// The soft blur of the float and pixel work rasters: a separable [1, 2, 1] / 4 filter at
// doubling tap spacings. A missing neighbour at an edge is replaced by the first or last row
// (column), not mirrored. One pass routine serves both rasters through a small arithmetic
// policy: floats sum in double precision, bytes round with (a + 2b + c + 2) >> 2.
#include "engine/soften_layer.h"

#include <algorithm>
#include <cmath>

#include "core/fixed_point.h"
#include "engine/liquid_ink.h"
#include "host/memory.h"

namespace {

struct FloatMath {
  using Element = float;
  static constexpr int kChannels = 1;
  using Weight = double;
  static float filter(float a, float b, float c) {
    return static_cast<float>((static_cast<double>(a) + 2.0 * b + c) * 0.25);
  }
  static Weight weight(float w) { return w; }
  static float blend(float old_value, float new_value, Weight w) {
    return static_cast<float>(old_value + (static_cast<double>(new_value) - old_value) * w);
  }
};

struct ByteMath {
  using Element = uint8_t;
  static constexpr int kChannels = 4;
  using Weight = int;
  static uint8_t filter(int a, int b, int c) { return static_cast<uint8_t>((a + 2 * b + c + 2) >> 2); }
  static Weight weight(float w) { return saturating_round(w * 65536.0f + 0.5f, Rounding::kTowardZero); }
  static uint8_t blend(int old_value, int new_value, Weight w) {
    return static_cast<uint8_t>(old_value + (((new_value - old_value) * w + 32768) >> 16));
  }
};

// log2 as ln x / ln 2 in double precision, rounded to single precision.
float log2f_rounded(double x) { return static_cast<float>(std::log(x) / std::log(2.0)); }

// Column pass from data into temp: every row at once, so the inner loop runs along a row.
template <typename M>
void column_pass(const typename M::Element* src, typename M::Element* dst, int rows, int cols, int c) {
  const int n = cols * M::kChannels;
  for (int r = 0; r < rows; ++r) {
    const auto* up = src + static_cast<long>(r >= c ? r - c : 0) * n;
    const auto* mid = src + static_cast<long>(r) * n;
    const auto* down = src + static_cast<long>(r + c < rows ? r + c : rows - 1) * n;
    auto* out = dst + static_cast<long>(r) * n;
    for (int i = 0; i < n; ++i) out[i] = M::filter(up[i], mid[i], down[i]);
  }
}

// Row pass from temp back into data; with a weight the result is blended with data's values.
template <typename M, bool kBlend>
void row_pass(const typename M::Element* src, typename M::Element* dst, int rows, int cols, int c,
              typename M::Weight w) {
  constexpr int N = M::kChannels;
  const int n = cols * N;
  for (int r = 0; r < rows; ++r) {
    const auto* t = src + static_cast<long>(r) * n;
    auto* out = dst + static_cast<long>(r) * n;
    for (int k = 0; k < cols; ++k) {
      const auto* left = t + (k >= c ? k - c : 0) * N;
      const auto* right = t + (k + c < cols ? k + c : cols - 1) * N;
      for (int ch = 0; ch < N; ++ch) {
        auto v = M::filter(left[ch], t[k * N + ch], right[ch]);
        out[k * N + ch] = kBlend ? M::blend(out[k * N + ch], v, w) : v;
      }
    }
  }
}

template <typename M>
typename M::Element* elements(void* p) {
  return static_cast<typename M::Element*>(p);
}

// The weight of the last pass is limited to 0..1: above 1 it would extrapolate past the blurred
// values (and leave the byte range), which happens when a small raster caps the pass count.
float limited_weight(float w) { return std::clamp(w, 0.0f, 1.0f); }

template <typename M, typename Layer>
void soften(Layer& layer, float amount) {
  if (layer.rows < 2 || layer.cols < 2 || !layer.data || !layer.scratch) return;
  const float half = std::min(layer.cols * 0.5f, layer.rows * 0.5f);
  const int m = static_cast<int>(std::floor(log2f_rounded(half)));
  if (!(amount >= 2.0f)) return;
  const float a = log2f_rounded(amount);
  const int n = std::min(static_cast<int>(std::floor(a)), m);
  Layer temp;
  temp.rows = layer.rows;
  temp.cols = layer.cols;
  temp.data = layer.scratch;
  for (int k = 0; k < n; ++k) layer.SoftenConvolution(&temp, 1 << k);
  layer.InterpolatedSoftenConvolution(&temp, 1 << n, a - static_cast<float>(n));
  temp.data = nullptr;
}

int sidebearing(float amount) {
  if (amount == 0.0f) return 0;
  return static_cast<int>(std::floor(1.25 * static_cast<double>(amount))) + 1;
}

}  // namespace

CFloatLayer::~CFloatLayer() {
  if (owns && data) DisposePtr(reinterpret_cast<Ptr>(data));
}

int CFloatLayer::SoftenSidebearing(float amount) { return sidebearing(amount); }

void CFloatLayer::Soften(float amount) { soften<FloatMath>(*this, amount); }

void CFloatLayer::SoftenConvolution(CFloatLayer* temp, int spacing) {
  column_pass<FloatMath>(data, temp->data, rows, cols, spacing);
  row_pass<FloatMath, false>(temp->data, data, rows, cols, spacing, 0.0);
}

void CFloatLayer::InterpolatedSoftenConvolution(CFloatLayer* temp, int spacing, float weight) {
  column_pass<FloatMath>(data, temp->data, rows, cols, spacing);
  row_pass<FloatMath, true>(temp->data, data, rows, cols, spacing, FloatMath::weight(limited_weight(weight)));
}

CPixelLayer::~CPixelLayer() {
  if (owns && data) DisposePtr(reinterpret_cast<Ptr>(data));
}

int CPixelLayer::SoftenSidebearing(float amount) { return sidebearing(amount); }

void CPixelLayer::Soften(float amount) { soften<ByteMath>(*this, amount); }

void CPixelLayer::SoftenConvolution(CPixelLayer* temp, int spacing) {
  column_pass<ByteMath>(elements<ByteMath>(data), elements<ByteMath>(temp->data), rows, cols, spacing);
  row_pass<ByteMath, false>(elements<ByteMath>(temp->data), elements<ByteMath>(data), rows, cols, spacing, 0);
}

void CPixelLayer::InterpolatedSoftenConvolution(CPixelLayer* temp, int spacing, float weight) {
  column_pass<ByteMath>(elements<ByteMath>(data), elements<ByteMath>(temp->data), rows, cols, spacing);
  row_pass<ByteMath, true>(elements<ByteMath>(temp->data), elements<ByteMath>(data), rows, cols, spacing,
                           ByteMath::weight(limited_weight(weight)));
}

namespace {

// The liquid-ink layer softens blocks of its ink height and ink colour through these.
template <typename Layer, typename Element>
void soften_block(Element* block, int width, int height, float amount, Element* scratch) {
  if (width > INT16_MAX || height > INT16_MAX) return;
  Layer layer;
  layer.rows = static_cast<int16_t>(height);
  layer.cols = static_cast<int16_t>(width);
  layer.data = block;
  layer.scratch = scratch;
  layer.Soften(amount);
  layer.data = nullptr;
}

}  // namespace

void InstallLiquidInkSoften() {
  LiquidInkSoften soften;
  soften.heights = soften_block<CFloatLayer, float>;
  soften.colours = soften_block<CPixelLayer, uint32_t>;
  SetLiquidInkSoften(soften);
}
