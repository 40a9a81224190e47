#pragma once
// The rendered brush (dab type 13, "Rendered"; brush-object type 5). Instead of stamping dabs it
// paints the stroke as one continuous ribbon: each step between two stroke points is a segment
// of a mapped stroke, with its width and opacity running from one end to the other and its
// colour from the previous colour to the new one. Like the bristle brushes it keeps a paint well
// that picks up the canvas colour as it goes.
#include "core/rect.h"
#include "engine/bitmap_brush.h"

class CMappedStroke;

// The brush-object type of the rendered brush.
inline constexpr CBrushType kRenderedBrushType = 5;

class CRenderedBrush : public CBitmapBrush {
 public:
  float fPreviousWidth = 0.0f;            // the ribbon's half-width at the end of the last segment
  CMappedStroke* fStroke = nullptr;       // from SetUpStroke to EndStroke, null otherwise
  CRect fStrokeExtent;                    // everything painted during the stroke
  CPixel fColor = 0;                      // the colour at the end of the last segment
  CPixel fBaseColor = 0;                  // the current colour with its random variation
  CPixel fWellColor = 0;                  // the paint well after pick-up

  CRenderedBrush(CBrushType type, CBrushGlobals* globals);
  ~CRenderedBrush() override;
  CRenderedBrush(const CRenderedBrush&) = delete;
  CRenderedBrush& operator=(const CRenderedBrush&) = delete;
  static CBrush* Create(CBrushType type, CBrushGlobals* globals);

  void DoSetUp() override;
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
  void EndStroke(CRect& changed) override;
  CPixel GetColor() override;
  void SetColor(CPixel) override {}
  void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
  // Draws the segment from the previous point to the current one; nothing outside a stroke.
  void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                      CRect& changed) override;
};

// Registers the rendered brush with the brush-object registry.
void RegisterRenderedBrush();
