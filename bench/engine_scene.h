#pragma once
// The raster engine and a white document for the brush-engine benchmarks: a fixed memory figure,
// the swap file in a private folder, the store contexts; and everything taken down again.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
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

}  // namespace bench
