#include <gtest/gtest.h>

#include <memory>

#include "binding/reflect.h"
#include "binding/shared_data_sources.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

struct Dialog {
    int changes = 0;
    const IDataSource* lastSource = nullptr;
    std::vector<int> values;
    int handled = 0;
    std::vector<IEvent*> unsubscribedFrom;

    void onChange(const IDataSource* source) {
        ++changes;
        lastSource = source;
    }
    std::vector<std::string>* order = nullptr;
    void onValue(const int& value) {
        values.push_back(value);
        if (order) order->push_back("dialog");
    }
    void onEvent(const IEventSender*, const IEventArguments*) { ++handled; }
    void onUnsubscribed(IEvent* event) { unsubscribedFrom.push_back(event); }
};

class Reflect : public ::testing::Test {
protected:
    void TearDown() override { Testing::ResetBinding(); }
};

TEST_F(Reflect, BindingSetsCallTheOwnerUntilTheyAreDestroyed) {
    Dialog dialog;
    DataSource<int> source("reflect-source", 0);
    auto bindings = std::make_unique<VirtualReflectManyBindings>();
    EXPECT_TRUE(bindings->bind(&source, &dialog, &Dialog::onChange, true));
    EXPECT_EQ(dialog.changes, 1);  // notifyNow: before bind returns
    EXPECT_TRUE(bindings->bind<Dialog>("reflect-source", &dialog, &Dialog::onChange, false));
    EXPECT_EQ(dialog.changes, 1);
    EXPECT_FALSE(bindings->bind<Dialog>("reflect-missing", &dialog, &Dialog::onChange, true));
    EXPECT_EQ(bindings->bindingCount(), 2u);
    source = 5;
    EXPECT_EQ(dialog.changes, 3);  // bound twice: told twice
    EXPECT_EQ(dialog.lastSource, static_cast<const IDataSource*>(&source));
    bindings.reset();
    source = 6;
    EXPECT_EQ(dialog.changes, 3);
    EXPECT_EQ(source.changeListenerCount(), 0u);

    VirtualReflectFixedSource fixed(nullptr);
    EXPECT_FALSE(fixed.bind(&dialog, &Dialog::onChange, true));
    EXPECT_EQ(fixed.bindingCount(), 0u);
}

TEST_F(Reflect, BindingOutlivingItsSourceIsDetached) {
    Dialog dialog;
    auto source = std::make_unique<TypedDataSource<int>>(0);
    VirtualReflectFixedSource fixed(source.get());
    EXPECT_TRUE(fixed.bind(&dialog, &Dialog::onChange, false));
    source.reset();  // the binding set is destroyed after it: must not touch the source
}

TEST_F(Reflect, PropertyTellsItsOwnerOfChangesButNotOfItsStartingValue) {
    Dialog dialog;
    DataSourceRegistry::instance()->initialize();
    Property<int, Dialog> property("reflect-property", dialog, 4, &Dialog::onValue);
    EXPECT_TRUE(dialog.values.empty());
    property = 4;
    property = 9;
    property.reset();
    EXPECT_EQ(dialog.values, (std::vector<int>{9, 4}));
    // The dialog is told before a widget that registered later.
    std::vector<std::string> order;
    struct Widget : IDataListener {
        std::vector<std::string>* order;
        void onSourceChanged(const IDataSource*) override { order->push_back("widget"); }
    } widget;
    widget.order = &order;
    dialog.order = &order;
    property.registerForChangeNotifications(&widget, false);
    property = 1;
    EXPECT_EQ(dialog.values.back(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"dialog", "widget"}));
}

TEST_F(Reflect, EventHandlerForwardsEveryEventAndReportsTheFirstUnsubscription) {
    Dialog dialog;
    EventClick click;
    PropertyChangedEvent changed;
    {
        EventHandler<Dialog> handler("reflect-handler", &dialog, &Dialog::onEvent, &Dialog::onUnsubscribed);
        EXPECT_EQ(EventResponderRegistry::instance()->find(ByteString("reflect-handler")), &handler);
        click.registerForEvent(&handler);
        changed.registerForEvent(&handler);
        click.fireEvent(nullptr);
        changed.fireEvent(nullptr);
        EXPECT_EQ(dialog.handled, 2);
        changed.unregisterForEvent(&handler, true);
        changed.registerForEvent(&handler);
        changed.unregisterForEvent(&handler, true);
        EXPECT_EQ(dialog.unsubscribedFrom, (std::vector<IEvent*>{&changed}));
    }
    EXPECT_EQ(EventResponderRegistry::instance()->find(ByteString("reflect-handler")), nullptr);
    EXPECT_EQ(click.responderCount(), 0u);
    click.fireEvent(nullptr);
    EXPECT_EQ(dialog.handled, 2);

    EventHandler<Dialog> ownerless(nullptr, &Dialog::onEvent);
    click.registerForEvent(&ownerless);
    click.fireEvent(nullptr);
    EXPECT_EQ(dialog.handled, 2);
}

// A file-scope follower, as program variables use them. Anonymous, so the other tests'
// registry shutdowns do not finalize it.
DataSource<int> sFollowedLevel("", 3);
int gFollowedCopy = -1;
TESSARY_FOLLOW_DATA_SOURCE(42, sFollowedLevel) { gFollowedCopy = sFollowedLevel.getValue() * 10; }

TEST(FollowDataSource, RunsDuringStaticConstructionAndAfterEveryChange) {
    EXPECT_EQ(gFollowedCopy, 30);
    sFollowedLevel = 5;
    EXPECT_EQ(gFollowedCopy, 50);
}

TEST_F(Reflect, SharedSourcesLiveWhileHeldAndCheckTheirType) {
    auto* shared = SharedDataSources::instance();
    auto a = shared->create_internal<int>("reflect-shared", 1, false);
    auto b = shared->create_internal<int>("reflect-shared", 2, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->getValue(), 1);
    *a = 7;
    EXPECT_EQ(b->getValue(), 7);
    EXPECT_EQ(shared->create_internal<bool>("reflect-shared", true, false), nullptr);
    EXPECT_NE(DataSourceRegistry::instance()->find(ByteString("reflect-shared")), nullptr);
    a.reset();
    b.reset();
    EXPECT_EQ(DataSourceRegistry::instance()->find(ByteString("reflect-shared")), nullptr);
    auto c = shared->create_internal<int>("reflect-shared", 2, false);
    EXPECT_EQ(c->getValue(), 2);
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
