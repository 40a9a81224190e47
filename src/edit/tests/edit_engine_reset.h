#pragma once
// Puts the raster engine back as a fresh process has it: the tile manager closed and finalised,
// and the host callbacks and swap-file state the edit tests touch cleared.
#include "raster/tile_manager.h"

inline void reset_edit_test_engine() {
    ITileManager::instance()->close_temp_file();
    ITileManager::finalize();
    HostInfoStorage::pfnAppFreeMemCallback = nullptr;
    HostInfoStorage::tempFileLocation[0] = 0;
    showSwapFileError = false;
}
