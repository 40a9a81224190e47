#pragma once
// Affine transforms: CAffine2D (16.16, 2x3), its double-precision decomposition
// CMasterAffine2D, and COffsetAffine2D (16.16 with separate source and destination offsets).
// A point (x, y) maps to (a x + c y + tx, b x + d y + ty). Default constructors leave the
// values unset. Forward mappings truncate; inverse mappings and conversions from real values
// use the rounding conversion of fixed_from_double.
#include <cstdint>

#include "core/geometry.h"

class CMasterAffine2D {
 public:
  bool flipX;
  bool flipY;
  double scaleX;
  double scaleY;
  double shear;
  double scale;
  double angle;  // radians
  double offsetX;
  double offsetY;

  // offset points to two doubles, x then y.
  void Init(bool flipX, bool flipY, double scaleX, double scaleY, double shear, double scale,
            double angle, const double* offset);
  void SetIdentity();
  // No flips, unit axis scales and no shear (scale and angle are free).
  bool Orthonormal() const;
  // Orthonormal and also unit scale and zero angle: a pure offset.
  bool JustOffset() const;
  void Transform(double* p) const;
  void VecTransform(double* v) const;
};

class CAffine2D {
 public:
  int32_t a;
  int32_t b;
  int32_t c;
  int32_t d;
  int32_t tx;
  int32_t ty;

  void Init(int a, int b, int c, int d, int tx, int ty);
  void SetIdentity();
  void Fetch(int* a, int* b, int* c, int* d, int* tx, int* ty) const;
  void Translate(const CFixedVector2& v);
  void Transform(CFixedPoint2& p) const { Transform(p, p); }
  void Transform(const CFixedPoint2& in, CFixedPoint2& out) const;
  void VecTransform(CFixedVector2& v) const;
  // A singular transform maps every point to (0, 0).
  void InverseTransform(CFixedPoint2& p) const;
  void InverseTransformVec(CFixedVector2& v) const;
  // A singular transform becomes all zeros.
  void Inverse();
  int GetScale() const;
  float GetScaleSquared() const;
  // Bounding box of the transformed corners; an empty box is left alone.
  void TransformBounds(CBounds* b) const;
  void InverseTransformBounds(CBounds* b) const;
  // Follows this transform with a scaling by the 16.16 factor s about centre.
  void SetScaling(int s, const CFixedPoint2& centre);
  // This transform becomes "o first, then this".
  void ComposeBefore(const CAffine2D* o);
  void Master(const CMasterAffine2D* m);
  void ComputeMaster(CMasterAffine2D& m) const;

 private:
  double determinant() const;
  void inverse_point(double u, double w, int32_t& x, int32_t& y) const;
};

class COffsetAffine2D {
 public:
  int32_t a;
  int32_t b;
  int32_t c;
  int32_t d;
  int32_t destX;
  int32_t destY;
  int32_t srcX;
  int32_t srcY;

  void Init(int a, int b, int c, int d, int destX, int destY, int srcX, int srcY);
  void SetIdentity();
  // Writes each value whose pointer is not null.
  void Fetch(int* a, int* b, int* c, int* d, int* destX, int* destY, int* srcX, int* srcY) const;
  void Translate(const CFixedVector2& v);
  void TranslateSource(const CFixedVector2& v);
  // Maps p to M (p - src) + dest.
  void Transform(CFixedPoint2& p) const { Transform(p, p); }
  void Transform(const CFixedPoint2& in, CFixedPoint2& out) const;
  // p[0], p[1] as doubles in 16.16 units, without truncation.
  void Transform(double* p) const;
  void VecTransform(CFixedVector2& v) const;
  void InverseTransform(CFixedPoint2& p) const;
  void Inverse();
  int GetScale() const;
  float GetScaleSquared() const;
  void TransformBounds(CBounds* b) const;
};
