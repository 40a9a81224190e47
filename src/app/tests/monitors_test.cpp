// The monitor list over screens reported by a fake window system.
#include <gtest/gtest.h>

#include <vector>

#include "app/monitors.h"
#include "view/view_host.h"

namespace {

std::vector<ScreenReport> gScreens;
double gMenuBar = 22;

// Two screens of 1440 x 900 side by side; the main one has a 22-point menu bar.
std::vector<ScreenReport> TwoScreens() {
    ScreenReport main;
    main.frame = {0, 0, 1440, 900};
    main.visible = {0, 0, 1440, 878};
    main.displayId = 69;
    main.deviceWidth = 1440;
    main.deviceHeight = 900;
    main.physicalWidth = 365.76;  // 100 dpi across
    main.physicalHeight = 190.5;  // 120 dpi down
    ScreenReport second;
    second.frame = {1440, 0, 1440, 900};
    second.visible = {1440, 0, 1440, 900};
    return {main, second};
}

class MonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gScreens = TwoScreens();
        gMenuBar = 22;
        MonitorsHost host;
        host.screens = [] { return gScreens; };
        host.menu_bar_height = [] { return gMenuBar; };
        SetMonitorsHost(host);
        Monitors::finalize();
    }
    void TearDown() override {
        Monitors::finalize();
        SetMonitorsHost(MonitorsHost{});
    }
};

TEST_F(MonitorsTest, ScreensBecomeTopLeftBoundsWithTheirResolution) {
    Monitors* m = Monitors::instance();
    ASSERT_EQ(m->getNumber(), 2u);
    EXPECT_EQ(m->getRect(0)->top, 22);
    EXPECT_EQ(m->getRect(0)->bottom, 900);
    EXPECT_EQ(m->getRect(1)->top, 0);
    EXPECT_EQ(m->getRect(1)->left, 1440);
    EXPECT_EQ(m->mainScreenRect().bottom, 900);
    EXPECT_NEAR(m->getDPI(0), 120.0f, 0.01f);
    EXPECT_FLOAT_EQ(m->getDPI(1), 0.0f);  // no physical size reported
    EXPECT_FLOAT_EQ(m->getDPI(-1), -1.0f);
    EXPECT_FLOAT_EQ(m->getDPI(2), -1.0f);
    EXPECT_EQ(m->getOSMonitorId(0), 69);
    EXPECT_EQ(m->getOSMonitorId(1), -1);
    EXPECT_EQ(m->getOSMonitorId(5), 0);
    const auto none = m->getScreenRect(5);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(m->getNumber(), 2u);
    EXPECT_FLOAT_EQ(m->getBaseUnit(), 17.6f);
    gMenuBar = 40;
    EXPECT_FLOAT_EQ(m->getBaseUnit(), 17.6f);  // cached

    // A display change: one screen left.
    gScreens.pop_back();
    m->recalculate();
    EXPECT_EQ(m->getNumber(), 1u);
    gScreens.clear();  // the system lists none: the list is kept
    EXPECT_EQ(m->find_monitor_rects(), 0);
    EXPECT_EQ(m->getNumber(), 1u);
}

TEST_F(MonitorsTest, BestMonitorAndFitting) {
    Monitors* m = Monitors::instance();
    const struct {
        Rect r;
        int best;
    } cases[] = {
        {Rect{100, 1340, 300, 1540}, 0},   // equal shares: the lower index
        {Rect{100, 1400, 300, 1600}, 1},   // more on the second
        {Rect{-500, -900, -400, -800}, 0}, // on no screen
        {Rect{0, 1440, 10, 1450}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(m->findBestMonitorIndex(c.r), c.best) << c.r.left;

    Rect wide{100, -50, 200, 1490};  // 100 wider than the screen
    const Rect screen = *m->getRect(0);
    EXPECT_TRUE(m->fitRectToScreen(wide, &screen));
    EXPECT_EQ(wide.right, 1440);
    EXPECT_EQ(wide.left, -100);
    Rect inside{100, 100, 200, 200};
    EXPECT_FALSE(m->fitRectToScreen(inside, nullptr));

    using URect = Vimbo::Tessary::Utility::Rect;
    const URect parent{1500, 100, 200, 200};
    const URect child{2800, 50, 200, 100};
    const URect fitted = m->fitChildToParentScreen(parent, child);
    EXPECT_EQ(fitted.x, 2880 - 200);
    EXPECT_EQ(fitted.y, 50);
    const URect kept = m->fitChildToParentScreen(parent, URect{1500, 50, 20, 20});
    EXPECT_EQ(kept.x, 1500);

    InstallMonitorsIntoView();
    EXPECT_EQ(Vimbo::Tessary::Document::GetViewHost().primary_monitor(), 0);
    Vimbo::Tessary::Document::SetViewHost(Vimbo::Tessary::Document::ViewHost{});
}

}  // namespace
