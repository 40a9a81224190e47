// What a brush definition uses: constant questions over a few of its fields that the brush
// panels, the interface reset, the stroke code and the brush search all ask.
#include <cstdint>
#include <initializer_list>

#include "engine/brush_definition.h"

namespace {

constexpr int kImageHose = 3;
constexpr int kPatternOpacity = 5;
constexpr int kRendered = 13;

// A set of small numbers as a 64-bit mask; numbers of 64 or more belong to no set.
constexpr uint64_t set_of(std::initializer_list<int> members) {
  uint64_t mask = 0;
  for (int m : members) mask |= uint64_t{1} << m;
  return mask;
}
constexpr bool in(uint64_t set, long value) { return value >= 0 && value < 64 && (set >> value) & 1u; }
constexpr bool between(long value, long low, long high) { return value >= low && value <= high; }

constexpr uint64_t kDeformableDabs = set_of({5, 6, 7, 8, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25});
constexpr uint64_t kEraserMethods = set_of({15, 16, 19, 20, 40});
constexpr uint64_t kDropMethods = set_of({17, 31, 32, 33});
constexpr uint64_t kCloneMethods = set_of({11, 12, 13, 14, 18});
constexpr uint64_t kHeadRotationDabs = set_of({0, 3, 4, 5, 6, 7, 14, 15, 16, 19, 20, 21, 24, 25, 26});
constexpr uint64_t kNoGrainMethods = set_of({1, 2, 3, 11, 13, 15, 16, 19, 20, 23, 34, 35, 42});
constexpr uint32_t kDeformableBrushFlag = 0x400000u;
constexpr unsigned kDrawColor = 1, kDrawDepth = 2;

bool classic(long dab) { return dab < 5 || dab == 27; }

}  // namespace

bool BrushDefinition::is_computed_brush() const { return dab_type > 4 && dab_type != 27; }
bool BrushDefinition::is_eraser() const { return dab_type == 4; }
bool BrushDefinition::is_digital_oil_brush() const { return between(dab_type, 24, 26); }
bool BrushDefinition::is_water_color_brush() const { return between(dab_type, 19, 23); }
bool BrushDefinition::is_liquid_ink_brush() const { return between(dab_type, 14, 18); }
bool BrushDefinition::is_liquid_ink_bristle_brush() const { return between(dab_type, 14, 17); }
bool BrushDefinition::is_palette_knife() const { return in(set_of({7, 16, 21}), dab_type); }
bool BrushDefinition::is_bristle_spray_brush() const { return in(set_of({8, 17, 22}), dab_type); }
bool BrushDefinition::uses_airbrush_controls() const { return in(set_of({9, 10, 11, 12, 18, 23}), dab_type); }
bool BrushDefinition::uses_brush_source() const { return between(dab_type, 11, 13); }
bool BrushDefinition::use_deformable_media() const { return in(kDeformableDabs, dab_type); }
bool BrushDefinition::is_deformable_brush() const {
  return (behavior_flags & kDeformableBrushFlag) && in(kDeformableDabs, dab_type);
}
bool BrushDefinition::is_computed_bristle_brush() const { return in(kDeformableDabs, dab_type); }
bool BrushDefinition::uses_feature_size() const { return in(kDeformableDabs, dab_type); }
bool BrushDefinition::uses_head_rotation() const { return in(kHeadRotationDabs, dab_type); }
bool BrushDefinition::uses_angle_variance() const { return in(set_of({0, 3, 4, 27}), dab_type); }
bool BrushDefinition::uses_jitter() const { return !in(set_of({12, 13, 26, 28, 29, 30}), dab_type); }
bool BrushDefinition::uses_stroke_type() const { return classic(dab_type); }
bool BrushDefinition::uses_hard_media() const {
  return in(set_of({0, 3, 4}), dab_type) && stroke_type != kImageHose;
}
bool BrushDefinition::uses_methods() const {
  if (classic(dab_type) && dab_type != 4 && stroke_type != kImageHose) return true;
  return dab_type == kRendered && brush_source == kPatternOpacity;
}
bool BrushDefinition::uses_resat() const {
  return stroke_type != kImageHose && !in(set_of({11, 14, 15, 16, 17, 18, 24, 25, 26}), dab_type);
}
bool BrushDefinition::uses_color_expression() const {
  if (stroke_type == kImageHose || dab_type == 4) return false;
  return !((dab_type < 4 || dab_type == 27) && in(kEraserMethods, pen_type));
}
bool BrushDefinition::uses_grain() const {
  if (in(set_of({4, 24, 25}), dab_type)) return false;
  if (in(set_of({26, 28, 29, 30}), dab_type)) return true;
  if (stroke_type == kImageHose) return true;
  if (uses_methods()) return !in(kNoGrainMethods, pen_type);
  return false;
}
bool BrushDefinition::uses_stroke_attributes() const {
  if (dab_type == 4 || between(dab_type, 14, 23)) return false;
  if (uses_methods()) {
    const long m = pen_type;
    if (in(kEraserMethods, m) || in(kDropMethods, m) || between(m, 22, 30) ||
        (between(m, 41, 43) && stroke_type != kImageHose) || m == 44 || m == 45)
      return false;
  }
  return true;
}
// A NaN compares false, so it does not count as squeeze.
bool BrushDefinition::uses_squeeze() const {
  return max_x_squeeze < 1.0f || max_y_squeeze < 1.0f || min_x_squeeze < 1.0f || min_y_squeeze < 1.0f;
}
bool BrushDefinition::is_LBM() const { return (dab_type < 4 || dab_type == 27) && between(pen_type, 25, 30); }
bool BrushDefinition::is_digital_wet_brush() const { return between(pen_type, 41, 45) && stroke_type != kImageHose; }
bool BrushDefinition::is_eraser_method() const { return in(kEraserMethods, pen_type); }
bool BrushDefinition::is_drop_method() const { return in(kDropMethods, pen_type); }
bool BrushDefinition::is_clone_method() const { return in(kCloneMethods, pen_type); }
bool BrushDefinition::is_impasto_color_and_depth() const {
  return (z_drawing_mask & (kDrawColor | kDrawDepth)) == (kDrawColor | kDrawDepth);
}
bool BrushDefinition::is_impasto_depth_only() const { return (z_drawing_mask & (kDrawColor | kDrawDepth)) == kDrawDepth; }
bool BrushDefinition::is_impasto_paper_or_original_luminance_or_weaving_luminance() const {
  return (z_drawing_mask & kDrawDepth) && between(z_drawing_type, 3, 5);
}
bool BrushDefinition::is_impasto_erase_depth() const { return (z_drawing_mask & kDrawDepth) && z_drawing_type == 2; }
