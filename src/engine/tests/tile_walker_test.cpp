#include <omp.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <utility>
#include <vector>

#include "document/display_state.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine/tile_walker.h"
#include "engine_test_host.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile.h"
#include "raster/tile_manager.h"

using engine_test::EngineTest;

namespace {

// A fresh raster engine with a fixed budget and a document of 1,000 x 700 pixels (5 x 3 tiles).
class TileWalkerTest : public EngineTest {
 protected:
  static long long fixed_memory() { return 512; }
  static constexpr int W = 1000, H = 700;
  std::string folder;
  canvas* doc = nullptr;

  void SetUp() override {
    EngineTest::SetUp();
    char templ[] = "/tmp/tessary-engine-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder = templ;
    SetInstalledMemoryQuery(&TileWalkerTest::fixed_memory);
    RIP_instance()->init();
    RIP_instance()->SetSystemPreferences(folder.c_str());
    RIP_instance()->SetPhysicalMemoryUsage(75);
    doc = make_picture(H, W, "/tmp/walker.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
  }
  void TearDown() override {
    dispose_store_contexts();
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    host.main_drawing_mask = nullptr;
    host.main_drawing_undo = false;
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
    deinitializeDisplayCode();
    RIP_terminate();
    ITileManager::instance()->close_temp_file();
    ITileManager::finalize();
    SetInstalledMemoryQuery(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  static std::vector<std::pair<int, int>>& visits() {
    static std::vector<std::pair<int, int>> v;
    return v;
  }
  static void record(contextinfo*, tileinfo* t) { visits().emplace_back(t->col, t->row); }

  std::vector<std::pair<int, int>> walk(short type, Rect r, picture* p) {
    visits().clear();
    contextinfo c;
    c.pic = p;
    c.type = type;
    c.rect = &r;
    c.state = state;
    for_all_tiles_touching_rect(&c, record);
    return visits();
  }
};

using Tiles = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(TileWalkerTest, RangesClampToTheGridRowByRow) {
  EXPECT_EQ(walk(kContextColor, Rect{0, 0, 0, 0}, doc), (Tiles{{0, 0}}));  // right and bottom 0
  EXPECT_EQ(walk(kContextColor, Rect{-50, -50, 10, 250}, doc), (Tiles{{0, 0}, {1, 0}}));
  EXPECT_EQ(walk(kContextColor, Rect{650, 900, 2000, 3000}, doc), (Tiles{{3, 2}, {4, 2}}));
  EXPECT_EQ(walk(kContextColor, Rect{230, 470, 250, 490}, doc), (Tiles{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
  EXPECT_TRUE(walk(kContextColor, Rect{800, 0, 900, 10}, doc).empty());  // below the picture
  EXPECT_TRUE(walk(5, Rect{0, 0, 10, 10}, doc).empty());
  EXPECT_TRUE(walk(kContextDepth, Rect{0, 0, 10, 10}, doc).empty());  // no depth database
  EXPECT_EQ(state->mask_param, 4);
  EXPECT_EQ(state->mask_channel, 0);
}

TEST_F(TileWalkerTest, ChannelMasksWalkTheirOwnWideTiles) {
  canvas* wide = make_picture(300, 2000, "/tmp/wide.tsy", 0x00FFFFFF, false, false);
  ASSERT_NE(wide, nullptr);
  user_mask channel;
  picture_database::new_database(channel.db, wide, 2000, 300, 0, tile_data_pixels, false, 0.0, 0.0);
  mask_entry entry;
  entry.type = kMaskEntryChannel;
  entry.mask = &channel;
  host.main_drawing_picture = wide;
  host.main_drawing_buffer = wide;
  Rect r{0, 950, 10, 1950};
  EXPECT_EQ(walk(kContextColor, r, wide), (Tiles{{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}));
  host.main_drawing_mask = &entry;
  EXPECT_TRUE(walk(kContextColor, r, wide).empty());  // a pen store walks nothing
  Tiles mask_tiles = walk(kContextMask, r, wide);
  ASSERT_FALSE(mask_tiles.empty());
  EXPECT_EQ(mask_tiles.front().first, 0);
  EXPECT_EQ(mask_tiles.back().first, 2);
  EXPECT_EQ(state->mask_param, 1);
  EXPECT_EQ(state->mask_channel, 0);
  host.main_drawing_mask = nullptr;
  walk(kContextMask, r, wide);  // the picture's own top bytes
  EXPECT_EQ(state->mask_param, 4);
  EXPECT_EQ(state->mask_channel, 3);
  channel.db.release();
  host.main_drawing_picture = doc;
  host.main_drawing_buffer = doc;
  dispose_picture(wide);
  canvas::main_buffer = doc;
}

namespace {

// Paints every pixel of the tile the value in the context's datum.
void fill_tile(contextinfo* c, tileinfo* t) {
  if (!t->tiles[0]) return;
  uint32_t value = *static_cast<uint32_t*>(c->data);
  for (int i = 0; i < kTileValues; ++i) t->tiles[0]->data[i] = value;
}

}  // namespace

TEST_F(TileWalkerTest, PreloadCopiesTilesForUndoAndParallelWalkPaintsThem) {
  std::vector<uint32_t> before(W);
  doc->pd->pb_get(300, 0, W, before.data());
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  Rect r{200, 200, 500, 700};  // rows 0 to 2, columns 0 to 2
  uint32_t paint = 0x00123456u;
  contextinfo c;
  c.pic = doc;
  c.type = kContextColor;
  c.rect = &r;
  c.data = &paint;
  preload_tiles_touching_rect(&c, newest_undo_entry(doc));
  for_all_preloaded_tiles_touching_rect_parallel(&c, fill_tile);
  unlock_tiles_touching_rect(&c);
  done_with_undo();
  std::vector<uint32_t> after(W);
  doc->pd->pb_get(300, 0, W, after.data());
  EXPECT_EQ(after[0], paint);
  EXPECT_EQ(after[719], paint);
  EXPECT_EQ(after[720], before[720]);  // column 3 is outside the walk
  undo(false);
  doc->pd->pb_get(300, 0, W, after.data());
  EXPECT_EQ(after, before);
  // Every tile of the walk came back unlocked.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      if (ITile* t = doc->pd->slot(col, row)->tile) {
        EXPECT_EQ(t->flags & kTileLocked, 0u);
      }
}

namespace {

constexpr int kSlotsWatched = 64;
std::atomic<int> g_slot_holders[kSlotsWatched];
std::atomic<int> g_shared_slots{0};
std::atomic<int> g_tiles_walked{0};

// Holds the thread's slot for a moment; a second thread in the same slot meanwhile counts.
void hold_slot(contextinfo*, tileinfo* t) {
  const long slot = t - tileinfo_array;
  if (slot < 0 || slot >= kSlotsWatched) {
    g_shared_slots++;
    return;
  }
  if (g_slot_holders[slot].fetch_add(1) != 0) g_shared_slots++;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  g_slot_holders[slot].fetch_sub(1);
  g_tiles_walked++;
}

}  // namespace

// The slots are made for the team of the engine's start; a later, larger team gets a slot per
// thread instead of several threads writing one.
TEST_F(TileWalkerTest, ALargerTeamThanAtStartGetsASlotPerThread) {
  const int team_before = omp_get_max_threads();
  dispose_store_contexts();
  omp_set_num_threads(2);
  ASSERT_TRUE(allocate_store_contexts());
  ASSERT_EQ(g_max_num_threads, 2);
  omp_set_num_threads(8);
  Rect r{0, 0, H, W};  // all 15 tiles
  contextinfo c;
  c.pic = doc;
  c.type = kContextColor;
  c.rect = &r;
  g_shared_slots = 0;
  g_tiles_walked = 0;
  for_all_preloaded_tiles_touching_rect_parallel(&c, hold_slot);
  omp_set_num_threads(team_before);
  EXPECT_EQ(g_max_num_threads, 8);
  EXPECT_EQ(g_tiles_walked.load(), 15);
  EXPECT_EQ(g_shared_slots.load(), 0);
  // Inside a parallel region the slots cannot be replaced: the answer is no, the slots stay.
  bool grown = true;
#pragma omp parallel num_threads(2)
  {
#pragma omp master
    grown = reserve_thread_slots(16);
  }
  EXPECT_FALSE(grown);
  EXPECT_EQ(g_max_num_threads, 8);
}
