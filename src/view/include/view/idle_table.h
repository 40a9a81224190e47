#pragma once
// The main thread's scheduler of background work. Entries run while the run loop is idle: regular
// interval entries whenever the tick count crosses a multiple of their interval, delayed entries
// once the user has been idle for their delay. The table never polls: after each pass it asks the
// run loop to wake it exactly when the nearest entry is due, or not at all.
//
// The run loop is reached through a door the desktop layer installs (tests install a fake): an
// idle pass queued to run after every pending event, and one cancellable delayed wake-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct IdleRunLoop {
    // Queue one idleReceived() to run when the run loop has nothing else to do.
    void (*postIdle)() = nullptr;
    // Call deferredIdleReceived() after `ticks` ticks; replaces nothing (at most one is pending).
    void (*scheduleWake)(uint32_t ticks) = nullptr;
    void (*cancelWake)() = nullptr;
};

// Handlers answer a number: interval entries only by sign; delayed entries the further idle ticks
// before the next call, 0 for at once, -1 to sleep until the next user event, 32768 for every pass.
using IdleHandler = std::function<int(uint32_t idleTime)>;

// Window-system event kinds the table is told of (the numbering the run loop reports).
enum IdleEventKind : int {
    kIdleLeftMouseDown = 1, kIdleLeftMouseUp = 2, kIdleRightMouseDown = 3, kIdleRightMouseUp = 4,
    kIdleMouseMoved = 5, kIdleLeftMouseDragged = 6, kIdleRightMouseDragged = 7, kIdleMouseEntered = 8,
    kIdleMouseExited = 9, kIdleKeyDown = 10, kIdleKeyUp = 11, kIdleFlagsChanged = 12,
    kIdleScrollWheel = 22, kIdleTabletPoint = 23, kIdleTabletProximity = 24, kIdleOtherMouseDown = 25,
    kIdleOtherMouseUp = 26, kIdleOtherMouseDragged = 27,
};

class VTIdleTable {
public:
    static constexpr int32_t kMagicDelay = 32768;
    static constexpr int32_t kNoWish = 2147483647;

    static VTIdleTable& globalIdleTable();
    static void SetRunLoop(const IdleRunLoop& loop);
    static int32_t getMagicDelayValue() { return kMagicDelay; }

    VTIdleTable();
    ~VTIdleTable();

    void registerRegularInterval(const void* object, const char* name, IdleHandler handler, uint32_t interval,
                                 int32_t offset = 0, int32_t priority = 0);
    void registerDelayedActivity(const void* object, const char* name, IdleHandler handler, int32_t delay);
    void unregisterObject(const void* object);

    // An event after dispatch; no event counts as a key-down.
    void eventReceived(std::optional<int> kind);

    void sendIdle(uint32_t ticks);
    void cancelPendingIdle();
    void deferredIdleReceived();
    void idleReceived();
    void tickIdle();
    void reAwaken();

    int32_t pendingIdleMessage() const { return mPending; }
    std::string dumpState() const;
    // Forgets every entry and restarts the clocks (tests).
    void reset();

    struct Entry;

private:
    std::vector<std::unique_ptr<Entry>> aIntervals, aDelayed, aInactiveIntervals, aInactiveDelayed;
    std::vector<std::unique_ptr<Entry>> mReleased;  // freed after the pass that removed them
    uint32_t lastEvent = 0;
    uint32_t lastIdleTime = 0;
    int32_t mPending = -1;
    int mPassDepth = 0;
    bool mUserActed = false;

    void insertDelayed(std::unique_ptr<Entry> entry);
    bool runIntervals(uint32_t now, int32_t& next);
    // False when the pass has ended early.
    bool runDelayed(uint32_t now, uint32_t idleTime, int32_t& next);
};
