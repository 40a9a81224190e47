#pragma once
// Saving tiles of a database into an undo database of the same grid, and exchanging them back.
// The saved mark of a tile is the undo slot's flag 0x20000 (kSlotSavedForUndo). Tiles are
// copied when saved (constant tiles cost no memory); undo and redo exchange slot identities,
// so no pixels move. Main thread only, between parallel regions.
#include "core/rect.h"

class IPictureDatabase;

// Saves the tiles of rows first_row..last_row and columns first_col..last_col (inclusive) of
// `db` into `saved`. A tile already saved in this database keeps its first before-image.
// False when a tile cannot be loaded or lies outside `saved`'s grid (earlier tiles stay saved).
bool undo_alias_db(IPictureDatabase* db, IPictureDatabase* saved, int first_row, int first_col, int last_row,
                   int last_col);

// Makes tile (c, r) of `db` resident and writable; when `saved` does not yet hold it, it first
// receives the tile's current content.
void undo_touch_tile(IPictureDatabase* db, IPictureDatabase* saved, short c, short r);

// Exchanges every saved tile of `saved` with the tile of `db` at the same place and grows
// `changed` by its rectangle (960 pixels wide when `mask`). Applying it twice restores both.
void undo_swap_tile_arrays(IPictureDatabase* db, IPictureDatabase* saved, bool mask, Rect& changed);

// Number of tiles of `saved` marked saved.
int undo_saved_tile_count(IPictureDatabase* saved);
