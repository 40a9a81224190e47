#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/memory_info.h"
#include "document_fixture.h"
#include "platform/string_table.h"

namespace {

using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using Vimbo::Tessary::DataBinding::TypedDataSource;
using Vimbo::Tessary::DataBinding::WideString;
using Vimbo::Tessary::Utility::String::Table;

class MemoryInfoTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(Table::instance()->load(TKVStringUTF8(std::string(TESSARY_TEST_DATA_DIR) + "/memory_info_strings.xml"),
                                            false, false));
    }
    void TearDown() override {
        SetDialogHost(DialogHost{});
        Table::finalize();
        DocumentTest::TearDown();
    }
};

const char* const kNames[4] = {kMemoryInfoTotalTiles, kMemoryInfoLockedTiles, kMemoryInfoFreeTiles,
                               kMemoryInfoFreeHeap};

// What the dialog saw of its four data sources while it was open.
std::string g_layout;
std::vector<WideString> g_seen;

bool read_fields(const std::string& layout) {
    g_layout = layout;
    g_seen.clear();
    for (const char* name : kNames) {
        auto* source = dynamic_cast<TypedDataSource<WideString>*>(DataSourceRegistry::instance()->find(std::string(name)));
        g_seen.push_back(source ? source->getValue() : L"<none>");
    }
    return true;
}

TEST_F(MemoryInfoTest, TextsCarryTheFigures) {
    MemoryInfoFigures f;
    f.total_tiles = 1000;
    f.locked_tiles = 12;
    f.free_tiles = -3;
    f.app_kilobytes = 225093;
    MemoryInfoTexts t = memory_info_texts(f);
    EXPECT_EQ(t.lines[0], L"Total tiles: 1000");
    EXPECT_EQ(t.lines[1], L"Locked tiles: 12");
    EXPECT_EQ(t.lines[2], L"Free tiles: -3");
    EXPECT_EQ(t.lines[3], L"Memory for the application: 225093 K");
    // A text without its placeholder is shown as it stands.
    ASSERT_TRUE(Table::instance()->load(TKVStringUTF8(std::string(TESSARY_TEST_DATA_DIR) + "/memory_info_plain.xml"),
                                        false, false));
    EXPECT_EQ(memory_info_texts(f).lines[2], L"Free tiles are not counted");
}

TEST_F(MemoryInfoTest, MemoryFigureIsTheBudgetInKilobytes) {
    Budget(1000);
    const MemoryInfoFigures f = memory_info_figures();
    EXPECT_EQ(f.app_kilobytes, 225093);  // 1,000 x 230,496 / 1,024, truncated
    const RIPInfo info = RIP_instance()->GetRIPInfo();
    EXPECT_EQ(f.total_tiles, info.total_tiles);
    EXPECT_EQ(f.locked_tiles, info.locked_tiles);
    EXPECT_EQ(f.free_tiles, info.free_tiles);
}

TEST_F(MemoryInfoTest, DialogFindsItsSourcesOnlyWhileOpen) {
    Budget(1000);
    DialogHost host;
    host.run_modal_dialog = read_fields;
    SetDialogHost(host);
    memory_info();
    EXPECT_EQ(g_layout, "Memory Info");
    ASSERT_EQ(g_seen.size(), 4u);
    const MemoryInfoFigures f = memory_info_figures();
    EXPECT_EQ(g_seen[0], L"Total tiles: " + std::to_wstring(f.total_tiles));
    EXPECT_EQ(g_seen[3], L"Memory for the application: 225093 K");
    for (const char* name : kNames) EXPECT_EQ(DataSourceRegistry::instance()->find(std::string(name)), nullptr) << name;

    // Without a user interface nothing is shown, and the sources still go.
    SetDialogHost(DialogHost{});
    g_layout.clear();
    memory_info();
    EXPECT_TRUE(g_layout.empty());
    for (const char* name : kNames) EXPECT_EQ(DataSourceRegistry::instance()->find(std::string(name)), nullptr) << name;
}

}  // namespace
