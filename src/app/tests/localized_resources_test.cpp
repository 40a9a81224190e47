#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/app_defaults.h"
#include "app/localized_resources.h"
#include "host/file_ref.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "platform/utility_strings.h"

using namespace Vimbo::Tessary;
namespace fs = std::filesystem;

namespace {

// A resources folder of its own, the locale environment cleared; both put back afterwards.
class LocalizedResources : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tessary_lproj_" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* dir : {"English.lproj", "German.lproj/Guide", "Framework/Images"}) fs::create_directories(root / dir);
        touch("English.lproj/Strings.txt");
        touch("German.lproj/Strings.txt");
        touch("German.lproj/OnlyGerman.txt");
        touch("Shared.txt");
        for (const char* key : kKeys) {
            const char* v = std::getenv(key);
            saved[key] = v ? std::optional<std::string>(v) : std::nullopt;
            ::unsetenv(key);
        }
        savedFolder = Utility::String::GetResourceFolder();
        Utility::String::SetResourceFolder(TKVStringUTF8(root.string()));
        resetUILanguageTwoLetterCode();
    }
    void TearDown() override {
        for (const char* key : kKeys) {
            if (saved[key]) ::setenv(key, saved[key]->c_str(), 1);
            else ::unsetenv(key);
        }
        Utility::String::SetResourceFolder(savedFolder);
        resetUILanguageTwoLetterCode();
        fs::remove_all(root);
    }
    void touch(const std::string& name) { std::ofstream(root / name) << "x"; }
    void writeMap() {
        std::ofstream(root / "Framework/LanguageMap.xml")
            << "<languages><language lproj=\"english.LPROJ\" folder=\"en\"/>"
               "<language lproj=\"German.lproj\" folder=\"\"/>"  // empty code: skipped
               "<language lproj=\"German.lproj\" folder=\"de\"/></languages>";
    }
    std::string at(const std::string& relative) const { return (root / relative).string(); }

    static constexpr const char* kKeys[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    fs::path root;
    std::map<std::string, std::optional<std::string>> saved;
    TKVStringUTF8 savedFolder;
};

}  // namespace

// The interface language from the locale, and where each name is found for it.
TEST_F(LocalizedResources, LanguageFoldersAndLookUps) {
    writeMap();
    struct Case {
        const char* variable;
        const char* locale;
        const char* name;
        bool found;
        const char* path;  // relative to the resources folder
    } cases[] = {
        {nullptr, nullptr, "Strings.txt", true, "English.lproj/Strings.txt"},        // nothing set: English
        {"LANG", "de_DE.UTF-8", "Strings.txt", true, "German.lproj/Strings.txt"},    // found by the map's code
        {"LANG", "de", "OnlyGerman.txt", true, "German.lproj/OnlyGerman.txt"},
        {"LC_MESSAGES", "German", "Guide", true, "German.lproj/Guide/"},             // a folder ends in "/"
        {"LC_ALL", "fr_FR.UTF-8", "Strings.txt", true, "English.lproj/Strings.txt"}, // no French: English
        {"LC_ALL", "C", "OnlyGerman.txt", false, nullptr},
        {"LANG", "en_GB", "Shared.txt", true, "Shared.txt"},                         // beside the languages
        {"LANG", "en_GB", "Framework/Images/Unknown.png/32.png", true, "Framework/Images/Unknown.png/32.png"},
        {"LANG", "en_GB", "Framework", true, "Framework/"},
        {"LANG", "en_GB", "Unknown", false, nullptr},
        {"LANG", "en_GB", "../Shared.txt", false, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* key : kKeys) ::unsetenv(key);
        if (c.variable) ::setenv(c.variable, c.locale, 1);
        TKVStringUTF8 path;
        EXPECT_EQ(getLocalizedResource(TKVStringUTF8(c.name), path, false), c.found) << c.name << " " << (c.locale ? c.locale : "");
        if (c.path) EXPECT_EQ(std::string(path.GetUTF8()), at(c.path)) << c.name;
    }
    // LC_ALL outranks LANG.
    ::setenv("LANG", "de_DE", 1);
    ::setenv("LC_ALL", "en_US", 1);
    EXPECT_EQ(std::string(getUILanguageFolder().GetUTF8()), "English.lproj");
    ::unsetenv("LC_ALL");
    EXPECT_EQ(std::string(getUILanguageFolder().GetUTF8()), "German.lproj");

    TKVStringUTF8 path;
    EXPECT_TRUE(getNonLocalizedResource(TKVStringUTF8("Framework"), path));
    EXPECT_EQ(std::string(path.GetUTF8()), at("Framework/"));
    EXPECT_FALSE(getNonLocalizedResource(TKVStringUTF8("Strings.txt"), path));  // only in the languages
    FSRef ref;
    EXPECT_TRUE(getLocalizedResource(TKVStringUTF8("OnlyGerman.txt"), &ref));
    EXPECT_FALSE(getLocalizedResource(TKVStringUTF8("Framework/Images/Unknown.png/32.png"), &ref));  // not there
}

