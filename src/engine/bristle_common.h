#pragma once
// Helpers shared by the bristle brush's files: the current definition, the parameter
// expressions the brush evaluates and the brush generator's uniform draw.
#include "engine/aa_line.h"
#include "engine/brush_definition.h"
#include "engine/expressions.h"
#include "engine/host_tables.h"
#include "engine/pure_airbrush.h"

namespace bristle_detail {

inline const BrushDefinition& def() { return *glbTessary.bdef; }

// A parameter's expression: its animator, the behaviour bit that inverts it, its direction
// value and its controller.
struct Expression {
  int8_t BrushDefinition::*animator;
  int invert_bit;
  float BrushDefinition::*direction;
  BrushController controller;
};
inline constexpr Expression kRadius{&BrushDefinition::radius_animator, 3, &BrushDefinition::direction_size,
                                    kControlSize};
inline constexpr Expression kAngle{&BrushDefinition::angle_animator, 11, &BrushDefinition::direction_angle,
                                   kControlAngle};
inline constexpr Expression kJitter{&BrushDefinition::jitter_animator, 7, &BrushDefinition::direction_jitter,
                                    kControlJitter};
inline constexpr Expression kOpacity{&BrushDefinition::opacity_animator, 8, &BrushDefinition::direction_opacity,
                                     kControlOpacity};
inline constexpr Expression kDepth{&BrushDefinition::depth_animator, 16, &BrushDefinition::direction_depth,
                                   kControlDepth};

// The expression's fraction for a point, 0 to 1.
inline float fraction(const Expression& e, BrushTrackingState* state) {
  const BrushDefinition& d = def();
  return get_animation_fraction(d.*e.animator, ((d.behavior_flags >> e.invert_bit) & 1) != 0, d.*e.direction,
                                kTreatScalar, state, e.controller) /
         65536.0f;
}

// The size fraction of a point: from "min-radius-fraction" up to 1.
inline float size_fraction(BrushTrackingState* state) {
  const float m = def().min_radius_fraction;
  return m + (1.0f - m) * fraction(kRadius, state);
}

inline float brush_random(CBrushGlobals* g) {
  return static_cast<float>(g->random->Random()) * g->random->factor;
}

// The clone source's colour under a point (pixels) when the definition samples the clone
// source and one is present; false otherwise.
bool clone_color(float x, float y, CPixel& out);

// A sample of the picture seen as it shows: over what lies below the layer when the stroke
// picks up the underlying colour, or flattened over white when it may change transparency.
CPixel shown_pickup(CPixel pick, float x, float y, picture* pic, canvas* doc);

inline bool empty_rect(const CRect& r) { return r.left >= r.right || r.top >= r.bottom; }

inline float feature_size() { return def().feature_size == 0.0f ? 0.1f : def().feature_size; }

}  // namespace bristle_detail
