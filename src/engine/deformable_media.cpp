#include "engine/deformable_media.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/brush_definition.h"
#include "engine/host_tables.h"

namespace {

constexpr double kMediaPi = std::numbers::pi;
constexpr double kMediaTurn = 6.283185307179586;
constexpr double kMediaSqrt2 = 1.4142135623730951;
// How fast the head's orientation follows the pen: per sample, at boost 0 and at boost 1.
constexpr double kMediaSlowFollow = 0.01;
constexpr double kMediaFastFollow = 0.1;

double media_boost() { return glbTessary.bdef ? glbTessary.bdef->boost : 0.0; }

// Moves a towards v by the fraction s the short way round a circle of one turn.
double media_follow(double a, double v, double s) {
  if (std::fabs(v - a) < 0.5)
    a += (v - a) * s;
  else if (v < a)
    a += (v + 1.0 - a) * s;
  else
    a += (v - 1.0 - a) * s;
  if (a > 1.0) a -= 1.0;
  if (a < 0.0) a += 1.0;
  return a;
}

}  // namespace

CDeformableMedia::~CDeformableMedia() {
  delete[] keySpines;  // destroyed last first
  delete tips;
}

void CDeformableMedia::Initialize(void*, void*, int bristleCount, TBristlePoint* bristles, double radius,
                                  double fan, double round, double strength, double lengthFac, double rigid,
                                  double fric, int spines, int jointCount, int type, int profile) {
  headJoint.length = headJoint.rotX = headJoint.rotY = headJoint.rotZ = 0.0;
  headJoint.position[0] = headJoint.position[1] = headJoint.position[2] = 0.0;
  halfWidth = kMediaSqrt2 * radius;
  bristleLength = radius * lengthFac;
  dabType = type;
  profileType = profile;
  fanness = fan, roundness = round, profileStrength = strength;
  lengthFactor = lengthFac, rigidity = rigid, friction = fric;
  if (IsKnifeDabType(type))
    InitializePaletteKnife(halfWidth, bristleLength, spines, jointCount);
  else
    InitializeBristleBrush(halfWidth, bristleLength, spines, jointCount);
  pose_key_spines(headJoint.position, false);
  delete tips;
  tips = new CInterpolatedSpineTips;
  tips->Initialize(bristleCount, bristles, halfWidth, bristleLength, fanness, roundness, profileStrength, spineCount,
                   jointCount, keySpines, dabType, profileType);
}

// A ring of key spines around the rim (at equal steps of a turn, the first a step from zero)
// and one at the centre, last.
void CDeformableMedia::InitializeBristleBrush(double hw, double, int K, int jointCount) {
  delete[] keySpines;
  spineCount = K;
  keySpines = new CSpine[K];
  const double rim = GetSpineNormalizedLength(profileType, profileStrength, 1.0);
  const double centre = GetSpineNormalizedLength(profileType, profileStrength, 0.0);
  double t = 0.0;
  for (int i = 0; i + 1 < K; ++i) {
    t += kMediaTurn / (K - 1);
    keySpines[i].Initialize(hw, hw * glbFastTrig.Cos(t), hw * glbFastTrig.Sin(t), jointCount, bristleLength, rim,
                            (1.0 - fanness) * kMediaPi / 2, rigidity, friction, dabType);
  }
  keySpines[K - 1].Initialize(hw, 0.0, 0.0, jointCount, bristleLength, centre, kMediaPi / 2, rigidity, friction,
                              dabType);
}

// Key spines spread evenly along the blade from one edge to the other.
void CDeformableMedia::InitializePaletteKnife(double hw, double length, int K, int jointCount) {
  delete[] keySpines;
  spineCount = K;
  keySpines = new CSpine[K];
  double x = -hw;
  for (int i = 0; i < K; ++i) {
    if (i > 0) x += 2 * hw / (K - 1);
    const double v = static_cast<double>(static_cast<long>(std::fabs(x / hw)));
    const double factor = GetSpineNormalizedLength(profileType, profileStrength, v);
    keySpines[i].Initialize(hw, x, 0.0, jointCount, length, factor, kMediaPi / 2 - fanness * (kMediaPi / 2) * x / hw,
                            rigidity, friction, dabType);
  }
}

