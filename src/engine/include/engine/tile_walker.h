#pragma once
// The tile walker: every change of picture pixels by the engine goes through it. A caller names
// the picture, a context type (which of the picture's tile databases are involved) and a
// rectangle; the walker makes each touched tile resident, holds it while a tile procedure works
// on it and describes it in a tileinfo. Four forms share the database choice and the order:
// the plain walk, preload and unlock around a preloaded walk, and the parallel preloaded walk.
#include <cstdint>

#include "core/brush_state.h"
#include "core/rect.h"
#include "raster/tile.h"

class picture;
class IPictureDatabase;
class ITile;
class undo_stack_entry;

// Context types.
enum : short {
  kContextColor = 0,
  kContextWet = 1,
  kContextMask = 2,
  kContextDigitalWet = 3,
  kContextDepth = 4,
  kContextAll = 6,
};

struct contextinfo {
  picture* pic = nullptr;
  short type = kContextColor;
  Rect* rect = nullptr;           // picture pixels; bottom and right exclusive
  BrushStateRec* state = nullptr; // receives the destination layout (may be null)
  void* data = nullptr;           // the caller's datum
  uint8_t flag = 0;               // the caller's flag
};

struct tileinfo {
  IPictureDatabase* databases[4] = {};
  ITile* tiles[4] = {};
  short type = 0;
  short left = 0;
  short top = 0;
  short width = 0;
  short height = 0;
  short col = 0;
  short row = 0;
};

using TileProc = void (*)(contextinfo*, tileinfo*);

// kMaskTileWidth, the width of a tile of an 8-bit mask database, is the raster engine's.

void for_all_tiles_touching_rect(contextinfo* context, TileProc proc);
void preload_tiles_touching_rect(contextinfo* context, undo_stack_entry* entry);
void for_all_preloaded_tiles_touching_rect(contextinfo* context, TileProc proc);
void for_all_preloaded_tiles_touching_rect_parallel(contextinfo* context, TileProc proc);
void unlock_tiles_touching_rect(contextinfo* context);

// Per-thread scratch of the walker and the tile procedures, made at engine start for the team
// size of that moment and grown when a later team is larger.
extern int g_max_num_threads;
extern tileinfo* tileinfo_array;
extern uint32_t** frisket_tile_row;  // one 960-pixel row per thread
bool allocate_store_contexts();
void dispose_store_contexts();
// Makes at least `count` slots; false (the slots as they were) outside of memory, without
// slots, or inside a parallel region, where replacing them would pull them from under a thread.
// A region that indexes the slots reserves first and caps its team at g_max_num_threads.
bool reserve_thread_slots(int count);
// The calling thread's slot among `slots` per-thread buffers. Two threads must never share a
// slot, so a thread number past the slots stops the program rather than race.
int thread_slot(int slots);
