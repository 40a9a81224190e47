#include "engine/deformable_brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/qd_point.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/deformable_media.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/stroke.h"
#include "host/door_ledger.h"

namespace {

constexpr double kFixed = 65536.0;
constexpr int kDeformableJoints = 3;
constexpr int kBitmapSpines = 1;
constexpr int kBristleSpines = 5;
constexpr double kLiftedHeight = 1.1;  // head height at zero pressure, in bristle lengths
constexpr double kRotationOffset = 0.125;
constexpr double kSplayRate = 0.005;
constexpr int kSizeInvertBit = 3;

const BrushDefinition& deformable_def() { return *glbTessary.bdef; }

// The size expression's fraction for a state, 0 to 1.
double deformable_size_fraction(BrushTrackingState* state) {
  const BrushDefinition& d = deformable_def();
  return get_animation_fraction(d.radius_animator, ((d.behavior_flags >> kSizeInvertBit) & 1) != 0,
                                d.direction_size, kTreatScalar, state, kControlSize) /
         kFixed;
}

// The pen's angles of a point in turns (16.16 in the point).
struct PenAngles {
  double bearing = 0, tilt = 0, rotation = 0;
};
PenAngles deformable_angles(const BrushSavePnt* p) {
  if (!p) return {};
  return {p->bearing / kFixed, p->tilt / kFixed, p->rotation / kFixed};
}

}  // namespace

// ---- common base ----

void CDeformableBrush::TerminateDeformableMedia() {
  delete media;
  media = nullptr;
}

CDeformableBrush::Shaped CDeformableBrush::shape(int dabType, int oilProfile, double fanness, double roundness,
                                                 double profile, double length, double rigidity, double friction,
                                                 double heightMin) {
  return {dabType,  oilProfile, 0.35 * fanness + 0.1, 0.9 * roundness + 0.1, profile, length,
          rigidity, friction,   0.35 + 0.65 * heightMin};
}

bool CDeformableBrush::media_matches(const Shaped& s) const {
  return media && media->dabType == s.dabType && media->fanness == s.fanness && media->roundness == s.roundness &&
         media->profileStrength == s.profile && media->lengthFactor == s.length && media->rigidity == s.rigidity &&
         media->friction == s.friction && media->profileType == s.oilProfile && s.height == baseHeight &&
         !media->rebuildFlag;
}

void CDeformableBrush::build_media(const Shaped& s, int spines, int bristleCount, TBristlePoint* bristles) {
  delete media;
  spineCount = spines;
  jointCount = kDeformableJoints;
  baseHeight = s.height;
  heightRange = kLiftedHeight - s.height;
  media = new CDeformableMedia(false);
  void* unread = nullptr;
  media->Initialize(unread, unread, bristleCount, bristles, deformable_def().radius, s.fanness, s.roundness, s.profile,
                    s.length, s.rigidity, s.friction, spineCount, jointCount, s.dabType, s.oilProfile);
}

double CDeformableBrush::head_height(bool with_point, double pressure) const {
  const double L = media->bristleLength;
  if (!with_point) return (baseHeight + heightRange) * L;
  if (IsKnifeDabType(media->dabType)) return 0.0;  // the media lifts a knife itself
  return ((1.0 - pressure) * heightRange + baseHeight) * L;
}

double CDeformableBrush::ramp_factor() const {
  if (pointCount > rampPoints || rampPoints <= 0) return 1.0;
  return static_cast<double>(pointCount) * pointCount / (static_cast<double>(rampPoints) * rampPoints);
}

double CDeformableBrush::ramped_pressure(double pressure) const {
  return GetDoingStrokePreview() ? pressure : pressure * ramp_factor();
}

