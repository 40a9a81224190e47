// Pixel wells: loading from the picture (over white on a layer, or composited over what lies
// below it), the stroke copies' start points, expansion to a larger dab, pick-up, resaturation
// and bleed. All on the main thread; only the row mixes touch many pixels.
#include "engine/pixel_well.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/brush_suite.h"
#include "engine/clone_mapping.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "raster/picture_database.h"
#include "raster/rip.h"

Rect last_wellbuf_rect[kStrokeCopies];
Point multicol_source{0, 0};
bool multicol_source_valid = false;

namespace {

constexpr uint32_t kTwoDimensionalWell = 0x40;
constexpr uint32_t kMultiColorBrush = 0x200000;
constexpr uint32_t kDeformableBrush = 0x400000;
constexpr int kCloningCategory = 5;
constexpr short kAlertWellTooLarge = 24;
constexpr short kAlertWellMemory = 11;

// The scratch row of the pick-up and resaturation steps; only grows.
uint32_t* tempbuf = nullptr;
int tempbuf_size = 0;

const BrushDefinition& def() { return *glbTessary.bdef; }
picture* drawing_picture() { return glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr; }
canvas* drawing_document() { return glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr; }
bool painting_layer(picture* pic) { return pic && pic != static_cast<picture*>(drawing_document()); }
int methods_category() { return glbFunc.get_methods_category ? glbFunc.get_methods_category() : 0; }
bool stroke_preview() { return glbFunc.IsDoingStrokePreview && glbFunc.IsDoingStrokePreview(); }
void alert(short number) {
  if (glbFunc.stop_alert) glbFunc.stop_alert(number);
}

void picture_size(picture* pic, int& rows, int& columns) {
  int16_t r = 0, c = 0;
  if (pic && glbFunc.zubGetPictureSize) glbFunc.zubGetPictureSize(pic, &r, &c);
  rows = r;
  columns = c;
}

int well_width(const Rect& r) { return r.right - r.left; }
int well_height(const Rect& r) { return r.bottom - r.top; }
uint32_t* well_at(uint32_t* well, const Rect& r, int dx, int dy) {
  return well + (dy - r.top) * well_width(r) + (dx - r.left);
}

// A layer pixel seen over white; the transparency byte stays.
uint32_t over_white(uint32_t p) {
  const uint32_t T = p >> 24;
  if (T == 0) return p;
  uint32_t out = p & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t c = (p >> shift) & 255;
    const uint32_t v = 255 - (((255 - c) * (255 - T) * 257 + 32768) >> 16);
    out |= v << shift;
  }
  return out;
}

// Reads count picture pixels of one row into out, as the well sees them: the layer composited
// over what lies below it when the layer picks up that colour, else its own pixels (over white
// when transparency is altered). scratch holds count pixels.
void read_well_pixels(picture* pic, int row, int column, int count, uint32_t* out, uint32_t* scratch) {
  const BrushStateRec& s = *glbTessary.BSR;
  const auto r = static_cast<int16_t>(row), c = static_cast<int16_t>(column), n = static_cast<int16_t>(count);
  if (s.pick_up_color && painting_layer(pic) && glbFunc.pb_get_composited_below_floater && rip) {
    auto* item = static_cast<layer*>(pic);
    const int ox = glbFunc.GetOrgX ? glbFunc.GetOrgX(pic) : 0, oy = glbFunc.GetOrgY ? glbFunc.GetOrgY(pic) : 0;
    glbFunc.pb_get_composited_below_floater(drawing_document(), item, static_cast<int16_t>(row + oy),
                                            static_cast<int16_t>(column + ox), n, out);
    glbFunc.zubGetPictureRow(pic, r, c, n, scratch);
    if (glbFunc.float_combine_setup) glbFunc.float_combine_setup(item);
    rip->SetCombineCoordinates(column, row);
    if (CombineProc combine = rip->GetFloatCombineProc()) combine(out, scratch, n);
    return;
  }
  glbFunc.zubGetPictureRow(pic, r, c, n, out);
  if (s.alter_transparency)
    for (int i = 0; i < count; ++i) out[i] = over_white(out[i]);
}