void CDeformableMedia::pose_key_spines(double* position, bool solve) {
  Transform4 m;
  GetTransfo(m, headJoint.length, headJoint.rotX, headJoint.rotY, headJoint.rotZ);
  for (int k = 0; k < spineCount; ++k) keySpines[k].Update(position, m, solve);
}

void CDeformableMedia::Reset() {
  headJoint.length = headJoint.rotX = headJoint.rotY = headJoint.rotZ = 0.0;
  headJoint.position[0] = headJoint.position[1] = headJoint.position[2] = 0.0;
  pose_key_spines(headJoint.position, false);
  for (int k = 0; k < spineCount; ++k) keySpines[k].solveCounter = 0;
}

void CDeformableMedia::Update(double*, double* position, double bearing, double tilt, double rotation, double,
                              double damping, bool, bool resetAngles) {
  if (resetAngles) {
    headJoint.rotX = bearing, headJoint.rotY = tilt, headJoint.rotZ = rotation;
  } else {
    const double s = kMediaSlowFollow + media_boost() * (kMediaFastFollow - kMediaSlowFollow);
    headJoint.rotX = media_follow(headJoint.rotX, bearing, s);
    headJoint.rotY = media_follow(headJoint.rotY, tilt, s);
    headJoint.rotZ = media_follow(headJoint.rotZ, rotation, s);
  }
  if (IsKnifeDabType(dabType)) {
    pose_key_spines(position, false);
    double h = 0.0;
    for (int k = 0; k < spineCount; ++k)
      if (keySpines[k].jointCount > 0) h = std::fmin(h, keySpines[k].joints[0].position[2]);
    position[2] -= h;
  }
  std::memcpy(headJoint.previousPosition, headJoint.position, sizeof(headJoint.position));
  for (int i = 0; i < 3; ++i) headJoint.position[i] = position[i];
  pose_key_spines(headJoint.position, true);
  if (tips) tips->Update(spineCount, keySpines, damping);
}

void CDeformableMedia::GetTransfo(double (*out)[4], double length, double bearing, double tilt, double rotation) {
  const double g = CFastTrigLUT::Wrap(kMediaTurn * bearing + kMediaPi / 2);
  const double a = tilt * kMediaPi / 2;
  Transform4 r;
  CJoint::GetTransfo(out, length, 0.0, 0.0, kMediaTurn * rotation);
  CJoint::GetTransfo(r, 0.0, a * glbFastTrig.Cos(g), 0.0, 0.0);
  CJoint::MultTransfo(out, r);
  CJoint::GetTransfo(r, 0.0, 0.0, a * glbFastTrig.Sin(g), 0.0);
  CJoint::MultTransfo(out, r);
}

void CDeformableMedia::GetSpineTipPos(int k, double* out) const {
  const CSpine& s = keySpines[k];
  std::memcpy(out, s.joints[s.jointCount - 1].position, 4 * sizeof(double));
}

void CDeformableMedia::GetInterpolatedSpineTipPos(int i, double* out) const {
  const CInterpolatedSpine& s = tips->bristleSpines[i];
  std::memcpy(out, s.joints[s.jointCount - 1].position, 4 * sizeof(double));
}

double CDeformableMedia::GetInterpolatedSpineProfile(int i) const { return tips->bristleSpines[i].profile; }

// The mean tip of the rendered bristles relative to the head; no shift without bristles.
void CDeformableMedia::GetCenterSpineTrans(double& dx, double& dy) const {
  dx = dy = 0.0;
  if (!tips || tips->bristleCount <= 0 || spineCount <= 0) return;
  const int n = keySpines[spineCount - 1].jointCount;
  double sx = 0.0, sy = 0.0;
  for (int i = 0; i < tips->bristleCount; ++i) {
    const double* p = tips->bristleSpines[i].joints[n - 1].position;
    sx += p[0], sy += p[1];
  }
  dx = sx / tips->bristleCount - headJoint.position[0];
  dy = sy / tips->bristleCount - headJoint.position[1];
}

void CDeformableMedia::GetCenterSpinePos(double& x, double& y) const {
  const CSpine& c = keySpines[spineCount - 1];
  x = -c.joints[c.jointCount - 1].position[0];
  y = -c.joints[c.jointCount - 1].position[1];
}
