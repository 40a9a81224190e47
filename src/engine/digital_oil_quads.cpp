// The oil tool's quads: the repair of a new edge that folds over the previous one or lengthens
// too fast, the culling of quads outside the picture, the changed area and the record of each
// quad, and the alpha blend with which the paint is written.
#include <algorithm>
#include <cmath>

#include "bristle_common.h"
#include "document/items.h"
#include "engine/digital_oil.h"

using bristle_detail::def;

namespace {

using QPt = CColorMixTabletPoint;

QPt quad_add(const QPt& a, const QPt& b) { return {a.x + b.x, a.y + b.y, a.pressure + b.pressure, a.tilt + b.tilt, a.bearing + b.bearing}; }
QPt quad_sub(const QPt& a, const QPt& b) { return {a.x - b.x, a.y - b.y, a.pressure - b.pressure, a.tilt - b.tilt, a.bearing - b.bearing}; }
QPt quad_scale(const QPt& a, float k) { return {a.x * k, a.y * k, a.pressure * k, a.tilt * k, a.bearing * k}; }
float quad_distance(const QPt& a, const QPt& b) { return std::hypot(a.x - b.x, a.y - b.y); }
int32_t quad_round(float x) { return static_cast<int32_t>(x >= 0 ? x + 0.5f : x - 0.5f); }

// The edge-length ratio k of a pull towards the far corner, eased by a tenth towards 1.
float eased_ratio(float near, float length) {
  const float k = length > 0 ? near / length : 1.0f;
  return k + (1 - k) * 0.1f;
}

// The midpoint of two corners in x and y, with the mean of their other fields.
QPt quad_mid(const QPt& a, const QPt& b) { return quad_scale(quad_add(a, b), 0.5f); }

}  // namespace

void CDigitalOilTool::DoQuad(const QPt& left, const QPt& right, CRect& rect) {
  QPt NL = left, NR = right;
  const QPt PL = mLeftEdgePoint, PR = mRightEdgePoint;
  const float reach = 0.85f * 2 * def().radius;
  QPt I;
  if (mQuadArray.mQuads[0] && mQuadArray.mQuads[0]->SelfIntersect(NL, NR, I)) {
    // One side of the brush pivots inside its own width: paint a wedge on the outer side.
    const float c = (PR.x - NR.x) * (I.y - NR.y) - (PR.y - NR.y) * (I.x - NR.x);
    if (c >= 0) {
      const QPt M = quad_mid(PR, NR);
      const bool near = std::hypot(PL.x - M.x, PL.y - M.y) < reach;
      if (!near) NR = M, NL = PL;
      const QPt Q = quad_add(PL, quad_scale(quad_sub(NR, PR), 0.0001f));
      DrawQuad(PL, PR, Q, NR);
      if (near) NL = quad_add(NR, quad_scale(quad_sub(NL, NR), eased_ratio(quad_distance(PL, NR), quad_distance(NL, NR))));
    } else {
      const QPt M = quad_mid(PL, NL);
      const bool near = std::hypot(PR.x - M.x, PR.y - M.y) < reach;
      if (!near) NL = M, NR = PR;
      const QPt Q = quad_add(PR, quad_scale(quad_sub(NL, PL), 0.0001f));
      DrawQuad(PL, PR, NL, Q);
      if (near) NR = quad_add(NL, quad_scale(quad_sub(NR, NL), eased_ratio(quad_distance(PR, NL), quad_distance(NR, NL))));
    }
  } else if (!DrawSquishedQuad(NL, NR)) {
    DrawQuad(PL, PR, NL, NR);
  }
  const float xs[4] = {NL.x, NR.x, PL.x, PR.x}, ys[4] = {NL.y, NR.y, PL.y, PR.y};
  rect.left = quad_round(*std::min_element(xs, xs + 4) - 1);
  rect.top = quad_round(*std::min_element(ys, ys + 4) - 1);
  rect.right = quad_round(*std::max_element(xs, xs + 4) + 1);
  rect.bottom = quad_round(*std::max_element(ys, ys + 4) + 1);
  if (cbrush_do_depth) rect.left -= 5, rect.bottom += 5;
  mLeftEdgePoint = NL;
  mRightEdgePoint = NR;
  mRenderedQuad.SetPoints(NL, NR, mDirection);
  mQuadArray.Push(mRenderedQuad);
  mQuadArray.FilterQuads();
}