// One row of picture columns [left, right) into out through read(row, column, count, out): the
// row clamped to the picture, the columns outside it repeating the first and last word read.
// False when no column is inside.
template <typename Read>
bool read_clamped(int rows, int columns, int y, int left, int right, uint32_t* out, Read read) {
  const int a = std::max(left, 0), b = std::min(right, columns);
  if (a >= b || rows <= 0) return false;
  const int sy = std::clamp(y, 0, rows - 1);
  uint32_t* inside = out + (a - left);
  read(sy, a, b - a, inside);
  std::fill(out, inside, inside[0]);
  std::fill(inside + (b - a), out + (right - left), inside[b - a - 1]);
  return true;
}

bool read_clamped_row(picture* pic, int rows, int columns, int y, int left, int right, uint32_t* out,
                      uint32_t* scratch) {
  return read_clamped(rows, columns, y, left, right, out, [&](int row, int column, int count, uint32_t* to) {
    read_well_pixels(pic, row, column, count, to, scratch);
  });
}

// The same from the picture's depth database.
bool read_clamped_depth_row(picture* pic, int rows, int columns, int y, int left, int right, uint32_t* out) {
  IPictureDatabase* db = pic && pic->dd.valid() ? pic->dd.get() : nullptr;
  if (!db) return false;
  return read_clamped(rows, columns, y, left, right, out, [&](int row, int column, int count, uint32_t* to) {
    db->pb_get(static_cast<short>(row), static_cast<short>(column), static_cast<short>(count),
               reinterpret_cast<unsigned*>(to));
  });
}

bool grow_tempbuf(int width) {
  if (width <= tempbuf_size) return true;
  delete[] tempbuf;
  tempbuf = new (std::nothrow) uint32_t[width];
  tempbuf_size = tempbuf ? width : 0;
  return tempbuf != nullptr;
}

// Mixes count pixels of row towards the colour of `towards` (a row, or one colour) by amount.
void mix_row(uint32_t* row, const uint32_t* towards, float amount, int count) {
  if (g_BrushEngine_SSE) {
    mix_colors_float_SSE2(row, towards, amount, count);
    return;
  }
  for (int i = 0; i < count; ++i) row[i] = mix_colors_float(row[i], towards[i], amount);
}
void mix_row_to(uint32_t* row, uint32_t color, float amount, int count) {
  if (g_BrushEngine_SSE) {
    mix_colors_float_const_SSE2(row, color, amount, count);
    return;
  }
  for (int i = 0; i < count; ++i) row[i] = mix_colors_float(row[i], color, amount);
}

// The well's start points of the stroke copies: the chain of reflections the stroke pipeline
// paints. Returns the number of copies.
int copy_start_points(Point start, int sub_x, int sub_y, Point* points) {
  canvas* doc = drawing_document();
  const int n = doc ? std::clamp(doc->mirror_count, 0, canvas::kMaxMirrorLines) : 0;
  points[0] = start;
  if (n == 0) return 1;
  const double fx = sub_x / 65536.0, fy = sub_y / 65536.0;
  Point p = start;
  auto reflect = [&](int axis) {
    double x = p.h, y = p.v;
    mirror_point(x, y, fx, fy, doc->mirror_angles[axis] - doc->mirror_base_angle, doc->mirror_center);
    p.h = static_cast<int16_t>(std::trunc(x + 0.5));
    p.v = static_cast<int16_t>(std::trunc(y + 0.5));
  };
  for (int i = 0; i < n; ++i) {
    reflect(i);
    points[i + 1] = p;
  }
  for (int j = 0; j + 1 < n; ++j) {
    reflect(j);
    points[n + 1 + j] = p;
  }
  return 2 * n;
}

