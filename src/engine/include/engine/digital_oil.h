#pragma once
// The digital oil tool (dab type 26, brush-object type 21). It sweeps the brush across the
// canvas as a chain of quadrilaterals instead of stamping dabs: each dab position lays a leading
// edge across the direction of travel, one brush width long, and the area between the previous
// edge and the new one is painted as one quad. Across the brush it carries a row of paint wells
// (colour, amount of paint, impasto depth) that are loaded at the start of a stroke, pick up
// paint under each new edge and can be exchanged with the colour mixer pad.
//
// The stroke flow lives in digital_oil_tool.cpp (smoothing, spacing, turns, the first, last and
// lone dabs), loading and well filtering in digital_oil_wells.cpp.
#include <cstdint>

#include "core/random.h"
#include "core/rect.h"
#include "engine/bitmap_brush.h"
#include "engine/oil_point.h"
#include "engine/rendered_quad.h"

class IPictureDatabase;
inline constexpr CBrushType kDigitalOilBrushType = 21;
inline constexpr int kOilMaxWells = 1650;
inline constexpr int kOilMixerWells = 100;

class CDigitalOilTool : public CBitmapBrush, public IRandomInitializer {
 public:
  int32_t mWellCount = kOilMixerWells;
  float mWellCountF = kOilMixerWells;
  uint32_t mColorWell[kOilMaxWells] = {};
  uint32_t mAmountWell[kOilMaxWells] = {};
  uint32_t mDepthWell[kOilMaxWells] = {};
  uint32_t mLoadedColorWell[kOilMaxWells] = {};
  uint32_t mLoadedAmountWell[kOilMaxWells] = {};
  uint32_t mLoadedDepthWell[kOilMaxWells] = {};
  uint32_t mDirtyColorWell[kOilMaxWells] = {};
  uint32_t mMixerWells[kOilMixerWells] = {};
  float mBristleProfile[kOilMaxWells] = {};
  float mPickupProfile[kOilMaxWells] = {};
  float mNoisyBristleProfile[kOilMaxWells] = {};
  float mEdgeFadeProfile[kOilMaxWells] = {};
  float mClumpiness = 0.25f;
  // Which step paints the current quad.
  enum DabPhase : int32_t { kDabDown = 0, kFirstDab = 1, kDab = 2, kTurnDab = 3, kLastDab = 4 };
  int32_t mDabPhase = kDabDown;
  bool mDabReversal = false;  // the wells are read in reverse order across the brush
  CRandom mRandom;
  int32_t mNoiseOffset = 0;
  float mToolSize = 25.0f;
  float mToolRadius = 12.5f;
  float mQuadEdgeLength = 0;
  float mTrailOffLength = 10000.0f;
  float mWellsPerPixel = 0;
  bool mCheckRenderedQuads = false;
  CColorMixTabletPoint mLastDabPoint, mPrevDabPoint, mLeftEdgePoint, mRightEdgePoint;
  CColorMixTabletPoint mPrevDirection, mDirection, mBristleDirection, mFirstPoint, mLatestPoint;
  CRenderedQuad mRenderedQuad;  // the quad being painted
  CQuadArray mQuadArray;        // the stroke's recent quads
  CColorMixTabletPoint mSplinePoints[4];  // smoothing history, newest first
  bool mFirstDabPending = false;
  bool mSplineSeeded = false;
  int32_t mDabCount = 0;
  int32_t mMinDabSpacing = 6;
  int32_t mPaintLoad = 35000;
  int32_t mWetnessAmount = 25000;
  float mPaintLoadF = 35000.0f;
  float mWetness = 0.25f;
  float mGrainThreshold = 0;
  float mGrainInverse = 0;
  float mGrainFraction = 0.5f;
  float mViscosity = 200.0f;
  float mTrailOff = 1.0f;
  float mBlend = 2.5f;
  float mBristling = 1.0f;
  float mPressureFraction = 1.0f;
  float mDepthFraction = 1.0f;
  float mDepthScale = 0;
  float mDepthScaleInverse = 0;
  float mOpacityFraction = 0;
  float mBristleAngle = 0;
  bool mDirtyMode = false;
  bool mHasDirtyWell = false;
  uint8_t mAlphaTable[256][256];

  CDigitalOilTool(CBrushType type, CBrushGlobals* globals);
  ~CDigitalOilTool() override = default;
  CDigitalOilTool(const CDigitalOilTool&) = delete;
  CDigitalOilTool& operator=(const CDigitalOilTool&) = delete;
  // A new tool for type 21; null for any other type.
  static CBrush* Create(CBrushType type, CBrushGlobals* globals);

