// The oil tool's quads: the repair of a new edge that folds over the previous one or lengthens
// too fast, the culling of quads outside the picture, the changed area and the record of each
// quad, and the alpha blend with which the paint is written.
#include <algorithm>
#include <cmath>

#include <omp.h>

#include <vector>

#include "bristle_common.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/undo_entry.h"
#include "engine/digital_oil.h"
#include "engine/vector_procs.h"
#include "oil_quad_rows.h"
#include "raster/picture_database.h"
#include "tile_access.h"

using bristle_detail::def;

namespace {

using QPt = CColorMixTabletPoint;


// The edge-length ratio k of a pull towards the far corner, eased by a tenth towards 1.
float eased_ratio(float near, float length) {
  const float k = length > 0 ? near / length : 1.0f;
  return k + (1 - k) * 0.1f;
}


}  // namespace

void CDigitalOilTool::DoQuad(const QPt& left, const QPt& right, CRect& rect) {
  QPt NL = left, NR = right;
  const QPt PL = mLeftEdgePoint, PR = mRightEdgePoint;
  const float reach = 0.85f * 2 * def().radius;
  QPt I;
  if (mQuadArray.mQuads[0] && mQuadArray.mQuads[0]->SelfIntersect(NL, NR, I)) {
    // One side of the brush pivots inside its own width: paint a wedge on the outer side.
    const float c = (PR.x - NR.x) * (I.y - NR.y) - (PR.y - NR.y) * (I.x - NR.x);
    if (c >= 0) {
      const QPt M = oil_mid(PR, NR);
      const bool near = std::hypot(PL.x - M.x, PL.y - M.y) < reach;
      if (!near) NR = M, NL = PL;
      const QPt Q = oil_add(PL, oil_scale(oil_sub(NR, PR), 0.0001f));
      DrawQuad(PL, PR, Q, NR);
      if (near) NL = oil_add(NR, oil_scale(oil_sub(NL, NR), eased_ratio(oil_distance(PL, NR), oil_distance(NL, NR))));
    } else {
      const QPt M = oil_mid(PL, NL);
      const bool near = std::hypot(PR.x - M.x, PR.y - M.y) < reach;
      if (!near) NL = M, NR = PR;
      const QPt Q = oil_add(PR, oil_scale(oil_sub(NL, PL), 0.0001f));
      DrawQuad(PL, PR, NL, Q);
      if (near) NR = oil_add(NL, oil_scale(oil_sub(NR, NL), eased_ratio(oil_distance(PR, NL), oil_distance(NR, NL))));
    }
  } else if (!DrawSquishedQuad(NL, NR)) {
    DrawQuad(PL, PR, NL, NR);
  }
  const float xs[4] = {NL.x, NR.x, PL.x, PR.x}, ys[4] = {NL.y, NR.y, PL.y, PR.y};
  rect.left = RoundReal(*std::min_element(xs, xs + 4) - 1);
  rect.top = RoundReal(*std::min_element(ys, ys + 4) - 1);
  rect.right = RoundReal(*std::max_element(xs, xs + 4) + 1);
  rect.bottom = RoundReal(*std::max_element(ys, ys + 4) + 1);
  if (cbrush_do_depth) rect.left -= 5, rect.bottom += 5;
  mLeftEdgePoint = NL;
  mRightEdgePoint = NR;
  mRenderedQuad.SetPoints(NL, NR, mDirection);
  mQuadArray.Push(mRenderedQuad);
  mQuadArray.FilterQuads();
}

