#pragma once
// Defocus and motion blur of the 32-bit view, in place. (CMask8 and CPicture16 carry the same
// operations as members.) Both blurs repeat a three-tap kernel at doubling spacings, so a blur
// costs about log2(radius) + 1 passes whatever its radius; the last pass is blended by the
// fractional part of the radius's base-2 logarithm.
//
// Radius and length are 16.16 pixel counts; the angle is 16.16 radians from +x toward +y
// (downward). Fractions are 16-bit (65,536 is one). Outside the picture counts as transparent
// black (transparency 255, colour 0).
#include "core/pixel_view.h"

// The margin in whole pixels a defocus of this radius needs on every side: 0 for radius 0,
// else the whole part of 1.25 times the radius, plus one.
short DefocusSidebearing(int radius);
// The margins a motion blur of this length and angle needs along x and y.
void MotionBlurSidebearing(int length, int angle, short* marginX, short* marginY);

namespace picture_ops {

// Blurs in place; does nothing when the scratch view cannot be allocated.
void Defocus(CPicture& self, int radius);
// One separable (1, 2, 1) / 4 pass at the spacing; temp is a scratch view of the same size.
void DefocusConvolution(CPicture& self, CPicture* temp, short spacing);
// The same pass blended with the unblurred picture by fraction.
void InterpolatedDefocusConvolution(CPicture& self, CPicture* temp, short spacing, int fraction);

// Blurs along the angle in place. A view that owns a freshly laid-out buffer ends on the
// buffer holding the result (its old buffer freed); any other view gets the result copied
// back into its own pixels. Does nothing when the second buffer cannot be allocated.
void MotionBlur(CPicture& self, int length, int angle);
// One pass from self into dst (same size) at the spacing.
void MotionBlurConvolution(CPicture& self, CPicture* dst, short spacing, int angle);
void InterpolatedMotionBlurConvolution(CPicture& self, CPicture* dst, short spacing, int angle, int fraction);
// The per-byte average of the bilinear samples at (x + dx, y + dy) and (x - dx, y - dy).
CPixel GetSymmetricSumInterpolated(CPicture& self, short x, short y, int dx, int dy);

} // namespace picture_ops

namespace blur_detail {
// The logarithmic schedule of a radius or length: n full passes at spacings 1, 2, ...
// 2^(n-1), then a final pass at `finalSpacing` blended by `fraction`. False for 0.
bool Schedule(int value, int* fullPasses, short* finalSpacing, int* fraction);
} // namespace blur_detail