void offset_rect(Rect& r, int dh, int dv) {
  r = Rect{static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh), static_cast<int16_t>(r.bottom + dv),
           static_cast<int16_t>(r.right + dh)};
}

bool multi_color_applies() { return use_multi_color_loading() && multicol_source_valid && !stroke_preview(); }

}  // namespace

bool use_pixel_well() {
  const BrushDefinition& d = def();
  return (methods_category() == kCloningCategory || (d.behavior_flags & kTwoDimensionalWell)) && d.resat != 1.0f;
}

bool use_pixel_well_depth() {
  picture* pic = drawing_picture();
  const BrushDefinition& d = def();
  return pic && pic->dd.valid() && d.plow != 0 && (d.z_drawing_mask & 2) && pic->kind != kItemWatercolor;
}

bool use_multi_color_loading() {
  return methods_category() == kCloningCategory || (def().behavior_flags & kMultiColorBrush);
}

void multi_color_loading_setup(Point where) {
  multicol_source = where;
  multicol_source_valid = true;
}

bool use_deformable_brush() {
  const bool segmented = glbFunc.get_draw_style_brush_value && glbFunc.get_draw_style_brush_value() != 0;
  return (def().behavior_flags & kDeformableBrush) && !segmented;
}

void mirror_point(double& x, double& y, double dx, double dy, double angle, const double* centre) {
  picture* pic = drawing_picture();
  const double ox = pic && glbFunc.GetOrgX ? glbFunc.GetOrgX(pic) : 0, oy = pic && glbFunc.GetOrgY ? glbFunc.GetOrgY(pic) : 0;
  const double u0 = x + dx + ox - centre[0], v0 = y + dy + oy - centre[1];
  double u, v;
  if (angle == 0) {
    u = -u0;
    v = v0;
  } else {
    const double c = std::cos(angle), s = std::sin(angle);
    // Turn by -angle, negate the horizontal component, turn back by angle.
    const double tu = -(u0 * c + v0 * s), tv = -u0 * s + v0 * c;
    u = tu * c - tv * s;
    v = tu * s + tv * c;
  }
  x = u + centre[0] - ox - dx;
  y = v + centre[1] - oy - dy;
}

void load_buffer_with_canvas_data(Point p, uint32_t* well, uint32_t* scratch, const Rect* well_rect,
                                  Rect* last_rect) {
  *last_rect = *well_rect;
  picture* pic = drawing_picture();
  if (!well || !scratch || !pic) return;
  int rows = 0, columns = 0;
  picture_size(pic, rows, columns);
  const Rect R{static_cast<int16_t>(well_rect->top + p.v), static_cast<int16_t>(well_rect->left + p.h),
               static_cast<int16_t>(well_rect->bottom + p.v), static_cast<int16_t>(well_rect->right + p.h)};
  if (R.right <= 0 || R.left >= columns || R.bottom <= 0 || R.top >= rows) return;
  const int width = well_width(R);
  for (int y = R.top; y < R.bottom; ++y)
    read_clamped_row(pic, rows, columns, y, R.left, R.right, well + (y - R.top) * width, scratch);
}

void pixel_well_init(int copy, Point p) {
  if (copy < 0 || copy >= kStrokeCopies) return;
  const Point at = multi_color_applies() ? multicol_source : p;
  load_buffer_with_canvas_data(at, brush_buffers.wellbuf[copy], brush_buffers.wellbuf2[copy], glbTessary.wellbuf_rect,
                               &last_wellbuf_rect[copy]);
}

void pixel_well_init(Point start, int sub_x, int sub_y) {
  Point points[kStrokeCopies];
  const int copies = copy_start_points(start, sub_x, sub_y, points);
  for (int k = 0; k < copies; ++k) pixel_well_init(k, points[k]);
}

