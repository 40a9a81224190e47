#pragma once
// Undo entries save tiles with the engine's own operations (IPictureDatabase::alias_db,
// TouchTile, SwapTileArrays); the saved mark of a tile is the undo slot's flag 0x20000.

class IPictureDatabase;

// Number of tiles of `saved` marked saved.
int undo_saved_tile_count(IPictureDatabase* saved);
