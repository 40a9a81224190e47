// The framework's bars and key sets as the running program sees them: the real start-up with the
// framework library's scripted back end, the program's settings records behind the key sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/apple_events.h"
#include "app/command_registry.h"
#include "app/quorvel_bridge.h"
#include "app/startup.h"
#include "binding/framework/root.h"
#include "desktop/desktop_application.h"
#include "platform/settings_db.h"

using namespace Vimbo::Tessary::Framework;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCtrl = 1u << 24, kShift = 1u << 25;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The settings store's table of a record type (its name carries a suffix of the store's own).
std::string table(const std::string& database, const std::string& type) {
    std::string name =
        shell("sqlite3 '" + database +
              "' \"SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '" + type + "%';\"");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name.empty() ? type : name;
}

class FrameworkBars : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("TESSARY_BARS_TEST")) return;
        sFolder = fs::temp_directory_path() / ("tessary-bars-" + std::to_string(::getpid()));
        fs::create_directories(sFolder);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            ::setenv(name, (sFolder / name).c_str(), 1);
        ::setenv("TESSARY_QUORVEL_BACKEND", "scripted", 1);
        initializeNSApplication(false);
        InstallSystemRequests();
        QuorvelBridge::SetExecutableFolder(TESSARY_PROGRAM_DIR);
        sStarted = Vimbo::Tessary::loadTessary();
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!sFolder.empty()) fs::remove_all(sFolder, ec);
    }
    void SetUp() override {
        if (!std::getenv("TESSARY_BARS_TEST")) GTEST_SKIP() << "run by the desktop_bars test entry";
        ASSERT_TRUE(sStarted);
        ASSERT_NE(QuorvelBridge::sInstance, nullptr);
        Bars().ResetToDefaults();
    }
    static IBarManager& Bars() { return Quorvel<IBarManager>(); }
    static fs::path sFolder;
    static bool sStarted;
};
fs::path FrameworkBars::sFolder;
bool FrameworkBars::sStarted = false;

TEST_F(FrameworkBars, BarsAnswerFromTheirDefinitions) {
    const auto bars = Bars().GetBars();
    for (const char* name :
         {"MainTessaryMenuBar", "PaletteMenus", "Toolbox", "MenuOtherMenuBar", "MenuFile", "MenuWindow"})
        EXPECT_TRUE(bars.count(name)) << name;
    const std::vector<std::string>& main = bars.at("MainTessaryMenuBar").items;
    ASSERT_GE(main.size(), 3u);
    EXPECT_EQ(main[0], "MenuBar|File");
    EXPECT_EQ(main[1], "MenuBar|Edit");
    const std::vector<std::string>& file = bars.at("MenuFile").items;
    EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + 3),
              (std::vector<std::string>{"MenuFile|New", "MenuFile|Open", "MenuFile|Open_Template"}));
    EXPECT_TRUE(bars.at("MenuOtherMenuBar").hidden.count("MenuOther|Next_Document"));

    struct Case {
        const char* key;
        bool found;
        const char* submenu;
        const char* extra;
    } cases[] = {
        {"MenuBar|File", true, "MenuFile", ""},
        {"MenuFile|Open_Template", true, "MenuTemplates", ""},
        {"MenuWindow|Window", true, "", "Window-Document-List-Datasource"},
        {"Panel|Layers", true, "", ""},
        {"MenuFile|New", true, "", ""},
        {"MenuFile|No_Such_Item", false, "", ""},
    };
    for (const Case& c : cases) {
        ItemData data;
        ASSERT_EQ(Bars().GetItemData(c.key, data), c.found) << c.key;
        if (!c.found) continue;
        EXPECT_EQ(data.command, c.key);
        EXPECT_EQ(data.submenu, c.submenu) << c.key;
        EXPECT_EQ(data.extra, c.extra) << c.key;
    }
    // Menus by key: a bar, the bar an item opens, the bar a list sits in; none for a command.
    EXPECT_NE(Bars().GetMenuHandle("MenuFile").menuId, 0);
    EXPECT_EQ(Bars().GetMenuHandle("MenuFile|Open_Template").menuId,
              Bars().GetMenuHandle("MenuTemplates").menuId);
    EXPECT_EQ(Bars().GetMenuHandle("MenuWindow|Window").menuId, Bars().GetMenuHandle("MenuWindow").menuId);
    EXPECT_EQ(Bars().GetMenuHandle("MenuFile|New").menuId, 0);
    EXPECT_EQ(Bars().GetMenuHandle("Nothing|Here").menuId, 0);
}

