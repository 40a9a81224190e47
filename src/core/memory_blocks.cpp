#include "core/memory_blocks.h"

#include <atomic>
#include <cstring>

namespace {

bool NoMemoryPrep(unsigned long long) {
    return true;
}

std::atomic<MemoryPrepHook> g_memoryPrep{&NoMemoryPrep};

// A sized block sits in a pointer block at this offset. The size occupies the 4 bytes just before
// the caller's address; the larger offset keeps that address 16-byte aligned for the wide fills
// and for callers that store wider values in the block.
constexpr long kSizedOffset = 16;
constexpr unsigned long long kSizedHeader = 4;

char* AllocateSized(int n, bool clear) {
    if (n < 0) return nullptr;
    CallMemoryPrep(static_cast<unsigned long long>(n) + kSizedHeader);
    Ptr block = clear ? NewPtrClear(Size{n} + kSizedOffset) : NewPtr(Size{n} + kSizedOffset);
    if (!block) return nullptr;
    char* p = block + kSizedOffset;
    int32_t size = n;
    std::memcpy(p - sizeof size, &size, sizeof size);
    return p;
}

Multi_alloc_block* NewBlockNode(const Multi_alloc* pool) {
    auto* node = reinterpret_cast<Multi_alloc_block*>(NewPtrClear(sizeof(Multi_alloc_block)));
    if (!node) return nullptr;
    Size bytes = Size{pool->item_size} * pool->items_per_block;
    node->base = NewPtrClear(bytes);
    if (!node->base) {
        DisposePtr(reinterpret_cast<Ptr>(node));
        return nullptr;
    }
    node->next_free = node->base;
    return node;
}

} // namespace

void SetMemoryPrepHook(MemoryPrepHook hook) {
    g_memoryPrep.store(hook ? hook : &NoMemoryPrep);
}

bool CallMemoryPrep(unsigned long long bytes) {
    return g_memoryPrep.load()(bytes);
}

int32_t zubMemoryPrep(long bytes) {
    if (bytes < 0) return kMemoryPrepRefused;
    return CallMemoryPrep(static_cast<unsigned long long>(bytes)) ? 0 : kMemoryPrepRefused;
}

char* SMmalloc(int n) {
    return AllocateSized(n, false);
}

char* SMcalloc(int n) {
    return AllocateSized(n, true);
}

char* SMrealloc(char* p, int n) {
    char* moved = SMmalloc(n);
    if (!moved) return nullptr;
    if (p) {
        int old = SMgetsize(p);
        int count = old < n ? old : n;
        if (count > 0) std::memcpy(moved, p, static_cast<std::size_t>(count));
        SMmfree(p);
    }
    return moved;
}

int SMgetsize(char* p) {
    int32_t size;
    std::memcpy(&size, p - sizeof size, sizeof size);
    return size;
}

void SMmfree(char* p) {
    if (p) DisposePtr(p - kSizedOffset);
}

Ptr FullNewPtr(int n) {
    if (n < 0) return nullptr;
    CallMemoryPrep(static_cast<unsigned long long>(n));
    if (Ptr p = NewPtr(n)) return p;
    CallMemoryPrep(static_cast<unsigned long long>(n) + 128000u);
    return NewPtr(n);
}

Handle FullNewHandle(int n) {
    if (n < 0) return nullptr;
    CallMemoryPrep(static_cast<unsigned long long>(n));
    return NewHandle(n);
}

Multi_alloc* create_multi_alloc(int item_size, int items_per_block) {
    if (item_size <= 0 || items_per_block <= 0) return nullptr;
    // Block sizes are kept in 32-bit arithmetic by the pool's users; refuse what would not fit.
    if (static_cast<long long>(item_size) * items_per_block > INT32_MAX) return nullptr;
    auto* pool = reinterpret_cast<Multi_alloc*>(NewPtrClear(sizeof(Multi_alloc)));
    if (!pool) return nullptr;
    pool->item_size = item_size;
    pool->items_per_block = items_per_block;
    Multi_alloc_block* node = NewBlockNode(pool);
    if (!node) {
        DisposePtr(reinterpret_cast<Ptr>(pool));
        return nullptr;
    }
    pool->first_block = pool->last_block = node;
    return pool;
}

void* new_multi_item(Multi_alloc* pool) {
    if (!pool) return nullptr;
    Multi_alloc_block* last = pool->last_block;
    if (last->used >= pool->items_per_block) {
        Multi_alloc_block* node = NewBlockNode(pool);
        if (!node) return nullptr;
        last->next_block = node;
        pool->last_block = last = node;
    }
    char* item = last->next_free;
    last->next_free += pool->item_size;
    ++last->used;
    return item;
}

int destroy_multi_alloc(Multi_alloc* pool) {
    if (!pool) return 0;
    Size bytes = Size{pool->item_size} * pool->items_per_block;
    for (Multi_alloc_block* node = pool->first_block; node;) {
        Multi_alloc_block* next = node->next_block;
        std::memset(node->base, 0, static_cast<std::size_t>(bytes));
        DisposePtr(node->base);
        node->used = 0;
        DisposePtr(reinterpret_cast<Ptr>(node));
        node = next;
    }
    std::memset(pool, 0, sizeof *pool);
    DisposePtr(reinterpret_cast<Ptr>(pool));
    return 0;
}

constinit CMemorySaverManager gMemorySaverManager;

CMemorySaver::CMemorySaver() {
    gMemorySaverManager.Register(this);
}

CMemorySaver::~CMemorySaver() {
    gMemorySaverManager.Unregister(this);
}

void CMemorySaverManager::Register(CMemorySaver* saver) {
    saver->next = first;
    first = saver;
}

void CMemorySaverManager::Unregister(CMemorySaver* saver) {
    for (CMemorySaver** link = &first; *link; link = &(*link)->next) {
        if (*link == saver) {
            *link = saver->next;
            saver->next = nullptr;
            return;
        }
    }
}

bool CMemorySaverManager::DisposeBlock() {
    for (CMemorySaver* saver = first; saver; saver = saver->next)
        if (saver->ReleaseMemory()) return true;
    return false;
}

bool DSMFreeMemory() {
    bool roomMade = zubMemoryPrep(10000) == 0;
    bool saverFreed = gMemorySaverManager.DisposeBlock();
    return roomMade || saverFreed;
}
