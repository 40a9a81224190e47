#pragma once
// The stroke pipeline: stroke points from the host's stroke driver become dabs. Every point is
// painted once per mirrored copy; classic dabs are spaced along the path by a distance that
// follows the dab size and orientation, the stylus values are interpolated between samples,
// and each dab is picked from the pen set and laid through the store procedure of the method.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"
#include "engine/brush_definition.h"
#include "engine/brush_records.h"
#include "engine/pen_set.h"

class picture;
// The image hose's nozzle parameters and one item's values (engine/image_hose.h).
struct StructuredCloneParams;
struct ih_data;

// Per-copy state of the pipeline.
extern BrushSavePnt lastpoint[kStrokeCopies];
extern int32_t last_v[kStrokeCopies];
extern int32_t phase[kStrokeCopies];
extern bool phase_init[kStrokeCopies];
extern int32_t total_dist[kStrokeCopies];
extern float stroke_resat[kStrokeCopies];
extern float stroke_direction;
extern int32_t stroke_pressure;
extern int32_t backwards[4];

// Mirror lines: at most this many, painted in 2 n copies.
inline constexpr int kMaxMirrorLines = 12;

// The tilt smoother of one copy: the mean of the last 25 values once 25 are held.
class PointSmoother {
 public:
  static constexpr int kValues = 25;
  virtual ~PointSmoother() = default;
  double GetSmoothPointParam(double v);
  void Clear() { count_ = 0; }

 private:
  double values_[kValues] = {};
  int32_t count_ = 0;
};
extern PointSmoother thePointSmoother[kStrokeCopies];

// Stroke entries of the host's stroke driver. n is the number of mirror lines (0 to 12); a
// count above 12 paints nothing.
void BrushEngine_brush_first_point(BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle,
                                   bool flag, int n, double* angles, double base, double* centre);
void BrushEngine_brush_next_point(BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle,
                                  bool flag, int n, double* angles, double base, double* centre);
void BrushEngine_brush_draw_end(int n);
void brush_first_point(int copy, BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag);
void brush_next_point(int copy, BrushSavePnt* point, StrokeParams& params, StructuredCloneParams& nozzle, bool flag);
// Reflects a 16.16 document position, bearing and rotation across the line at `angle` (radians)
// through centre (document pixels).
void mirror_point(int* position, int& bearing, int& rotation, StrokeParams& params, double angle, double* centre);

// For the digital-wet methods (41 to 45, not image hose): gives the picture a digital-wet record
// when it has none, and its wet database (the marker's for 44 and 45) when that is missing.
void give_picture_digital_wet(picture* pic);

// The ranks, angle and scale of an image-hose item; false when the item is not laid.
bool compute_image_hose_animators(BrushTrackingState* state, ih_data* item);

// Dab output.
aa_pen* evaluate_pen(int copy, BrushTrackingState* state);
void output_point(int copy, BrushTrackingState* state, StrokeParams& params, StructuredCloneParams& nozzle);
// One dab outside a stroke at a 16.16 position, its size, angle, grain and opacity given as
// 16.16 fractions instead of expressions; `changed` receives the area laid (the empty rectangle
// at the pixel when nothing was laid).
void dab_of_paint(int* position, Rect* changed, int size, int angle, int grain, int opacity, int rank1, int rank2,
                  int rank3, bool keep_angle, StructuredCloneParams& nozzle);
// Union of every prebuilt dab's rectangle about its centre; (0, 0, bottom, right) without dabs.
void dab_max_rect(Rect* rect, short right, short bottom);
// Stores a dab at a pixel and its wrap-around aliases, reporting each changed rectangle.
void store_with_wrap(pen_header** dab, int* position, Point pixel, short count);
// The sub-pixel choice for a 16.16 position (rake bristles): the pixel and the prebuilt dab of
// the set for its fraction; without a set the integer pixel and no dab.
void aa_brush_coerce(int* position, aa_pen* pen, Point* pixel, pen_header*** dab);
// Dries the marker of a digital-wet picture after a marker stroke (methods 44 and 45).
void EndStroke();

// The watercolour media's wet area: a lone dab of a wet brush (its "wet" flag, or a watercolour
// dab type) on a watercolour layer grows the layer's wet rectangle through this door (default:
// none, the area is only given back to the caller).
using WetAreaUniter = void (*)(picture* layer, const Rect& dab);
void SetWetAreaUniter(WetAreaUniter unite);

// Plug-in stroke procedures; null unless a plug-in installed them.
using FirstPointProc = void (*)(picture* pic, BrushTrackingState* state);
using NextPointProc = void (*)(BrushTrackingState* state);
using EndStrokeProc = void (*)();
extern FirstPointProc firstpointproc;
extern NextPointProc nextpointproc;
extern EndStrokeProc endproc;
// Rake strokes: the bristle code takes the points of each copy; until it installs its
// procedures a rake stroke keeps its points and paints nothing.
using RakePointProc = void (*)(int copy, BrushSavePnt* point, StrokeParams& params);
extern RakePointProc rake_first_point;
extern RakePointProc rake_next_point;
// Deformable bitmap brushes: a classic dab bent by the deformable media along each stroke copy.
// The media module fills the door; until then no deformable brush is made and classic dabs
// paint as they are.
struct DeformableBrushDoor {
  // A new deformable brush for a stroke copy, its media set up from the definition ("dab-type",
  // "oil-profile" and the "dm-" values), or null.
  void* (*create)(int copy, const BrushDefinition& definition);
  // The brush follows the point, which it may move to the bent tip; `first` at the stroke's
  // first point.
  void (*update)(void* brush, BrushSavePnt& point, bool first);
  // Ends the media's stroke and deletes the brush.
  void (*terminate)(void* brush);
};
void SetDeformableBrushDoor(const DeformableBrushDoor& door);
extern void* pDeformableBitmapBrush[kStrokeCopies];
// No plug-in stroke procedure, a classic dab and the deformable option in force.
bool UseDeformableBitmapBrush();
void InitializeDeformableBitmapBrush(int copy, BrushSavePnt* point);
void UpdateDeformableBitmapBrush(int copy, BrushSavePnt* point);
void TerminateDeformableBitmapBrush(int copy);
// The brush controls' stroke preview: set around a preview stroke, read by the media.
void BrushEngineSetDoingStrokePreview(bool previewing);
bool GetDoingStrokePreview();

// Brush objects (dab types painted by objects rather than prebuilt dabs): the copy's last point
// and tracking state handed to its object, and the last point it painted to.
extern BrushSavePnt last_bsp[kStrokeCopies];
extern BrushTrackingState last_bts[kStrokeCopies];
extern BrushSavePnt g_pLastBrushPoint[kStrokeCopies];
// The location-modify procedure in force (position jitter), or none.
using LocationModifyProc = void (*)(int* position, BrushTrackingState* state);
extern LocationModifyProc locmodifyproc;
