// Store procedures that walk the tiles under a dab, their store tile procedures with the undo
// copy before the first change of each tile, and the choice of the three procedures of a
// brush method.
#include <algorithm>
#include <cmath>

#include "core/fixed_point.h"
#include "core/random.h"
#include "document/items.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "engine/brush_records.h"
#include "engine/clone_mapping.h"
#include "engine/dab_store.h"
#include "engine/pixel_well.h"
#include "engine/host_tables.h"
#include "engine/media_procs.h"
#include "engine/stroke.h"
#include "host/memory.h"
#include "core/color_math.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

DabTileProc tileproc = nullptr;
DabTileProc impastotileproc = nullptr;
VectorProc vectorproc = nullptr;
VectorProc impastovectorproc = nullptr;
DabStoreProc impastostoreproc = nullptr;
Rect clone_rect{0, 0, 0, 0};
uint32_t* clone_buf_org = nullptr;
int clone_buf_org_width = 0;
uint32_t* clone_buf_depth_org = nullptr;
int clone_buf_depth_org_width = 0;
int32_t z_average = 0;
int32_t pdef_forwards[4] = {0x10000, 0, 0, 0x10000};
int32_t pdef_backwards[4] = {0x10000, 0, 0, 0x10000};

namespace {

constexpr short kAlertCloneTooLarge = 24;
const BrushDefinition& def() { return *glbTessary.bdef; }
canvas* drawing_document() { return glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr; }

// The dab rectangle when it touches the picture at all.
bool dab_rect_on_picture(void* dab, Point position, void* pic, Rect& rect) {
  get_pen_rect(static_cast<pen_header*>(dab), position, &rect);
  int16_t rows = 0, cols = 0;
  glbFunc.zubGetPictureSize(static_cast<picture*>(pic), &rows, &cols);
  return !(rect.top >= rows || rect.bottom < 0 || rect.left >= cols || rect.right < 0);
}

void walk_tiles(void* dab, void* pic, short type, Rect& rect, BrushStateRec* state, TileProc proc) {
  contextinfo c;
  c.pic = static_cast<picture*>(pic);
  c.type = type;
  c.rect = &rect;
  c.state = state;
  c.data = dab;
  for_all_tiles_touching_rect(&c, proc);
}

void walk(void* dab, void* pic, short type, Rect& rect, BrushStateRec* state, TileProc proc) {
  glbFunc.zubTouchCanvas();
  walk_tiles(dab, pic, type, rect, state, proc);
}

struct UndoTarget {
  undo_stack_entry* entry = nullptr;
  bool save = false;
};

UndoTarget undo_target() {
  UndoTarget u;
  canvas* doc = drawing_document();
  u.entry = doc && glbFunc.get_latest_undo ? glbFunc.get_latest_undo(doc) : nullptr;
  u.save = glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo && !(doc && doc->undo_suspended);
  return u;
}

IPictureDatabase* entry_database(undo_stack_entry* e, int j) {
  if (!e) return nullptr;
  picture_database& h = j == 0 ? e->undo_tiles : e->saved_aux[j - 1];
  return h.valid() ? h.get() : nullptr;
}

// Lets the tile of slot k be changed, copying it first into `undo` when save is on, and takes
// up the writable tile that the copy leaves in the slot. False when the copy failed.
bool touch_slot(tileinfo* t, int k, bool save, IPictureDatabase* undo) {
  IPictureDatabase* db = t->databases[k];
  if (!db) return true;
  if (glbFunc.touch_tile(db, t->col, t->row, save, undo) != 0) return false;
  ITile* now = db->slot(t->col, t->row)->RGetTile(false);
  if (now != t->tiles[k]) {
    if (t->tiles[k]) t->tiles[k]->flags &= ~kTileLocked;
    if (now) now->flags |= kTileLocked;
    t->tiles[k] = now;
  }
  return true;
}

// Copies slot k's tile into the entry's database j before it changes.
bool copy_before_change(tileinfo* t, int k, int j, const UndoTarget& u) {
  return touch_slot(t, k, u.save, entry_database(u.entry, j));
}

Point tile_corner(const contextinfo* c, const tileinfo* t) {
  return Point{static_cast<int16_t>(c->rect->top - t->top), static_cast<int16_t>(c->rect->left - t->left)};
}

}  // namespace

DabStoreProc current_store_proc() {
  return *glbTessary.storeproc;
}
void install_store_proc(DabStoreProc proc) { *glbTessary.storeproc = proc; }

