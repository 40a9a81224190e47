// The drop stores: a drop dab lays no paint of its own but pushes the pixels under it along the
// stroke. Every covered pixel takes the picture's pixel from a point behind it, further for
// more coverage (and grain, and selection), up to the state's grain times the dab radius; with
// opacity the pushed colour is drawn toward the current colour. Each pixel samples its
// neighbours, so a dab is computed in full from the unchanged picture and written back after.
// The random, comb and clone-comb stores alter the pixels under a dab in the same two passes:
// grain-shaped noise, or a streak along the stroke from the pixels ahead and behind.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/color_math.h"
#include "core/fixed_point.h"
#include "core/random.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "engine/brush_records.h"
#include "engine/brush_suite.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/vector_procs.h"
#include "host/ticks.h"

namespace {

constexpr int32_t kNoDirection = 100 << 16;  // 100.0 radians: no stroke direction yet

// What a two-pass dab does to the pixels under it.
enum class Alter { Drop, DropDepth, Random, Comb, CloneComb };

struct DropContext {
  short width = 0;
  short row = 0;
  short drawing_mode = 1;
  short top = 0, left = 0, bottom = 0, right = 0;
  short origin_v = 0, origin_h = 0;
  int32_t row_y = 0;
  uint32_t* result_row = nullptr;
  uint32_t* mask_row = nullptr;
  picture* target = nullptr;
  int32_t shift_x = 0, shift_y = 0;
  uint32_t write_mask = 0xFFFFFFFFu;
  uint32_t* result_buffer = nullptr;
  uint32_t* mask_buffer = nullptr;
  int method = 17;
  bool depth = false;
  Alter alter = Alter::Drop;
  picture* source = nullptr;  // the clone comb's side pixels
  int32_t dab_seed = 0;       // the random store's stream of the dab; each row draws its own
  int32_t stream = 0;
  BrushStateRec* state = nullptr;
};

std::vector<DropContext> dropcontext_array;
std::vector<std::vector<uint32_t>> drop_mask_rows;  // one row of selection pixels per thread (as wide as the dab)

bool grain_method(int m) { return m == 31 || m == 33; }
bool soft_method(int m) { return m == 17 || m == 31; }

int32_t weight_limit(int method, int drawing_mode) {
  const bool plain = drawing_mode == 1;
  if (grain_method(method)) return plain ? 65025 : 64770;
  return plain ? 65280 : 65025;
}

void* drop_getdataproc(void* data) {
  auto* contexts = static_cast<DropContext*>(data);
  const int t = std::min<int>(omp_get_thread_num(), static_cast<int>(dropcontext_array.size()) - 1);
  return &contexts[t];
}

void drop_rectproc(Rect*, Rect* relative, Point corner, short, short, void* data) {
  DropContext& c = *static_cast<DropContext*>(data);
  c.top = relative->top;
  c.left = relative->left;
  c.bottom = relative->bottom;
  c.right = relative->right;
  c.width = static_cast<short>(c.right - c.left);
  c.origin_v = corner.v;
  c.origin_h = corner.h;
}

void set_row(DropContext& c, short pen_row) {
  c.row = static_cast<short>(c.origin_v + pen_row);
  const bool centre = c.alter == Alter::Comb || c.alter == Alter::CloneComb || soft_method(c.method);
  c.row_y = c.row * 65536 + (centre ? 32768 : 0);
  // A random stream per row keeps the noise the same whichever thread paints the row.
  c.stream = static_cast<int32_t>((static_cast<uint32_t>(c.dab_seed) + static_cast<uint32_t>(c.row) * 7919u) & 0x7FFFFFFF);
  if (c.stream == 0 || c.stream == 0x7FFFFFFF) c.stream = kDefaultRandomSeed;
  // One shared result buffer indexed by dab row: the second pass may run a row on any thread.
  c.result_row = c.result_buffer + static_cast<size_t>(pen_row - c.top) * c.width;
}

// The document's pixels under the target's row; their top bytes are the selection.
void read_selection_row(DropContext& c) {
  selection_row(c.target, c.row, c.origin_h + c.left, c.width, c.mask_buffer);
  c.mask_row = c.mask_buffer;
}

void drop_rowproc(short pen_row, void* data) {
  DropContext& c = *static_cast<DropContext*>(data);
  set_row(c, pen_row);
  const bool read_mask = c.depth ? c.drawing_mode != 1 : c.state->use_mask != 0;
  if (read_mask)
    read_selection_row(c);
  else
    c.mask_row = c.result_row;
}

void drop_rowproc2(short pen_row, void* data) { set_row(*static_cast<DropContext*>(data), pen_row); }

void read_span(const DropContext& c, int x0, int count, uint32_t* out) {
  if (!c.depth) {
    glbFunc.zubGetPictureRow(c.target, c.row, static_cast<int16_t>(x0), static_cast<int16_t>(count), out);
    return;
  }
  for (int i = 0; i < count; ++i)
    out[i] = glbFunc.load_pixel_layer(c.target, kLayerDD, static_cast<int16_t>(x0 + i), c.row);
}

uint32_t sample_behind(const DropContext& c, int x, int32_t dx, int32_t dy) {
  if (soft_method(c.method) && !c.depth)
    return glbFunc.zubGetPicturePixelInterp(c.target, x * 65536 + 32768 - dx, c.row_y - dy);
  const int layer_kind = c.depth ? kLayerDD : kLayerPD;
  const int sx = (x * 65536 - dx + 32768) >> 16, sy = (c.row * 65536 - dy + 32768) >> 16;
  return glbFunc.zubGetPicturePixel(c.target, layer_kind, static_cast<int16_t>(sx), static_cast<int16_t>(sy));
}

int32_t weight_of(int method, int mode, int v, int g, int m) {
  if (!grain_method(method)) return mode == 1 ? v * 256 : mode == 2 ? v * m : v * (255 - m);
  return mode == 1 ? g * v : mode == 2 ? (m * g * v) >> 8 : (g * v * (255 - m)) >> 8;
}

void drop_spanproc(unsigned char* coverage, short count, short pen_left, short, void* data) {
  DropContext& c = *static_cast<DropContext*>(data);
  const BrushStateRec& s = *c.state;
  const int x0 = c.origin_h + pen_left;
  uint32_t* results = c.result_row + (pen_left - c.left);
  const uint32_t* mask = c.mask_row + (pen_left - c.left);
  const unsigned char* grain = grain_method(c.method) ? brush_get_grain(static_cast<short>(x0), c.row, count) : nullptr;
  read_span(c, x0, count, results);
  const int opacity = c.depth ? 0 : (grain_method(c.method) ? s.opacity_m258 : s.opacity_m257);
  for (int i = 0; i < count; ++i) {
    const int v = coverage[i];
    const int m = c.drawing_mode == 1 ? 255 : static_cast<int>(mask[i] >> 24);
    if (v == 0 || (c.drawing_mode == 2 && m == 0) || (c.drawing_mode == 3 && m == 255)) continue;
    const int32_t w = weight_of(c.method, c.drawing_mode, v, grain ? grain[i] : 0, m);
    const auto dx = saturating_round(static_cast<double>(c.shift_x) * w / 65536.0, Rounding::kTowardZero);
    const auto dy = saturating_round(static_cast<double>(c.shift_y) * w / 65536.0, Rounding::kTowardZero);
    uint32_t p = sample_behind(c, x0 + i, dx, dy);
    if (c.depth) {
      results[i] = p;
      continue;
    }
    if (opacity != 0) {
      const int amount = grain_method(c.method) ? (w * opacity) >> 8 : v * opacity;
      p = (p & 0xFF000000u) |
          (mix_colors(p, s.cur_color, static_cast<unsigned short>(std::min(amount, 0xFFFF))) & 0x00FFFFFFu);
    }
    results[i] = (results[i] & ~c.write_mask) | (p & c.write_mask);
  }
}

void drop_storespan(unsigned char*, short count, short pen_left, short, void* data) {
  DropContext& c = *static_cast<DropContext*>(data);
  uint32_t* results = c.result_row + (pen_left - c.left);
  const int x0 = c.origin_h + pen_left;
  if (!c.depth) {
    glbFunc.zubPutPictureRow(c.target, c.row, static_cast<int16_t>(x0), count, results);
    return;
  }
  for (int i = 0; i < count; ++i)
    glbFunc.save_pixel_layer(c.target, kLayerDD, static_cast<int16_t>(x0 + i), c.row, results[i]);
}

void random_spanproc(unsigned char* coverage, short count, short pen_left, short, void* data) {
  DropContext& c = *static_cast<DropContext*>(data);
  const int x0 = c.origin_h + pen_left;
  uint32_t* results = c.result_row + (pen_left - c.left);
  const unsigned char* grain = brush_get_grain(static_cast<short>(x0), c.row, count);
  glbFunc.zubGetPictureRow(c.target, c.row, static_cast<int16_t>(x0), count, results);
  const int32_t G = c.state->grain;
  for (int i = 0; i < count; ++i) {
    c.stream = park_miller_step(c.stream);
    const int32_t s = c.stream;
    const int32_t t = ((grain[i] - 128) * coverage[i] + (s & 511) - 256) >> 8;
    const int32_t n = static_cast<int32_t>((static_cast<int64_t>(t) * G + ((s >> 12) & 65535) - 32768) >> 16);
    uint32_t p = results[i] & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
      p |= static_cast<uint32_t>(std::clamp(static_cast<int>((results[i] >> shift) & 255) + n, 0, 255)) << shift;
    results[i] = p;
  }
}

// 2 x the mean of three channels, less 128, within 0 to 255: a streak of contrast.
uint32_t comb_colour(uint32_t a, uint32_t b, uint32_t u) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int sum = static_cast<int>(((a >> shift) & 255) + ((b >> shift) & 255) + ((u >> shift) & 255));
    out |= static_cast<uint32_t>(std::clamp(2 * ((sum + 2) / 3) - 128, 0, 255)) << shift;
  }
  return out;
}

