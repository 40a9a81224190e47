#include "host/tablet_events.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

struct Installed {
    EventHandlerRef ref;
    std::vector<EventTypeSpec> types;
    EventHandlerProc proc;
    void* userData;
};

std::vector<Installed>& Handlers() {
    static std::vector<Installed> handlers;
    return handlers;
}

std::deque<HostEvent>& Queue() {
    static std::deque<HostEvent> queue;
    return queue;
}

EventHandlerRef g_nextRef = 1;
bool g_button = false;
bool g_coalescing = true;

bool IsMouseKind(HostEvent const& e, uint32_t kind) {
    return (e.eventClass == kEventClassMouse || e.eventClass == kEventClassTablet) && e.kind == kind &&
           !(e.eventClass == kEventClassTablet && e.hasTabletType && e.tabletType == kEventTabletProximity);
}

}  // namespace

int InstallEventHandler(EventTypeSpec const* types, int count, EventHandlerProc proc, void* userData,
                        EventHandlerRef* outRef) {
    if (!proc || !types || count <= 0) return -50;
    Installed h{g_nextRef++, std::vector<EventTypeSpec>(types, types + count), proc, userData};
    Handlers().push_back(h);
    if (outRef) *outRef = h.ref;
    return 0;
}

void RemoveEventHandler(EventHandlerRef ref) {
    auto& hs = Handlers();
    for (auto it = hs.begin(); it != hs.end(); ++it) {
        if (it->ref == ref) {
            hs.erase(it);
            return;
        }
    }
}

[[gnu::hot]] void DispatchEvent(HostEvent const& event) {
    // The button state follows the presses and releases the system delivers.
    if (event.eventClass == kEventClassMouse && event.kind == kEventMouseDown) g_button = true;
    if (event.eventClass == kEventClassMouse && event.kind == kEventMouseUp) g_button = false;
    // Handlers may install or remove handlers while they run. The list stays in install order
    // (references only grow), so the walk goes by reference rather than position: a handler
    // removed meanwhile is not called, one installed meanwhile waits for the next event, and no
    // copy of the list is made per event.
    auto const& hs = Handlers();
    const EventHandlerRef end = g_nextRef;
    EventHandlerRef next = 0;
    for (;;) {
        auto it = std::lower_bound(hs.begin(), hs.end(), next,
                                   [](Installed const& h, EventHandlerRef ref) { return h.ref < ref; });
        if (it == hs.end() || it->ref >= end) return;
        next = it->ref + 1;
        const bool takes = std::any_of(it->types.begin(), it->types.end(), [&](EventTypeSpec const& t) {
            return t.eventClass == event.eventClass && t.kind == event.kind;
        });
        if (takes) it->proc(event, it->userData);
    }
}

void PostEvent(HostEvent const& event) { Queue().push_back(event); }

HostEvent const* PeekFirstMouseEvent(uint32_t kindA, uint32_t kindB) {
    for (auto const& e : Queue())
        if (IsMouseKind(e, kindA) || IsMouseKind(e, kindB)) return &e;
    return nullptr;
}

bool RemoveFirstMouseEvent(uint32_t kind, HostEvent& out) {
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (IsMouseKind(*it, kind)) {
            out = *it;
            q.erase(it);
            return true;
        }
    }
    return false;
}

void DispatchQueuedEvents() {
    while (!Queue().empty()) {
        HostEvent e = Queue().front();
        Queue().pop_front();
        DispatchEvent(e);
    }
}

void FlushEventQueue() { Queue().clear(); }

bool Button() { return g_button; }
void SetButtonState(bool down) { g_button = down; }
void SetMouseCoalescingEnabled(bool enabled) { g_coalescing = enabled; }
bool MouseCoalescingEnabled() { return g_coalescing; }

}  // namespace host
