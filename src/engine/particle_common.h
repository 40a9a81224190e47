#pragma once
// Helpers shared by the particle brushes' files.
#include <cstdint>

#include "core/rect.h"
#include "engine/brush_records.h"
#include "engine/expressions.h"

namespace particle_detail {

inline constexpr double kTwoPi = 6.283185307179586;
// Settings at or below this are off (noise amounts, flow map, grain).
inline constexpr float kOffThreshold = 0.001f;
// The controller of the particle settings.
inline constexpr BrushController kControlParticle = static_cast<BrushController>(1);

inline bool rect_empty(const CRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// A stroke point's position in pixels (0 without a point).
inline float point_x(const BrushTrackingState* s) { return s && s->point ? s->point->x / 65536.0f : 0.0f; }
inline float point_y(const BrushTrackingState* s) { return s && s->point ? s->point->y / 65536.0f : 0.0f; }

}  // namespace particle_detail
