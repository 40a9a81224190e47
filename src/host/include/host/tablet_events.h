#pragma once
// Stand-in for the system's mouse and tablet event delivery: events carry the classic
// record forms (tablet point and proximity records), handlers are installed on one
// application event target, and a queue holds events not yet dispatched. The desktop
// front end turns its pointer events into these records; tests post synthetic ones.
// Main thread only.
#include <cstdint>
#include <deque>

namespace host {

constexpr uint32_t kEventClassMouse = 0x6D6F7573;        // 'mous'
constexpr uint32_t kEventClassTablet = 0x74626C74;       // 'tblt'
constexpr uint32_t kEventClassApplication = 0x6170706C;  // 'appl'
constexpr uint32_t kEventMouseDown = 1, kEventMouseUp = 2, kEventMouseMoved = 5, kEventMouseDragged = 6;
constexpr uint32_t kEventTabletPoint = 1, kEventTabletProximity = 2;
constexpr uint32_t kEventAppActivated = 1;
constexpr int eventNotHandledErr = -9874;
constexpr int eventParameterNotFoundErr = -9870;

struct TabletPointRec {
    int32_t absX = 0, absY = 0, absZ = 0;
    uint16_t buttons = 0;
    uint16_t pressure = 0;            // 0 ... 65535
    int16_t tiltX = 0, tiltY = 0;     // -32767 ... 32767
    uint16_t rotation = 0;            // 1/64 degree
    int16_t tangentialPressure = 0;   // -32767 ... 32767
    uint16_t deviceID = 0;
    int16_t vendor1 = 0, vendor2 = 0, vendor3 = 0;
};

struct TabletProximityRec {
    uint16_t vendorID = 0, tabletID = 0, pointerID = 0, deviceID = 0, systemTabletID = 0;
    uint16_t vendorPointerType = 0;
    uint32_t pointerSerialNumber = 0;
    uint64_t uniqueID = 0;
    uint32_t capabilityMask = 0;
    uint8_t pointerType = 0;  // 1 pen, 2 cursor, 3 eraser
    uint8_t enterProximity = 0;
};

struct HostEvent {
    uint32_t eventClass = kEventClassMouse;
    uint32_t kind = 0;
    bool hasLocation = true;
    double x = 0, y = 0;  // global position in points, with fraction
    double time = 0;      // seconds
    bool hasTabletType = false;
    uint32_t tabletType = 0;  // kEventTabletPoint or kEventTabletProximity
    bool hasPoint = false;
    TabletPointRec point;
    bool hasProximity = false;
    TabletProximityRec proximity;
};

using EventHandlerProc = int (*)(HostEvent const& event, void* userData);
using EventHandlerRef = int;  // 0 is no handler

struct EventTypeSpec {
    uint32_t eventClass;
    uint32_t kind;
};

// Installs a handler for the listed kinds; 0 or an error status.
int InstallEventHandler(EventTypeSpec const* types, int count, EventHandlerProc proc, void* userData,
                        EventHandlerRef* outRef);
void RemoveEventHandler(EventHandlerRef ref);
// Runs every installed handler that takes the event's class and kind, in install order.
void DispatchEvent(HostEvent const& event);

// The queue of events not yet dispatched.
void PostEvent(HostEvent const& event);
// First queued mouse event of either kind, or null; it stays queued.
HostEvent const* PeekFirstMouseEvent(uint32_t kindA, uint32_t kindB);
// Removes the first queued mouse event of that kind into `out`; false when none.
bool RemoveFirstMouseEvent(uint32_t kind, HostEvent& out);
// Dispatches and removes every queued event.
void DispatchQueuedEvents();
void FlushEventQueue();

// Whether the mouse button (or pen tip) is down now.
bool Button();
void SetButtonState(bool down);
// Mouse coalescing: whether the system merges successive drag events.
void SetMouseCoalescingEnabled(bool enabled);
bool MouseCoalescingEnabled();

}  // namespace host
