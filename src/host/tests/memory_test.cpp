#include "host/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Every test leaves the failure injection as it found it.
class HostMemory : public ::testing::Test {
protected:
    void TearDown() override {
        FailNextAllocations(0);
        SetAllocationFailureHook(nullptr);
    }
};

TEST_F(HostMemory, PointerBlocksRecordTheirSize) {
    for (Size n : {Size{0}, Size{1}, Size{17}, Size{4096}}) {
        Ptr p = NewPtr(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(MemError(), 0);
        EXPECT_EQ(GetPtrSize(p), n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "blocks must suit 16-byte stores";
        std::memset(p, 0xAB, static_cast<std::size_t>(n));
        DisposePtr(p);
        EXPECT_EQ(MemError(), 0);
    }
    Ptr a = NewPtr(0), b = NewPtr(0);
    EXPECT_NE(a, b) << "empty blocks are still distinct";
    DisposePtr(a);
    DisposePtr(b);
}

TEST_F(HostMemory, ClearVariantsAreZeroFilled) {
    Ptr p = NewPtrClear(1000);
    Handle h = NewHandleClear(1000);
    ASSERT_TRUE(p && h);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(p[i], 0);
        ASSERT_EQ((*h)[i], 0);
    }
    DisposePtr(p);
    DisposeHandle(h);
}

TEST_F(HostMemory, HandlesResizeKeepingTheirBytes) {
    Handle h = NewHandle(4);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(*h, nullptr);
    std::memcpy(*h, "abcd", 4);
    SetHandleSize(h, 100000); // large enough that the block usually moves
    ASSERT_EQ(MemError(), 0);
    EXPECT_EQ(GetHandleSize(h), 100000);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    SetHandleSize(h, 2);
    EXPECT_EQ(GetHandleSize(h), 2);
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    SetHandleSize(h, 0);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_NE(*h, nullptr) << "the master pointer of a live handle is never null";
    DisposeHandle(h);

    Handle empty = NewHandle(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(*empty, nullptr);
    EXPECT_EQ(GetHandleSize(empty), 0);
    DisposeHandle(empty);
}

TEST_F(HostMemory, PtrAndHandAppendsIncludingFromItsOwnBlock) {
    Handle h = NewHandle(3);
    std::memcpy(*h, "xyz", 3);
    EXPECT_EQ(PtrAndHand("12", h, 2), 0);
    ASSERT_EQ(GetHandleSize(h), 5);
    EXPECT_EQ(std::memcmp(*h, "xyz12", 5), 0);
    // Appending the block to itself must survive the block moving while it grows.
    SetHandleSize(h, 5);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(PtrAndHand(*h, h, GetHandleSize(h)), 0);
    EXPECT_EQ(GetHandleSize(h), 5 << 12);
    EXPECT_EQ(std::memcmp(*h + (5 << 12) - 5, "xyz12", 5), 0);
    DisposeHandle(h);
}

TEST_F(HostMemory, NullAndBadArgumentsReportErrors) {
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    SetHandleSize(nullptr, 10);
    EXPECT_EQ(MemError(), nilHandleErr);
    EXPECT_EQ(GetPtrSize(nullptr), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
    DisposePtr(nullptr);
    DisposeHandle(nullptr);
    EXPECT_EQ(PtrAndHand("a", nullptr, 1), nilHandleErr);

    EXPECT_EQ(NewPtr(-1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewHandle(-5), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    // A request that cannot be met gives null rather than throwing or aborting.
    EXPECT_EQ(NewPtr(Size{1} << 50), nullptr);
    EXPECT_EQ(MemError(), memFullErr);

    Handle h = NewHandle(8);
    SetHandleSize(h, -1);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 8);
    DisposeHandle(h);
}

TEST_F(HostMemory, InjectedFailuresHitTheNextRequestsOnly) {
    FailNextAllocations(2);
    EXPECT_EQ(PendingAllocationFailures(), 2);
    EXPECT_EQ(NewPtr(10), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewHandle(10), nullptr);
    EXPECT_EQ(PendingAllocationFailures(), 0);
    Ptr p = NewPtr(10);
    EXPECT_NE(p, nullptr);
    DisposePtr(p);
}

TEST_F(HostMemory, FailedGrowthLeavesTheHandleUnchanged) {
    Handle h = NewHandle(4);
    std::memcpy(*h, "keep", 4);
    char* before = *h;
    FailNextAllocations(1);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 4);
    EXPECT_EQ(*h, before);
    EXPECT_EQ(std::memcmp(*h, "keep", 4), 0);
    // Shrinking needs no memory and is not subject to injected failures.
    FailNextAllocations(1);
    SetHandleSize(h, 2);
    EXPECT_EQ(MemError(), 0);
    EXPECT_EQ(PendingAllocationFailures(), 1);
    DisposeHandle(h);
}

TEST_F(HostMemory, HookSeesRequestSizes) {
    static std::size_t lastSeen;
    SetAllocationFailureHook([](std::size_t bytes) {
        lastSeen = bytes;
        return bytes >= 1000;
    });
    unsigned long long before = AllocationRequestCount();
    Ptr small = NewPtr(999);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(lastSeen, 999u);
    EXPECT_EQ(NewPtr(1000), nullptr);
    EXPECT_EQ(lastSeen, 1000u);
    EXPECT_EQ(AllocationRequestCount() - before, 2u);
    EXPECT_NE(SetAllocationFailureHook(nullptr), nullptr);
    DisposePtr(small);
}

} // namespace
