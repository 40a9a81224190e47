#include "binding/event.h"

#include <algorithm>

#include "binding/palette_object_proxy.h"
#include "binding/tokenizer.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::DataBinding {

// ---- EventResponder ----

EventResponder::EventResponder(const ByteString& responderName) {
    if (responderName.empty()) return;
    name = responderName;
    EventResponderRegistry::instance()->add(this);
}

EventResponder::~EventResponder() { clear(); }

void EventResponder::onEvent(const IEvent* event, const IEventSender* sender, const IEventArguments* arguments) {
    if (!event) return;
    if (dynamic_cast<const EventClick*>(event))
        onClick(sender, arguments);
    else if (dynamic_cast<const EventDoubleClick*>(event))
        onDoubleClick(sender, arguments);
    else if (dynamic_cast<const EventClickAndHold*>(event))
        onClickAndHold(sender, arguments);
    else if (dynamic_cast<const EventDrag*>(event))
        onDrag(sender, arguments);
    else if (dynamic_cast<const EventRightClick*>(event))
        onRightClick(sender, arguments);
}

void EventResponder::registerAsSubscriber(IEvent* event) { subscriptions.insert(event); }

void EventResponder::unregisterAsSubscriber(IEvent* event) { subscriptions.erase(event); }

void EventResponder::clear() {
    if (!name.empty()) {
        EventResponderRegistry::instance()->remove(this);
        name.clear();
    }
    std::set<IEvent*> events;
    events.swap(subscriptions);
    for (IEvent* e : events) e->unregisterForEvent(this, false);
}

// ---- EventResponderRegistry ----

EventResponderRegistry* EventResponderRegistry::mpInstance = nullptr;

EventResponderRegistry* EventResponderRegistry::instance() {
    if (!mpInstance) mpInstance = new EventResponderRegistry();
    return mpInstance;
}

void EventResponderRegistry::add(IEventResponder* responder) {
    if (!responder) return;
    const ByteString& n = responder->getName();
    if (!n.empty()) registeredResponders[n] = responder;
}

void EventResponderRegistry::remove(IEventResponder* responder) {
    if (!responder) return;
    const ByteString n = responder->getName();
    if (!n.empty()) registeredResponders.erase(n);
}

IEventResponder* EventResponderRegistry::find(const ByteString& name) {
    ByteString key = name;
    // The tag is expected at the start of the text.
    if (key.find(kEventResponderTag) != ByteString::npos) key.erase(0, sizeof(kEventResponderTag) - 1);
    auto it = registeredResponders.find(key);
    if (it != registeredResponders.end()) return it->second;
    return ProxyEvents::instance()->create(key);
}

IEventResponder* EventResponderRegistry::find(const WideString& name) { return find(w_to_mb(name)); }

using Utility::String::Tokenizer;

bool EventResponderRegistry::bind(const ByteString& descriptor, IEvent* event) {
    ByteString name;
    if (!Tokenizer<char>::getToken(descriptor, kEventResponderTag, ';', name)) name = descriptor;
    IEventResponder* responder = find(name);
    if (!responder || !event) return false;
    event->registerForEvent(responder);
    return true;
}

// ---- ProxyEvents ----

ProxyEvents* ProxyEvents::mpInstance = nullptr;

namespace {
ProxyResponderMaker gProxyResponderMaker = &MakeEventProxyResponder;
}

ProxyEvents* ProxyEvents::instance() {
    if (!mpInstance) mpInstance = new ProxyEvents();
    return mpInstance;
}

void ProxyEvents::setResponderMaker(ProxyResponderMaker maker) {
    gProxyResponderMaker = maker ? maker : &MakeEventProxyResponder;
}

ByteString ProxyEvents::getFunction(const ByteString& descriptor) {
    // The same token rules as the proxy data sources' names.
    ByteString function;
    Tokenizer<char>::getToken(descriptor, "function='", '\'', function);
    return function;
}

IEventResponder* ProxyEvents::create(const ByteString& name) {
    if (name.rfind("proxy", 0) != 0) return nullptr;
    const ByteString function = getFunction(name);
    if (function.empty()) return nullptr;
    const ByteString eventName = "event-proxy-" + function;
    if (IEventResponder* existing = EventResponderRegistry::instance()->find(eventName)) return existing;
    return create(eventName, function);
}

IEventResponder* ProxyEvents::create(const ByteString& eventName, const ByteString& function) {
    if (!gProxyResponderMaker) return nullptr;
    IEventResponder* responder = gProxyResponderMaker(eventName, function);
    if (responder) proxyResponders.insert(responder);
    return responder;
}

ProxyEvents::~ProxyEvents() {
    std::set<IEventResponder*> owned;
    owned.swap(proxyResponders);
    for (IEventResponder* r : owned) delete r;
}

void ProxyEvents::finalize() {
    delete mpInstance;
    mpInstance = nullptr;
}

}  // namespace Vimbo::Tessary::DataBinding
