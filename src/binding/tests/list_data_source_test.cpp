#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"
#include "binding/list_data_source.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

// Records the property notices of a list, and the value changes of its selection.
class Observer : public EventResponder, public IDataListener {
public:
    std::vector<std::string> log;
    void onEvent(const IEvent*, const IEventSender*, const IEventArguments* arguments) override {
        auto* changed = dynamic_cast<const PropertyChangedEventArgs*>(arguments);
        log.push_back(changed ? changed->property : "?");
    }
    void onSourceChanged(const IDataSource*) override { log.push_back("value"); }
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::ResetBinding();
        Host().folder = Testing::FreshFolder("list-prefs");
    }
    void TearDown() override {
        Testing::Host().frameworkFolder.clear();
        Testing::ResetBinding();
    }
    Testing::TestHost& Host() { return Testing::Host(); }
    // Writes a list file into a fresh framework folder.
    void writeListFile(const std::string& name, const std::string& body) {
        const std::string framework = Testing::FreshFolder("framework-lists");
        std::filesystem::create_directories(framework + "data-sources");
        Testing::WriteFile(framework + "data-sources/" + name + ".xml", body);
        Host().frameworkFolder = framework;
    }
};

TEST_F(ListTest, EmptyListSelectsNothing) {
    ListDataSource<WideString> list("", L"");
    EXPECT_FALSE(list.setSelectedIndex(0));
    EXPECT_FALSE(list.setSelectedIndex(5));
    EXPECT_EQ(list.getSelectedIndex(), kNoListIndex);
    EXPECT_EQ(list.getSelectedKey(), L"");
    EXPECT_EQ(list.getSelectedValue(), L"");
    WideString text = L"x";
    list.toString(text);
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(list.getIsEnabledAtIndex(3));
    EXPECT_FALSE(list.setIsEnabledAtIndex(0, false));
    list.remove_at(0);
}

TEST_F(ListTest, EditsNotifyListBeforeSelectionAndKeepTheSelectedItem) {
    ListDataSource<int> list("", 0);
    Observer observer;
    list.registerForPropertyChangedNotifications(&observer, &observer, false);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"value"}));  // told at once
    observer.log.clear();

    list.addBack(1, L"one");
    list.addBack(2, L"two");
    list.addBack(3, L"three");
    list.insert(3, 4, L"four");  // at count: appended
    list.insert(9, 5, L"five");  // beyond: nothing, but "list"
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(observer.log, std::vector<std::string>(5, "list"));
    observer.log.clear();

    EXPECT_TRUE(list.setSelectedKey(3));
    EXPECT_EQ(observer.log, (std::vector<std::string>{"value", "selection"}));
    observer.log.clear();
    list.addFront(0, L"zero");  // the index stays, so another item is selected now
    EXPECT_EQ(list.getSelectedKey(), 2);
    list.remove_at(0);  // before the selection: the same item stays selected
    EXPECT_EQ(list.getSelectedKey(), 2);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"list", "list", "value", "selection"}));
    observer.log.clear();
    list.remove_at(3);  // after it: nothing moves
    list.remove(2);     // the selected item
    EXPECT_EQ(list.getSelectedIndex(), kNoListIndex);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"list", "list", "value", "selection"}));
    observer.log.clear();
    list.remove(42);
    EXPECT_TRUE(observer.log.empty());

    list.setSelectedIndex(1);
    observer.log.clear();
    list.clear();
    EXPECT_EQ(observer.log, (std::vector<std::string>{"value", "selection", "list"}));
    list.unregisterForPropertyChangedNotifications(&observer, &observer);
    observer.log.clear();
    list.addBack(1, L"one");
    EXPECT_TRUE(observer.log.empty());
}

TEST_F(ListTest, DuplicateKeysActOnTheFirstAndRenameAndEnableReportChanges) {
    ListDataSource<WideString> list("", L"");
    Observer observer;
    list.registerForPropertyChangedNotifications(nullptr, &observer, false);
    list.addBack(L"k", L"first");
    list.addBack(L"k", L"second");
    list.setSelectedKey(L"k");
    EXPECT_EQ(list.getSelectedIndex(), 0u);
    observer.log.clear();
    EXPECT_FALSE(list.renameItemByKey(L"k", L"first"));
    EXPECT_FALSE(list.renameItemByKey(L"absent", L"x"));
    EXPECT_TRUE(list.renameItemByKey(L"k", L"renamed"));
    EXPECT_EQ(list.getValueAtIndex(1), L"second");
    EXPECT_FALSE(list.setIsEnabledAtIndex(1, true));
    EXPECT_TRUE(list.setIsEnabledAtIndex(1, false));
    EXPECT_FALSE(list.getIsEnabledAtIndex(1));
    EXPECT_EQ(observer.log, (std::vector<std::string>{"list", "selection", "list", "items-enabled"}));
    list.remove(L"k");
    EXPECT_EQ(list.getValueAtIndex(0), L"second");
    EXPECT_FALSE(list.getIsEnabledAtIndex(0));  // the bit went with its item
    // The framework's forms make the key from the text.
    list.addFront(L"front");
    EXPECT_EQ(list.getKeyAtIndex(0), L"front");
    EXPECT_TRUE(list.setSelectedValue(L"second"));
    EXPECT_EQ(list.getSelectedKey(), L"k");
    list.fromString(L"unknown");
    EXPECT_EQ(list.getSelectedIndex(), kNoListIndex);
}

