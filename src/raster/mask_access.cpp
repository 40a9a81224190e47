// Mask planes (four 8-bit mask pixels per value) and the split transfers of pixel rasters.
#include <algorithm>
#include <cstring>

#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "tile_access.h"
#include "tile_sync.h"

namespace {

inline uint8_t* tile_bytes(ITile* t) { return reinterpret_cast<uint8_t*>(t->data); }

// Byte `k` of a value in memory order.
inline uint8_t value_byte(uint32_t v, int k) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return b[k];
}

inline uint8_t* channel_of(unsigned* buf, int k, int channel) {
    return reinterpret_cast<uint8_t*>(buf + k) + channel;
}

inline bool channel_ok(short channel) { return channel >= 0 && channel <= 3; }

}  // namespace

// ---- Mask rows ----

// Each run is cut at tile boundaries; `part(c, r, offset_in_tile_bytes, n, buffer_index)` is
// called per part. Returns false (and transfers nothing) when the run leaves the grid.
namespace {

template <typename Part>
bool for_mask_row(IPictureDatabase* db, int y, int x, int count, Part part) {
    if (!db->valid || !db->slots || y < 0 || x < 0 || count < 0 || y >= db->tiles_down * kTileSide ||
        x + count > db->tiles_across * kMaskTileWidth)
        return false;
    const int r = y / kTileSide, row_offset = (y % kTileSide) * kMaskTileWidth;
    raster_access::for_each_tile_part(x, count, kMaskTileWidth, [&](int c, int offset, int n, int done) {
        part(c, r, row_offset + offset, n, done);
    });
    return true;
}

template <typename Part>
bool for_mask_column(IPictureDatabase* db, int y, int x, int count, Part part) {
    if (!db->valid || !db->slots || y < 0 || x < 0 || count < 0 || x >= db->tiles_across * kMaskTileWidth ||
        y + count > db->tiles_down * kTileSide)
        return false;
    const int c = x / kMaskTileWidth, column_offset = x % kMaskTileWidth;
    raster_access::for_each_tile_part(y, count, kTileSide, [&](int r, int offset, int n, int done) {
        part(c, r, offset * kMaskTileWidth + column_offset, n, done);
    });
    return true;
}

}  // namespace

void IPictureDatabase::pb_put_mask(short y, short x, short count, unsigned* buf, short channel, bool invert) {
    if (!buf || !channel_ok(channel)) return;
    const uint8_t flip = invert ? 0xFF : 0x00;
    for_mask_row(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
        if (!t) return;
        uint8_t* p = tile_bytes(t) + off;
        for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(*channel_of(buf, k + i, channel) ^ flip);
        raster_sync::unpin(t);
    });
}

void IPictureDatabase::pb_get_mask(short y, short x, short count, unsigned* buf, short channel, bool invert) {
    if (!buf || !channel_ok(channel)) return;
    if (valid && slots && count > 0 && x >= 0 && y >= 0 && y < tiles_down * kTileSide &&
        x + count <= tiles_across * kMaskTileWidth) {
        const int c0 = x / kMaskTileWidth, c1 = (x + count - 1) / kMaskTileWidth;
        if (c1 > c0) {
            int missing = missing_tiles_in_row(y / kTileSide, c0, c1);
            if (missing > 0) ITileManager::instance()->virtual_reserve_pages(static_cast<short>(missing));
        }
    }
    const uint8_t flip = invert ? 0xFF : 0x00;
    for_mask_row(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITileControl* s = slot(c, r);
        if (raster_sync::load(s->flags) & kSlotConstant) {
            const uint8_t v = static_cast<uint8_t>(value_byte(s->value, 0) ^ flip);
            for (int i = 0; i < n; ++i) *channel_of(buf, k + i, channel) = v;
            return;
        }
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Read);
        if (!t) return;
        const uint8_t* p = tile_bytes(t) + off;
        for (int i = 0; i < n; ++i) *channel_of(buf, k + i, channel) = static_cast<uint8_t>(p[i] ^ flip);
        raster_sync::unpin(t);
    });
}

void IPictureDatabase::pb_put_mask_column(short y, short x, short count, unsigned* buf, short channel) {
    if (!buf || !channel_ok(channel)) return;
    for_mask_column(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
        if (!t) return;
        uint8_t* p = tile_bytes(t) + off;
        for (int i = 0; i < n; ++i) p[i * kMaskTileWidth] = *channel_of(buf, k + i, channel);
        raster_sync::unpin(t);
    });
}

void IPictureDatabase::pb_get_mask_column(short y, short x, short count, unsigned* buf, short channel) {
    if (!buf || !channel_ok(channel)) return;
    if (valid && slots && count > 0 && x >= 0 && y >= 0 && x < tiles_across * kMaskTileWidth &&
        y + count <= tiles_down * kTileSide) {
        const int r0 = y / kTileSide, r1 = (y + count - 1) / kTileSide;
        if (r1 > r0) {
            int missing = missing_tiles_in_column(x / kMaskTileWidth, r0, r1);
            if (missing > 0) ITileManager::instance()->virtual_reserve_pages(static_cast<short>(missing));
        }
    }
    for_mask_column(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITileControl* s = slot(c, r);
        if (raster_sync::load(s->flags) & kSlotConstant) {
            const uint8_t v = value_byte(s->value, 0);
            for (int i = 0; i < n; ++i) *channel_of(buf, k + i, channel) = v;
            return;
        }
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Read);
        if (!t) return;
        const uint8_t* p = tile_bytes(t) + off;
        for (int i = 0; i < n; ++i) *channel_of(buf, k + i, channel) = p[i * kMaskTileWidth];
        raster_sync::unpin(t);
    });
}