TEST_F(LocalizedResources, LanguageCodesInWebAddresses) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    // Without a map the locale's code cannot name "German.lproj": English, and the code is the
    // folder name, which stays so for the run.
    EXPECT_EQ(std::string(getUILanguageTwoLetterCode().GetUTF8()), "English.lproj");
    writeMap();
    EXPECT_EQ(std::string(getUILanguageTwoLetterCode().GetUTF8()), "English.lproj");
    resetUILanguageTwoLetterCode();
    EXPECT_EQ(std::string(getUILanguageTwoLetterCode().GetUTF8()), "de");

    struct Case {
        const char* url;
        bool code;
        const char* expected;
    } cases[] = {
        {"https://example.org/help", true, "https://example.org/help?lang=de"},
        {"https://example.org/help?page=2", true, "https://example.org/help?page=2&lang=de"},
        {"https://example.org/help?lang=fr", true, "https://example.org/help?lang=fr"},
        {"https://example.org/help", false, "https://example.org/help?lang=German.lproj"},
    };
    for (const Case& c : cases) {
        TKVStringUTF8 url(c.url);
        AppendLanguageCode(url, c.code);
        EXPECT_EQ(std::string(url.GetUTF8()), c.expected);
    }
    TKVStringUTF8 url("https://example.org/<LangCode>/tips/<LangCode>.html");
    ParseUrlReplaceTokens(url);
    EXPECT_EQ(std::string(url.GetUTF8()), "https://example.org/de/tips/de.html");
}

TEST_F(LocalizedResources, NoLanguageFoldersMeansEnglish) {
    fs::remove_all(root / "English.lproj");
    fs::remove_all(root / "German.lproj");
    ::setenv("LANG", "de_DE", 1);
    EXPECT_EQ(std::string(getUILanguageFolder().GetUTF8()), "English.lproj");
    EXPECT_EQ(std::string(getUILanguageTwoLetterCode().GetUTF8()), "English.lproj");
    TKVStringUTF8 path;
    EXPECT_TRUE(getLocalizedResource(TKVStringUTF8("Shared.txt"), path, false));
    EXPECT_EQ(std::string(path.GetUTF8()), at("Shared.txt"));
}

TEST_F(LocalizedResources, DisplayPathsAndSystemTags) {
    const std::wstring base = static_cast<std::wstring>(TKVStringUTF8(root.string()));
    // Existing paths show their components without the leading "/"; missing ones stay as given.
    EXPECT_EQ(getLocalizedPath(base + L"/Shared.txt"), base.substr(1) + L"/Shared.txt");
    EXPECT_EQ(getLocalizedPath(base + L"/Framework/"), base.substr(1) + L"/Framework");
    EXPECT_EQ(getLocalizedPath(L"/tmp"), L"tmp");
    EXPECT_EQ(getLocalizedPath(base + L"/missing"), base + L"/missing");

    EXPECT_TRUE(checkOS("mac"));
    MacOsVersion = 0x1040;
    EXPECT_FALSE(checkOS("mac-leopard"));
    GetMacOSVersion();  // as start-up records it: newer than 10.5
    EXPECT_TRUE(checkOS("mac-leopard"));
    EXPECT_FALSE(checkOS("win"));
    EXPECT_FALSE(checkOS(nullptr));
}
