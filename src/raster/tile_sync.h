#pragma once
// Word-sized accesses to tile and slot fields that worker threads touch without a lock.
// Readers and writers of resident tiles run lock-free on many threads at once, so the fields
// they share (a slot's tile pointer and flags, a tile's flags and stamp) are read and changed
// atomically; everything else about a tile changes only under the manager's sections.
#include <sched.h>

#include "raster/tile.h"

namespace raster_sync {

inline uint32_t load(const uint32_t& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }
inline void store(uint32_t& v, uint32_t x) { __atomic_store_n(&v, x, __ATOMIC_RELEASE); }
inline uint32_t fetch_or(uint32_t& v, uint32_t bits) {
    return __atomic_fetch_or(&v, bits, __ATOMIC_ACQ_REL);
}
inline uint32_t fetch_and(uint32_t& v, uint32_t mask) {
    return __atomic_fetch_and(&v, mask, __ATOMIC_ACQ_REL);
}

inline ITile* slot_tile(const ITileControl* slot) {
    return __atomic_load_n(&slot->tile, __ATOMIC_ACQUIRE);
}
inline void set_slot_tile(ITileControl* slot, ITile* tile) {
    __atomic_store_n(&slot->tile, tile, __ATOMIC_RELEASE);
}

// Gives the tile the next use stamp.
// The counter is advanced without a locked read-modify-write: two threads may hand out the
// same stamp, which only affects the order of recycling. A tile that already holds the newest
// stamp keeps it: stamping it again would not change its place in that order, and a run of
// rows in one tile then writes neither the counter nor the tile.
inline void stamp(ITile* tile) {
    uint32_t s = ITile::LRU.load(std::memory_order_relaxed);
    uint32_t held = __atomic_load_n(&tile->stamp, __ATOMIC_RELAXED);
    if (held + 2 == s && held != 0xFFFFFFFFu) return;
    ITile::LRU.store(s + 2, std::memory_order_relaxed);
    __atomic_store_n(&tile->stamp, s, __ATOMIC_RELAXED);
}
inline uint32_t stamp_of(const ITile* tile) { return __atomic_load_n(&tile->stamp, __ATOMIC_RELAXED); }

// Stamps the tile and, the first time since the last reordering, queues it for the reordering.
inline void touch(ITile* tile) {
    stamp(tile);
    if (__atomic_load_n(&tile->in_lru_list, __ATOMIC_RELAXED) == 0) tile->UpdateLRUTimeList();
}

// A pin keeps the manager from writing back or handing over the tile while a thread copies
// values without the load lock. Fails when the manager has claimed the tile, or when the tile
// no longer belongs to `slot` by the time the pin is held.
inline bool pin(ITile* tile, const ITileControl* slot) {
    uint32_t before = tile->users.fetch_add(1, std::memory_order_acq_rel);
    if ((before & ITile::kClaimed) == 0 && slot_tile(slot) == tile &&
        __atomic_load_n(&tile->owner, __ATOMIC_ACQUIRE) == slot)
        return true;
    tile->users.fetch_sub(1, std::memory_order_release);
    return false;
}
inline void unpin(ITile* tile) { tile->users.fetch_sub(1, std::memory_order_release); }

// The manager's exclusive hold on a tile: only when no thread has it pinned.
inline bool claim(ITile* tile) {
    uint32_t expected = 0;
    return tile->users.compare_exchange_strong(expected, ITile::kClaimed, std::memory_order_acq_rel);
}
inline void release_claim(ITile* tile) {
    tile->users.fetch_and(~ITile::kClaimed, std::memory_order_acq_rel);
}
inline bool claimed(const ITile* tile) {
    return (tile->users.load(std::memory_order_acquire) & ITile::kClaimed) != 0;
}

inline void pause() { sched_yield(); }

// The tile this thread is writing back while it holds the pool section, if any. The host's
// free-memory service may run meanwhile on this thread and dispose of rasters; it must neither
// wait for that tile nor re-enter the pool section.
inline thread_local ITile* inflight_tile = nullptr;
inline thread_local bool in_tiles_pool = false;

}  // namespace raster_sync