void pen_store_tile_proc(contextinfo* c, tileinfo* t) {
  if (!t->tiles[0]) return;
  if (!copy_before_change(t, 0, 0, undo_target())) return;
  if (t->tiles[0] && tileproc) tileproc(static_cast<pen_header*>(c->data), tile_corner(c, t), t, c->pic, c->state);
}

void pen_mask_store_tile_proc(contextinfo* c, tileinfo* t) {
  IPictureDatabase* db = t->databases[0];
  const bool undo_on = glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo;
  if (db && !touch_slot(t, 0, undo_on, nullptr)) return;
  if (t->tiles[0] && tileproc) tileproc(static_cast<pen_header*>(c->data), tile_corner(c, t), t, c->pic, c->state);
}

void pen_depth_store_tile_proc(contextinfo* c, tileinfo* t) {
  if (!t->tiles[0]) return;
  if (!copy_before_change(t, 2, 2, undo_target())) return;
  if (t->tiles[2] && impastotileproc)
    impastotileproc(static_cast<pen_header*>(c->data), tile_corner(c, t), t, c->pic, c->state);
}

void pen_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  update_clone_offsets(position, false);
  update_grain_offsets();
  Rect rect;
  if (!dab || !pic || !dab_rect_on_picture(dab, position, pic, rect)) return;
  walk(dab, pic, kContextColor, rect, state, pen_store_tile_proc);
}

void pen_mask_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  update_clone_offsets(position, false);
  update_grain_offsets();
  Rect rect;
  if (!dab || !pic || !dab_rect_on_picture(dab, position, pic, rect)) return;
  walk(dab, pic, kContextMask, rect, state, pen_mask_store_tile_proc);
}

namespace {

void average_depth_under(void* pic, Point position) {
  const int r = round_fixed(static_cast<float>(0.66f * def().radius));
  z_average = glbFunc.load_averaged_pixel_depth
                  ? static_cast<int32_t>(glbFunc.load_averaged_pixel_depth(static_cast<picture*>(pic), position.h,
                                                                           position.v, r))
                  : 0;
}

bool has_depth(void* pic) { return pic && static_cast<picture*>(pic)->dd.valid(); }

}  // namespace

void pen_depth_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  update_clone_offsets(position, false);
  update_grain_offsets();
  Rect rect;
  if (!dab || !pic || !dab_rect_on_picture(dab, position, pic, rect)) return;
  glbFunc.zubTouchCanvas();
  average_depth_under(pic, position);
  if (!impastovectorproc || !has_depth(pic)) return;
  walk_tiles(dab, pic, kContextDepth, rect, state, pen_depth_store_tile_proc);
}

namespace {

// Fills the thread-0 clone buffer with the source under the dab (plain offset clones).
void fill_clone_buffer(picture* source, bool pattern, const Rect& src, const Rect& dab_rect, picture* dest,
                       uint32_t* buffer, int width) {
  int16_t src_rows = 0, src_cols = 0, dst_rows = 0, dst_cols = 0;
  glbFunc.zubGetPictureSize(source, &src_rows, &src_cols);
  glbFunc.zubGetPictureSize(dest, &dst_rows, &dst_cols);
  const int w = src.right - src.left;
  for (int r = src.top; r < src.bottom; ++r) {
    uint32_t* row = buffer + static_cast<size_t>(width) * (r - src.top);
    const bool inside = r >= 0 && r < src_rows && src.left >= 0 && src.right <= src_cols;
    if (pattern || inside) {
      glbFunc.zubGetPictureRow(source, static_cast<int16_t>(r), src.left, static_cast<int16_t>(w), row);
      continue;
    }
    // Outside the source the destination keeps its own pixels.
    const int dr = dab_rect.top + (r - src.top);
    const int c0 = std::max<int>(0, dab_rect.left), c1 = std::min<int>(dst_cols, dab_rect.right);
    if (dr >= 0 && dr < dst_rows && c1 > c0)
      glbFunc.zubGetPictureRow(dest, static_cast<int16_t>(dr), static_cast<int16_t>(c0), static_cast<int16_t>(c1 - c0),
                               row + (c0 - dab_rect.left));
    if (r >= 0 && r < src_rows) {
      const int s0 = std::max<int>(0, src.left), s1 = std::min<int>(src_cols, src.right);
      if (s1 > s0)
        glbFunc.zubGetPictureRow(source, static_cast<int16_t>(r), static_cast<int16_t>(s0),
                                 static_cast<int16_t>(s1 - s0), row + (s0 - src.left));
    }
  }
}

}  // namespace

