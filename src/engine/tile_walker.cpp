#include "engine/tile_walker.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "document/items.h"
#include "document/masks.h"
#include "document/undo_entry.h"
#include "engine/brush_definition.h"
#include "engine/digital_wet.h"
#include "engine/host_tables.h"
#include "raster/picture_database.h"
#include "raster/tile.h"

int g_max_num_threads = 0;
tileinfo* tileinfo_array = nullptr;
uint32_t** frisket_tile_row = nullptr;

namespace {

// The picture's databases in record order: colour, mask, depth, wet, marker wet.
picture_database* database_handle(picture* p, int k) {
  switch (k) {
    case 0: return &p->pd;
    case 1: return &p->wd;
    case 2: return &p->dd;
    case 3: return &p->fd;
    case 4: return &p->td;
    default: return nullptr;
  }
}

IPictureDatabase* present(picture* p, int k) {
  picture_database* h = p ? database_handle(p, k) : nullptr;
  return h && h->valid() ? h->get() : nullptr;
}

// What a walk covers: the databases per slot, the picture database number of each slot (for
// the undo copies), the tile width, and whether the slot-0 database is a channel's.
struct Walk {
  IPictureDatabase* db[4] = {};
  int source[4] = {-1, -1, -1, -1};
  int width = kTileSide;
  bool channel = false;
  bool ok = false;
};

mask_entry* drawing_mask() { return glbTessary.main_drawing_mask ? *glbTessary.main_drawing_mask : nullptr; }
bool channel_kind(const mask_entry* m) { return m && m->type >= 2 && m->type <= 4; }

IPictureDatabase* channel_database(const mask_entry* m) {
  if (!m || !m->mask) return nullptr;
  auto* channel = static_cast<user_mask*>(m->mask);
  return channel->db.valid() ? channel->db.get() : nullptr;
}

void use(Walk& w, int slot, picture* p, int k) {
  w.db[slot] = present(p, k);
  w.source[slot] = k;
}

void set_layout(BrushStateRec* st, uint16_t stride, uint16_t channel) {
  if (!st) return;
  st->mask_param = stride;
  st->mask_channel = channel;
}

Walk choose(contextinfo* c) {
  Walk w;
  picture* p = c->pic;
  mask_entry* m = drawing_mask();
  bool masked = m && m->type != 0;
  const BrushDefinition& d = *glbTessary.bdef;
  switch (c->type) {
    case kContextColor: {
      bool digital_wet = d.pen_type >= 41 && d.pen_type <= 45 && d.stroke_type != 3;
      if (masked && !digital_wet) return w;
      use(w, 0, p, 0);
      if (digital_wet && p && p->digital_wet) {
        use(w, 3, p, d.pen_type >= 44 ? 4 : 3);
        // The record's first byte: 1 while a stroke paints the wet database, 0 for the marker's.
        p->digital_wet->pending = d.pen_type >= 44 ? 0 : 1;
      }
      w.ok = w.db[0] != nullptr;
      set_layout(c->state, 4, 0);
      break;
    }
    case kContextWet: {
      if (masked) return w;
      use(w, 0, p, 0);
      use(w, 1, p, d.pen_type == 23 || d.pen_type == 28 || d.pen_type == 29 ? 2 : 1);
      use(w, 2, p, d.dab_type >= 14 && d.dab_type <= 18 ? 1 : 3);
      w.ok = w.db[0] && w.db[1] && w.db[2];
      set_layout(c->state, 4, 0);
      break;
    }
    case kContextMask: {
      if (channel_kind(m)) {
        w.db[0] = channel_database(m);
        w.source[0] = 0;
        w.width = kMaskTileWidth;
        w.channel = true;
        set_layout(c->state, 1, 0);
      } else {
        picture* target = glbTessary.main_drawing_picture ? *glbTessary.main_drawing_picture : nullptr;
        use(w, 0, target, 0);
        set_layout(c->state, 4, 3);
      }
      w.ok = w.db[0] != nullptr;
      break;
    }
    case kContextDigitalWet:
      use(w, 0, p, 3);
      w.ok = w.db[0] && present(p, 0);
      break;
    case kContextDepth:
      if (masked) return w;
      use(w, 0, p, 0);
      use(w, 2, p, 2);
      w.ok = w.db[0] && w.db[2];
      set_layout(c->state, 4, 0);
      break;
    case kContextAll:
      for (int k = 0; k < 4; ++k) use(w, k, p, k);
      w.ok = w.db[0] != nullptr;
      break;
    default:
      break;
  }
  return w;
}

struct Range {
  int first_col, last_col, first_row, last_row;
  bool empty;
};

Range range_of(const Walk& w, const Rect* r) {
  Range g{};
  const IPictureDatabase* db = w.db[0];
  g.first_col = r->left / w.width;
  g.last_col = (r->right - 1) / w.width;
  g.first_row = r->top / kTileSide;
  g.last_row = (r->bottom - 1) / kTileSide;
  g.empty = g.first_col >= db->tiles_across || g.last_col < 0 || g.first_row >= db->tiles_down || g.last_row < 0;
  g.first_col = std::max(g.first_col, 0);
  g.first_row = std::max(g.first_row, 0);
  g.last_col = std::min(g.last_col, db->tiles_across - 1);
  g.last_row = std::min(g.last_row, db->tiles_down - 1);
  return g;
}

ITile* resident(IPictureDatabase* db, int col, int row) { return db->slot(col, row)->RGetTile(false); }

ITile* resident_or_loaded(IPictureDatabase* db, int col, int row) {
  ITile* t = resident(db, col, row);
  if (!t) t = db->load_tile(static_cast<short>(col), static_cast<short>(row), false, false, false);
  return t;
}

void place(tileinfo& info, const Walk& w, int col, int row) {
  info.left = static_cast<short>(col * w.width);
  info.top = static_cast<short>(row * kTileSide);
  info.width = static_cast<short>(w.width);
  info.height = kTileSide;
  info.col = static_cast<short>(col);
  info.row = static_cast<short>(row);
}

tileinfo start_info(const Walk& w, short type) {
  tileinfo info;
  for (int s = 0; s < 4; ++s) info.databases[s] = w.db[s];
  info.type = type;
  return info;
}

// Visits the range row by row, left to right.
template <typename Visit>
bool each_tile(contextinfo* c, Walk& w, Visit visit) {
  w = choose(c);
  if (!w.ok || !c->rect) return false;
  Range g = range_of(w, c->rect);
  if (g.empty) return false;
  for (int row = g.first_row; row <= g.last_row; ++row)
    for (int col = g.first_col; col <= g.last_col; ++col) visit(col, row);
  return true;
}

IPictureDatabase* undo_database(undo_stack_entry* e, int k) {
  if (!e || k < 0) return nullptr;
  picture_database& h = k == 0 ? e->undo_tiles : e->saved_aux[k - 1];
  return h.get();
}

}  // namespace

