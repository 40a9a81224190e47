#include "host/ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(TickCount, AdvancesAtSixtyHertz) {
    int32_t a = TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    int32_t b = TickCount();
    EXPECT_GE(b - a, 6);
    EXPECT_LE(b - a, 60);
}

TEST(TickCount, SourceCanBePinnedAndRestored) {
    SetTickCountSource([] { return int32_t{12345}; });
    EXPECT_EQ(TickCount(), 12345);
    SetTickCountSource(nullptr);
    EXPECT_NE(TickCount(), 12345);
}
