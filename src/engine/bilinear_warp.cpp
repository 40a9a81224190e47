#include "engine/bilinear_warp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/mask8.h"
#include "core/pixel_view.h"
#include "document/items.h"
#include "document/masks.h"
#include "engine/brush_object.h"
#include "engine/host_tables.h"
#include "engine/tile_walker.h"
#include "raster/tile.h"
#include "tile_access.h"

namespace {

constexpr int kTopByte = 3;  // the transparency / selection byte of a little-endian pixel
constexpr int kFirstMaskType = 1, kLastMaskType = 4;

TBilinearQuad quad_form(const CPoint2D* q) {
  TBilinearQuad f;
  f.ox = q[0].x, f.oy = q[0].y;
  f.e1x = q[1].x - q[0].x, f.e1y = q[1].y - q[0].y;
  f.e3x = q[3].x - q[0].x, f.e3y = q[3].y - q[0].y;
  f.tx = q[0].x - q[1].x + q[2].x - q[3].x, f.ty = q[0].y - q[1].y + q[2].y - q[3].y;
  f.twist = std::sqrt(f.tx * f.tx + f.ty * f.ty);
  return f;
}

// Quarter k (0 top left, 1 top right, 2 bottom left, 3 bottom right in the unit square) of a
// quadrilateral: edges halved, twist quartered.
TBilinearQuad quarter(const TBilinearQuad& p, int k) {
  const float hx1 = p.e1x / 2, hy1 = p.e1y / 2, hx3 = p.e3x / 2, hy3 = p.e3y / 2;
  const float qx = p.tx / 4, qy = p.ty / 4;
  const bool right = k == 1 || k == 3, lower = k >= 2;
  TBilinearQuad q;
  q.ox = p.ox + (right ? hx1 : 0) + (lower ? hx3 : 0) + (k == 3 ? qx : 0);
  q.oy = p.oy + (right ? hy1 : 0) + (lower ? hy3 : 0) + (k == 3 ? qy : 0);
  q.e1x = hx1 + (lower ? qx : 0), q.e1y = hy1 + (lower ? qy : 0);
  q.e3x = hx3 + (right ? qx : 0), q.e3y = hy3 + (right ? qy : 0);
  q.tx = qx, q.ty = qy;
  q.twist = p.twist / 4;
  return q;
}

CPoint2D corner(const TBilinearQuad& q, int k) {
  switch (k) {
    case 1: return {q.ox + q.e1x, q.oy + q.e1y};
    case 2: return {q.ox + q.e1x + q.e3x + q.tx, q.oy + q.e1y + q.e3y + q.ty};
    case 3: return {q.ox + q.e3x, q.oy + q.e3y};
    default: return {q.ox, q.oy};
  }
}

// The triangle at the picture's corners 0, 1, 3 or 3, 1, 2.
TBilinearTriangle half(const TBilinearWarp& w, int a, int b, int c) {
  return TBilinearTriangle{{corner(w.dest, a), corner(w.dest, b), corner(w.dest, c)},
                           {corner(w.source, a), corner(w.source, b), corner(w.source, c)}};
}

struct TriangleJob {
  CBilinearWarpRenderer* renderer;
  TBilinearTriangle* triangle;
};

short walk_type(bool depth) {
  if (depth) return kContextDepth;
  mask_entry* m = glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr;
  return m && m->type >= kFirstMaskType && m->type <= kLastMaskType ? kContextMask : kContextColor;
}

Rect walk_rect(const CRect& r, const picture& p) {
  return Rect{static_cast<int16_t>(std::max(r.top, 0)), static_cast<int16_t>(std::max(r.left, 0)),
              static_cast<int16_t>(std::min<int32_t>(r.bottom, p.height)),
              static_cast<int16_t>(std::min<int32_t>(r.right, p.width))};
}

// A point of an edge from a to b at row y: x and the texture coordinates.
struct EdgeAt {
  float x, u, v;
};
EdgeAt edge_at(const CPoint2D& a, const CPoint2D& sa, const CPoint2D& b, const CPoint2D& sb, float y) {
  const float height = b.y - a.y == 0 ? 1.0f : b.y - a.y;
  const float f = (y - a.y) / height;
  return {a.x + (b.x - a.x) * f, sa.x + (sb.x - sa.x) * f, sa.y + (sb.y - sa.y) * f};
}

}  // namespace

CBilinearWarpRenderer::CBilinearWarpRenderer() = default;

void CBilinearWarpRenderer::SetContext(::picture* target, ::canvas* document, mask_entry* drawing_mask,
                                       float max_twist) {
  picture = target;
  canvas = document;
  mask = drawing_mask;
  tolerance = max_twist;
}