TEST_F(ListTest, BatchesHoldPropertyNoticesButNotValueNotices) {
    ListDataSource<int> list("", 0);
    Observer observer;
    list.registerForPropertyChangedNotifications(&observer, &observer, true);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"value", "list"}));
    observer.log.clear();
    list.batchChange(true);
    list.batchChange(true);
    list.addBack(1, L"a");
    list.addBack(2, L"b");
    list.setSelectedIndex(1);
    list.batchChange(false);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"value"}));
    list.batchChange(false);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"value", "list", "selection"}));
    observer.log.clear();
    list.batchChange(false);  // a close without an open sends both again
    EXPECT_EQ(observer.log, (std::vector<std::string>{"list", "selection"}));
}

TEST_F(ListTest, CopyFromTellsNobodyAndKeepsTheEnabledBits) {
    ListDataSource<int> source("", 0), copy("", 0);
    source.addBack(1, L"a");
    source.addBack(2, L"b");
    source.addBack(3, L"c");
    source.setSelectedIndex(2);
    copy.addBack(9, L"z");
    copy.setIsEnabledAtIndex(0, false);
    Observer observer;
    copy.registerForPropertyChangedNotifications(&observer, &observer, false);
    observer.log.clear();
    copy.copyFrom(source);
    EXPECT_TRUE(observer.log.empty());
    EXPECT_EQ(copy.count(), 3u);
    EXPECT_EQ(copy.getSelectedKey(), 3);
    EXPECT_FALSE(copy.getIsEnabledAtIndex(0));
    EXPECT_TRUE(copy.getIsEnabledAtIndex(2));
    // Inserting past the end of the shorter bit sequence stays inside it.
    copy.insert(3, 4, L"d", false);
    copy.insert(1, 5, L"e", true);
    EXPECT_FALSE(copy.getIsEnabledAtIndex(4));
    EXPECT_TRUE(copy.getIsEnabledAtIndex(1));
}

TEST_F(ListTest, ListFilesLoadItemsWithTheirEnabledFlags) {
    writeListFile("grid-types",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<list>\n"
                  "\t<item key=\"10\" value=\"Ten\" />\n"
                  "\t<item key=\"20\" value=\"Twenty\" enabled=\"false\" />\n"
                  "\t<group><item key=\"99\" value=\"Nested\" /></group>\n"
                  "\t<item key=\"30\" value=\"Thirty\" enabled=\"False\" />\n"
                  "\t<item key=\"40\" enabled=\"no\" />\n"
                  "\t<item key=\"50\" value=\"Fifty\" enabled=\"0\" />\n"
                  "</list>");
    DataSourceRegistry::instance()->initialize();
    ListDataSource<int> list("grid-types", 30);
    ASSERT_EQ(list.count(), 5u);
    EXPECT_TRUE(list.isLoaded());
    EXPECT_EQ(list.getSelectedKey(), 30);
    const bool enabled[] = {true, false, true, false, false};
    for (ListIndex i = 0; i < 5; ++i) EXPECT_EQ(list.getIsEnabledAtIndex(i), enabled[i]) << i;
    EXPECT_EQ(list.getValueAtIndex(3), L"");
    WideString text;
    list.toString(text);
    EXPECT_EQ(text, L"30");

    // A list named differently from its file, created before the registry starts.
    Testing::ResetBinding();
    ListDataSource<WideString> other("other-name", "grid-types", L"20");
    EXPECT_FALSE(other.isLoaded());
    DataSourceRegistry::instance()->initialize();
    EXPECT_TRUE(other.isLoaded());
    EXPECT_EQ(other.getSelectedValue(), L"Twenty");
}

