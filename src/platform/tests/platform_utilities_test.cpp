#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/ticks.h"
#include "platform/platform_utilities.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gOpened;
bool gOpenerAnswer = true;
bool RecordingOpener(std::string const& url) {
    gOpened.push_back(url);
    return gOpenerAnswer;
}

class PlatformUtilities : public ::testing::Test {
protected:
    void SetUp() override {
        gOpened.clear();
        gOpenerAnswer = true;
        previous_ = TKVPlatformUtilities::SetURLOpener(&RecordingOpener);
    }
    void TearDown() override {
        TKVPlatformUtilities::SetURLOpener(previous_);
        TKVPlatformUtilities::SetReachabilityProbe(nullptr);
    }
    TKVPlatformUtilities::URLOpener previous_ = nullptr;
};

TEST_F(PlatformUtilities, OnlyWellFormedUrlsReachTheOpenerUnchanged) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"https://example.invalid/help/index.html", true},
        {"file:///usr/share/doc/a%20b.html", true},
        {"http://x/a;b?c=$(d)&e='f'#g", true},  // sub-delimiters are URL characters
        {"mailto:someone@example.invalid", true},
        {"", false},
        {"http://x/a b", false},
        {"no scheme here", false},
        {"/usr/share/doc/index.html", false},
        {"-x:foo", false},
        {"1http://x", false},
        {"http://x/%2", false},
        {"http://x/%zz", false},
        {"http://x/\"quoted\"", false},
        {"http://x/<tag>", false},
        {"http://x/\ttab", false},
        {"http://x/caf\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        gOpened.clear();
        EXPECT_EQ(TKVPlatformUtilities::OpenURLInBrowser(TKVStringUTF8(c.text)), c.valid) << c.text;
        EXPECT_EQ(TKVPlatformUtilities::OpenLocalURLInBrowser(TKVStringUTF8(c.text)), c.valid) << c.text;
        if (c.valid) {
            ASSERT_EQ(gOpened.size(), 2u) << c.text;
            EXPECT_EQ(gOpened[0], c.text);
            EXPECT_EQ(gOpened[1], c.text);
        } else {
            EXPECT_TRUE(gOpened.empty()) << c.text;
        }
    }
}

TEST_F(PlatformUtilities, TheOpenersFailureIsReported) {
    gOpenerAnswer = false;
    EXPECT_FALSE(TKVPlatformUtilities::OpenURLInBrowser(TKVStringUTF8("https://example.invalid/")));
    EXPECT_EQ(gOpened.size(), 1u);
}

TEST_F(PlatformUtilities, ReachabilityNeedsARouteWithoutAConnectionStep) {
    // The default knows no route: offline.
    EXPECT_FALSE(TKVPlatformUtilities::CanAccessInternet());

    static uint32_t flags = 0;
    static bool readable = true;
    TKVPlatformUtilities::SetReachabilityProbe([](uint32_t* out) {
        *out = flags;
        return readable;
    });
    const struct {
        uint32_t flags;
        bool readable;
        bool online;
    } cases[] = {
        {0x2, true, true},  {0x2 | 0x1, true, true}, {0x2 | 0x4, true, false},  // dial-up or VPN first
        {0x0, true, false}, {0x4, true, false},      {0x2, false, false},       // flags not readable
    };
    for (const auto& c : cases) {
        flags = c.flags;
        readable = c.readable;
        EXPECT_EQ(TKVPlatformUtilities::CanAccessInternet(), c.online) << c.flags << " " << c.readable;
    }
}

TEST_F(PlatformUtilities, TickCountIsTheHostClock) {
    SetTickCountSource([]() -> int32_t { return 4242; });
    EXPECT_EQ(TKVPlatformUtilities::TickCount(), 4242);
    SetTickCountSource(nullptr);
}

TEST(PlatformUtilitiesLaunch, TheUrlIsOneArgumentAndNoShellReadsIt) {
    const fs::path dir = fs::temp_directory_path() / ("launch_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "opener";
    const fs::path log = dir / "args";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << log.string() << "'\nexit 0\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    const std::string url = "http://x/a;touch${IFS}" + (dir / "pwned").string() + "&b=$(id)|`id`";
    ASSERT_TRUE(LaunchURLWithProgram(script.c_str(), url));
    std::ifstream in(log);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));

    {
        std::ofstream s(script);
        s << "#!/bin/sh\nexit 3\n";
    }
    EXPECT_FALSE(LaunchURLWithProgram(script.c_str(), "http://x/"));
    // An opener that runs the browser itself and stays: the caller is answered after a short
    // wait instead of hanging until the browser closes.
    {
        std::ofstream s(script);
        s << "#!/bin/sh\necho $$ > '" << (dir / "pid").string() << "'\nexec sleep 30 </dev/null >/dev/null 2>&1\n";
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(LaunchURLWithProgram(script.c_str(), "http://x/"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    {
        std::ifstream pidFile(dir / "pid");
        pid_t lingering = 0;
        if (pidFile >> lingering && lingering > 0) ::kill(lingering, SIGKILL);
    }
    EXPECT_FALSE(LaunchURLWithProgram((dir / "no-such-program").c_str(), "http://x/"));
    EXPECT_FALSE(LaunchURLWithProgram(nullptr, "http://x/"));
    EXPECT_FALSE(LaunchURLWithProgram(script.c_str(), std::string("http://x/\0y", 11)));
    fs::remove_all(dir);
}

}  // namespace
