#pragma once
// The oil tool's record of painted quads. A CRenderedQuad keeps one quad's pixel extents, for
// each row the columns its interior painted, and its leading edge and direction; a CQuadArray
// keeps copies of the last 16 quads of a stroke, newest first, so the next quad can skip pixels
// a recent one already painted and can tell when its new edge folds over the previous one.
#include <cstdint>
#include <vector>

#include "engine/oil_point.h"

struct Scanline {
  int32_t y;
  int32_t first;  // first painted column of the row's interior
  int32_t last;   // last painted column, inclusive
};

class CRenderedQuad {
 public:
  std::vector<Scanline> mScanlines;  // index 0 is row mTop
  int32_t mLeft = 0, mRight = 0, mTop = 0, mBottom = 0;  // right and bottom one past the end
  uint32_t mLineCount = 0;
  CColorMixTabletPoint mLeftPoint, mRightPoint, mEdgeDirection;

  // The value of a crossing's coordinates when two edges do not cross.
  static constexpr float kNoCrossing = -10000000.0f;

  void Reset();
  void SetExtents(int left, int right, int top, int bottom);
  // Records row `index`; row 0 (shared with the previous quad) and rows past the count are not.
  void SetLineInfo(unsigned index, int y, int first, int last);
  void SetPoints(const CColorMixTabletPoint& left, const CColorMixTabletPoint& right,
                 const CColorMixTabletPoint& direction);
  bool IsRendered(int x, int y) const;
  // Where the segment a-b crosses the leading edge; false, with the crossing at kNoCrossing,
  // when they do not cross. Touching at an end point is a crossing; parallel segments never are.
  bool SelfIntersect(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b, CColorMixTabletPoint& crossing) const;
  CColorMixTabletPoint DabSelfIntersect(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) const;
};

class CQuadArray {
 public:
  static constexpr int kSlots = 16;
  CRenderedQuad* mQuads[kSlots] = {};

  CQuadArray() = default;
  ~CQuadArray() { Reset(); }
  CQuadArray(const CQuadArray&) = delete;
  CQuadArray& operator=(const CQuadArray&) = delete;

  void Reset();
  // A copy of the quad becomes the newest; the oldest of 16 is dropped.
  void Push(const CRenderedQuad& quad);
  // Drops the older quads (from the fifth on) from the first one that points back against the
  // newest.
  void FilterQuads();
};
