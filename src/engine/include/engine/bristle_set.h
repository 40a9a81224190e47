#pragma once
// The bristle set of the bristle-type brushes: the pattern points read from the program's
// point-set resource, one record per bristle, and the vectorisation state of the liquid-ink
// bristles. The set is handed by value to the line renderer's tile preloading and to the
// liquid-ink renderer, so the field order of TSpeckleDef is fixed.
#include <cstdint>

#include "core/pixel_view.h"

// A pattern point inside its unit cell (0 <= x, y < 1); the last two floats are not set. (The
// pen builder keeps its own double-precision copy of the same points, pen_set.h.)
struct BristlePatternPoint {
  float x, y;
  float unused[2];
};

// One bristle. Positions are picture pixels.
struct TBristlePoint {
  float prev_x, prev_y;      // where the bristle was at the last point
  float x, y;                // where it is now
  float offset_x, offset_y;  // place relative to the brush centre before scaling and turning
  float disc_x, disc_y;      // the offset in units of the disc radius, -1..1
  float radial;              // distance from the centre as a fraction of the disc radius
  CPixel base_color;         // the bristle's own colour
  CPixel color;              // colour laid at the end of the last segment
  CPixel well_color;         // paint well after pick-up
  uint32_t depth;            // impasto depth carried from the last segment
  float load;                // paint load 0..1, multiplies the opacity
  uint32_t reserved_a[2];
  uint8_t joint;             // set once the bristle has drawn a segment
  float last_segment[4];     // x0, y0, x1, y1 of the segment drawn last
  float volume_factor;       // scales the ink of the bristle's liquid-ink balls
  float size_factor;         // scales their size (at least 0.1)
  uint32_t reserved_b[2];
  float deformable_opacity;  // written by the deformable bristles
  // Where a deformable head puts the bristle (picture pixels) and how firmly it touches (0..1).
  float target_x, target_y;
  float contact;
  // The bristle-blend brush: most paint the bristle can hold, and its random factor for the
  // stroke (0.1 to 1).
  float capacity;
  float variation;
};

// Where a liquid-ink bristle is and how far it still has to go to its next ink ball.
struct TVectorizationState {
  float x, y, pressure, tilt, bearing, wheel;
  float distance_to_go;
};

struct TSpeckleDef {
  BristlePatternPoint* points = nullptr;
  TBristlePoint* bristles = nullptr;
  TVectorizationState* vectors = nullptr;
  int16_t point_count = 0;
  int32_t bristle_count = 0;
  float mean_point_size = 0.0f;
  float sqrt_point_count = 0.0f;
};
