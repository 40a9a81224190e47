// Every test of the shell runs with fresh per-user folders and the program's own resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/alerts.h"

namespace {

struct FreshFolders : ::testing::Environment {
    std::string root;
    FreshFolders() {
        char pattern[] = "/tmp/tessary-app-tests-XXXXXX";
        root = ::mkdtemp(pattern);
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            std::string dir = root + "/" + var;
            std::filesystem::create_directories(dir);
            ::setenv(var, dir.c_str(), 1);
        }
        ::setenv("TESSARY_RESOURCE_DIR", TESSARY_RESOURCE_DIR, 1);
        InstallAlerts();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

FreshFolders* gFolders = new FreshFolders();
auto* gRegistered = ::testing::AddGlobalTestEnvironment(gFolders);

}  // namespace
