// The choice of the store, tile and span procedures of a brush method, and the dab transform of
// the definition. Methods whose span or store procedures come with later media (eraser and
// mask span procedures, drops, watercolour, digital wet, band-pass, threshold overwrite,
// colorize, alpha blend) keep their store and tile procedures but lay nothing for now.
#include <cmath>

#include "core/fixed_point.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"

namespace {

const BrushDefinition& def() { return *glbTessary.bdef; }

struct MethodChoice {
  int first, last;  // pen-type range
  DabStoreProc store;
  DabTileProc tile;
  VectorProc vector;
  bool clone_warp;
};

// The colour chain by method. A null store means the method's store procedure is not built yet:
// the previous choice is replaced by none, so nothing is laid.
const MethodChoice kColorChain[] = {
    {1, 1, pen_store, regular_tile, flat_overwrite, false},
    {2, 2, pen_store, regular_tile, pen_opacity, false},
    {3, 3, pen_store, regular_tile, pen_subtractive, false},
    {4, 4, pen_store, grain_tile, grain_flat_opacity, false},
    {5, 5, pen_store, grain_tile, grain_pen_opacity, false},
    {6, 6, pen_store, grain_tile, grain_pen_subtractive, false},
    {7, 9, pen_store, grain_tile, vector_nop, false},
    {10, 10, pen_store, regular_tile, vector_nop, false},
    {11, 11, clone_store, regular_clone_tile, clone_pen_opacity, true},
    {12, 12, clone_store, grain_clone_tile, grain_clone_opacity, true},
    {13, 13, clone_store, regular_clone_tile, clone_flat_overwrite, true},
    {14, 14, clone_store, grain_clone_tile, vector_nop, true},
    {16, 16, pen_store, regular_tile, vector_nop, false},
    {17, 17, nullptr, nullptr, vector_nop, false},
    {18, 18, clone_store, drop_clone_tile, vector_nop, false},
    {19, 19, pen_store, regular_tile, pen_remove_density, false},
    {20, 20, pen_store, regular_tile, pen_increase_density, false},
    {21, 21, pen_store, grain_tile, grain_threshold_subtractive, false},
    {22, 33, nullptr, nullptr, vector_nop, false},
    {34, 35, pen_mask_store, regular_mask_tile, vector_nop, false},
    {36, 38, pen_mask_store, grain_mask_tile, vector_nop, false},
    {39, 39, pen_mask_store, regular_mask_tile, vector_nop, false},
    {40, 40, pen_store, grain_tile, vector_nop, false},
    {41, 45, nullptr, nullptr, vector_nop, false},
    {46, 46, pen_store, grain_tile, vector_nop, false},
};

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

bool mask_target() {
  mask_entry* m = glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr;
  return m && m->type >= 1 && m->type <= 4;
}

void choose_mask_chain(int pen_type) {
  if (pen_type < 1 || pen_type > 43) return;
  const bool grain = (pen_type >= 4 && pen_type <= 9) || pen_type == 12 || pen_type == 14 || pen_type == 21 ||
                     (pen_type >= 36 && pen_type <= 38);
  if (pen_type >= 22 && pen_type <= 30) {
    install_store_proc(nullptr);  // the watercolour store is not built yet
    tileproc = nullptr;
  } else if (pen_type >= 41) {
    install_store_proc(pen_store);
    tileproc = grain_tile;
  } else {
    install_store_proc(pen_mask_store);
    tileproc = grain ? grain_mask_tile : regular_mask_tile;
  }
  vectorproc = vector_nop;  // the mask span procedures come with the mask media
}

void choose_impasto_chain(int z_type) {
  switch (z_type) {
    case 1: case 2: case 3:
      impastostoreproc = pen_depth_store;
      impastotileproc = z_type == 3 ? grain_tile : regular_tile;
      break;
    case 4: case 5:
      impastostoreproc = nullptr;  // the clone depth store comes with the impasto media
      impastotileproc = regular_clone_depth_tile;
      break;
    default: break;
  }
  // The depth span procedures come with the impasto media: impastovectorproc stays none.
}

}  // namespace

bool pen_type_paints_nothing(int pen_type) {
  const MethodChoice* m = chain_of(pen_type);
  return !m || !m->store || m->vector == vector_nop;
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
      const bool keep = painting_document() || (glbTessary.preserve_transparency && *glbTessary.preserve_transparency);
      install_store_proc(keep ? pen_store : pen_mask_store);
      tileproc = keep ? regular_tile : regular_mask_tile;
      vectorproc = vector_nop;  // the eraser span procedures come with the eraser media
    } else if (const MethodChoice* m = chain_of(d.pen_type)) {
      install_store_proc(m->store);
      tileproc = m->tile;
      vectorproc = m->vector;
      if (m->clone_warp) warpproc = warp_by_clone_type(d.clone_type);
      // The drops' depth twin comes with the drop stores.
      if (d.pen_type == 17 || (d.pen_type >= 31 && d.pen_type <= 33)) impastostoreproc = nullptr;
    }
    if (d.dab_type == kDabEraser) {
      // The eraser store and tile procedures come with the eraser media.
      install_store_proc(nullptr);
      tileproc = nullptr;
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
