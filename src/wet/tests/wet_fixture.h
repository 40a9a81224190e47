#pragma once
// A fresh raster engine per test (fixed installed memory, swap file in a private folder), the
// wet services' doors reset, and a recording stop-alert door.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/display_state.h"
#include "document/items.h"
#include "engine/brush_definition.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "wet/lbm_watercolor.h"
#include "wet/wet_host.h"

namespace wet_test {

// The persisted switch of the simulation writes itself back at exit: keep that out of the
// user's own preferences.
inline const bool kPrivateConfig = [] {
    ::setenv("XDG_CONFIG_HOME", "/tmp/tessary-wet-tests-config", 1);
    return true;
}();

inline std::vector<short>& alerts() {
    static std::vector<short> list;
    return list;
}

inline BrushDefinition& test_brush() {
    static BrushDefinition b;
    return b;
}

class WetTest : public ::testing::Test {
protected:
    static long long fixed_memory() { return 512; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-wet-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        Reset();
        SetInstalledMemoryQuery(&WetTest::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        alerts().clear();
        test_brush() = BrushDefinition{};
        WetHost host;
        host.stop_alert = [](short n) { alerts().push_back(n); };
        host.current_brush = [] { return static_cast<const BrushDefinition*>(&test_brush()); };
        host.substituted_brush = host.current_brush;
        SetWetHost(host);
        engine()->UnlinkWCLayer(engine()->wc_layer);
    }

    void TearDown() override {
        engine()->wc_layer = nullptr;
        engine()->oil_owner = nullptr;
        engine()->DisposeDatabases();
        engine()->is_dry = true;
        engine()->oil_mode = false;
        engine()->loaded_tiles.clear();
        SetWetHost(WetHost{});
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

    static LBM_Watercolor* engine() { return LBM_Watercolor::instance(); }
    static ITileManager* manager() { return ITileManager::instance(); }

    // A lattice watercolour brush (dab type 0, pen type 25).
    static void use_lattice_watercolor_brush() {
        test_brush().dab_type = kDabCircular;
        test_brush().pen_type = 25;
    }

    std::string folder;
};

}  // namespace wet_test
