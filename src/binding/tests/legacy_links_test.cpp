#include <gtest/gtest.h>

#include <filesystem>

#include "binding/data_source_registry.h"
#include "binding/legacy_links.h"
#include "binding/list_data_source.h"
#include "classic_fake.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

class LegacyLinks : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i) list.addBack(i * 10, L"item " + std::to_wstring(i));
        list.setSelectedIndex(1);
    }
    void TearDown() override {
        Testing::ResetBinding();
        Testing::Host().frameworkFolder.clear();
        SetClassicControls(nullptr);
    }
    DataSource<short> legacy{"legacy-paper", 3};
    ListDataSource<int> list{"paper-list", 0};
};

TEST_F(LegacyLinks, TheListSelectsTheLegacyValueAsIndexAndClearsOutOfRange) {
    auto linker = createLegacyLinker(L"paper-list", L"legacy-paper");
    ASSERT_NE(linker, nullptr);
    EXPECT_TRUE(linker->isBound());
    EXPECT_EQ(linker->getDataSourceName(), L"paper-list");
    EXPECT_EQ(list.getSelectedIndex(), 1u);  // linking alone changes nothing
    const std::pair<short, ListIndex> cases[] = {{2, 2}, {-1, kNoListIndex}, {4, 4}, {7, kNoListIndex},
                                                 {0, 0}, {5, kNoListIndex},  {-32768, kNoListIndex}};
    for (const auto& [value, selected] : cases) {
        legacy.setValue(value, nullptr);
        EXPECT_EQ(list.getSelectedIndex(), selected) << value;
    }
    // One way only.
    legacy.setValue(2, nullptr);
    list.setSelectedIndex(4);
    EXPECT_EQ(legacy.getValue(), 2);
}

TEST_F(LegacyLinks, UnresolvedOrMistypedEndsMakeALinkerThatDoesNothing) {
    auto noLegacy = createLegacyLinker(L"paper-list", L"");
    EXPECT_FALSE(noLegacy->isBound());
    auto unknown = createLegacyLinker(L"paper-list", L"no-such-legacy");
    EXPECT_FALSE(unknown->isBound());

    auto noList = createLegacyLinker(L"", L"legacy-paper");
    DataSource<int> notAList("not-a-list", 0);
    auto wrongList = createLegacyLinker(L"not-a-list", L"legacy-paper");
    DataSource<int> intLegacy("int-legacy", 0);
    auto wrongLegacy = createLegacyLinker(L"paper-list", L"int-legacy");
    EXPECT_TRUE(wrongLegacy->isBound());
    legacy.setValue(4, nullptr);
    intLegacy.setValue(3, nullptr);
    EXPECT_EQ(list.getSelectedIndex(), 1u);
    EXPECT_EQ(notAList.getValue(), 0);
    noList->onLegacyChanged(nullptr);  // a null source is ignored
}

TEST_F(LegacyLinks, TheListIsLookedUpAtEveryChangeAndResetReleasesTheBinding) {
    auto linker = createLegacyLinker(L"late-list", L"legacy-paper");
    legacy.setValue(1, nullptr);  // no list yet: ignored
    {
        ListDataSource<int> late("late-list", 0);
        late.addBack(1, L"one");
        late.addBack(2, L"two");
        legacy.setValue(0, nullptr);
        EXPECT_EQ(late.getSelectedIndex(), 0u);
    }
    legacy.setValue(1, nullptr);  // gone again: ignored
    EXPECT_EQ(legacy.changeListenerCount(), 1u);
    linker->reset();
    EXPECT_FALSE(linker->isBound());
    EXPECT_EQ(linker->getLegacyName(), L"");
    EXPECT_EQ(legacy.changeListenerCount(), 0u);
    linker.reset();
    auto destroyed = createLegacyLinker(L"paper-list", L"legacy-paper");
    destroyed.reset();
    EXPECT_EQ(legacy.changeListenerCount(), 0u);
}

TEST_F(LegacyLinks, TheRegistryMakesLinkersFromTheFileAndReleasesThemAtFinalize) {
    const std::string framework = Testing::FreshFolder("legacy-framework");
    std::filesystem::create_directories(framework + "data-sources");
    Testing::WriteFile(framework + "data-sources/legacy.links.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<links>\n"
                       "  <legacy-data-source-link legacy=\"legacy-paper\" data-source=\"paper-list\" />\n"
                       "  <legacy-data-source-link data-source=\"paper-list\" />\n"
                       "  <legacy-data-source-link legacy=\"legacy-paper\" other=\"x\" />\n"
                       "  <group><legacy-data-source-link legacy=\"legacy-paper\" data-source=\"x\" /></group>\n"
                       "</links>");
    Testing::Host().frameworkFolder = framework;
    DataSourceRegistry::instance()->initialize();
    EXPECT_EQ(DataSourceRegistry::instance()->legacyLinkerCount(), 3u);
    // The second link has no legacy source; the third listens but has no list to move.
    EXPECT_EQ(legacy.changeListenerCount(), 2u);
    legacy.setValue(4, nullptr);
    EXPECT_EQ(list.getSelectedIndex(), 4u);
    legacy.setValue(-1, nullptr);
    EXPECT_EQ(list.getSelectedIndex(), kNoListIndex);
    legacy.setValue(4, nullptr);
    Testing::ResetBinding();
    EXPECT_EQ(legacy.changeListenerCount(), 0u);
    legacy.setValue(2, nullptr);
    EXPECT_EQ(list.getSelectedIndex(), 4u);
}

TEST_F(LegacyLinks, ALegacyNameMayBeAProxySpecification) {
    Testing::FakeClassicControls classic;
    SetClassicControls(&classic);
    auto linker = createLegacyLinker(L"paper-list", L"proxy<short>: update-category='Grad Type';");
    ASSERT_TRUE(linker->isBound());
    classic.pushShort(12, 3);
    EXPECT_EQ(list.getSelectedIndex(), 3u);
    linker.reset();  // the proxy source's last listener: it goes
    EXPECT_EQ(DataSourceRegistry::instance()->find(ByteString("ds-proxy-Grad Type-")), nullptr);
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
