#pragma once
// The tiles a rectangle (layer coordinates, inclusive) reaches, widened by one pixel on every
// side, as rendering, drying and reflow tagging walk them.
#include <algorithm>

#include "core/rect.h"
#include "raster/tile.h"
#include "raster/tile_manager.h"

struct LatticeTileRange {
    int r0 = 0, r1 = -1, c0 = 0, c1 = -1;
    bool empty() const { return r1 < r0 || c1 < c0; }
};

inline LatticeTileRange lattice_tile_range(const Rect& r, int across, int down) {
    LatticeTileRange t;
    t.r0 = std::max(0, (r.top - 1) / kTileSide);
    t.r1 = std::min(down - 1, (r.bottom + 1) / kTileSide);
    t.c0 = std::max(0, (r.left - 1) / kTileSide);
    t.c1 = std::min(across - 1, (r.right + 1) / kTileSide);
    return t;
}

// The part of a tile inside a rectangle, inclusive; empty when first > last.
struct TilePart {
    int top, left, bottom, right;
    bool empty() const { return bottom < top || right < left; }
};

inline TilePart tile_part(const Rect& r, int column, int row) {
    const int tt = row * kTileSide, tl = column * kTileSide;
    return {std::max<int>(r.top, tt), std::max<int>(r.left, tl), std::min<int>(r.bottom, tt + kTileSide - 1),
            std::min<int>(r.right, tl + kTileSide - 1)};
}

// The most tiles one batch of a walk may hold at once: as many sets of `set_tiles` locked tiles
// as the tile budget has room for besides what is locked already, at least one, at most `most`.
inline int lattice_batch_limit(int set_tiles, int most) {
    ITileManager* m = ITileManager::instance();
    const long room = static_cast<long>(m->max_tiles) - m->locked_tiles();
    return static_cast<int>(std::clamp(room / set_tiles - 1, 1L, static_cast<long>(most)));
}
