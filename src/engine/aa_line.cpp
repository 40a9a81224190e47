// The line renderer's entries: PictureLineTo with its joint adjustment, wrap-around aliases and
// sampling result; the rectangle estimate; tile preloading for parallel drawing; and the two
// tile procedures with their undo copies, the clip and the dispatch to the span compositor.
#include "engine/aa_line.h"

#include <algorithm>
#include <cmath>

#include "core/fixed_point.h"
#include "core/mask8.h"
#include "core/random.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/undo_entry.h"
#include "engine/host_tables.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

namespace {

mask_entry* drawing_mask() { return glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr; }
bool mask_drawn() {
  mask_entry* m = drawing_mask();
  return m && m->type >= 1 && m->type <= 4;
}
bool empty(const CRect& r) { return r.left > r.right || r.top > r.bottom || r.left == r.right || r.top == r.bottom; }

Rect classic(const CRect& r) {
  return Rect{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
              static_cast<int16_t>(r.right)};
}

// The 16.16 half-thickness of the rectangle estimate, in single precision through a refined
// reciprocal square root.
int32_t estimate_half(float major, float minor) {
  if (minor == 0.0f) return 0x8000;
  const float s = major * major + minor * minor;
  float r = 1.0f / std::sqrt(s);
  r = r * (3.0f - s * r * r) * 0.5f;
  const float h = 0.5f * s * r / std::fabs(major);
  return std::max<int32_t>(0x8000, saturating_round(h * 65536.0f, Rounding::kHalfAway));
}

}  // namespace

CAntiAliasedLine::CAntiAliasedLine() = default;

short CAntiAliasedLine::walk_kind(bool doDepth) const {
  if (doDepth) return kLineDepth;
  if (mask_drawn()) return kLineMask;
  canvas* doc = fCanvas;
  if (fPicture && static_cast<picture*>(doc) != fPicture && !fPicture->is_document &&
      fPicture->kind == kItemWatercolor)
    return kLineWatercolor;
  return kLineColor;
}

void CAntiAliasedLine::LineToRect(float x1, float y1, float x2, float y2, CRect& out) {
  out.Nullify();
  const float dx = x2 - x1, dy = y2 - y1;
  const bool horizontal = std::fabs(dx) > std::fabs(dy);
  // Major (u) and minor (v) coordinates of the two ends, ordered along the major axis.
  float au = horizontal ? x1 : y1, av = horizontal ? y1 : x1;
  float cu = horizontal ? x2 : y2, cv = horizontal ? y2 : x2;
  const float dmajor = cu - au;
  if (dmajor == 0.0f) return;
  if (au > cu) std::swap(au, cu), std::swap(av, cv);
  const int32_t AU = line_fixed(au), AV = line_fixed(av), CU = line_fixed(cu), CV = line_fixed(cv);
  const int lo = static_cast<int>(AU >> 16);
  const int hi = static_cast<int16_t>((static_cast<int64_t>(CU) + 0xFFFF) >> 16);
  if (lo >= hi) return;
  const int32_t h = estimate_half(cu - au, cv - av);
  const int32_t slope = line_fixed((cv - av) / (cu - au));
  const int64_t vs = AV + static_cast<int64_t>(slope) * (static_cast<int64_t>(lo) * 65536 - AU) / 65536;
  const int64_t ve = CV;
  const int cross_lo = static_cast<int16_t>((std::min(vs, ve) - h) >> 16);
  const int cross_hi = static_cast<int16_t>((std::max(vs, ve) + h + 0xFFFF) >> 16);
  CRect r = horizontal ? CRect(cross_lo, lo, cross_hi, hi) : CRect(lo, cross_lo, hi, cross_hi);
  if (r.left < fBounds.right && fBounds.left < r.right && r.top < fBounds.bottom && fBounds.top < r.bottom) {
    r.Intersect(fBounds);
    out = r;
  }
}

