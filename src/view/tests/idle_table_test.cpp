#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ticks.h"
#include "view/idle_table.h"

namespace {

// A fake run loop: the queued pass and the scheduled wake-up are recorded and run on demand.
struct FakeLoop {
    int posted = 0;
    long long wakeAt = -1;  // tick of the scheduled wake-up, -1 none
    int cancels = 0;
};
FakeLoop gLoop;
int32_t gTicks = 0;
int32_t ticks() { return gTicks; }

struct IdleTest : ::testing::Test {
    VTIdleTable table;
    std::vector<std::string> calls;
    int targetA = 0, targetB = 0;

    void SetUp() override {
        SetTickCountSource(ticks);
        gTicks = 100000;
        gLoop = FakeLoop{};
        IdleRunLoop loop;
        loop.postIdle = [] { ++gLoop.posted; };
        loop.scheduleWake = [](uint32_t n) { gLoop.wakeAt = gTicks + static_cast<long long>(n); };
        loop.cancelWake = [] {
            gLoop.wakeAt = -1;
            ++gLoop.cancels;
        };
        VTIdleTable::SetRunLoop(loop);
        table.reset();
    }
    void TearDown() override {
        VTIdleTable::SetRunLoop(IdleRunLoop{});
        SetTickCountSource(nullptr);
    }

    // Runs the loop until `until`: queued passes first, then the wake-up when its time comes.
    void runUntil(int32_t until) {
        for (int guard = 0; guard < 100000; ++guard) {
            if (gLoop.posted > 0) {
                --gLoop.posted;
                table.idleReceived();
                continue;
            }
            if (gLoop.wakeAt >= 0 && gLoop.wakeAt <= until) {
                gTicks = static_cast<int32_t>(gLoop.wakeAt);
                gLoop.wakeAt = -1;
                table.deferredIdleReceived();
                continue;
            }
            gTicks = until;
            return;
        }
        FAIL() << "the table never went to sleep";
    }
    IdleHandler record(const std::string& name, int result) {
        return [this, name, result](uint32_t) {
            calls.push_back(name + "@" + std::to_string(gTicks - 100000));
            return result;
        };
    }
    void userEvent(int kind = kIdleLeftMouseDown) { table.eventReceived(kind); }
};

}  // namespace

TEST_F(IdleTest, NoEntriesOnePassThenSleep) {
    userEvent();
    EXPECT_EQ(gLoop.posted, 1);
    runUntil(gTicks + 1000);
    EXPECT_EQ(gLoop.wakeAt, -1);
    EXPECT_EQ(table.pendingIdleMessage(), -1);
}

TEST_F(IdleTest, DelayedEntriesWaitForUserIdleness) {
    table.registerDelayedActivity(&targetA, "zero", record("zero", -1), 0);
    table.registerDelayedActivity(&targetB, "long", record("long", -1), 150);
    userEvent();
    runUntil(100100);
    table.eventReceived(kIdleMouseMoved);  // a move is no user activity
    runUntil(100200);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero@0", "long@150"}));
    // Asleep until the next user event, then the full delay again.
    calls.clear();
    runUntil(101000);
    EXPECT_TRUE(calls.empty());
    userEvent();
    runUntil(101400);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero@1000", "long@1150"}));
}

TEST_F(IdleTest, DelayedResultsZeroMagicAndEqualDelays) {
    int zeroCalls = 0;
    table.registerDelayedActivity(&targetA, "other", record("other", -1), 0);
    table.registerDelayedActivity(&targetA, "newer", [&](uint32_t) { return ++zeroCalls < 3 ? 0 : -1; }, 0);
    userEvent();
    runUntil(100010);
    // The newer entry of equal delay is examined first and keeps its place while it answers 0.
    EXPECT_EQ(zeroCalls, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"other@0"}));

    table.reset();
    calls.clear();
    int magic = 0;
    table.registerDelayedActivity(&targetA, "magic", [&](uint32_t) { return ++magic < 20 ? 32768 : -1; }, 0);
    userEvent();
    runUntil(gTicks + 5);
    EXPECT_GE(magic, 5);
    EXPECT_LE(magic, 7) << "about once a tick";
}

TEST_F(IdleTest, IntervalsRunOncePerCrossingAndOncePerTick) {
    table.registerRegularInterval(&targetA, "ants", record("ants", 0), 4);
    userEvent();
    gTicks = 100001;
    runUntil(100001);
    EXPECT_EQ(gLoop.wakeAt, 100004);
    runUntil(100009);
    EXPECT_EQ(calls, (std::vector<std::string>{"ants@4", "ants@8"}));
    // Two passes in one tick run no interval in the second; a long sleep gives one call.
    calls.clear();
    gLoop.wakeAt = -1;
    gTicks = 100109;
    table.idleReceived();
    table.idleReceived();
    EXPECT_EQ(calls, (std::vector<std::string>{"ants@109"}));
    EXPECT_EQ(gLoop.wakeAt, 100112);
}

TEST_F(IdleTest, IntervalOrderByPriorityNewestLast) {
    table.registerRegularInterval(&targetA, "low", record("low", 0), 1, 0, -1);
    table.registerRegularInterval(&targetA, "old", record("old", 0), 1, 0, 0);
    table.registerRegularInterval(&targetB, "new", record("new", 0), 1, 0, 0);
    table.registerRegularInterval(&targetB, "high", record("high", 0), 1, 0, 5);
    gTicks += 1;
    table.idleReceived();
    EXPECT_EQ(calls, (std::vector<std::string>{"high@1", "old@1", "new@1", "low@1"}));
}

TEST_F(IdleTest, UserEventCancelsAScheduledWakeUp) {
    table.registerDelayedActivity(&targetA, "thirty", record("thirty", -1), 30);
    userEvent();
    runUntil(100001);
    EXPECT_EQ(gLoop.wakeAt, 100030);
    userEvent();
    EXPECT_EQ(gLoop.wakeAt, -1);
    EXPECT_EQ(gLoop.cancels, 1);
    EXPECT_EQ(gLoop.posted, 1);
}

TEST_F(IdleTest, UnregisterRemovesEveryListAndDumpNamesThem) {
    table.registerDelayedActivity(&targetA, "sleeper", record("sleeper", -1), 0);
    table.registerRegularInterval(&targetA, "tick", record("tick", -1), 2);
    table.registerDelayedActivity(&targetB, "kept", record("kept", 5), 10);
    userEvent();
    runUntil(100012);
    std::string before = table.dumpState();
    EXPECT_NE(before.find("Inactive delayed events:"), std::string::npos);
    EXPECT_NE(before.find("Inactive intervals events:"), std::string::npos);
    table.unregisterObject(&targetA);
    table.unregisterObject(&targetA);
    std::string after = table.dumpState();
    EXPECT_EQ(after.find("sleeper"), std::string::npos);
    EXPECT_EQ(after.find("tick"), std::string::npos);
    EXPECT_NE(after.find("kept atDelay"), std::string::npos) << after;
}

TEST_F(IdleTest, HandlerMayUnregisterItself) {
    table.registerDelayedActivity(&targetA, "self", [&](uint32_t) {
        table.unregisterObject(&targetA);
        return 0;
    }, 0);
    userEvent();
    runUntil(100010);
    EXPECT_EQ(table.dumpState().find("self"), std::string::npos);
}
