#pragma once
// The raster engine and a white document for the brush-engine benchmarks: a fixed memory figure,
// the swap file in a private folder, the store contexts; and everything taken down again. And
// the round brush of the stroke benchmarks.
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
#include "engine/tile_walker.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace bench {

inline long long engine_scene_memory() { return 2048; }

struct EngineScene {
  std::string folder;
  canvas* doc = nullptr;
};

// Starts the raster engine and makes a white rows x columns document, the current one.
inline EngineScene start_engine_scene(const char* name, int rows, int columns) {
  EngineScene s;
  std::string templ = std::string("/tmp/tessary-") + name + "-XXXXXX";
  if (mkdtemp(templ.data())) s.folder = templ;
  SetInstalledMemoryQuery(engine_scene_memory);
  RIP_instance()->init();
  RIP_instance()->SetSystemPreferences(s.folder.c_str());
  RIP_instance()->SetPhysicalMemoryUsage(75);
  s.doc = make_picture(static_cast<short>(rows), static_cast<short>(columns), s.folder + "/" + name + ".tsy", 0x00FFFFFF,
                       false, false);
  canvas::main_buffer = s.doc;
  allocate_store_contexts();
  return s;
}

inline void finish_engine_scene(EngineScene& s) {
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

// Counts the dabs laid: a store procedure wrapped around the method's own.
struct DabCounter {
  static long& count() {
    static long n = 0;
    return n;
  }
  static DabStoreProc& inner() {
    static DabStoreProc p = nullptr;
    return p;
  }
  static void store(void* dab, Point position, int* dab_point, void* picture, BrushStateRec* state) {
    ++count();
    inner()(dab, position, dab_point, picture, state);
  }
  // Wraps the store procedure in force.
  static void install() {
    inner() = current_store_proc();
    install_store_proc(store);
  }
};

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
