#pragma once
// The key bristles of a deformable brush head. A spine is a chain of rigid segments hanging
// from a root that moves with the brush; on a solving step its joint angles become the shape of
// least spring and friction energy that keeps every joint on or above the canvas plane.
//
// Geometry: 4 by 4 transforms stored row by row, points as row vectors multiplied on the left
// (p' = p M, translation in row 3, in A B the A acts first); homogeneous positions (x, y, z, 1)
// with z the height above the canvas. Angles are radians and go through the shared table.
// Palette-knife dab types bend each joint about one axis; every other type about two.
#include <cstdint>

#include "engine/sqp_solver.h"

using Transform4 = double[4][4];

// The model's full turn (deliberately this constant, not the nearest double to two pi).
inline constexpr double kSpineTurn = 6.28318530717959;
inline constexpr int kSpineTrigEntries = 65535;

class CFastTrigLUT {
 public:
  double scale;
  double cosTable[kSpineTrigEntries];
  double sinTable[kSpineTrigEntries];

  CFastTrigLUT();
  void InitTRIGLUT();

  // Truncating lookups after wrapping into [0, kSpineTurn).
  double Cos(double a) const { return cosTable[index(a)]; }
  double Sin(double a) const { return sinTable[index(a)]; }
  static double Wrap(double a);

 private:
  int index(double a) const;
};

extern CFastTrigLUT glbFastTrig;

// The palette-knife dab types.
inline bool IsKnifeDabType(int dabType) { return dabType == 7 || dabType == 16 || dabType == 21; }

class CJoint {
 public:
  double position[4] = {0, 0, 0, 1};
  double previousPosition[4] = {0, 0, 0, 1};
  double length = 0;
  double rotX = 0, rotY = 0, rotZ = 0;
  double restRotX = 0, restRotY = 0, restRotZ = 0;
  double stiffness = 0;

  void Initialize(double length, double rotX, double rotY, double rotZ, double stiffness);
  // out = T(length) Rx(rotX) Ry(rotY) Rz(rotZ).
  static void GetTransfo(double (*out)[4], double length, double rotX, double rotY, double rotZ);
  // a = a b.
  static void MultTransfo(double (*a)[4], double (*b)[4]);
  // The far end moves to row 3 of m plus the offset; the old position is kept as the previous one.
  void Update(double* offset, double (*m)[4]);
  static double Norm(int n, double* v);

  // Places the root segment of a bristle whose root lies at (x, y) from the brush centre.
  void PlaceRoot(double x, double y, int dabType);
};

// Lays out the joints of a bristle chain as both spine kinds do: lengths falling linearly to
// the tip (shortened towards a knife's ends) and the rest angles of each joint.
void InitializeSpineJoints(CJoint* joints, int jointCount, double totalLength, double halfWidth, double x,
                           double rootAngle, int dabType);

// Walks a chain from the transform of its root segment: each joint's transform is applied before
// its parent's, and its far end (plus the offset) becomes its position.
void UpdateJointChain(double (*root)[4], CJoint* joints, int jointCount, double* offset);

class CSpine : private CSqp, public CJoint {
 public:
  double offset[4] = {0, 0, 0, 1};
  Transform4 brushTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Transform4 rootTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  double totalLength = 0;
  double profile = 0;
  int32_t jointCount = 0;
  CJoint* joints = nullptr;
  double* variables = nullptr;
  double frictionCoefficient = 0;
  int32_t dabType = 5;
  int32_t solveCounter = 0;
  int32_t solvePeriod = 0;

  CSpine() = default;
  ~CSpine() override;
  CSpine(const CSpine&) = delete;
  CSpine& operator=(const CSpine&) = delete;

  void Initialize(double halfWidth, double x, double y, int jointCount, double totalLength, double profile,
                  double rootAngle, double rigidity, double friction, int dabType);
  // Poses the spine at a brush position and orientation; solves when asked and the cycle allows.
  void Update(double* offset, double (*brush)[4], bool solve);
  void UpdateJoints();
  void Optimize();
  void SpineConstraints(const double* x, double* c);
  void SpringEnergy(const double* x, double& e);
  void FrictionEnergy(const double* x, double& e);
  void SpineEnergy(const double* x, double& e);
  void ObjectiveFunction(double& value, double* c, const double* x) override;
  void Display(double*, double, bool) {}

  // The solver's limits, for callers that inspect them.
  const CSqp& solver() const { return *this; }

 private:
  bool knife() const { return IsKnifeDabType(dabType); }
  // Joint j's angles with the solver's variables x in place of the mapped ones.
  void mapped_angles(const double* x, int j, double& rx, double& ry, double& rz) const;
  void copy_angles_to_variables();
};