void CBilinearWarpRenderer::SetPixelProc(void* datum, WarpWritePixel pixel_proc, WarpWritePixel8 byte_proc) {
  client = datum;
  write_pixel = pixel_proc;
  write_pixel8 = byte_proc;
}

void CBilinearWarpRenderer::SetLowLevelContext(CPicture* view, bool top_byte_only) {
  low_picture = view;
  alpha_only = top_byte_only;
  low_mask = nullptr;
  bounds = view ? CRect(0, 0, view->height, view->width) : CRect(0, 0, 0, 0);
}

void CBilinearWarpRenderer::SetLowLevelContext(CMask8* view) {
  low_mask = view;
  low_picture = nullptr;
  alpha_only = false;
  bounds = view ? CRect(0, 0, view->height, view->width) : CRect(0, 0, 0, 0);
}

void CBilinearWarpRenderer::Render(CPoint2D* destination_quad, CPoint2D* source_quad, CRect& changed, bool depth) {
  TBilinearWarp warp{quad_form(destination_quad), quad_form(source_quad)};
  depth_level = 0;
  OutputWarp(&warp, changed, depth);
}

void CBilinearWarpRenderer::RenderTriangle(const CPoint2D& d0, const CPoint2D& d1, const CPoint2D& d2,
                                           const CPoint2D& s0, const CPoint2D& s1, const CPoint2D& s2,
                                           CRect& changed, bool depth) {
  TBilinearTriangle triangle{{d0, d1, d2}, {s0, s1, s2}};
  PictureRasterizeTriangle(&triangle, changed, depth);
}

void CBilinearWarpRenderer::OutputWarp(TBilinearWarp* warp, CRect& changed, bool depth) {
  ++depth_level;
  changed.Nullify();
  CRect piece;
  if (depth_level <= kBilinearMaxLevels && (warp->dest.twist >= tolerance || warp->source.twist >= tolerance)) {
    for (int k = 0; k < 4; ++k) {
      TBilinearWarp q{quarter(warp->dest, k), quarter(warp->source, k)};
      OutputWarp(&q, piece, depth);
      changed.Add(piece);
    }
  } else {
    for (TBilinearTriangle t : {half(*warp, 0, 1, 3), half(*warp, 3, 1, 2)}) {
      PictureRasterizeTriangle(&t, piece, depth);
      changed.Add(piece);
    }
  }
  --depth_level;
}

void CBilinearWarpRenderer::PictureRasterizeTriangle(TBilinearTriangle* triangle, CRect& changed, bool depth) {
  changed.Nullify();
  if (!picture) return;
  TBilinearTriangle copy = *triangle;
  for (short alias = 0;;) {
    CBounds2D b;
    b.SetEmpty();
    for (const CPoint2D& p : copy.dest) b.Add(CBounds2D{p.x, p.y, p.x, p.y});
    CRect r;
    b.ConvertToRect(r);
    if (r.bottom > 0 && r.right > 0 && r.top < picture->height && r.left < picture->width) {
      changed.Add(r);
      Rect area = walk_rect(r, *picture);
      BrushStateRec scratch{};
      TriangleJob job{this, &copy};
      contextinfo c;
      c.pic = picture;
      c.type = walk_type(depth);
      c.rect = &area;
      c.state = &scratch;
      c.data = &job;
      c.flag = depth ? 1 : 0;
      for_all_tiles_touching_rect(&c, RasterizeTriangleTileProc);
    }
    short next = alias;
    for (CPoint2D& p : copy.dest) {
      next = alias;
      if (!CBrush::NextWrapAroundAlias(next, p.x, p.y, canvas)) return;
    }
    alias = next;
  }
}

void CBilinearWarpRenderer::RasterizeTriangleTileProc(contextinfo* c, tileinfo* t) {
  auto* job = static_cast<TriangleJob*>(c->data);
  CBilinearWarpRenderer& r = *job->renderer;
  const bool depth = c->type == kContextDepth;
  const bool channel = c->type == kContextMask && c->state && c->state->mask_param == 1;
  if (!tile_access::save_for_walk(c, t, r.canvas, channel)) return;
  ITile* tile = depth ? t->tiles[2] : t->tiles[0];
  if (!tile || (depth && !t->tiles[0])) return;
  const int width = channel ? t->width : kTileSide;
  const int height = channel ? std::abs(t->height) : kTileSide;
  TKVPixelBucket bucket = tile_access::tile_bucket(tile->data, width, height, channel ? 1 : 4);
  CPicture pixels(&bucket);
  CMask8 bytes(&bucket);
  if (channel)
    r.SetLowLevelContext(&bytes);
  else
    r.SetLowLevelContext(&pixels, c->type == kContextMask);
  // Only the part of the tile inside the picture is painted.
  r.bounds.right = std::min<int32_t>(r.bounds.right, r.picture->width - t->left);
  r.bounds.bottom = std::min<int32_t>(r.bounds.bottom, r.picture->height - t->top);
  r.origin_h = t->left;
  r.origin_v = t->top;
  TBilinearTriangle local = *job->triangle;
  for (CPoint2D& p : local.dest) p.x -= t->left, p.y -= t->top;
  short O = 0, Q = 0;
  ::picture* document = nullptr;
  if (r.picture != static_cast<::picture*>(r.canvas) || depth || channel) {
    O = static_cast<short>(r.picture->origin_h + t->left);
    Q = static_cast<short>(r.picture->origin_v + t->top);
    document = r.canvas;
  }
  r.RasterizeTriangle(&local, O, Q, document, depth);
  r.low_picture = nullptr;
  r.low_mask = nullptr;
}

