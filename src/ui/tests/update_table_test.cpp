#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recording_control.h"
#include "ui/update_dispatch.h"
#include "ui/update_table.h"

namespace Vimbo::Tessary::UI {
namespace {

using Testing::CallLog;
using Testing::RecordingControl;

// The table lives for the whole run and never shrinks: every test takes categories of its own
// from those no control name uses (486 to 543).
int slotOf(short category, IPaletteObject* control) {
    const UpdateTableEntry& entry = update_table_entry(category);
    for (int i = 0; i < entry.slot_count; ++i)
        if (entry.slots[i] == control) return i;
    return -1;
}

std::vector<std::string> pushAndLog(short category, CallLog& log) {
    log.clear();
    update_void_dispatcher(category, false);
    return log;
}

TEST(UpdateTable, SlotCountDoublesAndEachControlTakesTheLowestFreeSlot) {
    constexpr short kCategory = 486;
    CallLog log;
    std::vector<std::unique_ptr<RecordingControl>> controls;
    struct Step {
        int slotCount;
        int slot;
    };
    // After the 1st, 2nd, ... 5th registration.
    const Step steps[] = {{1, 0}, {2, 1}, {4, 2}, {4, 3}, {8, 4}};
    for (const Step& step : steps) {
        controls.push_back(std::make_unique<RecordingControl>("c", log));
        ASSERT_TRUE(update_table_manager(true, kCategory, controls.back().get()));
        EXPECT_EQ(update_table_entry(kCategory).slot_count, step.slotCount);
        EXPECT_EQ(slotOf(kCategory, controls.back().get()), step.slot);
    }
    // Unregistering everything leaves the slots in place, all free.
    for (auto& c : controls) EXPECT_TRUE(update_table_manager(false, kCategory, c.get()));
    const UpdateTableEntry& entry = update_table_entry(kCategory);
    EXPECT_EQ(entry.slot_count, 8);
    for (int i = 0; i < entry.slot_count; ++i) EXPECT_EQ(entry.slots[i], nullptr);
}

TEST(UpdateTable, FreedSlotIsReusedAndPushesFollowSlotOrder) {
    constexpr short kCategory = 487;
    CallLog log;
    RecordingControl a("A", log), b("B", log), c("C", log), d("D", log);
    for (auto* control : {&a, &b, &c}) update_table_manager(true, kCategory, control);
    update_table_manager(false, kCategory, &a);
    update_table_manager(true, kCategory, &d);
    EXPECT_EQ(slotOf(kCategory, &d), 0);
    EXPECT_EQ(pushAndLog(kCategory, log), (CallLog{"D: Update", "B: Update", "C: Update"}));
    for (auto* control : {&b, &c, &d}) update_table_manager(false, kCategory, control);
}

TEST(UpdateTable, SameControlTwiceFillsTwoSlotsAndLeavesOneAtATime) {
    constexpr short kCategory = 488;
    CallLog log;
    RecordingControl a("A", log);
    update_table_manager(true, kCategory, &a);
    update_table_manager(true, kCategory, &a);
    EXPECT_EQ(pushAndLog(kCategory, log), (CallLog{"A: Update", "A: Update"}));
    update_table_manager(false, kCategory, &a);
    EXPECT_EQ(update_table_entry(kCategory).slots[0], nullptr);
    EXPECT_EQ(update_table_entry(kCategory).slots[1], &a);
    EXPECT_EQ(pushAndLog(kCategory, log), (CallLog{"A: Update"}));
    update_table_manager(false, kCategory, &a);
    EXPECT_TRUE(pushAndLog(kCategory, log).empty());
}

TEST(UpdateTable, WhatIsNotInTheTableChangesNothing) {
    CallLog log;
    RecordingControl a("A", log), stranger("S", log);
    // Unregistering from a category that never had a control, or a control that is not there.
    EXPECT_FALSE(update_table_manager(false, short(489), &a));
    EXPECT_EQ(update_table_entry(489).slot_count, 0);
    update_table_manager(true, short(490), &a);
    EXPECT_FALSE(update_table_manager(false, short(490), &stranger));
    EXPECT_EQ(update_table_entry(490).slots[0], &a);
    update_table_manager(false, short(490), &a);

    for (short category : {short(-1), short(-2), short(544), short(30000)}) {
        EXPECT_FALSE(update_table_manager(true, category, &a)) << category;
        EXPECT_EQ(update_table_entry(category).slot_count, 0) << category;
    }

    // By name: a length byte, then the characters.
    auto counted = [](const std::string& s) {
        std::vector<unsigned char> bytes{static_cast<unsigned char>(s.size())};
        bytes.insert(bytes.end(), s.begin(), s.end());
        return bytes;
    };
    const int before = update_table_entry(9).slot_count;
    for (const std::string& name : {std::string(), std::string("brush angle"), std::string("Brush Angle "),
                                    std::string(64, 'B')}) {
        EXPECT_FALSE(update_table_manager(true, counted(name).data(), &a)) << name;
    }
    EXPECT_EQ(update_table_entry(9).slot_count, before);
    // A known name registers under its category ("Brush Angle" is 9) and leaves by name too.
    ASSERT_TRUE(update_table_manager(true, counted("Brush Angle").data(), &a));
    EXPECT_NE(slotOf(9, &a), -1);
    EXPECT_TRUE(update_table_manager(false, counted("Brush Angle").data(), &a));
    EXPECT_EQ(slotOf(9, &a), -1);
}

TEST(UpdateTable, CategoryStopsAtTheLargestSignedSixteenBitCount) {
    constexpr short kCategory = 491;
    CallLog log;
    RecordingControl a("A", log), late("L", log);
    for (int i = 0; i < kMaxCategorySlots; ++i) ASSERT_TRUE(update_table_manager(true, kCategory, &a)) << i;
    const UpdateTableEntry& entry = update_table_entry(kCategory);
    EXPECT_EQ(entry.slot_count, kMaxCategorySlots);
    IPaletteObject* const* block = entry.slots;

    // The 16,385th is refused; the entry keeps its block and count.
    EXPECT_FALSE(update_table_manager(true, kCategory, &late));
    EXPECT_EQ(entry.slot_count, kMaxCategorySlots);
    EXPECT_EQ(entry.slots, block);
    EXPECT_EQ(slotOf(kCategory, &late), -1);

    // A freed slot takes the next one again.
    update_table_manager(false, kCategory, &a);
    EXPECT_TRUE(update_table_manager(true, kCategory, &late));
    EXPECT_EQ(slotOf(kCategory, &late), 0);

    log.clear();
    update_void_dispatcher(kCategory, false);
    EXPECT_EQ(log.size(), static_cast<size_t>(kMaxCategorySlots));
    update_table_manager(false, kCategory, &late);
    for (int i = 0; i < kMaxCategorySlots; ++i) update_table_manager(false, kCategory, &a);
}

TEST(UpdateTable, FailedAllocationLeavesTheEntryConsistent) {
    CallLog log;
    RecordingControl a("A", log), b("B", log);
    // The first block of a category.
    fail_next_slot_allocation_for_testing();
    EXPECT_FALSE(update_table_manager(true, short(492), &a));
    EXPECT_EQ(update_table_entry(492).slot_count, 0);
    EXPECT_EQ(update_table_entry(492).slots, nullptr);
    EXPECT_TRUE(update_table_manager(true, short(492), &a));

    // Growth: the old block and count stay, the registered control still receives pushes.
    fail_next_slot_allocation_for_testing();
    EXPECT_FALSE(update_table_manager(true, short(492), &b));
    EXPECT_EQ(update_table_entry(492).slot_count, 1);
    EXPECT_EQ(pushAndLog(492, log), (CallLog{"A: Update"}));
    update_table_manager(false, short(492), &a);
}

}  // namespace
}  // namespace Vimbo::Tessary::UI
