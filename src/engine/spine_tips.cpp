#include "engine/spine_tips.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "engine/bristle_set.h"

CWeightsGrid glbDeformableMedia;

namespace {

constexpr double kTipsPi = std::numbers::pi;
constexpr double kTipsSqrt2 = 1.4142135623730951;
constexpr int kGridSolverIterations = 200;
constexpr double kGridSolverTolerance = 0.01;
// The loops over the rendered bristles only pay for their threads on big heads.
constexpr int kTipsParallelBristles = 2048;
// Keeps the flat layout finite for a bristle on the rim.
constexpr double kTipsMinRimSpan = 1e-6;

double tips_profile(double s, double linear) { return (1.0 - s) + s * linear; }

// The bristle's place on the flat or round ferrule.
void tips_shape(int dabType, double roundness, double r, double x, double y, double& px, double& py) {
  px = x;
  if (!IsFlatDabType(dabType)) {
    py = y * roundness;
    return;
  }
  const double q = std::fabs(x) / r;
  const double n = 0.3 / std::sqrt(std::fmax(kTipsMinRimSpan, 1.0 - q * q));
  const double edge = (1.0 - 0.3 * roundness) * r;
  if (std::fabs(x) > edge) {
    const double t = std::fmin(1.0, (std::fabs(x) - edge) / (0.3 * roundness * r));
    py = y * n * (roundness * std::sqrt(1.0 - t * t) + 1.0 - roundness);
  } else {
    py = y * n;
  }
}

void tips_copy_position(double* to, const double* from) { std::memcpy(to, from, 4 * sizeof(double)); }

}  // namespace

double GetSpineNormalizedLength(int type, double s, double distance, double) {
  const double u = 1.0 - distance;
  switch (type) {
    case 1: return tips_profile(s, u * u);
    case 2: return tips_profile(s, 3 * u * u - 2 * u * u * u);
    case 3: return tips_profile(s, u);
    case 4: return tips_profile(s, 1.0 - distance * distance);
    case 8: {
      if (!(u < 0.25)) return 1.0;
      const double v = 1.0 - u / 0.25;
      return tips_profile(s, 1.0 - v * v);
    }
    case 9: return std::sin(10 * kTipsPi * u) * tips_profile(s, u);
    case 10: return std::sin(10 * kTipsPi * u);
    default: return 1.0;
  }
}

// ---- interpolated spine ----

CInterpolatedSpine::~CInterpolatedSpine() { delete[] joints; }

void CInterpolatedSpine::Initialize(double halfWidth, double x, double y, int n, double total, double prof,
                                    double rootAngle, int type) {
  rootX = x;
  rootY = y;
  PlaceRoot(x, y, type);
  delete[] joints;
  jointCount = n;
  joints = new CJoint[n > 0 ? n : 0];
  InitializeSpineJoints(joints, n, total, halfWidth, x, rootAngle, type);
  totalLength = total;
  profile = prof;
  dabType = type;
}

void CInterpolatedSpine::Update() {
  GetTransfo(globalTransform, length, rotX, rotY, rotZ);
  std::memcpy(previousPosition, position, sizeof(position));
  for (int i = 0; i < 3; ++i) position[i] = globalTransform[3][i];
  UpdateJoints();
}

void CInterpolatedSpine::UpdateJoints() {
  static double no_offset[4] = {0, 0, 0, 0};
  UpdateJointChain(globalTransform, joints, jointCount, no_offset);
}

// ---- weights grid ----

void WeightProblem(double& value, double* c, const double* x, const double (*points)[4], int count,
                   const double* target) {
  value = 0.0;
  double sum = 0.0, mix[3] = {0, 0, 0};
  for (int k = 0; k < count; ++k) {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double d = points[k][a] - target[a];
      d2 += d * d;
      mix[a] += x[k] * points[k][a];
    }
    value += x[k] * x[k] * d2;
    sum += x[k];
  }
  c[0] = sum - 1.0;
  c[1] = 0.0;
  for (int a = 0; a < 3; ++a) c[1] += (mix[a] - target[a]) * (mix[a] - target[a]);
}

