// The rendered brush: one mapped stroke per stroke, driven segment by segment (see
// rendered_brush.h).
#include "engine/rendered_brush.h"

#include "bristle_common.h"

#include <new>

#include "core/fixed_point.h"
#include "engine/mapped_stroke.h"

using namespace bristle_detail;

namespace {

CPixel current_color() { return glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0; }

CPoint2D point_pixels(const BrushTrackingState* s) {
  return {s->point->x / 65536.0f, s->point->y / 65536.0f};
}

float opacity_at(BrushTrackingState* s) { return fraction(kOpacity, s) * def().opacity; }

// Runs one pass of the ribbon's drawing for each of colour and depth that the stroke paints.
// With both, the depth pass starts from the state the colour pass started from, so both cover
// the same pixels. changed takes in every pass's area.
template <class Draw>
void draw_passes(CMappedStroke& stroke, CRect& changed, Draw draw) {
  CRect part;
  if (cbrush_do_color && cbrush_do_depth) {
    TMappedStrokeState saved;
    stroke.SaveState(saved);
    draw(part, false);
    changed.Add(part);
    stroke.RestoreState(saved);
    draw(part, true);
    changed.Add(part);
  } else if (cbrush_do_color || cbrush_do_depth) {
    draw(part, cbrush_do_depth);
    changed.Add(part);
  }
}

}  // namespace

CRenderedBrush::CRenderedBrush(CBrushType type, CBrushGlobals* globals) : CBitmapBrush(type, globals) {
  fStrokeExtent.Nullify();
}

CRenderedBrush::~CRenderedBrush() { delete fStroke; }

CBrush* CRenderedBrush::Create(CBrushType type, CBrushGlobals* globals) {
  return new (std::nothrow) CRenderedBrush(type, globals);
}

void CRenderedBrush::DoSetUp() { fBaseColor = fColor = GetRandomRGBColor(current_color(), nullptr); }

void CRenderedBrush::SetUpStroke(picture* p, canvas* c, mask_entry* m) {
  fBaseColor = fColor = GetRandomRGBColor(current_color(), nullptr);
  picture_ = p;
  canvas_ = c;
  mask = m;
  delete fStroke;
  fStroke = CMappedStroke::Create(p, c, m, fColor);
  fStrokeExtent.Nullify();
  set_brush_state_opacity(saturating_round(def().opacity * 65536.0f + 0.5f, Rounding::kTowardZero));
  set_brush_state_grain(saturating_round(def().grain * 65536.0f + 0.5f, Rounding::kTowardZero));
}

// The first segment starts at the width of the first point, not at the end of the last stroke.
void CRenderedBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
  if (!current || !current->point) return;
  fWellColor = fColor = WellStrokeInitialize(current->point, fBaseColor, def().clone_sample != 0, false);
  fPreviousWidth = size_fraction(current) * def().radius;
}

void CRenderedBrush::PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode,
                                    CRect& changed) {
  if (!fStroke || !previous || !previous->point || !current || !current->point) return;
  const BrushDefinition& d = def();
  const float r = size_fraction(current) * d.radius;
  const CPoint2D p0 = point_pixels(previous), p1 = point_pixels(current);
  const float o0 = opacity_at(previous), o1 = opacity_at(current);
  const CPixel c0 = fColor;
  const CPixel pickup = glbFunc.pb_get_tmap(picture_, current->point->x, current->point->y);
  // A clone-sampled colour is laid as it is, without the colour variation.
  CPixel source = fBaseColor;
  CPixel sample;
  if (clone_color(p1.x, p1.y, sample)) source = sample;
  const CPixel c1 = WellPreprocess(source, fWellColor, d.resat, current);
  fColor = c1;
  CRect segment;
  segment.Nullify();
  const float w0 = fPreviousWidth;
  draw_passes(*fStroke, segment, [&](CRect& part, bool depth) {
    fStroke->RenderLine(p0, p1, w0, r, o0, o1, c0, c1, part, depth);
  });
  fWellColor = WellPostprocess(c1, pickup, current);
  changed.Add(segment);
  fPreviousWidth = r;
  fStrokeExtent.Add(changed);
}

void CRenderedBrush::EndStroke(CRect& changed) {
  CBitmapBrush::EndStroke(changed);
  changed.Nullify();
  if (!fStroke) return;
  draw_passes(*fStroke, changed, [&](CRect& part, bool depth) { fStroke->RenderLineEnd(part, depth); });
  delete fStroke;
  fStroke = nullptr;
}

CPixel CRenderedBrush::GetColor() { return globals ? globals->color : 0; }

void RegisterRenderedBrush() { RegisterBrushFactory(kRenderedBrushType, &CRenderedBrush::Create); }
