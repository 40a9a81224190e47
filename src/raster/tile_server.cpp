// The swap client's self-test beyond 1 GiB.
#include "raster/tile_server.h"

#include <vector>

#include "raster/swap_file.h"
#include "raster/tile.h"

bool testTileSwap(int blocks, int offsets_per_block) {
    TileServerController* server = TileServerController::getInstance();
    // The contents do not matter; zeroed so that nothing undefined is written out.
    std::vector<unsigned> buffer(kTileValues, 0u);
    long failures = 0;
    for (int k = 0; k < blocks; ++k) {
        const unsigned long long b = kTileSwapTestStart + 100ull * static_cast<unsigned long long>(k);
        // All swap I/O goes through the swap file's section.
        for (int i = 0; i < offsets_per_block; ++i) {
            bool ok;
#pragma omp critical(gWorkingFile)
            ok = server->sendTile(buffer.data(), b + static_cast<unsigned long long>(i));
            if (!ok) ++failures;
        }
        for (int i = 0; i < offsets_per_block; ++i) {
            bool ok;
#pragma omp critical(gWorkingFile)
            ok = server->getTile(buffer.data(), b + static_cast<unsigned long long>(i));
            if (!ok) ++failures;
        }
    }
    return failures == 0;
}
