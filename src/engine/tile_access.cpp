#include "tile_access.h"

#include "document/items.h"
#include "document/undo_entry.h"
#include "engine/host_tables.h"
#include "engine/tile_walker.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

namespace tile_access {

namespace {
constexpr int kDatabaseCount = 5;
constexpr int kColourSlot = 0, kWetSlot = 1, kDepthSlot = 2;
constexpr short kWalkWatercolour = 1;
canvas* drawing_buffer() { return glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr; }
}  // namespace

TKVPixelBucket tile_bucket(void* data, int width, int height, int bytes_per_pixel) {
  TKVPixelBucket b{};
  b.baseAddress = static_cast<char*>(data);
  b.width = width;
  b.height = height;
  b.bytesPerPixel = bytes_per_pixel;
  b.depth = b.storedDepth = static_cast<uint32_t>(8 * bytes_per_pixel);
  b.rowBytes = width * bytes_per_pixel;
  b.topDown = 1;
  b.valid = 1;
  return b;
}

int database_number(picture* p, IPictureDatabase* db) {
  if (!p || !db) return -1;
  picture_database* handles[kDatabaseCount] = {&p->pd, &p->wd, &p->dd, &p->fd, &p->td};
  for (int k = 0; k < kDatabaseCount; ++k)
    if (handles[k]->valid() && handles[k]->get() == db) return k;
  return -1;
}

IPictureDatabase* companion(undo_stack_entry* e, int k) {
  if (!e || k < 0 || k >= kDatabaseCount) return nullptr;
  picture_database& h = k == 0 ? e->undo_tiles : e->saved_aux[k - 1];
  return h.valid() ? h.get() : nullptr;
}

bool save_slot(tileinfo* t, int k, bool save, IPictureDatabase* undo) {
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

bool undo_on() { return glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo; }

bool undo_saving() {
  canvas* doc = drawing_buffer();
  return undo_on() && !(doc && doc->undo_suspended);
}

bool save_for_walk(contextinfo* c, tileinfo* t, canvas* owner, bool channel) {
  const bool save = undo_saving();
  switch (c->type) {
    case kContextDepth: {
      undo_stack_entry* e = owner ? glbFunc.get_latest_undo(owner) : nullptr;
      return save_slot(t, kDepthSlot, save, companion(e, database_number(c->pic, t->databases[kDepthSlot])));
    }
    case kWalkWatercolour: {
      canvas* doc = drawing_buffer();
      undo_stack_entry* e = doc ? glbFunc.get_latest_undo(doc) : nullptr;
      for (int k : {kColourSlot, kDepthSlot, kWetSlot})
        if (!save_slot(t, k, save, companion(e, database_number(c->pic, t->databases[k])))) return false;
      return true;
    }
    default:
      return save_slot(t, kColourSlot, channel ? undo_on() : save, nullptr);
  }
}

}  // namespace tile_access