bool CAntiAliasedLine::PictureLineTo(float x1, float y1, float opacity1, CPixel color1, float x2, float y2,
                                     float opacity2, CPixel color2, CRect& changed, BlendMode mode, bool doDepth,
                                     bool preloaded, bool jitter) {
  if (jitter) {
    CBrushGlobals* g = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
    if (g && g->random) {
      for (float* v : {&x1, &x2, &y1, &y2}) *v += (g->random->Random() * g->random->factor - 0.5f) * 0.25f;
    }
  }
  // Joint: when the new segment starts where the previous one ended and the major axis turns
  // while both head into the same quadrant, move the start one pixel along the new axis so the
  // joint is not covered twice.
  if (fPrevSegment && fPrevSegment[2] == x1 && fPrevSegment[3] == y1) {
    const float pdx = fPrevSegment[2] - fPrevSegment[0], pdy = fPrevSegment[3] - fPrevSegment[1];
    const float dx = x2 - x1, dy = y2 - y1;
    const bool prev_h = std::fabs(pdy) < std::fabs(pdx), now_h = std::fabs(dy) < std::fabs(dx);
    const bool same_quadrant = (pdx > 0 && pdy < 0 && dx > 0 && dy < 0) || (pdx < 0 && pdy > 0 && dx < 0 && dy > 0);
    if (prev_h != now_h && same_quadrant) {
      if (!now_h) {
        y1 += 1.0f;
        x1 += dx / dy;
      } else {
        x1 += 1.0f;
        y1 += dy / dx;
      }
    }
  }
  const short kind = walk_kind(doDepth);
  if (mode == kBlendNone) {
    if (doDepth) fSumDepth = 0;
    else if (kind == kLineMask) fSumMask = 0;
    else fSumRed = fSumGreen = fSumBlue = 0;
    fSumWeight = 0;
  }
  changed.Nullify();
  short alias = 0;
  for (;;) {
    CRect r;
    LineToRect(x1, y1, x2, y2, r);
    if (!empty(r)) {
      changed.Add(r);
      LineSegmentRec seg{this, x1, y1, opacity1, color1, x2, y2, opacity2, color2, static_cast<uint8_t>(mode)};
      CRect walk_rect = r;
      if (fBandTop > walk_rect.top) walk_rect.top = fBandTop;
      if (fBandBottom < walk_rect.bottom) walk_rect.bottom = fBandBottom;
      if (walk_rect.top < walk_rect.bottom) {
        Rect classic_rect = classic(walk_rect);
        BrushStateRec layout{};
        layout.mask_param = 0;
        contextinfo c;
        c.pic = fPicture;
        c.type = kind;
        c.rect = &classic_rect;
        c.state = &layout;
        c.data = &seg;
        c.flag = doDepth ? 1 : 0;
        if (preloaded) for_all_preloaded_tiles_touching_rect(&c, LineToPreloadedTileProc);
        else for_all_tiles_touching_rect(&c, LineToTileProc);
      }
    }
    const short before = alias;
    if (!CBrush::NextWrapAroundAlias(alias, x1, y1, fCanvas)) break;
    short again = before;
    CBrush::NextWrapAroundAlias(again, x2, y2, fCanvas);
  }
  if (mode != kBlendNone) return true;
  if (fSumWeight == 0.0f) return false;
  const float w = 1.0f / fSumWeight;
  if (!fSampleOut) return true;
  if (doDepth) {
    *fSampleOut = static_cast<CPixel>(static_cast<int32_t>(fSumDepth * w));
  } else if (kind == kLineMask) {
    *fSampleOut = static_cast<CPixel>(static_cast<int32_t>(fSumMask * w));
  } else {
    auto ch = [](float v) { return static_cast<CPixel>(Clamp(trueround(v), 0, 255)); };
    *fSampleOut = ch(fSumRed * w) << 16 | ch(fSumGreen * w) << 8 | ch(fSumBlue * w);
  }
  return true;
}

void CAntiAliasedLine::PreloadTiles(TSpeckleDef speckle, bool doDepth) {
  CRect area;
  area.Nullify();
  for (int i = 0; i < speckle.bristle_count; ++i) {
    const TBristlePoint& b = speckle.bristles[i];
    CRect r;
    LineToRect(b.prev_x, b.prev_y, b.x, b.y, r);
    if (!empty(r)) area.Add(r);
  }
  PreloadTiles(area, doDepth);
}

void CAntiAliasedLine::PreloadTiles(CRect area, bool doDepth) {
  preloaded_ = !empty(area);
  fPreloadRect = preloaded_ ? classic(area) : Rect{0, 0, 0, 0};
  fPreloadContext = contextinfo{};
  fPreloadContext.pic = fPicture;
  fPreloadContext.type = walk_kind(doDepth);
  fPreloadContext.rect = &fPreloadRect;
  if (!preloaded_) return;
  undo_stack_entry* entry = fCanvas && glbFunc.get_latest_undo ? glbFunc.get_latest_undo(fCanvas) : nullptr;
  preload_tiles_touching_rect(&fPreloadContext, entry);
}

void CAntiAliasedLine::UnlockTiles() {
  if (preloaded_) unlock_tiles_touching_rect(&fPreloadContext);
  preloaded_ = false;
}
