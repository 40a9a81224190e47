#pragma once
// What the tile procedures of the line and warp renderers share: a view descriptor over a
// tile's pixels and the undo copies of the tiles they are about to write.
#include "core/pixel_view.h"

class canvas;
class picture;
class IPictureDatabase;
class undo_stack_entry;
struct contextinfo;
struct tileinfo;

namespace tile_access {

// A top-first view descriptor of width x height pixels of bytes_per_pixel bytes at data.
TKVPixelBucket tile_bucket(void* data, int width, int height, int bytes_per_pixel);

// The picture database number (0 colour, 1 mask, 2 depth, 3 wet, 4 marker) of a tile slot's
// database, or -1.
int database_number(picture* p, IPictureDatabase* db);

// The undo entry's copy of database k, or null.
IPictureDatabase* companion(undo_stack_entry* e, int k);

// Has the host copy slot k's tile for undo (or only load it for writing) and takes up the tile
// that then sits in the slot. False when the host reports a failure.
bool save_slot(tileinfo* t, int k, bool save, IPictureDatabase* undo);

// Whether tiles are copied for undo: undo on and not suspended by the drawing document.
bool undo_saving();
bool undo_on();

// The undo step before a tile of a walk of type c->type is written: the depth slot against the
// depth copy of `owner`'s newest entry; the colour, depth and wet slots of a watercolour walk;
// slot 0 otherwise (an 8-bit channel copies whenever undo is on).
bool save_for_walk(contextinfo* c, tileinfo* t, canvas* owner, bool channel);

}  // namespace tile_access
