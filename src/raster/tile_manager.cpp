#include "raster/tile_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "raster/picture_database.h"
#include "raster/swap_file.h"
#include "tile_sync.h"

char HostInfoStorage::tempFileLocation[1024] = {};
short* HostInfoStorage::absorption_table = nullptr;
unsigned char* HostInfoStorage::density_table = nullptr;
bool (*HostInfoStorage::pfnAppFreeMemCallback)() = nullptr;
void (*HostInfoStorage::pfnAppStopAlertCallback)(short) = nullptr;
void (*HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar)(FSRef&, char*) = nullptr;
uint32_t HostInfoStorage::gSystemReservedMemory = 0;
uint8_t HostInfoStorage::gTileServerIPCMemSwapPossible = 0;
uint8_t HostInfoStorage::gTileServerIPCMemSwapOn = 1;

ITileManager* ITileManager::m_instance = nullptr;
bool ITileManager::bOnce = false;

namespace {

std::mutex g_instance_mutex;

long long system_installed_megabytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return 0;
    return static_cast<long long>(pages) * page / 1048576;
}

InstalledMemoryQuery g_memory_query = nullptr;

// A page-aligned data block and a tile over it, or null.
ITile* make_tile() {
    void* block = nullptr;
    if (posix_memalign(&block, 4096, kTileBytes) != 0) return nullptr;
    ITile* t = new (std::nothrow) ITile(static_cast<char*>(block));
    if (!t) std::free(block);
    return t;
}

uint32_t tile_flags(const ITile* t) { return __atomic_load_n(&t->flags, __ATOMIC_ACQUIRE); }

}  // namespace

void SetInstalledMemoryQuery(InstalledMemoryQuery query) { g_memory_query = query; }

long long InstalledMemoryMegabytes() {
    return g_memory_query ? g_memory_query() : system_installed_megabytes();
}

ITileManager::ITileManager() {
    initqueue(&pool);
    initqueue(&lru_list);
}

// Tiles still in the pool are detached from the slots that hold them and freed with the
// manager, so a shut-down engine leaves no block behind. The lists die with the manager, so the
// tiles are released directly rather than through their destructor.
ITileManager::~ITileManager() {
    while (pool.next != &pool) {
        ITile* t = ITile::FromPoolLink(pool.next);
        remqueue(&t->pool_link);
        if (t->owner && t->owner->tile == t) t->owner->tile = nullptr;
        std::free(t->data);
        ::operator delete(t);
    }
    std::free(place_map);
}

ITileManager* ITileManager::instance() {
    ITileManager* m = __atomic_load_n(&m_instance, __ATOMIC_ACQUIRE);
    if (m) return m;
    std::lock_guard<std::mutex> lock(g_instance_mutex);
    if (!m_instance) __atomic_store_n(&m_instance, new ITileManager(), __ATOMIC_RELEASE);
    return m_instance;
}

void ITileManager::finalize() {
    TileServerController::finalize();
    std::lock_guard<std::mutex> lock(g_instance_mutex);
    ITileManager* m = m_instance;
    __atomic_store_n(&m_instance, nullptr, __ATOMIC_RELEASE);
    delete m;
    bOnce = false;
}

// ---- Budget ----

void ITileManager::fix_budget() {
    bOnce = true;
    long long mb = InstalledMemoryMegabytes();
    long long bytes = (mb * 1048576LL) / 100 * memory_percent - 524288000LL;
    if (bytes <= 16777216LL) bytes = 16777216LL;
    long long tiles = bytes / static_cast<long long>(kTileAccountBytes);
    max_tiles = static_cast<uint32_t>(std::max<long long>(tiles, 8));
    TileServerController::getInstance()->establishConnection();
    HostInfoStorage::gSystemReservedMemory = 524288000u;
    if (!place_map) place_map = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(place_map_size), 1));
}

void ITileManager::SetPhysicalMemoryUsage(int percent) {
    memory_percent = percent;
    if (!bOnce) fix_budget();
    const uint32_t n = get_n_tiles();
    if (n > max_tiles) release_tiles(n - max_tiles);
}

bool ITileManager::init_tiles() {
    if (bOnce) return true;
    fix_budget();
    return place_map != nullptr;
}

void ITileManager::SetupMaximumTiles() {
    long long mb = InstalledMemoryMegabytes();
    long long bytes = (mb * 1048576LL) / 100 * memory_percent - 524288000LL;
    if (bytes <= 16777216LL) bytes = 16777216LL;
    max_tiles = static_cast<uint32_t>(std::max<long long>(bytes / static_cast<long long>(kTileAccountBytes), 8));
    TileServerController::getInstance()->establishConnection();
    HostInfoStorage::gSystemReservedMemory = 524288000u;
}

