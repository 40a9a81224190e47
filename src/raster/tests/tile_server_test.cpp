#include <sys/stat.h>

#include "engine_fixture.h"
#include "raster/swap_file.h"
#include "raster/tile_server.h"

namespace {

class TileServerTest : public EngineTest {};

TEST_F(TileServerTest, SelfTestNeedsAConnectedClient) {
    TileServerController::finalize();
    ASSERT_EQ(TileServerController::pClient, nullptr);
    EXPECT_FALSE(testTileSwap());  // every call fails at once without a client
    EXPECT_TRUE(testTileSwap(0, 100));  // nothing asked, nothing failed
    EXPECT_FALSE(testTileSwap(1, 1));
}

TEST_F(TileServerTest, SelfTestWritesAndReadsBeyondOneGibibyte) {
    StartWithBudget(8);  // connects the swap file's client
    ASSERT_TRUE(manager()->open_temp_file(false));
    ASSERT_NE(TileServerController::pClient, nullptr);
    ASSERT_GE(TileServerController::pClient->forkRefNum, 0);
    // A shrunken run: three blocks of four offsets each.
    EXPECT_TRUE(testTileSwap(3, 4));
    struct stat st {};
    ASSERT_EQ(fstat(TileServerController::pClient->forkRefNum, &st), 0);
    // The last write ends at 1 GiB + 200 + 3 + 230,400.
    EXPECT_EQ(st.st_size, static_cast<off_t>(kTileSwapTestStart + 203 + 230400));
    // A client whose file is gone fails every call.
    TileServerController::pClient->terminate();
    EXPECT_FALSE(testTileSwap(1, 2));
}

}  // namespace