TEST_F(FrameworkBars, EveryKeyIsACommandOrAnItemOfTheFrameworksOwnAndNoneTwiceInABar) {
    for (const auto& [name, bar] : Bars().GetBars()) {
        std::set<std::string> seen;
        for (const std::string& key : bar.items) {
            if (key.size() > 3 && key.compare(key.size() - 3, 3, "|(-") == 0) continue;
            EXPECT_TRUE(seen.insert(key).second) << key << " twice in " << name;
            ItemData data;
            ASSERT_TRUE(Bars().GetItemData(key, data)) << key;
            const bool own = !data.submenu.empty() || !data.extra.empty();
            EXPECT_TRUE(own || hasEntry(key, true)) << key << " in " << name << " is no command";
        }
        for (const auto* marks : {&bar.hidden, &bar.indented, &bar.readOnly})
            for (const std::string& key : *marks)
                EXPECT_TRUE(std::find(bar.items.begin(), bar.items.end(), key) != bar.items.end()) << key;
    }
    // The panels are toggled by the same key that names them.
    const auto items = Bars().GetBars().at("MenuPanels").items;
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Panel|Color") != items.end());
}

TEST_F(FrameworkBars, DefaultShortcutsAndOneCommandPerCode) {
    struct Case {
        uint32_t code;
        const char* command;
    } cases[] = {
        {kCtrl | 'n', "MenuFile|New"},
        {kCtrl | 'o', "MenuFile|Open"},
        {kCtrl | 's', "MenuFile|Save"},
        {kCtrl | kShift | 's', "MenuFile|Save_As"},
        {kCtrl | 'w', "MenuFile|Close"},
        {kCtrl | 'q', "MenuFile|Quit"},
        {kCtrl | 'z', "MenuEdit|Undo"},
        {kCtrl | kShift | 'z', "MenuEdit|Redo"},
        {kCtrl | 'y', "MenuEdit|Redo"},
        {kCtrl | 'a', "MenuSelect|All"},
        {kCtrl | 'd', "MenuSelect|None"},
        {'[', "MenuOther|Decrease_Brush_Size"},
        {']', "MenuOther|Increase_Brush_Size"},
        {'b', "Toolbox|Brush"},
        {'e', "Toolbox|Eraser"},
        {kCtrl | 'k', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bars().GetCommandForShortcut(c.code), c.command) << std::hex << c.code;
    // Redo shows its first binding.
    EXPECT_EQ(Bars().GetShortcutForCommand("MenuEdit|Redo"), kCtrl | kShift | 'z');

    Bars().SetShortcut(kCtrl | 'n', "MenuFile|Open");
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'n'), "MenuFile|Open");
    EXPECT_EQ(Bars().GetShortcutForCommand("MenuFile|New"), 0u) << "New lost its code";
    Bars().RemoveShortcut(kCtrl | 'o');
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'o'), "");
    Bars().CancelChanges();
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'n'), "MenuFile|New");
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'o'), "MenuFile|Open");
}

