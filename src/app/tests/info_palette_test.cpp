#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_registry.h"
#include "app/info_palette.h"
#include "app/main_dispatcher.h"
#include "app/monitors.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"

namespace {

std::vector<std::string> gInfoCalls;

}  // namespace

class InfoPalette : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetDispatcherHost();
        install_interface_doors();
        InfoPalSetRGBMode(0);
        InfoPal_SetPreviewMode(0);
        DispatcherHost h = saved;
        h.update_void_dispatcher = [](short c, bool) { gInfoCalls.push_back("void " + std::to_string(c)); };
        h.menu_update = [] { gInfoCalls.push_back("menus"); };
        h.update_thumbnail_ui = [] { gInfoCalls.push_back("thumbnails"); };
        SetDispatcherHost(h);
        gInfoCalls.clear();
    }
    void TearDown() override {
        SetDispatcherHost(saved);
        InfoPalSetRGBMode(0);
        InfoPal_SetPreviewMode(0);
    }
    // What the menu item of `key` shows: 1 checked, 2 not checked.
    static int Checked(const char* key) {
        UIITEM_DATA* row = g_UIItemMap().find(key, true, kAliasDepth);
        EXPECT_NE(row, nullptr) << key;
        if (!row) return 0;
        CMDUpdateParams params;
        EXPECT_TRUE(row->update(params));
        return params.checked;
    }
    DispatcherHost saved;
};

TEST_F(InfoPalette, RGBModeUpdatesOnlyOnChangeAndTheMenusFollow) {
    InfoPalSetRGBMode(0);
    EXPECT_TRUE(gInfoCalls.empty());  // unchanged: nobody is told

    execute_command("MenuInfoRGB|Hexadecimal", CMDParams{});
    EXPECT_EQ(InfoPal_GetRGBMode(), 2);
    EXPECT_EQ(gInfoCalls, (std::vector<std::string>{"menus", "menus", "menus", "void 363"}));
    EXPECT_EQ(Checked("MenuInfoRGB|Hexadecimal"), 1);
    EXPECT_EQ(Checked("MenuInfoRGB|Actual_Values"), 2);
    EXPECT_TRUE(get_update_cat_value(kInfoRGBHexCategory));
    EXPECT_FALSE(get_update_cat_value(kInfoRGBActualCategory));

    gInfoCalls.clear();
    InfoPal_SetRGBMode(2);
    EXPECT_TRUE(gInfoCalls.empty());

    // The preview mode refreshes every time, even unchanged.
    execute_command("MenuInfoPal|Page_Layout_Preview", CMDParams{});
    execute_command("MenuInfoPal|Page_Layout_Preview", CMDParams{});
    EXPECT_EQ(InfoPal_GetPreviewMode(), 1);
    EXPECT_EQ(gInfoCalls, (std::vector<std::string>{"void 358", "thumbnails", "void 358", "thumbnails"}));
    EXPECT_EQ(Checked("MenuInfoPal|Page_Layout_Preview"), 1);
    EXPECT_EQ(Checked("MenuInfoPal|Canvas_Preview"), 2);
}

TEST_F(InfoPalette, FontSizesFromTheStringList) {
    char dir[] = "/tmp/tessary-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/sizes.xml";
    auto entry = [&](const char* value) {
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s><category key=\"Str#\">"
                            << "<string key=\"16031_12\" value=\"" << value << "\"/></category></s>";
        ASSERT_TRUE(Vimbo::Tessary::Utility::String::Table::instance()->load(TKVStringUTF8(path), false, false));
    };
    struct Case {
        const char* value;
        int size;
    } const cases[] = {
        {"14", 14}, {"abc", 14},  // no number: the cache stays
        {"0", 8},   {"12", 12},  {"-3", 8}, {"", 8},
    };
    for (const Case& c : cases) {
        entry(c.value);
        EXPECT_EQ(getLabelFontSize(), c.size) << '"' << c.value << '"';
    }
    std::remove(path.c_str());
    rmdir(dir);
    Vimbo::Tessary::Utility::String::Table::finalize();
}

TEST(InfoPaletteRecords, PiktSwapsBothWaysAndLeavesShortBlocksAlone) {
    // A stored record, big-endian: rectangle (1, 2, 3, 5) and its 2 x 3 pixels.
    std::vector<unsigned char> stored = {0, 1, 0, 2, 0, 3, 0, 5};
    for (int i = 0; i < 6; ++i) stored.insert(stored.end(), {0x11, 0x22, 0x33, static_cast<unsigned char>(i)});
    Handle h = NewHandle(static_cast<Size>(stored.size()));
    std::memcpy(*h, stored.data(), stored.size());

    ByteSwapPIKT(h, true);
    int16_t bottom;
    std::memcpy(&bottom, *h + 4, 2);
    EXPECT_EQ(bottom, 3);
    uint32_t last;
    std::memcpy(&last, *h + 8 + 5 * 4, 4);
    EXPECT_EQ(last, 0x11223305u);
    ByteSwapPIKT(h, false);
    EXPECT_EQ(std::memcmp(*h, stored.data(), stored.size()), 0);

    // One pixel missing: the block is damaged and stays as it is, rectangle included.
    SetHandleSize(h, static_cast<Size>(stored.size() - 4));
    ByteSwapPIKT(h, true);
    EXPECT_EQ(std::memcmp(*h, stored.data(), stored.size() - 4), 0);
    DisposeHandle(h);
    ByteSwapPIKT(nullptr, true);
}

TEST(InfoPaletteMetrics, MenuBarIsTheStripAboveTheMainMonitor) {
    MonitorsHost host;
    host.screens = [] {
        ScreenReport main;
        main.frame = {0, 0, 1440, 900};
        main.visible = {0, 0, 1440, 875};
        return std::vector<ScreenReport>{main};
    };
    host.menu_bar_height = [] { return 25.0; };
    SetMonitorsHost(host);
    Monitors::finalize();
    Rect r{};
    GetMenuBarRect(r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 25);
    EXPECT_EQ(r.right, 1440);
    Monitors::finalize();
    SetMonitorsHost(MonitorsHost{});
}
