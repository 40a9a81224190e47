#include <gtest/gtest.h>

#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "fake_framework.h"
#include "host/ticks.h"
#include "platform/file_types.h"

using testing_framework::FakeRoot;

namespace {

int32_t gTicks = 1000;
int32_t fakeTicks() { return gTicks; }
bool gCancelKeys = false;
bool cancelProbe() { return gCancelKeys; }

class Progress : public ::testing::Test {
protected:
    FakeRoot root;
    void SetUp() override {
        QuorvelBridge::sInstance = &root;
        SetTickCountSource(fakeTicks);
        Vimbo::Tessary::Utility::SetUserCancelProbe(cancelProbe);
        gTicks = 1000;
        gCancelKeys = false;
        wk_suppress_progress = false;
        g_abortOperationIsAllowed = true;
        modal_menu_state(false);
    }
    void TearDown() override {
        while (pg_bar_stack > 0) wk_done();
        QuorvelBridge::sInstance = nullptr;
        SetTickCountSource(nullptr);
        Vimbo::Tessary::Utility::SetUserCancelProbe(nullptr);
        gCancelKeys = false;
        aborted = 0;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : root.rec.calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(Progress, ShortWorkNeverShowsTheWindow) {
    wk_start(std::wstring(L"quick"));
    gTicks += 90;
    wk_fraction(0.5f, false);
    wk_done();
    EXPECT_EQ(count("progress.show"), 0);
    EXPECT_FALSE(in_modal_menu_state());
}

TEST_F(Progress, WindowShowsOnlyBelowThreeQuartersAfterDelay) {
    struct Case {
        float fraction;
        int shows;
    } cases[] = {{0.8f, 0}, {0.5f, 1}};
    for (const Case& c : cases) {
        root.rec.calls.clear();
        wk_start(std::wstring(L"long"));
        gTicks += 120;
        wk_fraction(c.fraction, false);
        EXPECT_EQ(count("progress.show"), c.shows) << c.fraction;
        EXPECT_EQ(in_modal_menu_state(), c.shows == 1);
        wk_done();
        EXPECT_FALSE(in_modal_menu_state());
    }
}

TEST_F(Progress, BarNeverMovesBackAndDrawsOncePerStep) {
    wk_start(std::wstring(L"bar"));
    gTicks += 100;
    wk_fraction(0.1f, false);  // shows the window and draws
    int draws = count("progress.setFraction");
    wk_fraction(0.30f, false);
    wk_fraction(0.20f, false);
    wk_fraction(0.30f, false);
    EXPECT_EQ(count("progress.setFraction") - draws, 1);
    // Integer forms: 70,000 counts as 65,535, that is 1.
    wk_fraction(70000, false);
    EXPECT_FLOAT_EQ(wk_frac, 1.0f);
    EXPECT_EQ(wk_x, 201);
    wk_done();
    EXPECT_EQ(count("progress.hide"), 1);
}

TEST_F(Progress, CancelTestsAndSuppression) {
    wk_start(std::wstring(L"cancel"));
    gCancelKeys = true;
    EXPECT_FALSE(wk_fraction(0.1f, false));
    EXPECT_TRUE(wk_fraction(0.1f, true));
    gCancelKeys = false;
    EXPECT_TRUE(wk_fraction(0.2f, true)) << "the cancel flag stays set within the level";
    EXPECT_TRUE(g_lastOperationWasAborted);
    wk_done();
    g_abortOperationIsAllowed = false;
    wk_start(std::wstring(L"no cancel"));
    gCancelKeys = true;
    EXPECT_FALSE(wk_fraction(0.3f, true));
    wk_done();
    g_abortOperationIsAllowed = true;
    gCancelKeys = false;
    wk_suppress_progress = true;
    g_lastOperationWasAborted = true;
    wk_start(std::wstring(L"hidden"));
    EXPECT_FALSE(g_lastOperationWasAborted);
    EXPECT_EQ(pg_bar_stack, 0);
    EXPECT_FALSE(wk_fraction(0.5f, true));
    wk_suppress_progress = false;
}

TEST_F(Progress, NestedLevelsRestoreTheOuterOne) {
    wk_start(std::wstring(L"outer"));
    gTicks += 100;
    wk_fraction(0.2f, false);
    ASSERT_EQ(wk_show, 1);
    wk_start(std::wstring(L"inner"));
    EXPECT_EQ(wk_show, -1);
    wk_done();  // ends before it shows: no hiding, the outer title comes back
    EXPECT_EQ(count("progress.hide"), 0);
    EXPECT_EQ(root.rec.calls.back(), "progress.setTitle outer");
    EXPECT_EQ(wk_show, 1);
    wk_start(std::wstring(L"inner2"));
    gTicks += 100;
    wk_fraction(0.1f, false);
    EXPECT_EQ(count("progress.show inner2"), 1);
    wk_done();
    EXPECT_EQ(count("progress.hide"), 1);
    EXPECT_FALSE(in_modal_menu_state());
    EXPECT_EQ(pg_bar_stack, 1);
    wk_done();
    // Sixteen starts keep the depth at fifteen.
    for (int i = 0; i < 16; ++i) wk_start(std::wstring(L"deep"));
    EXPECT_EQ(pg_bar_stack, 15);
}

TEST_F(Progress, BusyCursorStepsEverySevenTicks) {
    wk_start(std::wstring(L"cursor"));
    EXPECT_EQ(root.rec.calls.back(), "SetCursor 300");
    gTicks += 6;
    wk_fraction(0.01f, false);
    EXPECT_EQ(count("SetCursor 301"), 0);
    gTicks += 1;
    wk_fraction(0.02f, false);
    EXPECT_EQ(count("SetCursor 301"), 1);
    wk_done();
}
