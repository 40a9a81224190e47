#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"
#include "binding/legacy_links.h"
#include "binding/names.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Testing::RecordingListener;

// A named source that logs its initialize and finalize calls and can run an action.
class ProbeSource : public DataSource<int> {
public:
    ProbeSource(const ByteString& name, std::vector<std::string>* log) : DataSource<int>(name, 0), log(log) {}
    void initialize() override {
        log->push_back("init " + getName());
        if (onInitialize) onInitialize();
    }
    void finalize() override {
        if (!isFinalized()) log->push_back("final " + getName());
        if (onFinalize) onFinalize();
        DataSource<int>::finalize();
    }
    std::vector<std::string>* log;
    std::function<void()> onInitialize, onFinalize;
};

class Registry : public ::testing::Test {
protected:
    void TearDown() override { Testing::ResetBinding(); }
    DataSourceRegistry* registry() { return DataSourceRegistry::instance(); }
};

TEST_F(Registry, FindIsByteExactAndTheFlagDoesNotMatter) {
    DataSource<int> hsv(DataSourceNames::kCurrentHSVMode, 1);
    DataSource<int> woodcut(DataSourceNames::kWoodCutChangeColour, 2);
    EXPECT_EQ(registry()->find(ByteString("hsv-color-mode"), false), static_cast<IDataSource*>(&hsv));
    EXPECT_EQ(registry()->find(ByteString("hsv-color-mode"), true), static_cast<IDataSource*>(&hsv));
    EXPECT_EQ(registry()->find(WideString(L"hsv-color-mode")), static_cast<IDataSource*>(&hsv));
    EXPECT_EQ(registry()->find(ByteString("kCurrentHSVMode")), nullptr);
    EXPECT_EQ(registry()->find(ByteString("woodcut-selectedcolor")), nullptr);
    EXPECT_EQ(registry()->find(ByteString("Woodcut-SelectedColor")), static_cast<IDataSource*>(&woodcut));
}

TEST_F(Registry, UnknownNamesGoToTheAutomaticThenTheProxyFactory) {
    static std::vector<ByteString> asked;
    static DataSource<int> automaticMade("", 0), proxyMade("", 0);
    DataSourceRegistry::setAutomaticFactory([](const ByteString& name) -> IDataSource* {
        asked.push_back("auto " + name);
        return name.find("automatic") != ByteString::npos ? &automaticMade : nullptr;
    });
    DataSourceRegistry::setProxyFactory([](const ByteString& name) -> IDataSource* {
        asked.push_back("proxy " + name);
        return name.rfind("proxy", 0) == 0 ? &proxyMade : nullptr;
    });
    DataSource<int> registered("proxy-automatic-registered", 0);
    EXPECT_EQ(registry()->find(ByteString("proxy-automatic-registered")), static_cast<IDataSource*>(&registered));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(registry()->find(ByteString("an automatic one")), static_cast<IDataSource*>(&automaticMade));
    EXPECT_EQ(registry()->find(ByteString("proxy thing")), static_cast<IDataSource*>(&proxyMade));
    EXPECT_EQ(registry()->find(ByteString("plain")), nullptr);
    EXPECT_EQ(asked, (std::vector<ByteString>{"auto an automatic one", "auto proxy thing", "proxy proxy thing",
                                              "auto plain", "proxy plain"}));
    DataSourceRegistry::setAutomaticFactory(nullptr);
    DataSourceRegistry::setProxyFactory(nullptr);
}

TEST_F(Registry, WaitingListenersAreAttachedOnceWhenTheSourceArrives) {
    RecordingListener first("first", nullptr), second("second", nullptr), late("late", nullptr);
    registry()->wait("awaited", &first);
    registry()->wait("awaited", &second);  // replaces the first
    {
        DataSource<int> source("awaited", 5);
        EXPECT_EQ(second.calls, 1);
        EXPECT_EQ(first.calls, 0);
        EXPECT_EQ(second.getDataSource(), static_cast<IDataSource*>(&source));
        registry()->wait("awaited", &late);  // already registered: nothing
        source = 6;
        EXPECT_EQ(second.calls, 2);
    }
    DataSource<int> again("awaited", 0);
    EXPECT_EQ(late.calls, 0);
    EXPECT_EQ(second.calls, 2);

    // A listener destroyed while it waits is never attached.
    {
        RecordingListener doomed("doomed", nullptr);
        registry()->wait("never-yet", &doomed);
    }
    DataSource<int> arrives("never-yet", 0);
    EXPECT_EQ(arrives.changeListenerCount(), 0u);
}

