#pragma once
// Named events between the user-interface framework and the application. An event
// keeps its subscribed responders in order and calls each when fired; named responders
// are registered so the framework can subscribe them to its widgets' events by name.
//
// The framework calls these classes through their tables of virtual operations: keep
// the order of the virtual operations. Main thread only; nothing is locked.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "binding/types.h"

namespace Vimbo::Tessary::DataBinding {

class IEventResponder;

class IEventSender {
public:
    virtual ~IEventSender() = default;
};

class IEventArguments {
public:
    virtual ~IEventArguments() = default;
};

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void fireEvent(const IEventSender* sender) = 0;
    virtual void fireEvent(const IEventSender* sender, const IEventArguments* arguments) = 0;
    virtual void registerForEvent(IEventResponder* responder) = 0;
    virtual void unregisterForEvent(IEventResponder* responder, bool notifyResponder) = 0;
};

class Event : public IEvent {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // Tells each subscribed responder, front to back, that it is no longer subscribed.
    ~Event() override;

    void fireEvent(const IEventSender* sender) override { fireEvent(sender, nullptr); }
    void fireEvent(const IEventSender* sender, const IEventArguments* arguments) override;
    void registerForEvent(IEventResponder* responder) override;
    void unregisterForEvent(IEventResponder* responder, bool notifyResponder) override;

    std::size_t responderCount() const { return responders.size(); }

private:
    struct FiringFrame {
        bool destroyed = false;
        FiringFrame* outer = nullptr;
    };
    std::vector<IEventResponder*> responders;
    FiringFrame* firings = nullptr;
};

// The class of an event tells responders which user action it stands for.
class EventClick : public Event {};
class EventDoubleClick : public Event {};
class EventClickAndHold : public Event {};
class EventDrag : public Event {};
class EventRightClick : public Event {};
class PropertyChangedEvent : public Event {};

class IEventResponder {
public:
    virtual ~IEventResponder() = default;
    virtual const ByteString& getName() const = 0;
    virtual void onEvent(const IEvent* event, const IEventSender* sender, const IEventArguments* arguments) = 0;
    virtual void onClick(const IEventSender*, const IEventArguments*) {}
    virtual void onDoubleClick(const IEventSender*, const IEventArguments*) {}
    virtual void onClickAndHold(const IEventSender*, const IEventArguments*) {}
    virtual void onDrag(const IEventSender*, const IEventArguments*) {}
    virtual void onRightClick(const IEventSender*, const IEventArguments*) {}
    virtual void registerAsSubscriber(IEvent* event) = 0;
    virtual void unregisterAsSubscriber(IEvent* event) = 0;
};

// ---- Event (inline: the framework library makes events of its own) ----

inline Event::~Event() {
    for (FiringFrame* f = firings; f; f = f->outer) f->destroyed = true;
    while (!responders.empty()) {
        IEventResponder* first = responders.front();
        responders.erase(responders.begin());
        first->unregisterAsSubscriber(this);
    }
}

inline void Event::fireEvent(const IEventSender* sender, const IEventArguments* arguments) {
    FiringFrame frame;
    frame.outer = firings;
    firings = &frame;
    struct Restore {
        Event* event;
        FiringFrame* frame;
        ~Restore() {
            if (!frame->destroyed) event->firings = frame->outer;
        }
    } restore{this, &frame};

    // Walk a copy: a responder unsubscribed by an earlier one in this firing is skipped,
    // one subscribed during it is first called by the next firing. A responder may
    // destroy the event itself; the walk then stops.
    const std::vector<IEventResponder*> copy = responders;
    for (IEventResponder* r : copy) {
        if (std::find(responders.begin(), responders.end(), r) == responders.end()) continue;
        r->onEvent(this, sender, arguments);
        if (frame.destroyed) return;
    }
}

inline void Event::registerForEvent(IEventResponder* responder) {
    if (!responder) return;
    if (std::find(responders.begin(), responders.end(), responder) != responders.end()) return;
    responders.push_back(responder);
    responder->registerAsSubscriber(this);
}

inline void Event::unregisterForEvent(IEventResponder* responder, bool notifyResponder) {
    auto it = std::find(responders.begin(), responders.end(), responder);
    if (it == responders.end()) return;
    responders.erase(it);
    if (notifyResponder) responder->unregisterAsSubscriber(this);
}

class EventResponder : public IEventResponder {
public:
    EventResponder() = default;
    // A non-empty name registers the responder with the event-responder registry.
    explicit EventResponder(const ByteString& name);
    EventResponder(const EventResponder&) = delete;
    EventResponder& operator=(const EventResponder&) = delete;
    ~EventResponder() override;

    const ByteString& getName() const override { return name; }
    // Calls the one of the five click-style operations that matches the event's class;
    // other events are ignored here.
    void onEvent(const IEvent* event, const IEventSender* sender, const IEventArguments* arguments) override;
    void registerAsSubscriber(IEvent* event) override;
    void unregisterAsSubscriber(IEvent* event) override;

    // Unregisters the name and leaves every subscribed event.
    void clear();

    bool isSubscribedTo(IEvent* event) const { return subscriptions.count(event) != 0; }
    std::size_t subscriptionCount() const { return subscriptions.size(); }

private:
    std::set<IEvent*> subscriptions;
    ByteString name;
};

// The binding tag by which a binding text names a responder.
inline constexpr char kEventResponderTag[] = "event-responder:";

class EventResponderRegistry {
public:
    static EventResponderRegistry* instance();

    void add(IEventResponder* responder);
    void remove(IEventResponder* responder);
    // The responder of a name (with or without the tag in front), or a proxy responder
    // for a proxy name, or null.
    IEventResponder* find(const ByteString& name);
    IEventResponder* find(const WideString& name);
    // Subscribes the responder named in descriptor to event; false when there is none.
    bool bind(const ByteString& descriptor, IEvent* event);

private:
    EventResponderRegistry() = default;
    std::map<ByteString, IEventResponder*> registeredResponders;
    static EventResponderRegistry* mpInstance;
};

// Makes the responder that runs a classic function for a proxy event; the built-in one
// makes a palette-object proxy. May return null.
using ProxyResponderMaker = IEventResponder* (*)(const ByteString& eventName, const ByteString& function);

class ProxyEvents {
public:
    static ProxyEvents* instance();
    // The responder of a proxy name ("proxy..." with function='F'), or null.
    IEventResponder* create(const ByteString& name);
    IEventResponder* create(const ByteString& eventName, const ByteString& function);
    static void finalize();

    // Replaces the responder maker (tests use this); null restores the built-in one.
    static void setResponderMaker(ProxyResponderMaker maker);
    // The text between "function='" and the next single quote, spaces trimmed; empty
    // when there is none.
    static ByteString getFunction(const ByteString& descriptor);

private:
    ProxyEvents() = default;
    ~ProxyEvents();
    std::set<IEventResponder*> proxyResponders;
    static ProxyEvents* mpInstance;
};

}  // namespace Vimbo::Tessary::DataBinding
