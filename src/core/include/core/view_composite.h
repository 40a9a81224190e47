#pragma once
// Whole-view compositing: a source view composited into a destination row by row through the
// span compositors, flat colours laid over a view, collapse through an 8-bit mask (a
// non-premultiplied over) and the transfer between transparency bytes and masks.
//
// The driving view sets the loop counts; every other view or mask must be at least as large.
// The operations on a 32-bit view take it as their first argument `self` (the view the
// operation is called on); the mask's own operations are members of CMask8.
#include "core/mask8.h"
#include "core/pixel_view.h"

namespace picture_ops {

// self is the source: per row composite_scan8(mode, opacity, dst row, self row, mask row, width).
void Composite8(CPicture& self, CMask8* mask, CPicture* dst, short mode, int opacity);
// Per row composite_scan32(mode, opacity, dst row, self row, width).
void Composite32(CPicture& self, CPicture* dst, short mode, int opacity);
// Per row composite_scan32_flat_color: self's transparency carries the colour.
void Composite32FlatColor(CPicture& self, CPicture* dst, short mode, int opacity, CPixel colour);
// Front-to-back forms; mode is not used.
void FrontToBackComposite8(CPicture& self, CMask8* mask, CPicture* dst, short mode, int opacity);
void FrontToBackComposite32(CPicture& self, CPicture* dst, short mode, int opacity);
void FrontToBackOverlay(CPicture& self, CPixel colour, int opacity);
// Mixes every pixel toward colour by the opacity (15-bit weight); every transparency byte
// becomes colour's.
void Overlay(CPicture& self, CPixel colour, int opacity);
// Stores the low byte of value into every transparency byte.
void FillMask(CPicture& self, short value);
// mask byte = 255 - transparency byte.
void ExtractMask(CPicture& self, CMask8* mask);
// Collapses src through mask into self (self drives the loop).
void CollapseProc(CPicture& self, CPicture* src, CMask8* mask, int opacity);
// Collapses a flat colour through mask into self (the mask drives the loop).
void CollapseShadow(CPicture& self, CMask8* mask, int opacity, CPixel colour);

} // namespace picture_ops