// Pivot rotation built from its steps, each applied after the last (row vectors).
void CDeformableBrush::GetProjection(double (*out)[4], double px, double py, double pz, double ax, double ay,
                                     double az) {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  auto apply = [&](const double (&step)[4][4]) {
    double copy[4][4];
    std::memcpy(copy, step, sizeof(copy));
    MultTransfo(m, copy);
  };
  const double cz = std::cos(az), sz = std::sin(az), cx = std::cos(ax), sx = std::sin(ax);
  const double cy = std::cos(ay), sy = std::sin(ay);
  apply({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-px, -py, -pz, 1}});
  apply({{cz, sz, 0, 0}, {-sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  apply({{1, 0, 0, 0}, {0, cx, sx, 0}, {0, -sx, cx, 0}, {0, 0, 0, 1}});
  apply({{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}});
  apply({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {px, py, pz, 1}});
  std::memcpy(out, m, sizeof(m));
}

void CDeformableBrush::MultTransfo(double (*a)[4], double (*b)[4]) { CJoint::MultTransfo(a, b); }

void CDeformableBrush::ConvertPositionToGlobalPosition(double*, double* offset, double& scale, double& angle) {
  const canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  scale = doc ? doc->zoom / kFixed : 1.0;
  angle = doc ? doc->view_angle / kFixed : 0.0;
  offset[0] = offset[1] = 0.0;
}

// ---- bitmap mixin ----

CDeformableBitmapBrush::~CDeformableBitmapBrush() { TerminateDeformableMedia(); }

void CDeformableBitmapBrush::InitializeDeformableMedia(int dabType, int oilProfile, double fanness, double roundness,
                                                       double profile, double length, double rigidity,
                                                       double friction, double heightMin) {
  const Shaped s = shape(dabType, oilProfile, fanness, roundness, profile, length, rigidity, friction, heightMin);
  if (media_matches(s)) return;
  delete[] tipBuffer;
  build_media(s, kBitmapSpines, 0, nullptr);
  tipBuffer = new double[4 * spineCount]();
}

void CDeformableBitmapBrush::UpdateDeformableMedia(BrushTrackingState* current, bool resetAngles) {
  BrushSavePnt* p = current ? current->point : nullptr;
  double position[4] = {0, 0, 0, 1};
  if (p) {
    position[0] = p->x / kFixed;
    position[1] = -p->y / kFixed;
  }
  position[2] = head_height(p != nullptr, p ? p->pressure / kFixed : 0.0);
  const PenAngles a = deformable_angles(p);
  media->Update(nullptr, position, a.bearing, a.tilt, a.rotation, 0.0, 1.0, false, resetAngles);
  if (!p) return;
  media->GetSpineTipPos(0, tipBuffer);
  p->x = static_cast<int32_t>(tipBuffer[0] * kFixed + 0.5);
  p->y = static_cast<int32_t>(-tipBuffer[1] * kFixed + 0.5);
}

void CDeformableBitmapBrush::TerminateDeformableMedia() {
  CDeformableBrush::TerminateDeformableMedia();
  delete[] tipBuffer;
  tipBuffer = nullptr;
}

// ---- bristle mixin ----

CDeformableBristleBrush::~CDeformableBristleBrush() { TerminateDeformableMedia(); }

void CDeformableBristleBrush::InitializeDeformableMedia(TSpeckleDef speckle, int dabType, int oilProfile,
                                                        double fanness, double roundness, double profile,
                                                        double length, double rigidity, double friction,
                                                        double heightMin) {
  const Shaped s = shape(dabType, oilProfile, fanness, roundness, profile, length, rigidity, friction, heightMin);
  if (media_matches(s) && media->tips && media->tips->bristleCount == speckle.bristle_count) return;
  delete[] tipPositions;
  delete[] tipProfiles;
  bristleCount = speckle.bristle_count;
  build_media(s, kBristleSpines, bristleCount, speckle.bristles);
  tipPositions = new double[4 * static_cast<size_t>(bristleCount > 0 ? bristleCount : 0)]();
  tipProfiles = new double[bristleCount > 0 ? bristleCount : 0]();
}

double CDeformableBristleBrush::advance(TSpeckleDef speckle, BrushTrackingState* current, bool resetAngles) {
  BrushSavePnt* p = current ? current->point : nullptr;
  const double pressure = p ? ramped_pressure(p->pressure / kFixed) : 0.0;
  double position[4] = {-originX, -originY, head_height(p != nullptr, pressure), 1};
  double damping = 1.0;
  if (p) {
    position[0] += p->x / kFixed;
    position[1] += -p->y / kFixed;
    const double m = deformable_def().min_radius_fraction;
    damping = m + deformable_size_fraction(current) * (1.0 - m);
  }
  PenAngles a = deformable_angles(p);
  if (p) a.rotation += kRotationOffset;
  media->Update(nullptr, position, a.bearing, a.tilt, a.rotation, 0.0, damping, false, resetAngles);
  place_bristles(speckle, pressure);
  return pressure;
}

// Dragging the head against its axis splays the bristles up to a limit set by how soft and how
// rough they are; moving along it lets them close again.
void CDeformableBristleBrush::update_spread() {
  const CJoint& head = media->headJoint;
  Transform4 t = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  CDeformableMedia::GetTransfo(t, head.length, head.rotX, head.rotY, head.rotZ);
  double m[3];
  for (int i = 0; i < 3; ++i) m[i] = head.position[i] - head.previousPosition[i];
  const double d = kSplayRate * std::sqrt(m[0] * m[0] + m[1] * m[1]) * ramp_factor();
  const double limit = (1.0 - media->rigidity) * media->friction;
  if (m[0] * t[2][0] + m[1] * t[2][1] + m[2] * t[2][2] >= 0.0) {
    if (spread > 0.0) spread = std::fmax(0.0, spread - d);
  } else {
    spread = spread < limit ? std::fmin(limit, spread + d) : std::fmin(limit, spread);
  }
}

void CDeformableBristleBrush::place_bristles(TSpeckleDef speckle, double pressure) {
  for (int i = 0; i < bristleCount; ++i) {
    media->GetInterpolatedSpineTipPos(i, tipPositions + 4 * static_cast<size_t>(i));
    tipProfiles[i] = media->GetInterpolatedSpineProfile(i);
  }
  update_spread();
  const double e = spread < 0.5 ? 2 * spread * spread : 1 - 2 * (1 - spread) * (1 - spread);
  const double hx = media->headJoint.position[0], hy = media->headJoint.position[1];
  const double L = media->bristleLength, reach = 0.25 * L;
  const double firm = pressure < 0.75 ? pressure * 0.33333 + 0.5 : pressure;
  const int count = speckle.bristle_count < bristleCount ? speckle.bristle_count : bristleCount;
  for (int i = 0; i < count; ++i) {
    const double* tip = tipPositions + 4 * static_cast<size_t>(i);
    TBristlePoint& b = speckle.bristles[i];
    b.target_x = static_cast<float>(tip[0] + (tip[0] - hx) * e);
    b.target_y = static_cast<float>(-tip[1] - (tip[1] - hy) * e);
    const double gap = std::fmax(0.0, L * (1.0 - 0.8 * firm) * (1.0 - tipProfiles[i]) + tip[2]);
    b.contact = static_cast<float>(reach > gap ? (reach - gap) / reach * pressure : 0.0);
  }
  media->GetCenterSpineTrans(originX, originY);
}

void CDeformableBristleBrush::DeformableMediaFirstPoint(TSpeckleDef speckle, BrushTrackingState* first) {
  free_first_state();
  firstState = new BrushTrackingState(*first);
  firstState->point = first->point ? new BrushSavePnt(*first->point) : nullptr;
  media->Reset();
  const double boost = deformable_def().boost;
  rampPoints = static_cast<int>(rampPointsAtNoBoost + (rampPointsAtFullBoost - rampPointsAtNoBoost) * boost);
  originX = originY = 0.0;
  if (first->point) first->point->pressure = 0;
  advance(speckle, first, true);
  pointCount = 0;
  spread = 0.0;
}

// Painting starts at the stroke's third point, once the head has settled.
void CDeformableBristleBrush::DeformableMediaNextPoint(TSpeckleDef speckle, BrushTrackingState* previous,
                                                       BrushTrackingState* current, BlendMode mode, CRect& dirty) {
  advance(speckle, current, false);
  if (pointCount == 1)
    PaintFirstPoint(previous, current);
  else if (pointCount >= 2)
    PaintNextPoint(previous, current, mode, dirty);
  ++pointCount;
}

void CDeformableBristleBrush::UpdateDeformableMedia(TSpeckleDef speckle, BrushTrackingState* current,
                                                    bool resetAngles) {
  advance(speckle, current, resetAngles);
}

// A click (no point past the first) still leaves one dab of the settled head.
void CDeformableBristleBrush::DeformableMediaEndStroke(TSpeckleDef speckle, CRect& dirty) {
  if (!firstState) return;
  if (pointCount <= 0) {
    dirty.Nullify();
    pointCount = 0;
    advance(speckle, firstState, false);
    PaintFirstPoint(firstState, firstState);
    pointCount = rampPoints;
    advance(speckle, firstState, false);
    PaintNextPoint(firstState, firstState, kBlendMix, dirty);
  }
  free_first_state();
}

void CDeformableBristleBrush::free_first_state() {
  if (!firstState) return;
  delete firstState->point;
  delete firstState;
  firstState = nullptr;
}

void CDeformableBristleBrush::TerminateDeformableMedia() {
  free_first_state();
  CDeformableBrush::TerminateDeformableMedia();
  delete[] tipPositions;
  delete[] tipProfiles;
  tipPositions = tipProfiles = nullptr;
}

// ---- the classic stroke pipeline's free-standing heads ----

namespace {

void* deformable_door_create(int, const BrushDefinition& d) {
  auto* brush = new CDeformableBitmapBrush;
  brush->InitializeDeformableMedia(d.dab_type, d.oil_profile, d.dm_fanness, d.dm_roundness, d.dm_profile, d.dm_length,
                                   d.dm_rigidity, d.dm_friction, d.dm_height_min);
  return brush;
}

void deformable_door_update(void* brush, BrushSavePnt& point, bool first) {
  auto* b = static_cast<CDeformableBitmapBrush*>(brush);
  BrushTrackingState state;
  state.point = &point;
  b->UpdateDeformableMedia(&state, first);
}

void deformable_door_terminate(void* brush) { delete static_cast<CDeformableBitmapBrush*>(brush); }

}  // namespace

void InstallDeformableBitmapBrushDoor() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("InstallDeformableBitmapBrushDoor");
    SetDeformableBrushDoor({deformable_door_create, deformable_door_update, deformable_door_terminate});
}

// ---- approximate convex hull ----

namespace {

float hull_cross(const Point& a, const Point& b, const Point& p) {
  return (static_cast<float>(b.h) - a.h) * (static_cast<float>(p.v) - a.v) -
         (static_cast<float>(p.h) - a.h) * (static_cast<float>(b.v) - a.v);
}

struct HullBin {
  int low = -1, high = -1;
};

}  // namespace

int nearHull_2D(Point* P, int n, int k, Point* hull) {
  if (n <= 0) return 0;
  int minmin = 0, minmax = 0, maxmin = 0, maxmax = 0;
  int16_t xmin = P[0].h, xmax = P[0].h;
  for (int i = 1; i < n; ++i) {
    xmin = std::min(xmin, P[i].h);
    xmax = std::max(xmax, P[i].h);
  }
  minmin = minmax = maxmin = maxmax = -1;
  for (int i = 0; i < n; ++i) {
    if (P[i].h == xmin) {
      if (minmin < 0 || P[i].v < P[minmin].v) minmin = i;
      if (minmax < 0 || P[i].v > P[minmax].v) minmax = i;
    }
    if (P[i].h == xmax) {
      if (maxmin < 0 || P[i].v < P[maxmin].v) maxmin = i;
      if (maxmax < 0 || P[i].v > P[maxmax].v) maxmax = i;
    }
  }
  if (xmin == xmax) {
    hull[0] = P[minmin];
    if (minmax == minmin) return 1;
    hull[1] = P[minmax];
    return 2;
  }
  std::vector<HullBin> bins(static_cast<size_t>(k) + 2);
  bins[0] = {minmin, minmax};
  bins[k + 1] = {maxmin, maxmax};
  for (int i = 0; i < n; ++i) {
    const int16_t x = P[i].h;
    if (x == xmin || x == xmax) continue;
    int b = 1 + static_cast<int>(static_cast<float>(x - xmin) * k / static_cast<float>(xmax - xmin));
    b = std::min(b, k);
    HullBin& bin = bins[b];
    if (hull_cross(P[minmin], P[maxmin], P[i]) < 0) {
      if (bin.low < 0 || P[i].v < P[bin.low].v) bin.low = i;
    } else if (hull_cross(P[minmax], P[maxmax], P[i]) > 0) {
      if (bin.high < 0 || P[i].v > P[bin.high].v) bin.high = i;
    }
  }
  int top = -1;
  auto push_chain = [&](int index, int bottom) {
    while (top > bottom && hull_cross(hull[top - 1], hull[top], P[index]) <= 0) --top;
    hull[++top] = P[index];
  };
  for (int b = 0; b <= k + 1; ++b)
    if (bins[b].low >= 0) push_chain(bins[b].low, 0);
  if (maxmax != maxmin) hull[++top] = P[maxmax];
  const int bottom = top;
  for (int b = k; b >= 0; --b)
    if (bins[b].high >= 0) push_chain(bins[b].high, bottom);
  if (minmax != minmin) hull[++top] = P[minmin];
  return top + 1;
}
