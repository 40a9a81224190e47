#pragma once
// Cubic curve segments in power form, f(t) = k3 t^3 + k2 t^2 + k1 t + k0 for t in 0 to 1,
// built from Bezier or Catmull-Rom control values.
#include "core/geometry.h"

struct CubicCurve {
  float p0, p1, p2, p3;
  float k3, k2, k1, k0;

  void BezierGeomToCoef();
  // The segment between p1 and p2 with neighbours p0 and p3.
  void CatmullGeomToCoef();
  // Control values become the Bezier form of the Catmull-Rom segment through q[0..3]; the
  // coefficients are not recomputed.
  void CatmullToBezierGeom(const float* q);
  float EvaluateAt(float t) const;
};

struct CubicCurve2D {
  CPoint2D p0, p1, p2, p3;
  float kx3, kx2, kx1, kx0;
  float ky3, ky2, ky1, ky0;

  void BezierGeomToCoef();
  void CatmullGeomToCoef();
  // Copies q[0..3] into p0..p3 first.
  void CatmullGeomToCoef(const CPoint2D* q);
  void CatmullToBezierGeom(const CPoint2D* q);
  CPoint2D EvaluateAt(float t) const;
};