unsigned long long ITileManager::GetTotalMemForApp() const {
    return static_cast<unsigned long long>(max_tiles) * kTileAccountBytes;
}

long long ITileManager::GetFreeMem() const {
    return (static_cast<long long>(max_tiles) - static_cast<long long>(get_n_tiles())) *
           static_cast<long long>(kTileAccountBytes);
}

// ---- Choosing tiles ----

int ITileManager::lruDirtyComparison(queue* a, queue* b) {
    uint32_t sa = raster_sync::stamp_of(ITile::FromLruLink(a));
    uint32_t sb = raster_sync::stamp_of(ITile::FromLruLink(b));
    if (sa == 0) return -1;
    if (sb == 0) return 1;
    uint32_t L = ITile::LRU.load(std::memory_order_relaxed);
    uint32_t da = L - sa, db = L - sb;
    if (da < db) return -1;
    if (da == db) return 0;
    return 1;
}

// Stable bottom-up merge sort of the ring behind `head`, without allocation. The head is linked
// back directly after the first element of the sorted order.
void ITileManager::queue_mergesort(queue* head, int (*compare)(queue*, queue*), queue* put_back) {
    if (head->next == head) return;
    queue* list = head->next;
    head->prev->next = nullptr;
    for (int k = 1;; k *= 2) {
        queue* p = list;
        queue* tail = nullptr;
        list = nullptr;
        int merges = 0;
        while (p) {
            ++merges;
            queue* q = p;
            int psize = 0;
            for (int i = 0; i < k && q; ++i) {
                ++psize;
                q = q->next;
            }
            int qsize = k;
            while (psize > 0 || (qsize > 0 && q)) {
                queue* e;
                if (psize == 0) {
                    e = q, q = q->next, --qsize;
                } else if (qsize == 0 || !q) {
                    e = p, p = p->next, --psize;
                } else if (compare(p, q) <= 0) {
                    e = p, p = p->next, --psize;
                } else {
                    e = q, q = q->next, --qsize;
                }
                if (tail)
                    tail->next = e;
                else
                    list = e;
                tail = e;
            }
            p = q;
        }
        tail->next = nullptr;
        if (merges <= 1) break;
    }
    // Ring: first, put_back, second, ..., last.
    queue* first = list;
    queue* rest = first->next;
    first->next = put_back;
    put_back->prev = first;
    queue* prev = put_back;
    for (queue* e = rest; e; e = e->next) {
        prev->next = e;
        e->prev = prev;
        prev = e;
    }
    prev->next = first;
    first->prev = prev;
}

ITile* ITileManager::get_free_tile(gft_types type, unsigned value) {
    ITile* t = choose_tile(type, value);
    if (t) raster_sync::release_claim(t);
    return t;
}

ITile* ITileManager::choose_tile(gft_types type, unsigned value) {
    ITile* result = nullptr;
    ITile* cand = nullptr;
#pragma omp critical(tilesPool)
    {
        raster_sync::in_tiles_pool = true;
        // Tiles used since the last request move behind every tile that was not used.
#pragma omp critical(lruUpdate)
        {
            if (lru_list.next != &lru_list) {
                queue_mergesort(&lru_list, lruDirtyComparison, &lru_list);
                queue* n = lru_list.next;
                while (n != &lru_list) {
                    queue* next = n->next;
                    ITile* t = ITile::FromLruLink(n);
                    remqueue(n);
                    __atomic_store_n(&t->in_lru_list, 0, __ATOMIC_RELAXED);
                    remqueue(&t->pool_link);
                    insqueue(pool.prev, &t->pool_link);
                    n = next;
                }
                initqueue(&lru_list);
            }
        }
        bool done = false;
        if (type == gft_const) {
#pragma omp critical(constTiles)
            {
                for (ITile* t : const_tiles) {
                    uint32_t f = tile_flags(t);
                    if ((f & (kTileLocked | kTileReserved)) == 0 && (f & kTileConstant) && t->value == value &&
                        raster_sync::claim(t)) {
                        cand = t;
                        break;
                    }
                }
            }
            if (!cand) done = true;
        } else {
            for (queue* q = pool.next; q != &pool; q = q->next) {
                ITile* t = ITile::FromPoolLink(q);
                if (raster_sync::stamp_of(t) == 0xFFFFFFFFu) continue;
                if (tile_flags(t) & (kTileLocked | kTileReserved)) continue;
                if (t->users.load(std::memory_order_relaxed) != 0) continue;
                if (!raster_sync::claim(t)) continue;
                cand = t;
                break;
            }
            if ((type == gft_any || type == gft_any2) && (!cand || raster_sync::stamp_of(cand) != 0) &&
                n_tiles < max_tiles) {
                if (ITile* t = make_tile()) {
                    t->users.store(ITile::kClaimed, std::memory_order_relaxed);
                    insqueue(pool.prev, &t->pool_link);
                    __atomic_fetch_add(&n_tiles, 1, __ATOMIC_RELAXED);
                    if (cand) raster_sync::release_claim(cand);
                    cand = nullptr;
                    result = t;
                    done = true;
                }
            }
            if (!done && !cand) done = true;
        }
        if (!done) {
            uint32_t f = tile_flags(cand);
            bool ok = true;
            if (f & kTileFree) {
            } else if (f & kTileScratch) {
                cand->init_tile();
            } else {
                ok = flush_tile(cand, true);
                // Contents given up for lack of a swap place leave a clean tile behind: it is
                // detached and used, so the request that needed it does not fail as well.
                if (!ok && cand->owner && (tile_flags(cand) & (kTileLost | kTileDirty)) == kTileLost)
                    ok = flush_tile(cand, true);
            }
            if (ok) {
                remqueue(&cand->pool_link);
                insqueue(pool.prev, &cand->pool_link);
                result = cand;
            } else {
                raster_sync::release_claim(cand);
            }
        }
        raster_sync::in_tiles_pool = false;
    }
    ReportPendingSwapFileError();
    return result;
}