bool CDigitalOilTool::DrawSquishedQuad(QPt& NL, QPt& NR) {
  const QPt PL = mLeftEdgePoint, PR = mRightEdgePoint;
  const float c = eased_ratio(oil_distance(PL, PR), oil_distance(NL, NR));
  if (c > 0.99f) return false;
  const QPt along = oil_sub(NL, NR);
  const QPt candidates[4][2] = {
      {oil_add(NR, oil_scale(along, c)), NR},   // shortened towards NR
      {oil_sub(NR, oil_scale(along, c)), NR},   // beyond NR
      {NL, oil_add(NL, oil_scale(along, c))},   // beyond NL
      {NL, oil_sub(NL, oil_scale(along, c))},   // shortened towards NL
  };
  auto cost = [&](const QPt& l, const QPt& r) {
    auto dist = [](const QPt& a, const QPt& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); };
    return std::min(dist(r, PR) + dist(l, PL), dist(r, PL) + dist(l, PR));
  };
  int best = 0;
  double best_cost = cost(candidates[0][0], candidates[0][1]);
  for (int k = 1; k < 4; ++k) {
    const double v = cost(candidates[k][0], candidates[k][1]);
    if (v < best_cost) best = k, best_cost = v;
  }
  NL = candidates[best][0];
  NR = candidates[best][1];
  DrawQuad(PL, PR, NL, NR);
  return true;
}

namespace {

constexpr int kOilTileSide = 240;
constexpr int kOilMaskTileWidth = 960;  // a mask tile packs four mask values per pixel word

picture* oil_drawing_picture() { return glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr; }
canvas* oil_drawing_canvas() { return glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr; }

}  // namespace

IPictureDatabase* oil_mask_database(const mask_entry* m) {
  if (!m || m->type < 2 || m->type > 4 || !m->mask) return nullptr;
  auto* channel = static_cast<user_mask*>(m->mask);
  return channel->db.valid() ? channel->db.get() : nullptr;
}

