#include "engine/brush_object.h"
#include "engine/pen_set.h"
#include "platform/string_table.h"
#include "engine_test_host.h"
#include "raster/rip.h"

using engine_test::EngineTest;

TEST_F(EngineTest, BEInitPublishesTheStateRecordOfSlot62) {
  EXPECT_EQ(state, &host.BSR);
  EXPECT_EQ(pBSR, &host.BSR);
  EXPECT_EQ(glbTessary.BSR, &host.BSR);
  // The slots the host leaves unset keep whatever it put there; the engine never reads them.
  EXPECT_EQ(glbTessary.unset_0, engine_test::poison());
  EXPECT_EQ(glbTessary.unset_39, engine_test::poison());
}

TEST_F(EngineTest, TablesHaveTheSlotOrderOfTheInterface) {
  EXPECT_EQ(sizeof(TessaryGlobalContext), 552u);
  EXPECT_EQ(sizeof(TessaryGlobalFunctions), 712u);
  EXPECT_EQ(offsetof(TessaryGlobalContext, BSR), 62 * sizeof(void*));
  EXPECT_EQ(offsetof(TessaryGlobalContext, gMulticoreEnabled), 68 * sizeof(void*));
  EXPECT_EQ(offsetof(TessaryGlobalFunctions, touch_tile), 62 * sizeof(void*));
  EXPECT_EQ(offsetof(TessaryGlobalFunctions, UseJitter), 88 * sizeof(void*));
  // Every function slot is filled.
  auto slots = reinterpret_cast<void* const*>(&glbFunc);
  for (int i = 0; i < 89; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

TEST_F(EngineTest, StartUpLeavesTheNeutralVariantAndTheBrushRegistry) {
  host.bdef.dab_type = 13;
  host.bdef.pen_type = 5;
  host.bdef.radius = 30.0f;
  host.bdef.set_variant_name("Leftover");
  Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
  ASSERT_TRUE(BrushEngine_brush_init(*RIP_instance()));
  EXPECT_EQ(rip, RIP_instance());
  EXPECT_GT(npoints, 0);  // the bristle point set came with the program's resources
  const BrushDefinition& d = host.bdef;
  EXPECT_EQ(d.dab_type, 0);
  EXPECT_EQ(d.pen_type, 0);
  EXPECT_EQ(d.variant_name.bytes[0], 0);
  EXPECT_FLOAT_EQ(d.radius, 4.0f);
  EXPECT_FLOAT_EQ(d.min_radius_fraction, 1.0f);
  EXPECT_FLOAT_EQ(d.radius_log, 1.01f);
  EXPECT_FLOAT_EQ(d.thinness, 1.0f);
  ASSERT_NE(host.fBrushGlobals, nullptr);
  EXPECT_TRUE(host.fBrushGlobals->first);
  EXPECT_NE(host.fBrushGlobals->random, nullptr);
  ASSERT_NE(host.fBrushes, nullptr);
  // No media class has registered yet: every slot is null and callers test for it.
  for (int copy = 0; copy < kStrokeCopies; ++copy)
    for (int type = 0; type < kBrushTypeCount; ++type) EXPECT_EQ(host.fBrushes[copy].brushes[type], nullptr);
  BrushEngine_brush_terminate();
  rip = nullptr;  // later tests run without a tile budget unless they set one up
}

TEST_F(EngineTest, DefaultFunctionSlotsDoTheLeastTheirCallerNeeds) {
  EXPECT_FALSE(glbFunc.wk_fraction(0.5f, true));  // never cancelled
  EXPECT_FALSE(glbFunc.IsDoingStrokePreview());
  EXPECT_EQ(glbFunc.load_pixel(nullptr, 3, 4), 0u);
  EXPECT_EQ(glbFunc.get_latest_undo(nullptr), nullptr);
  EXPECT_GT(glbFunc.ValueForMaxBrushRadius(), 0.0f);
  glbFunc.stop_alert(11);
  glbFunc.output_point_update(nullptr, 1, true);
}