void comb_spanproc(unsigned char* coverage, short count, short pen_left, short, void* data) {
  DropContext& c = *static_cast<DropContext*>(data);
  const int x0 = c.origin_h + pen_left;
  uint32_t* results = c.result_row + (pen_left - c.left);
  glbFunc.zubGetPictureRow(c.target, c.row, static_cast<int16_t>(x0), count, results);
  picture* sides = c.alter == Alter::CloneComb ? c.source : c.target;
  for (int i = 0; i < count; ++i) {
    const uint32_t U = results[i];
    const int v = coverage[i], m = static_cast<int>(U >> 24);
    if ((c.drawing_mode == 2 && m == 0) || (c.drawing_mode == 3 && m == 255)) continue;
    const int32_t w = c.drawing_mode == 1 ? v * 256 : c.drawing_mode == 2 ? m * v : v * (255 - m);
    const auto dx = saturating_round(static_cast<double>(c.shift_x) * w / 65536.0, Rounding::kTowardZero);
    const auto dy = saturating_round(static_cast<double>(c.shift_y) * w / 65536.0, Rounding::kTowardZero);
    const int32_t X = (x0 + i) * 65536 + 32768;
    if (c.drawing_mode != 1) {
      const uint32_t S = glbFunc.zubGetPicturePixelInterp(c.target, X - dx, c.row_y - dy);
      results[i] = (U & 0xFF000000u) | (S & 0x00FFFFFFu);
      continue;
    }
    if (v == 0) continue;
    const uint32_t A = glbFunc.zubGetPicturePixel(sides, kLayerPD, static_cast<int16_t>((X - dx) >> 16),
                                                  static_cast<int16_t>((c.row_y - dy) >> 16));
    const uint32_t B = glbFunc.zubGetPicturePixel(sides, kLayerPD, static_cast<int16_t>((X + dx) >> 16),
                                                  static_cast<int16_t>((c.row_y + dy) >> 16));
    const auto amount = static_cast<unsigned short>(std::min(v * c.state->opacity_m257, 0xFFFF));
    results[i] = (U & 0xFF000000u) | (mix_colors(U, comb_colour(A, B, U), amount) & 0x00FFFFFFu);
  }
}

