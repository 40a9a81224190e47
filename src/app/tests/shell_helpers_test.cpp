// The shell's helpers for the classic core: the recent-documents list and the help book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/alerts.h"
#include "app/application.h"
#include "platform/app_paths.h"
#include "platform/file_types.h"
#include "platform/string_table.h"

using namespace Vimbo::Tessary;

namespace {

std::string recentFile() {
    return static_cast<std::string>(Utility::AppPaths::UserDataFolder()) + "recent_documents.txt";
}

class RecentDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(recentFile().c_str());
        VTAppForgetRecentDocuments();
    }
    void TearDown() override {
        std::remove(recentFile().c_str());
        VTAppForgetRecentDocuments();
    }
};

TEST_F(RecentDocuments, NewestFirstOnceEachBoundedAndKeptAcrossRuns) {
    EXPECT_TRUE(VTAppRecentDocuments().empty());
    for (int i = 0; i < 12; ++i) VTAppMarkRecentDocument("/pictures/" + std::to_string(i) + ".png");
    VTAppMarkRecentDocument("/pictures/5.png");  // marked again: moves to the front
    VTAppMarkRecentDocument("");                  // nothing to note
    VTAppMarkRecentDocument("/bad\nname");        // would break the list file
    const std::vector<std::string> expected = {"/pictures/5.png", "/pictures/11.png", "/pictures/10.png",
                                               "/pictures/9.png", "/pictures/8.png",  "/pictures/7.png",
                                               "/pictures/6.png", "/pictures/4.png",  "/pictures/3.png",
                                               "/pictures/2.png"};
    EXPECT_EQ(VTAppRecentDocuments(), expected);
    VTAppForgetRecentDocuments();  // the next run reads the file
    EXPECT_EQ(VTAppRecentDocuments(), expected);
}

TEST_F(RecentDocuments, AListFileWithDamagedLinesKeepsTheReadableOnes) {
    {
        std::ofstream out(recentFile(), std::ios::binary);
        out << "/a.png\n\n/\xff\xfe.png\n/b.png";  // an empty line, a line that is not UTF-8, no last line end
    }
    EXPECT_EQ(VTAppRecentDocuments(), (std::vector<std::string>{"/a.png", "/b.png"}));
    // A folder in the file's place reads as no list and is not replaced by a mark.
    std::remove(recentFile().c_str());
    std::filesystem::create_directory(recentFile());
    VTAppForgetRecentDocuments();
    EXPECT_TRUE(VTAppRecentDocuments().empty());
    VTAppMarkRecentDocument("/c.png");
    EXPECT_EQ(VTAppRecentDocuments(), (std::vector<std::string>{"/c.png"}));
    EXPECT_TRUE(std::filesystem::is_directory(recentFile()));
    std::filesystem::remove(recentFile());
}

TEST(HelpBook, OpensTheFrontPageOrReportsAMissingBook) {
    static std::vector<std::string> opened;
    opened.clear();
    ShellHost saved = GetShellHost();
    ShellHost shell = saved;
    shell.openURL = [](const std::string& url) { opened.push_back(url); };
    SetShellHost(shell);

    callHelpBook();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("file:///", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("/Help/index.html"), std::string::npos) << opened[0];

    SetNoAlerts(true);
    const std::string log = static_cast<std::string>(GetAlertLogPathName());
    std::ifstream before(log);
    const std::string earlier((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    Utility::String::SetResourceFolder(TKVStringUTF8("/nonexistent-resources"));
    callHelpBook();
    Utility::String::SetResourceFolder(TKVStringUTF8(""));
    SetNoAlerts(false);
    SetShellHost(saved);
    EXPECT_EQ(opened.size(), 1u);
    std::ifstream after(log);
    const std::string now((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now.substr(earlier.size()), "Alert: The help book cannot be found in the program's resources.\n");
}

std::string defaultsFile() {
    return static_cast<std::string>(Utility::AppPaths::UserConfigFolder()) + "user_defaults.txt";
}

class UserDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(defaultsFile().c_str());
        VTAppForgetUserDefaults();
    }
    void TearDown() override {
        std::remove(defaultsFile().c_str());
        VTAppForgetUserDefaults();
    }
};

TEST_F(UserDefaults, ValuesAndRemovalsAreKeptAcrossRuns) {
    EXPECT_FALSE(UserDefaultExists("AutoCheck"));
    EXPECT_FALSE(GetUserDefault("AutoCheck"));
    SetUserDefault("AutoCheck", false);
    SetUserDefault("Palette item", true);
    SetUserDefault("Gone", true);
    RemoveUserDefault("Gone");
    RemoveUserDefault(nullptr);  // nothing under the empty key: nothing happens
    VTAppForgetUserDefaults();   // the next run reads the file
    EXPECT_TRUE(UserDefaultExists("AutoCheck"));
    EXPECT_FALSE(GetUserDefault("AutoCheck"));
    EXPECT_TRUE(GetUserDefault("Palette item"));
    EXPECT_FALSE(UserDefaultExists("Gone"));
    // A key the file cannot hold lives for the run only and leaves the stored values alone.
    SetUserDefault("two\nlines", true);
    EXPECT_TRUE(GetUserDefault("two\nlines"));
    VTAppForgetUserDefaults();
    EXPECT_FALSE(UserDefaultExists("two\nlines"));
    EXPECT_TRUE(GetUserDefault("Palette item"));
}

TEST_F(UserDefaults, DamagedLinesAreSkippedAndAFolderReadsAsNoValues) {
    {
        std::ofstream out(defaultsFile(), std::ios::binary);
        out << "1 Kept\nyes Broken\n2 Odd\n0 \n\n0 Off";  // bad values, an empty key, no last line end
    }
    EXPECT_TRUE(GetUserDefault("Kept"));
    EXPECT_TRUE(UserDefaultExists("Off"));
    EXPECT_FALSE(GetUserDefault("Off"));
    EXPECT_FALSE(UserDefaultExists("Broken"));
    EXPECT_FALSE(UserDefaultExists("Odd"));
    std::remove(defaultsFile().c_str());
    std::filesystem::create_directory(defaultsFile());
    VTAppForgetUserDefaults();
    EXPECT_FALSE(UserDefaultExists("Kept"));
    SetUserDefault("Kept", true);  // cannot replace the folder; kept for the run
    EXPECT_TRUE(GetUserDefault("Kept"));
    std::filesystem::remove(defaultsFile());
}

}  // namespace
