#include "engine/brush_object.h"
#include "engine/brush_records.h"
#include "engine_test_host.h"
#include "raster/rip.h"

using engine_test::EngineTest;

TEST_F(EngineTest, GrainIsMappedBetweenMinimumAndMaximumGrain) {
  host.bdef.min_grain = 0.2f;
  host.bdef.max_grain = 1.0f;
  set_brush_state_grain(0x10000);
  EXPECT_EQ(state->grain, 0x10000);
  EXPECT_EQ(state->grain_u16, 0xFFFF);
  EXPECT_EQ(state->grain_m16447, 16447);
  set_brush_state_grain(0);
  EXPECT_EQ(state->grain, 13107);
  EXPECT_EQ(state->grain_u16, 13107);
}

TEST_F(EngineTest, OpacityFormsRoundHalfWayValues) {
  set_brush_state_opacity(0x8000);
  EXPECT_EQ(state->opacity, 0x8000);
  EXPECT_EQ(state->opacity_m16447, 8224);
  EXPECT_EQ(state->opacity_m516, 258);
  EXPECT_EQ(state->opacity_m258, 129);
  EXPECT_EQ(state->opacity_m257, 129);
  EXPECT_EQ(state->opacity_u16, 0x8000);
  set_brush_state_opacity(0x10000);
  EXPECT_EQ(state->opacity_m16447, 16447);
  EXPECT_EQ(state->opacity_m516, 516);
  EXPECT_EQ(state->opacity_u16, 0xFFFF);
}

TEST_F(EngineTest, InitialStateRecordValues) {
  BrushStateRec fresh;
  EXPECT_EQ(fresh.bkg_color, 0x00FFFFFFu);
  EXPECT_EQ(fresh.paper_color, 0x00FFFFFFu);
  EXPECT_EQ(fresh.grain_m258, 258);
  EXPECT_EQ(fresh.depth_8_8, 0x0100);
  EXPECT_EQ(fresh.z_drawing_mask, 1);
  EXPECT_EQ(fresh.drawing_mode, 1);
  EXPECT_EQ(fresh.wet_mode, 2);
  EXPECT_EQ(fresh.mask_param, 4);
  EXPECT_EQ(fresh.use_mask, 0);
}

TEST_F(EngineTest, BrushBuffersFollowTheLargestDab) {
  host.clone_buf_width = host.clone_buf_height = 0;
  host.wellbuf_rect = Rect{0, 0, 0, 0};
  EXPECT_EQ(compute_brush_buffers_size(), 772u);
  host.clone_buf_width = 10;
  host.clone_buf_height = 6;
  host.wellbuf_rect = Rect{0, 0, 3, 2};  // top, left, bottom, right: 2 wide, 3 high
  EXPECT_EQ(compute_brush_buffers_size(), 384u * 6 + 5 * 60 + 12 * 8 + 768);
  ASSERT_TRUE(allocate_brush_buffers());
  EXPECT_NE(brush_buffers.clone_buf2, nullptr);
  EXPECT_NE(brush_buffers.wellbuf2_depth[23], nullptr);
  ASSERT_NE(brush_buffers.clone_buffers, nullptr);
  EXPECT_NE(brush_buffers.grain_buffers[0], nullptr);
  brush_buffers.clone_buffers[0][59] = 7;  // each per-thread buffer is W x H words
  deallocate_brush_buffers();
  EXPECT_EQ(brush_buffers.clone_buf2, nullptr);
  EXPECT_EQ(brush_buffers.clone_buffers, nullptr);
  EXPECT_TRUE(test_brush_buffers_allocated());
}

namespace {

int g_setups = 0;
class CountingBrush : public CBrush {
 public:
  using CBrush::CBrush;
  void SetUp() override { ++g_setups; }
  void SetUpStroke(picture*, canvas*, mask_entry*) override {}
  void PaintVector(BrushTrackingState*, BrushTrackingState*, bool, BlendMode, bool) override {}
  void EndStroke(CRect&) override {}
  CPixel GetColor() override { return 0; }
  void SetColor(CPixel) override {}
};
CBrushRecord g_registry[kStrokeCopies];

}  // namespace

TEST_F(EngineTest, ColourChangeSetsUpBrushObjectsOnlyForComputedDabs) {
  CBrushGlobals globals;
  globals.Init();
  CountingBrush brush(1, &globals);
  for (auto& record : g_registry)
    for (auto& b : record.brushes) b = &brush;
  host.fBrushGlobals = &globals;
  host.fBrushes = g_registry;
  host.cur_color_rgb = 0x00123456;

  g_setups = 0;
  host.bdef.dab_type = kDabCaptured;
  brush_color_change();
  EXPECT_EQ(g_setups, 0);
  EXPECT_EQ(globals.color, 0x00123456u);

  host.bdef.dab_type = kDabComputedElliptic;
  brush_color_change();
  EXPECT_EQ(g_setups, 0);

  host.bdef.dab_type = kDabFlat;
  brush_color_change();
  EXPECT_EQ(g_setups, kStrokeCopies);

  g_setups = 0;
  rendered_brush_update();
  EXPECT_EQ(g_setups, kStrokeCopies);
  EXPECT_EQ(globals.current[5], &brush);
  delete globals.random;
  host.fBrushGlobals = nullptr;
  host.fBrushes = nullptr;
}
