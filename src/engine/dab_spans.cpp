// The services shared by the store procedures and plug-in brushes: the dab rectangle, the span
// walk of a dab, the grain lookup, the grain and clone offsets and the wrap-around aliases.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fixed_point.h"
#include "core/random.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/brush_records.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "host/ticks.h"

int32_t clone_following_amount = 0;
uint32_t last_clone_jitter_time = 0;

namespace {

constexpr short kGrainDirectLimit = 250;
// Rows of a dab go to several threads only when the dab is large enough to pay for the
// parallel region (below this a region costs more than the rows themselves).
constexpr int kParallelSpanPixels = 128 * 128;
const BrushDefinition& def() { return *glbTessary.bdef; }
picture* drawing_picture() { return glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr; }

int wrap(int v, int size) {
  v %= size;
  return v < 0 ? v + size : v;
}

void walk_rows(pen_header* dab, const Rect& rel, void* context, PenRowProc row_proc, PenSpanProc span_proc,
               int first, int step) {
  const unsigned char* bytes = reinterpret_cast<unsigned char*>(dab) + kPenHeaderBytes;
  for (int r = rel.top + first; r < rel.bottom; r += step) {
    if (row_proc) row_proc(static_cast<short>(r), context);
    if (span_proc)
      span_proc(const_cast<unsigned char*>(bytes) + r * dab->width + rel.left,
                static_cast<short>(rel.right - rel.left), rel.left, static_cast<short>(r), context);
  }
}

}  // namespace

void get_pen_rect(const pen_header* dab, Point pixel, Rect* rect) {
  rect->top = static_cast<int16_t>(pixel.v - dab->org_v);
  rect->left = static_cast<int16_t>(pixel.h - dab->org_h);
  rect->bottom = static_cast<int16_t>(rect->top + dab->height);
  rect->right = static_cast<int16_t>(rect->left + dab->width);
}

int for_all_pen_spans(pen_header* dab, Point pixel, Rect* clip, void* data, PenRectProc rect_proc,
                      PenRowProc row_proc, PenSpanProc span_proc, PenThreadInit thread_init) {
  Rect r;
  get_pen_rect(dab, pixel, &r);
  Rect clipped{std::max(clip->top, r.top), std::max(clip->left, r.left), std::min(clip->bottom, r.bottom),
               std::min(clip->right, r.right)};
  if (clipped.bottom <= clipped.top || clipped.right <= clipped.left) return 0;
  Rect rel{static_cast<int16_t>(clipped.top - r.top), static_cast<int16_t>(clipped.left - r.left),
           static_cast<int16_t>(clipped.bottom - r.top), static_cast<int16_t>(clipped.right - r.left)};
  const Point corner{r.top, r.left};
  const bool parallel = thread_init && def().use_multicore && def().dab_type != kDabSinglePixel &&
                        glbTessary.gMulticoreEnabled && *glbTessary.gMulticoreEnabled &&
                        (rel.bottom - rel.top) * (rel.right - rel.left) >= kParallelSpanPixels;
  if (!parallel) {
    void* context = thread_init ? thread_init(data) : data;
    if (rect_proc) rect_proc(&clipped, &rel, corner, dab->org_h, dab->org_v, context);
    walk_rows(dab, rel, context, row_proc, span_proc, 0, 1);
    return 0;
  }
#pragma omp parallel
  {
    void* context = thread_init(data);
    Rect mine = clipped, mine_rel = rel;
    if (rect_proc) rect_proc(&mine, &mine_rel, corner, dab->org_h, dab->org_v, context);
    const unsigned char* bytes = reinterpret_cast<unsigned char*>(dab) + kPenHeaderBytes;
#pragma omp for schedule(static)
    for (int row = rel.top; row < rel.bottom; ++row) {
      if (row_proc) row_proc(static_cast<short>(row), context);
      if (span_proc)
        span_proc(const_cast<unsigned char*>(bytes) + row * dab->width + rel.left,
                  static_cast<short>(rel.right - rel.left), rel.left, static_cast<short>(row), context);
    }
  }
  return 0;
}

unsigned char grain_load_pixel(short x, short y) {
  const int rows = *glbTessary.sGrainRows, cols = *glbTessary.sGrainCols;
  const unsigned char* body = *glbTessary.sGrainBody;
  // No paper: the even grain `brush_get_grain` gives too.
  if (rows <= 0 || cols <= 0 || !body) return static_cast<unsigned char>(*glbTessary.sGrainMedian);
  return body[*glbTessary.sGrainTiledCols * wrap(y, rows) + wrap(x, cols)];
}

unsigned char* brush_get_grain(short column, short row, short count) {
  static thread_local std::vector<unsigned char> buffer;
  const int rows = *glbTessary.sGrainRows, cols = *glbTessary.sGrainCols;
  unsigned char* body = *glbTessary.sGrainBody;
  picture* p = drawing_picture();
  const int org_x = p && glbFunc.GetOrgX ? glbFunc.GetOrgX(p) : 0;
  const int org_y = p && glbFunc.GetOrgY ? glbFunc.GetOrgY(p) : 0;
  if (rows <= 0 || cols <= 0 || !body) {
    // No paper: an even grain of the median value.
    buffer.assign(static_cast<size_t>(std::max<short>(count, 1)), static_cast<unsigned char>(*glbTessary.sGrainMedian));
    return buffer.data();
  }
  const int r = wrap(*glbTessary.grain_y_offset + row + org_y, rows);
  const int c = wrap(*glbTessary.grain_x_offset + column + org_x, cols);
  if (count < kGrainDirectLimit) return body + *glbTessary.sGrainTiledCols * r + c;
  unsigned char* out = nullptr;
  if (brush_buffers.grain_buffers && omp_get_thread_num() < brush_buffers.thread_slots)
    out = brush_buffers.grain_buffers[omp_get_thread_num()];
  if (!out) {
    buffer.resize(static_cast<size_t>(count));
    out = buffer.data();
  }
  glbFunc.Paper_GetGrain(static_cast<int16_t>(r - org_y), static_cast<int16_t>(c - org_x), count, out);
  return out;
}