  void SetUpStroke(picture* target, canvas* c, mask_entry* entry) override;
  void EndStroke(CRect& rect) override;
  CPixel GetColor() override;
  void SetColor(CPixel) override {}
  void DoSetUp() override;
  void ComputeBristles(BrushTrackingState* previous, BrushTrackingState* current, bool flip) override;
  void PaintFirstPoint(BrushTrackingState* previous, BrushTrackingState* current) override;
  void PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current, BlendMode mode,
                      CRect& rect) override;
  void Reset(int seed) override;

  // Parameters, profiles and wells.
  void SetupOilParams();
  void SetupToolProfiles();
  float AddNoiseToProfile(int i);
  void LoadBrush(const CColorMixTabletPoint* cloneAt);
  bool CloneSampleAroundPoint(const CColorMixTabletPoint& point, float radius);
  void SetupGrain();
  void SetupImpasto();
  void UpsampleWellsFromMixer();
  void DownsampleWellsForMixer();
  void FilterWells();
  void InitAlphaTable();
  static float GetTiltFactor(float tilt);

  // The stroke flow.
  void SimulateMouseMove(const CColorMixTabletPoint& q);
  void DoDabDown(const CColorMixTabletPoint& p, CRect& rect);
  void DoNextDabs(const CColorMixTabletPoint& p, CRect& rect);
  void DoDab(const CColorMixTabletPoint& p, CRect& rect);
  void DoLastDab(const CColorMixTabletPoint& p, CRect& rect);
  bool DoFirstDab(const CColorMixTabletPoint& first, const CColorMixTabletPoint& p, CRect& rect);
  void DoLinetoDab(const CColorMixTabletPoint& first, const CColorMixTabletPoint& p, CRect& rect);
  // Picks paint up along an edge: canvas colour into the colour well, the amount towards the
  // canvas's wet paint, the canvas height into the depth well.
  void SampleCanvasPaint(const CColorMixTabletPoint& from, const CColorMixTabletPoint& to);
  // Paints the quad from the previous edge to the new edge (left, right), repaired where it
  // would fold over the previous edge or lengthen too fast; the edge used becomes the previous
  // one, the quad joins the recent ones, and rect takes the area that may have changed.
  void DoQuad(const CColorMixTabletPoint& left, const CColorMixTabletPoint& right, CRect& rect);
  // Shortens and places a new edge that is noticeably longer than the previous one and paints
  // the quad; false, changing nothing, otherwise.
  bool DrawSquishedQuad(CColorMixTabletPoint& left, CColorMixTabletPoint& right);
  // Culls one quad (previous edge P1-P2, new edge P3-P4) against the picture and paints it.
  void DrawQuad(const CColorMixTabletPoint& P1, const CColorMixTabletPoint& P2, const CColorMixTabletPoint& P3,
                const CColorMixTabletPoint& P4);
  // Walks the quad's rows (in parallel when `parallel`), handing each covered pixel to
  // ApplyPaint; the corners' y sorted and their extreme x are given.
  void TraverseQuad(const CColorMixTabletPoint& P1, const CColorMixTabletPoint& P2, const CColorMixTabletPoint& P3,
                    const CColorMixTabletPoint& P4, float ySecond, float yThird, int columns, int rows,
                    int maskColumns, int maskRows, float yMin, float yMax, float xMin, float xMax, bool parallel);
  // Has the host copy the tiles under a pixel rectangle for undo before they change.
  void TouchTilesForUndo(short left, short right, short top, short bottom);
  // The paint model's step for one pixel of a quad; true when the brush core covers it.
  bool ApplyPaint(uint32_t* pixel, uint32_t* depthWord, uint32_t maskCover, uint32_t grainByte,
                  const CColorMixTabletPoint& at, float quadCoverage, int px, int py, bool capDepth);
  // Blends a colour (channels 0 to 255) into a pixel word by alpha 0 to 255; on a layer the top
  // byte is the transparency and is blended too.
  static void DoAlphaBlend(float alpha, float r, float g, float b, uint32_t* pixel, bool layer);
  // Quads handed to the painting, counted for the stroke (for tests and statistics).
  int32_t mQuadsDrawn = 0;

 private:
  void advance_noise(float base, float per_pixel, float distance);
  // The deposit's steps after the wells are averaged: the dab phase's shaping, trail-off,
  // selection and grain, the colour blend and the impasto height.
  bool PaintShaped(uint32_t* pixel, uint32_t* depthWord, uint32_t maskCover, uint32_t grainByte, float u, float v,
                   float lo, float hi, float P, float E, const float* rgb, float paint, float wellDepth, float amt0,
                   int px, int py, bool capDepth, bool transparent);
  void pickup_positions(int from, int to, uint32_t sample, uint32_t cover, int32_t h, int32_t ht, float r, bool clone,
                        float frequency);
  bool pickup_sample(int x, int y, bool clone, int maskColumns, int maskRows, uint32_t& sample, uint32_t& cover);
  bool angle_driven() const;
};

// The mask database of a channel or layer-mask target (types 2 to 4), or null.
IPictureDatabase* oil_mask_database(const mask_entry* m);

// Blends colour s with coverage byte ks (its top byte) into a well entry o with coverage byte ko,
// so that coverage adds up like paint over paint.
uint32_t oil_coverage_over(uint32_t s, uint32_t o);

// Registers the oil tool with the brush-object registry.
void RegisterDigitalOilTool();
