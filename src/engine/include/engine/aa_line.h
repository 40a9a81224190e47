#pragma once
// CAntiAliasedLine: thin anti-aliased segments drawn straight into the tiles of a picture, the
// drawing primitive of the brush objects that are not dab based (bristles, particles, spatter
// streaks). Each end carries a position, an opacity and a colour (or an impasto depth value);
// opacity and colour are interpolated along the segment, which is one pixel thick across its
// major axis. In blend mode 0 the renderer paints nothing and instead returns the
// coverage-weighted average of what lies under the segment.
//
// PictureLineTo walks the tiles under the segment (tile_walker.h) through LineToTileProc, or
// through LineToPreloadedTileProc when the caller preloaded the tiles with PreloadTiles so that
// several threads can draw at once, each through its own line object. A tile procedure clips
// the segment to its tile with a two-pixel margin and hands it to HorizInner or VertInner.
#include <cstdint>

#include "core/pixel_view.h"
#include "core/rect.h"
#include "engine/bristle_set.h"
#include "engine/brush_object.h"
#include "engine/tile_walker.h"

class CMask8;
class picture;
class canvas;
struct mask_entry;

// Colour and opacity profile along a segment: called per column (row) with the position along
// the segment in 16.16 (0 at the start, 65,536 at the end); overwrites colour and the 16.16
// opacity.
using LineColorProc = void (*)(void* data, int position, CPixel& colour, int& opacity, bool depth);

class CAntiAliasedLine;

// What PictureLineTo hands to the tile procedures.
struct LineSegmentRec {
  CAntiAliasedLine* line;
  float x1, y1, opacity1;
  CPixel color1;
  float x2, y2, opacity2;
  CPixel color2;
  uint8_t mode;
};

// Walk kinds of the line (the walker's context types).
enum : short { kLineColor = 0, kLineWatercolor = 1, kLineMask = 2, kLineDepth = 4 };

class CAntiAliasedLine {
 public:
  CPixel* fSampleOut = nullptr;  // where a sampling call stores its average
  CRect fTileClip{0, 0, 0, 0};   // drawable part of the current tile, tile coordinates
  CRect fBounds{0, 0, 0, 0};     // the picture rectangle
  CPicture* fPixels = nullptr;   // current tile's 32-bit words (colour, depth or dye)
  CPicture* fWater = nullptr;    // current water tile of a watercolour layer
  bool fTopByteOnly = false;     // only the top byte of each word is written
  CMask8* fMask8 = nullptr;      // current tile of an 8-bit mask
  picture* fPicture = nullptr;
  canvas* fCanvas = nullptr;
  mask_entry* fMaskEntry = nullptr;
  void* fColorProcData = nullptr;
  LineColorProc fColorProc = nullptr;
  float fSumRed = 0, fSumGreen = 0, fSumBlue = 0, fSumWeight = 0, fSumDepth = 0, fSumMask = 0;
  const float* fPrevSegment = nullptr;  // previous segment of this line: x0, y0, x1, y1
  Rect fPreloadRect{0, 0, 0, 0};
  contextinfo fPreloadContext;
  // Rows (picture coordinates, bottom exclusive) outside of which nothing is written or
  // sampled. Callers that split one step's segments among threads by bands of rows set it, so
  // that no two threads touch the same pixels; by default it is unlimited.
  int fBandTop = INT32_MIN;
  int fBandBottom = INT32_MAX;

  CAntiAliasedLine();

  // Draws (mode not 0) or samples (mode 0) the segment; false only for a sampling call that
  // found nothing, which leaves *fSampleOut alone. `changed` receives the touched rectangle.
  bool PictureLineTo(float x1, float y1, float opacity1, CPixel color1, float x2, float y2, float opacity2,
                     CPixel color2, CRect& changed, BlendMode mode, bool doDepth, bool preloaded, bool jitter);
  // The pixel rectangle the segment can touch, clipped to fBounds, or a nullified rectangle.
  void LineToRect(float x1, float y1, float x2, float y2, CRect& outRect);
  // Loads, saves for undo and holds every tile under the bristles' segments (previous to
  // current position), or under `area`, until UnlockTiles.
  void PreloadTiles(TSpeckleDef speckle, bool doDepth);
  void PreloadTiles(CRect area, bool doDepth);
  void UnlockTiles();

  static void LineToTileProc(contextinfo* context, tileinfo* tile);
  static void LineToPreloadedTileProc(contextinfo* context, tileinfo* tile);

  // Clips against fTileClip grown by two pixels; false when nothing is left.
  bool Clip(float& x1, float& y1, float& opacity1, float& t1, CPixel& color1, float& x2, float& y2, float& opacity2,
            float& t2, CPixel& color2, bool doDepth);
  // Clips and composites on the current views, without a tile walk.
  void LineTo(float x1, float y1, float opacity1, CPixel color1, float x2, float y2, float opacity2, CPixel color2,
              CRect& changed, BlendMode mode, int16_t xoff, int16_t yoff, picture* canvas, bool doDepth);

  // The span compositors: x1 < x2 (y1 < y2) with the major axis horizontal (vertical).
  void HorizInner(float x1, float y1, float opacity1, float t1, CPixel color1, float x2, float y2, float opacity2,
                  float t2, CPixel color2, CRect& changed, BlendMode mode, int16_t xoff, int16_t yoff,
                  picture* canvas, bool doDepth);
  void VertInner(float x1, float y1, float opacity1, float t1, CPixel color1, float x2, float y2, float opacity2,
                 float t2, CPixel color2, CRect& changed, BlendMode mode, int16_t xoff, int16_t yoff,
                 picture* canvas, bool doDepth);

  void SumColor(CPixel pixel, int coverage, int x, int y, bool doDepth);
  void SumColor8(uint8_t value, int coverage);
  static void selection_multiply(picture* canvas, int16_t x, int16_t y, int& weight);
  static uint32_t WCDyeAdd(uint32_t colour, uint32_t dye, int weight);
  static uint32_t WCWaterAdd(uint32_t water, int weight);
  static int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

 private:
  struct Span;
  void composite_span(const Span& s);
  void write_pixel(int major, int minor, bool horizontal, int f, CPixel colour, BlendMode mode, int16_t xoff,
                   int16_t yoff, picture* canvas, bool doDepth);
  short walk_kind(bool doDepth) const;
  bool preloaded_ = false;
  int band_offset_ = 0;  // picture row of the views' row 0 (the tile's top while a tile is drawn)
  friend struct LineTileAccess;
};

// 16.16 from a float: truncated toward zero, saturating at the ends of the 32-bit range.
int32_t line_fixed(double v);
