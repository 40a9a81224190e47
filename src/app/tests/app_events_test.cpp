#include <gtest/gtest.h>

#include <vector>

#include "app/app_events.h"

namespace {

struct Wheel {
    int16_t h, v;
    uint32_t modifiers;
    int32_t delta;
};
std::vector<Wheel> gWheels;

AppEvent wheel(int32_t modifiersStatus, int32_t locationStatus, int32_t deltaStatus) {
    AppEvent e;
    e.eventClass = kEventClassMouse;
    e.kind = kEventMouseWheelMoved;
    e.modifiersStatus = modifiersStatus;
    e.modifiers = 0x0100;
    e.locationStatus = locationStatus;
    e.location = EventPoint{30, 40};
    e.deltaStatus = deltaStatus;
    e.delta = -3;
    return e;
}

class AppEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gWheels.clear();
        AppEventDoor door;
        door.handleMouseWheel = [](EventPoint p, uint32_t m, int32_t d) { gWheels.push_back({p.h, p.v, m, d}); };
        SetAppEventDoor(door);
    }
    void TearDown() override { SetAppEventDoor(AppEventDoor{}); }
};

TEST_F(AppEventsTest, WheelEventsScrollAndParameterFailuresAreReturned) {
    EXPECT_EQ(AppEventHandler(wheel(0, 0, 0)), kEventHandled);
    // Without a location the wheel still scrolls, at (0, 0).
    EXPECT_EQ(AppEventHandler(wheel(0, kEventParameterNotFound, 0)), kEventHandled);
    ASSERT_EQ(gWheels.size(), 2u);
    EXPECT_EQ(gWheels[0].h, 40);
    EXPECT_EQ(gWheels[0].v, 30);
    EXPECT_EQ(gWheels[0].modifiers, 0x0100u);
    EXPECT_EQ(gWheels[0].delta, -3);
    EXPECT_EQ(gWheels[1].h, 0);
    EXPECT_EQ(gWheels[1].v, 0);
    // A failed read of the modifiers or the delta is handed back and nothing scrolls.
    EXPECT_EQ(AppEventHandler(wheel(-50, 0, 0)), -50);
    EXPECT_EQ(AppEventHandler(wheel(0, 0, -9870)), -9870);
    EXPECT_EQ(gWheels.size(), 2u);
}

TEST_F(AppEventsTest, MenuAndApplicationEventsAreLeftToTheStandardHandlers) {
    const struct {
        uint32_t cls, kind;
        int32_t menuStatus, expected;
    } cases[] = {
        {kEventClassMenu, kEventMenuOpening, 0, kEventNotHandled},
        {kEventClassMenu, kEventMenuOpening, -9870, -9870},  // unreadable menu: its error
        {kEventClassMenu, kEventMenuPopulate, 0, kEventNotHandled},
        {kEventClassMouse, 5, 0, kEventNotHandled},  // another mouse kind
        {kEventClassApplication, kEventAppActivated, 0, kEventNotHandled},
        {kEventClassApplication, kEventAppAvailableWindowBoundsChanged, 0, kEventNotHandled},
    };
    for (const auto& c : cases) {
        AppEvent e;
        e.eventClass = c.cls;
        e.kind = c.kind;
        e.menuStatus = c.menuStatus;
        EXPECT_EQ(AppEventHandler(e), c.expected) << c.kind;
    }
    EXPECT_TRUE(gWheels.empty());
}

TEST_F(AppEventsTest, InstallationKeepsTheHandlerForTheFiveListedEvents) {
    EXPECT_EQ(std::size(kAppEventList), 5u);
    EXPECT_TRUE(IsAppEventListed(kEventClassMouse, kEventMouseWheelMoved));
    EXPECT_FALSE(IsAppEventListed(kEventClassMouse, 5));
    InstallApplicationEventHandlerOnAppTarget();
    EXPECT_EQ(InstalledAppEventHandler(), &AppEventHandler);
}

// The document answers of can_reselect, one row per case.
struct Doc {
    bool mask, backup, backupAnswer, paths, flag;
};
Doc gDoc;

TEST(CanReselect, FollowsTheDocumentsSelectionState) {
    SetAppEventDoor(AppEventDoor{});
    EXPECT_FALSE(can_reselect());  // default: no current document
    AppEventDoor door;
    door.currentDocument = []() -> void* { return &gDoc; };
    door.drawsSelectionAsMask = [](void* d) { return static_cast<Doc*>(d)->mask; };
    door.hasSelectionBackup = [](void* d) { return static_cast<Doc*>(d)->backup; };
    door.backupCanReselect = [](void* d) { return static_cast<Doc*>(d)->backupAnswer; };
    door.hasSelectionPaths = [](void* d) { return static_cast<Doc*>(d)->paths; };
    door.selectionFlag = [](void* d) { return static_cast<Doc*>(d)->flag; };
    SetAppEventDoor(door);
    const struct {
        Doc doc;
        bool expected;
    } cases[] = {
        {{true, true, true, true, true}, false},     // drawn as a mask
        {{false, true, false, true, true}, false},   // the backup answers no
        {{false, true, true, false, false}, true},   // the backup answers yes
        {{false, false, false, true, false}, true},  // selection paths queued
        {{false, false, false, false, true}, true},  // selection flag set
        {{false, false, false, false, false}, false},
    };
    for (const auto& c : cases) {
        gDoc = c.doc;
        EXPECT_EQ(can_reselect(), c.expected);
    }
    SetAppEventDoor(AppEventDoor{});
}

}  // namespace
