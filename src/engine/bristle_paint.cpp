// Painting one stroke point with the bristle brush, in the phases described in
// bristle_brush.h, and the stroke end, the mean colour and the registration.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/fixed_point.h"
#include "core/random.h"
#include "document/items.h"
#include "bristle_common.h"
#include "engine/bristle_brush.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine/tile_walker.h"

using namespace bristle_detail;

const LiquidInkBristleDoor& liquid_ink_bristle_door();

namespace {

constexpr int kBandRows = 8;     // compositing is shared among threads in bands of this height
constexpr int kJointMargin = 2;  // the joint adjustment moves a segment's start by up to a pixel

int32_t fixed(float v) { return line_fixed(v); }

}  // namespace

// A layer sample seen as it shows: over what lies below it, or flattened over white.
CPixel bristle_detail::shown_pickup(CPixel pick, float x, float y, picture* pic, canvas* doc) {
  const BrushStateRec& st = *glbTessary.BSR;
  const int t = static_cast<int>(pick >> 24);
  if (st.pick_up_color) {
    if (t == 0) return pick;
    const int ox = pic ? pic->origin_h : 0, oy = pic ? pic->origin_v : 0;
    uint32_t below = glbFunc.pb_get_tmap_composited_below_floater(doc, pic, fixed(x) + (ox << 16), fixed(y) + (oy << 16));
    uint32_t over = pick;
    glbFunc.pixel_combine(static_cast<layer*>(pic), &below, &over, false);
    return below;
  }
  if (st.alter_transparency && t != 0) {
    const int X = (255 - t) * 257;
    auto flat = [X](int c) { return 255 - (((255 - c) * X + 0x8000) >> 16); };
    return static_cast<CPixel>(flat((pick >> 16) & 255) << 16 | flat((pick >> 8) & 255) << 8 | flat(pick & 255));
  }
  return pick;
}

bool bristle_detail::clone_color(float x, float y, CPixel& out) {
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  if (!def().clone_sample || !source) return false;
  int position[2] = {fixed(x), fixed(y)};
  picture* target = glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
  canvas* buffer = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  if (static_cast<picture*>(buffer) != target) {
    position[0] += glbFunc.GetOrgX(nullptr) * 65536;
    position[1] += glbFunc.GetOrgY(nullptr) * 65536;
  }
  int mapped[2];
  map_clone_fixed(position, mapped);
  out = source->is_document ? glbFunc.pb_get_tmap_composited(static_cast<canvas*>(source), mapped[0], mapped[1])
                            : glbFunc.pb_get_tmap(source, mapped[0], mapped[1]);
  return true;
}

// Damping, jitter and the opacities, on the calling thread (every random draw is made here, so
// the bristles move alike whatever the thread count); the segments are measured afterwards.
void CBristleBrush::move_bristles(BrushTrackingState* previous, BrushTrackingState* current) {
  const BrushDefinition& d = def();
  const int n = fSpeckle.bristle_count;
  steps_.resize(static_cast<size_t>(n));
  const bool segmented = glbFunc.get_draw_style_brush_value() != 0;
  const float damping = d.damping == 1.0f ? 0.99f : d.damping;
  const float size = d.jitter > 0.0f ? size_fraction(current) * d.radius : 0.0f;
  for (int i = 0; i < n; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    Step& s = steps_[static_cast<size_t>(i)];
    if (!segmented) {
      b.x += (b.prev_x - b.x) * damping;
      b.y += (b.prev_y - b.y) * damping;
    }
    if (d.jitter > 0.0f) {
      const float a = d.jitter * fraction(kJitter, current) * size;
      b.x += (brush_random(globals) - 0.5f) * a;
      b.y += (brush_random(globals) - 0.5f) * a;
    }
    const float o = d.opacity * b.load;
    s.opacity0 = o * fraction(kOpacity, previous);
    s.opacity1 = o * fraction(kOpacity, current);
  }
}

// The rectangle of every bristle's segment, shared among the threads.
void CBristleBrush::measure_segments() {
  const int n = fSpeckle.bristle_count;
#pragma omp for schedule(static)
  for (int i = 0; i < n; ++i) {
    const TBristlePoint& b = fSpeckle.bristles[i];
    fLines[thread_slot(fThreadCount)]->LineToRect(b.prev_x, b.prev_y, b.x, b.y, steps_[static_cast<size_t>(i)].rect);
  }
}

