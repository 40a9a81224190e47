// The digital oil tool's stroke flow: tablet points are smoothed through a four-point history
// and cut into dab positions along Catmull-Rom segments; each dab lays a new edge across the
// brush and paints the quad behind it, with an overshoot and a flip where the path turns back,
// a lead-in for the first dab and a tail past the last point.
#include <algorithm>
#include <cmath>
#include <new>

#include "bristle_common.h"
#include "engine/digital_oil.h"
#include "engine/color_converter.h"
#include "engine/stroke.h"
#include "document/items.h"
#include "document/masks.h"

using bristle_detail::def;

namespace {

using Pt = CColorMixTabletPoint;

bool oil_same(const Pt& a, const Pt& b) {
  return a.x == b.x && a.y == b.y && a.pressure == b.pressure && a.tilt == b.tilt && a.bearing == b.bearing;
}
bool oil_zero(const Pt& a) { return oil_same(a, Pt{}); }
float oil_length_xy(const Pt& a) { return std::hypot(a.x, a.y); }


constexpr int8_t kAnimatorNoneValue = 1;
constexpr float kTwoPiF = 6.2831853f;
// The pressure expression has a controller of its own, outside the shared list.
constexpr auto kOilPressureController = static_cast<BrushController>(1);

float oil_fraction(int8_t animator, int invert_bit, float direction, BrushTrackingState* state, BrushController c) {
  return get_animation_fraction(animator, ((def().behavior_flags >> invert_bit) & 1) != 0, direction, kTreatScalar,
                                state, c) /
         65536.0f;
}

Pt tablet_point(BrushTrackingState* state) {
  CStrokeData data{};
  CBrush::ConvertTrackingState(state, &data);
  return {data.x, data.y, data.pressure, data.tilt, data.bearing};
}

// The ends of an edge through p across the bristle direction g, r either side; left lies to
// the left of the direction of travel with y growing downwards.
Pt oil_left(const Pt& p, const Pt& g, float r) { return {p.x + g.y * r, p.y - g.x * r, 0, 0, 0}; }
Pt oil_right(const Pt& p, const Pt& g, float r) { return {p.x - g.y * r, p.y + g.x * r, 0, 0, 0}; }

}  // namespace

CDigitalOilTool::CDigitalOilTool(CBrushType type, CBrushGlobals* globals) : CBitmapBrush(type, globals) {
  mRandom.state = 0;  // the profile noise starts from seed 0, not from the clock
  InitAlphaTable();
  ColorConverter::Initialize();
  mNoiseOffset = 0;
  mWellCount = kOilMixerWells;
  mWellCountF = kOilMixerWells;
}

CBrush* CDigitalOilTool::Create(CBrushType type, CBrushGlobals* globals) {
  if (type != kDigitalOilBrushType) return nullptr;
  auto* tool = new (std::nothrow) CDigitalOilTool(type, globals);
  if (tool) tool->SetupToolProfiles();
  return tool;
}

void RegisterDigitalOilTool() { RegisterBrushFactory(kDigitalOilBrushType, &CDigitalOilTool::Create); }

void CDigitalOilTool::Reset(int seed) {
  mNoiseOffset = seed;
  mDabReversal = false;
}

CPixel CDigitalOilTool::GetColor() { return globals ? globals->color : 0; }

bool CDigitalOilTool::angle_driven() const {
  return def().angle_animator != kAnimatorNoneValue || def().angle_jitter > 0;
}

void CDigitalOilTool::advance_noise(float base, float per_pixel, float distance) {
  mNoiseOffset = std::max(0, mNoiseOffset + RoundReal(base + per_pixel * distance));
}

void CDigitalOilTool::DoSetUp() {
  SetupOilParams();
  mHasDirtyWell = false;
  float r = def().radius;
  if (r < 1) r = 1;
  else if (glbFunc.ValueForMaxBrushRadius) r = std::min(r, glbFunc.ValueForMaxBrushRadius());
  const int n = r >= 50 ? std::min(kOilMaxWells, 2 * RoundReal(1.1f * r)) : kOilMixerWells;
  mWellCount = n;
  mWellCountF = static_cast<float>(n);
}