namespace {

// The clone stores' common part: the source under the dab fetched into the thread-0 clone
// buffer (for colour only when no pixel well does it) and clone_rect set. False when
// the dab is skipped.
bool prepare_clone(void* dab, Point position, void* pic, BrushStateRec* state, bool depth, Rect& rect) {
  update_clone_offsets(position, true);
  update_grain_offsets();
  if (!dab || !pic) return false;
  get_pen_rect(static_cast<pen_header*>(dab), position, &rect);
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  if (!source) return false;
  const bool pattern = source->is_pattern != 0;
  uint32_t* buffer = brush_buffers.clone_buffers ? brush_buffers.clone_buffers[0] : nullptr;
  const int buf_h = *glbTessary.clone_buf_height, buf_w = *glbTessary.clone_buf_width;
  if (!buffer) return false;
  if (!dab_rect_on_picture(dab, position, pic, rect)) return false;
  glbFunc.zubTouchCanvas();
  Rect src = rect;
  picture* dest = static_cast<picture*>(pic);
  if (static_cast<picture*>(drawing_document()) != dest) {
    const int ox = glbFunc.GetOrgX(dest), oy = glbFunc.GetOrgY(dest);
    src = Rect{static_cast<int16_t>(src.top + oy), static_cast<int16_t>(src.left + ox),
               static_cast<int16_t>(src.bottom + oy), static_cast<int16_t>(src.right + ox)};
  }
  if (!warpproc) {
    const int dh = *glbTessary.clone_delta_h, dv = *glbTessary.clone_delta_v;
    src = Rect{static_cast<int16_t>(src.top + dv), static_cast<int16_t>(src.left + dh),
               static_cast<int16_t>(src.bottom + dv), static_cast<int16_t>(src.right + dh)};
  }
  const int h = src.bottom - src.top, w = src.right - src.left;
  if (h > buf_h || w > buf_w) {
    glbFunc.stop_alert(kAlertCloneTooLarge);
    return false;
  }
  int16_t src_rows = 0, src_cols = 0;
  glbFunc.zubGetPictureSize(source, &src_rows, &src_cols);
  if (state->random_clone_lookup && w < src_cols && h < src_rows) {
    const int r1 = FixRand(), r2 = FixRand();
    src.left = static_cast<int16_t>(((src_cols - w) * r1) >> 16);
    src.top = static_cast<int16_t>(((src_rows - h) * r2) >> 16);
    src.right = static_cast<int16_t>(src.left + w);
    src.bottom = static_cast<int16_t>(src.top + h);
  }
  glbFunc.composite_start();
  if (depth || !use_pixel_well()) {
    (depth ? clone_buf_depth_org : clone_buf_org) = buffer;
    (depth ? clone_buf_depth_org_width : clone_buf_org_width) = buf_w;
    if (!warpproc) fill_clone_buffer(source, pattern, src, rect, dest, buffer, buf_w);
  }
  clone_rect = rect;
  return true;
}

}  // namespace

void clone_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  Rect rect;
  if (!prepare_clone(dab, position, pic, state, false, rect)) return;
  walk_tiles(dab, pic, kContextColor, rect, state, pen_store_tile_proc);
}

void clone_depth_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  Rect rect;
  if (!prepare_clone(dab, position, pic, state, true, rect)) return;
  average_depth_under(pic, position);
  if (!impastovectorproc || !has_depth(pic)) return;
  walk_tiles(dab, pic, kContextDepth, rect, state, pen_depth_store_tile_proc);
}

// ---- Wet, digital-wet and eraser stores ----

namespace {

uint8_t wet_mode_of_definition() { return def().post_diffuse <= 0 ? 2 : 0; }
bool watercolour_layer(void* pic) { return pic && static_cast<picture*>(pic)->kind == kItemWatercolor; }
bool marker_method() { return def().pen_type == 44 || def().pen_type == 45; }

void paint_tile(contextinfo* c, tileinfo* t) {
  if (tileproc) tileproc(static_cast<pen_header*>(c->data), tile_corner(c, t), t, c->pic, c->state);
}

// The dab rectangle after the common prologue; false when the dab misses the picture.
bool prologue(void* dab, Point position, void* pic, Rect& rect) {
  update_clone_offsets(position, false);
  update_grain_offsets();
  return dab && pic && dab_rect_on_picture(dab, position, pic, rect);
}

}  // namespace

