// The choice of the store, tile and span procedures of a brush method, and the dab transform of
// the definition. Span procedures of the media modules (eraser, watercolour, digital wet,
// impasto depth) come through their slots; the clone drop (18) keeps its store and tile
// procedures but lays nothing.
#include <cmath>
#include <initializer_list>

#include "core/fixed_point.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/brush_suite.h"
#include "engine/dab_store.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/media_procs.h"
#include "engine/pixel_well.h"
#include "engine/stroke.h"

namespace {

const BrushDefinition& def() { return *glbTessary.bdef; }

struct MethodChoice {
  int first, last;  // pen-type range
  DabStoreProc store;
  DabTileProc tile;
  VectorProc vector;
  bool clone_warp;
  VectorProc MediaSpanProcs::*media = nullptr;  // a media module's span procedure instead of `vector`
  bool directional = false;                      // directional grain replaces the store when the paper asks
  DabTileProc well_tile = nullptr;               // with a pixel well: the well is laid as a clone source
  VectorProc well_vector = nullptr;
};

using M = MediaSpanProcs;

// The colour chain by method. A null store means the method's store procedure is not built yet:
// the previous choice is replaced by none, so nothing is laid.
const MethodChoice kColorChain[] = {
    {1, 1, pen_store, regular_tile, flat_overwrite, false, nullptr, false, regular_clone_tile, clone_flat_overwrite},
    {2, 2, pen_store, regular_tile, pen_opacity, false, nullptr, false, regular_clone_tile, clone_pen_opacity},
    {3, 3, pen_store, regular_tile, pen_subtractive, false},
    {4, 4, pen_store, grain_tile, grain_flat_opacity, false, nullptr, true},
    {5, 5, pen_store, grain_tile, grain_pen_opacity, false, nullptr, true, grain_clone_tile, grain_clone_opacity},
    {6, 6, pen_store, grain_tile, grain_pen_subtractive, false, nullptr, true},
    {7, 7, pen_store, grain_tile, grain_threshold_overwrite, false, nullptr, true},
    {8, 8, pen_store, grain_tile, grain_bandpass_opacity, false, nullptr, true, grain_clone_tile,
     grain_clone_bandpass_opacity},
    {9, 9, pen_store, grain_tile, grain_bandpass_subtractive, false, nullptr, true},
    {10, 10, pen_store, regular_tile, bandpass_subtractive, false},
    {11, 11, clone_store, regular_clone_tile, clone_pen_opacity, true},
    {12, 12, clone_store, grain_clone_tile, grain_clone_opacity, true},
    {13, 13, clone_store, regular_clone_tile, clone_flat_overwrite, true},
    {14, 14, clone_store, grain_clone_tile, grain_clone_bandpass_opacity, true},
    {16, 16, pen_store, regular_tile, mask_colorize, false},
    {18, 18, clone_store, drop_clone_tile, vector_nop, false},
    {19, 19, pen_store, regular_tile, pen_remove_density, false},
    {20, 20, pen_store, regular_tile, pen_increase_density, false},
    {21, 21, pen_store, grain_tile, grain_threshold_subtractive, false, nullptr, true},
    {22, 22, wet_store, grain_wet_tile, nullptr, false, &M::grain_wet_subtractive},
    {23, 23, wet_store, grain_wet_tile, nullptr, false, &M::wet_remove_density},
    {24, 24, wet_store, grain_wet_tile, nullptr, false, &M::wet_subtractive},
    {25, 25, wet_store, grain_wet_tile, nullptr, false, &M::wet_LBM_buildup},
    {26, 26, wet_store, grain_wet_tile, nullptr, false, &M::wet_LBM_cover},
    {27, 27, wet_store, grain_wet_tile, nullptr, false, &M::wet_LBM_replace},
    {28, 28, wet_store, grain_wet_tile, nullptr, false, &M::wet_LBM_add_dried_buildup},
    {29, 29, wet_store, grain_wet_tile, nullptr, false, &M::wet_LBM_add_dried_cover},
    {30, 30, wet_store, grain_wet_tile, nullptr, false, &M::wet_LBM_oil},
    {34, 34, pen_mask_store, regular_mask_tile, pen_mask, false},
    {35, 35, pen_mask_store, regular_mask_tile, flat_mask_overwrite, false},
    {36, 36, pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask, false},
    {37, 37, pen_mask_store, grain_mask_tile, grain_threshold_overwrite_mask, false},
    {38, 38, pen_mask_store, grain_mask_tile, grain_pen_opacity_mask, false},
    {39, 39, pen_mask_store, regular_mask_tile, pen_zbuf_mask, false},
    {40, 40, pen_store, grain_tile, grain_colorize, false, nullptr, true},
    {41, 41, digital_wet_store, grain_digital_wet_tile, nullptr, false, &M::grain_digital_wet_subtractive},
    {42, 42, digital_wet_store, grain_digital_wet_tile, nullptr, false, &M::digital_wet_remove_density},
    {43, 43, digital_wet_store, grain_digital_wet_tile, nullptr, false, &M::digital_wet_diffuse_subtractive},
    {44, 44, digital_wet_store, grain_digital_wet_tile, nullptr, false, &M::grain_digital_wet_subtractive},
    {45, 45, digital_wet_store, grain_digital_wet_tile, nullptr, false, &M::grain_marker_opacity},
    {46, 46, pen_store, grain_tile, pen_alpha_blend, false},
};

// The span procedure a chain installs (before the SSE translation of the whole choice).
VectorProc chain_vector(const MethodChoice& m) {
  if (!m.media) return m.vector;
  VectorProc p = media_span_procs.*m.media;
  return p ? p : vector_nop;
}

const MethodChoice* chain_of(int pen_type) {
  for (const MethodChoice& m : kColorChain)
    if (pen_type >= m.first && pen_type <= m.last) return &m;
  return nullptr;
}

VectorProc warp_by_clone_type(int clone_type) {
  switch (clone_type) {
    case 7: return bilinear_warpproc;
    case 8: return perspective_warpproc;
    case 2: case 3: case 4: case 5: case 6: return affine_warpproc;
    default: return nullptr;
  }
}

bool painting_document() {
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  picture* p = glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
  return !p || p == static_cast<picture*>(doc);
}

bool directional_paper() { return glbFunc.Paper_GetDirectionalGrain && glbFunc.Paper_GetDirectionalGrain(); }

// The current document's mask entry decides, so the choice made when a channel is chosen
// holds before the stroke names its target.
bool mask_target() {
  canvas* doc = glbTessary.main_buffer ? *glbTessary.main_buffer : nullptr;
  mask_entry* m = doc ? doc->current_mask : nullptr;
  return m && m->type >= 1 && m->type <= 4;
}

// The one-byte procedure of each method when painting into a channel, a layer mask or the
// selection; grain procedures walk through the grain mask tile.
struct MaskChoice {
  std::initializer_list<int> methods;
  VectorProc vector;
  bool grain;
};
const MaskChoice kMaskChain[] = {
    {{1, 13, 35}, flat_mask_overwrite, false},
    {{2, 11, 16, 17, 18, 19, 20, 31, 32, 33, 34, 40}, pen_mask, false},
    {{3}, pen_subtractive_mask, false},
    {{4, 5, 38}, grain_pen_opacity_mask, true},
    {{6}, grain_pen_subtractive_mask, true},
    {{7, 37}, grain_threshold_overwrite_mask, true},
    {{8, 12, 14, 36}, grain_bandpass_opacity_mask, true},
    {{9}, grain_bandpass_subtractive_mask, true},
    {{10}, bandpass_subtractive_mask, false},
    {{15}, mask_eraser, false},
    {{21}, grain_threshold_subtractive_mask, true},
    {{39}, pen_zbuf_mask, false},
};

void choose_mask_chain(int pen_type) {
  if (pen_type < 1 || pen_type > 43) return;
  if (pen_type >= 22 && pen_type <= 30) {
    install_store_proc(wet_store);
    tileproc = grain_wet_tile;
    vectorproc = vector_nop;
    return;
  }
  if (pen_type >= 41) {
    install_store_proc(pen_store);
    tileproc = grain_tile;
    vectorproc = vector_nop;
    return;
  }
  for (const MaskChoice& c : kMaskChain)
    for (int method : c.methods)
      if (method == pen_type) {
        install_store_proc(pen_mask_store);
        tileproc = c.grain ? grain_mask_tile : regular_mask_tile;
        vectorproc = c.vector;
        return;
      }
}

void choose_impasto_chain(int z_type) {
  switch (z_type) {
    case 1: case 2: case 3:
      impastostoreproc = pen_depth_store;
      impastotileproc = z_type == 3 ? grain_tile : regular_tile;
      break;
    case 4: case 5:
      impastostoreproc = clone_depth_store;
      impastotileproc = regular_clone_depth_tile;
      break;
    default: break;
  }
  VectorProc MediaSpanProcs::* const kDepthProc[] = {nullptr, &M::vp_pen, &M::vp_pen_limit, &M::vp_pen_grain,
                                                       &M::vp_clone, &M::vp_weaving};
  if (z_type >= 1 && z_type <= 5) impastovectorproc = media_span_procs.*kDepthProc[z_type];
  // With a depth well, raising and flattening lay the well's depth through the clone tile.
  if ((z_type == 1 || z_type == 2) && use_pixel_well_depth()) {
    impastotileproc = regular_clone_depth_tile;
    impastovectorproc = media_span_procs.vp_vector;
  }
}

}  // namespace

