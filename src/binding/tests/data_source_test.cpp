#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Testing::RecordingListener;

// A listener that runs an action of the test when told of a change.
class ActionListener : public IDataListener {
public:
    std::function<void()> action;
    int calls = 0;
    void onSourceChanged(const IDataSource*) override {
        ++calls;
        if (action) action();
    }
};

TEST(TypedDataSource, ListenersAreToldInOrderChangeListFirstAndEqualValuesAreNoChange) {
    std::vector<std::string> log;
    TypedDataSource<int> source(1);
    RecordingListener hasChanged("h", &log), a("a", &log), b("b", &log);
    source.registerForHasChangedNotifications(&hasChanged, false);
    source.registerForChangeNotifications(&a, false);
    source.registerForChangeNotifications(&b, false);

    source = 1;  // equal: nobody is told
    EXPECT_TRUE(log.empty());
    source = 2;
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "h"}));
    EXPECT_EQ(a.last, static_cast<const IDataSource*>(&source));

    // The originator is skipped in both lists.
    log.clear();
    source.setValue(3, &a);
    source.setValue(4, &hasChanged);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "h", "a", "b"}));

    // getValueDirect changes nothing anybody hears of until notify.
    log.clear();
    source.getValueDirect() = 10;
    EXPECT_TRUE(log.empty());
    source.notify(nullptr);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(source.getValue(), 10);
}

TEST(TypedDataSource, NaNAlwaysNotifiesAndNotifyNowCallsAtOnce) {
    TypedDataSource<float> source(NAN);
    RecordingListener l("l", nullptr);
    source.registerForChangeNotifications(&l, true);
    EXPECT_EQ(l.calls, 1);
    source = NAN;
    source = NAN;
    EXPECT_EQ(l.calls, 3);
    source = 1.5f;
    source = 1.5f;
    EXPECT_EQ(l.calls, 4);
}

TEST(TypedDataSource, DuplicateRegistrationIsToldTwiceAndOneUnregisterRemovesBoth) {
    TypedDataSource<int> source(0);
    RecordingListener l("l", nullptr);
    source.registerForChangeNotifications(&l, false);
    source.registerForChangeNotifications(&l, false);
    source.registerForHasChangedNotifications(&l, false);
    source = 1;
    EXPECT_EQ(l.calls, 3);
    source.unregisterForChangeNotifications(&l);
    EXPECT_EQ(l.getDataSource(), nullptr);
    source = 2;
    EXPECT_EQ(l.calls, 3);
}

TEST(TypedDataSource, UnregisteringDuringAPassSkipsExactlyTheRemovedListeners) {
    std::vector<std::string> log;
    TypedDataSource<int> source(0);
    ActionListener first;
    RecordingListener second("second", &log), third("third", &log), late("late", &log);
    RecordingListener hasChangedVictim("hc", &log);
    source.registerForChangeNotifications(&first, false);
    source.registerForChangeNotifications(&second, false);
    source.registerForChangeNotifications(&third, false);
    source.registerForHasChangedNotifications(&hasChangedVictim, false);

    // The first listener removes itself, a later change listener and a has-changed
    // listener, and registers a new one: only the untouched one is told in this pass.
    first.action = [&] {
        source.unregisterForChangeNotifications(&first);
        source.unregisterForChangeNotifications(&second);
        source.unregisterForChangeNotifications(&hasChangedVictim);
        source.registerForChangeNotifications(&late, false);
    };
    source = 1;
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));

    log.clear();
    source = 2;
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"third", "late"}));
}

TEST(TypedDataSource, ListenerDestroyedByAnEarlierListenerIsNotCalled) {
    TypedDataSource<int> source(0);
    ActionListener killer;
    auto victim = std::make_unique<RecordingListener>("victim", nullptr);
    RecordingListener survivor("survivor", nullptr);
    source.registerForChangeNotifications(&killer, false);
    source.registerForChangeNotifications(victim.get(), false);
    source.registerForChangeNotifications(&survivor, false);
    killer.action = [&] { victim.reset(); };
    source = 1;
    EXPECT_EQ(survivor.calls, 1);
    EXPECT_EQ(source.changeListenerCount(), 2u);
}

