#pragma once
// Reading a view between pixels, and graded colour overlays: members of CPicture and
// CPicture16 (see their headers). None of the samplers checks bounds: the integer part of the
// position must lie inside the picture. Column first.
//
// picture_ops keeps the older free-function spelling of the 32-bit members for existing callers.
#include "core/geometry.h"
#include "core/picture16.h"
#include "core/pixel_view.h"

namespace picture_ops {

inline CPixel GetPixelInterpolated(CPicture& self, float x, float y) {
    return self.GetPixelInterpolated(x, y);
}
inline CPixel GetPixelInterpolated(CPicture& self, CFixedPoint2& p) {
    return self.GetPixelInterpolated(p);
}
inline CPixel QuickGetPixelInterpolated(CPicture& self, CFixedPoint2& p) {
    return self.QuickGetPixelInterpolated(p);
}
inline void OverlayGradation(CPicture& self, CPixel colour, short direction, double level0, double level1,
                             short curve) {
    self.OverlayGradation(colour, direction, level0, level1, curve);
}
inline void OverlayGradation(CPicture& self, CPixel colour, short direction, double level0, double level1,
                             short curve, CRect& area, CRect& full) {
    self.OverlayGradation(colour, direction, level0, level1, curve, area, full);
}

} // namespace picture_ops
