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
#include "engine/host_tables.h"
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

void walk(void* dab, void* pic, short type, Rect& rect, BrushStateRec* state, TileProc proc) {
  glbFunc.zubTouchCanvas();
  contextinfo c;
  c.pic = static_cast<picture*>(pic);
  c.type = type;
  c.rect = &rect;
  c.state = state;
  c.data = dab;
  for_all_tiles_touching_rect(&c, proc);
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

// Copies slot k's tile into the entry's database j before it changes, and takes up the
// writable tile that the copy leaves in the slot. False when the copy failed.
bool copy_before_change(tileinfo* t, int k, int j, const UndoTarget& u) {
  IPictureDatabase* db = t->databases[k];
  if (!db) return true;
  if (glbFunc.touch_tile(db, t->col, t->row, u.save, entry_database(u.entry, j)) != 0) return false;
  ITile* now = db->slot(t->col, t->row)->RGetTile(false);
  if (now != t->tiles[k]) {
    if (t->tiles[k]) t->tiles[k]->flags &= ~kTileLocked;
    if (now) now->flags |= kTileLocked;
    t->tiles[k] = now;
  }
  return true;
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
  if (db && glbFunc.touch_tile(db, t->col, t->row, undo_on, nullptr) != 0) return;
  if (db) {
    ITile* now = db->slot(t->col, t->row)->RGetTile(false);
    if (now != t->tiles[0]) {
      if (t->tiles[0]) t->tiles[0]->flags &= ~kTileLocked;
      if (now) now->flags |= kTileLocked;
      t->tiles[0] = now;
    }
  }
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
  const int r = static_cast<int>(static_cast<float>(0.66f * def().radius) * 65536.0 + 0.5);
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
  contextinfo c;
  c.pic = static_cast<picture*>(pic);
  c.type = kContextDepth;
  c.rect = &rect;
  c.state = state;
  c.data = dab;
  for_all_tiles_touching_rect(&c, pen_depth_store_tile_proc);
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

void clone_store(void* dab, Point position, int*, void* pic, BrushStateRec* state) {
  update_clone_offsets(position, true);
  update_grain_offsets();
  Rect rect;
  if (!dab || !pic) return;
  get_pen_rect(static_cast<pen_header*>(dab), position, &rect);
  picture* source = glbTessary.clone_source ? *glbTessary.clone_source : nullptr;
  if (!source) return;
  const bool pattern = source->is_pattern != 0;
  uint32_t* buffer = brush_buffers.clone_buffers ? brush_buffers.clone_buffers[0] : nullptr;
  const int buf_h = *glbTessary.clone_buf_height, buf_w = *glbTessary.clone_buf_width;
  if (!buffer) return;
  if (!dab_rect_on_picture(dab, position, pic, rect)) return;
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
    return;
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
  if (def().resat == 1.0f) {
    clone_buf_org = buffer;
    clone_buf_org_width = buf_w;
    if (!warpproc) fill_clone_buffer(source, pattern, src, rect, dest, buffer, buf_w);
  }
  clone_rect = rect;
  contextinfo c;
  c.pic = dest;
  c.type = kContextColor;
  c.rect = &rect;
  c.state = state;
  c.data = dab;
  for_all_tiles_touching_rect(&c, pen_store_tile_proc);
}