bool pen_type_paints_nothing(int pen_type) {
  if (pen_type == 17 || (pen_type >= 31 && pen_type <= 33)) return false;  // the drop stores
  const MethodChoice* m = chain_of(pen_type);
  return !m || !m->store || chain_vector(*m) == vector_nop;
}

bool eraser_keeps_transparency() {
  return painting_document() || (glbTessary.preserve_transparency && *glbTessary.preserve_transparency);
}

void set_pen_type() {
  BrushDefinition& d = *glbTessary.bdef;
  impastovectorproc = nullptr;
  warpproc = nullptr;
  d.wet = d.pen_type >= 22 && d.pen_type <= 30;
  if (mask_target()) {
    choose_mask_chain(d.pen_type);
  } else {
    choose_impasto_chain(d.z_drawing_type);
    if (d.pen_type == 15) {
      const bool keep = eraser_keeps_transparency();
      install_store_proc(keep ? pen_store : pen_mask_store);
      tileproc = keep ? regular_tile : regular_mask_tile;
      VectorProc p = keep ? media_span_procs.pen_eraser : media_span_procs.mask_eraser;
      vectorproc = p ? p : vector_nop;
    } else if (d.pen_type == 17 || (d.pen_type >= 31 && d.pen_type <= 33)) {
      // The drops keep the tile and span procedures in force: they lay no paint of their own.
      install_store_proc(drop_store);
      impastostoreproc = drop_depth_store;
    } else if (const MethodChoice* m = chain_of(d.pen_type)) {
      install_store_proc(m->directional && directional_paper() ? dirgrain_store : m->store);
      tileproc = m->tile;
      vectorproc = chain_vector(*m);
      if (m->well_tile && use_pixel_well()) {
        install_store_proc(m->store);
        tileproc = m->well_tile;
        vectorproc = m->well_vector;
      }
      if (d.pen_type == 16 || d.pen_type == 40) build_mask_table();
      if (m->clone_warp) warpproc = warp_by_clone_type(d.clone_type);

    }
    if (d.dab_type == kDabEraser) {
      install_store_proc(eraser_store);
      tileproc = eraser_tile;
      impastostoreproc = nullptr;
      vectorproc = vector_nop;
      impastovectorproc = nullptr;
    }
  }
  if (g_BrushEngine_SSE) {
    vectorproc = vectorproc ? XLatVectorProc(vectorproc) : nullptr;
    if (impastovectorproc) impastovectorproc = XLatVectorProc(impastovectorproc);
    if (warpproc) warpproc = XLatVectorProc(warpproc);
  }
}

