#pragma once
// A raster: a grid of 240 x 240 tile slots of 32-bit values, every slot constant until written.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "raster/tile.h"

enum tile_data_type : uint8_t {
    tile_data_pixels = 0,    // colour pixels or packed 8-bit masks
    tile_data_integer = 2,   // signed 32-bit integers
    tile_data_float = 3,     // 32-bit floats
    tile_data_dye = 5,       // three packed 10-bit dye amounts
};

enum FindTileDataBoundsMode : uint8_t {
    kFindFullBounds = 0,
    kFindAlphaBounds = 1,
    kFindBothBounds = 2,
};

enum FindTileDataBoundsEdge : uint8_t {
    kEdgeTop = 0,
    kEdgeLeft = 1,
    kEdgeBottom = 2,
    kEdgeRight = 3,
};

class ScanLineIter;

// How a tile is loaded, named rather than passed as a row of booleans.
struct TileLoad {
    // A write marks the tile dirty and gives a constant slot a tile of its own.
    enum class Intent : uint8_t { Read, Write };
    // No: the contents are about to be replaced, so they are not read in.
    enum class Fill : uint8_t { Yes, No };
    // What becomes of the slot's derived (reduced) caches.
    enum class Caches : uint8_t { MarkStale, Keep };
    // Yes: the tile comes back pinned for the caller, who unpins it.
    enum class Pin : uint8_t { No, Yes };

    Intent intent = Intent::Read;
    Fill fill = Fill::Yes;
    Caches caches = Caches::MarkStale;
    Pin pin = Pin::No;

    // The usual pairs: a read keeps the caches, a write makes them stale.
    static constexpr TileLoad Reading(Pin p) { return {Intent::Read, Fill::Yes, Caches::Keep, p}; }
    static constexpr TileLoad Writing(Pin p) { return {Intent::Write, Fill::Yes, Caches::MarkStale, p}; }
    static constexpr TileLoad With(Intent i, Pin p) { return i == Intent::Write ? Writing(p) : Reading(p); }
};

class IPictureDatabase {
public:
    uint8_t valid = 0;
    tile_data_type data_type = tile_data_pixels;
    int16_t tiles_across = 0;
    int16_t tiles_down = 0;
    double range_min = 0.0;
    double range_max = 0.0;
    uint32_t background = 0;
    ITileControl* slots = nullptr;
    IPictureDatabase* alias_source = nullptr;
    IPictureDatabase* alias_partner = nullptr;

    IPictureDatabase() = default;
    ~IPictureDatabase();
    IPictureDatabase(const IPictureDatabase&) = delete;
    IPictureDatabase& operator=(const IPictureDatabase&) = delete;

    // Lifecycle.
    bool new_database(short width, short height, unsigned background, tile_data_type type,
                      double range_min, double range_max);
    bool new_database(short width, short height, IPictureDatabase* shape);
    void init_database();
    void free_database();
    void dispose_database();
    bool resize_database(short top, short left, short bottom, short right);
    void database_new_picture();
    void ClearTiles();
    std::string GetDataAsText(int width, int height, bool mode);

    ITileControl* slot(int c, int r) { return &slots[r * tiles_across + c]; }

    // Tile access. The three flags of `load_tile` are the published form; the options form says
    // the same by name.
    ITile* load_tile(short c, short r, bool for_write, bool no_fill, bool keep_caches);
    ITile* load_tile(short c, short r, TileLoad how);
    ITile* load_tile_read_only(short c, short r) { return load_tile(c, r, TileLoad::Reading(TileLoad::Pin::No)); }
    ITile* GetLoadTile(short r, short c, bool dirty, ITile* hold);
    void preload_tile(short, short) {}
    void preload_tile(short, short, short, short) {}

