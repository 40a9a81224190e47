#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/event.h"
#include "binding/names.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

// Logs every dispatch it receives; an optional action runs inside onEvent.
class LoggingResponder : public EventResponder {
public:
    LoggingResponder(std::string tag, std::vector<std::string>* log, const ByteString& name = ByteString())
        : EventResponder(name), tag(std::move(tag)), log(log) {}
    void onEvent(const IEvent* event, const IEventSender* sender, const IEventArguments* arguments) override {
        log->push_back(tag);
        EventResponder::onEvent(event, sender, arguments);
        if (action) action();
    }
    void onClick(const IEventSender*, const IEventArguments*) override { log->push_back(tag + ":click"); }
    void onDoubleClick(const IEventSender*, const IEventArguments*) override { log->push_back(tag + ":double"); }
    void onClickAndHold(const IEventSender*, const IEventArguments*) override { log->push_back(tag + ":hold"); }
    void onDrag(const IEventSender*, const IEventArguments*) override { log->push_back(tag + ":drag"); }
    void onRightClick(const IEventSender*, const IEventArguments*) override { log->push_back(tag + ":right"); }
    void unregisterAsSubscriber(IEvent* event) override {
        log->push_back(tag + ":unsubscribed");
        EventResponder::unregisterAsSubscriber(event);
    }
    std::string tag;
    std::vector<std::string>* log;
    std::function<void()> action;
};

TEST(Event, FiresInSubscriptionOrderAndSkipsRespondersRemovedDuringTheFiring) {
    std::vector<std::string> log;
    Event event;
    LoggingResponder a("A", &log), b("B", &log), c("C", &log), d("D", &log);
    event.registerForEvent(&a);
    event.registerForEvent(&b);
    event.registerForEvent(&c);
    event.registerForEvent(&a);  // already there: no second entry
    b.action = [&] {
        event.unregisterForEvent(&c, true);
        event.registerForEvent(&d);
    };
    event.fireEvent(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C:unsubscribed"}));
    log.clear();
    b.action = nullptr;
    event.fireEvent(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "D"}));
}

TEST(Event, UnregisterTellsTheResponderOnlyWhenAsked) {
    std::vector<std::string> log;
    Event event;
    LoggingResponder a("A", &log);
    event.registerForEvent(&a);
    event.unregisterForEvent(&a, false);
    EXPECT_TRUE(a.isSubscribedTo(&event));
    event.registerForEvent(&a);
    event.unregisterForEvent(&a, true);
    EXPECT_FALSE(a.isSubscribedTo(&event));
    event.unregisterForEvent(&a, true);  // not subscribed: nothing, not even a call
    EXPECT_EQ(log, (std::vector<std::string>{"A:unsubscribed"}));
}

TEST(Event, DestroyingEitherSideDetachesTheOther) {
    std::vector<std::string> log;
    LoggingResponder a("A", &log), b("B", &log);
    {
        Event event;
        event.registerForEvent(&a);
        event.registerForEvent(&b);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A:unsubscribed", "B:unsubscribed"}));
    EXPECT_EQ(a.subscriptionCount(), 0u);

    Event one, two;
    {
        LoggingResponder shortLived("S", &log);
        one.registerForEvent(&shortLived);
        two.registerForEvent(&shortLived);
    }
    EXPECT_EQ(one.responderCount(), 0u);
    EXPECT_EQ(two.responderCount(), 0u);
    one.fireEvent(nullptr);
}

TEST(Event, ResponderMayDestroyTheEventItIsCalledBy) {
    std::vector<std::string> log;
    auto event = std::make_unique<Event>();
    LoggingResponder a("A", &log), b("B", &log);
    event->registerForEvent(&a);
    event->registerForEvent(&b);
    a.action = [&] { event.reset(); };
    event->fireEvent(nullptr);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A:unsubscribed", "B:unsubscribed"}));
}

TEST(EventResponder, DispatchesByTheEventsClass) {
    struct Case {
        std::unique_ptr<Event> event;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<EventClick>(), {"R", "R:click"}});
    cases.push_back({std::make_unique<EventDoubleClick>(), {"R", "R:double"}});
    cases.push_back({std::make_unique<EventClickAndHold>(), {"R", "R:hold"}});
    cases.push_back({std::make_unique<EventDrag>(), {"R", "R:drag"}});
    cases.push_back({std::make_unique<EventRightClick>(), {"R", "R:right"}});
    cases.push_back({std::make_unique<PropertyChangedEvent>(), {"R"}});
    cases.push_back({std::make_unique<Event>(), {"R"}});
    for (auto& c : cases) {
        std::vector<std::string> log;
        LoggingResponder r("R", &log);
        c.event->registerForEvent(&r);
        c.event->fireEvent(nullptr);
        EXPECT_EQ(log, c.expected);
        c.event->unregisterForEvent(&r, true);
    }
}

