#include "native_rows.h"

#include <algorithm>

#include "document/items.h"
#include "document/masks.h"
#include "raster/database_handle.h"
#include "raster/tile.h"

namespace native_rows {

namespace {

// The part of [x, x + count) inside a database `limit` values wide.
bool clip(int& x, int& count, int& skip, int limit) {
    skip = 0;
    if (x < 0) {
        skip = -x;
        count -= skip;
        x = 0;
    }
    if (x + count > limit) count = limit - x;
    return count > 0;
}

}  // namespace

void read_row(IPictureDatabase* db, int y, int x, int count, uint32_t* out, uint32_t outside) {
    std::fill(out, out + count, outside);
    if (!db || !db->valid || y < 0 || y >= db->tiles_down * kTileSide) return;
    int skip;
    if (!clip(x, count, skip, db->tiles_across * kTileSide)) return;
    db->pb_get(static_cast<short>(y), static_cast<short>(x), static_cast<short>(count), out + skip);
}

void write_row(IPictureDatabase* db, int y, int x, int count, uint32_t* in) {
    if (!db || !db->valid || y < 0 || y >= db->tiles_down * kTileSide) return;
    int skip;
    if (!clip(x, count, skip, db->tiles_across * kTileSide)) return;
    db->pb_put(static_cast<short>(y), static_cast<short>(x), static_cast<short>(count), in + skip);
}

void read_colour_row(picture* p, int y, int width, uint32_t* out) {
    IPictureDatabase* db = p->pd.get();
    read_row(db, p->bounds.top + y - p->origin_v, p->bounds.left - p->origin_h, width, out,
             db ? db->background : 0xFF000000u);
}

void write_colour_row(picture* p, int y, int width, uint32_t* in) {
    write_row(p->pd.get(), p->bounds.top + y - p->origin_v, p->bounds.left - p->origin_h, width, in);
}

void read_mask_row(user_mask* mask, int y, int width, unsigned char* out, bool invert) {
    std::fill(out, out + width, invert ? 255 : 0);
    IPictureDatabase* db = mask->db.get();
    if (!db || !db->valid || y < 0 || y >= db->tiles_down * kTileSide) return;
    const int count = std::min(width, db->tiles_across * kMaskTileWidth);
    if (count > 0) db->pb_get_mask_packed(static_cast<short>(y), 0, static_cast<short>(count), out, invert);
}

void write_mask_row(user_mask* mask, int y, int width, unsigned char* in) {
    IPictureDatabase* db = mask->db.get();
    if (!db || !db->valid || y < 0 || y >= db->tiles_down * kTileSide) return;
    const int count = std::min(width, db->tiles_across * kMaskTileWidth);
    if (count > 0) db->pb_put_mask_packed(static_cast<short>(y), 0, static_cast<short>(count), in);
}

bool new_mask_database(user_mask* mask, picture* owner, int width, int height) {
    // Four mask values to a 32-bit word.
    picture_database::new_database(mask->db, owner, static_cast<short>((width + 3) / 4), static_cast<short>(height), 0,
                                   tile_data_pixels, true, 0.0, 0.0);
    return mask->db.valid();
}

void clone_source_row(const NativeCloneSource& image, int rows, int columns, uint32_t paper, int y, uint32_t* out) {
    std::fill(out, out + columns, paper);
    // Centred; a larger image is cut to its centre.
    const int rowOffset = (rows - image.rows) / 2, colOffset = (columns - image.columns) / 2;
    const int sy = y - rowOffset;
    if (sy < 0 || sy >= image.rows || image.pixels.size() < size_t(image.rows) * size_t(image.columns)) return;
    for (int x = 0; x < columns; ++x) {
        const int sx = x - colOffset;
        if (sx >= 0 && sx < image.columns) out[x] = image.pixels[size_t(sy) * size_t(image.columns) + size_t(sx)];
    }
}

}  // namespace native_rows
