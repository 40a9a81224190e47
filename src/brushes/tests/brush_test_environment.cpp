// Starts the engine once for the brush tests, with the context pointing at the current brush and
// the live stroke's drawing target and entries.
#include <gtest/gtest.h>

#include "brushes/clone_points.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "engine/brush_object.h"
#include "engine/default_host.h"
#include "engine/host_tables.h"

namespace {

class BrushEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TessaryGlobalContext context{};
    TessaryGlobalFunctions functions{};
    FillDefaultHostTables(context, functions);
    attach_current_brush(context);
    attach_stroke_host(context, functions);
    attach_clone_host(context);
    BEInit(context, functions);
    CBrushInit();
  }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BrushEngineEnvironment);

}  // namespace