void update_grain_offsets() {
  if (def().behavior_flags & kBehaviorRandomGrainLookup) {
    const int r1 = FixRand(), r2 = FixRand();
    *glbTessary.grain_x_offset = static_cast<int16_t>((*glbTessary.sGrainCols * r1) >> 16);
    *glbTessary.grain_y_offset = static_cast<int16_t>((*glbTessary.sGrainRows * r2) >> 16);
  } else {
    *glbTessary.grain_x_offset = *glbTessary.sGrainColOrg;
    *glbTessary.grain_y_offset = *glbTessary.sGrainRowOrg;
  }
}

void update_clone_offsets(Point pixel, bool clone) {
  TessaryGlobalContext& g = glbTessary;
  if (*g.clone_awaiting) {
    if (def().clone_type == 0) {
      *g.clone_delta_h = *g.clone_delta_v = 0;
      *g.master_clone_delta_h = *g.master_clone_delta_v = 0;
      *g.clone_cnt = 0;
      *g.clone_awaiting = 0;
    } else if (*g.clone_max <= 1 && *g.clone_cnt == 1 && glbFunc.add_clone_dest_cp) {
      picture* p = drawing_picture();
      Point at = pixel;
      if (p && glbFunc.GetOrgX) {
        at.h = static_cast<int16_t>(at.h + glbFunc.GetOrgX(p));
        at.v = static_cast<int16_t>(at.v + glbFunc.GetOrgY(p));
      }
      glbFunc.add_clone_dest_cp(at);
    }
  }
  if (!clone) return;
  if (*g.clone_following) {
    const int c = FracCos(*g.stroke_direc) >> 14, s = FracSin(*g.stroke_direc) >> 14;
    const double A = clone_following_amount;
    *g.clone_delta_h = static_cast<int16_t>(-((trunc_to_int(c * A / 65536.0) + 32768) >> 16));
    *g.clone_delta_v = static_cast<int16_t>(-((trunc_to_int(s * A / 65536.0) + 32768) >> 16));
  }
  const int A = def().clone_jitter_amount;
  const uint32_t now = static_cast<uint32_t>(TickCount());
  if (A > 0 && (last_clone_jitter_time == 0 ||
                now > last_clone_jitter_time + static_cast<uint32_t>(def().clone_jitter_time_threshold))) {
    last_clone_jitter_time = now;
    const int r1 = FixRand();
    (void)FixRand();
    const int r3 = FixRand();
    const int dh = ((A * r1) >> 16) - A / 2, dv = ((A * r3) >> 16) - A / 2;
    if (*g.clone_max > 1) {
      *g.clone_delta_h = static_cast<int16_t>(dh);
      *g.clone_delta_v = static_cast<int16_t>(dv);
    } else {
      *g.clone_delta_h = static_cast<int16_t>(*g.master_clone_delta_h + dh);
      *g.clone_delta_v = static_cast<int16_t>(*g.master_clone_delta_v + dv);
    }
  }
}

namespace {

// The pattern picture whose repeat the aliases follow.
picture* pattern_source(picture* pic) {
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  if (pic && pic == drawing_picture() && doc && static_cast<picture*>(doc) != pic) return doc;
  return pic;
}

Point alias_offset(int kind, int k, int W, int H, int o) {
  static const int plain[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  const int cx = plain[k][0], cy = plain[k][1];
  int dx = cx * W, dy = cy * H;
  if (kind == 2) dx += cy * o;  // rows of tiles shifted along x
  if (kind == 3) {
    static const int cols[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    dx = cols[k][0] * W;
    dy = cols[k][1] * H + cols[k][0] * o;
  }
  return Point{static_cast<int16_t>(dy), static_cast<int16_t>(dx)};
}

}  // namespace

bool next_wrap_around_alias(short* index, Point* pixel, int* position, picture* pic) {
  picture* p = pattern_source(pic);
  if (*index >= 8 || !p || !p->is_pattern || p->pattern_type < 1 || p->pattern_type > 3) return false;
  const Point off = alias_offset(p->pattern_type, *index, p->width, p->height, p->pattern_offset);
  const Point prev = *index == 0 ? Point{0, 0}
                                 : alias_offset(p->pattern_type, *index - 1, p->width, p->height, p->pattern_offset);
  // Each step moves from the previous alias to the next one.
  const int dh = off.h - prev.h, dv = off.v - prev.v;
  pixel->h = static_cast<int16_t>(pixel->h + dh);
  pixel->v = static_cast<int16_t>(pixel->v + dv);
  if (position) {
    position[0] += dh * 65536;
    position[1] += dv * 65536;
  }
  ++*index;
  return true;
}

void enumerate_pattern_symmetries(picture* pic, Point pixel, int* position, void* context, SymmetryProc proc) {
  proc(pic, pixel, position, context);
  short index = 0;
  while (next_wrap_around_alias(&index, &pixel, position, pic)) proc(pic, pixel, position, context);
}