bool check_expand_2d_well(pen_header* dab, uint32_t* well, const Rect* well_rect, const Rect* last_rect) {
  Rect F;
  get_pen_rect(dab, Point{0, 0}, &F);
  const Rect& W = *well_rect;
  // The footprint never leaves the well (the well is the union of every dab); clip anyway.
  F = Rect{std::max(F.top, W.top), std::max(F.left, W.left), std::min(F.bottom, W.bottom), std::min(F.right, W.right)};
  const Rect& L = *last_rect;
  if (F.top >= F.bottom || F.left >= F.right || L.top >= L.bottom || L.left >= L.right) return false;
  bool expanded = false;
  if (F.left < L.left) {
    for (int y = F.top; y < F.bottom; ++y) std::fill(well_at(well, W, F.left, y), well_at(well, W, L.left, y), *well_at(well, W, L.left, y));
    expanded = true;
  }
  if (F.right > L.right) {
    for (int y = F.top; y < F.bottom; ++y)
      std::fill(well_at(well, W, L.right, y), well_at(well, W, F.right, y), *well_at(well, W, L.right - 1, y));
    expanded = true;
  }
  const int n = F.right - F.left;
  if (F.top < L.top) {
    for (int y = F.top; y < L.top; ++y) std::copy_n(well_at(well, W, F.left, L.top), n, well_at(well, W, F.left, y));
    expanded = true;
  }
  if (F.bottom > L.bottom) {
    for (int y = L.bottom; y < F.bottom; ++y)
      std::copy_n(well_at(well, W, F.left, L.bottom - 1), n, well_at(well, W, F.left, y));
    expanded = true;
  }
  return expanded;
}

namespace {

// The source of the resaturation: the clone source in the cloning category, else the picture.
struct WellSource {
  picture* pic = nullptr;
  short dh = 0, dv = 0;
  bool pattern = false;
  int limit_rows = 0, limit_columns = 0;
};

bool well_source(const Rect& well_rect, WellSource& src) {
  if (methods_category() != kCloningCategory) {
    src.pic = drawing_picture();
    src.limit_rows = well_height(well_rect);
    src.limit_columns = well_width(well_rect);
    return src.pic != nullptr;
  }
  brush_suite::get_clone_info(&src.pic, &src.dh, &src.dv, &src.pattern);
  if (!src.pic || !brush_buffers.clone_buffers || !brush_buffers.clone_buffers[0]) return false;
  src.limit_rows = *glbTessary.clone_buf_height;
  src.limit_columns = *glbTessary.clone_buf_width;
  return true;
}

// Mixes the well rows of the dab towards the clone source's rows under D' (a document source
// composited). A pattern source is read across the whole of D', wrapping; otherwise rows are
// clamped to the source and the columns outside it repeat the nearest fetched pixel.
void resaturate_from_source(const WellSource& src, const Rect& Dp, int first, int last, uint32_t* org, int stride,
                            float amount) {
  int rows = 0, columns = 0;
  picture_size(src.pic, rows, columns);
  if (glbFunc.composite_start) glbFunc.composite_start();
  const int width = Dp.right - Dp.left;
  for (int y = Dp.top; y < Dp.bottom; ++y) {
    if (src.pattern) {
      clone_get_composited(static_cast<short>(y), static_cast<short>(Dp.left), static_cast<short>(width), tempbuf);
    } else {
      const int sy = std::clamp(y, 0, rows - 1);
      uint32_t* inside = tempbuf + (first - Dp.left);
      clone_get_composited(static_cast<short>(sy), static_cast<short>(first), static_cast<short>(last - first),
                           inside);
      std::fill(tempbuf, inside, inside[0]);
      std::fill(inside + (last - first), tempbuf + width, inside[last - first - 1]);
    }
    mix_row(org + (y - Dp.top) * stride, tempbuf, amount, width);
  }
}

}  // namespace

