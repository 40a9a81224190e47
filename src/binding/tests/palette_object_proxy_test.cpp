#include <gtest/gtest.h>

#include "binding/event.h"
#include "binding/palette_object_proxy.h"
#include "classic_fake.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Testing::FakeClassicControls;
using Testing::RecordingListener;
using P = _PaletteObjectProxy;

class PaletteProxy : public ::testing::Test {
protected:
    void SetUp() override { SetClassicControls(&classic); }
    void TearDown() override {
        SetClassicControls(nullptr);
        Testing::ResetBinding();
    }
    FakeClassicControls classic;
};

TEST_F(PaletteProxy, ReadsTheBoundSourceOnlyThroughItsOwnValueType) {
    DataSource<short> shortSource("", 7);
    DataSource<int> fixedSource("", 0x18000);
    DataSource<bool> boolSource("", true);
    DataSource<TKVStringUTF8> textSource("", TKVStringUTF8("Pencil"));
    struct Row {
        IDataSource* source;
        bool fixed, shortOne, boolean, text;
        int fixedValue;
        short shortValue;
        bool boolValue;
        const char* textValue;
    };
    const Row rows[] = {
        {&shortSource, false, true, false, false, 0, 7, false, "unchanged"},
        {&fixedSource, true, false, false, false, 0x18000, 0, false, "unchanged"},
        {&boolSource, false, false, true, false, 0, 0, true, "unchanged"},
        {&textSource, false, false, false, true, 0, 0, false, "Pencil"},
        {nullptr, false, false, false, false, 0, 0, false, "unchanged"},
    };
    int n = 0;
    for (const Row& r : rows) {
        // The proxy type does not matter to the Has and Get operations.
        P proxy(r.source, P::ProxyShort, "");
        SCOPED_TRACE(n++);
        EXPECT_EQ(proxy.GetType(), 0);
        EXPECT_EQ(proxy.HasFixed(), r.fixed);
        EXPECT_EQ(proxy.HasShort(), r.shortOne);
        EXPECT_EQ(proxy.HasBool(), r.boolean);
        EXPECT_EQ(proxy.HasString(), r.text);
        EXPECT_EQ(proxy.GetFixed(), r.fixedValue);
        EXPECT_EQ(proxy.GetShort(), r.shortValue);
        EXPECT_EQ(proxy.GetBool(), r.boolValue);
        TKVStringUTF8 text("unchanged");
        proxy.GetString(text);
        EXPECT_EQ(static_cast<std::string>(text), r.textValue);
        EXPECT_EQ(proxy.getDataSource(), r.source);
    }
}

TEST_F(PaletteProxy, BoolAndEnablePushesReachOnlyTheirOwnKindOfProxy) {
    DataSource<bool> enableSource("", true), boolSource("", false);
    P enableProxy(&enableSource, P::ProxyEnable, ""), boolProxy(&boolSource, P::ProxyBool, "");
    enableProxy.SetBool(false, true);
    EXPECT_TRUE(enableSource.getValue());
    enableProxy.Enable(false, true);
    EXPECT_FALSE(enableSource.getValue());
    boolProxy.Enable(true, false);
    EXPECT_FALSE(boolSource.getValue());
    boolProxy.SetBool(true, false);
    EXPECT_TRUE(boolSource.getValue());

    // The other setters follow the source's type whatever the proxy type.
    DataSource<short> shortSource("", 1);
    DataSource<int> fixedSource("", 1);
    DataSource<unsigned int> pixelSource("", 1);
    DataSource<TKVStringUTF8> textSource("", TKVStringUTF8());
    P onShort(&shortSource, P::ProxyFixed, ""), onFixed(&fixedSource, P::ProxyShort, ""),
        onPixel(&pixelSource, P::ProxyEvent, ""), onText(&textSource, P::ProxyBool, "");
    for (P* p : {&onShort, &onFixed, &onPixel, &onText}) {
        p->SetShort(5, false);
        p->SetFixed(0x20000, false);
        p->SetPixel(0xFF00FF00u, false);
        p->SetString(TKVStringUTF8("Airbrush"), false);
    }
    EXPECT_EQ(shortSource.getValue(), 5);
    EXPECT_EQ(fixedSource.getValue(), 0x20000);
    EXPECT_EQ(pixelSource.getValue(), 0xFF00FF00u);
    EXPECT_EQ(static_cast<std::string>(textSource.getValue()), "Airbrush");
}

TEST_F(PaletteProxy, AChangedValueRunsTheFunctionOnceWithTheProxyAndTheModifiers) {
    DataSource<short> source("", 7);
    RecordingListener widget("widget", nullptr);
    P proxy(&source, P::ProxyShort, "");
    proxy.setFunction("Set Grad Type");
    source.registerForChangeNotifications(&widget, false);
    source.registerForChangeNotifications(&proxy, false);
    classic.modifiers = 0x12345;
    short seen = -1;
    classic.action = [&](const FakeClassicControls::Dispatch& d) { seen = d.object->GetShort(); };

    proxy.SetShort(7, false);  // the current value: nobody is told
    EXPECT_EQ(widget.calls, 0);
    EXPECT_TRUE(classic.dispatched.empty());
    proxy.SetShort(3, false);
    EXPECT_EQ(widget.calls, 1);
    ASSERT_EQ(classic.dispatched.size(), 1u);
    EXPECT_EQ(classic.dispatched[0].function, "Set Grad Type");
    EXPECT_EQ(classic.dispatched[0].object, static_cast<IPaletteObject*>(&proxy));
    EXPECT_EQ(classic.dispatched[0].value, 0);
    EXPECT_EQ(classic.dispatched[0].modifiers, 0x2345);
    EXPECT_EQ(seen, 3);  // the classic action reads the new value back

    // A modifier state with bit 15 set arrives as a negative short.
    classic.modifiers = 0x8001;
    proxy.onClick(nullptr, nullptr);
    EXPECT_EQ(classic.dispatched.back().modifiers, static_cast<short>(0x8001));
}

