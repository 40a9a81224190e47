// Tile procedures: one dab on one tile, row by row through the span walk, one span message per
// row handed to the method's span procedure. The members differ in what the message carries
// (paper grain, clone pixels, depth) and whether the destination is a pixel or one byte of it;
// one context record and one set of callbacks serve them all.
#include <omp.h>

#include <algorithm>
#include <vector>

#include "document/items.h"
#include "core/fixed_point.h"
#include "engine/brush_definition.h"
#include "engine/clone_mapping.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/media_procs.h"
#include "raster/tile.h"

namespace {

enum Member : uint8_t {
  kRegular = 0,
  kGrain = 1,          // adds paper grain
  kClone = 2,          // adds clone pixels from clone_buf_org
  kMask = 4,           // destination is one byte of a pixel or a mask byte
  kCloneDepth = 8,     // clone pixels from clone_buf_depth_org
  kWet = 16,           // destination is the wet tile, with the matching row of the aux tile
  kDigitalWet = 32,    // wet tile from slot 3 and aux tile from slot 0 (else slots 2 and 1)
};

struct TileContext {
  ITile* dest_tile = nullptr;
  ITile* depth_tile = nullptr;
  ITile* aux_tile = nullptr;
  uint32_t* dest_row = nullptr;
  uint32_t* aux_row = nullptr;
  uint32_t* depth_row = nullptr;
  uint32_t* mask_src = nullptr;
  uint32_t* clone_row = nullptr;
  uint16_t kind = 0;
  short type = 0;
  short dab_v = 0, dab_h = 0;
  short tile_left = 0, tile_top = 0;
  BrushStateRec* state = nullptr;
  short clone_top = 0, clone_left = 0, clone_bottom = 0, clone_right = 0;
  uint8_t member = kRegular;
  short mask_width = kTileSide;
  picture* pic = nullptr;
};

std::vector<TileContext> thread_contexts;

void* tile_getdataproc(void* data) {
  const int t = thread_slot(static_cast<int>(thread_contexts.size()));
  thread_contexts[t] = *static_cast<TileContext*>(data);
  return &thread_contexts[t];
}

void tile_rowproc(short pen_row, void* data) {
  TileContext& c = *static_cast<TileContext*>(data);
  const int r = c.dab_v + pen_row;
  c.dest_row = c.dest_tile->data + static_cast<size_t>(r) * kTileSide;
  if (c.depth_tile) c.depth_row = c.depth_tile->data + static_cast<size_t>(r) * kTileSide;
  if (c.aux_tile) c.aux_row = c.aux_tile->data + static_cast<size_t>(r) * kTileSide;
  if (c.member & kClone) c.clone_row = clone_buf_org + clone_buf_org_width * (r - c.clone_top) - c.clone_left;
  if (c.member & kCloneDepth)
    c.clone_row = clone_buf_depth_org + clone_buf_depth_org_width * (r - c.clone_top) - c.clone_left;
  c.mask_src = (c.member & kWet) ? c.aux_row : c.dest_row;
  if (c.state->use_mask && frisket_tile_row && glbFunc.zubGetPictureRow) {
    uint32_t* buffer = frisket_tile_row[thread_slot(g_max_num_threads)];
    const int n = (c.member & kMask) ? c.mask_width : kTileSide;
    selection_row(c.pic, c.tile_top + r, c.tile_left, n, buffer);
    c.mask_src = buffer;
  }
}

void tile_spanproc(unsigned char* coverage, short count, short pen_col, short pen_row, void* data) {
  TileContext& c = *static_cast<TileContext*>(data);
  const int col = c.dab_h + pen_col;
  VectorBrushMessage m;
  m.mode = c.kind;
  m.count = count;
  m.coverage = coverage;
  m.mask = c.mask_src + col;
  m.x = static_cast<int16_t>(c.tile_left + col);
  m.y = static_cast<int16_t>(c.tile_top + c.dab_v + pen_row);
  if (c.member & kMask) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(c.dest_row);
    m.dst = reinterpret_cast<uint32_t*>(bytes + col * c.state->mask_param + c.state->mask_channel);
  } else {
    m.dst = c.dest_row + col;
  }
  if (c.member & kGrain) m.grain = brush_get_grain(m.x, m.y, count);
  if (c.member & (kClone | kCloneDepth)) m.clone = c.clone_row + col;
  if (c.member & kWet) m.aux = c.aux_row + col;
  if (c.type == kContextDepth) {
    m.depth = c.depth_row + col;
    if (impastovectorproc) impastovectorproc(&m, c.state);
    return;
  }
  if ((c.member & kClone) && warpproc) warpproc(&m, c.state);
  if (vectorproc) vectorproc(&m, c.state);
}