TEST_F(Registry, InitializeWalksInNameOrderAndAddInitialisesLaterSources) {
    // Sources made during the walk or after it are initialised by add, as they are
    // constructed: they read their stored values at once.
    auto* store = DataSourceSerializer::Instance(WideString());
    store->Write(L"c-made-during-walk", 31);
    store->Write(L"later", 32);
    std::vector<std::string> log;
    ProbeSource b("b", &log), a("a", &log);
    std::unique_ptr<DataSource<int>> made;
    a.onInitialize = [&] { made = std::make_unique<DataSource<int>>("c-made-during-walk", 0, true); };
    EXPECT_FALSE(registry()->isInitialized());
    registry()->initialize();
    EXPECT_TRUE(registry()->isInitialized());
    EXPECT_EQ(log, (std::vector<std::string>{"init a", "init b"}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getValue(), 31);
    DataSource<int> later("later", 0, true);
    EXPECT_EQ(later.getValue(), 32);
}

TEST_F(Registry, ASourceReplacedDuringAWalkIsNotReachedThroughTheSnapshot) {
    // The first source of each walk destroys a later one and registers a new source under
    // its name (initialised by add as it registers): the walk must not call the destroyed
    // one through its snapshot, nor initialise or finalize the newcomer again. The old
    // source is destroyed in place so that the newcomer cannot take its address.
    std::vector<std::string> log;
    ProbeSource a("a", &log);
    std::optional<ProbeSource> old;
    std::unique_ptr<ProbeSource> newcomer;
    auto replaceB = [&] {
        old.reset();
        newcomer = std::make_unique<ProbeSource>("b", &log);
    };
    old.emplace("b", &log);
    a.onInitialize = replaceB;
    registry()->initialize();
    EXPECT_EQ(log, (std::vector<std::string>{"init a"}));
    EXPECT_EQ(registry()->find(ByteString("b")), static_cast<IDataSource*>(newcomer.get()));

    log.clear();
    newcomer.reset();
    old.emplace("b", &log);
    a.onFinalize = replaceB;
    registry()->finalize();
    EXPECT_EQ(log, (std::vector<std::string>{"final a"}));
    newcomer.reset();
}

TEST_F(Registry, FinalizeSkipsSourcesFinalizedByAnEarlierOneAndStartsAfresh) {
    std::vector<std::string> log;
    ProbeSource a("a", &log), b("b", &log), c("c", &log);
    a.onFinalize = [&] { b.DataSource<int>::finalize(); };
    registry()->initialize();
    log.clear();
    registry()->finalize();
    EXPECT_EQ(log, (std::vector<std::string>{"final a", "final c"}));
    EXPECT_TRUE(b.isFinalized());
    EXPECT_FALSE(registry()->isInitialized());
    EXPECT_EQ(registry()->find(ByteString("a")), nullptr);
}

TEST_F(Registry, ASecondSourceUnderANameReplacesTheFirstAndEitherRemovesIt) {
    DataSource<int> first("shared-name", 1);
    {
        DataSource<int> second("shared-name", 2);
        EXPECT_EQ(registry()->find(ByteString("shared-name")), static_cast<IDataSource*>(&second));
        first.finalize();
        EXPECT_EQ(registry()->find(ByteString("shared-name")), nullptr);
    }
}

TEST_F(Registry, LegacyLinksFileMakesOneLinkerPerLinkElement) {
    const std::string framework = Testing::FreshFolder("framework");
    std::filesystem::create_directories(framework + "data-sources");
    Testing::WriteFile(framework + "data-sources/legacy.links.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<links>\n"
                       "\t<legacy-data-source-link legacy=\"paper-one\" data-source=\"paper-list\" />\n"
                       "\t<something-else />\n"
                       "\t<legacy-data-source-link legacy=\"grid\" data-source=\"grid-list\" />\n</links>");
    Testing::Host().frameworkFolder = framework;
    static std::vector<std::pair<WideString, WideString>> made;
    made.clear();
    DataSourceRegistry::setLegacyLinkerMaker([](const WideString& dataSource, const WideString& legacy) {
        made.emplace_back(dataSource, legacy);
        return std::make_shared<LegacyDataSourceLinker>();
    });
    registry()->initialize();
    EXPECT_EQ(registry()->legacyLinkerCount(), 2u);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], std::make_pair(WideString(L"paper-list"), WideString(L"paper-one")));
    EXPECT_EQ(made[1], std::make_pair(WideString(L"grid-list"), WideString(L"grid")));
    DataSourceRegistry::setLegacyLinkerMaker(nullptr);
    Testing::Host().frameworkFolder.clear();
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
