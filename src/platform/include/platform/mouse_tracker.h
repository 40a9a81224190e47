#pragma once
// Draggable hit regions of custom-drawn controls. The interface framework raises three named
// events for a control's mouse activity ("<control>-mouse-down", "-mouse-drag", "-mouse-up"); the
// tracker answers them, hit-tests the press against its rectangles and reports press, drag and
// release to a listener together with the region that was pressed.
//
// Events, responders and the mouse event arguments belong to the data binding, which is built
// after this module. The tracker therefore reaches them through a small door (EventSinkServices):
// the data binding or the application installs it, tests install fakes. Main thread only.
#include <deque>
#include <string>

#include "platform/screen_rect.h"

namespace Vimbo::Tessary::DataBinding {
class IEventSender;
class IEventArguments;
}  // namespace Vimbo::Tessary::DataBinding

namespace Vimbo::Tessary::Utility {

// A named receiver of events: the installed event services turn it into a responder of that name,
// so the events the framework raises under the name reach onEvent.
class IEventSink {
public:
    virtual const std::string& getName() const = 0;
    virtual void onEvent(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments) = 0;

protected:
    ~IEventSink() = default;
};

// The application's event services as the platform layer needs them. An installer must:
// on registerEvent, make a responder named sink->getName() known to the framework whose events
// call sink->onEvent; on unregisterEvent, remove that responder and leave every event it was
// subscribed to, so nothing reaches the sink afterwards. getMousePosition reads x and y of the
// framework's mouse event arguments and answers false for any other kind of arguments.
// Defaults: no event services (nothing is registered, no arguments are mouse arguments).
struct EventSinkServices {
    void (*registerEvent)(IEventSink* sink) = nullptr;
    void (*unregisterEvent)(IEventSink* sink) = nullptr;
    bool (*getMousePosition)(const DataBinding::IEventArguments* arguments, Point* position) = nullptr;
};

// Installs the services (null members take the defaults); returns the previous set.
EventSinkServices SetEventSinkServices(const EventSinkServices& services);
// The position carried by mouse event arguments; false for other (or null) arguments.
bool GetMousePosition(const DataBinding::IEventArguments* arguments, Point* position);

// A named event responder that calls one member function of its owner. It is registered by
// registerEvent() after it got its name, and unregisters itself (from the same services it was
// registered with) when destroyed.
template <class T>
class EventSinkHandler final : public IEventSink {
public:
    using Handler = void (T::*)(const DataBinding::IEventSender*, const DataBinding::IEventArguments*);

    EventSinkHandler(T* owner, Handler handler) : mOwner(owner), mHandler(handler) {}
    EventSinkHandler(const EventSinkHandler&) = delete;
    EventSinkHandler& operator=(const EventSinkHandler&) = delete;
    ~EventSinkHandler() { unregisterEvent(); }

    void setName(const std::string& name) { mName = name; }
    const std::string& getName() const override { return mName; }
    void onEvent(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments) override {
        if (mOwner && mHandler) (mOwner->*mHandler)(sender, arguments);
    }

    void registerEvent();
    void unregisterEvent();

private:
    T* mOwner;
    Handler mHandler;
    std::string mName;
    void (*mUnregister)(IEventSink*) = nullptr;  // set while registered
};

// Registers a sink with the installed services; returns how to unregister it again (null when
// there are no event services).
using UnregisterSinkProc = void (*)(IEventSink*);
UnregisterSinkProc RegisterEventSink(IEventSink* sink);

template <class T>
void EventSinkHandler<T>::registerEvent() {
    unregisterEvent();
    if (!mName.empty()) mUnregister = RegisterEventSink(this);
}

template <class T>
void EventSinkHandler<T>::unregisterEvent() {
    if (UnregisterSinkProc proc = mUnregister) {
        mUnregister = nullptr;
        proc(this);
    }
}

class MouseTracker {
public:
    // What the listener is told about the pressed region; valid during the call only.
    struct RegionRef {
        unsigned index;
        Rect* region;  // the tracker's own rectangle: a listener may move or resize it
        Point offset;  // press position minus the region's x and y, fixed for the gesture
    };

    class IListener {
    public:
        // The region is null when the gesture did not start in a region.
        virtual void onMouseDown(const Point& position, RegionRef* region) = 0;
        virtual void onMouseDrag(const Point& position, RegionRef* region) = 0;
        virtual void onMouseUp(const Point& position, RegionRef* region) = 0;
        virtual ~IListener() = default;
    };

    static constexpr unsigned kNoRegion = ~0u;

    MouseTracker(std::string controlName, IListener& listener);
    MouseTracker(const MouseTracker&) = delete;
    MouseTracker& operator=(const MouseTracker&) = delete;
    virtual ~MouseTracker();

    unsigned addRegion(const Rect& region);
    // The index must be below the number of regions; a larger one throws std::out_of_range.
    Rect& region(unsigned index) { return mRegions.at(index); }
    const Rect& region(unsigned index) const { return mRegions.at(index); }
    std::size_t regionCount() const { return mRegions.size(); }
    unsigned currentRegion() const { return mCurrentRegion; }

    void onMouseDown(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments);
    void onMouseDrag(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments);
    void onMouseUp(const DataBinding::IEventSender* sender, const DataBinding::IEventArguments* arguments);

    // Whether a position hits a rectangle; both edges count, so a 10 x 10 region takes 11 x 11
    // positions.
    static bool Hits(const Rect& region, const Point& position);

private:
    void report(const DataBinding::IEventArguments* arguments, void (IListener::*call)(const Point&, RegionRef*));

    IListener& mListener;
    EventSinkHandler<MouseTracker> mDownHandler;
    EventSinkHandler<MouseTracker> mDragHandler;
    EventSinkHandler<MouseTracker> mUpHandler;
    // A deque keeps each rectangle in place when regions are added, so a RegionRef handed to the
    // listener stays valid even if the listener adds a region during the call.
    std::deque<Rect> mRegions;
    unsigned mCurrentRegion = kNoRegion;
    Point mPressOffset;
};

}  // namespace Vimbo::Tessary::Utility