struct TileClip {
  Rect rect;
  bool empty;
};

TileClip clip_to_tile(const pen_header* dab, Point corner, const tileinfo* tile, picture* pic, bool own_size) {
  TileClip out{{0, 0, 0, 0}, true};
  const int tw = own_size ? tile->width : kTileSide, th = own_size ? tile->height : kTileSide;
  if (corner.h >= tw || corner.h + dab->width <= 0 || corner.v >= th || corner.v + dab->height <= 0) return out;
  int16_t rows = 0, cols = 0;
  glbFunc.zubGetPictureSize(pic, &rows, &cols);
  // Mask tiles hold four mask pixels per word: their columns are counted in the tile's width.
  const int right = std::min(tw, cols - tile->left), bottom = std::min(th, rows - tile->top);
  out.rect = Rect{0, 0, static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
  out.empty = right <= 0 || bottom <= 0;
  return out;
}

// A context and a selection row for every thread of the team the span walk is about to make
// (its size is read here, just before the walk); false when they cannot be had.
bool ensure_thread_contexts() {
  const int team = std::max(1, omp_get_max_threads());
  if (frisket_tile_row && !reserve_thread_slots(team)) return false;
  if (thread_contexts.size() < static_cast<size_t>(team)) thread_contexts.resize(static_cast<size_t>(team));
  return true;
}

void run_member(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state, uint8_t member,
                uint16_t flags) {
  const bool mask = member & kMask;
  TileClip clip = clip_to_tile(dab, corner, tile, pic, mask);
  if (clip.empty) return;
  TileContext c;
  c.member = member;
  c.dest_tile = tile->tiles[0];
  if (member & kWet) {
    const bool digital = member & kDigitalWet;
    c.dest_tile = tile->tiles[digital ? 3 : 2];
    c.aux_tile = tile->tiles[digital ? 0 : 1];
    if (!c.aux_tile) return;
  }
  if (!c.dest_tile) return;
  c.type = tile->type;
  if (tile->type == kContextDepth) {
    c.depth_tile = tile->tiles[2];
    if (!c.depth_tile) return;
  }
  c.kind = static_cast<uint16_t>(state->drawing_mode | flags);
  c.dab_v = corner.v;
  c.dab_h = corner.h;
  c.tile_left = tile->left;
  c.tile_top = tile->top;
  c.state = state;
  c.mask_width = tile->width;
  c.pic = pic;
  if (member & (kClone | kCloneDepth)) {
    c.clone_top = static_cast<short>(clone_rect.top - tile->top);
    c.clone_left = static_cast<short>(clone_rect.left - tile->left);
    c.clone_bottom = static_cast<short>(clone_rect.bottom - tile->top);
    c.clone_right = static_cast<short>(clone_rect.right - tile->left);
    Rect& r = clip.rect;
    r.top = std::max<int16_t>(r.top, std::max<int16_t>(0, c.clone_top));
    r.left = std::max<int16_t>(r.left, std::max<int16_t>(0, c.clone_left));
    r.bottom = std::min<int16_t>(r.bottom, c.clone_bottom);
    r.right = std::min<int16_t>(r.right, c.clone_right);
    if (r.bottom <= r.top || r.right <= r.left) return;
    if (!((member & kClone) ? clone_buf_org : clone_buf_depth_org)) return;
  }
  if (!ensure_thread_contexts()) return;
  const Point hot{static_cast<int16_t>(corner.v + dab->org_v), static_cast<int16_t>(corner.h + dab->org_h)};
  for_all_pen_spans(dab, hot, &clip.rect, &c, nullptr, tile_rowproc, tile_spanproc, tile_getdataproc);
}

constexpr uint16_t kGrainFlag = 0x8000;
constexpr uint16_t kCloneFlag = 0x4000;
constexpr uint16_t kWetFlag = 0x2000;

}  // namespace