TEST_F(PaletteProxy, UpdateNotifiesEveryListenerOnlyWhenAskedToRedraw) {
    DataSource<short> source("", 1);
    RecordingListener a("a", nullptr), b("b", nullptr);
    P proxy(&source, P::ProxyShort, "");
    source.registerForChangeNotifications(&a, false);
    source.registerForChangeNotifications(&b, false);
    proxy.Update(false);
    EXPECT_EQ(a.calls + b.calls, 0);
    proxy.Update(true);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    P eventProxy(nullptr, P::ProxyEvent, "");
    eventProxy.Update(true);  // no source: nothing
}

TEST_F(PaletteProxy, DoubleClickRunsTheToolActionOfAShortOrTextSourceElseTheFunction) {
    DataSource<short> tool("", 4);
    DataSource<TKVStringUTF8> toolName("", TKVStringUTF8("Cloner"));
    DataSource<bool> other("", false);
    P byNumber(&tool, P::ProxyShort, ""), byName(&toolName, P::ProxyString, ""), neither(&other, P::ProxyBool, ""),
        event(nullptr, P::ProxyEvent, "");
    for (P* p : {&byNumber, &byName, &neither, &event}) {
        p->setFunction("Tool Action");
        p->onDoubleClick(nullptr, nullptr);
    }
    EXPECT_EQ(classic.doubleClicks, (std::vector<std::string>{"tool 4", "tool Cloner"}));
    ASSERT_EQ(classic.dispatched.size(), 2u);
    EXPECT_EQ(classic.dispatched[0].object, static_cast<IPaletteObject*>(&neither));
    EXPECT_EQ(classic.dispatched[1].object, static_cast<IPaletteObject*>(&event));
}

TEST_F(PaletteProxy, FunctionNamesKeepAtMost255CharactersUpToTheFirstNul) {
    P proxy(nullptr, P::ProxyEvent, "");
    const struct {
        std::string name;
        std::size_t kept;
    } cases[] = {{std::string(300, 'f'), 255}, {std::string(255, 'g'), 255}, {"", 0},
                 {std::string("Swap\0Colors", 11), 4}};
    for (const auto& c : cases) {
        proxy.setFunction(c.name);
        EXPECT_EQ(proxy.getFunction()[0], c.kept);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(proxy.getFunction() + 1), c.kept), c.name.substr(0, c.kept));
    }
}

TEST_F(PaletteProxy, ARegisteredProxyLeavesItsCategoryWhenDestroyed) {
    DataSource<short> source("", 0);
    auto registered = std::make_unique<P>(&source, P::ProxyShort, "");
    registered->registerFrameworkObject(12);
    EXPECT_EQ(registered->getCategory(), 12);
    EXPECT_EQ(classic.registeredIn(12, registered.get()), 1u);
    classic.pushShort(12, 9);
    EXPECT_EQ(source.getValue(), 9);
    const IPaletteObject* gone = registered.get();
    registered.reset();
    EXPECT_EQ(classic.registeredIn(12, gone), 0u);

    const int before = classic.tableCalls;
    { P neverRegistered(&source, P::ProxyShort, ""); }
    EXPECT_EQ(classic.tableCalls, before);

    // Registered again under another category, it leaves the first one: no category
    // keeps a pointer to a destroyed proxy.
    auto moved = std::make_unique<P>(&source, P::ProxyShort, "");
    moved->registerFrameworkObject(12);
    moved->registerFrameworkObject(40);
    EXPECT_EQ(classic.registeredIn(12, moved.get()), 0u);
    EXPECT_EQ(classic.registeredIn(40, moved.get()), 1u);
    moved->registerFrameworkObject(40);
    EXPECT_EQ(classic.registeredIn(40, moved.get()), 1u);
    const IPaletteObject* movedAway = moved.get();
    moved.reset();
    EXPECT_EQ(classic.registeredIn(40, movedAway), 0u);
    classic.pushShort(12, 1);
    classic.pushShort(40, 1);
}

TEST_F(PaletteProxy, ADestroyedProxyLeavesTheSourceItListensTo) {
    DataSource<short> source("", 0);
    {
        P proxy(&source, P::ProxyShort, "");
        source.registerForChangeNotifications(&proxy, false);
        EXPECT_EQ(source.changeListenerCount(), 1u);
    }
    EXPECT_EQ(source.changeListenerCount(), 0u);
    source.setValue(2, nullptr);  // nothing left to call
}

TEST_F(PaletteProxy, ProxyEventNamesMakeAClickableProxyThatRunsTheFunction) {
    auto* registry = EventResponderRegistry::instance();
    IEventResponder* responder = registry->find(ByteString("proxy: function=' Swap Colors ';"));
    auto* proxy = dynamic_cast<P*>(responder);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->getName(), "event-proxy-Swap Colors");
    EXPECT_EQ(proxy->getProxyType(), P::ProxyEvent);
    EXPECT_EQ(proxy->getDataSource(), nullptr);
    EventClick click;
    ASSERT_TRUE(registry->bind("event-responder:event-proxy-Swap Colors;", &click));
    click.fireEvent(nullptr);
    ASSERT_EQ(classic.dispatched.size(), 1u);
    EXPECT_EQ(classic.dispatched[0].function, "Swap Colors");
    EXPECT_EQ(classic.dispatched[0].object, static_cast<IPaletteObject*>(proxy));
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
