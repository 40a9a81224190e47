#include "core/memory_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records every room request and answers with a chosen value; restores everything afterwards.
class MemoryBlocks : public ::testing::Test {
protected:
    static inline std::vector<unsigned long long> requests;
    static inline bool answer = true;

    void SetUp() override {
        requests.clear();
        answer = true;
        SetMemoryPrepHook([](unsigned long long bytes) {
            requests.push_back(bytes);
            return answer;
        });
    }
    void TearDown() override {
        SetMemoryPrepHook(nullptr);
        FailNextAllocations(0);
    }
};

TEST_F(MemoryBlocks, DefaultDoorMakesNoRoomAndAgrees) {
    SetMemoryPrepHook(nullptr);
    EXPECT_TRUE(CallMemoryPrep(1ull << 40));
    EXPECT_EQ(zubMemoryPrep(10), 0);
}

TEST_F(MemoryBlocks, ZubMemoryPrepMapsTheAnswer) {
    EXPECT_EQ(zubMemoryPrep(5000), 0);
    answer = false;
    EXPECT_EQ(zubMemoryPrep(6000), kMemoryPrepRefused);
    EXPECT_EQ(kMemoryPrepRefused, ('!' << 24) | ('M' << 16) | ('E' << 8) | 'M');
    EXPECT_EQ(requests, (std::vector<unsigned long long>{5000, 6000}));
    // A negative request is refused without troubling the tile manager.
    EXPECT_EQ(zubMemoryPrep(-1), kMemoryPrepRefused);
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(MemoryBlocks, SizedBlocksKeepTheirSizeInTheHeader) {
    char* zero = SMmalloc(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(SMgetsize(zero), 0);
    SMmfree(zero);

    char* p = SMmalloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SMgetsize(p), 100);
    int32_t header;
    std::memcpy(&header, p - 4, 4);
    EXPECT_EQ(header, 100) << "the size sits in the 4 bytes before the block";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    SMmfree(p);

    char* z = SMcalloc(16);
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(z[i], 0);
    SMmfree(z);

    // Room is asked for the block plus its 4-byte header, whatever the answer.
    EXPECT_EQ(requests, (std::vector<unsigned long long>{4, 104, 20}));
    answer = false;
    char* refused = SMmalloc(8);
    EXPECT_NE(refused, nullptr) << "the allocation itself decides success";
    SMmfree(refused);
}

TEST_F(MemoryBlocks, SizedBlockFailuresGiveNull) {
    FailNextAllocations(1);
    EXPECT_EQ(SMmalloc(10), nullptr);
    EXPECT_EQ(requests.size(), 1u) << "no retry for sized blocks";
    FailNextAllocations(1);
    EXPECT_EQ(SMcalloc(10), nullptr);
    EXPECT_EQ(SMmalloc(-1), nullptr);
    SMmfree(nullptr);
    // The largest size still asks for its exact room without overflowing.
    requests.clear();
    FailNextAllocations(1);
    EXPECT_EQ(SMmalloc(INT32_MAX), nullptr);
    EXPECT_EQ(requests, (std::vector<unsigned long long>{2147483651ull}));
}

TEST_F(MemoryBlocks, ReallocMovesAndCopiesTheSmallerSize) {
    char* p = SMmalloc(100);
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<char>(i);

    char* shrunk = SMrealloc(p, 40);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(SMgetsize(shrunk), 40);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(shrunk[i], static_cast<char>(i));

    char* grown = SMrealloc(shrunk, 400);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(SMgetsize(grown), 400);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(grown[i], static_cast<char>(i));

    requests.clear();
    FailNextAllocations(1);
    EXPECT_EQ(SMrealloc(grown, 1000), nullptr);
    EXPECT_EQ(requests, (std::vector<unsigned long long>{1004}));
    EXPECT_EQ(SMgetsize(grown), 400) << "a failed realloc leaves the old block intact";
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(grown[i], static_cast<char>(i));

    char* fresh = SMrealloc(nullptr, 8);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(SMgetsize(fresh), 8);
    SMmfree(fresh);
    SMmfree(grown);
}

TEST_F(MemoryBlocks, FullNewPtrRetriesOnceAfterAskingForMoreRoom) {
    struct Case {
        int failures;
        bool succeeds;
        std::vector<unsigned long long> room;
    };
    const Case cases[] = {
        {0, true, {500}},
        {1, true, {500, 128500}},
        {2, false, {500, 128500}},
    };
    for (const Case& c : cases) {
        requests.clear();
        FailNextAllocations(c.failures);
        unsigned long long before = AllocationRequestCount();
        Ptr p = FullNewPtr(500);
        EXPECT_EQ(p != nullptr, c.succeeds) << c.failures;
        EXPECT_EQ(requests, c.room) << c.failures;
        EXPECT_EQ(AllocationRequestCount() - before, c.room.size()) << c.failures;
        if (p) {
            EXPECT_EQ(GetPtrSize(p), 500);
            DisposePtr(p);
        }
    }
    FailNextAllocations(0);
    requests.clear();
    EXPECT_EQ(FullNewPtr(-1), nullptr);
    EXPECT_TRUE(requests.empty()) << "a negative size must not empty the tile store";
}

TEST_F(MemoryBlocks, FullNewHandleDoesNotRetry) {
    Handle h = FullNewHandle(300);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 300);
    DisposeHandle(h);
    EXPECT_EQ(requests, (std::vector<unsigned long long>{300}));

    FailNextAllocations(1);
    EXPECT_EQ(FullNewHandle(300), nullptr);
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(PendingAllocationFailures(), 0);
}

