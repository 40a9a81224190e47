#pragma once
// Pointer and handle blocks in the manner of the classic platform memory manager.
//
// A pointer block remembers its size in a header just before the address handed out; a handle is
// the address of a master pointer that refers to a relocatable block (SetHandleSize may move it).
// Exhaustion is reported by a null result and MemError(), never by an exception or abort.
//
// Tests can make allocations fail on purpose through the failure hook below, so that the retry
// paths of the callers can be exercised without really running out of memory.
#include <cstddef>
#include <cstdint>

using Ptr = char*;
using Handle = char**;
using Size = long;
using OSErr = int16_t;

inline constexpr OSErr memFullErr = -108;   // not enough room
inline constexpr OSErr nilHandleErr = -109; // null handle or empty master pointer
inline constexpr OSErr memWZErr = -111;     // the block passed was not one of ours

// Pointer blocks. A negative size fails with memFullErr. NewPtr(0) yields a valid, distinct block.
Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p); // null is ignored
Size GetPtrSize(Ptr p); // 0 for null (MemError nilHandleErr)

// Handle blocks. The master pointer of a live handle is never null, even for size 0.
Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h); // null is ignored
Size GetHandleSize(Handle h); // 0 for null (MemError nilHandleErr)
// Resizes in place or moves the block; on failure the handle and its bytes are unchanged and
// MemError() reports memFullErr. Bytes added at the end are not initialised.
void SetHandleSize(Handle h, Size newSize);
// Appends size bytes from p to the end of h's block (grows it like SetHandleSize). Returns the
// result code, which MemError() also reports.
OSErr PtrAndHand(const void* p, Handle h, Size size);

// Result of the last memory call on this thread: 0 or one of the codes above.
OSErr MemError();

// ---- Failure injection (tests) ----
// The hook sees every allocation request (new blocks and growth through SetHandleSize) before it
// is made; returning true makes that request fail as if memory were exhausted.
using AllocationFailureHook = bool (*)(std::size_t bytes);
// Installs a hook (nullptr removes it) and returns the previous one.
AllocationFailureHook SetAllocationFailureHook(AllocationFailureHook hook);
// Makes the next `count` allocation requests fail (0 cancels). Counted before any hook is asked.
void FailNextAllocations(int count);
// Number of injected failures still pending.
int PendingAllocationFailures();
// Allocation requests seen since start (successful or not); lets tests see whether a retry happened.
unsigned long long AllocationRequestCount();