TEST(TypedDataSource, EitherSideMayBeDestroyedFirst) {
    RecordingListener change("c", nullptr), hasChanged("h", nullptr);
    {
        TypedDataSource<int> source(0);
        source.registerForChangeNotifications(&change, false);
        source.registerForHasChangedNotifications(&hasChanged, false);
    }
    // Detached, not told; destroying them later must not touch the dead source.
    EXPECT_EQ(change.getDataSource(), nullptr);
    EXPECT_EQ(hasChanged.getDataSource(), nullptr);
    EXPECT_EQ(change.calls, 0);

    TypedDataSource<int> source(0);
    {
        RecordingListener shortLived("s", nullptr);
        source.registerForChangeNotifications(&shortLived, false);
    }
    EXPECT_EQ(source.changeListenerCount(), 0u);
    source = 5;
}

TEST(TypedDataSource, SourceDestroyedByItsOwnListenerStopsThePass) {
    auto source = std::make_unique<TypedDataSource<int>>(0);
    ActionListener destroyer;
    RecordingListener after("after", nullptr);
    source->registerForChangeNotifications(&destroyer, false);
    source->registerForChangeNotifications(&after, false);
    destroyer.action = [&] { source.reset(); };
    *source = 1;
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(after.calls, 0);
    EXPECT_EQ(after.getDataSource(), nullptr);
}

TEST(TypedDataSource, UnregisteringAListenerAttachedElsewhereKeepsItsAttachment) {
    TypedDataSource<int> one(0), two(0);
    RecordingListener l("l", nullptr);
    one.registerForChangeNotifications(&l, false);
    two.registerForChangeNotifications(&l, false);  // now attached to two
    one.unregisterForChangeNotifications(&l);
    EXPECT_EQ(l.getDataSource(), static_cast<IDataSource*>(&two));
    one = 1;
    two = 1;
    EXPECT_EQ(l.calls, 1);
}

TEST(DataSource, TextFormsAndRejectedTexts) {
    DataSource<int> number("", 7);
    WideString text;
    number.toString(text);
    EXPECT_EQ(text, L"7");
    number.fromString(L"-12");
    EXPECT_EQ(number.getValue(), -12);
    EXPECT_THROW(number.fromString(L"12x"), ZelqPref::Detail::BadConversion);
    EXPECT_EQ(number.getValue(), -12);
    EXPECT_TRUE(number.isSerializable());

    int target = 3;
    DataSource<int*> pointer("", &target);
    pointer.toString(text);
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(pointer.isSerializable());
    pointer.fromString(L"anything");
    EXPECT_EQ(pointer.getValue(), nullptr);
}

TEST(DataSource, AnonymousSourcesAreNeverRegisteredNamedOnesUntilFinalized) {
    DataSource<bool> anonymous("", true);
    {
        DataSource<bool> named("test-named-flag", false);
        EXPECT_EQ(DataSourceRegistry::instance()->find(ByteString("test-named-flag")),
                  static_cast<IDataSource*>(&named));
        RecordingListener l("l", nullptr);
        named.registerForChangeNotifications(&l, false);
        named.finalize();
        EXPECT_EQ(DataSourceRegistry::instance()->find(ByteString("test-named-flag")), nullptr);
        EXPECT_EQ(l.getDataSource(), nullptr);
        // Still holds and changes its value after finalize.
        named = true;
        EXPECT_TRUE(named.getValue());
        named.finalize();
    }
    EXPECT_EQ(DataSourceRegistry::instance()->find(ByteString("")), nullptr);
}

TEST(ResettableDataSource, ResetReturnsToTheConstructorsValue) {
    ResettableDataSource<short> source("", 4);
    RecordingListener l("l", nullptr);
    source.registerForChangeNotifications(&l, false);
    source.reset();
    EXPECT_EQ(l.calls, 0);
    source = 9;
    source.reset();
    EXPECT_EQ(source.getValue(), 4);
    EXPECT_EQ(l.calls, 2);
}

TEST(IDataListener, EnumDataSourcesPassesTheAttachedSource) {
    struct Collection : IDataSourceCollection {
        std::vector<IDataSource*> got;
        void addDataSource(IDataSource* s) override { got.push_back(s); }
    } collection;
    TypedDataSource<int> source(0);
    RecordingListener l("l", nullptr);
    l.enumDataSources(nullptr);
    source.registerForChangeNotifications(&l, false);
    l.enumDataSources(&collection);
    ASSERT_EQ(collection.got.size(), 1u);
    EXPECT_EQ(collection.got[0], static_cast<IDataSource*>(&source));
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
