// Content bounds from the slot flags, per-tile edge searches and the fill beyond the picture.
#include <algorithm>

#include "core/word_fill.h"
#include "raster/picture_database.h"
#include "tile_access.h"
#include "tile_sync.h"

bool IPictureDatabase::FindDatabaseTileBounds(int& top, int& left, int& bottom, int& right, int mask_in) {
    if (!valid || !slots) {
        top = tiles_down;
        return false;
    }
    const uint32_t mask = static_cast<uint32_t>(mask_in), bg = background & mask;
    // Written slots count whatever they hold; constant ones by their value.
    auto filled = [&](int c, int r) {
        const ITileControl* s = slot(c, r);
        if (!(raster_sync::load(s->flags) & kSlotConstant)) return true;
        return (s->value & mask) != bg;
    };
    auto row_filled = [&](int r, int c0, int c1) {
        for (int c = c0; c <= c1; ++c)
            if (filled(c, r)) return true;
        return false;
    };
    auto col_filled = [&](int c, int r0, int r1) {
        for (int r = r0; r <= r1; ++r)
            if (filled(c, r)) return true;
        return false;
    };
    int t = 0;
    while (t < tiles_down && !row_filled(t, 0, tiles_across - 1)) ++t;
    top = t;
    if (t >= tiles_down) return false;
    int b = tiles_down - 1;
    while (b > t && !row_filled(b, 0, tiles_across - 1)) --b;
    int l = 0;
    while (l < tiles_across - 1 && !col_filled(l, t, b)) ++l;
    int r = tiles_across - 1;
    while (r > l && !col_filled(r, t, b)) --r;
    bottom = b;
    left = l;
    right = r;
    return true;
}

namespace {

// First row (or column) in [from, to], stepping by `step`, that holds a value v with
// (v ^ ref) & mask != 0; -1 when none does.
int search_edge(const uint32_t* d, bool rows, int from, int to, uint32_t ref, uint32_t mask) {
    const int step = from <= to ? 1 : -1;
    for (int i = from;; i += step) {
        if (rows) {
            const uint32_t* p = d + i * kTileSide;
            for (int x = 0; x < kTileSide; ++x)
                if ((p[x] ^ ref) & mask) return i;
        } else {
            for (int y = 0; y < kTileSide; ++y)
                if ((d[y * kTileSide + i] ^ ref) & mask) return i;
        }
        if (i == to) break;
    }
    return -1;
}

bool find_edge(IPictureDatabase* db, ITile* tile, FindTileDataBoundsEdge edge, unsigned char& pos, bool force,
               uint32_t mask) {
    if (!tile || !tile->owner) return false;
    if (edge > kEdgeRight) return false;
    const ITileControl* s = tile->owner;
    const uint32_t f = raster_sync::load(tile->flags);
    if (((f & kTileDirty) || force) && tile->data) {
        // Only the rows or columns that could move the edge further out are read.
        const int limit = std::min<int>(pos, kTileSide - 1);
        const bool rows = edge == kEdgeTop || edge == kEdgeBottom;
        const bool near = edge == kEdgeTop || edge == kEdgeLeft;
        if (!near && pos > kTileSide - 1) return false;
        const int found = near ? search_edge(tile->data, rows, 0, limit, db->background, mask)
                               : search_edge(tile->data, rows, kTileSide - 1, limit, db->background, mask);
        if (found < 0) return false;
        pos = static_cast<unsigned char>(found);
        return true;
    }
    const uint32_t w = s->full_bounds;
    const unsigned t = w >> 24, l = (w >> 16) & 0xFF, b = (w >> 8) & 0xFF, r = w & 0xFF;
    switch (edge) {
        case kEdgeTop:
        case kEdgeLeft: {
            const unsigned v = edge == kEdgeTop ? t : l;
            if (pos < v) return false;
            pos = static_cast<unsigned char>(v);
            return true;
        }
        default: {
            const unsigned v = edge == kEdgeBottom ? b : r;
            if (v < pos || v == 255) return false;
            pos = static_cast<unsigned char>(v);
            return true;
        }
    }
}

}  // namespace

bool IPictureDatabase::FindTileAlphaEdge(ITile* tile, FindTileDataBoundsEdge edge, unsigned char& pos, bool force) {
    return find_edge(this, tile, edge, pos, force, 0xFF000000u);
}

bool IPictureDatabase::FindTileFullEdge(ITile* tile, FindTileDataBoundsEdge edge, unsigned char& pos, bool force) {
    return find_edge(this, tile, edge, pos, force, 0xFFFFFFFFu);
}

void IPictureDatabase::FillExtraData(int width, int height, int value) {
    if (!valid || !slots) return;
    const int W = tiles_across * kTileSide, H = tiles_down * kTileSide;
    if (width == W && height == H) return;
    width = std::clamp(width, 0, W);
    height = std::clamp(height, 0, H);
    // Tile by tile: only tiles that reach beyond the picture are loaded.
    for (int r = 0; r < tiles_down; ++r) {
        for (int c = 0; c < tiles_across; ++c) {
            const int x0 = c * kTileSide, y0 = r * kTileSide;
            if (x0 + kTileSide <= width && y0 + kTileSide <= height) continue;
            ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
            if (!t) continue;
            for (int y = 0; y < kTileSide; ++y) {
                uint32_t* p = t->data + y * kTileSide;
                if (y0 + y >= height)
                    longfilllong(p, kTileSide, value);
                else if (x0 + kTileSide > width) {
                    const int from = std::max(0, width - x0);
                    longfilllong(p + from, kTileSide - from, value);
                }
            }
            raster_sync::unpin(t);
        }
    }
}
