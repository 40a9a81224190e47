#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/resource_preset.h"
#include "platform/reverse_lookup.h"
#include "platform/settings_db.h"
#include "platform_test_support.h"

namespace fs = std::filesystem;
using namespace Vimbo::Tessary::Utility;

namespace {
using platform_test::U;

constexpr unsigned kUPPS = 0x55505053u;  // 'UPPS'
constexpr unsigned kGRST = 0x47525354u;  // 'GRST'

std::string g_ws, g_res;
int g_alerts = 0;
short g_button = 1;
std::vector<std::wstring> g_prompts;  // answers, in order
std::vector<std::wstring> g_messages;
unsigned char g_packValue = 0;
std::vector<unsigned char> g_unpacked;


void Pack(char** h) {
    std::memset(*h, g_packValue, 4);  // the rest stays zero
}
void Unpack(char** h) { g_unpacked.assign(*h, *h + GetHandleSize(h)); }

class ResourcePresets : public ::testing::Test {
protected:
    fs::path root;
    SettingsLocations savedLocations;
    PresetServices savedServices;
    void SetUp() override {
        char tmpl[] = "/tmp/tessary_presets_XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "ws");
        fs::create_directories(root / "res");
        g_ws = (root / "ws").string() + "/";
        g_res = (root / "res").string() + "/";
        SettingsLocations l;
        l.defaultFileName = [](int type) { return U(type == 1 ? "Settings.sqlite" : "Presets.sqlite"); };
        l.userFolderPath = [] { return U(g_ws); };
        l.nonLocalizedResource = [](const TKVStringUTF8& name, TKVStringUTF8& path) {
            path = U(g_res + name.GetUTF8());
            return fs::exists(path.GetUTF8());
        };
        savedLocations = SetSettingsLocations(l);
        OstBasedPresets::instance()->Reset();
        { SQLiteHelper app(U(g_res + "Presets.sqlite"), false); }  // an empty application file
        PresetServices s;
        s.cautionAlert = [](short list, short index, const TKVStringUTF8&, short kind) {
            EXPECT_EQ(list, 222);
            EXPECT_EQ(index, 538);
            EXPECT_EQ(kind, 2);
            ++g_alerts;
            return g_button;
        };
        s.promptText = [](const std::wstring& k1, const std::wstring&, const std::wstring&) {
            EXPECT_EQ(k1, L"Save-Stroke-Preset-Name|SaveAs");
            if (g_prompts.empty()) return std::wstring();
            std::wstring a = g_prompts.front();
            g_prompts.erase(g_prompts.begin());
            return a;
        };
        s.showMessage = [](const std::wstring& text, int style) {
            EXPECT_EQ(style, 1);
            g_messages.push_back(text);
        };
        s.popupValue = [](short category, bool& hasShort, short& value) {
            if (category != 5) return false;
            hasShort = true;
            value = 3;
            return true;
        };
        savedServices = SetPresetServices(s);
        g_alerts = 0;
        g_button = 1;
        g_messages.clear();
    }
    void TearDown() override {
        SetPresetServices(savedServices);
        SetSettingsLocations(savedLocations);
        OstBasedPresets::instance()->Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

}  // namespace

TEST_F(ResourcePresets, SaveAsksBeforeReplacingAndRestoreTranslates) {
    g_packValue = 1;
    EXPECT_TRUE(save_resource(kUPPS, U("Style"), 48, Pack, true));
    EXPECT_EQ(g_alerts, 0);  // a new name asks nothing
    g_packValue = 2;
    g_button = 2;
    EXPECT_FALSE(save_resource(kUPPS, U("Style"), 48, Pack, true));
    EXPECT_EQ(g_alerts, 1);
    g_unpacked.clear();
    restore_resource(kUPPS, U("Style"), Unpack, false);
    ASSERT_EQ(g_unpacked.size(), 48u);
    EXPECT_EQ(g_unpacked[0], 1);  // declined: unchanged
    EXPECT_EQ(g_unpacked[47], 0);
    g_button = 1;
    EXPECT_TRUE(save_resource(kUPPS, U("Style"), 48, Pack, true));
    restore_resource(kUPPS, U("Style"), Unpack, false);
    EXPECT_EQ(g_unpacked[0], 2);

    // The menu shows another text for the stored name.
    CReverseLookup* table = get_preset_lookup_table(kUPPS);
    EXPECT_EQ(table, get_preset_lookup_table(kUPPS));
    EXPECT_NE(table, get_preset_lookup_table(kGRST));
    unsigned char shown[256] = {5, 'S', 'h', 'o', 'w', 'n'}, stored[256] = {5, 'S', 't', 'y', 'l', 'e'};
    table->add(shown, stored);
    g_unpacked.clear();
    restore_resource(kUPPS, U("Shown"), Unpack, true);
    EXPECT_EQ(g_unpacked.size(), 48u);
    g_unpacked.clear();
    restore_resource(kUPPS, U("Missing"), Unpack, true);  // no record: no unpacker call
    EXPECT_TRUE(g_unpacked.empty());

    EXPECT_TRUE(remove_resource(kUPPS, U("Style")));
    EXPECT_FALSE(remove_resource(kUPPS, U("Style")));
}

TEST_F(ResourcePresets, GridReplacesSilentlyAndFailedAllocationKeepsTheOld) {
    g_packValue = 7;
    EXPECT_TRUE(save_resource(kGRST, U("CurrentGrid"), 68, Pack, false));
    g_packValue = 8;
    EXPECT_TRUE(save_resource(kGRST, U("CurrentGrid"), 68, Pack, false));
    EXPECT_EQ(g_alerts, 0);
    EXPECT_EQ(OstBasedPresets::instance()->GetAllOstNames(kGRST).size(), 1u);
    FailNextAllocations(1);
    g_packValue = 9;
    EXPECT_FALSE(save_resource(kGRST, U("CurrentGrid"), 68, Pack, false));
    restore_resource(kGRST, U("CurrentGrid"), Unpack, false);
    EXPECT_EQ(g_unpacked[0], 8);
}

TEST_F(ResourcePresets, NamePromptLimitsLengthAndMenuSelection) {
    TKVStringUTF8 name = U("start");
    g_prompts = {std::wstring(31, L'n')};
    EXPECT_TRUE(get_resource_name(539, name));
    EXPECT_EQ(std::string(name.GetUTF8()), std::string(31, 'n'));
    g_prompts = {std::wstring(32, L'x'), L"ok"};
    EXPECT_TRUE(get_resource_name(318, name));
    EXPECT_STREQ(name.GetUTF8(), "ok");
    EXPECT_EQ(g_messages.size(), 1u);  // warned once, then asked again
    g_prompts = {};
    EXPECT_FALSE(get_resource_name(318, name));
    EXPECT_STREQ(name.GetUTF8(), "ok");
    g_prompts = {L"never asked"};
    EXPECT_FALSE(get_resource_name(100, name));
    EXPECT_EQ(g_prompts.size(), 1u);
    EXPECT_EQ(get_cur_menu_selection(5), 3);
    EXPECT_EQ(get_cur_menu_selection(6), -1);
}
