// The engine's start-up: copies of the host tables, the one-time initialisation and the
// termination.
#include <cstring>

#include "engine/brush_definition.h"
#include "engine/brush_object.h"
#include "engine/dab_store.h"
#include "engine/deformable_brush.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "engine/rake_stroke.h"
#include "engine/tile_walker.h"
#include "engine/vector_procs.h"

TessaryGlobalContext glbTessary;
TessaryGlobalFunctions glbFunc;
IRIP* rip = nullptr;

BrushStateRec* BEInit(TessaryGlobalContext& context, TessaryGlobalFunctions& functions) {
  std::memcpy(static_cast<void*>(&glbTessary), &context, sizeof(glbTessary));
  std::memcpy(static_cast<void*>(&glbFunc), &functions, sizeof(glbFunc));
  pBSR = glbTessary.BSR;
  InitVectorProcTables();
  return pBSR;
}

namespace {

// The variant the engine starts with: a small round pen with nothing else switched on.
void reset_to_neutral_variant(BrushDefinition& d) {
  d.version_number = 0.0f;
  d.variant_name.bytes[0] = 0;
  d.dab_type = 0;
  d.dab_flags = 0;
  d.brush_source = 0;
  d.stroke_type = 0;
  d.pen_type = 0;
  d.behavior_flags = 0;
  d.pen_control_flags = 0;
  d.radius = 4.0f;
  d.min_radius_fraction = 1.0f;
  d.radius_log = 1.01f;
  d.thinness = 1.0f;
}

}  // namespace

bool BrushEngine_brush_init(IRIP& facade) {
  rip = &facade;
  if (!install_speckle_fpu()) return false;
  CBrushInit();
  reset_to_neutral_variant(*glbTessary.bdef);
  update_transform();
  set_pen_type();
  InitDeformableMediaWeights();
  InstallDeformableBitmapBrushDoor();
  if (!init_bristles()) return false;
  return allocate_store_contexts();
}

void BrushEngine_brush_terminate() { dispose_store_contexts(); }