TEST(EventResponderRegistry, FindAndBindByNameWithOrWithoutTheTag) {
    using EventResponderNames::kCurrentColorClickEvent;
    std::vector<std::string> log;
    auto* registry = EventResponderRegistry::instance();
    {
        LoggingResponder named("N", &log, kCurrentColorClickEvent);
        EXPECT_EQ(registry->find(ByteString(kCurrentColorClickEvent)), &named);
        EXPECT_EQ(registry->find(ByteString(kEventResponderTag) + kCurrentColorClickEvent), &named);
        EXPECT_EQ(registry->find(WideString(L"current-color-click")), &named);

        EventClick click;
        EXPECT_TRUE(registry->bind(ByteString(kEventResponderTag) + " current-color-click ;", &click));
        EXPECT_TRUE(named.isSubscribedTo(&click));
        EventClick other;
        EXPECT_TRUE(registry->bind("current-color-click", &other));
        EXPECT_FALSE(registry->bind("no-such-responder", &other));
        EXPECT_FALSE(registry->bind(ByteString(kEventResponderTag) + "no-such-responder;", &other));
        click.fireEvent(nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"N", "N:click"}));

        // clear() unregisters the name and leaves every event.
        named.clear();
        EXPECT_EQ(registry->find(ByteString(kCurrentColorClickEvent)), nullptr);
        EXPECT_EQ(click.responderCount(), 0u);
        EXPECT_EQ(other.responderCount(), 0u);
    }
    // A replaced responder's destruction removes the entry whichever it holds.
    {
        LoggingResponder first("1", &log, "dup-name");
        auto second = std::make_unique<LoggingResponder>("2", &log, "dup-name");
        EXPECT_EQ(registry->find(ByteString("dup-name")), second.get());
        second.reset();
        EXPECT_EQ(registry->find(ByteString("dup-name")), nullptr);
    }
}

TEST(ProxyEvents, ProxyNamesMakeOneResponderPerFunction) {
    static std::vector<ByteString> made;
    ProxyEvents::setResponderMaker([](const ByteString& eventName, const ByteString& function) -> IEventResponder* {
        made.push_back(function);
        return new EventResponder(eventName);
    });
    auto* registry = EventResponderRegistry::instance();
    IEventResponder* first = registry->find(ByteString("proxy-button function='SwapColors' type='event'"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "event-proxy-SwapColors");
    EXPECT_EQ(registry->find(ByteString("proxy-other function='SwapColors'")), first);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(registry->find(ByteString("proxy-button without a function")), nullptr);
    EXPECT_EQ(registry->find(ByteString("proxy function='unterminated")), nullptr);
    EXPECT_EQ(registry->find(ByteString("not-a-proxy function='X'")), nullptr);

    ProxyEvents::finalize();
    EXPECT_EQ(registry->find(ByteString("event-proxy-SwapColors")), nullptr);
    // Null restores the built-in maker: a palette-object proxy under the event name.
    ProxyEvents::setResponderMaker(nullptr);
    IEventResponder* builtIn = registry->find(ByteString("proxy-button function='SwapColors'"));
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->getName(), "event-proxy-SwapColors");
    EXPECT_EQ(made.size(), 1u);
    ProxyEvents::finalize();
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