void buffer_preproc(Point where, pen_header* dab, uint32_t* well, uint32_t* pickup, const Rect* well_rect) {
  const BrushDefinition& d = def();
  picture* pic = drawing_picture();
  Rect D;
  get_pen_rect(dab, where, &D);
  int rows = 0, columns = 0;
  picture_size(pic, rows, columns);
  WellSource src;
  if (!well_source(*well_rect, src)) return;
  if (D.right <= 0 || D.left >= columns || D.bottom <= 0 || D.top >= rows) return;
  Rect Dp = D;
  const bool cloning = methods_category() == kCloningCategory;
  if (!warpproc) offset_rect(Dp, src.dh, src.dv);
  if (cloning && painting_layer(pic))
    offset_rect(Dp, glbFunc.GetOrgX(pic), glbFunc.GetOrgY(pic));
  const int width = D.right - D.left;
  if (Dp.bottom - Dp.top > src.limit_rows || Dp.right - Dp.left > src.limit_columns) return alert(kAlertWellTooLarge);
  const float amount = d.resat * d.resat;
  Rect F;
  get_pen_rect(dab, Point{0, 0}, &F);
  const int stride = well_width(*well_rect);
  clone_buf_org = well_at(well, *well_rect, F.left, F.top);
  uint32_t* pickup_org = well_at(pickup, *well_rect, F.left, F.top);
  // The well is laid at the dab whether or not it is resaturated.
  if (!cloning) clone_rect = D;
  if (!grow_tempbuf(width)) return alert(kAlertWellMemory);
  int first = Dp.left, last = Dp.right;
  if (!src.pattern) {
    int source_rows = 0, source_columns = 0;
    picture_size(src.pic, source_rows, source_columns);
    first = std::max<int>(first, 0);
    last = std::min(last, source_columns);
    if (first >= last || Dp.top >= source_rows || Dp.bottom <= 0) return;
  }
  if (d.bleed > 0)
    for (int y = D.top; y < D.bottom; ++y)
      read_clamped_row(pic, rows, columns, y, D.left, D.right, pickup_org + (y - D.top) * stride, tempbuf);
  if (amount <= 0) return;
  if (cloning) return resaturate_from_source(src, Dp, first, last, clone_buf_org, stride, amount);
  for (int y = 0; y < D.bottom - D.top; ++y) mix_row_to(clone_buf_org + y * stride, glbTessary.BSR->cur_color, amount, width);
}

void pixel_well_preproc(int copy, Point where, pen_header* dab) {
  if (copy < 0 || copy >= kStrokeCopies || !dab) return;
  uint32_t* well = brush_buffers.wellbuf[copy];
  uint32_t* pickup = brush_buffers.wellbuf2[copy];
  if (!well || !pickup) return;
  const Rect& W = *glbTessary.wellbuf_rect;
  clone_buf_org_width = well_width(W);
  if (check_expand_2d_well(dab, well, &W, &last_wellbuf_rect[copy]) && !stroke_preview()) multicol_source_valid = false;
  buffer_preproc(where, dab, well, pickup, &W);
}

void pixel_well_postproc(int copy, Point, pen_header* dab) {
  if (copy < 0 || copy >= kStrokeCopies || !dab) return;
  uint32_t* well = brush_buffers.wellbuf[copy];
  uint32_t* pickup = brush_buffers.wellbuf2[copy];
  if (!well || !pickup) return;
  get_pen_rect(dab, Point{0, 0}, &last_wellbuf_rect[copy]);
  const float b = def().bleed;
  if (b == 0) return;
  const Rect& W = *glbTessary.wellbuf_rect;
  const int stride = well_width(W);
  for (int y = 0; y < well_height(W); ++y) mix_row(well + y * stride, pickup + y * stride, b, stride);
}

// ---- Depth wells ----
//
// The impasto twin of the pixel wells: each stroke copy carries the depth around its hot spot,
// adds its own depth, smooths it along its motion, lays it through the depth clone tile
// procedure and ploughs towards the depth it passes over.

bool pixel_well_depth_new[kStrokeCopies] = {};
Point pixel_well_depth_lastpt[kStrokeCopies] = {};

