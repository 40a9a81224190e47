#include <gtest/gtest.h>

#include <set>

#include "view/window_utilities.h"

using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Utility::CocoaKitchenSink;

namespace {
std::set<uint16_t> gDown;
uint64_t gMs = 1000;
int gEmpty = 0;
}  // namespace

TEST(WindowUtilities, VirtualKeysOnTheUSLayout) {
    struct Case {
        unsigned char code;
        bool ok;
        unsigned char c;
    } cases[] = {{0, true, 'a'}, {12, true, 'q'}, {29, true, '0'}, {47, true, '.'}, {49, true, ' '},
                 {50, true, '`'}, {122, false, 0}, {10, false, 0}, {200, false, 0}};
    for (const Case& c : cases) {
        unsigned char out = 0x7F;
        EXPECT_EQ(CocoaKitchenSink::ConvertVirtualKey(c.code, &out), c.ok) << int(c.code);
        EXPECT_EQ(out, c.ok ? c.c : 0x7F) << int(c.code);
    }
}

TEST(WindowUtilities, DoubleClickTicksAndCancelKeys) {
    WindowSystemDoor door;
    door.doubleClickSeconds = [] { return 0.5; };
    door.keyIsDown = [](uint16_t k) { return gDown.count(k) != 0; };
    door.uptimeMilliseconds = [] { return gMs; };
    door.dispatchNoEvent = [] { ++gEmpty; };
    SetWindowSystemDoor(door);
    EXPECT_EQ(CocoaKitchenSink::GetDblTime(), 30);

    DocWindow::ResetUserCancel();
    EXPECT_FALSE(DocWindow::CheckForUserCancel());
    gDown = {kVirtualKeyEscape};
    gMs += 14;
    EXPECT_FALSE(DocWindow::CheckForUserCancel()) << "remembered for 15 ms";
    gMs += 1;
    EXPECT_TRUE(DocWindow::CheckForUserCancel());
    gDown = {kVirtualKeyCommand};
    EXPECT_FALSE(DocWindow::CheckForCancelOperation());
    gDown = {kVirtualKeyCommand, kVirtualKeyPeriod};
    EXPECT_TRUE(DocWindow::CheckForCancelOperation());
    gDown.clear();
    gMs -= 100;  // a clock that went back reads the keys again
    EXPECT_FALSE(DocWindow::CheckForUserCancel());

    DocWindow::DispatchEvents();
    EXPECT_EQ(gEmpty, 1) << "an empty queue hands on one empty event";
    SetWindowSystemDoor(WindowSystemDoor{});
}
