#include <memory>

#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

class TileSlotTest : public EngineTest {};

TEST_F(TileSlotTest, NewSlotAndItsDerivedCaches) {
    ITileControl s;
    EXPECT_EQ(s.alpha_bounds, 0x0000EFEFu);
    EXPECT_EQ(s.full_bounds, 0x0000EFEFu);
    EXPECT_EQ(s.tile, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.cache_stale[i], 1);

    void* block = nullptr;
    EXPECT_TRUE(s.GetCacheTile(ITileControl::cache_quarter, block));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(s.GetCacheMemoryAllocated(), 14400);
    s.ValidateCache(ITileControl::cache_quarter);
    void* again = nullptr;
    EXPECT_FALSE(s.GetCacheTile(ITileControl::cache_quarter, again));
    EXPECT_EQ(again, block);
    s.RGetTile(true);
    EXPECT_FALSE(s.GetCacheTile(ITileControl::cache_quarter, again));
    s.RGetTile(false);
    EXPECT_TRUE(s.GetCacheTile(ITileControl::cache_quarter, again));
    s.DisposeCache();
    EXPECT_EQ(s.GetCacheMemoryAllocated(), 0);
    s.GetCacheTile(ITileControl::cache_half, block);
    s.GetCacheTile(ITileControl::cache_sixteenth, block);
    EXPECT_EQ(s.GetCacheMemoryAllocated(), 58500);
    int counts[4] = {9, 9, 9, 9};
    s.GetTileUseCounts(counts);
    EXPECT_EQ(counts[3], 0);
}

TEST_F(TileSlotTest, CopyingMovesStateButNeverCaches) {
    ITileControl a, b;
    a.alpha_bounds = 0x01020304u;
    a.full_bounds = 0x05060708u;
    a.flags = kSlotConstant;
    a.value = 9;
    a.swap_offset = 230400;
    void* block;
    b.GetCacheTile(ITileControl::cache_half, block);
    b = a;
    EXPECT_EQ(b.full_bounds, 0x05060708u);
    EXPECT_EQ(b.value, 9u);
    EXPECT_EQ(b.swap_offset, 230400);
    EXPECT_EQ(b.GetCacheMemoryAllocated(), 0);
    b.Clear();
    EXPECT_EQ(b.flags, 0u);
    EXPECT_EQ(b.swap_offset, 0);
    EXPECT_EQ(b.alpha_bounds, 0x01020304u);  // bounds survive Clear
    ITileControl c;
    c.RSwapBounds(b);
    EXPECT_EQ(c.alpha_bounds, 0x01020304u);
    EXPECT_EQ(b.alpha_bounds, kBoundsWholeTile);
}

TEST_F(TileSlotTest, ResetToFreeKeepsDataValueAndPoolPosition) {
    ITile* t = manager()->get_free_tile(gft_any, 0);
    ASSERT_NE(t, nullptr);
    t->data[3] = 33;
    t->value = 44;
    t->flags = kTileDirty | kTileConstant;
    manager()->UpdateConstiness(t);
    EXPECT_EQ(manager()->FindConstTile(44), t);
    t->UpdateLRUTimeList();
    t->UpdateLRUTimeList();
    EXPECT_EQ(manager()->lru_list.next, &t->lru_link);
    EXPECT_EQ(manager()->lru_list.next->next, &manager()->lru_list);
    queue* before = t->pool_link.prev;
    t->init_tile();
    EXPECT_EQ(t->flags, kTileFree);
    EXPECT_EQ(t->data[3], 33u);
    EXPECT_EQ(t->value, 44u);
    EXPECT_EQ(t->in_lru_list, 0u);
    EXPECT_EQ(t->pool_link.prev, before);
    EXPECT_EQ(manager()->FindConstTile(44), nullptr);
}

TEST_F(TileSlotTest, DirtyTileEndsConstantAndAliasedStates) {
    ITile* t = manager()->get_free_tile(gft_any, 0);
    ITileControl s;
    s.flags = kSlotConstant | kSlotAliased | kSlotSwapPlace;
    t->flags = kTileConstant;
    t->value = 5;
    manager()->UpdateConstiness(t);
    s.DirtyTile(t);
    EXPECT_EQ(s.flags, kSlotSwapPlace);
    EXPECT_EQ(t->flags, kTileDirty);
    EXPECT_EQ(manager()->FindConstTile(5), nullptr);
}

