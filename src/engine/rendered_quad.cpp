// Painted quads of the oil tool and the stroke's recent ones (see rendered_quad.h).
#include "engine/rendered_quad.h"

#include <cmath>
#include <new>

void CRenderedQuad::Reset() {
  mLeft = mRight = mTop = mBottom = 0;
  mLineCount = 0;
  mLeftPoint = mRightPoint = CColorMixTabletPoint{};
  mScanlines.clear();
}

void CRenderedQuad::SetExtents(int left, int right, int top, int bottom) {
  Reset();
  mLineCount = bottom > top ? static_cast<uint32_t>(bottom - top) : 0;
  mScanlines.assign(mLineCount, Scanline{0, 0, 0});
  mLeft = left;
  mRight = right;
  mTop = top;
  mBottom = bottom;
}

void CRenderedQuad::SetLineInfo(unsigned index, int y, int first, int last) {
  if (index > 0 && index < mLineCount) mScanlines[index] = Scanline{y, first, last};
}

void CRenderedQuad::SetPoints(const CColorMixTabletPoint& left, const CColorMixTabletPoint& right,
                              const CColorMixTabletPoint& direction) {
  mLeftPoint = left;
  mRightPoint = right;
  mEdgeDirection = direction;
}

bool CRenderedQuad::IsRendered(int x, int y) const {
  const int64_t i = int64_t{y} - mTop;
  if (i <= 0 || mLineCount == 0 || i >= mLineCount) return false;
  const Scanline& s = mScanlines[static_cast<size_t>(i)];
  return s.y == y && s.first <= x && x <= s.last;
}

bool CRenderedQuad::SelfIntersect(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                                  CColorMixTabletPoint& crossing) const {
  crossing = DabSelfIntersect(a, b);
  return crossing.x != kNoCrossing;
}

CColorMixTabletPoint CRenderedQuad::DabSelfIntersect(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) const {
  const CColorMixTabletPoint none{kNoCrossing, kNoCrossing, 0, 0, 0};
  const CColorMixTabletPoint& P = mLeftPoint;
  const CColorMixTabletPoint& Q = mRightPoint;
  const float Ax = Q.x - P.x, Ay = Q.y - P.y, Bx = a.x - b.x, By = a.y - b.y;
  // Bounding boxes first.
  auto apart = [](float A, float B, float p, float q, float ea, float eb) {
    const float lo = A < 0 ? q : p, hi = A < 0 ? p : q;
    return B > 0 ? (eb > hi || ea < lo) : (ea > hi || eb < lo);
  };
  if (apart(Ax, Bx, P.x, Q.x, a.x, b.x) || apart(Ay, By, P.y, Q.y, a.y, b.y)) return none;
  const float Cx = P.x - a.x, Cy = P.y - a.y;
  const float f = Ay * Bx - Ax * By, d = By * Cx - Bx * Cy;
  if (f > 0 ? (d < 0 || d > f) : (d > 0 || d < f)) return none;
  const float e = Ax * Cy - Ay * Cx;
  if (f > 0 ? (e < 0 || e > f) : (e > 0 || e < f)) return none;
  if (f == 0) return none;
  return CColorMixTabletPoint{P.x + Ax * d / f, P.y + Ay * d / f, 0, 0, 0};
}

void CQuadArray::Reset() {
  for (CRenderedQuad*& q : mQuads) {
    delete q;
    q = nullptr;
  }
}

void CQuadArray::Push(const CRenderedQuad& quad) {
  auto* copy = new (std::nothrow) CRenderedQuad(quad);
  if (!copy) return;  // out of memory: the history just stays as it was
  delete mQuads[kSlots - 1];
  for (int i = kSlots - 1; i > 0; --i) mQuads[i] = mQuads[i - 1];
  mQuads[0] = copy;
}

void CQuadArray::FilterQuads() {
  if (!mQuads[0]) return;
  const CColorMixTabletPoint& D0 = mQuads[0]->mEdgeDirection;
  for (int i = 4; i < kSlots && mQuads[i]; ++i) {
    const CColorMixTabletPoint& D = mQuads[i]->mEdgeDirection;
    if (std::hypot(D0.x + D.x, D0.y + D.y) >= 1.42f) continue;
    for (int k = i; k < kSlots && mQuads[k]; ++k) {
      delete mQuads[k];
      mQuads[k] = nullptr;
    }
    return;
  }
}
