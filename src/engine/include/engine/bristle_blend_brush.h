#pragma once
// CBristleBlendBrush: the bristle brush whose bristles carry wet paint. Each bristle holds its
// own colour and load; along the stroke it deposits, picks up the colour it passes over, mixes,
// runs dry, and is pushed about by jitter and a smooth noise field that makes bristles clump.
// Long segments are cut into steps of half a radius. A step is painted in the bristle brush's
// phases: motion, colour mixing and every random draw on the calling thread; the lines shared
// among threads by bands of rows; then the pick-up from the canvas, shared among threads (each
// bristle reads the canvas and writes only its own record).
#include <cstdint>
#include <vector>

#include "core/random.h"
#include "engine/bristle_brush.h"

class CBristleBlendBrush : public CBristleBrush, public IRandomInitializer {
 public:
  double stepSpacing = 0.5;  // longest segment painted in one step, in brush radii
  int noiseSeed = 0;         // offset of every noise lattice coordinate; grows per stroke

  // The oil-stroke parameters, taken from the brush definition at every stroke start.
  bool dirtyMode = false;
  float initialLoad = 0, viscosityRate = 0, blendAmount = 0, wetnessRate = 0, trailOffRate = 0;

  // Null when the bristle pattern cannot be read.
  static CBrush* Create(CBrushType type, CBrushGlobals* globals);

  void Reset(int seed) override { noiseSeed = seed; }
  void DoSetUp() override;
  void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
  void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                      CRect& dirty) override;
  void EndStroke(CRect& dirty) override;

  // Packed pixel under a point (16.16), its top byte the coverage of paint (255 full, 0 none).
  CPixel SampleCanvasPaint(const BrushSavePnt* point, bool fromClone, int maskWidth, int maskHeight);
  // Paints a segment of the given length in truncate(length / (radius x stepSpacing) + 0.5) + 1
  // steps, adding each step's rectangle to dirty; nothing when the count overflows.
  void PaintSegment(BrushTrackingState* previous, BrushTrackingState* current, double length, BlendMode mode,
                    CRect& dirty);
  // Every member of the state and its point blended by t; out must own a point.
  static void InterpolateBrushTrackingState(const BrushTrackingState* from, const BrushTrackingState* to,
                                            BrushTrackingState* out, double t);
  // The paint colour of the bristle nearest to a footprint point (0 to 1 across and along).
  CPixel GetBrushColor(double x, double y) const;
  // Smooth noise in [0, 1] at a footprint point (z is not used).
  double GetClumpNoise(double x, double y, double z) const;
  // The flow noise of the clump field at 16.16 lattice coordinates, 0 to 65535.
  static uint32_t FlowNoise(int32_t x, int32_t y);

 protected:
  using CBristleBrush::CBristleBrush;

 private:
  std::vector<float> pickup_random_;  // one draw per bristle for the pick-up phase
  int mask_width_ = 0, mask_height_ = 0;

  bool complete() const { return fSpeckle.points && fSpeckle.bristles && fSpeckle.vectors; }
  void take_oil_parameters();
  void measure_mask();
  BrushSavePnt bristle_point(const BrushTrackingState* current, float x, float y) const;
  void move_and_mix(BrushTrackingState* previous, BrushTrackingState* current);
  void clump(TBristlePoint& b, const BrushTrackingState* current, float radius) const;
  void probe_depth();
  void pick_up(BrushTrackingState* current);
  void paint_step(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode, CRect& dirty);
  int nearest_bristle(double u, double v) const;
};

// Registers the bristle-blend brush for its two brush-object types.
void RegisterBristleBlendBrushes();
