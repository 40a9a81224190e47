#include "document/undo_tiles.h"

#include "raster/picture_database.h"
#include "raster/tile.h"

int undo_saved_tile_count(IPictureDatabase* saved) {
    if (!saved || !saved->slots) return 0;
    int n = 0;
    for (int i = 0; i < saved->tiles_across * saved->tiles_down; ++i)
        if (saved->slots[i].flags & kSlotSavedForUndo) ++n;
    return n;
}