void for_all_tiles_touching_rect(contextinfo* c, TileProc proc) {
  Walk w;
  tileinfo info;
  bool first = true;
  each_tile(c, w, [&](int col, int row) {
    if (first) info = start_info(w, c->type), first = false;
    for (int s = 0; s < 4; ++s) {
      info.tiles[s] = w.db[s] ? resident_or_loaded(w.db[s], col, row) : nullptr;
      if (info.tiles[s]) info.tiles[s]->flags |= kTileLocked;
    }
    place(info, w, col, row);
    proc(c, &info);
    for (ITile* t : info.tiles)
      if (t) t->flags &= ~kTileLocked;
  });
}

void preload_tiles_touching_rect(contextinfo* c, undo_stack_entry* entry) {
  Walk w;
  bool undo_on = glbTessary.main_drawing_undo && *glbTessary.main_drawing_undo;
  canvas* doc = glbTessary.main_drawing_buffer ? *glbTessary.main_drawing_buffer : nullptr;
  each_tile(c, w, [&](int col, int row) {
    bool save = w.channel ? undo_on : undo_on && !(doc && doc->undo_suspended);
    for (int s = 0; s < 4; ++s) {
      if (!w.db[s]) continue;
      ITile* t = resident_or_loaded(w.db[s], col, row);
      if (!t) continue;
      t->flags |= kTileLocked;
      IPictureDatabase* undo = w.channel ? nullptr : undo_database(entry, w.source[s]);
      glbFunc.touch_tile(w.db[s], static_cast<short>(col), static_cast<short>(row), save, undo);
    }
  });
}