namespace {

constexpr uint16_t kSubtractDepth = 8;  // "z-drawing-mask": dig instead of raising
constexpr int kFlattenDepth = 2;        // "z-drawing-type": towards the flat level
constexpr int kFlatLevel = 0x8000;
constexpr float kMinSmoothing = 0.001f;
constexpr int kMaxDepth = 65535;

uint32_t* depth_well(int copy) { return reinterpret_cast<uint32_t*>(brush_buffers.wellbuf_depth[copy]); }
uint32_t* depth_pickup(int copy) { return reinterpret_cast<uint32_t*>(brush_buffers.wellbuf2_depth[copy]); }
int fraction16(float v) { return std::min(saturating_round(v * 65536.0f + 0.5f, Rounding::kTowardZero), kMaxDepth); }
bool valid_copy(int copy) { return copy >= 0 && copy < kStrokeCopies; }

}  // namespace

void pixel_well_depth_init(int copy, Point p) {
  if (!valid_copy(copy)) return;
  pixel_well_depth_new[copy] = true;
  const Rect& W = *glbTessary.wellbuf_rect;
  last_wellbuf_rect[copy] = W;
  uint32_t* well = depth_well(copy);
  picture* pic = drawing_picture();
  if (!well || !pic) return;
  int rows = 0, columns = 0;
  picture_size(pic, rows, columns);
  Rect R = W;
  offset_rect(R, p.h, p.v);
  if (R.right <= 0 || R.left >= columns || R.bottom <= 0 || R.top >= rows) return;
  for (int y = R.top; y < R.bottom; ++y)
    read_clamped_depth_row(pic, rows, columns, y, R.left, R.right, well + (y - R.top) * well_width(R));
}

void pixel_well_depth_init(Point start, int sub_x, int sub_y) {
  Point points[kStrokeCopies];
  const int copies = copy_start_points(start, sub_x, sub_y, points);
  for (int k = 0; k < copies; ++k) pixel_well_depth_init(k, points[k]);
}

void process_depth_well_resat(uint32_t* row, short, short, short count) {
  const int32_t depth = glbTessary.BSR->depth;
  if (depth <= 0) return;
  const int a = depth >> 12;
  const BrushDefinition& d = def();
  for (int i = 0; i < count; ++i) {
    int v = static_cast<int>(row[i] & 0xFFFF);
    if (d.z_drawing_type == kFlattenDepth)
      v = v < kFlatLevel ? std::min(v + a, kFlatLevel) : std::max(v - a, kFlatLevel);
    else
      v = std::clamp((d.z_drawing_mask & kSubtractDepth) ? v - a : v + a, 0, kMaxDepth);
    row[i] = static_cast<uint32_t>(v);
  }
}

namespace {

// The m = |dv| + |dh| steps of a four-connected line from (0, 0) towards (dv, dh): one row or
// one column at a time, whichever lags behind.
std::vector<Point> motion_steps(int dv, int dh) {
  const int m = std::abs(dv) + std::abs(dh), sv = dv < 0 ? -1 : 1, sh = dh < 0 ? -1 : 1;
  std::vector<Point> steps;
  steps.reserve(m);
  int rows = 0, columns = 0;
  for (int i = 0; i < m; ++i) {
    steps.push_back(Point{static_cast<int16_t>(rows * sv), static_cast<int16_t>(columns * sh)});
    const bool row_step = columns >= std::abs(dh) ||
                          (rows < std::abs(dv) && (rows + 1) * std::abs(dh) <= (columns + 1) * std::abs(dv));
    (row_step ? rows : columns) += 1;
  }
  return steps;
}

}  // namespace