void IPictureDatabase::pb_put_mask_packed(short y, short x, short count, unsigned char* bytes) {
    if (!bytes) return;
    for_mask_row(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
        if (!t) return;
        std::memcpy(tile_bytes(t) + off, bytes + k, static_cast<size_t>(n));
        raster_sync::unpin(t);
    });
}

void IPictureDatabase::pb_get_mask_packed(short y, short x, short count, unsigned char* bytes, bool invert) {
    if (!bytes || !valid || !slots || y < 0 || y >= tiles_down * kTileSide || x < 0 || count < 0 ||
        x + count > tiles_across * kMaskTileWidth)
        return;
    if (count > 0) {
        const int c0 = x / kMaskTileWidth, c1 = (x + count - 1) / kMaskTileWidth;
        if (c1 > c0) {
            int missing = missing_tiles_in_row(y / kTileSide, c0, c1);
            if (missing > 0) ITileManager::instance()->virtual_reserve_pages(static_cast<short>(missing));
        }
    }
    for_mask_row(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITileControl* s = slot(c, r);
        if (raster_sync::load(s->flags) & kSlotConstant) {
            uint8_t v = value_byte(s->value, 0);
            std::memset(bytes + k, invert ? 255 - v : v, static_cast<size_t>(n));
            return;
        }
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Read);
        if (!t) return;
        const uint8_t* p = tile_bytes(t) + off;
        if (invert)
            for (int i = 0; i < n; ++i) bytes[k + i] = static_cast<uint8_t>(255 - p[i]);
        else
            std::memcpy(bytes + k, p, static_cast<size_t>(n));
        raster_sync::unpin(t);
    });
}

// ---- Split pixel transfers ----

namespace {

template <typename Part>
void for_pixel_row(IPictureDatabase* db, int y, int x, int count, Part part) {
    if (!db->valid || !db->slots || y < 0 || x < 0 || count < 0 || y >= db->tiles_down * kTileSide ||
        x + count > db->tiles_across * kTileSide)
        return;
    const int r = y / kTileSide, row_offset = (y % kTileSide) * kTileSide;
    raster_access::for_each_tile_part(x, count, kTileSide, [&](int c, int offset, int n, int done) {
        part(c, r, row_offset + offset, n, done);
    });
}

}  // namespace

void IPictureDatabase::pb_put_alpha(short y, short x, short count, unsigned* src) {
    if (!src) return;
    for_pixel_row(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
        if (!t) return;
        uint32_t* p = t->data + off;
        for (int i = 0; i < n; ++i) p[i] = (p[i] & 0x00FFFFFFu) | (src[k + i] & 0xFF000000u);
        raster_sync::unpin(t);
    });
}

void IPictureDatabase::pb_put_nomask(short y, short x, short count, unsigned* src) {
    if (!src) return;
    for_pixel_row(this, y, x, count, [&](int c, int r, int off, int n, int k) {
        ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
        if (!t) return;
        uint32_t* p = t->data + off;
        for (int i = 0; i < n; ++i) p[i] = (p[i] & 0xFF000000u) | (src[k + i] & 0x00FFFFFFu);
        raster_sync::unpin(t);
    });
}

// ---- Whole masks ----

void IPictureDatabase::invert_mask_database(int height, int width) {
    if (!valid || !slots || height <= 0 || width <= 0) return;
    const int rows = std::min(height, static_cast<int>(tiles_down) * kTileSide);
    const int last_col = std::min((width - 1) / kMaskTileWidth, tiles_across - 1);
    for (int r = 0; r * kTileSide < rows; ++r) {
        const int y1 = std::min(rows, r * kTileSide + kTileSide);
        for (int c = 0; c <= last_col; ++c) {
            const int n = (c == (width - 1) / kMaskTileWidth) ? (width - 1) % kMaskTileWidth + 1 : kMaskTileWidth;
            ITile* t = acquire_tile(c, r, TileLoad::Intent::Write);
            if (!t) continue;
            for (int y = r * kTileSide; y < y1; ++y) {
                uint8_t* p = tile_bytes(t) + (y - r * kTileSide) * kMaskTileWidth;
                for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
            }
            raster_sync::unpin(t);
        }
    }
}

unsigned IPictureDatabase::GetMaskPixel(short y, short x) {
    if (!valid || !slots || y < 0 || x < 0 || y >= tiles_down * kTileSide || x >= tiles_across * kMaskTileWidth)
        return 0;
    const int c = x / kMaskTileWidth, r = y / kTileSide;
    ITileControl* s = slot(c, r);
    if (raster_sync::load(s->flags) & kSlotConstant) return static_cast<unsigned>(value_byte(s->value, x % 4)) << 24;
    ITile* t = acquire_tile(c, r, TileLoad::Intent::Read);
    if (!t) return 0;
    unsigned v = tile_bytes(t)[(y % kTileSide) * kMaskTileWidth + x % kMaskTileWidth];
    raster_sync::unpin(t);
    return v << 24;
}