// The stroke's shift per unit of weight: grain x radius along the direction, over the limit.
void set_shift(DropContext& c, int32_t direction, int32_t limit) {
  const double a = std::trunc(static_cast<double>(c.state->grain) * *glbTessary.cur_radius / 65536.0);
  const double cosine = FracCos(direction) >> 14, sine = FracSin(direction) >> 14;
  const double bx = std::trunc(a * cosine / 65536.0), by = std::trunc(a * sine / 65536.0);
  c.shift_x = saturating_round(bx / limit * 65536.0, Rounding::kTowardZero);
  c.shift_y = saturating_round(by / limit * 65536.0, Rounding::kTowardZero);
}

int32_t alter_weight_limit(Alter alter, int method, int drawing_mode) {
  if (alter == Alter::Drop || alter == Alter::DropDepth) return weight_limit(method, drawing_mode);
  return drawing_mode == 1 ? 65280 : 65025;
}

// The common dab of the two-pass stores: contexts, the dab on the picture, the undo save, the
// shift along the stroke (or the random seed), then the computing pass and the writing pass.
void alter_dab(void* dab, Point position, void* pic, BrushStateRec* state, Alter alter) {
  const int threads = std::max(1, omp_get_max_threads());
  if (static_cast<int>(dropcontext_array.size()) < threads) dropcontext_array.resize(threads);
  if (static_cast<int>(drop_mask_rows.size()) < threads) drop_mask_rows.resize(threads);
  auto* target = static_cast<picture*>(pic);
  for (DropContext& c : dropcontext_array) {
    c = DropContext{};
    c.target = target;
    c.drawing_mode = state->drawing_mode;
  }
  const int32_t direction = *glbTessary.stroke_direc;
  if (alter != Alter::Random && direction == kNoDirection) return;
  update_clone_offsets(position, false);
  update_grain_offsets();
  if (!dab || !pic) return;
  auto* pen = static_cast<pen_header*>(dab);
  Rect rect;
  get_pen_rect(pen, position, &rect);
  int16_t rows = 0, cols = 0;
  glbFunc.zubGetPictureSize(target, &rows, &cols);
  picture* source = nullptr;
  if (alter == Alter::CloneComb) {
    short dh = 0, dv = 0;
    bool pattern = false;
    brush_suite::get_clone_info(&source, &dh, &dv, &pattern);
    if (!source) return;
  }
  uint32_t* results = brush_buffers.clone_buffers ? brush_buffers.clone_buffers[0] : nullptr;
  if (!results) return;
  if (rect.top >= rows || rect.bottom < 0 || rect.left >= cols || rect.right < 0) return;
  // The results of the whole clipped dab share the clone buffer.
  const long area = static_cast<long>(*glbTessary.clone_buf_width) * *glbTessary.clone_buf_height;
  if (static_cast<long>(pen->width) * pen->height > area) return;
  glbFunc.zubTouchCanvas();
  glbFunc.zubTouchRect(&rect);
  int32_t dab_seed = 0;
  if (alter == Alter::Random) {
    seed = TickCount() > 0 ? TickCount() : kDefaultRandomSeed;
    dab_seed = seed;
  }
  for (auto& row : drop_mask_rows)
    if (static_cast<int>(row.size()) < pen->width) row.resize(pen->width);
  const int method = glbTessary.bdef->pen_type;
  for (int t = 0; t < static_cast<int>(dropcontext_array.size()); ++t) {
    DropContext& c = dropcontext_array[t];
    c.result_buffer = results;
    c.mask_buffer = drop_mask_rows[t].data();
    c.method = method;
    c.alter = alter;
    c.depth = alter == Alter::DropDepth;
    c.source = source;
    c.dab_seed = dab_seed;
    c.state = state;
    c.write_mask = state->alter_transparency ? 0xFFFFFFFFu : 0x00FFFFFFu;
    if (alter != Alter::Random) set_shift(c, direction, alter_weight_limit(alter, method, state->drawing_mode));
  }
  const bool drop = alter == Alter::Drop || alter == Alter::DropDepth;
  PenSpanProc compute = drop ? drop_spanproc : alter == Alter::Random ? random_spanproc : comb_spanproc;
  Rect clip{0, 0, rows, cols};
  for_all_pen_spans(pen, position, &clip, dropcontext_array.data(), drop_rectproc, drop ? drop_rowproc : drop_rowproc2,
                    compute, drop_getdataproc);
  for_all_pen_spans(pen, position, &clip, dropcontext_array.data(), drop_rectproc, drop_rowproc2, drop_storespan,
                    drop_getdataproc);
}

}  // namespace

void drop_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  alter_dab(dab, position, pic, state, Alter::Drop);
}

void drop_depth_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  if (!pic || !static_cast<picture*>(pic)->dd.valid()) return;
  alter_dab(dab, position, pic, state, Alter::DropDepth);
}

void random_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  alter_dab(dab, position, pic, state, Alter::Random);
}

void comb_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  alter_dab(dab, position, pic, state, Alter::Comb);
}

void clone_comb_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  alter_dab(dab, position, pic, state, Alter::CloneComb);
}

namespace {

void install_alter_store(DabStoreProc store) {
  install_store_proc(store);
  tileproc = nullptr;
  vectorproc = nullptr;
}

}  // namespace

void set_random_brush_type() { install_alter_store(random_store); }
void set_comb_brush_type() { install_alter_store(comb_store); }
void set_clone_comb_brush_type() { install_alter_store(clone_comb_store); }
