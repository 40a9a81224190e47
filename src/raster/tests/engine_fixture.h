#pragma once
// A fresh raster engine per test: a new tile manager with a fixed installed-memory figure, the
// swap file in a private temporary folder, and no host services until a test installs them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"

class EngineTest : public ::testing::Test {
protected:
    static long long& installed_mb() {
        static long long mb = 512;
        return mb;
    }
    static long long fixed_memory() { return installed_mb(); }

    void SetUp() override {
        char templ[] = "/tmp/tessary-raster-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        installed_mb() = 512;
        SetInstalledMemoryQuery(&EngineTest::fixed_memory);
    }

    void TearDown() override {
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static void ResetEngine() {
        ITileManager::instance()->close_temp_file();
        ITileManager::finalize();
        RIP_instance()->FinalizeFloatCombine();
        HostInfoStorage::pfnAppFreeMemCallback = nullptr;
        HostInfoStorage::pfnAppStopAlertCallback = nullptr;
        HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar = nullptr;
        HostInfoStorage::tempFileLocation[0] = 0;
        showSwapFileError = false;
    }

    ITileManager* manager() { return ITileManager::instance(); }

    // Fixes the budget (which also connects the swap file's client) and then narrows it.
    void StartWithBudget(uint32_t tiles) {
        RIP_instance()->SetPhysicalMemoryUsage(75);
        manager()->max_tiles = tiles;
    }

    std::string folder;
};