void selection_row(picture* target, int row, int column, int count, uint32_t* out) {
  std::fill(out, out + count, 0xFF000000u);
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  if (!doc) return;
  const bool layer = target && target != static_cast<picture*>(doc);
  const int r = row + (layer ? glbFunc.GetOrgY(target) : 0);
  const int x0 = column + (layer ? glbFunc.GetOrgX(target) : 0);
  int16_t rows = 0, columns = 0;
  glbFunc.zubGetPictureSize(doc, &rows, &columns);
  const int a = std::max(0, x0), b = std::min<int>(columns, x0 + count);
  if (r < 0 || r >= rows || b <= a) return;
  glbFunc.zubGetPictureRow(doc, static_cast<int16_t>(r), static_cast<int16_t>(a), static_cast<int16_t>(b - a),
                           out + (a - x0));
}

void regular_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kRegular, 0);
}
void grain_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kGrain, kGrainFlag);
}
void regular_clone_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kClone, kCloneFlag);
}
void grain_clone_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kGrain | kClone, kGrainFlag | kCloneFlag);
}
void regular_clone_depth_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kCloneDepth, kCloneFlag);
}
void regular_mask_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kMask, 0);
}
void grain_mask_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kMask | kGrain, kGrainFlag);
}
// The clone store fills the clone buffer and makes the undo copies; this method changes no pixel.
void drop_clone_tile(pen_header*, Point, tileinfo*, picture*, BrushStateRec*) {}

// The erasers and the digital-wet, marker and impasto depth procedures are the engine's own; a
// media module may replace them.
MediaSpanProcs media_span_procs = [] {
  MediaSpanProcs procs;
  procs.pen_eraser = pen_eraser;
  procs.mask_eraser = mask_eraser;
  procs.grain_digital_wet_subtractive = grain_digital_wet_subtractive;
  procs.digital_wet_diffuse_subtractive = digital_wet_diffuse_subtractive;
  procs.digital_wet_remove_density = digital_wet_remove_density;
  procs.grain_marker_opacity = grain_marker_opacity;
  procs.vp_pen = vp_pen;
  procs.vp_pen_limit = vp_pen_limit;
  procs.vp_pen_grain = vp_pen_grain;
  procs.vp_clone = vp_clone;
  procs.vp_weaving = vp_weaving;
  procs.vp_vector = vp_vector;
  return procs;
}();

void grain_wet_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kWet | kGrain, kGrainFlag | kWetFlag);
}
void grain_digital_wet_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  run_member(dab, corner, tile, pic, state, kWet | kDigitalWet | kGrain, kGrainFlag | kWetFlag);
}

namespace {

// Depth pass of the eraser: depth limited toward the average depth around the dab's centre.
void eraser_depth_pass(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  state->depth = state->opacity;
  state->depth_8_8 = static_cast<uint16_t>(state->opacity >> 8);
  state->smoothing = 0;
  state->smoothing_8_8 = 0;
  const int h = tile->left + corner.h + dab->org_h, v = tile->top + corner.v + dab->org_v;
  const int r = round_fixed(glbTessary.bdef->radius * 0.66);
  z_average = glbFunc.load_averaged_pixel_depth
                  ? static_cast<int32_t>(glbFunc.load_averaged_pixel_depth(pic, static_cast<int16_t>(h),
                                                                           static_cast<int16_t>(v), r))
                  : 0;
  tile->type = kContextDepth;
  impastovectorproc = installed_media_proc(media_span_procs.vp_pen_limit);
  regular_tile(dab, corner, tile, pic, state);
  impastovectorproc = nullptr;
}

}  // namespace

void eraser_tile(pen_header* dab, Point corner, tileinfo* tile, picture* pic, BrushStateRec* state) {
  const VectorProc remembered = vectorproc;
  tile->type = kContextColor;
  if (eraser_keeps_transparency()) {
    vectorproc = installed_media_proc(media_span_procs.pen_eraser);
    regular_tile(dab, corner, tile, pic, state);
  } else {
    state->mask_param = 4;
    state->mask_channel = 3;
    vectorproc = installed_media_proc(media_span_procs.mask_eraser);
    regular_mask_tile(dab, corner, tile, pic, state);
  }
  if (tile->tiles[2]) eraser_depth_pass(dab, corner, tile, pic, state);
  const int method = glbTessary.bdef->pen_type;
  if (pic && pic->digital_wet && tile->databases[3] && tile->tiles[3] && method != 44 && method != 45) {
    tile->type = kContextColor;
    vectorproc = installed_media_proc(media_span_procs.digital_wet_remove_density);
    grain_digital_wet_tile(dab, corner, tile, pic, state);
  }
  vectorproc = remembered;
}