void CDigitalOilTool::SetUpStroke(picture* target, canvas* c, mask_entry* entry) {
  mDabCount = 0;
  mFirstDabPending = true;
  picture_ = target;
  canvas_ = c;
  mask = entry && entry->type >= 2 && entry->type <= 4 ? entry : nullptr;
  mSplineSeeded = false;
  mToolSize = 2 * def().radius;
  mToolRadius = mToolSize / 2;
  mBristleAngle = 0;
  mDirtyMode = def().oil_dirty_mode != 0;
  SetupGrain();
  SetupImpasto();
  SetupOilParams();
  SetupToolProfiles();
  advance_noise(100 * mToolRadius, 0, 0);
  mQuadArray.Reset();
  if (def().radius > 5) mCheckRenderedQuads = true;
}

void CDigitalOilTool::ComputeBristles(BrushTrackingState*, BrushTrackingState* cur, bool) {
  if (!cur || !cur->point) return;
  const BrushDefinition& d = def();
  if (angle_driven()) {
    mBristleAngle = oil_fraction(d.angle_animator, 11, d.direction_angle, cur, kControlAngle) * kTwoPiF + kTwoPiF / 4;
    if (const int32_t rotation = document_view_rotation(); rotation != 0) mBristleAngle -= rotation / 65536.0f;
  }
  const float m = d.min_radius_fraction;
  float w = 2 * d.radius * (m + (1 - m) * oil_fraction(d.radius_animator, 3, d.direction_size, cur, kControlSize));
  if (mToolSize > 0 && !mFirstDabPending && !GetDoingStrokePreview() && std::fabs(w - mToolSize) > 0.03f * mToolSize)
    w = w > mToolSize ? mToolSize * 1.03f : mToolSize * 0.97f;
  mToolSize = w;
  mToolRadius = w / 2;
  if (cbrush_do_depth) mDepthFraction = oil_fraction(d.depth_animator, 16, d.direction_depth, cur, kControlDepth);
  mPressureFraction = get_animation_fraction(kAnimatorPressure, false, 0, kTreatScalar, cur, kOilPressureController) / 65536.0f;
  mWetness = (0.5f * mPressureFraction + 0.5f) * d.oil_wetness;
  mWetnessAmount = static_cast<int32_t>(mWetness * 100 * 10000);
  mViscosity = d.oil_viscosity * 10000;
  mOpacityFraction = oil_fraction(d.opacity_animator, 8, d.direction_opacity, cur, kControlOpacity);
  if (d.grain_animator != kAnimatorNoneValue || d.grain_jitter > 0)
    mGrainFraction = 0.5f + 0.5f * oil_fraction(d.grain_animator, 9, d.direction_grain, cur, kControlGrain);
}

void CDigitalOilTool::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
  if (!current || !current->point) return;
  mFirstPoint = mLatestPoint = tablet_point(current);
}

void CDigitalOilTool::PaintNextPoint(BrushTrackingState*, BrushTrackingState* current, BlendMode, CRect& rect) {
  if (!current || !current->point) return;
  const Pt p = tablet_point(current);
  mLatestPoint = p;
  if (!mFirstDabPending) DoNextDabs(p, rect);
  else if (glbFunc.get_draw_style_brush_value && glbFunc.get_draw_style_brush_value() != 0) DoLinetoDab(mFirstPoint, p, rect);
  else mFirstDabPending = DoFirstDab(mFirstPoint, p, rect);
}