ITile* ITileManager::grab_tile() {
    ITile* t = choose_tile(gft_any, 0);
    if (t) {
        raster_sync::fetch_or(t->flags, kTileLocked | kTileGrabbed);
        raster_sync::release_claim(t);
    }
    return t;
}

void ITileManager::ungrab_tile(ITile* tile) {
    if (!tile) return;
    tile->init_tile();
    MoveToListFront(tile);
}

void ITileManager::MoveToListFront(ITile* tile) {
    remqueue(&tile->pool_link);
    insqueue(&pool, &tile->pool_link);
}

void ITileManager::MoveToListBack(ITile* tile) {
    remqueue(&tile->pool_link);
    insqueue(pool.prev, &tile->pool_link);
}

void ITileManager::virtual_reserve_pages(short count_in) {
    long count = count_in;
    long n = static_cast<long>(get_n_tiles());
    if (count <= n && n - count < 8) count = n - 8;
    if (count > 136) count = 136;
    if (count < 2) return;
    ITile* got[136];
    int k = 0;
    for (long i = 0; i < count; ++i) {
        ITile* t = choose_tile(gft_any, 0);
        if (!t) continue;
        raster_sync::fetch_or(t->flags, kTileLocked);
        raster_sync::release_claim(t);
        got[k++] = t;
    }
#pragma omp critical(tilesPool)
    {
        for (int i = 0; i < k; ++i) {
            raster_sync::fetch_and(got[i]->flags, ~kTileLocked);
            MoveToListFront(got[i]);
        }
    }
}

bool ITileManager::flush_tile(ITile* tile, bool detach) {
    if (!tile || !tile->owner) return false;
    ITileControl* owner = tile->owner;
    if (tile_flags(tile) & kTileDirty) {
        ITile* outer = raster_sync::inflight_tile;
        raster_sync::inflight_tile = tile;
        bool ok = write_tile(tile, owner);
        raster_sync::inflight_tile = outer;
        if (tile->owner != owner) return true;  // its raster went away meanwhile; the tile is free
        if (!ok) return false;
        raster_sync::fetch_and(tile->flags, ~kTileDirty);
    }
    if (!detach) return true;
    // The slot lets go of the tile last: whoever waits for the slot to be empty may then
    // dispose of it.
    owner->DisposeCache();
    tile->init_tile();
    raster_sync::set_slot_tile(owner, nullptr);
    return true;
}

