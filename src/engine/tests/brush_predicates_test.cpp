// What a brush definition uses: the cases the brush panels depend on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/brush_definition.h"

namespace {

BrushDefinition brush(int dab, int pen, int stroke = 0, int source = 0) {
  BrushDefinition d;
  d.dab_type = dab;
  d.pen_type = static_cast<int16_t>(pen);
  d.stroke_type = static_cast<int16_t>(stroke);
  d.brush_source = static_cast<int16_t>(source);
  d.min_x_squeeze = d.min_y_squeeze = d.max_x_squeeze = d.max_y_squeeze = 1.0f;
  return d;
}

TEST(BrushPredicates, EraserImageHoseAndRenderedCases) {
  struct Case {
    const char* what;
    BrushDefinition d;
    bool methods, grain, stroke_attributes, color_expression, hard_media, lbm;
  } const cases[] = {
      {"eraser dab", brush(4, 2), false, false, false, false, true, false},
      {"eraser dab, image hose", brush(4, 2, 3), false, false, false, false, false, false},
      {"circular, opacity", brush(0, 2), true, false, true, true, true, false},
      {"circular, grain pen", brush(0, 5), true, true, true, true, true, false},
      {"circular, eraser method", brush(0, 15), true, false, false, false, true, false},
      {"captured, LBM cover", brush(3, 26), true, true, false, true, true, true},
      {"eraser dab, LBM cover", brush(4, 26), false, false, false, false, true, false},
      {"rendered, pattern opacity, image hose", brush(13, 2, 3, 5), true, true, true, false, false, false},
      {"rendered, colour source", brush(13, 2, 0, 0), false, false, true, true, false, false},
      {"camel hair, image hose", brush(5, 2, 3), false, true, true, false, false, false},
      {"blend camel hair, image hose", brush(24, 2, 3), false, false, true, false, false, false},
      {"marker method, image hose", brush(0, 44, 3), false, true, true, false, false, false},
      {"marker method, rendered pattern opacity", brush(13, 44, 3, 5), true, true, false, false, false, false},
      {"watercolour flat", brush(20, 2), false, false, false, true, false, false},
      {"computed elliptic LBM", brush(27, 25), true, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.d.uses_methods(), c.methods);
    EXPECT_EQ(c.d.uses_grain(), c.grain);
    EXPECT_EQ(c.d.uses_stroke_attributes(), c.stroke_attributes);
    EXPECT_EQ(c.d.uses_color_expression(), c.color_expression);
    EXPECT_EQ(c.d.uses_hard_media(), c.hard_media);
    EXPECT_EQ(c.d.is_LBM(), c.lbm);
  }
  const BrushDefinition eraser = brush(4, 2);
  EXPECT_TRUE(eraser.uses_angle_variance());
  EXPECT_TRUE(eraser.uses_head_rotation());
  EXPECT_TRUE(eraser.uses_stroke_type());
  EXPECT_FALSE(brush(27, 2).is_computed_brush());
  EXPECT_TRUE(brush(28, 2).is_computed_brush());
  EXPECT_FALSE(brush(0, 200).is_eraser_method());  // method codes of 64 or more are in no set
}

TEST(BrushPredicates, DeformableSqueezeAndImpasto) {
  BrushDefinition flat = brush(6, 2);
  EXPECT_TRUE(flat.use_deformable_media());
  EXPECT_FALSE(flat.is_deformable_brush());
  flat.behavior_flags = 0x400000;
  EXPECT_TRUE(flat.is_deformable_brush());
  flat.dab_type = 9;
  EXPECT_FALSE(flat.is_deformable_brush());

  BrushDefinition squeeze = brush(0, 2);
  EXPECT_FALSE(squeeze.uses_squeeze());
  squeeze.max_y_squeeze = std::nanf("");
  EXPECT_FALSE(squeeze.uses_squeeze());
  squeeze.min_x_squeeze = 0.999f;
  EXPECT_TRUE(squeeze.uses_squeeze());

  struct Impasto {
    uint16_t mask;
    int16_t type;
    bool both, depth_only, luminance, erase;
  } const impasto[] = {{3, 0, true, false, false, false}, {2, 3, false, true, true, false},
                       {1, 2, false, false, false, false}, {2 | 4 | 8, 2, false, true, false, true},
                       {3 | 8, 5, true, false, true, false}};
  for (const Impasto& c : impasto) {
    BrushDefinition d;
    d.z_drawing_mask = c.mask;
    d.z_drawing_type = c.type;
    EXPECT_EQ(d.is_impasto_color_and_depth(), c.both) << c.mask;
    EXPECT_EQ(d.is_impasto_depth_only(), c.depth_only) << c.mask;
    EXPECT_EQ(d.is_impasto_paper_or_original_luminance_or_weaving_luminance(), c.luminance) << c.mask;
    EXPECT_EQ(d.is_impasto_erase_depth(), c.erase) << c.mask;
  }
}

}  // namespace
