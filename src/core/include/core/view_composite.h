#pragma once
// Whole-view compositing: a source view composited into a destination row by row through the
// span compositors, flat colours laid over a view, collapse through an 8-bit mask (a
// non-premultiplied over) and the transfer between transparency bytes and masks. The
// operations are members of CPicture, CPicture16 and CMask8; this header brings in all three.
//
// picture_ops keeps the older free-function spelling of the 32-bit members for existing callers.
#include "core/mask8.h"
#include "core/picture16.h"
#include "core/pixel_view.h"

namespace picture_ops {

inline void Composite8(CPicture& self, CMask8* mask, CPicture* dst, short mode, int opacity) {
    self.Composite8(mask, dst, mode, opacity);
}
inline void Composite32(CPicture& self, CPicture* dst, short mode, int opacity) {
    self.Composite32(dst, mode, opacity);
}
inline void Composite32FlatColor(CPicture& self, CPicture* dst, short mode, int opacity, CPixel colour) {
    self.Composite32FlatColor(dst, mode, opacity, colour);
}
inline void FrontToBackComposite8(CPicture& self, CMask8* mask, CPicture* dst, short mode, int opacity) {
    self.FrontToBackComposite8(mask, dst, mode, opacity);
}
inline void FrontToBackComposite32(CPicture& self, CPicture* dst, short mode, int opacity) {
    self.FrontToBackComposite32(dst, mode, opacity);
}
inline void FrontToBackOverlay(CPicture& self, CPixel colour, int opacity) {
    self.FrontToBackOverlay(colour, opacity);
}
inline void Overlay(CPicture& self, CPixel colour, int opacity) {
    self.Overlay(colour, opacity);
}
inline void FillMask(CPicture& self, short value) {
    self.FillMask(value);
}
inline void ExtractMask(CPicture& self, CMask8* mask) {
    self.ExtractMask(mask);
}
inline void CollapseProc(CPicture& self, CPicture* src, CMask8* mask, int opacity) {
    self.CollapseProc(src, mask, opacity);
}
inline void CollapseShadow(CPicture& self, CMask8* mask, int opacity, CPixel colour) {
    self.CollapseShadow(mask, opacity, colour);
}

} // namespace picture_ops