bool ITileManager::write_dirty_buffer() {
    if (!GetTempFileOpen()) return false;
    bool found = false;
#pragma omp critical(tilesPool)
    {
        ITile* best = nullptr;
        for (queue* q = pool.next; q != &pool; q = q->next) {
            ITile* t = ITile::FromPoolLink(q);
            uint32_t s = raster_sync::stamp_of(t);
            if (!(tile_flags(t) & kTileDirty) || s == 0xFFFFFFFFu || !t->owner) continue;
            if (!best || s < raster_sync::stamp_of(best)) best = t;
        }
        if (best) {
            found = true;
            // A tile that another thread is copying right now waits for the next idle turn.
            if (raster_sync::claim(best)) {
                raster_sync::in_tiles_pool = true;
                ITileControl* owner = best->owner;
                raster_sync::inflight_tile = best;
                bool ok = write_tile(best, owner);
                raster_sync::inflight_tile = nullptr;
                if (ok && best->owner == owner) MoveToListBack(best);
                raster_sync::in_tiles_pool = false;
                raster_sync::release_claim(best);
            }
        }
    }
    ReportPendingSwapFileError();
    return found;
}

// ---- Constant tiles ----

void ITileManager::UpdateConstiness(ITile* tile) {
#pragma omp critical(constTiles)
    {
        auto it = std::find(const_tiles.begin(), const_tiles.end(), tile);
        if (tile_flags(tile) & kTileConstant) {
            if (it == const_tiles.end()) const_tiles.push_back(tile);
        } else {
            const_tiles.erase(std::remove(const_tiles.begin(), const_tiles.end(), tile), const_tiles.end());
        }
    }
}

ITile* ITileManager::FindConstTile(unsigned value) {
    ITile* found = nullptr;
#pragma omp critical(constTiles)
    {
        for (ITile* t : const_tiles) {
            uint32_t f = tile_flags(t);
            if ((f & (kTileLocked | kTileReserved)) == 0 && (f & kTileConstant) && t->value == value) {
                found = t;
                break;
            }
        }
    }
    return found;
}

// ---- Releasing memory ----

long long ITileManager::release_tiles(unsigned long long count_in) {
    unsigned count = static_cast<unsigned>(count_in & 0xFFFF);
    long long released = 0;
    while (count > 0 && get_n_tiles() > 1) {
        ITile* t = choose_tile(gft_reuse, 0);
        if (!t) break;
#pragma omp critical(tilesPool)
        {
            remqueue(&t->pool_link);
            __atomic_fetch_sub(&n_tiles, 1, __ATOMIC_RELAXED);
        }
        delete t;  // unlinks it from the pending list and the constant list, frees the block
        --count;
        released += static_cast<long long>(kTileAccountBytes);
    }
    return released;
}

bool ITileManager::memory_prep(unsigned long long bytes) {
    if (get_n_tiles() == 0) return true;
    // Negative while more tiles exist than the budget allows: those count against the request.
    long long headroom = GetFreeMem();
    if (headroom >= 0 && static_cast<unsigned long long>(headroom) >= bytes) return true;
    unsigned long long need;
    if (headroom >= 0) {
        need = bytes - static_cast<unsigned long long>(headroom);
    } else {
        unsigned long long over = static_cast<unsigned long long>(-headroom);
        need = bytes > ~0ULL - over ? ~0ULL : bytes + over;
    }
    unsigned long long tiles = (need + kTileAccountBytes - 1) / kTileAccountBytes;
    long long released = release_tiles(tiles);
    return static_cast<unsigned long long>(released) >= need;
}

long long ITileManager::free_mem(long long bytes) {
    if (bytes < 0) return bytes;
    unsigned long long b = static_cast<unsigned long long>(bytes);
    return release_tiles((b + kTileAccountBytes - 1) / kTileAccountBytes);
}

// ---- Counts ----

int ITileManager::free_tiles() {
    int n = 0;
#pragma omp critical(tilesPool)
    {
        for (queue* q = pool.next; q != &pool; q = q->next) {
            uint32_t f = tile_flags(ITile::FromPoolLink(q));
            if ((f & kTileFree) && !(f & (kTileLocked | kTileGrabbed))) ++n;
        }
    }
    return n;
}

int ITileManager::locked_tiles() {
    int n = 0;
#pragma omp critical(tilesPool)
    {
        for (queue* q = pool.next; q != &pool; q = q->next)
            if (tile_flags(ITile::FromPoolLink(q)) & (kTileLocked | kTileGrabbed)) ++n;
    }
    return n;
}

int ITileManager::memory_free_tiles() {
    int n = 0;
#pragma omp critical(tilesPool)
    {
        for (queue* q = pool.next; q != &pool; q = q->next)
            if (tile_flags(ITile::FromPoolLink(q)) & kTileFree) ++n;
    }
    return n;
}

// ---- Stand-alone tiles ----

ITile* ITileManager::AllocTile() { return make_tile(); }

void ITileManager::FreeTile(ITile* tile) {
    if (tile) delete tile;
}

int ITileManager::getNumElements(const char*) { return 2; }
