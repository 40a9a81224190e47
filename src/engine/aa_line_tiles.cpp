// The line renderer's tile procedures: views of the tile for the kind of raster drawn, the undo
// copies (plain walk only), the conversion to tile coordinates, the clip with a two-pixel
// margin and the dispatch to the span compositor. The margin puts every clipped end outside
// the drawable area, so the end treatment of the compositor applies only at real ends.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/mask8.h"
#include "document/items.h"
#include "document/undo_entry.h"
#include "engine/aa_line.h"
#include "engine/host_tables.h"
#include "raster/picture_database.h"
#include "raster/tile.h"
#include "tile_access.h"

using tile_access::tile_bucket;

// Shared body of both tile procedures once the tile is ready for writing.
struct LineTileAccess {
  static void draw(contextinfo* c, tileinfo* t) {
    auto* seg = static_cast<LineSegmentRec*>(c->data);
    CAntiAliasedLine& line = *seg->line;
    const bool channel = c->type == kLineMask && c->state && c->state->mask_param == 1;
    const bool doDepth = c->flag != 0;
    ITile* tile = nullptr;
    ITile* water = nullptr;
    switch (c->type) {
      case kLineDepth: tile = t->tiles[2]; break;
      case kLineWatercolor:
        tile = t->tiles[2];
        water = t->tiles[1];
        if (!water) return;
        break;
      default: tile = t->tiles[0]; break;
    }
    if (!tile) return;
    const int width = channel ? t->width : kTileSide;
    const int height = channel ? std::abs(t->height) : kTileSide;
    TKVPixelBucket main_bucket = tile_bucket(tile->data, width, height, channel ? 1 : 4);
    TKVPixelBucket water_bucket = tile_bucket(water ? water->data : nullptr, kTileSide, kTileSide, 4);
    CPicture pixels(&main_bucket), water_view(&water_bucket);
    CMask8 mask(&main_bucket);
    line.fPixels = channel ? nullptr : &pixels;
    line.fWater = water ? &water_view : nullptr;
    line.fMask8 = channel ? &mask : nullptr;
    line.fTopByteOnly = c->type == kLineMask && !channel;

    picture* pic = c->pic;
    const int pic_w = pic ? pic->width : 0, pic_h = pic ? pic->height : 0;
    const int right = t->left + width <= pic_w ? width : pic_w - t->left;
    const int bottom = t->top + height <= pic_h ? height : pic_h - t->top;
    line.fTileClip = CRect(0, 0, bottom, right);
    line.band_offset_ = t->top;

    int16_t xoff = 0, yoff = 0;
    picture* sel = nullptr;
    const bool on_layer = pic && static_cast<picture*>(line.fCanvas) != pic && !pic->is_document;
    if (on_layer || doDepth || channel) {
      xoff = static_cast<int16_t>(t->left + (pic ? pic->origin_h : 0));
      yoff = static_cast<int16_t>(t->top + (pic ? pic->origin_v : 0));
      sel = line.fCanvas;
    }
    CRect scratch;
    line.LineTo(seg->x1 - t->left, seg->y1 - t->top, seg->opacity1, seg->color1, seg->x2 - t->left,
                seg->y2 - t->top, seg->opacity2, seg->color2, scratch, static_cast<BlendMode>(seg->mode), xoff, yoff,
                sel, doDepth);
    line.fPixels = line.fWater = nullptr;
    line.fMask8 = nullptr;
    line.fTopByteOnly = false;
    line.band_offset_ = 0;
  }
};

void CAntiAliasedLine::LineToTileProc(contextinfo* c, tileinfo* t) {
  auto* seg = static_cast<LineSegmentRec*>(c->data);
  const bool channel = c->type == kLineMask && c->state && c->state->mask_param == 1;
  if (!tile_access::save_for_walk(c, t, seg->line->fCanvas, channel)) return;
  LineTileAccess::draw(c, t);
}

void CAntiAliasedLine::LineToPreloadedTileProc(contextinfo* c, tileinfo* t) { LineTileAccess::draw(c, t); }

