#include "core/cubic.h"

namespace {

struct Coefs {
  float k3, k2, k1, k0;
};

Coefs bezier(double p0, double p1, double p2, double p3) {
  return {static_cast<float>(-p0 + 3 * p1 - 3 * p2 + p3), static_cast<float>(3 * (p0 + p2) - 6 * p1),
          static_cast<float>(-3 * p0 + 3 * p1), static_cast<float>(p0)};
}

Coefs catmull(double p0, double p1, double p2, double p3) {
  return {static_cast<float>(1.5 * p1 - 0.5 * p0 - 1.5 * p2 + 0.5 * p3),
          static_cast<float>(p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3),
          static_cast<float>(-0.5 * p0 + 0.5 * p2), static_cast<float>(p1)};
}

// Bezier control values of the Catmull-Rom segment through q0..q3.
void catmull_to_bezier(double q0, double q1, double q2, double q3, float& p0, float& p1,
                       float& p2, float& p3) {
  p0 = static_cast<float>(q1);
  p3 = static_cast<float>(q2);
  p1 = static_cast<float>(q1 + (q2 - q0) * 0.16666666666666666);
  p2 = static_cast<float>(q2 + (q1 - q3) * 0.16666666666666666);
}

}  // namespace

void CubicCurve::BezierGeomToCoef() {
  const Coefs k = bezier(p0, p1, p2, p3);
  k3 = k.k3, k2 = k.k2, k1 = k.k1, k0 = k.k0;
}

void CubicCurve::CatmullGeomToCoef() {
  const Coefs k = catmull(p0, p1, p2, p3);
  k3 = k.k3, k2 = k.k2, k1 = k.k1, k0 = k.k0;
}

void CubicCurve::CatmullToBezierGeom(const float* q) {
  catmull_to_bezier(q[0], q[1], q[2], q[3], p0, p1, p2, p3);
}

float CubicCurve::EvaluateAt(float t) const {
  const float t2 = t * t;
  return (k3 * t2 + k1) * t + (t2 * k2 + k0);
}

void CubicCurve2D::BezierGeomToCoef() {
  const Coefs x = bezier(p0.x, p1.x, p2.x, p3.x), y = bezier(p0.y, p1.y, p2.y, p3.y);
  kx3 = x.k3, kx2 = x.k2, kx1 = x.k1, kx0 = x.k0;
  ky3 = y.k3, ky2 = y.k2, ky1 = y.k1, ky0 = y.k0;
}

void CubicCurve2D::CatmullGeomToCoef() {
  const Coefs x = catmull(p0.x, p1.x, p2.x, p3.x), y = catmull(p0.y, p1.y, p2.y, p3.y);
  kx3 = x.k3, kx2 = x.k2, kx1 = x.k1, kx0 = x.k0;
  ky3 = y.k3, ky2 = y.k2, ky1 = y.k1, ky0 = y.k0;
}

void CubicCurve2D::CatmullGeomToCoef(const CPoint2D* q) {
  p0 = q[0], p1 = q[1], p2 = q[2], p3 = q[3];
  CatmullGeomToCoef();
}

void CubicCurve2D::CatmullToBezierGeom(const CPoint2D* q) {
  catmull_to_bezier(q[0].x, q[1].x, q[2].x, q[3].x, p0.x, p1.x, p2.x, p3.x);
  catmull_to_bezier(q[0].y, q[1].y, q[2].y, q[3].y, p0.y, p1.y, p2.y, p3.y);
}

CPoint2D CubicCurve2D::EvaluateAt(float t) const {
  const float t2 = t * t;
  return {kx1 * t + kx0 + kx2 * t2 + kx3 * (t * t2), ky1 * t + ky0 + ky2 * t2 + ky3 * (t * t2)};
}
