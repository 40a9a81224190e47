#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/memory.h"
#include "platform/settings_db.h"
#include "platform/sqlite_db.h"
#include "platform_test_support.h"

namespace fs = std::filesystem;
using Vimbo::Tessary::Utility::SetSettingsLocations;
using Vimbo::Tessary::Utility::SettingsLocations;

namespace {
using platform_test::U;

using platform_test::FourCC;
using platform_test::MakeHandle;


std::string g_workspace;  // ends with "/"
std::string g_resources;  // ends with "/"



std::string Take(Handle h) {
    if (!h) return "<null>";
    std::string s(*h, static_cast<size_t>(GetHandleSize(h)));
    DisposeHandle(h);
    return s;
}

class SettingsDatabases : public ::testing::Test {
protected:
    fs::path root;
    SettingsLocations saved;

    void SetUp() override {
        char tmpl[] = "/tmp/tessary_settings_XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "ws1");
        fs::create_directories(root / "ws2");
        fs::create_directories(root / "res");
        g_workspace = (root / "ws1").string() + "/";
        g_resources = (root / "res").string() + "/";
        SettingsLocations locations;
        locations.defaultFileName = [](int type) { return U(type == 1 ? "Settings.sqlite" : "Presets.sqlite"); };
        locations.userFolderPath = [] { return U(g_workspace); };
        locations.nonLocalizedResource = [](const TKVStringUTF8& name, TKVStringUTF8& path) {
            path = U(g_resources + name.GetUTF8());
            return fs::exists(path.GetUTF8());
        };
        saved = SetSettingsLocations(locations);
        OstBasedPresets::instance()->Reset();
        // The settings file is put into a workspace before its first read.
        CppSQLite3DB db;
        db.open((root / "ws1" / "Settings.sqlite").c_str());
    }
    void TearDown() override {
        SetSettingsLocations(saved);
        OstBasedPresets::instance()->Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void AddAppPreset(uint32_t type, const char* name, const std::string& bytes) {
        SQLiteHelper app(U(g_resources + "Presets.sqlite"), false);
        Handle h = MakeHandle(bytes);
        app.AddWithUniquId(h, type, U(name));
        DisposeHandle(h);
    }
};

}  // namespace

TEST_F(SettingsDatabases, UpdateReplacesRecordsWhole) {
    const uint32_t ptrp = FourCC("PTRP");
    EXPECT_EQ(TessarySettings::getPathToSettingsFileInUtf8(), utf8_to_w(g_workspace + "Settings.sqlite"));
    Handle h = MakeHandle("prefs-v1");
    EXPECT_TRUE(TessarySettings::UpdateByOstAndId(h, ptrp, 2, U("")));  // creates the table
    DisposeHandle(h);
    h = MakeHandle("v2");
    EXPECT_TRUE(TessarySettings::UpdateByOstAndId(h, ptrp, 2, U("named")));
    DisposeHandle(h);
    EXPECT_EQ(Take(TessarySettings::GetByOstAndId(ptrp, 2)), "v2");
    EXPECT_EQ(TessarySettings::IdByOstAndName(ptrp, U("named")), 2);
    EXPECT_EQ(TessarySettings::GetAllOstDefs(ptrp).size(), 1u);

    // By name: the only record of its type keeps id 1; with others present it gets max + 1.
    const uint32_t mrub = FourCC("MRUB");
    h = MakeHandle("a");
    EXPECT_TRUE(TessarySettings::UpdateByOstAndName(h, mrub, U("Lib")));
    EXPECT_TRUE(TessarySettings::UpdateByOstAndName(h, mrub, U("Lib")));
    EXPECT_EQ(TessarySettings::IdByOstAndName(mrub, U("Lib")), 1);
    EXPECT_TRUE(TessarySettings::UpdateByOstAndName(h, mrub, U("Other")));
    EXPECT_TRUE(TessarySettings::UpdateByOstAndName(h, mrub, U("Lib")));
    EXPECT_EQ(TessarySettings::IdByOstAndName(mrub, U("Lib")), 3);
    DisposeHandle(h);

    EXPECT_TRUE(TessarySettings::DeleteByOstAndName(mrub, U("Lib")));
    EXPECT_TRUE(TessarySettings::DeleteByOstAndId(ptrp, 2));
    EXPECT_FALSE(TessarySettings::ExistsByOstAndId(ptrp, 2));
    TessarySettings::DeleteAllByOst(mrub);
    EXPECT_EQ(TessarySettings::GetUniquId(mrub), 1);
}

TEST_F(SettingsDatabases, FailedUpdateAnswersFalseAndLeavesOtherRecords) {
    const uint32_t type = FourCC("SHPF");
    Handle h = MakeHandle("keep");
    ASSERT_TRUE(TessarySettings::UpdateByOstAndId(h, type, 1, U("")));
    DisposeHandle(h);
    // Make the add fail after the delete: a trigger refuses the insert of id 7.
    {
        CppSQLite3DB db;
        db.open((g_workspace + "Settings.sqlite").c_str());
        Handle o = MakeHandle("old7");
        SQLiteHelper(U(g_workspace + "Settings.sqlite"), false).AddWithDefinedId(o, type, 7, U(""));
        DisposeHandle(o);
        db.execDML("CREATE TRIGGER refuse BEFORE INSERT ON SHPF_CCCC WHEN NEW.record_id = 7 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    h = MakeHandle("new7");
    EXPECT_FALSE(TessarySettings::UpdateByOstAndId(h, type, 7, U("")));
    DisposeHandle(h);
    EXPECT_FALSE(TessarySettings::ExistsByOstAndId(type, 7));  // the old record stays deleted
    EXPECT_EQ(Take(TessarySettings::GetByOstAndId(type, 1)), "keep");
}

TEST_F(SettingsDatabases, ReadsRaiseWhenTheSettingsFileIsMissing) {
    g_workspace = (root / "ws2").string() + "/";
    EXPECT_THROW(TessarySettings::GetByOstAndId(FourCC("PTRP"), 2), CppSQLite3Exception);
    EXPECT_FALSE(fs::exists(root / "ws2" / "Settings.sqlite"));
    Handle h = MakeHandle("x");
    // Updates catch the error; the read-write open creates the file.
    EXPECT_TRUE(TessarySettings::UpdateByOstAndId(h, FourCC("PTRP"), 2, U("")));
    DisposeHandle(h);
}

TEST_F(SettingsDatabases, UserPresetsHideApplicationPresets) {
    const uint32_t upps = FourCC("UPPS");
    AddAppPreset(upps, "Classic", "app-classic");
    AddAppPreset(upps, "Sketch", "app-sketch");
    auto* presets = OstBasedPresets::instance();
    EXPECT_EQ(std::string(presets->applicationPresetsPath().GetUTF8()), g_resources + "Presets.sqlite");
    EXPECT_EQ(std::string(presets->userPresetsPath().GetUTF8()), g_workspace + "Presets.sqlite");

    Handle h = MakeHandle("user-classic");
    presets->AddUniquIdPreset(h, upps, U("Classic"));
    presets->AddUniquIdPreset(h, upps, U("alpha"));
    DisposeHandle(h);
    EXPECT_TRUE(OstBasedPresets::instance()->DoesPresetExist(upps, U("Sketch")));
    EXPECT_FALSE(OstBasedPresets::instance()->DoesPresetExist(upps, U("Nope")));
    EXPECT_EQ(Take(OstBasedPresets::instance()->GetByOstAndName(upps, U("Classic"))), "user-classic");

    auto names = OstBasedPresets::instance()->GetAllOstNames(upps);
    std::vector<std::string> listed;
    for (const auto& n : names) listed.emplace_back(n.GetUTF8());
    EXPECT_EQ(listed, (std::vector<std::string>{"Classic", "Sketch", "alpha"}));  // byte order, once each

    OstBasedPresets::instance()->DeletePreset(upps, U("Classic"));
    EXPECT_EQ(Take(OstBasedPresets::instance()->GetByOstAndName(upps, U("Classic"))), "app-classic");
    OstBasedPresets::instance()->DeletePreset(upps, U("Sketch"));  // the application's file is never changed
    EXPECT_TRUE(OstBasedPresets::instance()->DoesPresetExist(upps, U("Sketch")));
    EXPECT_TRUE(OstBasedPresets::instance()->GetAllOstNames(FourCC("P5RE")).empty());
}

TEST_F(SettingsDatabases, WithoutAnApplicationPresetsFileOnlyTheUsersCount) {
    // No presets file comes with the program: lookups that miss the user's presets answer
    // nothing instead of failing, and saving a first preset works.
    const uint32_t grst = FourCC("GRST");
    auto* presets = OstBasedPresets::instance();
    ASSERT_FALSE(fs::exists(presets->applicationPresetsPath().GetUTF8()));
    EXPECT_FALSE(presets->DoesPresetExist(grst, U("CurrentGrid")));
    EXPECT_EQ(presets->GetByOstAndName(grst, U("CurrentGrid")), nullptr);
    EXPECT_TRUE(presets->GetAllOstNames(grst).empty());
    Handle h = MakeHandle("grid");
    presets->AddUniquIdPreset(h, grst, U("CurrentGrid"));
    DisposeHandle(h);
    EXPECT_TRUE(presets->DoesPresetExist(grst, U("CurrentGrid")));
    EXPECT_EQ(Take(presets->GetByOstAndName(grst, U("CurrentGrid"))), "grid");
}

TEST_F(SettingsDatabases, ResetFollowsTheNewWorkspace) {
    AddAppPreset(FourCC("GRST"), "Base", "b");
    Handle h = MakeHandle("grid");
    OstBasedPresets::instance()->AddUniquIdPreset(h, FourCC("GRST"), U("CurrentGrid"));
    DisposeHandle(h);
    g_workspace = (root / "ws2").string() + "/";
    // Without a reset the old workspace's file is still used.
    EXPECT_TRUE(OstBasedPresets::instance()->DoesPresetExist(FourCC("GRST"), U("CurrentGrid")));
    OstBasedPresets::instance()->Reset();
    EXPECT_FALSE(OstBasedPresets::instance()->DoesPresetExist(FourCC("GRST"), U("CurrentGrid")));
    EXPECT_EQ(std::string(OstBasedPresets::instance()->userPresetsPath().GetUTF8()), g_workspace + "Presets.sqlite");
}
