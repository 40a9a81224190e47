// The clip rotation of image-hose items: transforms, corners and the row scan of the rotated
// rectangle, sampling the nozzle picture (or its mip pyramid) per target pixel.
#include "engine/clip_rotation.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/fixed_point.h"
#include "core/mip.h"
#include "document/items.h"
#include "engine/host_tables.h"
#include "engine/image_hose.h"

Afro g_afro;

namespace {

constexpr int kMinScale = 256;
constexpr int64_t kOne = 65536;

int32_t mul(int64_t a, int64_t b) { return static_cast<int32_t>(a * b / kOne); }
int whole(int32_t v) { return (v + 32768) >> 16; }
int32_t fixed_of(double v) { return static_cast<int32_t>(kOne * v + 0.5); }

double turn_radians(int32_t angle) { return 2.0 * std::numbers::pi * static_cast<double>(angle & 0xFFFF) / 65536.0; }

// The offsets that map `from` onto `to` with the stored factors.
void place(Affine& t, int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y) {
  t.e = to_x - mul(from_x, t.a) - mul(from_y, t.c);
  t.f = to_y - mul(from_x, t.b) - mul(from_y, t.d);
}

// x per row between two corners: the difference of x over the difference of whole rows.
int32_t slope(const int32_t* from, const int32_t* to) {
  const int rows = whole(to[1]) - whole(from[1]);
  return rows == 0 ? 0 : (to[0] - from[0]) / rows;
}

std::vector<unsigned> g_span;

}  // namespace

void Affine::TransformPoint(int32_t* out, const int32_t* in) const {
  const int32_t x = in[0], y = in[1];
  out[0] = mul(a, x) + e + mul(c, y);
  out[1] = mul(b, x) + f + mul(d, y);
}

void Afro::ComputeAffineMatrices() {
  const double theta = turn_radians(angle);
  const int64_t cos16 = fixed_of(std::cos(theta)), sin16 = fixed_of(std::sin(theta));
  to_target.a = mul(cos16, scale_x);
  to_target.b = mul(-sin16, scale_x);
  to_target.c = mul(sin16, scale_y);
  to_target.d = mul(cos16, scale_y);
  const int64_t inv_x = kOne * kOne / scale_x, inv_y = kOne * kOne / scale_y;
  to_source.a = mul(cos16, inv_x);
  to_source.b = mul(sin16, inv_x);
  to_source.c = mul(-sin16, inv_y);
  to_source.d = mul(cos16, inv_y);
  place(to_target, src_x, src_y, dst_x, dst_y);
  place(to_source, dst_x, dst_y, src_x, src_y);
}

void Afro::SetDabcd(const Rect* item) {
  const int32_t l = dst_x - mul(src_x - int64_t{item->left} * kOne, scale_x);
  const int32_t t = dst_y - mul(src_y - int64_t{item->top} * kOne, scale_y);
  const int32_t r = l + mul(int64_t{item->right - item->left} * kOne, scale_x);
  const int32_t b = t + mul(int64_t{item->bottom - item->top} * kOne, scale_y);
  const int32_t corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};  // clockwise from the top-left
  // Which corner comes out topmost: the quarter of the turn decides.
  const int a = angle & 0xFFFF;
  const int first = a == 0 ? 0 : 1 + (a - 1) / 16384;
  int32_t* named[4] = {top, right, bottom, left};
  const double theta = turn_radians(angle), cs = std::cos(theta), sn = std::sin(theta);
  const double cx = dst_x / 65536.0, cy = dst_y / 65536.0;
  for (int k = 0; k < 4; ++k) {
    const int32_t* p = corners[(first + k) % 4];
    const double x = p[0] / 65536.0 - cx, y = p[1] / 65536.0 - cy;
    named[k][0] = fixed_of(cs * x + sn * y + cx);
    named[k][1] = fixed_of(-sn * x + cs * y + cy);
  }
}

Rect Afro::Prepare(const Rect* item, int dx, int dy, int sx, int sy, int scale, int turn) {
  src_x = sx;
  src_y = sy;
  dst_x = dx;
  dst_y = dy;
  scale_x = scale_y = scale <= kMinScale ? kMinScale : scale;
  angle = turn;
  ComputeAffineMatrices();
  SetDabcd(item);
  return Rect{static_cast<int16_t>(whole(top[1])), static_cast<int16_t>(whole(left[0])),
              static_cast<int16_t>(whole(bottom[1])), static_cast<int16_t>(whole(right[0]))};
}

void Afro::RotatePictureClip(picture* target, picture* nozzle, const Rect*, int, int, int, int, int scale, int,
                             bool to_mask, bool grain, bool opacity, int item_number, StructuredCloneParams&) {
  if (!target || !nozzle) return;
  Mip* mip = nozzle->mip && nozzle->mip->levels > 1 ? nozzle->mip : nullptr;
  const int level = mip ? round_fixed(std::log2(65536.0 / std::max(scale, kMinScale))) : 0;
  auto sample = [&](int32_t x, int32_t y) -> unsigned {
    if (mip) return mip->MipSample(x, y, level, item_number);
    return glbFunc.pb_get_tmap_alpha ? glbFunc.pb_get_tmap_alpha(nozzle, x, y) : 0u;
  };
  const int width = whole(right[0]) - whole(left[0]) + 3;
  if (width <= 0) return;
  if (static_cast<int>(g_span.size()) < width) g_span.resize(width);
  unsigned* span = g_span.data();
  const int32_t u = slope(top, left), w = slope(top, right), p = slope(left, bottom), q = slope(right, bottom);
  const int32_t y0 = (top[1] & ~0xFFFF) + 32768;
  int32_t xl = top[0] + mul(u, y0 - top[1]), xr = top[0] + mul(w, y0 - top[1]);
  int32_t left_slope = u, right_slope = w;
  int32_t at[2] = {xl, y0}, s[2];
  to_source.TransformPoint(s, at);
  int o = whole(xl);
  auto rows = [&](int from, int to, bool only_wide) {
    for (int j = from; j < to; ++j) {
      if (j == whole(right[1])) {
        xr = right[0];
        right_slope = q;
      }
      o = whole(xl);
      // The span is held to the buffer; rows outside the target are passed over unsampled.
      const int n = std::min(whole(xr) - o + 1, width);
      if (n >= 1 && j >= 0 && j < target->height) {
        int32_t x = s[0], y = s[1];
        for (int i = 0; i < n; ++i, x += to_source.a, y += to_source.b) span[i] = sample(x, y);
        if (!only_wide || o < whole(xr)) output_image_hose_span(target, span, o, j, n, to_mask, grain, opacity);
      }
      xl += left_slope;
      xr += right_slope;
      const int k = whole(xl) - o;
      s[0] += to_source.c + to_source.a * k;
      s[1] += to_source.d + to_source.b * k;
      o = whole(xl);
    }
  };
  rows(whole(top[1]), whole(left[1]), true);
  // The left edge turns at the left corner; the source follows the change of starting column.
  const int k = whole(left[0]) - o;
  s[0] += to_source.a * k;
  s[1] += to_source.b * k;
  xl = left[0];
  left_slope = p;
  rows(whole(left[1]), whole(bottom[1]), false);
}
