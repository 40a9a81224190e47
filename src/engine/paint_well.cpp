#include "engine/paint_well.h"

#include <algorithm>

#include "core/color_math.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/stroke.h"

uint32_t pickup_color = 0;

namespace {

const BrushDefinition& definition() { return *glbTessary.bdef; }
BrushStateRec& state_record() { return *glbTessary.BSR; }
picture* target() { return *glbTessary.main_drawing_picture; }
canvas* document() { return *glbTessary.main_drawing_buffer; }

bool digital_wet_method() {
  const BrushDefinition& d = definition();
  return d.pen_type >= 41 && d.pen_type <= 45 && d.stroke_type != 3;
}

bool digital_wet_in_use(picture* p) { return p && p->digital_wet && p->fd.valid(); }

// The document position of a picture position: the layer origin is added when a layer (not the
// document) is painted into.
void to_document(int& x, int& y) {
  picture* p = target();
  if (p && p != static_cast<picture*>(document())) x += p->origin_h, y += p->origin_v;
}

uint32_t source_pixel(int x, int y, bool map_clone, bool averaged) {
  picture* source = *glbTessary.clone_source;
  to_document(x, y);
  Point p{static_cast<int16_t>(y), static_cast<int16_t>(x)};
  if (map_clone) map_clone_point(&p, &p);
  int32_t radius = *glbTessary.cur_radius;
  if (source->is_document) {
    auto* doc = static_cast<canvas*>(source);
    return averaged ? glbFunc.load_averaged_pixel_composited(doc, p.h, p.v, radius)
                    : glbFunc.load_pixel_composited(doc, p.h, p.v);
  }
  return averaged ? glbFunc.load_averaged_pixel(source, p.h, p.v, radius) : glbFunc.load_pixel(source, p.h, p.v);
}

uint32_t flatten_over_white(uint32_t c) {
  uint32_t alpha = c >> 24;
  uint32_t u = 0xFFFF - alpha * 257;
  auto ch = [u](uint32_t v) { return 255 - (((255 - v) * u + 0x8000) >> 16); };
  return ch((c >> 16) & 255) << 16 | ch((c >> 8) & 255) << 8 | ch(c & 255);
}

// The canvas colour under a point at the start of a stroke.
uint32_t colour_under(int16_t x, int16_t y) {
  picture* p = target();
  mask_entry* m = *glbTessary.main_drawing_mask;
  if (m && m->type >= 2 && m->type <= 4) return (glbFunc.load_pixel_mask(p, x, y) & 255) * 0x010101u;
  if (definition().wet) return glbFunc.load_pixel_layer(p, kLayerWD, x, y);
  if (digital_wet_method() && digital_wet_in_use(p)) {
    uint32_t v = glbFunc.load_pixel_layer(p, kLayerFD, x, y);
    return v == 0 ? 0xFFFFFFFFu : v;
  }
  uint32_t pixel = glbFunc.load_pixel_layer(p, kLayerPD, x, y);
  if ((pixel >> 24) == 0) return pixel;
  if (state_record().pick_up_color) {
    int dx = x, dy = y;
    to_document(dx, dy);
    uint32_t below = glbFunc.load_pixel_composited_below_floater(document(), p, static_cast<int16_t>(dx),
                                                                 static_cast<int16_t>(dy));
    uint32_t over = pixel;
    glbFunc.pixel_combine(static_cast<layer*>(p), &below, &over, false);
    return below;
  }
  if (state_record().alter_transparency) return flatten_over_white(pixel);
  return pixel;
}

}  // namespace

uint32_t well_init(BrushSavePnt* point, uint32_t color, bool clone_mode, bool map_clone) {
  int x = point->x >> 16, y = point->y >> 16;
  if (clone_mode) {
    if (!*glbTessary.clone_source) return 1;
    return source_pixel(x, y, map_clone, false);
  }
  float resat = definition().resat;
  if (resat == 1.0f) return color;
  give_picture_digital_wet(target());
  uint32_t m = colour_under(static_cast<int16_t>(x), static_cast<int16_t>(y));
  return resat != 0.0f ? mix_colors_float(m, color, resat) : m;
}

void well_preproc(Point pixel, int radius, uint32_t well, float resat, BrushTrackingState* state) {
  const BrushDefinition& d = definition();
  if (d.bleed != 0.0f) {
    int layer_type = d.wet ? kLayerWD : (digital_wet_method() && digital_wet_in_use(target()) ? kLayerFD : kLayerPD);
    pickup_color = glbFunc.load_median_dye_pixel(target(), layer_type, pixel.h, pixel.v, radius);
  }
  if (resat == 1.0f) return;
  float r = get_animation_fraction(d.resat_animator, (d.behavior_flags & kBehaviorResaturationInvert) != 0,
                                   d.direction_resaturation, kTreatScalar, state, kControlResaturation) /
            65536.0f * resat;
  r = std::clamp(r, 0.0f, 1.0f);
  BrushStateRec& st = state_record();
  st.cur_color = mix_colors_float(well, st.cur_color, r);
}

uint32_t well_postproc(BrushTrackingState* state) {
  const BrushDefinition& d = definition();
  BrushStateRec& st = state_record();
  if (d.bleed == 0.0f) return st.cur_color;
  // The bleed expression; get_animation_fraction applies the minimum only with jitter on.
  int32_t b = get_animation_fraction(d.bleed_animator, (d.behavior_flags & kBehaviorBleedInvert) != 0,
                                     d.direction_bleed, kTreatScalar, state, kControlBleed);
  st.cur_color = mix_colors_float(st.cur_color, pickup_color, b / 65536.0f * d.bleed);
  return st.cur_color;
}

void clone_sample_color(int* position) {
  if (!*glbTessary.clone_source) return;
  uint32_t c = source_pixel(position[0] >> 16, position[1] >> 16, true, true);
  state_record().cur_color = c;
  *glbTessary.cur_color_rgb = c;
}
