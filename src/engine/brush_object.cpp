// The brush object base: conversion of stroke states, wrap-around aliases, the screen update,
// the paint well's colour, the shared globals and the registry of brush objects.
#include "engine/brush_object.h"

#include <cmath>

#include "core/color_math.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/bristle_blend_brush.h"
#include "engine/bristle_brush.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/liquid_ink.h"
#include "engine/particle_brush.h"
#include "engine/pure_airbrush.h"
#include "engine/rendered_brush.h"
#include "engine/digital_oil.h"
#include "engine/soften_layer.h"
#include "engine/spatter_brush.h"

namespace {

CBrushFactory g_factories[kBrushTypeCount] = {};
void (*g_deformable_initializer)() = nullptr;


const BrushDefinition& definition() { return *glbTessary.bdef; }

constexpr float kTwoPi = 6.2831855f;

// The document's view rotation in 16.16 radians.
int32_t document_rotation(canvas* doc) { return doc ? doc->view_angle : 0; }

float wrap_turn(float v) {
  if (v < 0) return v + kTwoPi;
  if (v > kTwoPi) return v - kTwoPi;
  return v;
}

// Dab types 5 to 30 and the brush type serving each (-1 for none).
constexpr int kBrushTypeOfDab[31] = {-1, -1, -1, -1, -1, 0,  1,  6,  7,  2,  3,  8,  4,  5,  9, 10,
                                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, -1, 22, 23, 24};

}  // namespace

int32_t document_view_rotation() {
  return document_rotation(glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr);
}

float CBrush::SetUpFeature(float, float) { return definition().feature_size; }

void CBrush::ConvertTrackingState(BrushTrackingState* state, CStrokeData* data) {
  if (!state || !state->point || !data) return;
  const BrushSavePnt& p = *state->point;
  data->x = p.x / 65536.0f;
  data->y = p.y / 65536.0f;
  data->pressure = p.pressure / 65536.0f;
  data->pressure3 = static_cast<float>(static_cast<double>(data->pressure) * data->pressure * data->pressure);
  data->bearing = p.bearing * kTwoPi / 65536.0f;
  data->tilt = p.tilt * (kTwoPi / 4.0f) / 65536.0f;
  data->wheel = p.wheel / 65536.0f;
  data->rotation = p.rotation * kTwoPi / 65536.0f;
  int32_t angle = document_view_rotation();
  if (angle != 0) {
    data->bearing = wrap_turn(data->bearing - angle / 65536.0f);
    data->rotation = wrap_turn(data->rotation - angle / 65536.0f);
  }
}

bool CBrush::NextWrapAroundAlias(short& index, float& x, float& y, picture* document) {
  if (!document || !document->is_pattern) return false;
  int mode = document->pattern_type;
  if (mode < 1 || mode > 3 || index < 0 || index >= 8) return false;
  float W = document->width, H = document->height, o = document->pattern_offset;
  // Offsets of the aliases from the starting position, per mode.
  const float table[3][8][2] = {
      {{W, 0}, {W, H}, {0, H}, {-W, H}, {-W, 0}, {-W, -H}, {0, -H}, {W, -H}},
      {{W, 0}, {W + o, H}, {o, H}, {o - W, H}, {-W, 0}, {-W - o, -H}, {-o, -H}, {W - o, -H}},
      {{0, H}, {W, H + o}, {W, o}, {W, o - H}, {0, -H}, {-W, -H - o}, {-W, -o}, {-W, H - o}},
  };
  const float* now = table[mode - 1][index];
  const float* before = index > 0 ? table[mode - 1][index - 1] : nullptr;
  x += now[0] - (before ? before[0] : 0);
  y += now[1] - (before ? before[1] : 0);
  ++index;
  return true;
}

void CBrush::Update(CRect& r, bool draw) {
  if (r.left > r.right || r.top > r.bottom) return;
  Rect classic{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
               static_cast<int16_t>(r.right)};
  glbFunc.output_point_update(&classic, 1, draw);
  glbFunc.zubTouchCanvas();
}

