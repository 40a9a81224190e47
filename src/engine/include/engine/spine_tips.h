#pragma once
// The rendered bristles of a deformable brush head. Only a few key spines are solved; every
// rendered bristle is an interpolated spine whose root and joints are fixed weighted sums of
// the key spines' roots and joints, the weights looked up once from a constant grid by the
// bristle's normalised root position.
#include <cstdint>

#include "engine/bristle_spine.h"

struct TBristlePoint;

// The length-profile factor of a bristle at `distance` from the brush centre (0 centre, 1 rim).
double GetSpineNormalizedLength(int type, double strength, double distance, double = 0.0);

// The flat-bristle dab types, whose bristles are laid out as a flat ferrule.
inline bool IsFlatDabType(int dabType) { return dabType == 6 || dabType == 15 || dabType == 20 || dabType == 25; }

class CInterpolatedSpine : public CJoint {
 public:
  Transform4 globalTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  double totalLength = 0;
  double profile = 0;
  double rootX = 0, rootY = 0;
  int32_t jointCount = 0;
  CJoint* joints = nullptr;
  int32_t dabType = 5;

  CInterpolatedSpine() = default;
  virtual ~CInterpolatedSpine();
  CInterpolatedSpine(const CInterpolatedSpine&) = delete;
  CInterpolatedSpine& operator=(const CInterpolatedSpine&) = delete;

  void Initialize(double halfWidth, double x, double y, int jointCount, double totalLength, double profile,
                  double rootAngle, int dabType);
  void Update();
  void UpdateJoints();
  void Display(double*, double) {}
};

// The constant interpolation weights of five key points at the corners and the centre of the
// square -1..1, on a 20 by 20 grid, and the weight problem that computes them.
class CWeightsGrid : public CSqp {
 public:
  static constexpr int kPoints = 5;
  static constexpr int kHalfSize = 10;
  static constexpr int kSide = 2 * kHalfSize;
  static double m_dWeights[kSide * kSide][kPoints];

  int32_t pointCount = kPoints;
  int32_t halfSize = kHalfSize;
  double target[4] = {0, 0, 0, 1};
  double points[kPoints][4] = {};

  void InitSpines();
  // Recomputes the table by solving the weight problem at every grid node.
  void Initialize();
  void FastInitialize() {}
  void GetWeights(double x, double y, double* out) const;
  void ObjectiveFunction(double& value, double* c, const double* x) override;
  // Writes the table to "weightsgrid.txt" in the working folder; false when it cannot.
  bool Serialize() const;
  // The same text into a file of the caller's choosing.
  bool SerializeTo(const char* path) const;
};

extern CWeightsGrid glbDeformableMedia;

// Value of the weight problem: the weighted spread of the key points around the target, with
// the weights summing to one and reproducing the target.
void WeightProblem(double& value, double* c, const double* x, const double (*points)[4], int count,
                   const double* target);

class CInterpolatedSpineTips : public CSqp {
 public:
  int32_t bristleCount = 0;
  CInterpolatedSpine* bristleSpines = nullptr;
  double* weights = nullptr;
  int32_t keySpineCount = 0;
  CSpine* keySpines = nullptr;
  double target[4] = {0, 0, 0, 1};
  int32_t dabType = 5;
  int32_t profileType = 1;

  CInterpolatedSpineTips() = default;
  ~CInterpolatedSpineTips() override;
  CInterpolatedSpineTips(const CInterpolatedSpineTips&) = delete;
  CInterpolatedSpineTips& operator=(const CInterpolatedSpineTips&) = delete;

  void Initialize(int count, TBristlePoint* bristles, double halfWidth, double totalLength, double fanness,
                  double roundness, double profileStrength, int keySpineCount, int jointCount, CSpine* keySpines,
                  int dabType, int profileType);
  void UpdateRoot(int keySpineCount, CSpine* keySpines);
  void UpdateJoints(int keySpineCount, CSpine* keySpines);
  void ApplyDamping(double damping);
  void Update(int keySpineCount, CSpine* keySpines, double damping);
  void ObjectiveFunction(double& value, double* c, const double* x) override;
};