void update_transform() {
  const double a = def().base_angle, t = def().thinness;
  const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
  auto fx = [](double v) { return trunc_to_int(v * 65536.0 + 0.5); };
  const double tt = t != 0 ? t : 1.0;
  pdef_forwards[0] = fx(c);
  pdef_forwards[1] = fx(-s);
  pdef_forwards[2] = fx(s / tt);
  pdef_forwards[3] = fx(c / tt);
  pdef_backwards[0] = fx(c);
  pdef_backwards[1] = fx(s * t);
  pdef_backwards[2] = fx(-s);
  pdef_backwards[3] = fx(t * c);
}

void set_standard_store_level_procs() {
  const BrushDefinition& d = def();
  locmodifyproc = d.jitter > 0 ? jitter_location : nullptr;
  static const ColorModifyProc kByVariability[] = {jitter_hsvcolor, jitter_rgbcolor, jitter_gradient,
                                                   jitter_color_set};
  ColorModifyProc& proc = *glbTessary.colormodifyproc;
  if (d.color_variability_type >= 0 && d.color_variability_type < 4) proc = kByVariability[d.color_variability_type];
  *glbTessary.standard_colormodifyproc = proc;
  if (!proc || !proc(2, nullptr, nullptr)) {
    proc = d.graduation_animator != kAnimatorNone || d.graduation_jitter > 0 ? gradation_color : nullptr;
  }
  updateproc = glbFunc.draw_picture;
  if (glbTessary.onColorVarialityChanged) glbTessary.onColorVarialityChanged();
}
