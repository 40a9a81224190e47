#pragma once
// The raster engine, a white document and a round brush for the stroke benchmarks, and their
// teardown.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace bench {

inline long long engine_scene_memory() { return 4096; }

struct EngineScene {
  std::string folder;
  canvas* doc = nullptr;
};

// The raster engine over a scratch folder and a white document of `width` x `height` made
// current, with the engine's store contexts.
inline EngineScene open_engine_scene(int width, int height, const char* name) {
  EngineScene s;
  char templ[] = "/tmp/tessary-bench-XXXXXX";
  s.folder = mkdtemp(templ) ? templ : "/tmp";
  SetInstalledMemoryQuery(engine_scene_memory);
  RIP_instance()->init();
  RIP_instance()->SetSystemPreferences(s.folder.c_str());
  RIP_instance()->SetPhysicalMemoryUsage(75);
  s.doc = make_picture(static_cast<short>(height), static_cast<short>(width), s.folder + "/" + name, 0x00FFFFFF,
                       false, false);
  canvas::main_buffer = s.doc;
  allocate_store_contexts();
  return s;
}

inline void close_engine_scene(EngineScene& s) {
  dispose_brush();
  dispose_store_contexts();
  dispose_picture(s.doc);
  canvas::main_buffer = nullptr;
  deinitializeDisplayCode();
  RIP_terminate();
  ITileManager::instance()->close_temp_file();
  ITileManager::finalize();
  SetInstalledMemoryQuery(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(s.folder, ec);
}

// A round black dab of the given radius and hardness, full opacity, method "Opacity", a dab
// every `advance` of the radius, made the current brush and built.
inline void use_round_brush(double radius, double hardness, double advance) {
  bdef = BrushDefinition();
  bdef.radius = static_cast<float>(radius);
  bdef.min_radius_fraction = bdef.thinness = 1.0f;
  bdef.radius_log = bdef.squeeze_log = 1.1f;
  bdef.min_x_squeeze = bdef.max_x_squeeze = bdef.min_y_squeeze = bdef.max_y_squeeze = 1.0f;
  bdef.profile = kProfileCubic;
  bdef.dab_opacity = bdef.opacity = bdef.grain = bdef.resat = 1.0f;
  bdef.hardness = static_cast<float>(hardness);
  bdef.advance = static_cast<float>(advance);
  bdef.min_advance = 1.0f;
  bdef.pen_type = 2;  // "Opacity"
  bdef.radius_animator = bdef.angle_animator = bdef.opacity_animator = bdef.grain_animator = 1;
  bdef.depth_animator = 1;
  bdef.z_drawing_mask = 1;
  bdef.use_multicore = 1;
  glbTessary.BSR->cur_color = 0x00000000;
  update_transform();
  set_pen_type();
  standard_build_test(false, true);
}

}  // namespace bench