void CDigitalOilTool::DrawQuad(const QPt& P1, const QPt& P2, const QPt& P3, const QPt& P4) {
  int16_t rows = 0, columns = 0;
  if (picture_ && glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(picture_, &rows, &columns);
  float ys[4] = {P1.y, P2.y, P3.y, P4.y};
  const float xs[4] = {P1.x, P2.x, P3.x, P4.x};
  std::sort(ys, ys + 4);
  if (ys[0] >= rows || ys[3] < 0) return;
  if (std::all_of(xs, xs + 4, [](float x) { return x < 0; })) return;
  if (std::all_of(xs, xs + 4, [columns](float x) { return x >= columns; })) return;
  int maskColumns = columns, maskRows = rows;
  if (IPictureDatabase* db = mask && mask->type == 4 ? oil_mask_database(mask) : nullptr) {
    maskColumns = db->tiles_across * kOilMaskTileWidth;
    maskRows = db->tiles_down * kOilTileSide;
  }
  ++mQuadsDrawn;
  const bool parallel = def().use_multicore && glbTessary.gMulticoreEnabled && *glbTessary.gMulticoreEnabled;
  TraverseQuad(P1, P2, P3, P4, ys[1], ys[2], columns, rows, maskColumns, maskRows, ys[0], ys[3],
               *std::min_element(xs, xs + 4), *std::max_element(xs, xs + 4), parallel);
}

void CDigitalOilTool::TouchTilesForUndo(short left, short right, short top, short bottom) {
  IPictureDatabase* db = nullptr;
  int width = kOilTileSide;
  int16_t rows = 0, columns = 0;
  if (mask) {
    db = oil_mask_database(mask);
    width = kOilMaskTileWidth;
    if (canvas* c = oil_drawing_canvas(); c && glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(c, &rows, &columns);
  } else if (picture_) {
    db = picture_->pd.valid() ? picture_->pd.get() : nullptr;
    if (glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(picture_, &rows, &columns);
  }
  if (!db || !glbFunc.touch_tile) return;
  if (top >= rows || bottom < 0 || left >= columns || right < 0) return;
  const int c0 = std::max(0, left / width), c1 = std::min(right / width, db->tiles_across - 1);
  const int r0 = std::max(0, top / kOilTileSide), r1 = std::min(bottom / kOilTileSide, db->tiles_down - 1);
  canvas* doc = oil_drawing_canvas();
  undo_stack_entry* u = doc && glbFunc.get_latest_undo ? glbFunc.get_latest_undo(doc) : nullptr;
  const bool save = tile_access::undo_saving();
  picture* painted = oil_drawing_picture();
  IPictureDatabase* depth = cbrush_do_depth && painted && painted->dd.valid() ? painted->dd.get() : nullptr;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      glbFunc.touch_tile(db, static_cast<short>(c), static_cast<short>(r), save, tile_access::companion(u, 0));
      if (depth)
        glbFunc.touch_tile(depth, static_cast<short>(c), static_cast<short>(r), save,
                           tile_access::companion(u, tile_access::database_number(painted, depth)));
    }
}

namespace {

// One thread's rows of a quad.
struct OilRowBuffers {
  std::vector<uint32_t> colour, depth, selection;
  std::vector<unsigned char> grain;
};

}  // namespace

void CDigitalOilTool::TraverseQuad(const QPt& P1, const QPt& P2, const QPt& P3, const QPt& P4, float ySecond,
                                   float yThird, int columns, int rows, int maskColumns, int maskRows, float yMin,
                                   float yMax, float xMin, float xMax, bool parallel) {
  const int rowStart = RoundReal(std::max(0.0f, yMin + 0.5f)), rowEnd = std::min(RoundReal(yMax + 0.5f), rows);
  const int colStart = RoundReal(std::max(0.0f, xMin - 0.5f)), colEnd = std::min(RoundReal(xMax + 0.5f), columns);
  const int width = colEnd - colStart;
  mRenderedQuad.SetExtents(colStart, colEnd, rowStart, rowEnd);
  if (width <= 0 || rowEnd <= rowStart) return;
  TouchTilesForUndo(static_cast<short>(colStart), static_cast<short>(colEnd), static_cast<short>(rowStart),
                    static_cast<short>(rowEnd));
  mQuadEdgeLength = oil_distance(P1, P2);
  mWellsPerPixel = mWellCountF / mQuadEdgeLength;
  const oil_quad::Frame frame = oil_quad::make_frame(P1, P2, P3, P4, ySecond, yThird, columns);

  picture* target = picture_;
  canvas* doc = oil_drawing_canvas();
  picture* painted = oil_drawing_picture();
  IPictureDatabase* maskdb = oil_mask_database(mask);
  IPictureDatabase* colourdb = !mask && target && target->pd.valid() ? target->pd.get() : nullptr;
  IPictureDatabase* canvasdb = doc && doc->pd.valid() ? doc->pd.get() : nullptr;
  IPictureDatabase* depthdb = cbrush_do_depth && painted && painted->dd.valid() ? painted->dd.get() : nullptr;
  const bool on_layer = target && target != static_cast<picture*>(doc);
  const uint16_t mode = glbTessary.BSR->drawing_mode;
  const bool selection = !mask && on_layer && mode != MASK_NONE && canvasdb;
  const bool grain = mGrainInverse > 0 && mGrainInverse < 1 && glbFunc.Paper_GetGrain;
  int16_t canvasRows = 0, canvasColumns = 0;
  if (doc && glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(doc, &canvasRows, &canvasColumns);

  // A parallel team costs more than a small quad's rows take: those run on the calling thread
  // (with the same result).
  constexpr int kMinParallelRows = 32;
  const int height = rowEnd - rowStart;
  if (height < kMinParallelRows) parallel = false;
  const int threads = parallel ? std::clamp(omp_get_max_threads(), 1, height) : 1;
  std::vector<OilRowBuffers> buffers(static_cast<size_t>(threads));
  for (OilRowBuffers& b : buffers) {
    b.colour.assign(static_cast<size_t>(width), 0);
    if (depthdb) b.depth.assign(static_cast<size_t>(width), 0);
    if (selection) b.selection.assign(static_cast<size_t>(width), 0);
    if (grain) b.grain.assign(static_cast<size_t>(width), 0);
  }
  const bool check = mCheckRenderedQuads;
  const auto x0 = static_cast<short>(colStart), n = static_cast<short>(width);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (parallel)
  for (int y = rowStart; y < rowEnd; ++y) {
    OilRowBuffers& b = buffers[static_cast<size_t>(parallel ? omp_get_thread_num() : 0)];
    const auto row = static_cast<short>(y);
    const bool mask_row = maskdb && colEnd <= maskColumns && y < maskRows;
    if (!mask) {
      if (colourdb) colourdb->pb_get(row, x0, n, b.colour.data());
    } else {
      if (canvasdb && canvasColumns >= colEnd && canvasRows > y) canvasdb->pb_get(row, x0, n, b.colour.data());
      if (mask_row) maskdb->pb_get_mask(row, x0, n, b.colour.data(), 2, false);
    }
    if (depthdb) depthdb->pb_get(row, x0, n, b.depth.data());
    if (selection)
      canvasdb->pb_get_extended(static_cast<short>(y + target->origin_v), static_cast<short>(colStart + target->origin_h), n,
                                b.selection.data());
    if (grain) glbFunc.Paper_GetGrain(row, x0, n, b.grain.data());
    const oil_quad::Span span = oil_quad::row_span(frame, y);
    auto paint = [&](int x, oil_quad::UV uv, float coverage, bool cap) {
      const size_t i = static_cast<size_t>(x - colStart);
      const uint32_t m = (selection ? b.selection[i] : b.colour[i]) >> 24;
      const uint32_t cover = mode == MASK_NORMAL ? 255 - m : m;
      const QPt at{uv.u, uv.v, 0, P3.tilt, 0};
      return ApplyPaint(&b.colour[i], depthdb ? &b.depth[i] : nullptr, cover, grain ? b.grain[i] : 0u, at, coverage,
                        x, y, cap);
    };
    auto skip = [&](int x) {
      if (!check) return false;
      for (const CRenderedQuad* q : mQuadArray.mQuads) {
        if (!q) break;
        if (y >= q->mTop && y <= q->mBottom && x >= q->mLeft && x <= q->mRight && q->IsRendered(x, y)) return true;
      }
      return false;
    };
    oil_quad::Span clipped = span;
    clipped.x0 = std::max(clipped.x0, colStart);
    clipped.x3 = std::min(clipped.x3, colEnd);
    clipped.x2 = std::min(clipped.x2, colEnd);
    clipped.x1 = std::min(clipped.x1, clipped.x2);
    const oil_quad::Interior in = oil_quad::walk_row(clipped, paint, skip);
    if (!mask) {
      if (colourdb && cbrush_do_color) colourdb->pb_put(row, x0, n, b.colour.data());
      if (depthdb) depthdb->pb_put(row, x0, n, b.depth.data());
    } else if (mask_row) {
      maskdb->pb_put_mask(row, x0, n, b.colour.data(), 2, false);
    }
    mRenderedQuad.SetLineInfo(static_cast<unsigned>(y - rowStart), y, in.first, in.last);
  }
}

void CDigitalOilTool::DoAlphaBlend(float alpha, float r, float g, float b, uint32_t* pixel, bool layer) {
  if (alpha < 0.000001f) return;
  const float a = alpha / 255.0f;
  const uint32_t old = *pixel;
  auto channel = [](uint32_t word, int shift) { return static_cast<float>((word >> shift) & 255u); };
  auto pack = [](int top, int red, int green, int blue) {
    return static_cast<uint32_t>(top) << 24 | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue);
  };
  const bool solid = 255 - alpha < 0.000001f;
  if (!layer) {
    const int top = static_cast<int>(old >> 24);
    if (solid) *pixel = pack(top, RoundReal(r), RoundReal(g), RoundReal(b));
    else
      *pixel = pack(top, RoundReal(r * a + channel(old, 16) * (1 - a)), RoundReal(g * a + channel(old, 8) * (1 - a)),
                    RoundReal(b * a + channel(old, 0) * (1 - a)));
    return;
  }
  if ((old >> 24) == 255 || solid) {
    *pixel = pack(255 - RoundReal(alpha), RoundReal(r), RoundReal(g), RoundReal(b));
    return;
  }
  const float d = (255 - channel(old, 24)) / 255.0f;
  const float out = d + a - d * a, w = d - d * a;
  *pixel = pack(255 - RoundReal(out * 255), RoundReal((channel(old, 16) * w + r * a) / out),
                RoundReal((channel(old, 8) * w + g * a) / out), RoundReal((channel(old, 0) * w + b * a) / out));
}
