#pragma once
// The engine under test: default host tables with poison in the slots the host leaves unset,
// the tick source pinned so the seeded tables are the same in every run, and a fixture that
// puts the host globals back before each test.
#include <gtest/gtest.h>

#include "core/random.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"
#include "host/ticks.h"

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

class EngineTest : public ::testing::Test {
 protected:
  DefaultHostGlobals& host = default_host_globals();
  BrushStateRec* state = nullptr;

  void SetUp() override {
    state = start_engine();
    host.BSR = BrushStateRec{};
    host.bdef = BrushDefinition{};
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    host.main_drawing_mask = nullptr;
    host.clone_source = nullptr;
  }
};

}  // namespace engine_test
