#include "raster/tile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstddef>

#include "raster/tile_manager.h"
#include "tile_sync.h"

std::atomic<uint32_t> ITile::LRU{1};

ITile* ITile::FromLruLink(queue* q) {
    return reinterpret_cast<ITile*>(reinterpret_cast<char*>(q) - offsetof(ITile, lru_link))->self;
}

ITile::ITile(char* block) {
    initqueue(&pool_link);
    initqueue(&lru_link);
    self = this;
    in_lru_list = 0;
    value = 0;
    flags = 0;
    init_tile();
    data = reinterpret_cast<uint32_t*>(block);
}

ITile::~ITile() {
#pragma omp critical(lruUpdate)
    {
        if (in_lru_list) {
            remqueue(&lru_link);
            in_lru_list = 0;
        }
    }
    raster_sync::store(flags, 0);
    ITileManager::instance()->UpdateConstiness(this);
    std::free(data);
}

void ITile::init_tile() {
#pragma omp critical(lruUpdate)
    {
        if (in_lru_list) {
            remqueue(&lru_link);
            __atomic_store_n(&in_lru_list, 0, __ATOMIC_RELAXED);
        }
    }
    self = this;
    __atomic_store_n(&owner, nullptr, __ATOMIC_RELEASE);
    raster_sync::store(flags, kTileFree);
    __atomic_store_n(&stamp, 0, __ATOMIC_RELAXED);
    database = nullptr;
    top = left = bottom = right = 0;
    ITileManager::instance()->UpdateConstiness(this);
}

void ITile::UpdateLRUTimeList() {
    ITileManager* m = ITileManager::instance();
#pragma omp critical(lruUpdate)
    {
        if (in_lru_list == 0) {
            __atomic_store_n(&in_lru_list, 1, __ATOMIC_RELAXED);
            insqueue(&m->lru_list, &lru_link);
        }
    }
}

std::string ITile::GetDataAsText(int columns, int rows, bool checksum) {
    if (owner == nullptr) return "No Tile Control!";
    char buf[32];
    if (owner->flags & kSlotConstant) {
        std::snprintf(buf, sizeof buf, "%x\n", value);
        return std::string("Const tile, const value = ") + buf;
    }
    if (data == nullptr) return "No Data!";
    // The dump never reads past the tile.
    columns = std::clamp(columns, 0, kTileSide);
    rows = std::clamp(rows, 0, kTileSide);
    std::string out;
    if (checksum) {
        uint32_t sum = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                uint32_t i = static_cast<uint32_t>(y * kTileSide + x);
                sum += data[i] ^ i;
            }
        std::snprintf(buf, sizeof buf, "%x\n", sum);
        return buf;
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            std::snprintf(buf, sizeof buf, "%x ", data[y * kTileSide + x]);
            out += buf;
            if (x % 30 == 29) out += '\n';
        }
        out += '\n';
    }
    return out;
}

// ---- ITileControl ----

// Bytes of a tile reduced by 2, 4, 8 and 16 on each side.
const long ITileControl::cache_type_to_size[4] = {kTileBytes / 4, kTileBytes / 16, kTileBytes / 64, kTileBytes / 256};

ITileControl::ITileControl()
    : alpha_bounds(kBoundsWholeTile),
      full_bounds(kBoundsWholeTile),
      tile(nullptr),
      flags(0),
      value(0),
      swap_offset(0),
      cache{nullptr, nullptr, nullptr, nullptr},
      cache_stale{1, 1, 1, 1} {}

ITileControl::~ITileControl() { DisposeCache(); }

ITileControl& ITileControl::operator=(const ITileControl& other) {
    if (this == &other) return *this;
    tile = other.tile;
    flags = other.flags;
    value = other.value;
    swap_offset = other.swap_offset;
    alpha_bounds = other.alpha_bounds;
    full_bounds = other.full_bounds;
    DisposeCache();
    return *this;
}

void ITileControl::Clear() {
    tile = nullptr;
    flags = 0;
    value = 0;
    swap_offset = 0;
    DisposeCache();
}

void ITileControl::MarkCachesStale() {
    for (auto& s : cache_stale)
        if (__atomic_load_n(&s, __ATOMIC_RELAXED) == 0) __atomic_store_n(&s, 1, __ATOMIC_RELAXED);
}

ITile* ITileControl::RGetTile(bool read_only) {
    if (!read_only) MarkCachesStale();
    return tile;
}

void ITileControl::RCopyBounds(const ITileControl& other) {
    alpha_bounds = other.alpha_bounds;
    full_bounds = other.full_bounds;
    DisposeCache();
}

void ITileControl::RSwapBounds(ITileControl& other) {
    std::swap(alpha_bounds, other.alpha_bounds);
    std::swap(full_bounds, other.full_bounds);
    DisposeCache();
    other.DisposeCache();
}

