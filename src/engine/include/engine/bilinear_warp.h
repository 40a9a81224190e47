#pragma once
// The bilinear warp renderer: paints a texture-mapped quadrilateral or triangle into a picture.
// Twisted quadrilaterals are cut into quarters (at most six levels) until each piece is close
// enough to a parallelogram to be drawn as two affine triangles; every triangle is scan
// converted into the picture's tiles through the tile walker, on every wrap-around copy of a
// seamless document, with the undo copies made on the way. The client colours each covered
// pixel from its interpolated texture coordinates.
#include <cstdint>

#include "core/geometry.h"
#include "core/rect.h"

class canvas;
class picture;
class CPicture;
class CMask8;
struct mask_entry;
struct contextinfo;
struct tileinfo;

// The client's pixel procedures: client datum, the destination pixel (or byte), texture
// coordinates u and v, the pixel's picture position, the offset that turns a picture position
// into a document position, the document (null when not needed) and the depth flag.
using WarpWritePixel = void (*)(void* client, uint32_t* pixel, float u, float v, short x, short y, short ox,
                                short oy, picture* document, bool depth);
using WarpWritePixel8 = void (*)(void* client, uint8_t* byte, float u, float v, short x, short y, short ox,
                                 short oy, picture* document, bool depth);

// One quadrilateral in coefficient form: origin P0, edges E1 = P1 - P0 and E3 = P3 - P0, twist
// T = P0 - P1 + P2 - P3 and the twist's length.
struct TBilinearQuad {
  float ox, oy;
  float e1x, e1y;
  float e3x, e3y;
  float tx, ty;
  float twist;
};

// The destination quadrilateral and its texture quadrilateral.
struct TBilinearWarp {
  TBilinearQuad dest;
  TBilinearQuad source;
};

// Three destination vertices and their texture points.
struct TBilinearTriangle {
  CPoint2D dest[3];
  CPoint2D source[3];
};

// One row of a triangle being drawn.
struct TBilinearStripeState {
  int16_t row = 0;
  float left_x = 0, right_x = 0;
  float left_u = 0, right_u = 0;
  float left_v = 0, right_v = 0;
  int16_t ox = 0, oy = 0;
  ::picture* document = nullptr;
};

class CBilinearWarpRenderer {
 public:
  ::picture* picture = nullptr;
  ::canvas* canvas = nullptr;
  mask_entry* mask = nullptr;
  CPicture* low_picture = nullptr;
  bool alpha_only = false;
  CMask8* low_mask = nullptr;
  int32_t origin_h = 0, origin_v = 0;
  CRect bounds{0, 0, 0, 0};
  float tolerance = 0.0f;
  int16_t depth_level = 0;
  WarpWritePixel write_pixel = nullptr;
  WarpWritePixel8 write_pixel8 = nullptr;
  void* client = nullptr;

  CBilinearWarpRenderer();

  void SetContext(::picture* target, ::canvas* document, mask_entry* drawing_mask, float max_twist);
  void SetPixelProc(void* datum, WarpWritePixel pixel_proc, WarpWritePixel8 byte_proc);
  void SetLowLevelContext(CPicture* view, bool top_byte_only);
  void SetLowLevelContext(CMask8* view);

  // Corners 0 to 3 match the unit square's (0, 0), (1, 0), (1, 1), (0, 1).
  void Render(CPoint2D* destination_quad, CPoint2D* source_quad, CRect& changed, bool depth);
  void RenderTriangle(const CPoint2D& d0, const CPoint2D& d1, const CPoint2D& d2, const CPoint2D& s0,
                      const CPoint2D& s1, const CPoint2D& s2, CRect& changed, bool depth);

  // The steps, in the order they run.
  void OutputWarp(TBilinearWarp* warp, CRect& changed, bool depth);
  void PictureRasterizeTriangle(TBilinearTriangle* triangle, CRect& changed, bool depth);
  static void RasterizeTriangleTileProc(contextinfo* context, tileinfo* tile);
  void RasterizeTriangle(TBilinearTriangle* triangle, short ox, short oy, ::picture* document, bool depth);
  void StripeBilinear(TBilinearTriangle* triangle, TBilinearStripeState* stripe, bool depth);
};

// The largest number of times a twisted piece is cut into quarters.
inline constexpr int kBilinearMaxLevels = 6;
