#include "platform/counted_array.h"

#include <gtest/gtest.h>

#include "host/memory.h"
#include "platform/kv_unknown.h"

namespace {

// A counted object whose count the test can read after the array is done with it.
class Probe : public TKVCountedObject {
public:
    int32_t Count() const { return fRefCount; }
};

struct Probes {
    Probe a, b, c;  // never deleted through Release: the tests keep one reference each
};

TEST(CountedPtrArray, DefaultArrayIsEmptyWithProportionalStep) {
    TKVCountedPtrArray<Probe> array;
    EXPECT_EQ(array.GetElemCount(), 0u);
    EXPECT_EQ(array.GetElemSpace(), 0u);
    EXPECT_EQ(array.GetControl(), 0xB0004000u);
    EXPECT_EQ(array.GetElem(0), nullptr);
}

TEST(CountedPtrArray, GrowthFollowsTheSize) {
    struct Case {
        uint32_t count;
        uint32_t expectCapacity;
    } const cases[] = {
        {0, 1},              // first insertion: min(16384, 0 + 1)
        {1, 2},              // 1 * 0.2 -> 0, step 1
        {6, 8},              // step 2: next multiple above 7
        {40, 45},            // step 9
        {100000, 114688},    // step capped at 16384
    };
    for (auto const& c : cases) {
        TKVCountedPtrArray<Probe> array;
        ASSERT_TRUE(array.SetElemCount(c.count));
        ASSERT_EQ(array.GetElemSpace(), c.count);
        Probe p;
        EXPECT_TRUE(array.InsertElem(c.count, &p)) << c.count;
        EXPECT_EQ(array.GetElemCount(), c.count + 1) << c.count;
        EXPECT_EQ(array.GetElemSpace(), c.expectCapacity) << c.count;
        EXPECT_EQ(p.Count(), 2);
        array.ArrayFree();
        EXPECT_EQ(p.Count(), 1);
    }
}

TEST(CountedPtrArray, FixedStepWithoutProportionalGrowth) {
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.ArrayAlloc(0, 0, 10));
    EXPECT_EQ(array.GetControl(), (1u << 29) | 10u);
    ASSERT_TRUE(array.AddElemCount(3));
    EXPECT_EQ(array.GetElemSpace(), 10u);
    ASSERT_TRUE(array.AddElemCount(7));
    EXPECT_EQ(array.GetElemSpace(), 10u);  // 10 divides 10
    ASSERT_TRUE(array.AddElemCount(1));
    EXPECT_EQ(array.GetElemSpace(), 20u);

    TKVCountedPtrArray<Probe> zeroStep;
    ASSERT_TRUE(zeroStep.ArrayAlloc(0, 0, 0));
    EXPECT_FALSE(zeroStep.AddElemCount(1));
    EXPECT_EQ(zeroStep.GetElemCount(), 0u);

    // A count past 32 bits fails before anything is allocated.
    EXPECT_FALSE(array.AddElemCount(UINT32_MAX));
    EXPECT_EQ(array.GetElemCount(), 11u);
    EXPECT_EQ(array.GetElemSpace(), 20u);
    Probe p;
    EXPECT_FALSE(array.InsertElem(UINT32_MAX, &p));
    EXPECT_EQ(array.GetElemCount(), 11u);
    EXPECT_EQ(p.Count(), 1);
}

TEST(CountedPtrArray, ArrayAllocRejectsCountAboveSpace) {
    TKVCountedPtrArray<Probe> array;
    EXPECT_FALSE(array.ArrayAlloc(5, 2, 4));
    EXPECT_EQ(array.GetControl(), 0u);
    EXPECT_TRUE(array.ArrayAlloc(2, 5, 4));
    EXPECT_EQ(array.GetElemCount(), 2u);
    EXPECT_EQ(array.GetElemSpace(), 5u);
}

TEST(CountedPtrArray, InsertPastTheCountLeavesNullSlots) {
    Probe p;
    TKVCountedPtrArray<Probe> array;
    EXPECT_TRUE(array.InsertElem(5, &p));
    EXPECT_EQ(array.GetElemCount(), 6u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(array.GetElem(i), nullptr);
    EXPECT_EQ(array.GetElem(5), &p);
    EXPECT_EQ(p.Count(), 2);
}

TEST(CountedPtrArray, InsertInsideMovesTheTailUp) {
    Probes s;
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.InsertElem(0, &s.a));
    ASSERT_TRUE(array.InsertElem(1, &s.c));
    ASSERT_TRUE(array.InsertElem(1, &s.b));
    ASSERT_EQ(array.GetElemCount(), 3u);
    EXPECT_EQ(array[0], &s.a);
    EXPECT_EQ(array[1], &s.b);
    EXPECT_EQ(array[2], &s.c);
    EXPECT_EQ(s.b.Count(), 2);
}