    // Rows, columns, rectangles and pixels (y before x).
    void pb_get(short y, short x, short count, unsigned* dst);
    void pb_put(short y, short x, short count, unsigned* src);
    void pb_get_extended(short y, short x, short count, unsigned* dst);
    void pb_get_column(short y, short x, short count, unsigned* dst);
    void pb_put_column(short y, short x, short count, unsigned* src);
    void pb_get_column_extended(short y, short x, short count, unsigned* dst);
    void pb_get_rect(Rect* rect, unsigned* dst);
    void pb_put_rect(Rect* rect, unsigned* src);
    unsigned GetPixel(short y, short x);

    // Mask planes: four 8-bit mask pixels per value, so a tile is 960 mask pixels wide. A
    // channel is the byte (0..3, memory order) of each caller value that carries the mask.
    void pb_put_mask(short y, short x, short count, unsigned* buf, short channel, bool invert);
    void pb_get_mask(short y, short x, short count, unsigned* buf, short channel, bool invert);
    void pb_put_mask_column(short y, short x, short count, unsigned* buf, short channel);
    void pb_get_mask_column(short y, short x, short count, unsigned* buf, short channel);
    void pb_put_mask_packed(short y, short x, short count, unsigned char* bytes);
    void pb_get_mask_packed(short y, short x, short count, unsigned char* bytes, bool invert);
    // Pixel rasters: replace only the top byte, or only the low 24 bits, of each value.
    void pb_put_alpha(short y, short x, short count, unsigned* src);
    void pb_put_nomask(short y, short x, short count, unsigned* src);
    void invert_mask_database(int height, int width);
    unsigned GetMaskPixel(short y, short x);

    // Content bounds.
    bool FindDatabaseTileBounds(int& top, int& left, int& bottom, int& right, int mask);
    // Refreshes the two bound words of the tile's owning slot.
    void FindTileDataBounds(ITile* tile, FindTileDataBoundsMode mode);
    bool FindTileAlphaEdge(ITile* tile, FindTileDataBoundsEdge edge, unsigned char& pos, bool force);
    bool FindTileFullEdge(ITile* tile, FindTileDataBoundsEdge edge, unsigned char& pos, bool force);
    void FillExtraData(int width, int height, int value);

    // Undo: saving tiles into an undo raster of the same grid and exchanging them back.
    bool alias_db(bool alias, IPictureDatabase* undo_db, int first_row, int first_col, int last_row, int last_col);
    int cleanup_aliased_pdb();
    void TouchTile(IPictureDatabase* undo_db, short c, short r);
    void SwapTileArrays(IPictureDatabase* undo_db, bool mask, Rect& changed);
    void swap_tile_identities(short c, short r, IPictureDatabase* other, short c2, short r2);
    void pb_get_combined(IPictureDatabase* document, short y, short x, short count, unsigned* dst);
    Rect GetUndoneRect();
    void flush_database();

    // Values in place: a run of a row handed out as pointers into its tiles, and a 240 x 240
    // window at any position assembled into a scratch tile.
    void pb_get_scanline(short y, short x, short count, unsigned* buf, ScanLineIter& it);
    ITile* load_unaligned_tile(Rect* rect, bool force_copy);

private:
    friend class ScanLineIter;
    // A tile of the grid for a transfer, pinned for the caller: a resident one is stamped (and
    // marked written when `write`), any other is loaded with that intent. Null when it cannot
    // be had.
    ITile* acquire_tile(int c, int r, TileLoad::Intent intent);
    // The load procedure; on success the tile comes back pinned for the caller when asked.
    ITile* load(int c, int r, TileLoad how);
    // A resident tile of the slot, pinned, or null (then the caller loads).
    ITile* pinned_resident(ITileControl* s);
    void release_slots(ITileControl* array, int count);
    void set_all_constant();
    void copy_row_part(int y, int x, int n, unsigned* buf, TileLoad::Intent intent);
    void copy_column_part(int y, int x, int n, unsigned* buf, TileLoad::Intent intent);
    int missing_tiles_in_row(int r, int c0, int c1);
    int missing_tiles_in_column(int c, int r0, int r1);
};

// The order of flush_database: true when a's swap place lies after b's.
bool comp_tile_da(ITileControl const* a, ITileControl const* b);
