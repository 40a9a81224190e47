#include "app/command_registry.h"
#include "app/progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace {

// What the handlers and the framework saw.
struct Seen {
    std::vector<std::string> runs;  // "key/name"
    std::vector<std::string> framework;
    std::map<std::string, std::string> aliases;
    int idle = 0;
    bool toolAccepts = true;
    bool enabled = true;
    uint8_t checked = 0;
    std::vector<uint32_t> asked;
};
Seen seen;

void Record(CMDParams const& p) { seen.runs.push_back(p.key + "/" + p.name); }
bool Update(CMDUpdateParams& p) {
    p.checked = seen.checked;
    p.caption = L"caption of " + std::wstring(p.key.begin(), p.key.end());
    return seen.enabled;
}
void RunsAnother(CMDParams const& p) {
    Record(p);
    execute_command("MenuFile|Save", CMDParams(0, 0, "", "", ""));
}

class CommandRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        CommandRegistryHost host;
        host.alias_of = [](const std::string& key) {
            auto it = seen.aliases.find(key);
            return it == seen.aliases.end() ? std::string() : it->second;
        };
        host.execute_item_command = [](const std::string& key) { seen.framework.push_back(key); };
        host.accept_state_change = [](uint32_t id) {
            seen.asked.push_back(id);
            return seen.toolAccepts;
        };
        host.wake_idle = [] { ++seen.idle; };
        SetCommandRegistryHost(host);
        for (const char* name : {"CMDNewFile", "CMDSave", "CMDSaveAs", "CMDOpenFile", "CMDSetBrushTool", "CMDQuit",
                                 "CMDScriptOptions", "CMDDeleteLayer"})
            install_command_handler(name, Record);
        install_update_handler("CMDSaveUpdate", Update);
        install_update_handler("CMDSaveAsUpdate", Update);
    }
    void TearDown() override {
        for (const char* name : {"CMDNewFile", "CMDSave", "CMDSaveAs", "CMDOpenFile", "CMDSetBrushTool", "CMDQuit",
                                 "CMDScriptOptions", "CMDDeleteLayer"})
            install_command_handler(name, nullptr);
        install_update_handler("CMDSaveUpdate", nullptr);
        install_update_handler("CMDSaveAsUpdate", nullptr);
        SetCommandRegistryHost(CommandRegistryHost{});
        tearing_off_menu = false;
        pSelectMenuCallBack = nullptr;
        modal_menu_state(false);
    }
    static void Run(const std::string& key) { execute_command(key, CMDParams(0, 0, key, "", "")); }
};

}  // namespace

TEST_F(CommandRegistry, TheTableHasEveryRowOnceWithItsLegacyNumber) {
    std::set<std::string> keys;
    int unnumbered = 0;
    for (const UIITEM_DATA& row : g_itemData) {
        ASSERT_NE(row.key, nullptr);
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate " << row.key;
        EXPECT_NE(row.execute, nullptr);
        EXPECT_NE(row.update, nullptr);
        unnumbered += row.id == kNoLegacyCommand;
    }
    EXPECT_EQ(keys.size(), size_t(kCommandRows));
    EXPECT_EQ(unnumbered, 559);
    EXPECT_STREQ(g_itemData[0].key, "Toolbox|Brush");
    EXPECT_STREQ(g_itemData[kCommandRows - 1].key, "PerspectiveGuidesPresets|Delete");
    EXPECT_TRUE(keys.count("MenuUnkown|BuildBrush")) << "keys keep their spelling";
    EXPECT_TRUE(keys.count("MenuOther|Set_Opacity_to_10%"));
    // Runs by number reach the first row of the number.
    struct Case {
        uint32_t id;
        const char* key;
    } cases[] = {{7777, "Toolbox|Brush"}, {289, "MenuScriptsPal|Script_Options"}, {258, "MenuFile|Quit"},
                 {93, "MenuLayers|Delete_Layer"}, {42, "MenuPapersPal|Capture_Paper"}};
    for (const Case& c : cases) {
        EXPECT_EQ(get_guid(c.id), c.key) << c.id;
        EXPECT_EQ(get_command_id(c.key), int32_t(c.id));
    }
    EXPECT_EQ(get_guid(100000), "");
    seen.runs.clear();
    execute_command(uint32_t(289), CMDParams());
    execute_command(uint32_t(7777), CMDParams());
    execute_command(uint32_t(258), CMDParams());
    EXPECT_EQ(seen.runs, (std::vector<std::string>{"MenuScriptsPal|Script_Options/MenuScriptsPal|Script_Options",
                                                   "Toolbox|Brush/Toolbox|Brush", "MenuFile|Quit/MenuFile|Quit"}));
    EXPECT_EQ(seen.idle, 0) << "runs by number do not wake the idle table";
}

