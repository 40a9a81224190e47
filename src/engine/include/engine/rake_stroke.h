#pragma once
// Rake strokes: a comb of bristles spread around the rake, each laying its own trail of classic
// dabs beside the stroke path. The bristles within the contact angle of the rake's direction
// touch the paper; pressure widens either the rake or the contact angle, the rake can turn with
// the stroke, and trails fade in where a bristle lands and out where it lifts.
#include <cstdint>

#include "core/queue.h"
#include "engine/brush_records.h"

// Rake angles are 16.16 radians in which a whole turn is exactly this many units.
inline constexpr int32_t kRakeFullTurn = 411776;
inline constexpr int32_t kRakeHalfTurn = 205888;
inline constexpr int32_t kRakeQuarterTurn = 102944;
// Bristles held per stroke copy; the definition's "njitter" is limited to this.
inline constexpr int kMaxRakeBristles = 30;

// A bristle's place on its trail. It starts with a stroke point, so a pointer to it serves as a
// tracking state's point.
struct bristle_point {
  BrushSavePnt pnt;
  uint8_t contact;   // the bristle touches the paper
  int32_t size;      // 16.16: the dab size for spacing and the well
  int32_t grain;     // 16.16
  int32_t opacity;   // 16.16
  int32_t velocity;  // 16.16 pixels per tick
  uint32_t well;     // the bristle's paint well
};

struct bristle {
  queue links;
  uint8_t run;          // the first dab of the current contact run is laid
  uint8_t carry_valid;  // `carry` holds the distance to the next dab
  float angle;          // place around the rake, 0 <= angle < kRakeFullTurn
  float carry;          // 16.16 pixels still to go to the next dab
  bristle_point cur;
  bristle_point prev;
  uint32_t color;  // the bristle's own paint
};

// The rake of each stroke copy.
struct RakeCopies {
  bristle* bristles[kStrokeCopies] = {};  // kMaxRakeBristles each, allocated once
  queue bristle_ring[kStrokeCopies] = {};
  BrushSavePnt br_last[kStrokeCopies] = {};
  int32_t cur_dir[kStrokeCopies] = {};   // the rake's direction, -kRakeHalfTurn..kRakeHalfTurn
  int32_t last_dir[kStrokeCopies] = {};  // the stroke direction at the last point
};
extern RakeCopies rake_copies;

// Allocates the bristles of every copy once; false when memory runs out (what was allocated
// stays). A rake stroke of a copy without bristles paints nothing.
bool init_bristles();
// The stroke entries of a rake stroke for one copy: the first point spreads the bristles and
// picks their paint, each next point moves, turns and lifts them and lays their dabs.
void new_brush_first_point(int copy, BrushSavePnt* point, StrokeParams& params);
void new_brush_next_point(int copy, BrushSavePnt* point, StrokeParams& params);
// Spreads the copy's bristles evenly around the rake and links them into its ring.
void make_bristles(int copy);
// The first dab of a bristle's contact run, at its current point.
void bristle_first_point(int copy, bristle* b, StrokeParams& params);
// The bristle's dabs along its segment from the previous point to the current one.
void bristle_next_point(int copy, bristle* b, StrokeParams& params);
// Evaluates and lays one dab at a bristle point, taking the brush state's grain and opacity as
// the dab's base values.
void output_bristle_point(int copy, bristle_point* point, StrokeParams& params, int velocity, int dx, int dy);
// Copy 0's bristles and rake direction, for the brush outline.
bristle* GetBristles();
int32_t GetCurrentDirection();