bool CDigitalOilTool::DrawSquishedQuad(QPt& NL, QPt& NR) {
  const QPt PL = mLeftEdgePoint, PR = mRightEdgePoint;
  const float c = eased_ratio(quad_distance(PL, PR), quad_distance(NL, NR));
  if (c > 0.99f) return false;
  const QPt along = quad_sub(NL, NR);
  const QPt candidates[4][2] = {
      {quad_add(NR, quad_scale(along, c)), NR},   // shortened towards NR
      {quad_sub(NR, quad_scale(along, c)), NR},   // beyond NR
      {NL, quad_add(NL, quad_scale(along, c))},   // beyond NL
      {NL, quad_sub(NL, quad_scale(along, c))},   // shortened towards NL
  };
  auto cost = [&](const QPt& l, const QPt& r) {
    auto dist = [](const QPt& a, const QPt& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); };
    return std::min(dist(r, PR) + dist(l, PL), dist(r, PL) + dist(l, PR));
  };
  int best = 0;
  double best_cost = cost(candidates[0][0], candidates[0][1]);
  for (int k = 1; k < 4; ++k) {
    const double v = cost(candidates[k][0], candidates[k][1]);
    if (v < best_cost) best = k, best_cost = v;
  }
  NL = candidates[best][0];
  NR = candidates[best][1];
  DrawQuad(PL, PR, NL, NR);
  return true;
}

void CDigitalOilTool::DrawQuad(const QPt& P1, const QPt& P2, const QPt& P3, const QPt& P4) {
  int16_t rows = 0, columns = 0;
  if (picture_ && glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(picture_, &rows, &columns);
  const float ys[4] = {P1.y, P2.y, P3.y, P4.y}, xs[4] = {P1.x, P2.x, P3.x, P4.x};
  const float yMin = *std::min_element(ys, ys + 4), yMax = *std::max_element(ys, ys + 4);
  if (yMin >= rows || yMax < 0) return;
  if (std::all_of(xs, xs + 4, [](float x) { return x < 0; })) return;
  if (std::all_of(xs, xs + 4, [columns](float x) { return x >= columns; })) return;
  // The row-by-row traversal that hands each covered pixel to the paint comes with the paint
  // model; until then the quad is only counted.
  ++mQuadsDrawn;
}

void CDigitalOilTool::DoAlphaBlend(float alpha, float r, float g, float b, uint32_t* pixel, bool layer) {
  if (alpha < 0.000001f) return;
  const float a = alpha / 255.0f;
  const uint32_t old = *pixel;
  auto channel = [](uint32_t word, int shift) { return static_cast<float>((word >> shift) & 255u); };
  auto pack = [](int top, int red, int green, int blue) {
    return static_cast<uint32_t>(top) << 24 | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue);
  };
  const bool solid = 255 - alpha < 0.000001f;
  if (!layer) {
    const int top = static_cast<int>(old >> 24);
    if (solid) *pixel = pack(top, quad_round(r), quad_round(g), quad_round(b));
    else
      *pixel = pack(top, quad_round(r * a + channel(old, 16) * (1 - a)), quad_round(g * a + channel(old, 8) * (1 - a)),
                    quad_round(b * a + channel(old, 0) * (1 - a)));
    return;
  }
  if ((old >> 24) == 255 || solid) {
    *pixel = pack(255 - quad_round(alpha), quad_round(r), quad_round(g), quad_round(b));
    return;
  }
  const float d = (255 - channel(old, 24)) / 255.0f;
  const float out = d + a - d * a, w = d - d * a;
  *pixel = pack(255 - quad_round(out * 255), quad_round((channel(old, 16) * w + r * a) / out),
                quad_round((channel(old, 8) * w + g * a) / out), quad_round((channel(old, 0) * w + b * a) / out));
}
