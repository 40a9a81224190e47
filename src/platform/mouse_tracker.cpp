#include "platform/mouse_tracker.h"

#include <cstdint>
#include <utility>

namespace Vimbo::Tessary::Utility {
namespace {

void noRegister(IEventSink*) {}
void noUnregister(IEventSink*) {}
bool noMousePosition(const DataBinding::IEventArguments*, Point*) { return false; }

EventSinkServices& services() {
    static EventSinkServices s{noRegister, noUnregister, noMousePosition};
    return s;
}

bool hasEventServices() { return services().registerEvent != &noRegister; }

}  // namespace

EventSinkServices SetEventSinkServices(const EventSinkServices& s) {
    EventSinkServices previous = services();
    services().registerEvent = s.registerEvent ? s.registerEvent : noRegister;
    services().unregisterEvent = s.unregisterEvent ? s.unregisterEvent : noUnregister;
    services().getMousePosition = s.getMousePosition ? s.getMousePosition : noMousePosition;
    return previous;
}

bool GetMousePosition(const DataBinding::IEventArguments* arguments, Point* position) {
    if (!arguments || !position) return false;
    return services().getMousePosition(arguments, position);
}

UnregisterSinkProc RegisterEventSink(IEventSink* sink) {
    if (!sink || !hasEventServices()) return nullptr;
    // Remember the partner of the services that took the sink, so a later change of services
    // cannot leave it registered somewhere.
    UnregisterSinkProc unregister = services().unregisterEvent;
    services().registerEvent(sink);
    return unregister;
}

MouseTracker::MouseTracker(std::string controlName, IListener& listener)
    : mListener(listener),
      mDownHandler(this, &MouseTracker::onMouseDown),
      mDragHandler(this, &MouseTracker::onMouseDrag),
      mUpHandler(this, &MouseTracker::onMouseUp) {
    mDownHandler.setName(controlName + "-mouse-down");
    mDragHandler.setName(controlName + "-mouse-drag");
    mUpHandler.setName(std::move(controlName) + "-mouse-up");
    mDownHandler.registerEvent();
    mDragHandler.registerEvent();
    mUpHandler.registerEvent();
}

// No event may reach the tracker once its destruction has begun.
MouseTracker::~MouseTracker() {
    mDownHandler.unregisterEvent();
    mDragHandler.unregisterEvent();
    mUpHandler.unregisterEvent();
}

unsigned MouseTracker::addRegion(const Rect& region) {
    mRegions.push_back(region);
    return static_cast<unsigned>(mRegions.size() - 1);
}

bool MouseTracker::Hits(const Rect& region, const Point& position) {
    // 64-bit edges: a rectangle near the end of the 32-bit range must not wrap.
    const int64_t left = region.x;
    const int64_t top = region.y;
    const int64_t right = left + region.width;
    const int64_t bottom = top + region.height;
    return position.x >= left && position.x <= right && position.y >= top && position.y <= bottom;
}

void MouseTracker::onMouseDown(const DataBinding::IEventSender*, const DataBinding::IEventArguments* arguments) {
    Point position;
    if (!GetMousePosition(arguments, &position)) return;
    mCurrentRegion = kNoRegion;
    for (std::size_t i = 0; i < mRegions.size(); ++i) {
        if (Hits(mRegions[i], position)) {
            mCurrentRegion = static_cast<unsigned>(i);
            break;
        }
    }
    if (mCurrentRegion == kNoRegion) {
        mListener.onMouseDown(position, nullptr);
        return;
    }
    Rect& hit = mRegions[mCurrentRegion];
    mPressOffset = position - Point{hit.x, hit.y};
    RegionRef ref{mCurrentRegion, &hit, mPressOffset};
    mListener.onMouseDown(position, &ref);
}

void MouseTracker::report(const DataBinding::IEventArguments* arguments,
                          void (IListener::*call)(const Point&, RegionRef*)) {
    Point position;
    if (!GetMousePosition(arguments, &position)) return;
    if (mCurrentRegion < mRegions.size()) {
        RegionRef ref{mCurrentRegion, &mRegions[mCurrentRegion], mPressOffset};
        (mListener.*call)(position, &ref);
    } else {
        (mListener.*call)(position, nullptr);
    }
}

void MouseTracker::onMouseDrag(const DataBinding::IEventSender*, const DataBinding::IEventArguments* arguments) {
    report(arguments, &IListener::onMouseDrag);
}

void MouseTracker::onMouseUp(const DataBinding::IEventSender*, const DataBinding::IEventArguments* arguments) {
    Point position;
    if (!GetMousePosition(arguments, &position)) return;
    // Idle again before the listener runs, so a listener that starts a new gesture from its
    // release report is not undone afterwards.
    const unsigned pressed = mCurrentRegion;
    mCurrentRegion = kNoRegion;
    if (pressed < mRegions.size()) {
        RegionRef ref{pressed, &mRegions[pressed], mPressOffset};
        mListener.onMouseUp(position, &ref);
    } else {
        mListener.onMouseUp(position, nullptr);
    }
}

}  // namespace Vimbo::Tessary::Utility
