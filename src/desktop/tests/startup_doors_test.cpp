// The real start-up, desktop layer and shell together, installs every door the program has: a door
// left at its default answers as nothing is there, which tests hide by installing fakes. The door
// names come from the public headers, as declared, so a new door is checked without listing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/apple_events.h"
#include "app/quorvel_bridge.h"
#include "app/startup.h"
#include "desktop/desktop_application.h"
#include "host/door_ledger.h"

namespace {

namespace fs = std::filesystem;

// Doors the running program leaves at their defaults on purpose, each with the reason.
const std::map<std::string, std::string> kLeftAtDefault = {
};

std::set<std::string> declaredDoors() {
    const fs::path source = fs::path(TESSARY_RESOURCE_DIR).parent_path();
    static const std::regex declaration(
        R"(\b(?:void|bool|auto)\s+((?:Set|set_|install_|Install|attach_)\w*(?:Host|Door|Doors|Hosts|host|door|doors|hosts))\s*\()");
    std::set<std::string> names;
    for (const char* root : {"src", "apps"}) {
        if (!fs::exists(source / root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(source / root)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".hpp")) continue;
            if (p.string().find("/tests/") != std::string::npos) continue;
            std::ifstream in(p);
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), declaration), end; it != end; ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

// Runs in a process of its own (see the desktop's CMake entry): the start-up changes every door
// of the process, which the other desktop tests set up for themselves.
TEST(StartupDoors, TheProgramsStartUpInstallsEveryDoor) {
    if (!std::getenv("TESSARY_DOOR_TEST")) GTEST_SKIP() << "run by the desktop_doors test entry";
    ::setenv("TESSARY_QUORVEL_BACKEND", "scripted", 1);
    Vimbo::Tessary::Host::ForgetInstalledDoors();
    // As the program's entry point does, less its event loop.
    initializeNSApplication(false);
    InstallSystemRequests();
    QuorvelBridge::SetExecutableFolder(TESSARY_PROGRAM_DIR);
    ASSERT_TRUE(Vimbo::Tessary::loadTessary());

    const std::set<std::string> declared = declaredDoors();
    ASSERT_GT(declared.size(), 50u) << "the door declarations were not found under " << TESSARY_RESOURCE_DIR;
    std::string missing;
    for (const std::string& door : declared) {
        if (Vimbo::Tessary::Host::DoorInstalled(door) || kLeftAtDefault.count(door)) continue;
        missing += "\n  " + door;
    }
    EXPECT_TRUE(missing.empty()) << "doors the start-up leaves at their defaults:" << missing;
    for (const auto& [door, why] : kLeftAtDefault) {
        EXPECT_TRUE(declared.count(door)) << door << " is listed as left at its default but no longer declared";
        EXPECT_FALSE(Vimbo::Tessary::Host::DoorInstalled(door)) << door << " is installed now: take it off the list";
    }
}

}  // namespace
