#include "host/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Pointer blocks carry this header; 16 bytes keep the caller's address 16-byte aligned, which the
// wide fills rely on.
struct PtrHeader {
    uint32_t magic;
    uint32_t reserved;
    int64_t size;
};
static_assert(sizeof(PtrHeader) == 16);

// A handle is the address of `block`, the record's first member.
struct MasterRecord {
    char* block;
    int64_t size;
    uint32_t magic;
};

constexpr uint32_t kPtrMagic = 0x50747221u;    // live pointer block
constexpr uint32_t kHandleMagic = 0x486e6421u; // live master pointer
constexpr uint32_t kDeadMagic = 0xDEADB10Cu;

// Larger requests are refused up front: they cannot succeed here, and refusing them keeps the
// sanitizer builds from treating a huge request as a fatal error.
constexpr uint64_t kLargestBlock = uint64_t{1} << 40;

thread_local OSErr t_memError = 0;
std::atomic<AllocationFailureHook> g_hook{nullptr};
std::atomic<int> g_pendingFailures{0};
std::atomic<unsigned long long> g_requests{0};

// Decides whether an allocation request of `bytes` may go ahead (false: report exhaustion).
bool MayAllocate(uint64_t bytes) {
    g_requests.fetch_add(1, std::memory_order_relaxed);
    int pending = g_pendingFailures.load(std::memory_order_relaxed);
    while (pending > 0) {
        if (g_pendingFailures.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed))
            return false;
    }
    if (auto hook = g_hook.load(std::memory_order_relaxed))
        if (hook(static_cast<std::size_t>(bytes))) return false;
    return bytes <= kLargestBlock;
}

PtrHeader* HeaderOf(Ptr p) {
    return reinterpret_cast<PtrHeader*>(p - sizeof(PtrHeader));
}

MasterRecord* RecordOf(Handle h) {
    auto* record = reinterpret_cast<MasterRecord*>(h);
    return record->magic == kHandleMagic ? record : nullptr;
}

Ptr AllocatePtr(Size byteCount, bool clear) {
    if (byteCount < 0 || !MayAllocate(static_cast<uint64_t>(byteCount))) {
        t_memError = memFullErr;
        return nullptr;
    }
    std::size_t total = sizeof(PtrHeader) + static_cast<std::size_t>(byteCount);
    void* raw = clear ? std::calloc(1, total) : std::malloc(total);
    if (!raw) {
        t_memError = memFullErr;
        return nullptr;
    }
    auto* header = static_cast<PtrHeader*>(raw);
    header->magic = kPtrMagic;
    header->reserved = 0;
    header->size = byteCount;
    t_memError = 0;
    return static_cast<char*>(raw) + sizeof(PtrHeader);
}

Handle AllocateHandle(Size byteCount, bool clear) {
    if (byteCount < 0 || !MayAllocate(static_cast<uint64_t>(byteCount))) {
        t_memError = memFullErr;
        return nullptr;
    }
    auto* record = static_cast<MasterRecord*>(std::malloc(sizeof(MasterRecord)));
    // An empty block still gets one byte so that the master pointer is never null.
    std::size_t blockBytes = byteCount > 0 ? static_cast<std::size_t>(byteCount) : 1;
    char* block = static_cast<char*>(clear ? std::calloc(1, blockBytes) : std::malloc(blockBytes));
    if (!record || !block) {
        std::free(record);
        std::free(block);
        t_memError = memFullErr;
        return nullptr;
    }
    record->block = block;
    record->size = byteCount;
    record->magic = kHandleMagic;
    t_memError = 0;
    return &record->block;
}

} // namespace

Ptr NewPtr(Size byteCount) {
    return AllocatePtr(byteCount, false);
}
Ptr NewPtrClear(Size byteCount) {
    return AllocatePtr(byteCount, true);
}

void DisposePtr(Ptr p) {
    if (!p) {
        t_memError = 0;
        return;
    }
    PtrHeader* header = HeaderOf(p);
    if (header->magic != kPtrMagic) {
        t_memError = memWZErr;
        return;
    }
    header->magic = kDeadMagic;
    std::free(header);
    t_memError = 0;
}

Size GetPtrSize(Ptr p) {
    if (!p) {
        t_memError = nilHandleErr;
        return 0;
    }
    PtrHeader* header = HeaderOf(p);
    if (header->magic != kPtrMagic) {
        t_memError = memWZErr;
        return 0;
    }
    t_memError = 0;
    return static_cast<Size>(header->size);
}

Handle NewHandle(Size byteCount) {
    return AllocateHandle(byteCount, false);
}
Handle NewHandleClear(Size byteCount) {
    return AllocateHandle(byteCount, true);
}

void DisposeHandle(Handle h) {
    if (!h) {
        t_memError = 0;
        return;
    }
    MasterRecord* record = RecordOf(h);
    if (!record) {
        t_memError = memWZErr;
        return;
    }
    std::free(record->block);
    record->block = nullptr;
    record->magic = kDeadMagic;
    std::free(record);
    t_memError = 0;
}

Size GetHandleSize(Handle h) {
    if (!h) {
        t_memError = nilHandleErr;
        return 0;
    }
    MasterRecord* record = RecordOf(h);
    if (!record) {
        t_memError = memWZErr;
        return 0;
    }
    t_memError = 0;
    return static_cast<Size>(record->size);
}

void SetHandleSize(Handle h, Size newSize) {
    if (!h) {
        t_memError = nilHandleErr;
        return;
    }
    MasterRecord* record = RecordOf(h);
    if (!record) {
        t_memError = memWZErr;
        return;
    }
    if (newSize < 0) {
        t_memError = memFullErr;
        return;
    }
    // Shrinking cannot run out of memory, so only growth is put to the failure hook.
    if (newSize > record->size && !MayAllocate(static_cast<uint64_t>(newSize))) {
        t_memError = memFullErr;
        return;
    }
    std::size_t blockBytes = newSize > 0 ? static_cast<std::size_t>(newSize) : 1;
    char* moved = static_cast<char*>(std::realloc(record->block, blockBytes));
    if (!moved) {
        t_memError = memFullErr;
        return;
    }
    record->block = moved;
    record->size = newSize;
    t_memError = 0;
}

OSErr PtrAndHand(const void* p, Handle h, Size size) {
    if (!h) return t_memError = nilHandleErr;
    if (size < 0) return t_memError = memFullErr;
    Size oldSize = GetHandleSize(h);
    if (t_memError != 0) return t_memError;
    if (static_cast<uint64_t>(size) > kLargestBlock) return t_memError = memFullErr;
    // Bytes taken from the handle's own block would move with it: remember where they sit.
    auto source = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(*h);
    bool fromOwnBlock = source >= start && source < start + static_cast<uintptr_t>(oldSize);
    SetHandleSize(h, oldSize + size);
    if (t_memError != 0) return t_memError;
    const char* from = fromOwnBlock ? *h + (source - start) : static_cast<const char*>(p);
    if (size > 0) std::memmove(*h + oldSize, from, static_cast<std::size_t>(size));
    return 0;
}

OSErr MemError() {
    return t_memError;
}

AllocationFailureHook SetAllocationFailureHook(AllocationFailureHook hook) {
    return g_hook.exchange(hook, std::memory_order_relaxed);
}

void FailNextAllocations(int count) {
    g_pendingFailures.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

int PendingAllocationFailures() {
    return g_pendingFailures.load(std::memory_order_relaxed);
}

unsigned long long AllocationRequestCount() {
    return g_requests.load(std::memory_order_relaxed);
}
