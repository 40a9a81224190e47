#pragma once
// A stroke drawn as a ribbon of texture-mapped quadrilaterals. Each segment between two stroke
// points is two quadrilaterals, the left and right halves of the ribbon, whose texture runs
// along the stroke (u) and across it (v: 0 on the left edge, 0.5 on the spine, 1 on the right
// edge). The outer side of a turn is filled with a circular fan, the inner side meets in a
// mitred corner. Drawing lags one segment behind, since a segment's end depends on the turn to
// the next one. The pixel procedures turn (u, v) into a colour (the end colours, the gradient,
// or the clone source as a texture), an amount (the cross-section profile times the opacity),
// and lay the paint.
#include <cstdint>

#include "core/geometry.h"
#include "core/pixel_view.h"
#include "core/rect.h"

class canvas;
class picture;
class CBilinearWarpRenderer;
struct mask_entry;

// The drawing state of a stroke, from the pending flag to the mip levels, in this order.
#define MAPPED_STROKE_STATE(X)                                                                         \
  X(bool, first_segment) X(CPoint2D, p0) X(float, radius0) X(float, opacity0) X(CPixel, color0)       \
  X(float, texture0) X(CPoint2D, p1) X(float, radius1) X(float, opacity1) X(CPixel, color1)           \
  X(float, texture1) X(CPoint2D, direction) X(float, length) X(float, join_angle)                     \
  X(CPoint2D, left_bisector) X(CPoint2D, left_normal) X(CPoint2D, left_corner)                        \
  X(CPoint2D, right_bisector) X(CPoint2D, right_normal) X(CPoint2D, right_corner) X(bool, left_round) \
  X(bool, right_round) X(float, mip_start) X(float, mip_end)

#define MAPPED_STROKE_FIELD(type, name) type name{};

struct TMappedStrokeState {
  MAPPED_STROKE_STATE(MAPPED_STROKE_FIELD)
};

// The values of "brush-source".
enum MappedStrokeSource : int16_t {
  kSourceColor = 0,
  kSourceGradient = 1,
  kSourceGradientRepeat = 2,
  kSourcePattern = 3,
  kSourcePatternWithMask = 4,
  kSourcePatternOpacity = 5,
};

class CMappedStroke {
 public:
  CPixel color = 0;  // given at creation; not used for drawing
  float tolerance = 0.1f;
  CBilinearWarpRenderer* renderer = nullptr;
  MAPPED_STROKE_STATE(MAPPED_STROKE_FIELD)

  // Null when the stroke or its renderer cannot be made.
  static CMappedStroke* Create(picture* target, canvas* document, mask_entry* drawing_mask, CPixel colour);
  CMappedStroke(picture* target, canvas* document, mask_entry* drawing_mask, CPixel colour);
  ~CMappedStroke();
  CMappedStroke(const CMappedStroke&) = delete;
  CMappedStroke& operator=(const CMappedStroke&) = delete;

  // Adds the segment p0 -> p1 (half-widths, opacities 0 to 1 and colours at its ends) and draws
  // the pending one; changed receives what this call painted.
  void RenderLine(const CPoint2D& p0, const CPoint2D& p1, float w0, float w1, float a0, float a1, const CPixel& c0,
                  const CPixel& c1, CRect& changed, bool depth);
  // Draws the pending segment with a flat end and ends the ribbon.
  void RenderLineEnd(CRect& changed, bool depth);
  // A fan of the circle about centre from start through angle radians (clockwise as the
  // picture is seen: the sense of growing angle); bounds takes in every rim point and the centre.
  void RenderCircularSection(const CPoint2D& centre, const CPoint2D& centre_texture, float radius,
                             const CPoint2D& start, const CPoint2D& start_texture, const CPoint2D& end,
                             const CPoint2D& end_texture, float angle, bool clockwise, CBounds2D& bounds,
                             CRect& changed, bool depth);
  void ComputeMipLevels(CPoint2D* quad, CPoint2D* texture_quad);
  void SaveState(TMappedStrokeState& state);
  void RestoreState(TMappedStrokeState& state);

  // The renderer's pixel procedures.
  static void WritePixel(void* stroke, unsigned* pixel, float u, float v, short x, short y, short ox, short oy,
                         picture* document, bool depth);
  static void WritePixel8(void* stroke, unsigned char* byte, float u, float v, short x, short y, short ox, short oy,
                          picture* document, bool depth);

 private:
  struct Joint;
  void DrawPending(const Joint& end, bool flat_end, CRect& changed, bool depth);
  void DrawSide(int side, const Joint& end, bool flat_end, CRect& changed, bool depth);
};
