#pragma once
// The resident-tile fast path shared by the row, column, mask and scan-line accessors, and the
// one walker over the tile parts of a run.
#include <algorithm>

#include "raster/picture_database.h"
#include "tile_sync.h"

namespace raster_access {

// A run of `count` values from position `from` along a row or a column, cut where a tile ends
// (every `side` values: kTileSide, or kMaskTileWidth along a row of a mask plane).
// `part(tile, offset, n, done)` is called for each piece, in order, with the index of its tile
// along the run, its first value's offset inside that tile, its length, and the number of
// values of the run before it.
template <typename Part>
inline void for_each_tile_part(int from, int count, int side, Part&& part) {
    for (int pos = from, done = 0; done < count;) {
        const int offset = pos % side, n = std::min(count - done, side - offset);
        part(pos / side, offset, n, done);
        pos += n;
        done += n;
    }
}

}  // namespace raster_access

// The row and column paths meet a resident tile far more often than anything else; these keep
// that case free of calls.
inline ITile* IPictureDatabase::pinned_resident(ITileControl* s) {
    ITile* t = raster_sync::slot_tile(s);
    if (t && raster_sync::pin(t, s)) return t;
    return nullptr;
}

namespace raster_access {

// A write into a resident tile: the derived caches go stale and the tile turns dirty. Both are
// usually so already, which two loads tell.
inline void mark_written(ITileControl* s, ITile* t) {
    for (int i = 0; i < 4; ++i)
        if (__atomic_load_n(&s->cache_stale[i], __ATOMIC_RELAXED) == 0) {
            s->MarkCachesStale();
            break;
        }
    if ((raster_sync::load(s->flags) & (kSlotConstant | kSlotAliased)) == 0 &&
        (raster_sync::load(t->flags) & (kTileDirty | kTileConstant)) == kTileDirty)
        return;
    s->DirtyTile(t);
}

}  // namespace raster_access

inline ITile* IPictureDatabase::acquire_tile(int c, int r, TileLoad::Intent intent) {
    const bool write = intent == TileLoad::Intent::Write;
    ITileControl* s = slot(c, r);
    ITile* t = pinned_resident(s);
    if (t) {
        raster_sync::touch(t);
        if (write) raster_access::mark_written(s, t);
        return t;
    }
    return load(c, r, TileLoad::With(intent, TileLoad::Pin::Yes));
}