void wet_store_tile_proc(contextinfo* c, tileinfo* t) {
  const UndoTarget u = undo_target();
  const int m = def().pen_type;
  const int second = (m == 23 || m == 28 || m == 29) ? 2 : 1;
  const int copies[3][2] = {{0, 0}, {2, 3}, {1, second}};  // slot, entry database
  for (const auto& [slot, j] : copies) {
    if (t->databases[slot] && !t->tiles[slot]) return;
    if (!copy_before_change(t, slot, j, u)) return;
  }
  if (t->tiles[2] && t->tiles[1]) paint_tile(c, t);
}

void digital_wet_store_tile_proc(contextinfo* c, tileinfo* t) {
  if (!t->tiles[0] || !t->tiles[3]) return;
  const UndoTarget u = undo_target();
  if (marker_method()) {
    // The marker's wet database is made writable, never copied.
    touch_slot(t, 3, false, nullptr);
    if (!copy_before_change(t, 0, 0, u)) return;
  } else if (!copy_before_change(t, 3, 3, u)) {
    return;
  }
  paint_tile(c, t);
}

void eraser_store_tile_proc(contextinfo* c, tileinfo* t) {
  if (!t->tiles[0]) return;
  const UndoTarget u = undo_target();
  if (!copy_before_change(t, 0, 0, u)) return;
  for (int slot : {2, 1, 3}) {
    if (!t->databases[slot]) continue;
    if (!t->tiles[slot] || !copy_before_change(t, slot, slot, u)) return;
  }
  paint_tile(c, t);
}

void wet_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  state->wet_mode = wet_mode_of_definition();
  Rect rect;
  if (!prologue(dab, position, pic, rect) || !watercolour_layer(pic)) return;
  walk(dab, pic, kContextWet, rect, state, wet_store_tile_proc);
}

void digital_wet_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  state->wet_mode = wet_mode_of_definition();
  Rect rect;
  if (!prologue(dab, position, pic, rect)) return;
  walk(dab, pic, kContextColor, rect, state, digital_wet_store_tile_proc);
}

void eraser_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  if (watercolour_layer(pic)) {
    // Stays for the rest of the stroke, until the next choice of procedures.
    tileproc = grain_wet_tile;
    state->wet_mode = wet_mode_of_definition();
    vectorproc = installed_media_proc(media_span_procs.wet_remove_density);
    Rect rect;
    if (!prologue(dab, position, pic, rect)) return;
    walk(dab, pic, kContextWet, rect, state, wet_store_tile_proc);
    return;
  }
  Rect rect;
  if (!prologue(dab, position, pic, rect)) return;
  walk(dab, pic, kContextAll, rect, state, eraser_store_tile_proc);
}

void build_mask_table() {
  BrushStateRec& s = *glbTessary.BSR;
  auto* table = static_cast<uint32_t*>(const_cast<void*>(s.mask_table));
  if (!table) {
    table = reinterpret_cast<uint32_t*>(NewPtr(static_cast<long>(256 * sizeof(uint32_t))));
    if (!table) return;
    s.mask_table = table;
  }
  for (int i = 0; i < 255; ++i)
    table[i] = mix_colors(s.bkg_color, s.cur_color, static_cast<unsigned short>(ZFixRatio(static_cast<short>(i), 255))) &
               0x00FFFFFFu;
  table[255] = mix_colors(s.bkg_color, s.cur_color, 0xFFFF) & 0x00FFFFFFu;
}

// ---- Directional grain ----

int16_t grain_direction_kernel[9] = {0, 0, 0, 0, 0x4000, 0, 0, 0, 0};
float installed_grain_direction = -1000.0f;
float installed_grain_direction_amount = -1.0f;

namespace {

void rebuild_grain_kernel(float direction, float amount) {
  const double s = std::sin(direction), c = std::cos(direction);
  double w[9];
  double sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const double v = c * dx + s * dy;
      w[(dy + 1) * 3 + dx + 1] = v;
      if (dx != 0 || dy != 0) sum += std::fabs(v);
    }
  for (int i = 0; i < 9; ++i) {
    const double weight = i == 4 ? 1.0 - amount : (sum > 0 ? w[i] * amount / sum : 0.0);
    grain_direction_kernel[i] = static_cast<int16_t>(trueround(weight * 16384.0));
  }
  installed_grain_direction = direction;
  installed_grain_direction_amount = amount;
}

