#include "engine/bristle_spine.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/brush_definition.h"
#include "engine/host_tables.h"

CFastTrigLUT glbFastTrig;

namespace {

constexpr double kSpinePi = std::numbers::pi;
// The solver's remainder uses the nearest double to two pi, unlike the table's wrap.
constexpr double kSpineRemainderTurn = 6.283185307179586;
constexpr double kSpineAngleGain = 0.09817477042468103;  // pi / 32
constexpr int kSpineSolverIterations = 20;
constexpr double kSpineSolverTolerance = 1e-4;
constexpr double kSpineGroundedHeight = 0.01;
constexpr double kSpineMinDirectionLength = 0.001;

void spine_identity(double (*m)[4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// "radius" and "boost" of the current brush; a brush engine without one counts as zero.
double spine_radius() { return glbTessary.bdef ? glbTessary.bdef->radius : 0.0; }
double spine_boost() { return glbTessary.bdef ? glbTessary.bdef->boost : 0.0; }

// The bend of a two-angle joint: the angle whose cosine is the product of the two cosines.
double spine_bend(double d1, double d2) {
  return std::acos(glbFastTrig.Cos(CFastTrigLUT::Wrap(d1)) * glbFastTrig.Cos(CFastTrigLUT::Wrap(d2)));
}

// T(length) Rx Ry Rz from the cosine and sine of each angle.
struct SpineCosSin {
  double c, s;
};
void spine_transfo(double (*out)[4], double len, SpineCosSin x, SpineCosSin y, SpineCosSin z) {
  Transform4 t, r;
  spine_identity(t);
  t[3][2] = len;
  spine_identity(r);
  r[1][1] = x.c, r[1][2] = x.s, r[2][1] = -x.s, r[2][2] = x.c;
  CJoint::MultTransfo(t, r);
  spine_identity(r);
  r[0][0] = y.c, r[0][2] = -y.s, r[2][0] = y.s, r[2][2] = y.c;
  CJoint::MultTransfo(t, r);
  spine_identity(r);
  r[0][0] = z.c, r[0][1] = z.s, r[1][0] = -z.s, r[1][1] = z.c;
  CJoint::MultTransfo(t, r);
  std::memcpy(out, t, sizeof(t));
}

// The solver differentiates the energy and the heights by steps of 1e-8 radians, far below the
// table's resolution of about 1e-4, so inside a solve the angles are evaluated exactly; the
// table still poses every joint that is drawn.
void spine_exact_transfo(double (*out)[4], double len, double rx, double ry, double rz) {
  spine_transfo(out, len, {std::cos(rx), std::sin(rx)}, {std::cos(ry), std::sin(ry)}, {std::cos(rz), std::sin(rz)});
}
double spine_exact_bend(double d1, double d2) { return std::acos(std::cos(d1) * std::cos(d2)); }

}  // namespace

CFastTrigLUT::CFastTrigLUT() : scale(kSpineTrigEntries / kSpineTurn) { InitTRIGLUT(); }

void CFastTrigLUT::InitTRIGLUT() {
  for (int i = 0; i < kSpineTrigEntries; ++i) {
    const double a = i * kSpineTurn / kSpineTrigEntries;
    cosTable[i] = std::cos(a);
    sinTable[i] = std::sin(a);
  }
}

// Repeated subtraction or addition of the turn; values far from the circle are first brought
// near it so that a wild angle cannot stall the lookup.
double CFastTrigLUT::Wrap(double a) {
  if (!std::isfinite(a)) return 0.0;
  if (std::fabs(a) > 64 * kSpineTurn) a = std::fmod(a, kSpineTurn);
  while (a >= kSpineTurn) a -= kSpineTurn;
  while (a < 0.0) a += kSpineTurn;
  return a;
}

int CFastTrigLUT::index(double a) const {
  const int i = static_cast<int>(Wrap(a) * scale);
  return i < kSpineTrigEntries ? i : kSpineTrigEntries - 1;
}

void CJoint::Initialize(double len, double rx, double ry, double rz, double k) {
  length = len;
  rotX = restRotX = rx;
  rotY = restRotY = ry;
  rotZ = restRotZ = rz;
  stiffness = k;
}

void CJoint::GetTransfo(double (*out)[4], double len, double rx, double ry, double rz) {
  spine_transfo(out, len, {glbFastTrig.Cos(rx), glbFastTrig.Sin(rx)}, {glbFastTrig.Cos(ry), glbFastTrig.Sin(ry)},
                {glbFastTrig.Cos(rz), glbFastTrig.Sin(rz)});
}

void CJoint::MultTransfo(double (*a)[4], double (*b)[4]) {
  Transform4 p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
  std::memcpy(a, p, sizeof(p));
}

void CJoint::Update(double* off, double (*m)[4]) {
  std::memcpy(previousPosition, position, sizeof(position));
  for (int i = 0; i < 3; ++i) position[i] = m[3][i] + off[i];
}

double CJoint::Norm(int n, double* v) {
  if (n <= 0) return 0.0;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

// A bristle's root segment runs from the brush centre to its root; a knife's stands at an angle
// that puts the blade's two halves on either side.
void CJoint::PlaceRoot(double x, double y, int dabType) {
  const double u = std::sqrt(x * x + y * y);
  if (IsKnifeDabType(dabType)) {
    const bool left = x < 0.0;
    Initialize(left ? -u : u, left ? kSpinePi / 4 : 3 * kSpinePi / 4, kSpinePi / 4, -kSpinePi / 2, stiffness);
    return;
  }
  double rz = 0.0;
  if (u != 0.0) rz = std::atan(y / x) + (x < 0.0 ? kSpinePi : 0.0);
  Initialize(u, kSpinePi / 2, 0.0, rz, stiffness);
}

void InitializeSpineJoints(CJoint* joints, int n, double totalLength, double halfWidth, double x, double rootAngle,
                           int dabType) {
  const bool knife = IsKnifeDabType(dabType);
  const double shares = n * (n + 1) / 2.0;
  for (int i = 0; i < n; ++i) {
    double len = totalLength * (n - i) / shares;
    if (knife) len *= 1.0 - static_cast<double>(static_cast<long>(std::fabs(x))) / halfWidth;
    double rx = i == 0 ? rootAngle : 0.0;
    if (knife) rx = i == 0 ? (x < 0.0 ? 3 * kSpinePi / 4 : kSpinePi / 4) : 0.0;
    joints[i].Initialize(len, rx, 0.0, 0.0, 0.0);
  }
}

CSpine::~CSpine() {
  Terminate();
  delete[] joints;
  delete[] variables;
}

void CSpine::Initialize(double halfWidth, double x, double y, int n, double total, double prof, double rootAngle,
                        double rigidity, double friction, int type) {
  dabType = type;
  PlaceRoot(x, y, type);
  totalLength = total;
  profile = prof;
  delete[] joints;
  delete[] variables;
  jointCount = n;
  joints = new CJoint[n > 0 ? n : 0];
  variables = new double[n > 0 ? 2 * n : 0]();
  InitializeSpineJoints(joints, n, total, halfWidth, x, rootAngle, type);
  for (int i = 0; i < n; ++i)
    joints[i].stiffness = 10.0 * (n - i) * std::pow(5.0, rigidity * (n - i)) / (n * std::pow(5.0, rigidity * n));
  frictionCoefficient = (0.25 + friction) * 0.05;
  CSqp::Initialize(2 * n, 0, n, kSpineSolverIterations, kSpineSolverTolerance);
  const double radius = spine_radius(), boost = spine_boost();
  const double a = std::fmax(25.0, radius), b = std::fmax(5.0, radius / 5.0);
  solvePeriod = static_cast<int32_t>(a + boost * (b - a));
}

void CSpine::Update(double* off, double (*brush)[4], bool solve) {
  std::memcpy(offset, off, sizeof(offset));
  std::memcpy(brushTransform, brush, sizeof(brushTransform));
  GetTransfo(rootTransform, length, rotX, rotY, rotZ);
  MultTransfo(rootTransform, brushTransform);
  CJoint::Update(offset, rootTransform);
  UpdateJoints();
  if (solve) {
    Optimize();
    UpdateJoints();
  }
}

void UpdateJointChain(double (*root)[4], CJoint* joints, int jointCount, double* offset) {
  Transform4 g, t;
  std::memcpy(g, root, sizeof(g));
  for (int j = 0; j < jointCount; ++j) {
    CJoint& joint = joints[j];
    CJoint::GetTransfo(t, joint.length, joint.rotX, joint.rotY, joint.rotZ);
    CJoint::MultTransfo(t, g);
    std::memcpy(g, t, sizeof(g));
    joint.Update(offset, g);
  }
}

void CSpine::UpdateJoints() { UpdateJointChain(rootTransform, joints, jointCount, offset); }

// Variables of the two-angle chain: rotX of every joint, then rotZ of the first joint and rotY
// of the others. The knife chain: rotZ of the first joint, rotY of the others; its second half
// is unused.
void CSpine::mapped_angles(const double* x, int j, double& rx, double& ry, double& rz) const {
  const CJoint& joint = joints[j];
  rx = joint.rotX, ry = joint.rotY, rz = joint.rotZ;
  const int n = jointCount;
  if (knife()) {
    (j == 0 ? rz : ry) = x[j];
    return;
  }
  rx = x[j];
  (j == 0 ? rz : ry) = x[n + j];
}

void CSpine::copy_angles_to_variables() {
  const int n = jointCount;
  for (int j = 0; j < n; ++j) {
    const CJoint& joint = joints[j];
    if (knife()) {
      variables[j] = j == 0 ? joint.rotZ : joint.rotY;
    } else {
      variables[j] = joint.rotX;
      variables[n + j] = j == 0 ? joint.rotZ : joint.rotY;
    }
  }
}

void CSpine::SpineConstraints(const double* x, double* c) {
  Transform4 g, t;
  std::memcpy(g, rootTransform, sizeof(g));
  for (int k = 0; k < jointCount; ++k) {
    double rx, ry, rz;
    mapped_angles(x, k, rx, ry, rz);
    spine_exact_transfo(t, joints[k].length, rx, ry, rz);
    MultTransfo(t, g);
    std::memcpy(g, t, sizeof(g));
    c[k] = -(g[3][2] + offset[2]);
    for (int i = 0; i < 3; ++i) joints[k].position[i] = g[3][i] + offset[i];
  }
}

void CSpine::SpringEnergy(const double* x, double& e) {
  e = 0.0;
  const int n = jointCount;
  for (int j = 0; j < n; ++j) {
    const CJoint& joint = joints[j];
    const double rest2 = j == 0 ? joint.restRotZ : joint.restRotY;
    double b;
    if (knife())
      b = x[j] - rest2;
    else
      b = spine_exact_bend(x[j] - joint.restRotX, x[n + j] - rest2);
    e += 0.5 * joint.stiffness * b * b;
  }
}

// Friction of the joints that were touching the canvas: each drags in proportion to the bend
// accumulated down the chain, to how far it moved and to how flat its segment lay across the
// brush's axis.
void CSpine::FrictionEnergy(const double*, double& e) {
  e = 0.0;
  const int n = jointCount;
  if (n < 2) return;
  double bend_sum = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const CJoint& a = joints[i];
    const CJoint& b = joints[i + 1];
    const double bend = knife() ? (b.rotY - b.restRotY) / kSpinePi : spine_bend(b.rotX - b.restRotX, b.rotY - b.restRotY) / kSpinePi;
    bend_sum += bend * b.stiffness;
    if (!(b.previousPosition[2] < kSpineGroundedHeight)) continue;
    double d[3] = {a.previousPosition[0] - b.previousPosition[0], a.previousPosition[1] - b.previousPosition[1],
                   a.previousPosition[2] - b.previousPosition[2]};
    const double len = Norm(3, d);
    double f = 1.0;
    if (len > kSpineMinDirectionLength) {
      for (double& v : d) v /= len;
      f = 1.0 - (brushTransform[2][0] * d[0] + brushTransform[2][1] * d[1] + brushTransform[2][2] * d[2]);
    }
    double moved[3] = {b.position[0] - b.previousPosition[0], b.position[1] - b.previousPosition[1],
                       b.position[2] - b.previousPosition[2]};
    const double m = Norm(3, moved);
    e += frictionCoefficient * bend_sum * m * std::sqrt(d[0] * d[0] + d[1] * d[1]) * f;
  }
}

void CSpine::SpineEnergy(const double* x, double& e) {
  double spring = 0.0, friction = 0.0;
  SpringEnergy(x, spring);
  FrictionEnergy(x, friction);
  e = spring + friction;
}

void CSpine::ObjectiveFunction(double& value, double* c, const double* x) {
  SpineConstraints(x, c);
  SpineEnergy(x, value);
}

void CSpine::Optimize() {
  const double gain = (1.0 + spine_boost()) * kSpineAngleGain;
  copy_angles_to_variables();
  if (solveCounter == 0 && jointCount > 0 && Sqp(variables)) {
    const int n = jointCount;
    // Each angle eases towards its solved value, the short way round: the solver's answer is
    // only defined up to whole turns, and near a straight-down pose (where lifting has no first-
    // order effect) it can land several turns away.
    auto ease = [gain](double& a, double v) {
      double d = std::fmod(v, kSpineRemainderTurn) - a;
      d = std::remainder(d, kSpineRemainderTurn);
      a += d * std::fmax(0.1, 1.0 - std::fabs(d) / gain);
    };
    for (int j = 0; j < n; ++j) {
      CJoint& joint = joints[j];
      if (knife()) {
        ease(j == 0 ? joint.rotZ : joint.rotY, variables[j]);
      } else {
        ease(joint.rotX, variables[j]);
        ease(j == 0 ? joint.rotZ : joint.rotY, variables[n + j]);
      }
    }
  }
  solveCounter = solveCounter == solvePeriod ? 0 : solveCounter + 1;
}
