#include "host/tablet_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Log {
    std::vector<std::string> calls;
    host::EventHandlerRef first = 0, second = 0, late = 0;
};
Log gLog;

const host::EventTypeSpec kMoves[] = {{host::kEventClassMouse, host::kEventMouseMoved}};

int late(host::HostEvent const&, void*) {
    gLog.calls.push_back("late");
    return 0;
}

// The first handler removes the second and installs a late one while the event is delivered.
int first(host::HostEvent const&, void*) {
    gLog.calls.push_back("first");
    if (gLog.second) {
        host::RemoveEventHandler(gLog.second);
        gLog.second = 0;
        host::InstallEventHandler(kMoves, 1, late, nullptr, &gLog.late);
    }
    return 0;
}

int second(host::HostEvent const&, void*) {
    gLog.calls.push_back("second");
    return 0;
}

TEST(EventDispatch, HandlersChangedDuringDeliveryTakeEffectSafely) {
    gLog = Log{};
    host::InstallEventHandler(kMoves, 1, first, nullptr, &gLog.first);
    host::InstallEventHandler(kMoves, 1, second, nullptr, &gLog.second);
    host::HostEvent move;
    move.kind = host::kEventMouseMoved;
    host::DispatchEvent(move);
    // The removed handler is not called; the one installed meanwhile waits for the next event.
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"first"});
    gLog.calls.clear();
    host::DispatchEvent(move);
    EXPECT_EQ(gLog.calls, (std::vector<std::string>{"first", "late"}));
    // Kinds a handler did not ask for pass it by.
    gLog.calls.clear();
    host::HostEvent down;
    down.kind = host::kEventMouseDown;
    host::DispatchEvent(down);
    EXPECT_TRUE(gLog.calls.empty());
    host::SetButtonState(false);
    host::RemoveEventHandler(gLog.first);
    host::RemoveEventHandler(gLog.late);
}

}  // namespace
