#pragma once
// A resident tile (ITile) and the per-position slot of a raster (ITileControl).
//
// Every raster is a grid of 240 x 240 tiles of 32-bit values. The tile manager owns a limited
// pool of ITile blocks and hands them from one raster position to another; each position keeps
// an ITileControl that says where its contents are (resident tile, constant value, swap place).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/queue.h"

class ITileControl;
class IPictureDatabase;

inline constexpr int kTileSide = 240;
inline constexpr int kTileValues = kTileSide * kTileSide;            // 57,600
inline constexpr std::size_t kTileBytes = kTileValues * sizeof(uint32_t);  // 230,400
// A tile of a mask plane packs four 8-bit mask pixels per value: 960 mask pixels per row.
inline constexpr int kMaskTileWidth = kTileSide * 4;

// Tile flag bits (ITile::flags).
inline constexpr uint32_t kTileFree = 0x1;
inline constexpr uint32_t kTileLocked = 0x4;
inline constexpr uint32_t kTileDirty = 0x8;
inline constexpr uint32_t kTileReserved = 0x20;
inline constexpr uint32_t kTileGrabbed = 0x40;
inline constexpr uint32_t kTileScratch = 0x80;
inline constexpr uint32_t kTileConstant = 0x8000;
inline constexpr uint32_t kTileLost = 0x80000;

// Slot flag bits (ITileControl::flags).
inline constexpr uint32_t kSlotConstant = 0x8000;
inline constexpr uint32_t kSlotSwapPlace = 0x10000;
inline constexpr uint32_t kSlotSavedForUndo = 0x20000;
inline constexpr uint32_t kSlotAliased = 0x40000;
inline constexpr uint32_t kSlotLost = 0x80000;

// Packed bound words: top << 24 | left << 16 | bottom << 8 | right, inclusive.
inline constexpr uint32_t kBoundsWholeTile = 0x0000EFEF;
inline constexpr uint32_t kBoundsEmpty = 0xFFFFFFFF;

class ITile {
public:
    queue pool_link;
    ITileControl* owner;
    queue lru_link;
    uint32_t in_lru_list;
    ITile* self;
    uint32_t flags;
    uint32_t stamp;
    IPictureDatabase* database;
    int16_t top, left, bottom, right;
    uint32_t value;
    uint32_t* data;

    // Threads that are copying to or from `data` right now without holding the load lock, plus
    // kClaimed while the manager is writing the tile back or handing it to another slot. A tile
    // with users is never chosen for reuse; a claimed tile is not touched by readers.
    std::atomic<uint32_t> users{0};
    static constexpr uint32_t kClaimed = 0x80000000u;

    // Use stamp source: copied into `stamp` on every access, then advanced by 2 (stays odd).
    static std::atomic<uint32_t> LRU;

    explicit ITile(char* data);
    ~ITile();
    ITile(const ITile&) = delete;
    ITile& operator=(const ITile&) = delete;

    void init_tile();
    void UpdateLRUTimeList();
    std::string GetDataAsText(int columns, int rows, bool checksum);

    static ITile* FromPoolLink(queue* q) { return reinterpret_cast<ITile*>(q); }
    static ITile* FromLruLink(queue* q);
};

class ITileControl {
public:
    enum cache_type : int { cache_half = 0, cache_quarter = 1, cache_eighth = 2, cache_sixteenth = 3 };
    static const long cache_type_to_size[4];

    uint32_t alpha_bounds;
    uint32_t full_bounds;
    ITile* tile;
    uint32_t flags;
    uint32_t value;
    int64_t swap_offset;
    void* cache[4];
    uint8_t cache_stale[4];

    ITileControl();
    ~ITileControl();
    ITileControl(const ITileControl&) = delete;
    ITileControl& operator=(const ITileControl& other);

    void Clear();
    ITile* RGetTile(bool read_only);
    void RCopyBounds(const ITileControl& other);
    void RSwapBounds(ITileControl& other);
    void DirtyTile(ITile* tile);

    bool GetCacheTile(cache_type level, void*& block);
    void ValidateCache(cache_type level);
    void DisposeCache();
    void MarkCachesStale();
    long GetCacheMemoryAllocated() const;
    void GetTileUseCounts(int* counts);
    static long GetTotalCacheMemoryAllocated();
    static long GetCacheCount(unsigned long* counts);

    void cleanse_undo_tile();
    static bool alias_tile_for_undo(ITileControl* document_slot, ITileControl* undo_slot);
    static bool unalias_tile_for_undo(ITileControl* document_slot, ITileControl* undo_slot);
    static void checkTempFileError();
};