// The grain of the clipped rectangle with a one-pixel border, turned into directional grain.
void directional_grain(const Rect& r, unsigned char* bordered, unsigned char* out) {
  const int W = r.right - r.left, H = r.bottom - r.top, BW = W + 2;
  const bool random_lookup = def().behavior_flags & 4;
  for (int y = 0; y < H + 2; ++y) {
    unsigned char* row = bordered + static_cast<size_t>(y) * BW;
    const auto pr = static_cast<short>(r.top - 1 + y), pc = static_cast<short>(r.left - 1);
    if (random_lookup) {
      const unsigned char* g = brush_get_grain(pc, pr, static_cast<short>(BW));
      std::copy(g, g + BW, row);
    } else if (glbFunc.Paper_GetGrain) {
      glbFunc.Paper_GetGrain(pr, pc, static_cast<int16_t>(BW), row);
    } else {
      std::fill(row, row + BW, 128);
    }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int sum = 0;
      for (int k = 0; k < 9; ++k) sum += grain_direction_kernel[k] * bordered[(y + k / 3) * BW + x + k % 3];
      const int v = static_cast<int>(std::floor((sum + 2048) / 16384.0)) + 128;
      out[y * W + x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
}

}  // namespace

void dirgrain_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  const float amount = static_cast<float>(stroke_pressure / 65536.0);
  if (stroke_direction != installed_grain_direction || amount != installed_grain_direction_amount)
    rebuild_grain_kernel(stroke_direction, amount);
  update_clone_offsets(position, false);
  update_grain_offsets();
  if (!dab || !pic) return;
  auto* pen = static_cast<pen_header*>(dab);
  Rect dab_rect;
  get_pen_rect(pen, position, &dab_rect);
  int16_t rows = 0, cols = 0;
  glbFunc.zubGetPictureSize(static_cast<picture*>(pic), &rows, &cols);
  Rect r{std::max<int16_t>(dab_rect.top, 0), std::max<int16_t>(dab_rect.left, 0),
         std::min<int16_t>(dab_rect.bottom, rows), std::min<int16_t>(dab_rect.right, cols)};
  const BrushBuffers& b = brush_buffers;
  if (!b.clone_buffers || !b.grain_buf_1 || !b.grain_buf_2) return;
  if (r.top >= rows || r.bottom < 0 || r.left >= cols || r.right < 0) return;
  const int W = r.right - r.left, H = r.bottom - r.top;
  // The buffers hold one dab of the largest size built.
  if (W <= 0 || H <= 0 || W > *glbTessary.clone_buf_width || H > *glbTessary.clone_buf_height) return;
  glbFunc.zubTouchCanvas();
  glbFunc.zubTouchRect(&r);
  directional_grain(r, b.grain_buf_1, b.grain_buf_2);
  auto* p = static_cast<picture*>(pic);
  uint32_t* pixels = b.clone_buffers[0];
  for (int y = 0; y < H; ++y)
    glbFunc.zubGetPictureRow(p, static_cast<int16_t>(r.top + y), r.left, static_cast<int16_t>(W), pixels + y * W);
  uint32_t* mask_rows = pixels;
  canvas* doc = drawing_document();
  if (state->use_mask && doc && b.clone_buf2) {
    mask_rows = b.clone_buf2;
    const int ox = static_cast<picture*>(doc) == p ? 0 : glbFunc.GetOrgX(p);
    const int oy = static_cast<picture*>(doc) == p ? 0 : glbFunc.GetOrgY(p);
    std::fill(mask_rows, mask_rows + W * H, 0xFF000000u);
    for (int y = 0; y < H; ++y)
      glbFunc.zubGetPictureRow(doc, static_cast<int16_t>(r.top + y + oy), static_cast<int16_t>(r.left + ox),
                               static_cast<int16_t>(W), mask_rows + y * W);
  }
  for (int y = 0; y < H && vectorproc; ++y) {
    VectorBrushMessage m;
    m.mode = static_cast<uint16_t>(state->drawing_mode | 0x8000);
    m.count = static_cast<int16_t>(W);
    m.dst = pixels + y * W;
    m.coverage = reinterpret_cast<unsigned char*>(pen) + kPenHeaderBytes + static_cast<size_t>(r.top + y - dab_rect.top) * pen->width + (r.left - dab_rect.left);
    m.grain = b.grain_buf_2 + y * W;
    m.mask = mask_rows + y * W;
    m.x = r.left;
    m.y = static_cast<int16_t>(r.top + y);
    vectorproc(&m, state);
  }
  for (int y = 0; y < H; ++y)
    glbFunc.zubPutPictureRow(p, static_cast<int16_t>(r.top + y), r.left, static_cast<int16_t>(W), pixels + y * W);
}