// Repeated writes into a tile find it dirty already; they skip the locked updates.
void ITileControl::DirtyTile(ITile* t) {
    if (__atomic_load_n(&flags, __ATOMIC_RELAXED) & (kSlotConstant | kSlotAliased))
        raster_sync::fetch_and(flags, ~(kSlotConstant | kSlotAliased));
    const uint32_t seen = __atomic_load_n(&t->flags, __ATOMIC_ACQUIRE);
    if ((seen & (kTileDirty | kTileConstant)) == kTileDirty) return;
    uint32_t before = raster_sync::fetch_or(t->flags, kTileDirty);
    if (before & kTileConstant) {
        raster_sync::fetch_and(t->flags, ~kTileConstant);
        ITileManager::instance()->UpdateConstiness(t);
    }
}

bool ITileControl::GetCacheTile(cache_type level, void*& block) {
    if (cache[level]) {
        block = cache[level];
        return cache_stale[level] != 0;
    }
    cache[level] = std::malloc(static_cast<size_t>(cache_type_to_size[level]));
    block = cache[level];
    return true;
}

void ITileControl::ValidateCache(cache_type level) { cache_stale[level] = 0; }

void ITileControl::DisposeCache() {
    for (int i = 0; i < 4; ++i) {
        std::free(cache[i]);
        cache[i] = nullptr;
    }
    MarkCachesStale();
}

long ITileControl::GetCacheMemoryAllocated() const {
    long sum = 0;
    for (int i = 0; i < 4; ++i)
        if (cache[i]) sum += cache_type_to_size[i];
    return sum;
}

void ITileControl::GetTileUseCounts(int* counts) {
    for (int i = 0; i < 4; ++i) counts[i] = 0;
}
long ITileControl::GetTotalCacheMemoryAllocated() { return 0; }
long ITileControl::GetCacheCount(unsigned long*) { return 0; }

void ITileControl::cleanse_undo_tile() {
    MarkCachesStale();
    ITileManager* m = ITileManager::instance();
    if (ITile* t = tile) {
        t->init_tile();
        m->MoveToListFront(t);
        raster_sync::set_slot_tile(this, nullptr);
        DisposeCache();
    }
    m->free_tile_in_temp_file(this);
    swap_offset = 0;
}

static bool flush_for_undo(ITile* t) {
    if (ITileManager::instance()->flush_tile(t, true)) return true;
    ReportPendingSwapFileError();
    return false;
}

bool ITileControl::alias_tile_for_undo(ITileControl* doc, ITileControl* undo) {
    ITileManager* m = ITileManager::instance();
    if (!m->GetTempFileOpen() || (doc->flags & kSlotLost) || (undo->flags & kSlotLost)) return false;
    doc->MarkCachesStale();
    undo->MarkCachesStale();
    if (undo->tile && !flush_for_undo(undo->tile)) return false;
    if (doc->tile && (doc->tile->flags & kTileDirty)) {
        if (!m->flush_tile(doc->tile, false)) {
            ReportPendingSwapFileError();
            return false;
        }
    }
    if ((doc->flags & kSlotLost) || (undo->flags & kSlotLost)) return false;
#pragma omp critical(gWorkingFile)
    {
        uint32_t dswap = doc->flags & kSlotSwapPlace, uswap = undo->flags & kSlotSwapPlace;
        doc->flags = (doc->flags & ~kSlotSwapPlace) | uswap;
        undo->flags = (undo->flags & ~kSlotSwapPlace) | dswap;
        std::swap(doc->swap_offset, undo->swap_offset);
    }
    undo->flags = (undo->flags & ~kSlotConstant) | (doc->flags & kSlotConstant);
    undo->value = doc->value;
    doc->flags |= kSlotAliased;
    return true;
}

bool ITileControl::unalias_tile_for_undo(ITileControl* doc, ITileControl* undo) {
    ITileManager* m = ITileManager::instance();
    if (!m->GetTempFileOpen() || !(doc->flags & kSlotAliased)) return false;
    undo->MarkCachesStale();
    if (undo->tile && !flush_for_undo(undo->tile)) return false;
#pragma omp critical(gWorkingFile)
    {
        uint32_t dswap = doc->flags & kSlotSwapPlace, uswap = undo->flags & kSlotSwapPlace;
        doc->flags = (doc->flags & ~kSlotSwapPlace) | uswap;
        undo->flags = (undo->flags & ~kSlotSwapPlace) | dswap;
        std::swap(doc->swap_offset, undo->swap_offset);
    }
    doc->flags &= ~kSlotAliased;
    return true;
}

void ITileControl::checkTempFileError() { ReportPendingSwapFileError(); }
