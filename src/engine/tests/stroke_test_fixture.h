#pragma once
// The stroke tests' raster engine: a fixed memory budget, a white document of W x H pixels as
// the picture painted, and a round pen; `stroke` paints a stroke through the engine's entries.
#include <omp.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/dab_store.h"
#include "engine/image_hose.h"
#include "engine/pen_set.h"
#include "engine/stroke.h"
#include "engine_test_host.h"
#include "raster/picture_database.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"

using engine_test::EngineTest;

namespace {

int fix(double v) { return static_cast<int>(std::lround(v * 65536.0)); }

// A raster engine with a fixed budget, a white document of W x H pixels, and a round pen.
class StrokeTest : public EngineTest {
 protected:
  static long long fixed_memory() { return 512; }
  static constexpr int W = 1000, H = 700;
  std::string folder;
  canvas* doc = nullptr;
  StrokeParams params;
  StructuredCloneParams nozzle;

  void SetUp() override {
    EngineTest::SetUp();
    char templ[] = "/tmp/tessary-stroke-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder = templ;
    SetInstalledMemoryQuery(&StrokeTest::fixed_memory);
    RIP_instance()->init();
    RIP_instance()->SetSystemPreferences(folder.c_str());
    RIP_instance()->SetPhysicalMemoryUsage(75);
    doc = make_picture(H, W, "/tmp/stroke.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    host.main_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    BrushDefinition& d = host.bdef;
    d.radius = 20.0f;
    d.min_radius_fraction = 1.0f;
    d.radius_log = 1.1f;
    d.thinness = 1.0f;
    d.min_x_squeeze = d.max_x_squeeze = d.min_y_squeeze = d.max_y_squeeze = 1.0f;
    d.squeeze_log = 1.1f;
    d.profile = kProfileCubic;
    d.dab_opacity = 1.0f;
    d.hardness = 1.0f;
    d.opacity = 1.0f;
    d.grain = 1.0f;
    d.depth = 0.0f;
    d.advance = 0.25f;
    d.min_advance = 1.0f;
    d.resat = 1.0f;
    d.pen_type = 2;  // "Opacity"
    d.radius_animator = d.angle_animator = d.opacity_animator = d.grain_animator = d.depth_animator = 1;
    d.z_drawing_mask = 1;
    d.use_multicore = 1;
    host.BSR.cur_color = 0x00204080;
    host.last_dab_color = 0x00204080;
    update_transform();
    set_pen_type();
  }
  void TearDown() override {
    dispose_brush();
    install_store_proc(nullptr);
    dispose_store_contexts();
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    host.main_buffer = nullptr;
    host.main_drawing_undo = false;
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
    deinitializeDisplayCode();
    RIP_terminate();
    ITileManager::instance()->close_temp_file();
    ITileManager::finalize();
    SetInstalledMemoryQuery(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  uint32_t pixel(int row, int col) {
    uint32_t p = 0;
    doc->pd->pb_get(static_cast<short>(row), static_cast<short>(col), 1, reinterpret_cast<unsigned*>(&p));
    return p & 0x00FFFFFF;
  }
  std::vector<uint32_t> all_pixels() {
    std::vector<uint32_t> out(static_cast<size_t>(W) * H);
    for (int r = 0; r < H; ++r)
      doc->pd->pb_get(static_cast<short>(r), 0, W, reinterpret_cast<unsigned*>(out.data() + static_cast<size_t>(r) * W));
    return out;
  }

  void put_pixels(const std::vector<uint32_t>& pixels) {
    for (int r = 0; r < H; ++r)
      doc->pd->pb_put(static_cast<short>(r), 0, W,
                      reinterpret_cast<unsigned*>(const_cast<uint32_t*>(pixels.data()) + static_cast<size_t>(r) * W));
  }
  // From the pixels `start`, paints with that many threads (0: all) and gives every pixel.
  template <class Paint>
  std::vector<uint32_t> paint_on_threads(const std::vector<uint32_t>& start, int threads, Paint paint) {
    put_pixels(start);
    const int saved = omp_get_max_threads();
    if (threads > 0) omp_set_num_threads(threads);
    paint();
    omp_set_num_threads(saved);
    return all_pixels();
  }

  void stroke(const std::vector<std::pair<double, double>>& points, int n = 0, double* angles = nullptr,
              double* centre = nullptr) {
    BrushSavePnt p;
    p.pressure = 0x10000;
    p.x = fix(points[0].first);
    p.y = fix(points[0].second);
    BrushEngine_brush_first_point(&p, params, nozzle, false, n, angles, 0.0, centre);
    for (size_t i = 1; i < points.size(); ++i) {
      p.x = fix(points[i].first);
      p.y = fix(points[i].second);
      BrushEngine_brush_next_point(&p, params, nozzle, false, n, angles, 0.0, centre);
    }
    BrushEngine_brush_draw_end(n);
  }
};

}  // namespace