void CDigitalOilTool::SimulateMouseMove(const Pt& q) {
  if (!mSplineSeeded) {
    for (Pt& s : mSplinePoints) s = q;
    mSplineSeeded = true;
  }
  Pt d = oil_sub(q, mLastDabPoint);
  if (oil_length_xy(d) > 0.901f) {
    mPrevDabPoint = mLastDabPoint;
    mPrevDirection = mDirection;
    mSplinePoints[3] = mSplinePoints[2];
    mSplinePoints[2] = mSplinePoints[1];
    mSplinePoints[1] = mSplinePoints[0];
    mSplinePoints[0] = Pt{q.x, q.y, 0, 0, 0};
    if (oil_distance(mSplinePoints[2], mSplinePoints[1]) < 1.42f && oil_distance(mSplinePoints[1], q) < 1.42f) {
      mSplinePoints[1] = oil_mid(mSplinePoints[2], mSplinePoints[0]);
      d = oil_sub(mSplinePoints[0], mSplinePoints[2]);
    }
    mLastDabPoint = mSplinePoints[1];
    const float length = oil_length_xy(d);
    mDirection = length > 0 ? oil_scale(d, 1 / length) : d;
  }
  mBristleDirection = mDirection;
  if (angle_driven()) {
    mBristleDirection.x = std::cos(mBristleAngle);
    mBristleDirection.y = -std::sin(mBristleAngle);
  }
}

void CDigitalOilTool::DoNextDabs(const Pt& p, CRect& rect) {
  CRect local;
  local.Nullify();
  const int n = static_cast<int>(oil_distance(mSplinePoints[0], mSplinePoints[1]) + 0.0001f);
  if (n <= 1) {
    mSplinePoints[0] = oil_mid(p, mSplinePoints[1]);
    return;
  }
  Pt* P = mSplinePoints;
  P[3] = P[2];
  P[2] = P[1];
  P[1] = P[0];
  P[0] = p;
  P[1] = oil_mid(p, P[2]);
  const float step = 1.0f / static_cast<float>(n);
  for (float t = 0; t < 1; t += step) {
    const float t2 = t * t, t3 = t2 * t;
    auto spline = [&](float Pt::*f) {
      return 0.5f * (2 * (P[2].*f) + ((P[1].*f) - (P[3].*f)) * t +
                     (2 * (P[3].*f) - 5 * (P[2].*f) + 4 * (P[1].*f) - (P[0].*f)) * t2 +
                     ((P[0].*f) - (P[3].*f) + 3 * (P[2].*f) - 3 * (P[1].*f)) * t3);
    };
    const Pt at{spline(&Pt::x), spline(&Pt::y), P[1].pressure, P[1].tilt, P[1].bearing};
    const int spacing = std::max(RoundReal(mToolSize) >> 4, mMinDabSpacing);
    const float dist = oil_distance(mLastDabPoint, at);
    const float bend = oil_length_xy(oil_add(mPrevDirection, mDirection));
    if (!(dist > spacing || (bend < 1.9999f && dist > 1.42f) || (bend < 1.999f && dist > 0))) continue;
    const Pt D = oil_scale(oil_sub(at, mLastDabPoint), 1 / dist);
    mPrevDabPoint = mLastDabPoint;
    mPrevDirection = mDirection;
    mDirection = D;
    mBristleDirection = D;
    if (angle_driven()) {
      mBristleDirection.x = std::cos(mBristleAngle);
      mBristleDirection.y = -std::sin(mBristleAngle);
    }
    mLastDabPoint = at;
    ++mDabCount;
    DoDab(at, local);
    rect.Add(local);
  }
}

