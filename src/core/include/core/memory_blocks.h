#pragma once
// Allocators of the classic core: sized blocks, room-making pointer and handle blocks, pools of
// equal items, and the registry of memory savers.
//
// Pixel buffers compete with the tile store for memory, so every allocator first asks the tile
// manager to give room back. The tile manager lives in the raster engine, a later module; it
// reaches us through the memory-prep door below, which it installs at start-up.
#include <cstdint>

#include "host/memory.h"

// ---- Door to the tile manager's room-making request ----
// Makes room for an allocation of `bytes` about to be made outside the tile store; true when the
// room is there. The raster engine installs ITileManager::memory_prep here.
using MemoryPrepHook = bool (*)(unsigned long long bytes);
// nullptr restores the default, which makes no room and answers true.
void SetMemoryPrepHook(MemoryPrepHook hook);
bool CallMemoryPrep(unsigned long long bytes);

// Status of the plug-in memory request when no room could be made: the code '!MEM'.
inline constexpr int32_t kMemoryPrepRefused = 0x214D454D;
// Asks the tile manager for room: 0 when it was made, kMemoryPrepRefused otherwise (also for a
// negative request, which no allocation can follow).
int32_t zubMemoryPrep(long bytes);

// ---- Sized blocks ----
// A block whose requested size n sits as a signed 32-bit integer in the 4 bytes just before the
// address handed out. Addresses are 16-byte aligned. Exhaustion (or a negative size) gives null.
char* SMmalloc(int n);
char* SMcalloc(int n);
// Always moves to a new block, copying min(old, new) bytes. On failure returns null and p stays
// valid and unchanged. A null p behaves as an empty block.
char* SMrealloc(char* p, int n);
int SMgetsize(char* p);
void SMmfree(char* p); // null is ignored

// ---- Pointer and handle blocks with room-making ----
// Retries once after asking for n + 128,000 bytes of room. Free with DisposePtr.
Ptr FullNewPtr(int n);
// No retry. Free with DisposeHandle.
Handle FullNewHandle(int n);

// ---- Pools of equal-sized items, freed all at once ----
struct Multi_alloc_block {
    int32_t used;                  // items handed out from this block
    char* base;                    // item_size * items_per_block zero-filled bytes
    char* next_free;               // next item to hand out
    Multi_alloc_block* next_block; // null at the end
};

struct Multi_alloc {
    int32_t items_per_block;
    int32_t item_size;
    Multi_alloc_block* first_block;
    Multi_alloc_block* last_block; // the only block that receives new items
};

// Null on allocation failure, or when either size is not positive or their product does not fit.
Multi_alloc* create_multi_alloc(int item_size, int items_per_block);
// A zero-filled item; null for a null pool or when a new block cannot be had (the pool stays
// usable).
void* new_multi_item(Multi_alloc* pool);
// Frees every block and the pool; null is ignored. Always 0.
int destroy_multi_alloc(Multi_alloc* pool);

// ---- Memory savers ----
// A component that can give memory back when an allocation has failed. A saver registers itself
// on construction and leaves the registry on destruction.
class CMemorySaver {
public:
    CMemorySaver();
    virtual ~CMemorySaver();
    CMemorySaver(const CMemorySaver&) = delete;
    CMemorySaver& operator=(const CMemorySaver&) = delete;

    // Gives back whatever can be spared; true when something was freed.
    virtual bool ReleaseMemory() = 0;

    CMemorySaver* next = nullptr;
};

class CMemorySaverManager {
public:
    constexpr CMemorySaverManager() = default;

    void Register(CMemorySaver* saver);
    // Unlinks the saver; one that is not registered is left alone.
    void Unregister(CMemorySaver* saver);
    // Asks the savers, most recent first, until one frees something; true when one did.
    bool DisposeBlock();

    CMemorySaver* first = nullptr;
};

// Empty from static initialisation on, before any saver can exist.
extern constinit CMemorySaverManager gMemorySaverManager;

// Asks the tile manager for room for 10,000 bytes, then the savers as DisposeBlock does. True when
// either helped, so that one retry of a failed allocation is worth making.
bool DSMFreeMemory();