void CWeightsGrid::InitSpines() {
  static constexpr double kCorners[kPoints][4] = {
      {-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}, {1, -1, 0, 1}, {0, 0, 0, 1}};
  std::memcpy(points, kCorners, sizeof(points));
}

void CWeightsGrid::ObjectiveFunction(double& value, double* c, const double* x) {
  WeightProblem(value, c, x, points, pointCount, target);
}

void CWeightsGrid::Initialize() {
  InitSpines();
  CSqp::Initialize(pointCount, 2, 0, kGridSolverIterations, kGridSolverTolerance);
  const int h = halfSize;
  for (int i = -h; i < h; ++i)
    for (int j = -h; j < h; ++j) {
      target[0] = i * (1.0 / h);
      target[1] = j * (1.0 / h);
      target[2] = 0.0;
      target[3] = 1.0;
      double w[kPoints] = {};
      Sqp(w);
      std::memcpy(m_dWeights[(i + h) * kSide + (j + h)], w, sizeof(w));
    }
  Terminate();
}

void CWeightsGrid::GetWeights(double x, double y, double* out) const {
  const int h = halfSize, top = 2 * h - 1;
  const double gx = (x + 1.0) * h, gy = (y + 1.0) * h;
  auto clamp = [top](double v) {
    if (!(v >= 0.0)) return 0;  // also NaN
    return v > top ? top : static_cast<int>(v);
  };
  const int i0 = clamp(std::floor(gx)), j0 = clamp(std::floor(gy));
  const int i1 = clamp(i0 + 1.0), j1 = clamp(j0 + 1.0);
  const double fx = gx - i0, fy = gy - j0;
  const double* e00 = m_dWeights[i0 * kSide + j0];
  const double* e10 = m_dWeights[i1 * kSide + j0];
  const double* e01 = m_dWeights[i0 * kSide + j1];
  const double* e11 = m_dWeights[i1 * kSide + j1];
  for (int k = 0; k < pointCount; ++k)
    out[k] = e00[k] * (1 - fx) * (1 - fy) + e10[k] * fx * (1 - fy) + e01[k] * (1 - fx) * fy + e11[k] * fx * fy;
}

bool CWeightsGrid::Serialize() const { return SerializeTo("weightsgrid.txt"); }