bool CAntiAliasedLine::Clip(float& x1, float& y1, float& opacity1, float& t1, CPixel& color1, float& x2, float& y2,
                            float& opacity2, float& t2, CPixel& color2, bool doDepth) {
  const float L = static_cast<float>(fTileClip.left - 2), R = static_cast<float>(fTileClip.right + 2);
  const float T = static_cast<float>(fTileClip.top - 2), B = static_cast<float>(fTileClip.bottom + 2);
  auto outcode = [&](float x, float y) {
    int code = x > R ? 1 : x < L ? 2 : 0;
    if (y > B) code += 8;
    else if (y < T) code += 4;
    return code;
  };
  int c1 = outcode(x1, y1), c2 = outcode(x2, y2);
  for (int pass = 0; pass < 9; ++pass) {
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0 || pass == 8) return false;
    const bool move_start = c1 != 0;
    float& mx = move_start ? x1 : x2;
    float& my = move_start ? y1 : y2;
    float& mo = move_start ? opacity1 : opacity2;
    float& mt = move_start ? t1 : t2;
    CPixel& mc = move_start ? color1 : color2;
    const float ox = move_start ? x2 : x1, oy = move_start ? y2 : y1;
    const float oo = move_start ? opacity2 : opacity1, ot = move_start ? t2 : t1;
    const CPixel oc = move_start ? color2 : color1;
    const int code = move_start ? c1 : c2;
    // The edge by priority: left, right, bottom, top.
    const bool vertical_edge = (code & 3) != 0;
    const float edge = (code & 2) ? L : (code & 1) ? R : (code & 8) ? B : T;
    float& along = vertical_edge ? mx : my;
    const float other_along = vertical_edge ? ox : oy;
    if (along != other_along) {
      const float f = (edge - along) / (other_along - along);
      float& across = vertical_edge ? my : mx;
      const float other_across = vertical_edge ? oy : ox;
      across += (other_across - across) * f;
      mo += (oo - mo) * f;
      mt += (ot - mt) * f;
      const int k = static_cast<int>(f * 65536.0f) >> 8;
      if (doDepth) {
        const int64_t v = static_cast<int64_t>(mc), w = static_cast<int64_t>(oc);
        mc = static_cast<CPixel>(v + ((((static_cast<int64_t>(k) * 257) >> 2) * (w - v) + 8192) >> 14));
      } else {
        CPixel out = 0;
        for (int shift : {16, 8, 0}) {
          const int a = static_cast<int>((mc >> shift) & 255), b = static_cast<int>((oc >> shift) & 255);
          out |= static_cast<CPixel>(Clamp(a + (((b - a) * k * 257 + 32768) >> 16), 0, 255)) << shift;
        }
        mc = out;
      }
    }
    along = edge;
    (move_start ? c1 : c2) = outcode(mx, my);
  }
  return false;
}

void CAntiAliasedLine::LineTo(float x1, float y1, float opacity1, CPixel color1, float x2, float y2, float opacity2,
                              CPixel color2, CRect& changed, BlendMode mode, int16_t xoff, int16_t yoff,
                              picture* canvas, bool doDepth) {
  changed.Nullify();
  float t1 = 0.0f, t2 = 1.0f;
  if (!Clip(x1, y1, opacity1, t1, color1, x2, y2, opacity2, t2, color2, doDepth)) return;
  if (std::abs(x1 - x2) > std::abs(y1 - y2)) {
    if (x1 == x2) return;
    if (x1 > x2) {
      std::swap(x1, x2), std::swap(y1, y2), std::swap(opacity1, opacity2), std::swap(t1, t2);
      std::swap(color1, color2);
    }
    HorizInner(x1, y1, opacity1, t1, color1, x2, y2, opacity2, t2, color2, changed, mode, xoff, yoff, canvas, doDepth);
  } else {
    if (y1 == y2) return;
    if (y1 > y2) {
      std::swap(x1, x2), std::swap(y1, y2), std::swap(opacity1, opacity2), std::swap(t1, t2);
      std::swap(color1, color2);
    }
    VertInner(x1, y1, opacity1, t1, color1, x2, y2, opacity2, t2, color2, changed, mode, xoff, yoff, canvas, doDepth);
  }
}