// The area every bristle's segment may touch this step.
void CBristleBrush::unite_segments() {
  band_area_.Nullify();
  for (const Step& s : steps_)
    if (!empty_rect(s.rect)) band_area_.Add(s.rect);
}

// Pick-up of every bristle from the picture as it was before this step: reads only, shared
// among the threads of the step's region.
void CBristleBrush::sample_bristles(BrushTrackingState*) {
  const int n = fSpeckle.bristle_count;
  const bool depth = cbrush_do_depth != 0;
#pragma omp for schedule(dynamic, 16)
  for (int i = 0; i < n; ++i) {
    CAntiAliasedLine* line = fLines[thread_slot(fThreadCount)];
    const TBristlePoint& b = fSpeckle.bristles[i];
    Step& s = steps_[static_cast<size_t>(i)];
    line->fPrevSegment = nullptr;
    CPixel pick = 0;
    line->fSampleOut = &pick;
    CRect r;
    if (!line->PictureLineTo(b.prev_x, b.prev_y, s.opacity0, 0, b.x, b.y, s.opacity1, 0, r, kBlendNone, false, true,
                             false))
      pick = glbFunc.pb_get_cubic_tmap_alpha(picture_, fixed(b.x), fixed(b.y));
    s.pickup = shown_pickup(pick, b.x, b.y, picture_, canvas_);
    s.depth1 = 0x8000;
    if (depth) {
      line->fSampleOut = &s.depth1;
      line->PictureLineTo(b.prev_x, b.prev_y, s.opacity0, 0, b.x, b.y, s.opacity1, 0, r, kBlendNone, true, true, false);
    }
    line->fSampleOut = nullptr;
  }
}

// The colours each bristle lays and carries on, on the calling thread.
void CBristleBrush::mix_wells(BrushTrackingState* current) {
  const BrushDefinition& d = def();
  if (cbrush_do_depth) {
    // One impasto depth for every bristle of the point.
    const int32_t base = saturating_round(d.depth * 65536.0f + 0.5f, Rounding::kTowardZero);
    BrushStateRec& st = *glbTessary.BSR;
    st.depth = static_cast<int32_t>(base * fraction(kDepth, current));
    st.depth_8_8 = static_cast<uint16_t>(st.depth >> 8);
  }
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    Step& s = steps_[static_cast<size_t>(i)];
    CPixel source = b.base_color;
    CPixel sample;
    if (clone_color(b.x, b.y, sample)) source = GetRandomRGBColor(sample, current);
    s.color0 = b.color;
    s.color1 = WellPreprocess(source, b.well_color, d.resat, current);
    b.color = s.color1;
    b.well_color = WellPostprocess(s.color1, s.pickup, current);
    s.depth0 = b.depth;
    if (cbrush_do_depth) b.depth = s.depth1;
  }
}

// The segments' area (unite_segments) into the update rectangle; the number of bands of rows
// the compositing is shared by (0: nothing to draw).
int CBristleBrush::plan_bands() {
  if (empty_rect(band_area_)) return 0;
  fUpdateRects[0]->Add(band_area_);
  if (!cbrush_do_color && !cbrush_do_depth) return 0;
  band_area_.Inset(-kJointMargin, -kJointMargin);
  // A pattern document repeats segments elsewhere, outside any band: draw it in one band.
  return canvas_ && canvas_->is_pattern ? 1 : (band_area_.bottom - band_area_.top + kBandRows - 1) / kBandRows;
}