void CBilinearWarpRenderer::RasterizeTriangle(TBilinearTriangle* tri, short ox, short oy, ::picture* document,
                                              bool depth) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return tri->dest[a].y < tri->dest[b].y; });
  const CPoint2D &top = tri->dest[order[0]], &mid = tri->dest[order[1]], &bot = tri->dest[order[2]];
  const CPoint2D &st = tri->source[order[0]], &sm = tri->source[order[1]], &sb = tri->source[order[2]];
  const int first = static_cast<int>(std::ceil(top.y)), end = static_cast<int>(std::ceil(bot.y));
  const int split = static_cast<int>(std::ceil(mid.y));
  if (first >= bounds.bottom || first == end) return;
  const float cross = (bot.x - top.x) * (mid.y - top.y) - (bot.y - top.y) * (mid.x - top.x);
  if (cross == 0) return;
  const bool long_is_left = cross < 0;
  TBilinearStripeState stripe;
  stripe.ox = static_cast<int16_t>(ox - origin_h);
  stripe.oy = static_cast<int16_t>(oy - origin_v);
  stripe.document = document;
  for (int y = std::max<int32_t>(first, bounds.top); y < std::min<int32_t>(end, bounds.bottom); ++y) {
    const float fy = static_cast<float>(y);
    const EdgeAt l = edge_at(top, st, bot, sb, fy);
    const EdgeAt s = y < split ? edge_at(top, st, mid, sm, fy) : edge_at(mid, sm, bot, sb, fy);
    const EdgeAt& left = long_is_left ? l : s;
    const EdgeAt& right = long_is_left ? s : l;
    stripe.row = static_cast<int16_t>(y);
    stripe.left_x = left.x, stripe.left_u = left.u, stripe.left_v = left.v;
    stripe.right_x = right.x, stripe.right_u = right.u, stripe.right_v = right.v;
    StripeBilinear(tri, &stripe, depth);
  }
}

void CBilinearWarpRenderer::StripeBilinear(TBilinearTriangle*, TBilinearStripeState* s, bool depth) {
  const int first = std::max<int32_t>(static_cast<int32_t>(std::ceil(s->left_x)), bounds.left);
  const int end = std::min<int32_t>(static_cast<int32_t>(std::ceil(s->right_x)), bounds.right);
  if (first >= end || (!low_picture && !low_mask)) return;
  const float span = s->right_x == s->left_x ? 1.0f : s->right_x - s->left_x;
  const float du = (s->right_u - s->left_u) / span, dv = (s->right_v - s->left_v) / span;
  float u = s->left_u + (static_cast<float>(first) - s->left_x) * du;
  float v = s->left_v + (static_cast<float>(first) - s->left_x) * dv;
  const int y = s->row;
  const auto py = static_cast<short>(y + origin_v);
  if (low_mask) {
    auto* row = reinterpret_cast<uint8_t*>(PixelBucketRow(*low_mask, y));
    for (int x = first; x < end; ++x, u += du, v += dv)
      write_pixel8(client, row + x, u, v, static_cast<short>(x + origin_h), py, s->ox, s->oy, s->document, depth);
    return;
  }
  auto* row = reinterpret_cast<uint32_t*>(PixelBucketRow(*low_picture, y));
  if (alpha_only) {
    for (int x = first; x < end; ++x, u += du, v += dv)
      write_pixel8(client, reinterpret_cast<uint8_t*>(row + x) + kTopByte, u, v, static_cast<short>(x + origin_h), py,
                   s->ox, s->oy, s->document, depth);
    return;
  }
  for (int x = first; x < end; ++x, u += du, v += dv)
    write_pixel(client, row + x, u, v, static_cast<short>(x + origin_h), py, s->ox, s->oy, s->document, depth);
}