TEST_F(ListTest, BadKeysInAListFileAreReportedNotFatal) {
    writeListFile("numbers",
                  "<list><item key=\"1\" value=\"One\" /><item key=\"x\" value=\"Bad\" />"
                  "<item key=\"3\" value=\"Three\" /></list>");
    DataSourceRegistry::instance()->initialize();
    ListDataSource<int> list("numbers", 1);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.getSelectedKey(), 1);
    EXPECT_FALSE(Host().problems.empty());
    EXPECT_THROW(list.load(), ZelqPref::Detail::BadConversion);
    EXPECT_EQ(list.count(), 2u);  // items before the bad one stay
}

TEST_F(ListTest, PersistedSelectionIsWrittenAndRestoredForAListLoadedAtConstruction) {
    {
        DataSourceRegistry::instance()->initialize();
        ListDataSource<int> list("persisted-list", 0, true);
        list.addBack(1, L"a");
        list.addBack(2, L"b");
        list.setSelectedIndex(1);
        DataSourceRegistry::instance()->finalize();
    }
    DataSourceSerializer::FinalizeInstances();
    int stored = -1;
    ASSERT_TRUE(DataSourceSerializer::Instance(WideString())->Read(L"persisted-list", stored));
    EXPECT_EQ(stored, 1);

    // A list loaded at construction keeps the index restored by initialize.
    DataSourceRegistry::instance()->initialize();
    ListDataSource<int> loaded("persisted-list", 0, true);
    loaded.addBack(1, L"a");
    loaded.addBack(2, L"b");
    loaded.initialize();
    EXPECT_EQ(loaded.getSelectedIndex(), 1u);
    DataSourceSerializer::Instance(WideString())->WriteText("persisted-list", L"7");
    loaded.initialize();
    EXPECT_EQ(loaded.getSelectedIndex(), kNoListIndex);  // out of range: no selection

    struct Case {
        const wchar_t* text;
        bool throws;
        ListIndex expect;
    };
    const Case cases[] = {{L"1", false, 1},  {L"-1", false, kNoListIndex}, {L"+0", false, 0}, {L"0", false, 0},
                          {L"1-", true, 0},  {L"", true, 0},              {L"-", true, 0},  {L"x", true, 0},
                          {L"99999999999999999999999", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(w_to_utf8(c.text));
        if (c.throws)
            EXPECT_THROW(Detail::ReadStoredIndex(c.text), ZelqPref::Detail::BadConversion);
        else
            EXPECT_EQ(Detail::ReadStoredIndex(c.text), c.expect);
    }
}

TEST_F(ListTest, AReceiverMayDestroyTheListInTheMiddleOfAnOperation) {
    // Each operation sends more than one notice (or does more work after one); the first
    // receiver destroys the list, and the operation must stop without touching it again.
    struct Destroyer : EventResponder, IDataListener {
        ListDataSource<int>** list = nullptr;
        int calls = 0;
        void destroy() {
            ++calls;
            delete *list;
            *list = nullptr;
        }
        void onEvent(const IEvent*, const IEventSender*, const IEventArguments*) override { destroy(); }
        void onSourceChanged(const IDataSource*) override { destroy(); }
    };
    using Op = std::function<void(ListDataSource<int>&, Destroyer&)>;
    struct Case {
        const char* what;
        bool byValueListener;
        Op op;
    };
    const Case cases[] = {
        {"clear", false, [](auto& l, auto&) { l.clear(); }},
        {"clear, value listener", true, [](auto& l, auto&) { l.clear(); }},
        {"setSelectedIndex, value listener", true, [](auto& l, auto&) { l.setSelectedIndex(0); }},
        {"setIsEnabledAtIndex", false, [](auto& l, auto&) { l.setIsEnabledAtIndex(0, false); }},
        {"batchChange", false, [](auto& l, auto&) { l.batchChange(false); }},
        {"remove_at the selected item", false, [](auto& l, auto&) { l.remove_at(1); }},
        {"remove_at, value listener", true, [](auto& l, auto&) { l.remove_at(0); }},
        {"renameItemByKey", false, [](auto& l, auto&) { l.renameItemByKey(2, L"renamed"); }},
        {"register, told at once", false,
         [](auto& l, auto& d) { l.registerForPropertyChangedNotifications(&d, &d, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = new ListDataSource<int>("", 0);
        list->addBack(1, L"one");
        list->addBack(2, L"two");
        list->setSelectedIndex(1);
        Destroyer destroyer;
        destroyer.list = &list;
        if (c.byValueListener)
            list->registerForChangeNotifications(&destroyer, false);
        else if (std::string(c.what).rfind("register", 0) != 0)
            list->PropertyChanged().registerForEvent(&destroyer);
        c.op(*list, destroyer);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(destroyer.calls, 1);
        EXPECT_EQ(destroyer.getDataSource(), nullptr);
        EXPECT_EQ(destroyer.subscriptionCount(), 0u);
    }
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
