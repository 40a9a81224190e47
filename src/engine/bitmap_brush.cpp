#include "engine/bitmap_brush.h"

#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "engine/pixel_well.h"

CBitmapBrush::~CBitmapBrush() { CDeformableBitmapBrush::TerminateDeformableMedia(); }

// The option may be switched on after the last setup; until the next one there is no head.
bool CBitmapBrush::head_in_use() const { return use_deformable_brush() && media; }

void CBitmapBrush::SetUp() {
  DoSetUp();
  if (!use_deformable_brush()) return;
  const BrushDefinition& d = *glbTessary.bdef;
  InitializeDeformableMedia(d.dab_type, d.oil_profile, d.dm_fanness, d.dm_roundness, d.dm_profile, d.dm_length,
                            d.dm_rigidity, d.dm_friction, d.dm_height_min);
}

void CBitmapBrush::PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first,
                               BlendMode mode, bool flag) {
  CRect changed{};
  changed.Nullify();
  ComputeBristles(previous, current, flag);
  if (first) {
    // The head settles on the first point before it paints.
    if (head_in_use()) {
      UpdateDeformableMedia(current, false);
      UpdateDeformableMedia(current, false);
    }
    PaintFirstPoint(previous, current);
  } else {
    if (head_in_use()) UpdateDeformableMedia(current, false);
    PaintNextPoint(previous, current, mode, changed);
  }
  CBrush::Update(changed, false);
}

void CBitmapBrush::EndStroke(CRect&) {
  if (!head_in_use()) return;
  UpdateDeformableMedia(nullptr, false);
  UpdateDeformableMedia(nullptr, false);
}