TEST_F(TileSlotTest, AliasingNeedsAnOpenSwapFileAndRestoresPlaces) {
    ITileControl doc, undo;
    EXPECT_FALSE(ITileControl::alias_tile_for_undo(&doc, &undo));
    EXPECT_EQ(doc.flags, 0u);
    StartWithBudget(8);
    ASSERT_TRUE(manager()->open_temp_file(false));
    ASSERT_TRUE(manager()->allocate_tile_in_temp_file(&doc));
    ASSERT_TRUE(manager()->allocate_tile_in_temp_file(&undo));
    int64_t dp = doc.swap_offset, up = undo.swap_offset;
    doc.flags |= kSlotConstant;
    doc.value = 77;
    ASSERT_TRUE(ITileControl::alias_tile_for_undo(&doc, &undo));
    EXPECT_EQ(doc.swap_offset, up);
    EXPECT_EQ(undo.swap_offset, dp);
    EXPECT_TRUE(undo.flags & kSlotConstant);
    EXPECT_EQ(undo.value, 77u);
    EXPECT_TRUE(doc.flags & kSlotAliased);
    ASSERT_TRUE(ITileControl::unalias_tile_for_undo(&doc, &undo));
    EXPECT_EQ(doc.swap_offset, dp);
    EXPECT_EQ(undo.swap_offset, up);
    EXPECT_FALSE(doc.flags & kSlotAliased);
    EXPECT_FALSE(ITileControl::unalias_tile_for_undo(&doc, &undo));
    // A lost slot is never shared.
    doc.flags |= kSlotLost;
    EXPECT_FALSE(ITileControl::alias_tile_for_undo(&doc, &undo));
}

int g_alerts = 0;
void CountAlert(short code) { g_alerts += code == 603; }

TEST_F(TileSlotTest, PendingSwapErrorIsReportedOnce) {
    g_alerts = 0;
    ITileControl::checkTempFileError();
    RIP_instance()->SetReportRipErrorCallback(CountAlert);
    ITileControl::checkTempFileError();
    EXPECT_EQ(g_alerts, 0);
    showSwapFileError = true;
    ITileControl::checkTempFileError();
    ITileControl::checkTempFileError();
    manager()->get_free_tile(gft_any, 0);
    EXPECT_EQ(g_alerts, 1);
    EXPECT_FALSE(showSwapFileError);
}

TEST_F(TileSlotTest, DebugTextNeverReadsPastTheTile) {
    StartWithBudget(8);
    std::unique_ptr<IPictureDatabase> db(RIP_instance()->CreatePictureDatabase(240, 240, 0, tile_data_pixels, 0, 0));
    ITile* t = db->load_tile(0, 0, true, false, false);
    ASSERT_NE(t, nullptr);
    t->data[57599] = 5;
    EXPECT_EQ(t->GetDataAsText(1000, 300, true), t->GetDataAsText(240, 240, true));
    EXPECT_EQ(t->GetDataAsText(-4, 2, true), "0\n");
    // A line end after every 30th value and after the row.
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "0 ";
    EXPECT_EQ(t->GetDataAsText(31, 1, false), thirty + "\n0 \n");
}

TEST_F(TileSlotTest, CleansedSlotGivesUpTileAndPlace) {
    StartWithBudget(8);
    std::unique_ptr<IPictureDatabase> db(RIP_instance()->CreatePictureDatabase(240, 240, 0, tile_data_pixels, 0, 0));
    unsigned v = 3;
    db->pb_put(0, 0, 1, &v);
    ITileControl* s = db->slot(0, 0);
    ITile* t = s->tile;
    ASSERT_TRUE(manager()->flush_tile(t, false));
    ASSERT_TRUE(s->flags & kSlotSwapPlace);
    s->cleanse_undo_tile();
    EXPECT_EQ(s->tile, nullptr);
    EXPECT_FALSE(s->flags & kSlotSwapPlace);
    EXPECT_EQ(s->swap_offset, 0);
    EXPECT_EQ(manager()->place_map[1], 0);
    EXPECT_EQ(ITile::FromPoolLink(manager()->pool.next), t);
    EXPECT_EQ(t->flags, kTileFree);
}

}  // namespace
