#pragma once
// The rows of an oil quad: for each picture row, the span between the two quad edges it crosses,
// its antialiased ends, and each pixel's place in the quad (u along the sweep from the previous
// edge to the new one, v across the brush from the left side to the right). One walker serves
// the serial and the parallel traversal.
#include <algorithm>
#include <cmath>

#include "engine/oil_point.h"

namespace oil_quad {

inline int round_real(float x) { return RoundReal(x); }

// Per-quad constants. P1-P2 is the previous edge, P3-P4 the new one; the left side runs from
// P1 to P3, the right side from P2 to P4.
struct Frame {
  CColorMixTabletPoint P1, P2, P3, P4;
  float sL = 0, aL = 1, sR = 0, aR = 1;            // side slopes (columns per row) and ramp factors
  float iPrev = 1, iNew = 1, iLeft = 1, iRight = 1;  // reciprocal y extents, 1 for a flat edge
  int yS = 0, yT = 0;                              // the second and third corner rows
  int columns = 0;
};

inline float reciprocal_or_one(float d) { return d != 0 ? 1 / d : 1.0f; }

inline Frame make_frame(const CColorMixTabletPoint& P1, const CColorMixTabletPoint& P2, const CColorMixTabletPoint& P3,
                        const CColorMixTabletPoint& P4, float ySecond, float yThird, int columns) {
  Frame f{P1, P2, P3, P4};
  auto slope = [](const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
    return b.y != a.y ? std::fabs((b.x - a.x) / (b.y - a.y)) : std::fabs(b.x - a.x);
  };
  f.sL = slope(P1, P3);
  f.aL = f.sL > 0 ? std::min(1.0f, 1 / f.sL) : 1.0f;
  f.sR = slope(P2, P4);
  f.aR = f.sR > 0 ? std::min(1.0f, 1 / f.sR) : 1.0f;
  f.iPrev = reciprocal_or_one(P2.y - P1.y);
  f.iNew = reciprocal_or_one(P4.y - P3.y);
  f.iLeft = reciprocal_or_one(P3.y - P1.y);
  f.iRight = reciprocal_or_one(P4.y - P2.y);
  f.yS = round_real(ySecond);
  f.yT = round_real(yThird);
  f.columns = columns;
  return f;
}

// Quad coordinates.
struct UV {
  float u = 0, v = 0;
};

// One row's span: pixels x0 <= x < x1 are the left ramp, max(x0, x1) <= x < x2 the interior,
// max(x0, x1, x2) <= x < x3 the right ramp.
struct Span {
  int x0 = 0, x1 = 0, x2 = 0, x3 = 0;
  float oL = 0, oR = 0, rampL = 1, rampR = 1;
  float L = 0;
  UV cL;
  float du = 0, dv = 0;
  UV at(int x) const {
    return {std::clamp(cL.u + du * (x - L), 0.0f, 1.0f), std::clamp(cL.v + dv * (x - L), 0.0f, 1.0f)};
  }
};

// Where the line through a and b crosses row y; far to the left for a flat line.
inline float line_crossing(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b, float y) {
  if (b.y == a.y) return -10000000.0f;
  return a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
}

inline Span row_span(const Frame& f, int row) {
  const float y = static_cast<float>(row);
  struct Edge {
    const CColorMixTabletPoint *a, *b;
    bool side;
    float slope, ramp;
  };
  const Edge edges[4] = {{&f.P1, &f.P2, false, 0, 1}, {&f.P3, &f.P4, false, 0, 1},
                         {&f.P1, &f.P3, true, f.sL, f.aL}, {&f.P2, &f.P4, true, f.sR, f.aR}};
  auto coordinates = [&](int k) -> UV {
    switch (k) {
      case 0: return {0, (y - f.P1.y) * f.iPrev};
      case 1: return {1, (y - f.P3.y) * f.iNew};
      case 2: return {(y - f.P1.y) * f.iLeft, 0};
      default: return {(y - f.P2.y) * f.iRight, 1};
    }
  };
  float L = 100000, M = -100000;
  UV cL, cR;
  bool aaL = false, aaR = false;
  float slopeL = 0, slopeR = 0, rampL = 1, rampR = 1;
  int used = 0;
  for (int k = 0; k < 4 && used < 2; ++k) {
    const Edge& e = edges[k];
    if (e.a->y == e.b->y || y < std::min(e.a->y, e.b->y) || y > std::max(e.a->y, e.b->y)) continue;
    const float x = e.a->x + (y - e.a->y) / (e.b->y - e.a->y) * (e.b->x - e.a->x);
    const UV c = coordinates(k);
    if (used++ == 0) {
      L = M = x;
      cL = cR = c;
      if (e.side) aaL = aaR = true, slopeL = slopeR = e.slope, rampL = rampR = e.ramp;
    } else if (!e.side) {
      if (x <= L) cL = c;
      if (x >= M) cR = c;
      L = std::min(L, x);
      M = std::max(M, x);
    } else if (x <= L) {
      L = x, cL = c, aaL = true, slopeL = e.slope, rampL = e.ramp;
    } else {
      M = x, cR = c, aaR = true, slopeR = e.slope, rampR = e.ramp;
    }
  }
  Span s;
  s.oL = L;
  s.oR = M;
  s.rampL = rampL;
  s.rampR = rampR;
  const bool vertex = std::abs(row - f.yS) <= 1 || std::abs(row - f.yT) <= 1;
  if (aaL) {
    s.x0 = round_real(L - 0.5f), s.x1 = round_real(L + slopeL + 1.5f);
  } else {
    s.x0 = s.x1 = round_real(L);
    if (vertex) {
      const float xl = line_crossing(f.P1, f.P3, y), xr = line_crossing(f.P2, f.P4, y);
      if (xl < L && L <= xl + f.sL + 0.5f)
        s.x0 = round_real(L), s.x1 = round_real(xl + f.sL + 1.5f), s.oL = xl, s.rampL = f.aL;
      else if (xr < L && L <= xr + f.sR + 0.5f)
        s.x0 = round_real(L), s.x1 = round_real(xr + f.sR + 1.5f), s.oL = xr, s.rampL = f.aR;
    }
  }
  if (aaR) {
    s.x3 = round_real(M + 0.5f), s.x2 = round_real(M - slopeR - 1);
  } else {
    s.x2 = s.x3 = round_real(M);
    if (vertex) {
      const float xl = line_crossing(f.P1, f.P3, y), xr = line_crossing(f.P2, f.P4, y);
      if (xl - f.sL - 0.5f <= M && M < xl)
        s.x3 = round_real(M), s.x2 = round_real(xl - f.sL - 1), s.oR = xl, s.rampR = f.aL;
      else if (xr - f.sR - 0.5f <= M && M < xr)
        s.x3 = round_real(M), s.x2 = round_real(xr - f.sR - 1), s.oR = xr, s.rampR = f.aR;
    }
  }
  s.x0 = std::max(s.x0, 0);
  s.x3 = std::min(s.x3, f.columns);
  s.x2 = std::min(s.x2, f.columns);
  s.x1 = std::min(std::max(s.x1, 0), s.x2);
  const float d = M - L;
  const float inv = d >= 0.0005f ? 1 / d : 0;
  s.L = L;
  s.cL = cL;
  s.du = (cR.u - cL.u) * inv;
  s.dv = (cR.v - cL.v) * inv;
  return s;
}

// The painted interior of a row, as recorded for the quads that follow.
struct Interior {
  int first = 0, last = -1;
};

// Hands every pixel of a row's span to paint(x, uv, coverage, cap), in order: the left ramp
// (where x passes its origin), the interior (unless skip(x) says a recent quad painted it) and
// the right ramp. paint answers whether the pixel is covered by the brush core.
template <class Paint, class Skip>
Interior walk_row(const Span& s, Paint paint, Skip skip) {
  const int start = std::max(s.x0, s.x1);
  for (int x = s.x0; x < s.x1; ++x)
    if (x > s.oL) paint(x, s.at(x), std::min(1.0f, std::max(0.0f, (x - s.oL) * s.rampL)), true);
  Interior in{start, s.x2 - 1};
  bool covered = false;
  for (int x = start; x < s.x2; ++x) {
    if (skip(x)) continue;
    if (paint(x, s.at(x), 1.0f, false)) covered = true;
    else if (!covered) ++in.first;
    else --in.last;
  }
  for (int x = std::max(start, s.x2); x < s.x3; ++x)
    if (x < s.oR) paint(x, s.at(x), std::min(1.0f, std::max(0.0f, (s.oR - x) * s.rampR)), true);
  return in;
}

}  // namespace oil_quad