bool CWeightsGrid::SerializeTo(const char* path) const {
  const std::string temporary = std::string(path) + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return false;
  const int side = 2 * halfSize;
  std::fputs("{\n", f);
  for (int i = 0; i < side; ++i) {
    std::fputs("{ ", f);
    for (int j = 0; j < side; ++j) {
      std::fputs("{ ", f);
      for (int k = 0; k < pointCount; ++k) std::fprintf(f, k ? ", %3.8f" : "%3.8f", m_dWeights[i * kSide + j][k]);
      std::fputs(j + 1 < side ? "}, \n" : " }\n", f);
    }
    std::fputs(i + 1 < side ? "}, \n" : " }\n", f);
  }
  std::fputs("}", f);
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// ---- the set of rendered bristles ----

CInterpolatedSpineTips::~CInterpolatedSpineTips() {
  delete[] bristleSpines;
  delete[] weights;
}

void CInterpolatedSpineTips::Initialize(int count, TBristlePoint* bristles, double halfWidth, double totalLength,
                                        double fanness, double roundness, double profileStrength, int K,
                                        int jointCount, CSpine* spines, int type, int profile) {
  const double r = halfWidth / kTipsSqrt2;
  const bool knife = IsKnifeDabType(type);
  bristleCount = count;
  keySpineCount = K;
  keySpines = spines;
  dabType = type;
  profileType = profile;
  delete[] bristleSpines;
  delete[] weights;
  bristleSpines = new CInterpolatedSpine[count > 0 ? count : 0];
  weights = new double[count > 0 && K > 0 ? static_cast<size_t>(count) * K : 0]();
  for (int i = 0; i < count; ++i) {
    double px, py;
    tips_shape(type, roundness, r, bristles[i].offset_x, bristles[i].offset_y, px, py);
    double C;
    if (knife) {
      C = std::sqrt((px + r) * (px + r) + py * py) / r;
      if (px + r < 0.0) C = -C;
    } else {
      C = std::sqrt(px * px + py * py) / r;
    }
    const double B = GetSpineNormalizedLength(profileType, profileStrength, std::fabs(C));
    const double angle = kTipsPi / 2 - C * fanness * kTipsPi / 2;
    CInterpolatedSpine& s = bristleSpines[i];
    s.Initialize(halfWidth, knife ? px + r : px, py, jointCount, totalLength, B, angle, type);
    s.Update();
  }
  for (int i = 0; i < count; ++i) {
    CInterpolatedSpine& s = bristleSpines[i];
    double w[CWeightsGrid::kPoints];
    glbDeformableMedia.GetWeights(s.rootX / r, s.rootY / r, w);
    for (int k = 0; k < K && k < CWeightsGrid::kPoints; ++k) weights[static_cast<size_t>(i) * K + k] = w[k];
    if (s.jointCount > 0) tips_copy_position(target, s.joints[0].position);
  }
}

void CInterpolatedSpineTips::ObjectiveFunction(double& value, double* c, const double* x) {
  double points[CWeightsGrid::kPoints][4] = {};
  const int count = keySpineCount < CWeightsGrid::kPoints ? keySpineCount : CWeightsGrid::kPoints;
  for (int k = 0; k < count; ++k)
    if (keySpines[k].jointCount > 0) tips_copy_position(points[k], keySpines[k].joints[0].position);
  WeightProblem(value, c, x, points, count, target);
}

void CInterpolatedSpineTips::UpdateRoot(int K, CSpine* spines) {
#pragma omp parallel for schedule(static) if (bristleCount >= kTipsParallelBristles)
  for (int i = 0; i < bristleCount; ++i) {
    const double* w = weights + static_cast<size_t>(i) * K;
    double p[4] = {0, 0, 0, 0};
    for (int k = 0; k < K; ++k)
      for (int a = 0; a < 4; ++a) p[a] += w[k] * spines[k].position[a];
    tips_copy_position(bristleSpines[i].position, p);
  }
}

void CInterpolatedSpineTips::UpdateJoints(int K, CSpine* spines) {
  if (K <= 0) return;
  const int n = spines[0].jointCount;
#pragma omp parallel for schedule(static) if (bristleCount >= kTipsParallelBristles)
  for (int i = 0; i < bristleCount; ++i) {
    const double* w = weights + static_cast<size_t>(i) * K;
    CInterpolatedSpine& s = bristleSpines[i];
    for (int j = 0; j < n && j < s.jointCount; ++j) {
      double p[4] = {0, 0, 0, 0};
      for (int k = 0; k < K; ++k)
        for (int a = 0; a < 4; ++a) p[a] += w[k] * spines[k].joints[j].position[a];
      tips_copy_position(s.joints[j].position, p);
    }
  }
}

void CInterpolatedSpineTips::ApplyDamping(double damping) {
  if (keySpineCount <= 0) return;
  const CSpine& centre = keySpines[keySpineCount - 1];
  const int n = centre.jointCount;
  if (n <= 0) return;
  const double cx = centre.joints[n - 1].position[0], cy = centre.joints[n - 1].position[1];
#pragma omp parallel for schedule(static) if (bristleCount >= kTipsParallelBristles)
  for (int i = 0; i < bristleCount; ++i) {
    CInterpolatedSpine& s = bristleSpines[i];
    if (s.jointCount < n) continue;
    double* tip = s.joints[n - 1].position;
    tip[0] = cx + (tip[0] - cx) * damping;
    tip[1] = cy + (tip[1] - cy) * damping;
  }
}

void CInterpolatedSpineTips::Update(int K, CSpine* spines, double damping) {
  UpdateRoot(K, spines);
  UpdateJoints(K, spines);
  ApplyDamping(damping);
}