TEST_F(FrameworkBars, KeySetsGoThroughFilesAndSettingsRecords) {
    const fs::path exported = sFolder / "exported.keyset";
    Bars().SetShortcut(kCtrl | 'k', "MenuLayers|New_Layer");
    ASSERT_TRUE(Bars().ExportActiveKeySet(exported.string()));
    const std::string text = readAll(exported);
    EXPECT_NE(text.find("Ctrl+k\tMenuLayers|New_Layer"), std::string::npos) << text;

    const int16_t id = Bars().ImportKeySet(exported.string(), "Mine");
    ASSERT_GE(id, 0);
    // The record holds the file's text, as the sqlite3 shell reads it.
    const std::string database = TKVStringUTF8(TessarySettings::getPathToSettingsFileInUtf8()).GetUTF8();
    EXPECT_EQ(shell("sqlite3 '" + database +
                    "' \"SELECT record_name || ':' || CAST(record_data AS TEXT) FROM " +
                    table(database, "SCKT") + " WHERE record_id=" + std::to_string(id) + ";\""),
              "Mine:" + text + "\n");

    Bars().ResetToDefaults();
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'k'), "");
    ASSERT_TRUE(Bars().LoadKeySet(id));
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'k'), "MenuLayers|New_Layer");
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'n'), "MenuFile|New");

    // Changes kept by Save survive a Cancel and a load; the record is now the current one.
    Bars().SetShortcut(kCtrl | 'j', "MenuFile|Close");
    ASSERT_TRUE(Bars().SaveKeySet(id));
    Bars().SetShortcut(kCtrl | 'j', "MenuFile|Print");
    Bars().CancelChanges();
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'j'), "MenuFile|Close");
    Bars().ResetToDefaults();
    ASSERT_TRUE(Bars().LoadKeySet(id));
    EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'j'), "MenuFile|Close");
    EXPECT_EQ(shell("sqlite3 '" + database + "' \"SELECT hex(record_data) FROM " + table(database, "SCKS") +
                    " WHERE record_id=1;\""),
              (id < 16 ? "000" : "00") + std::string(1, "0123456789ABCDEF"[id & 15]) + "\n");

    // Export, then import into a fresh record, gives the same bindings.
    const fs::path again = sFolder / "again.keyset";
    ASSERT_TRUE(Bars().ExportActiveKeySet(again.string()));
    const int16_t second = Bars().ImportKeySet(again.string(), "Again");
    ASSERT_GE(second, 0);
    Bars().ResetToDefaults();
    ASSERT_TRUE(Bars().LoadKeySet(second));
    const fs::path third = sFolder / "third.keyset";
    ASSERT_TRUE(Bars().ExportActiveKeySet(third.string()));
    EXPECT_EQ(readAll(third), readAll(again));
    EXPECT_FALSE(Bars().LoadKeySet(999));
}

TEST_F(FrameworkBars, ABadKeySetFileGivesMinusOneAndChangesNothing) {
    const std::string good = "Tessary key set 1\nCtrl+k\tMenuLayers|New_Layer\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"unknown command", good + "Ctrl+j\tMenuFile|No_Such_Command\n"},
        {"damaged shortcut", good + "Ctrl+Hyper+j\tMenuFile|Close\n"},
        {"no tab", good + "Ctrl+j MenuFile|Close\n"},
        {"code twice", good + "Ctrl+k\tMenuFile|Close\n"},
        {"truncated header", "Tessary key s"},
        {"empty", ""},
        {"zero byte", good + std::string("Ctrl+j\tMenuFile|Cl\0se\n", 22)},
        {"oversized", good + std::string(300 * 1024, '#')},
        {"carriage returns in a command", good + "Ctrl+j\tMenuFile|Close\r\r\n"},
    };
    const std::string database = TKVStringUTF8(TessarySettings::getPathToSettingsFileInUtf8()).GetUTF8();
    const std::string countRecords =
        "sqlite3 '" + database + "' \"SELECT count(*) FROM " + table(database, "SCKT") + ";\"";
    const std::string before = shell(countRecords);
    for (const Case& c : cases) {
        const fs::path file = sFolder / "bad.keyset";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(Bars().ImportKeySet(file.string(), c.what), -1) << c.what;
        EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'k'), "") << c.what;
        EXPECT_EQ(Bars().GetCommandForShortcut(kCtrl | 'n'), "MenuFile|New") << c.what;
    }
    EXPECT_EQ(Bars().ImportKeySet((sFolder / "missing.keyset").string(), "missing"), -1);
    EXPECT_EQ(shell(countRecords), before) << "no record was made";
}

TEST_F(FrameworkBars, PaletteLayoutsAndOtherServices) {
    IPaletteManager& palettes = Quorvel<IPaletteManager>();
    const int count = palettes.GetPaletteLayoutCount();
    EXPECT_EQ(count, static_cast<int>(palettes.GetPaletteLayouts().size()));
    EXPECT_FALSE(palettes.DeletePaletteLayout(count));
    EXPECT_FALSE(palettes.DeletePaletteLayout(-1));
    EXPECT_TRUE(palettes.GetCustomPalettes().GetList().empty());
    const IItemFactory::Insets insets = Quorvel<IItemFactory>().GetDockedPaletteInsets();
    EXPECT_EQ(insets.top + insets.left + insets.bottom + insets.right, 0);
    Quorvel<IAnimation>().SuspendAnimations(true);
    Quorvel<IAnimation>().SuspendAnimations(false);
    if (count > 0) {
        EXPECT_TRUE(palettes.DeletePaletteLayout(0));
        EXPECT_EQ(palettes.GetPaletteLayoutCount(), count - 1);
    }
}

} // namespace