void process_depth_well_smoothing(short copy, uint32_t* origin, short rows, short columns, short dv, short dh) {
  const float smoothing = def().smoothing;
  if ((dv == 0 && dh == 0) || smoothing < kMinSmoothing || !valid_copy(copy) || rows <= 0 || columns <= 0) return;
  uint32_t* well = depth_well(copy);
  uint32_t* averages = depth_pickup(copy);
  if (!well || !averages || !origin) return;
  averages += origin - well;  // the same place in the pick-up buffer
  const int stride = well_width(*glbTessary.wellbuf_rect);
  const std::vector<Point> steps = motion_steps(dv, dh);
  const auto m = static_cast<uint32_t>(steps.size());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      uint32_t sum = 0;
      for (const Point& s : steps) {
        const int y = std::clamp(r + s.v, 0, rows - 1), x = std::clamp(c + s.h, 0, columns - 1);
        sum += origin[y * stride + x] & 0xFFFF;
      }
      averages[r * stride + c] = sum / m;
    }
  const uint32_t v = static_cast<uint32_t>(fraction16(smoothing * 0.5f));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      uint32_t& word = origin[r * stride + c];
      const uint32_t low = (v * (averages[r * stride + c] & 0xFFFF) + (kMaxDepth - v) * (word & 0xFFFF) + 32768) >> 16;
      word = (word & 0xFFFF0000u) | low;
    }
}

void pixel_well_depth_preproc(int copy, Point where, pen_header* dab) {
  if (!valid_copy(copy) || !dab) return;
  const Rect& W = *glbTessary.wellbuf_rect;
  clone_buf_depth_org_width = well_width(W);
  uint32_t* well = depth_well(copy);
  uint32_t* pickup = depth_pickup(copy);
  if (!well || !pickup) return;
  check_expand_2d_well(dab, well, &W, &last_wellbuf_rect[copy]);
  picture* pic = drawing_picture();
  int rows = 0, columns = 0;
  picture_size(pic, rows, columns);
  Rect D, F;
  get_pen_rect(dab, where, &D);
  if (D.right <= 0 || D.left >= columns || D.bottom <= 0 || D.top >= rows) return;
  get_pen_rect(dab, Point{0, 0}, &F);
  clone_rect = D;
  uint32_t* org = well_at(well, W, F.left, F.top);
  uint32_t* pickup_org = well_at(pickup, W, F.left, F.top);
  clone_buf_depth_org = org;
  const int stride = well_width(W), height = D.bottom - D.top, width = D.right - D.left;
  for (int y = 0; y < height; ++y)
    process_depth_well_resat(org + y * stride, static_cast<short>(y), 0, static_cast<short>(width));
  if (pixel_well_depth_new[copy]) {
    pixel_well_depth_new[copy] = false;
  } else {
    const Point& last = pixel_well_depth_lastpt[copy];
    process_depth_well_smoothing(static_cast<short>(copy), org, static_cast<short>(height), static_cast<short>(width),
                                 static_cast<short>(where.v - last.v), static_cast<short>(where.h - last.h));
  }
  pixel_well_depth_lastpt[copy] = where;
  for (int y = D.top; y < D.bottom; ++y)
    read_clamped_depth_row(pic, rows, columns, y, D.left, D.right, pickup_org + (y - D.top) * stride);
}

void pixel_well_depth_postproc(int copy, Point, pen_header* dab) {
  if (!valid_copy(copy) || !dab) return;
  get_pen_rect(dab, Point{0, 0}, &last_wellbuf_rect[copy]);
  uint32_t* well = depth_well(copy);
  uint32_t* pickup = depth_pickup(copy);
  const Rect& W = *glbTessary.wellbuf_rect;
  const int n = well_width(W) * well_height(W);
  if (!well || !pickup || well_width(W) <= 0 || well_height(W) <= 0) return;
  const uint32_t p = static_cast<uint32_t>(fraction16(def().plow)), q = kMaxDepth - p;
  for (int i = 0; i < n; ++i) well[i] = (p * (pickup[i] & 0xFFFF) + q * (well[i] & 0xFFFF) + 32768) >> 16;
}
