#pragma once
// The base of the brush objects that paint bitmap dabs (the rendered brush and the oil tool). It
// adds one thing to CBrush: with the deformable-brush option on, every stroke point is first
// moved to the tip of a bent physical head before the subclass paints it.
#include "engine/brush_object.h"
#include "engine/deformable_brush.h"

class CBitmapBrush : public CBrush, public CDeformableBitmapBrush {
 public:
  CBitmapBrush(CBrushType type, CBrushGlobals* globals) : CBrush(type, globals) {}
  ~CBitmapBrush() override;

  // DoSetUp, then (re)builds the head from the definition when the option is on.
  void SetUp() override;
  // Computes the bristles on the point as given, moves the point to the bent tip, then paints the
  // first point or the segment and hands the changed area to the host.
  void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first, BlendMode mode,
                   bool flag) override;
  // Lifts the head; subclasses call it from their own EndStroke.
  void EndStroke(CRect& changed) override;

 private:
  bool head_in_use() const;
};
