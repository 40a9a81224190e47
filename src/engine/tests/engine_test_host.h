#pragma once
// The engine under test: default host tables with poison in the slots the host leaves unset,
// the tick source pinned so the seeded tables are the same in every run, and a fixture that
// puts the host globals back before each test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/random.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"
#include "document/display_state.h"
#include "document/items.h"
#include "host/memory.h"
#include "host/ticks.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"

// A rectangle's edges (top, left, bottom, right), for comparisons.
inline std::array<int, 4> edges(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

namespace engine_test {

inline void* poison() { return reinterpret_cast<void*>(uintptr_t{0xDEADBEEFDEADBEEF}); }

inline int32_t pinned_ticks() { return 123456; }

inline BrushStateRec* start_engine() {
  static BrushStateRec* state = [] {
    SetTickCountSource(pinned_ticks);
    random_testing::forget_seeding();
    TessaryGlobalContext context{};
    TessaryGlobalFunctions functions{};
    FillDefaultHostTables(context, functions);
    context.unset_0 = context.unset_1 = context.unset_39 = poison();
    return BEInit(context, functions);
  }();
  return state;
}

// Tables of a simple subtractive model: absorption 255 - v, density back to 255 - sum.
inline void install_density_tables(BrushStateRec* st) {
  static short absorption[256];
  static unsigned char density[9 * 255 + 1];
  for (int v = 0; v < 256; ++v) absorption[v] = static_cast<short>(255 - v);
  for (int s = 0; s <= 9 * 255; ++s) density[s] = static_cast<unsigned char>(s < 255 ? 255 - s : 0);
  st->absorption_table = absorption;
  st->density_table = density;
}

class EngineTest : public ::testing::Test {
 protected:
  DefaultHostGlobals& host = default_host_globals();
  BrushStateRec* state = nullptr;

  void SetUp() override {
    state = start_engine();
    // The colorize methods' table is the state's own block (a test that points the state at a
    // table of its own puts it back).
    if (host.BSR.mask_table) DisposePtr(static_cast<Ptr>(const_cast<void*>(host.BSR.mask_table)));
    host.BSR = BrushStateRec{};
    host.bdef = BrushDefinition{};
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    host.main_drawing_mask = nullptr;
    host.clone_source = nullptr;
  }
};

// The engine test with a fresh raster engine: a fixed installed memory and the swap file in a
// private folder, all stopped and removed after the test.
class RasterEngineTest : public EngineTest {
 protected:
  static long long fixed_memory() { return 512; }
  std::string folder;

  void SetUp() override {
    EngineTest::SetUp();
    char templ[] = "/tmp/tessary-engine-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder = templ;
    SetInstalledMemoryQuery(&RasterEngineTest::fixed_memory);
    RIP_instance()->init();
    RIP_instance()->SetSystemPreferences(folder.c_str());
    RIP_instance()->SetPhysicalMemoryUsage(75);
  }
  void TearDown() override {
    canvas::main_buffer = nullptr;
    deinitializeDisplayCode();
    RIP_terminate();
    ITileManager::instance()->close_temp_file();
    ITileManager::finalize();
    SetInstalledMemoryQuery(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace engine_test