void CDigitalOilTool::DoDab(const Pt& p, CRect& rect) {
  mDabPhase = kDab;
  const float r = mToolRadius;
  const Pt G = mBristleDirection, F = mDirection, E = mPrevDirection;
  CRect local;
  if (oil_length_xy(oil_add(E, F)) >= 1.42f) {
    Pt left = oil_left(p, G, r);
    const Pt right = oil_right(p, G, r);
    SampleCanvasPaint(left, right);
    FilterWells();
    left.tilt = p.tilt;
    DoQuad(left, right, local);
    rect.Add(local);
  } else {
    // The path turned back: overshoot one radius along the old direction, flip the brush and
    // start again behind the new position.
    mCheckRenderedQuads = false;
    mQuadArray.Reset();
    mDabPhase = kTurnDab;
    Pt A = mLeftEdgePoint;
    const Pt B = mRightEdgePoint;
    mLeftEdgePoint = oil_add(mLeftEdgePoint, oil_scale(E, r));
    mRightEdgePoint = oil_add(mRightEdgePoint, oil_scale(E, r));
    SampleCanvasPaint(A, B);
    FilterWells();
    A.tilt = p.tilt;
    DoQuad(A, B, local);
    rect.Add(local);
    mDabReversal = !mDabReversal;
    Pt left = oil_left(p, G, r);
    const Pt right = oil_right(p, G, r);
    mLeftEdgePoint = oil_sub(left, oil_scale(F, r));
    mRightEdgePoint = oil_sub(right, oil_scale(F, r));
    SampleCanvasPaint(left, right);
    FilterWells();
    left.tilt = p.tilt;
    mQuadArray.Reset();
    DoQuad(left, right, local);
    rect.Add(local);
    mCheckRenderedQuads = true;
  }
  advance_noise(50, 50, oil_distance(mPrevDabPoint, mLastDabPoint));
}

void CDigitalOilTool::DoDabDown(const Pt& P, CRect& rect) {
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  LoadBrush(def().clone_sample && source && source->is_document ? &P : nullptr);
  const float s = static_cast<float>(mMinDabSpacing);
  Pt A = mLastDabPoint;
  if (oil_zero(A) || oil_same(A, P)) A.x = P.x + s, A.y = P.y + s;
  const int n = static_cast<int>(oil_distance(A, P));
  if (n >= mMinDabSpacing) {
    const Pt step = oil_scale(oil_sub(P, A), s / static_cast<float>(n));
    for (int k = mMinDabSpacing; k >= 0; --k) SimulateMouseMove(oil_sub(P, oil_scale(step, k / s)));
  }
  mBristleDirection = mDirection;
  if (angle_driven()) {
    mBristleDirection.x = std::cos(mBristleAngle);
    mBristleDirection.y = -std::sin(mBristleAngle);
  }
  const Pt G = mBristleDirection;
  const float r = mToolRadius;
  mDabPhase = kDabDown;
  const Pt across{r * G.y, -r * G.x, 0, 0, 0};
  const Pt ahead{G.x * r / 2, G.y * r / 2, G.pressure * r / 2, G.tilt * r / 2, G.bearing * r / 2};
  const Pt left = oil_add(oil_add(P, across), ahead), right = oil_add(oil_sub(P, across), ahead);
  const Pt corner_left{left.x, left.y, ahead.pressure, ahead.tilt, ahead.bearing};
  const Pt corner_right{right.x, right.y, ahead.pressure, ahead.tilt, ahead.bearing};
  mLeftEdgePoint = oil_sub(corner_left, oil_scale(G, r));
  mRightEdgePoint = oil_sub(corner_right, oil_scale(G, r));
  DoQuad(corner_left, corner_right, rect);
  advance_noise(100, 100, oil_distance(mPrevDabPoint, mLastDabPoint));
}

void CDigitalOilTool::DoLastDab(const Pt& P, CRect& rect) {
  if (mDabCount < 1) {
    DoDabDown(P, rect);
  } else {
    mDabPhase = kLastDab;
    const float g = GetTiltFactor(P.tilt), r = mToolRadius, S = mToolSize;
    const Pt G = mBristleDirection, F = mDirection;
    const Pt tail = oil_scale(F, S * g);
    Pt left{P.x + G.y * r + tail.x, P.y - G.x * r + tail.y, tail.pressure, tail.tilt, tail.bearing};
    const Pt right{P.x - G.y * r + tail.x, P.y + G.x * r + tail.y, tail.pressure, tail.tilt, tail.bearing};
    if (oil_length_xy(oil_add(mDirection, mPrevDirection)) < 1.42f) {
      std::swap(mLeftEdgePoint, mRightEdgePoint);
      mDabReversal = !mDabReversal;
    }
    SampleCanvasPaint(left, right);
    const float k = mToolSize / 5;
    for (int i = 1; k > 0; ++i) {
      FilterWells();
      if (i >= k) break;
    }
    left.tilt = P.tilt;
    DoQuad(left, right, rect);
    advance_noise(100, 100, oil_distance(mPrevDabPoint, mLastDabPoint));
  }
  if (!mDirtyMode || (glbFunc.IsDoingStrokePreview && glbFunc.IsDoingStrokePreview())) return;
  std::copy(mColorWell, mColorWell + kOilMaxWells, mDirtyColorWell);
  mHasDirtyWell = true;
  if (!glbFunc.CopyToMixerBrushWells) return;
  if (mWellCount > kOilMixerWells) {
    DownsampleWellsForMixer();
    glbFunc.CopyToMixerBrushWells(mMixerWells, mDabReversal);
  } else {
    glbFunc.CopyToMixerBrushWells(mColorWell, mDabReversal);
  }
}

