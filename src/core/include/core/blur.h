#pragma once
// Defocus and motion blur, in place: members of CPicture, CPicture16 and CMask8 (see their
// headers). Both blurs repeat a three-tap kernel at doubling spacings, so a blur costs about
// log2(radius) + 1 passes whatever its radius; the last pass is blended by the fractional part
// of the radius's base-2 logarithm.
//
// Radius and length are 16.16 pixel counts; the angle is 16.16 radians from +x toward +y
// (downward). Fractions are 16-bit (65,536 is one).
//
// picture_ops keeps the older free-function spelling of the 32-bit members for existing callers.
#include "core/mask8.h"
#include "core/picture16.h"
#include "core/pixel_view.h"

namespace picture_ops {

inline void Defocus(CPicture& self, int radius) {
    self.Defocus(radius);
}
inline void DefocusConvolution(CPicture& self, CPicture* temp, short spacing) {
    self.DefocusConvolution(temp, spacing);
}
inline void InterpolatedDefocusConvolution(CPicture& self, CPicture* temp, short spacing, int fraction) {
    self.InterpolatedDefocusConvolution(temp, spacing, fraction);
}
inline void MotionBlur(CPicture& self, int length, int angle) {
    self.MotionBlur(length, angle);
}
inline void MotionBlurConvolution(CPicture& self, CPicture* dst, short spacing, int angle) {
    self.MotionBlurConvolution(dst, spacing, angle);
}
inline void InterpolatedMotionBlurConvolution(CPicture& self, CPicture* dst, short spacing, int angle,
                                              int fraction) {
    self.InterpolatedMotionBlurConvolution(dst, spacing, angle, fraction);
}
inline CPixel GetSymmetricSumInterpolated(CPicture& self, short x, short y, int dx, int dy) {
    return self.GetSymmetricSumInterpolated(x, y, dx, dy);
}

} // namespace picture_ops

namespace blur_detail {
// The logarithmic schedule of a radius or length: n full passes at spacings 1, 2, ...
// 2^(n-1), then a final pass at `finalSpacing` blended by `fraction`. False for 0.
bool Schedule(int value, int* fullPasses, short* finalSpacing, int* fraction);
} // namespace blur_detail