TEST_F(CommandRegistry, KeysAndAliases) {
    // An alias that resolves wins over the key's own row; the handler sees both names.
    seen.aliases = {{"MenuFile|Save", "MenuFile|Save_As"}, {"menufile|new", "MenuFile|New"}, {"Chain|A", "Chain|B"},
                    {"Chain|B", "MenuFile|Open"}, {"Chain|C", "Chain|D"}};
    struct Case {
        const char* key;
        const char* row;  // empty: none
    } cases[] = {
        {"MenuFile|New", "MenuFile|New"},
        {"menufile|new", "MenuFile|New"},    // case-different key: only its alias finds the row
        {"MENUFILE|NEW", ""},                // no row of its own, no alias
        {"MenuFile|Save", "MenuFile|Save_As"},
        {"Chain|A", "MenuFile|Open"},        // a chain is followed
        {"Chain|C", ""},                     // ends at a key without a row
    };
    for (const Case& c : cases) EXPECT_EQ(get_aliased_guid(c.key), c.row) << c.key;
    EXPECT_TRUE(hasEntry("MenuFile|Save", true));
    EXPECT_FALSE(hasEntry("menufile|new", true));
    // A 100-level cycle ends: the deepest key with a row wins.
    for (int i = 0; i < 100; ++i) seen.aliases["Cycle|" + std::to_string(i)] = "Cycle|" + std::to_string((i + 1) % 100);
    seen.aliases["MenuFile|Open"] = "Cycle|0";
    EXPECT_EQ(get_aliased_guid("MenuFile|Open"), "MenuFile|Open");
    EXPECT_EQ(get_aliased_guid("Cycle|7"), "");
    Run("MenuFile|Save");
    ASSERT_EQ(seen.runs.size(), 1u);
    EXPECT_EQ(seen.runs[0], "MenuFile|Save_As/MenuFile|Save");
}

TEST_F(CommandRegistry, RunningAsksEnabledAndTheToolAndWakesTheIdleTable) {
    // Unknown keys go to the framework and still wake the idle table.
    Run("Panel|Something Of The Framework");
    EXPECT_EQ(seen.framework, std::vector<std::string>{"Panel|Something Of The Framework"});
    EXPECT_EQ(seen.idle, 1);
    EXPECT_TRUE(is_command_enabled("Panel|Something Of The Framework", ""));
    EXPECT_FALSE(is_command_checked("Panel|Something Of The Framework", ""));
    EXPECT_EQ(get_handler("Panel|Something Of The Framework"), nullptr);
    // Disabled: not run, no wake-up.
    seen.enabled = false;
    Run("MenuFile|Save");
    EXPECT_TRUE(seen.runs.empty());
    EXPECT_EQ(seen.idle, 1);
    // The tool refuses to end: not run.
    seen.enabled = true;
    seen.toolAccepts = false;
    Run("MenuFile|Save");
    EXPECT_TRUE(seen.runs.empty());
    EXPECT_EQ(seen.idle, 1);
    // A command that runs another asks the tool once.
    seen.toolAccepts = true;
    seen.asked.clear();
    install_command_handler("CMDOpenFile", RunsAnother);
    Run("MenuFile|Open");
    EXPECT_EQ(seen.runs, (std::vector<std::string>{"MenuFile|Open/MenuFile|Open", "MenuFile|Save/MenuFile|Save"}));
    EXPECT_EQ(seen.asked.size(), 1u);
    // Rows whose operation is not built report disabled and run nothing.
    EXPECT_FALSE(is_command_enabled("MenuEdit|Paste", ""));
    // The modal menu state disables the generic rows; stub rows stay enabled.
    EXPECT_TRUE(is_command_enabled("MenuFile|New", ""));
    modal_menu_state(true);
    EXPECT_FALSE(is_command_enabled("MenuFile|New", ""));
    EXPECT_TRUE(is_command_enabled("MenuCustomPal|Rename", ""));
}

TEST_F(CommandRegistry, CheckedAndCaptionsComeFromTheUpdateHandler) {
    for (uint8_t state : {0, 1, 2}) {
        seen.checked = state;
        EXPECT_EQ(is_command_checked("MenuFile|Save", ""), state == 1) << int(state);
    }
    EXPECT_EQ(get_command_caption("MenuFile|Save", ""), L"caption of MenuFile|Save");
    EXPECT_EQ(get_command_caption("Nothing|Here", ""), L"");
}

TEST_F(CommandRegistry, CaptureModeTakesTheKeyInsteadOfRunning) {
    static int callbacks = 0;
    callbacks = 0;
    tearing_off_menu = true;
    pSelectMenuCallBack = [] { ++callbacks; };
    seen.enabled = false;
    EXPECT_TRUE(is_command_enabled("MenuFile|Save", ""));
    Run("MenuFile|Save");
    EXPECT_EQ(tear_off_menu_guid, "MenuFile|Save");
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(seen.runs.empty());
}

TEST_F(CommandRegistry, CaptionsComeFromTheMenuStrings) {
    ASSERT_TRUE(LoadUIItemStrings(std::string(TESSARY_RESOURCE_DIR) + "/MenuStrings.xml"));
    std::wstring caption;
    EXPECT_TRUE(GetUIItemString("MenuFile|Save_As", caption));
    EXPECT_EQ(caption, L"Save As");
    EXPECT_TRUE(GetUIItemString("MenuFile|No_Such_Command", caption));
    EXPECT_EQ(caption, L"?No_Such_Command?");
    EXPECT_TRUE(GetUIItemString("NoSuchGroup|Thing", caption));
    EXPECT_EQ(caption, L"?Thing?");
    EXPECT_TRUE(GetUIItemString("NoBar", caption));
    EXPECT_EQ(caption, L"NoBar");
    EXPECT_FALSE(GetUIItemString("", caption));
    // Every command has a caption of its own.
    for (const UIITEM_DATA& row : g_itemData) {
        GetUIItemString(row.key, caption);
        EXPECT_NE(caption.front(), L'?') << row.key;
    }
}

TEST_F(CommandRegistry, TheLegacyDispatcherGetsTheNameAsText) {
    static std::string got;
    SetLegacyDispatcher([](const char* name, IPaletteObject*, int32_t, int16_t) { got = name; });
    const unsigned char name[] = "\x05Hello world";
    function_dispatcher(name, nullptr, 0, 0);
    EXPECT_EQ(got, "Hello");
    function_dispatcher(nullptr, nullptr, 0, 0);
    SetLegacyDispatcher(nullptr);
}