TEST(CountedPtrArray, SetElemCountsReferences) {
    Probes s;
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.SetElemCount(2));
    ASSERT_TRUE(array.SetElem(0, &s.a));
    EXPECT_EQ(s.a.Count(), 2);
    ASSERT_TRUE(array.SetElem(0, &s.a));  // already there: no change
    EXPECT_EQ(s.a.Count(), 2);
    ASSERT_TRUE(array.SetElem(0, &s.b));  // replaces: old released, new counted
    EXPECT_EQ(s.a.Count(), 1);
    EXPECT_EQ(s.b.Count(), 2);
    EXPECT_FALSE(array.SetElem(2, &s.c));  // outside the slots
    EXPECT_EQ(s.c.Count(), 1);
    ASSERT_TRUE(array.SetElem(1, &s.c));
    ASSERT_TRUE(array.SetElemCount(1));  // lowering releases the dropped elements
    EXPECT_EQ(s.c.Count(), 1);
    EXPECT_EQ(s.b.Count(), 2);
    EXPECT_EQ(array.GetElem(1), nullptr);
}

TEST(CountedPtrArray, SpaceNeverDropsBelowTheCount) {
    Probes s;
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.InsertElem(0, &s.a));
    ASSERT_TRUE(array.InsertElem(1, &s.b));
    EXPECT_FALSE(array.SetElemSpace(1));
    EXPECT_EQ(array.GetElem(1), &s.b);
    ASSERT_TRUE(array.SetElemSpace(10));
    EXPECT_EQ(array.GetElem(0), &s.a);
    EXPECT_EQ(array.GetElem(9), nullptr);
}

TEST(CountedPtrArray, FreeReleasesOnceUntilTheOwnerClearsTheMark) {
    Probes s;
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.InsertElem(0, &s.a));
    ASSERT_TRUE(array.InsertElem(1, &s.b));
    array.ArrayFree();
    EXPECT_EQ(array.GetElemCount(), 0u);
    EXPECT_EQ(array.GetElemSpace(), 0u);
    EXPECT_EQ(s.a.Count(), 1);
    array.ClearHoldsElements();
    array.ArrayFree();  // nothing left to do
    EXPECT_EQ(s.a.Count(), 1);
    EXPECT_EQ(s.b.Count(), 1);
}

TEST(CountedPtrArray, DestructorReleasesWhatIsStillHeld) {
    Probe p;
    {
        TKVCountedPtrArray<Probe> array;
        ASSERT_TRUE(array.InsertElem(0, &p));
        EXPECT_EQ(p.Count(), 2);
    }
    EXPECT_EQ(p.Count(), 1);
}

TEST(CountedPtrArray, FixedStorageIsNeverResizedOrFreed) {
    Probe p;
    Probe* block[4];
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.SetFixedStorage(block, 4));
    ASSERT_TRUE(array.InsertElem(3, &p));
    EXPECT_EQ(block[3], &p);
    EXPECT_FALSE(array.InsertElem(0, &p));  // would need a fifth slot
    EXPECT_EQ(array.GetElemCount(), 4u);
    EXPECT_FALSE(array.SetElemSpace(8));
    EXPECT_FALSE(array.SetElemSpace(0));
    array.ArrayFree();
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(array.GetElemSpace(), 4u);  // the block stays
    EXPECT_EQ(array.GetElemCount(), 0u);
}

TEST(CountedPtrArray, FailedAllocationLeavesTheArrayAsItWas) {
    Probes s;
    TKVCountedPtrArray<Probe> array;
    ASSERT_TRUE(array.InsertElem(0, &s.a));
    FailNextAllocations(1);
    EXPECT_FALSE(array.InsertElem(1, &s.b));
    FailNextAllocations(0);
    EXPECT_EQ(array.GetElemCount(), 1u);
    EXPECT_EQ(array.GetElemSpace(), 1u);
    EXPECT_EQ(array.GetElem(0), &s.a);
    EXPECT_EQ(s.b.Count(), 1);
    EXPECT_TRUE(array.InsertElem(1, &s.b));
}

TEST(CountedPtrArray, GetHelperClearsAndAddsAReference) {
    Probes s;
    s.a.AddRef();  // the out-pointer's reference
    Probe* out = &s.a;
    {
        TKVCountedGetHelper<Probe> helper(&out);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(s.a.Count(), 1);
        helper = &s.b;
    }
    EXPECT_EQ(out, &s.b);
    EXPECT_EQ(s.b.Count(), 2);
    out->Release();
    TKVCountedGetHelper<Probe> none(nullptr);
    none = &s.c;  // no out-pointer: nothing happens
    EXPECT_EQ(s.c.Count(), 1);
}

TEST(CountedPtrArray, CreateHelperStoresWithoutAddingAReference) {
    Probes s;
    s.a.AddRef();
    Probe* out = &s.a;
    s.b.AddRef();  // stands for the new object's one reference
    TKVCountedCreateHelperNoThrow<Probe> helper(&out);
    EXPECT_EQ(s.a.Count(), 1);
    helper.Store(&s.b);
    EXPECT_EQ(out, &s.b);
    EXPECT_EQ(s.b.Count(), 2);
    out->Release();
}

}  // namespace