void CDigitalOilTool::EndStroke(CRect& rect) {
  CBitmapBrush::EndStroke(rect);
  rect.Nullify();
  mCheckRenderedQuads = false;
  DoLastDab(mLatestPoint, rect);
  const int32_t moved = static_cast<int32_t>(static_cast<uint32_t>(mNoiseOffset) + 2500000u);
  mNoiseOffset = moved > 0 ? moved : 0;
  mQuadArray.Reset();
}

bool CDigitalOilTool::DoFirstDab(const Pt& first, const Pt& p, CRect& rect) {
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  LoadBrush(def().clone_sample && source && source->is_document ? &first : nullptr);
  const float s = static_cast<float>(mMinDabSpacing), r = mToolRadius;
  Pt q0 = first;
  if (oil_same(p, first)) q0.x = p.x + s, q0.y = p.y + s;
  const int d = static_cast<int>(oil_distance(q0, p));
  if (d < mMinDabSpacing) return true;
  const Pt step = oil_scale(oil_sub(p, q0), s / static_cast<float>(d));
  for (int f = mMinDabSpacing; f >= 0; --f) SimulateMouseMove(oil_sub(p, oil_scale(step, f / s)));
  const float bx = mBristleDirection.x, by = mBristleDirection.y;
  const Pt back = oil_scale(mDirection, mToolSize * GetTiltFactor(first.tilt));
  mLeftEdgePoint = oil_sub(Pt{mPrevDabPoint.x + r * by, mPrevDabPoint.y - r * bx, 0, 0, 0}, back);
  mRightEdgePoint = oil_sub(Pt{mPrevDabPoint.x - r * by, mPrevDabPoint.y + r * bx, 0, 0, 0}, back);
  ++mDabCount;
  Pt A{p.x + r * by, p.y - r * bx, 0, 0, 0};
  const Pt B{p.x - r * by, p.y + r * bx, 0, 0, 0};
  mDabPhase = kFirstDab;
  SampleCanvasPaint(A, B);
  const float k = mToolSize / 5;
  for (int i = 1; k > 0; ++i) {
    FilterWells();
    if (i >= k) break;
  }
  A.tilt = p.tilt;
  DoQuad(A, B, rect);
  advance_noise(50, 50, oil_distance(mPrevDabPoint, mLastDabPoint));
  return false;
}

void CDigitalOilTool::DoLinetoDab(const Pt& first, const Pt& p, CRect& rect) {
  const int d = static_cast<int>(oil_distance(first, p));
  if (d < mMinDabSpacing) {
    DoDabDown(p, rect);
    return;
  }
  const Pt start = oil_add(first, oil_scale(oil_sub(p, first), static_cast<float>(mMinDabSpacing) / d));
  CRect part;
  part.Nullify();
  DoFirstDab(first, start, part);
  rect.Add(part);
  const int n = d / 4;
  if (n == 0) return;
  const Pt step = oil_scale(oil_sub(p, start), 1.0f / n);
  Pt q = start;
  for (int i = 0; i < n; ++i) {
    q = oil_add(q, step);
    DoDab(q, rect);
  }
}