CPixel CBrush::WellStrokeInitialize(BrushSavePnt* point, CPixel color, bool from_clone, bool map_clone) {
  const BrushDefinition& d = definition();
  int px = point->x >> 16, py = point->y >> 16;
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  if (from_clone) {
    if (picture_ && picture_ != static_cast<picture*>(doc)) {
      px += picture_->origin_h;
      py += picture_->origin_v;
    }
    if (map_clone) {
      Point p{static_cast<int16_t>(py), static_cast<int16_t>(px)};
      map_clone_point(&p, &p);
      px = p.h, py = p.v;
    }
    picture* source = *glbTessary.clone_source;
    if (source && source->is_document)
      return glbFunc.load_pixel_composited(static_cast<canvas*>(source), static_cast<int16_t>(px),
                                           static_cast<int16_t>(py));
    return glbFunc.load_pixel(source, static_cast<int16_t>(px), static_cast<int16_t>(py));
  }
  if (d.resat == 1.0f) return color;
  CPixel c;
  if (mask && mask->type >= 2 && mask->type <= 4) {
    unsigned v = glbFunc.load_pixel_mask(picture_, static_cast<int16_t>(px), static_cast<int16_t>(py)) >> 24;
    c = v << 16 | v << 8 | v;
  } else {
    c = glbFunc.pb_get_cubic_tmap_alpha(picture_, point->x, point->y);
    const BrushStateRec& st = *glbTessary.BSR;
    if (st.pick_up_color && (c >> 24) != 0) {
      int ox = picture_ ? picture_->origin_h : 0, oy = picture_ ? picture_->origin_v : 0;
      uint32_t below =
          glbFunc.pb_get_tmap_composited_below_floater(doc, picture_, point->x + (ox << 16), point->y + (oy << 16));
      uint32_t over = c;
      glbFunc.pixel_combine(static_cast<layer*>(picture_), &below, &over, false);
      c = below;
    } else if (st.alter_transparency && (c >> 24) != 0) {
      int t = c >> 24;
      auto flat = [t](int ch) { return 255 - (((255 - ch) * (255 - t) * 257 + 32768) >> 16); };
      c = static_cast<CPixel>(flat((c >> 16) & 255) << 16 | flat((c >> 8) & 255) << 8 | flat(c & 255));
    }
  }
  if (d.resat == 0.0f) return c;
  return mix_colors_float(c, color, d.resat);
}

CPixel CBrush::WellPreprocess(CPixel paint, CPixel well, float resat, BrushTrackingState* state) {
  if (resat == 1.0f) return paint;
  const BrushDefinition& d = definition();
  float f = get_animation_fraction(d.resat_animator, (d.behavior_flags & kBehaviorResaturationInvert) != 0,
                                   d.direction_resaturation, kTreatScalar, state, kControlResaturation) /
            65536.0f * resat;
  f = std::fmin(std::fmax(f, 0.0f), 1.0f);
  return mix_colors_float(well, paint, f);
}

CPixel CBrush::WellPostprocess(CPixel paint, CPixel well, BrushTrackingState* state) {
  const BrushDefinition& d = definition();
  if (d.bleed == 0.0f) return paint;
  float f = get_animation_fraction(d.bleed_animator, (d.behavior_flags & kBehaviorBleedInvert) != 0,
                                   d.direction_bleed, kTreatScalar, state, kControlBleed) /
            65536.0f * d.bleed;
  if (f == 0.0f) return paint;
  return mix_colors_float(paint, well, f);
}

void CBrushGlobals::Init() {
  first = true;
  count = 0;
  color = 0;
  random = new CRandom();
  for (CBrush*& b : current) b = nullptr;
}

void RegisterBrushFactory(CBrushType type, CBrushFactory factory) {
  if (type >= 0 && type < kBrushTypeCount) g_factories[type] = factory;
}

CBrushType BrushTypeForDabType(int dab_type) {
  return dab_type >= 0 && dab_type <= 30 ? kBrushTypeOfDab[dab_type] : -1;
}

void CBrushInit() {
  RegisterPureAirbrush();
  RegisterBristleBrushes();
  RegisterBristleBlendBrushes();
  RegisterRenderedBrush();
  RegisterDigitalOilTool();
  RegisterSpatterBrushes();
  RegisterParticleBrushes();
  InstallLiquidInkSoften();
  InstallLiquidInkBristles();
  auto* globals = new CBrushGlobals();
  globals->Init();
  *glbTessary.fBrushGlobals = globals;
  auto* registry = new CBrushRecord[kStrokeCopies];
  for (int copy = 0; copy < kStrokeCopies; ++copy)
    for (int type = 0; type < kBrushTypeCount; ++type)
      registry[copy].brushes[type] = g_factories[type] ? g_factories[type](type, globals) : nullptr;
  *glbTessary.fBrushes = registry;
}

void SetDeformableMediaInitializer(void (*initializer)()) { g_deformable_initializer = initializer; }

void InitDeformableMediaWeights() {
  if (g_deformable_initializer) g_deformable_initializer();
}


void rendered_brush_update() {
  const BrushDefinition& d = definition();
  if (d.dab_type < 5 || d.dab_type == kDabComputedElliptic) return;
  CBrushGlobals* globals = *glbTessary.fBrushGlobals;
  CBrushRecord* registry = *glbTessary.fBrushes;
  if (!globals || !registry) return;
  for (int copy = 0; copy < kStrokeCopies; ++copy) {
    CBrushType type = BrushTypeForDabType(d.dab_type);
    CBrush* chosen = type >= 0 ? registry[copy].brushes[type] : globals->current[copy];
    if (!chosen && d.dab_type > 30) chosen = registry[copy].brushes[0];
    globals->current[copy] = chosen;
    globals->color = *glbTessary.cur_color_rgb;
    if (chosen) chosen->SetUp();
  }
}
