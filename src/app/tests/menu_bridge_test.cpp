#include "app/menu_bridge.h"

#include <gtest/gtest.h>

#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"

using namespace Vimbo::Tessary::DataBinding;

namespace {

class MenuBridge : public ::testing::Test {
protected:
    void SetUp() override {
        recent.addBack(short(1), L"Sky.rif");
        recent.addBack(short(2), L"Sea.rif", false);
        recent.addBack(short(3), L"Field.rif");
        recent.setSelectedIndex(2);
        MenuHandleDatasource::bridge("Test-Recent-List", "MenuFile|Recent", "MenuFile|OpenRecent");
        MenuHandleDatasource::bridge("Test-Toggles-List", "MenuWindow|Custom_Palette", "MenuWindow|ToggleCustomPalette");
        MenuHandleDatasource::setType("Test-Toggles-List", MenuHandleDatasource::kBuildToggle);
        MenuHandleDatasource::bridge("Test-Fixed-List", "MenuEffects|Effects", "");
        MenuHandleDatasource::setType("Test-Fixed-List", MenuHandleDatasource::kBuildFixed);
        toggles.addBack(short(1), L"Palette A");
        fixed.addBack(short(1), L"Effect");
    }
    void TearDown() override {
        for (const char* name : {"Test-Recent-List", "Test-Toggles-List", "Test-Fixed-List"}) MenuHandleDatasource::clear(name);
    }
    ListDataSource<short> recent{ByteString("Test-Recent-List"), short(0)};
    ListDataSource<short> toggles{ByteString("Test-Toggles-List"), short(0)};
    ListDataSource<short> fixed{ByteString("Test-Fixed-List"), short(0)};
};

}  // namespace

TEST_F(MenuBridge, PicksSelectOrToggleByTheirPosition) {
    EXPECT_EQ(recent.getItemCommand(), "MenuFile|OpenRecent");
    MenuHandleDatasource::onCommand("Test-Recent-List", 1);
    EXPECT_EQ(recent.getSelectedIndex(), 0u);
    MenuHandleDatasource::onCommand("Test-Recent-List", 0);  // before the first entry: nothing
    EXPECT_EQ(recent.getSelectedIndex(), 0u);
    MenuHandleDatasource::onCommand("Test-Toggles-List", 1);
    EXPECT_FALSE(toggles.getIsEnabledAtIndex(0));
    EXPECT_EQ(toggles.getSelectedIndex(), kNoListIndex);
    MenuHandleDatasource::onCommand("No-Such-List", 1);
    EXPECT_EQ(MenuHandleDatasource::offset("Test-Recent-List"), 0);
}

TEST_F(MenuBridge, TearOffBacksUpEmptiesAndRestores) {
    MenuHandleDatasource::tearoff(true);
    const std::wstring sep(1, toke_separator);
    EXPECT_EQ(MenuHandleDatasource::backupOf("Test-Recent-List"),
              L"Sky.rif" + sep + L"true" + sep + L"Sea.rif" + sep + L"false" + sep + L"Field.rif" + sep + L"true" + sep + L"2");
    EXPECT_EQ(recent.count(), 0u);
    EXPECT_EQ(fixed.count(), 1u) << "fixed lists stay";
    EXPECT_TRUE(MenuHandleDatasource::backupOf("Test-Fixed-List").empty());
    // A second tear-off leaves the backup as it is.
    MenuHandleDatasource::tearoff(true);
    EXPECT_EQ(MenuHandleDatasource::backupOf("Test-Recent-List").substr(0, 7), L"Sky.rif");
    MenuHandleDatasource::tearoff(false);
    ASSERT_EQ(recent.count(), 3u);
    EXPECT_EQ(recent.getValueAtIndex(1), L"Sea.rif");
    EXPECT_FALSE(recent.getIsEnabledAtIndex(1));
    EXPECT_TRUE(recent.getIsEnabledAtIndex(2));
    EXPECT_EQ(recent.getSelectedIndex(), 2u);
    EXPECT_TRUE(MenuHandleDatasource::backupOf("Test-Recent-List").empty());
    // An empty list with no selection comes back empty and without a selection.
    recent.clear();
    recent.setSelectedIndex(kNoListIndex);
    MenuHandleDatasource::tearoff(true);
    EXPECT_EQ(MenuHandleDatasource::backupOf("Test-Recent-List"), L"18446744073709551615");
    MenuHandleDatasource::tearoff(false);
    EXPECT_EQ(recent.count(), 0u);
    EXPECT_EQ(recent.getSelectedIndex(), kNoListIndex);
}
