#include "core/color_math.h"
#include "document/items.h"
#include "engine/paint_well.h"
#include "engine_test_host.h"

using engine_test::EngineTest;

namespace {

class PaintWellTest : public EngineTest {
 protected:
  TessaryGlobalFunctions saved;
  layer item;
  canvas doc;
  BrushSavePnt point;
  void SetUp() override {
    EngineTest::SetUp();
    saved = glbFunc;
    host.main_drawing_picture = &item;
    host.main_drawing_buffer = &doc;
    glbFunc.load_pixel_layer = [](picture*, int, int16_t, int16_t) -> uint32_t { return 0x80000000u; };
    glbFunc.load_median_dye_pixel = [](picture*, int, int16_t, int16_t, int32_t) -> uint32_t { return 0x00112233u; };
  }
  void TearDown() override {
    glbFunc = saved;
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
  }
  // One dab through the well: returns the dab colour and leaves the new well in `well`.
  uint32_t dab(uint32_t& well, uint32_t brush) {
    state->cur_color = brush;
    well_preproc(Point{0, 0}, 0x10000, well, host.bdef.resat, nullptr);
    uint32_t laid = state->cur_color;
    well = well_postproc(nullptr);
    return laid;
  }
};

}  // namespace

TEST_F(PaintWellTest, FullyChargedBrushKeepsItsColour) {
  host.bdef.resat = 1.0f;
  uint32_t well = well_init(&point, 0x00C08040u, false, false);
  EXPECT_EQ(well, 0x00C08040u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dab(well, 0x00C08040u), 0x00C08040u);
  EXPECT_EQ(well, 0x00C08040u);
}

TEST_F(PaintWellTest, EmptyBrushRepeatsTheStartingColour) {
  host.bdef.resat = 0.0f;
  host.BSR.alter_transparency = 1;
  uint32_t well = well_init(&point, 0x00C08040u, false, false);
  // A half-transparent black layer pixel (transparency 128) seeds the well blended towards white.
  EXPECT_EQ(well, 0x00808080u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dab(well, 0x00C08040u), 0x00808080u);
}

TEST_F(PaintWellTest, HalfResaturationMixesGrey127AndBleedPicksUp) {
  host.bdef.resat = 0.5f;
  uint32_t well = 0x00000000u;
  EXPECT_EQ(dab(well, 0x00FFFFFFu), 0x007F7F7Fu);
  host.bdef.bleed = 1.0f;
  well = 0;
  dab(well, 0x00FFFFFFu);
  EXPECT_EQ(well, 0x00112233u);
  EXPECT_EQ(pickup_color, 0x00112233u);
}

TEST_F(PaintWellTest, CloneModeReadsTheSource) {
  EXPECT_EQ(well_init(&point, 0, true, false), 1u);
  layer source;
  host.clone_source = &source;
  glbFunc.load_pixel = [](picture*, int16_t h, int16_t v) -> uint32_t { return static_cast<uint32_t>(h << 8 | v); };
  item.origin_h = 5;
  point.x = 2 << 16;
  point.y = 3 << 16;
  EXPECT_EQ(well_init(&point, 0, true, false), static_cast<uint32_t>(7 << 8 | 3));
  glbFunc.load_averaged_pixel = [](picture*, int16_t, int16_t, int32_t) -> uint32_t { return 0x00ABCDEFu; };
  int position[2] = {1 << 16, 1 << 16};
  clone_sample_color(position);
  EXPECT_EQ(state->cur_color, 0x00ABCDEFu);
  EXPECT_EQ(host.cur_color_rgb, 0x00ABCDEFu);
  host.clone_source = nullptr;
}