// Every bristle's segment, shared among the threads of the step's region by bands of rows: a
// band draws all the bristles that cross it, in bristle order, and writes only its own rows.
void CBristleBrush::composite_bands(BlendMode mode, int bands) {
  const int n = fSpeckle.bristle_count;
  const bool repeats = canvas_ && canvas_->is_pattern;
#pragma omp for schedule(dynamic, 1)
  for (int k = 0; k < bands; ++k) {
    CAntiAliasedLine* line = fLines[thread_slot(fThreadCount)];
    const int top = band_area_.top + k * kBandRows, bottom = top + kBandRows;
    line->fBandTop = repeats ? INT32_MIN : top;
    line->fBandBottom = repeats ? INT32_MAX : bottom;
    for (int i = 0; i < n; ++i) {
      const Step& s = steps_[static_cast<size_t>(i)];
      if (empty_rect(s.rect) || s.rect.bottom + kJointMargin <= top || s.rect.top - kJointMargin >= bottom) continue;
      const TBristlePoint& b = fSpeckle.bristles[i];
      line->fPrevSegment = b.joint ? b.last_segment : nullptr;
      CRect r;
      if (cbrush_do_color)
        line->PictureLineTo(b.prev_x, b.prev_y, s.opacity0, s.color0, b.x, b.y, s.opacity1, s.color1, r, mode, false,
                            true, false);
      if (cbrush_do_depth)
        line->PictureLineTo(b.prev_x, b.prev_y, s.opacity0, s.depth0, b.x, b.y, s.opacity1, s.depth1, r, mode, true,
                            true, false);
    }
    line->fBandTop = INT32_MIN;
    line->fBandBottom = INT32_MAX;
    line->fPrevSegment = nullptr;
  }
}

// After a step every bristle starts its next segment where this one ended; when segments were
// drawn, each becomes the one its next joins. Shared among the threads.
void CBristleBrush::finish_segments(bool joints) {
  const int n = fSpeckle.bristle_count;
#pragma omp for schedule(static)
  for (int i = 0; i < n; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    if (joints) {
      b.joint = 1;
      b.last_segment[0] = b.prev_x;
      b.last_segment[1] = b.prev_y;
      b.last_segment[2] = b.x;
      b.last_segment[3] = b.y;
    }
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

// Liquid-ink bristles lay ink balls through the liquid-ink renderer, one bristle at a time.
void CBristleBrush::paint_liquid_ink(BrushTrackingState* current) {
  const LiquidInkBristleDoor& door = liquid_ink_bristle_door();
  if (!fLiquidInk || !door.render_vector) return;
  if (door.pretouch) door.pretouch(fLiquidInk, fSpeckle, def().radius);
  const float feature = feature_size();
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    const Step& s = steps_[static_cast<size_t>(i)];
    BrushSavePnt p = current && current->point ? *current->point : BrushSavePnt{};
    p.x = fixed(b.x);
    p.y = fixed(b.y);
    BrushTrackingState at = current ? *current : BrushTrackingState{};
    at.point = &p;
    CRect r;
    r.Nullify();
    door.render_vector(fLiquidInk, &fSpeckle.vectors[i], &at, &b, s.opacity0, s.opacity1, feature,
                               b.base_color, r);
    if (!empty_rect(r)) fUpdateRects[0]->Add(r);
  }
}

void CBristleBrush::EndStroke(CRect& changed) {
  SetUp();
  changed.Nullify();
  destroy_lines();
  fLiquidInk = nullptr;
}

CPixel CBristleBrush::GetColor() {
  if (!fSpeckle.bristles || fSpeckle.bristle_count <= 0) return 0;
  double W = 0, r = 0, g = 0, bl = 0;
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    const TBristlePoint& b = fSpeckle.bristles[i];
    W += b.load;
    r += ((b.color >> 16) & 255) * static_cast<double>(b.load);
    g += ((b.color >> 8) & 255) * static_cast<double>(b.load);
    bl += (b.color & 255) * static_cast<double>(b.load);
  }
  if (W == 0.0) return 0;
  auto ch = [W](double v) { return static_cast<CPixel>(std::clamp(trueround(v / W), 0, 255)); };
  return ch(r) << 16 | ch(g) << 8 | ch(bl);
}

void CBristleBrush::SetColor(CPixel) {
  const CPixel colour = glbTessary.cur_color_rgb ? *glbTessary.cur_color_rgb : 0;
  for (int i = 0; i < fSpeckle.bristle_count; ++i) {
    TBristlePoint& b = fSpeckle.bristles[i];
    b.base_color = b.color = GetRandomRGBColor(colour, nullptr);
  }
}

