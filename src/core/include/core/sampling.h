#pragma once
// Reading a 32-bit view between pixels, and graded colour overlays. None of the samplers
// checks bounds: the integer part of the position must lie inside the picture. Column first.
#include "core/geometry.h"
#include "core/pixel_view.h"

// kind 1: t*t*(3 - 2t); 2: t*t; 3: 2t - t*t; any other kind: t.
double InterpolationFunction(short kind, double t);

namespace picture_ops {

// Bilinear with 15-bit weights; the picture repeats to the right and downward.
CPixel GetPixelInterpolated(CPicture& self, float x, float y);
// Bilinear at a 16.16 position with 8-bit weights, clamped at the right and bottom edges.
CPixel GetPixelInterpolated(CPicture& self, CFixedPoint2& p);
// Quarter-pixel weights, clamped like the previous one (bytes lose their two low bits unless
// the four neighbours are equal).
CPixel QuickGetPixelInterpolated(CPicture& self, CFixedPoint2& p);

// Moves the colour bytes toward colour with a weight that ramps along rows (direction 0 from
// the top, 2 toward the bottom) or columns (1, 3) through the curve; transparency is kept.
void OverlayGradation(CPicture& self, CPixel colour, short direction, double level0, double level1, short curve);
// The same for the part `area` of a gradation that spans `full`; the view holds area's pixels.
void OverlayGradation(CPicture& self, CPixel colour, short direction, double level0, double level1, short curve,
                      CRect& area, CRect& full);

} // namespace picture_ops
