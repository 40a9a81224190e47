#pragma once
// CBristleBrush: the brush object of the bristle dab types (camel hair, flat, and their
// liquid-ink and watercolour forms). A circular bundle of bristles laid out from the program's
// point-set pattern; at every stroke point each bristle moves with the brush and draws one
// anti-aliased segment from where it was to where it is, with its own colour, paint load and
// paint well.
//
// A step is painted in phases so that any number of threads lays exactly the same pixels:
// bristle motion and every random draw on the calling thread; pick-up sampling of the picture
// as it was before the step, shared among threads (reads only); the colour wells on the calling
// thread; then compositing shared among threads by bands of rows, each band drawing every
// bristle that crosses it in bristle order, so no two threads write the same pixel.
#include <cstdint>
#include <vector>

#include "engine/aa_line.h"
#include "engine/bristle_set.h"
#include "engine/brush_object.h"

class liquid_ink_layer;

// The liquid-ink renderer as the liquid-ink bristle types reach it; installed by the liquid-ink
// code. Without it those types draw nothing.
struct LiquidInkBristleDoor {
  void (*pretouch)(liquid_ink_layer* layer, TSpeckleDef set, float radius) = nullptr;
  void (*render_vector)(liquid_ink_layer* layer, TVectorizationState* state, BrushTrackingState* current,
                        TBristlePoint* bristle, float opacity0, float opacity1, float feature_size, CPixel colour,
                        CRect& changed) = nullptr;
};
void SetLiquidInkBristleDoor(const LiquidInkBristleDoor& door);

// Where the bristle pattern's bytes come from (the point-set resource by default); tests swap
// in damaged or empty patterns. Null puts the default back.
using BristlePatternSource = std::vector<unsigned char> (*)();
void SetBristlePatternSource(BristlePatternSource source);

class CBristleBrush : public CBrush {
 public:
  TSpeckleDef fSpeckle;
  int32_t fThreadCount;
  // The largest team any point of the current stroke shared its segments among.
  int32_t fWidestTeam = 1;
  CAntiAliasedLine** fLines = nullptr;  // one per thread number, between SetUpStroke and EndStroke
  CRect** fUpdateRects = nullptr;
  liquid_ink_layer* fLiquidInk = nullptr;

  // Null when the pattern cannot be read (missing, empty, damaged or out of memory).
  static CBristleBrush* Create(CBrushType type, CBrushGlobals* globals);
  ~CBristleBrush() override;

  bool Init();
  void SetUp() override;
  void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
  float SetUpFeature(float reference_radius, float radius) override;
  void PaintVector(BrushTrackingState* previous, BrushTrackingState* current, bool first, BlendMode mode,
                   bool flip) override;
  void EndStroke(CRect& changed) override;
  CPixel GetColor() override;
  void SetColor(CPixel color) override;
  void DoSetUp() override;
  void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current, bool flip) override;
  void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
  void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                      CRect& changed) override;

  CAntiAliasedLine* GetLine();
  CRect* GetUpdateRect();

  bool is_flat() const { return type == 1 || type == 10 || type == 15 || type == 20; }
  bool is_liquid_ink() const { return type >= 9 && type <= 12; }
  bool is_spray() const { return type == 7 || type == 12 || type == 17; }

 protected:
  CBristleBrush(CBrushType t, CBrushGlobals* g);

  // What one bristle carries from the sampling phase to the compositing phase.
  struct Step {
    float opacity0, opacity1;
    CPixel color0, color1, pickup;
    uint32_t depth0, depth1;
    CRect rect;  // the segment's rectangle, grown for the joint adjustment
  };
  std::vector<Step> steps_;

  int threads_for_step() const;
  // The team for this point's shared phases: 1 when the segments are too small to share.
  int threads_for_segments() const;
  // Pixels of segment rectangles that keep one thread busy for well over a millisecond.
  static constexpr double kCoveredPerThread = 65536.0;
  void move_bristles(BrushTrackingState* previous, BrushTrackingState* current);
  // The shared phases are orphaned work-sharing loops: inside the step's parallel region they are
  // shared among its threads, outside it they run on the calling thread.
  void measure_segments();
  void unite_segments();
  void sample_bristles(BrushTrackingState* current);
  void mix_wells(BrushTrackingState* current);
  int plan_bands();
  void composite_bands(BlendMode mode, int bands);
  void finish_segments(bool joints);
  CRect band_area_;

 private:
  void free_bristles();
  void destroy_lines();
  void paint_liquid_ink(BrushTrackingState* current);
};

// Registers the bristle brush for its six brush-object types.
void RegisterBristleBrushes();