void for_all_preloaded_tiles_touching_rect(contextinfo* c, TileProc proc) {
  Walk w;
  tileinfo info;
  bool first = true;
  each_tile(c, w, [&](int col, int row) {
    if (first) info = start_info(w, c->type), first = false;
    for (int s = 0; s < 4; ++s) info.tiles[s] = w.db[s] ? resident(w.db[s], col, row) : nullptr;
    place(info, w, col, row);
    proc(c, &info);
  });
}

void unlock_tiles_touching_rect(contextinfo* c) {
  Walk w;
  each_tile(c, w, [&](int col, int row) {
    for (IPictureDatabase* db : w.db)
      if (db)
        if (ITile* t = resident(db, col, row)) t->flags &= ~kTileLocked;
  });
}

void for_all_preloaded_tiles_touching_rect_parallel(contextinfo* c, TileProc proc) {
  Walk w = choose(c);
  if (!w.ok || !c->rect || !tileinfo_array) return;
  Range g = range_of(w, c->rect);
  if (g.empty) return;
  // One slot per thread of the team: the team is never larger than the slots.
  if (!reserve_thread_slots(omp_get_max_threads())) return;
  const int team = g_max_num_threads;
  tileinfo base = start_info(w, c->type);
  for (int t = 0; t < team; ++t) tileinfo_array[t] = base;
  int cols = g.last_col - g.first_col + 1;
  int n = cols * (g.last_row - g.first_row + 1);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
  for (int k = 0; k < n; ++k) {
    tileinfo& info = tileinfo_array[thread_slot(team)];
    int col = g.first_col + k % cols, row = g.first_row + k / cols;
    for (int s = 0; s < 4; ++s) info.tiles[s] = w.db[s] ? resident(w.db[s], col, row) : nullptr;
    place(info, w, col, row);
    proc(c, &info);
  }
}

namespace {

// Slots for `count` threads, or nothing when memory runs out.
bool make_store_contexts(int count) {
  g_max_num_threads = count;
  tileinfo_array = new (std::nothrow) tileinfo[count];
  frisket_tile_row = new (std::nothrow) uint32_t*[count]();
  if (!tileinfo_array || !frisket_tile_row) return false;
  for (int t = 0; t < count; ++t) {
    frisket_tile_row[t] = new (std::nothrow) uint32_t[kMaskTileWidth];
    if (!frisket_tile_row[t]) return false;
  }
  return true;
}

}  // namespace

bool allocate_store_contexts() {
  dispose_store_contexts();
  if (make_store_contexts(std::max(1, omp_get_max_threads()))) return true;
  dispose_store_contexts();
  return false;
}

bool reserve_thread_slots(int count) {
  if (!tileinfo_array || !frisket_tile_row) return false;
  if (count <= g_max_num_threads) return true;
  // The slots are replaced only between parallel regions, where no thread holds one.
  if (omp_in_parallel()) return false;
  const int previous = g_max_num_threads;
  dispose_store_contexts();
  if (make_store_contexts(count)) return true;
  dispose_store_contexts();
  return make_store_contexts(previous);
}

int thread_slot(int slots) {
  const int t = omp_get_thread_num();
  if (t >= slots) {
    std::fprintf(stderr, "thread %d has no slot of its own (%d slots)\n", t, slots);
    std::abort();
  }
  return t;
}

void dispose_store_contexts() {
  delete[] tileinfo_array;
  tileinfo_array = nullptr;
  if (frisket_tile_row) {
    for (int t = 0; t < g_max_num_threads; ++t) delete[] frisket_tile_row[t];
    delete[] frisket_tile_row;
    frisket_tile_row = nullptr;
  }
  g_max_num_threads = 0;
}