TEST_F(MemoryBlocks, PoolHandsOutConsecutiveZeroedItemsAndGrowsByBlocks) {
    Multi_alloc* pool = create_multi_alloc(12, 4);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->first_block, pool->last_block);
    char* base = pool->first_block->base;
    for (int i = 0; i < 4; ++i) {
        char* item = static_cast<char*>(new_multi_item(pool));
        EXPECT_EQ(item, base + 12 * i);
        for (int b = 0; b < 12; ++b)
            ASSERT_EQ(item[b], 0);
        std::memset(item, 0x5A, 12);
    }
    EXPECT_EQ(pool->first_block->used, 4);
    char* fifth = static_cast<char*>(new_multi_item(pool));
    EXPECT_NE(pool->first_block, pool->last_block);
    EXPECT_EQ(fifth, pool->last_block->base);
    EXPECT_EQ(pool->first_block->next_block, pool->last_block);
    EXPECT_EQ(destroy_multi_alloc(pool), 0);
    EXPECT_EQ(destroy_multi_alloc(nullptr), 0);
    EXPECT_EQ(new_multi_item(nullptr), nullptr);
}

TEST_F(MemoryBlocks, PoolSurvivesFailedGrowth) {
    Multi_alloc* pool = create_multi_alloc(8, 2);
    ASSERT_NE(pool, nullptr);
    new_multi_item(pool);
    new_multi_item(pool);
    Multi_alloc_block* last = pool->last_block;
    for (int failures : {1, 2}) { // node fails; then node succeeds but its block fails
        FailNextAllocations(failures == 1 ? 1 : 0);
        if (failures == 2) SetAllocationFailureHook([](std::size_t bytes) { return bytes == 16; });
        EXPECT_EQ(new_multi_item(pool), nullptr);
        SetAllocationFailureHook(nullptr);
        EXPECT_EQ(pool->last_block, last);
        EXPECT_EQ(last->next_block, nullptr);
    }
    EXPECT_NE(new_multi_item(pool), nullptr);
    EXPECT_NE(pool->last_block, last);
    destroy_multi_alloc(pool);
}

TEST_F(MemoryBlocks, PoolCreationFailsCleanly) {
    // Fail each of the three allocations in turn; the sanitizer build checks nothing leaks.
    for (int allowed = 0; allowed < 3; ++allowed) {
        static int budget;
        budget = allowed;
        SetAllocationFailureHook([](std::size_t) { return budget-- <= 0; });
        EXPECT_EQ(create_multi_alloc(16, 8), nullptr) << allowed;
        SetAllocationFailureHook(nullptr);
    }
    EXPECT_EQ(create_multi_alloc(0, 8), nullptr);
    EXPECT_EQ(create_multi_alloc(8, -1), nullptr);
    EXPECT_EQ(create_multi_alloc(1 << 16, 1 << 16), nullptr);
}

class FakeSaver : public CMemorySaver {
public:
    FakeSaver(std::string name, bool frees, std::string* log)
        : name_(std::move(name)), frees_(frees), log_(log) {}
    bool ReleaseMemory() override {
        *log_ += name_;
        return frees_;
    }

private:
    std::string name_;
    bool frees_;
    std::string* log_;
};

TEST_F(MemoryBlocks, SaversAreAskedMostRecentFirstUntilOneFrees) {
    std::string log;
    EXPECT_FALSE(gMemorySaverManager.DisposeBlock());
    {
        FakeSaver b("B", true, &log);
        FakeSaver a("A", false, &log);
        EXPECT_EQ(gMemorySaverManager.first, &a);
        EXPECT_TRUE(gMemorySaverManager.DisposeBlock());
        EXPECT_EQ(log, "AB");

        log.clear();
        gMemorySaverManager.Unregister(&a);
        gMemorySaverManager.Register(&a);
        gMemorySaverManager.Unregister(&b);
        gMemorySaverManager.Register(&b); // B is now first
        EXPECT_TRUE(gMemorySaverManager.DisposeBlock());
        EXPECT_EQ(log, "B");

        log.clear();
        gMemorySaverManager.Unregister(&b);
        gMemorySaverManager.Unregister(&b); // not registered any more: left alone
        EXPECT_FALSE(gMemorySaverManager.DisposeBlock());
        EXPECT_EQ(log, "A");
        { FakeSaver c("C", false, &log); }
        EXPECT_EQ(gMemorySaverManager.first, &a) << "a destroyed saver leaves the registry";
    } // b is destroyed while unregistered, which must be harmless
    EXPECT_EQ(gMemorySaverManager.first, nullptr);
}

TEST_F(MemoryBlocks, DSMFreeMemoryAsksTheTileManagerThenTheSavers) {
    std::string log;
    // Empty registry: exactly the tile manager's answer.
    EXPECT_TRUE(DSMFreeMemory());
    answer = false;
    EXPECT_FALSE(DSMFreeMemory());
    EXPECT_EQ(requests, (std::vector<unsigned long long>{10000, 10000}));

    FakeSaver saver("S", true, &log);
    EXPECT_TRUE(DSMFreeMemory());
    EXPECT_EQ(log, "S");
}

TEST_F(MemoryBlocks, CallersRetryOnceWhenDSMFreeMemoryHelps) {
    // The pattern of the text and glyph code: try, free memory, try once more.
    auto allocate = []() -> Ptr {
        Ptr p = NewPtr(64);
        if (!p && DSMFreeMemory()) p = NewPtr(64);
        return p;
    };
    FailNextAllocations(1);
    Ptr p = allocate();
    EXPECT_NE(p, nullptr);
    DisposePtr(p);

    answer = false; // neither the tile manager nor any saver can help
    FailNextAllocations(1);
    EXPECT_EQ(allocate(), nullptr);
    EXPECT_EQ(PendingAllocationFailures(), 0);
}

} // namespace
