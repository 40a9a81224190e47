#pragma once
// A fresh raster engine per test (fixed installed memory, swap file in a private folder) and
// helpers to fill and read whole pictures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/display_state.h"
#include "document/items.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"

class DocumentTest : public ::testing::Test {
protected:
    static long long fixed_memory() { return 512; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-document-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        Reset();
        SetInstalledMemoryQuery(&DocumentTest::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
    }

    void TearDown() override {
        canvas::main_buffer = nullptr;
        deinitializeDisplayCode();
        RIP_terminate();
        Reset();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static void Reset() {
        ITileManager::instance()->close_temp_file();
        ITileManager::finalize();
        HostInfoStorage::pfnAppFreeMemCallback = nullptr;
        HostInfoStorage::tempFileLocation[0] = 0;
        showSwapFileError = false;
    }

    // Narrows the tile budget so that pictures must go through the swap file.
    void Budget(uint32_t tiles) { ITileManager::instance()->max_tiles = tiles; }

    static std::vector<uint32_t> Read(IPictureDatabase* db, int w, int h) {
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) db->pb_get(static_cast<short>(y), 0, static_cast<short>(w), &out[size_t(y) * w]);
        return out;
    }
    static void Write(IPictureDatabase* db, int w, int h, const std::vector<uint32_t>& px) {
        std::vector<uint32_t> row(px);
        for (int y = 0; y < h; ++y) db->pb_put(static_cast<short>(y), 0, static_cast<short>(w), &row[size_t(y) * w]);
    }
    static std::vector<uint32_t> Pattern(int w, int h, uint32_t seed) {
        std::vector<uint32_t> v(static_cast<size_t>(w) * h);
        uint32_t s = seed * 2654435761u + 1;
        for (auto& p : v) {
            s = s * 1664525u + 1013904223u;
            p = s;
        }
        return v;
    }

    std::string folder;
};
