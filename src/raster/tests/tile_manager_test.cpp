#include <memory>
#include <vector>

#include "core/memory_blocks.h"
#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

using Db = std::unique_ptr<IPictureDatabase>;

class TileManagerTest : public EngineTest {
protected:
    // n tiles in the pool, each marked used so that the next request does not hand it out again.
    std::vector<ITile*> MakeTiles(int n) {
        std::vector<ITile*> out;
        for (int i = 0; i < n; ++i) {
            ITile* t = manager()->get_free_tile(gft_any, 0);
            if (!t) break;
            t->stamp = 1;
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(TileManagerTest, NewManagerDefaults) {
    ITileManager* m = manager();
    EXPECT_EQ(m->max_tiles, 8u);
    EXPECT_EQ(m->memory_percent, 75);
    EXPECT_EQ(m->GetDesiredFreeMem(), 5000000);
    EXPECT_EQ(m->place_map_size, 2000);
    EXPECT_EQ(m->GetTotalMemForApp(), 1843968u);
    RIPInfo info = RIP_instance()->GetRIPInfo();
    EXPECT_EQ(info.total_tiles, 0);
    EXPECT_EQ(info.locked_tiles, 0);
    EXPECT_EQ(info.free_tiles, 0);
}

TEST_F(TileManagerTest, BudgetFollowsInstalledMemoryAndPercentage) {
    struct Case {
        long long mb;
        int percent;
        uint32_t tiles;
    } cases[] = {
        {1024, 50, 72},    {1024, 75, 1219},  {1024, 100, 2383}, {2048, 50, 2383},  {2048, 75, 4712},
        {4096, 100, 16358}, {8192, 75, 25675}, {8192, 100, 34992}, {512, 50, 72},    {512, 100, 72},
        {0, 75, 72},
    };
    for (const Case& c : cases) {
        ResetEngine();
        installed_mb() = c.mb;
        RIP_instance()->SetPhysicalMemoryUsage(c.percent);
        EXPECT_EQ(manager()->max_tiles, c.tiles) << c.mb << " MB at " << c.percent << "%";
        EXPECT_EQ(RIP_instance()->GetSystemReservedMemory(), 524288000u);
        EXPECT_NE(manager()->place_map, nullptr);
    }
}

TEST_F(TileManagerTest, LaterPercentagesAreStoredButReleaseOnlyDownToTheBudget) {
    installed_mb() = 8192;
    RIP_instance()->SetPhysicalMemoryUsage(75);
    manager()->max_tiles = 20;
    MakeTiles(12);
    EXPECT_EQ(manager()->get_n_tiles(), 12u);
        manager()->max_tiles = 10;
    RIP_instance()->SetPhysicalMemoryUsage(50);
    EXPECT_EQ(manager()->memory_percent, 50);
    EXPECT_EQ(manager()->max_tiles, 10u);
    EXPECT_EQ(manager()->get_n_tiles(), 10u);
}

TEST_F(TileManagerTest, MemoryPrepReleasesOnlyWhatIsMissing) {
    EXPECT_TRUE(manager()->memory_prep(0));
    EXPECT_TRUE(manager()->memory_prep(1ULL << 40));  // no tiles at all
    StartWithBudget(20);
    MakeTiles(10);
    ASSERT_EQ(manager()->get_n_tiles(), 10u);
    EXPECT_TRUE(manager()->memory_prep(10 * kTileAccountBytes));
    EXPECT_EQ(manager()->get_n_tiles(), 10u);
    EXPECT_TRUE(manager()->memory_prep(11 * kTileAccountBytes));
    EXPECT_EQ(manager()->get_n_tiles(), 9u);
    // Asking for more than all but the last tile can give fails, and keeps one tile.
    EXPECT_FALSE(manager()->memory_prep(100 * kTileAccountBytes));
    EXPECT_EQ(manager()->get_n_tiles(), 1u);
    EXPECT_EQ(manager()->free_mem(-5), -5);
    EXPECT_EQ(manager()->free_mem(1), 0);  // the last tile stays
}

TEST_F(TileManagerTest, MemoryPrepCountsTilesAboveTheBudgetAndSparesLockedOnes) {
    StartWithBudget(20);
    std::vector<ITile*> tiles = MakeTiles(12);
    manager()->max_tiles = 10;  // two tiles more than the budget allows
    EXPECT_TRUE(manager()->memory_prep(kTileAccountBytes));
    EXPECT_EQ(manager()->get_n_tiles(), 9u);
    // With every tile but one locked, only that one can be given back.
    int locked = 0;
    for (queue* q = manager()->pool.next; q != &manager()->pool; q = q->next)
        if (locked++ > 0) ITile::FromPoolLink(q)->flags |= kTileLocked;
    EXPECT_FALSE(manager()->memory_prep(3 * kTileAccountBytes));
    EXPECT_EQ(manager()->get_n_tiles(), 8u);
    for (queue* q = manager()->pool.next; q != &manager()->pool; q = q->next)
        ITile::FromPoolLink(q)->flags &= ~kTileLocked;
}

TEST_F(TileManagerTest, MemoryPrepDoorReachesTheManager) {
    RIP_instance()->init();
    StartWithBudget(12);
    MakeTiles(12);
    EXPECT_TRUE(CallMemoryPrep(2 * kTileAccountBytes));
    EXPECT_EQ(manager()->get_n_tiles(), 10u);
}

TEST_F(TileManagerTest, FreeTileChoicePrefersUnusedThenNewThenOldest) {
    StartWithBudget(3);
    EXPECT_EQ(manager()->get_free_tile(gft_reuse, 0), nullptr);
    EXPECT_EQ(manager()->get_n_tiles(), 0u);
    Db db(RIP_instance()->CreatePictureDatabase(240 * 3, 240, 0, tile_data_pixels, 0, 0));
    // Three written tiles, stamped in column order.
    ITile* t0 = db->load_tile(0, 0, true, false, false);
    ITile* t1 = db->load_tile(1, 0, true, false, false);
    ITile* t2 = db->load_tile(2, 0, true, false, false);
    EXPECT_EQ(manager()->get_n_tiles(), 3u);
    db->load_tile(0, 0, false, false, true);  // t0 is now the most recent
    // At the budget the least recently used tile comes back, written back and detached.
    ITile* reused = manager()->get_free_tile(gft_any, 0);
    EXPECT_EQ(reused, t1);
    EXPECT_EQ(db->slot(1, 0)->tile, nullptr);
    EXPECT_TRUE(db->slot(1, 0)->flags & kSlotConstant);  // it held only zeros
    EXPECT_TRUE(reused->flags & kTileFree);
    // A free, never-used tile at the front is preferred over making a new one.
    manager()->max_tiles = 5;
    manager()->ungrab_tile(reused);
    EXPECT_EQ(manager()->get_free_tile(gft_any, 0), reused);
    reused->stamp = 1;
    // Locked tiles and tiles stamped 0xFFFFFFFF are never chosen.
    t0->flags |= kTileLocked;
    t2->stamp = 0xFFFFFFFFu;
    manager()->max_tiles = 4;
    ITile* fresh = manager()->get_free_tile(gft_any, 0);
    EXPECT_NE(fresh, t0);
    EXPECT_NE(fresh, t2);
    EXPECT_EQ(manager()->get_n_tiles(), 4u);
}

TEST_F(TileManagerTest, ConstantTilesAreHandedOverWithTheirContents) {
    StartWithBudget(4);
    Db a(RIP_instance()->CreatePictureDatabase(240, 240, 0x11223344u, tile_data_pixels, 0, 0));
    Db b(RIP_instance()->CreatePictureDatabase(240, 240, 0x11223344u, tile_data_pixels, 0, 0));
    EXPECT_EQ(manager()->get_free_tile(gft_const, 0x11223344u), nullptr);
    ITile* t = a->load_tile(0, 0, false, false, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, kTileConstant);
    EXPECT_EQ(manager()->FindConstTile(0x11223344u), t);
    EXPECT_EQ(manager()->FindConstTile(0x11223345u), nullptr);
    // The second raster's read of the same constant takes the tile over without filling it.
    ITile* u = b->load_tile(0, 0, false, false, true);
    EXPECT_EQ(u, t);
    EXPECT_EQ(a->slot(0, 0)->tile, nullptr);
    EXPECT_EQ(b->slot(0, 0)->tile, t);
    EXPECT_EQ(manager()->get_n_tiles(), 1u);
    EXPECT_EQ(a->GetPixel(100, 100), 0x11223344u);
    // Written, it stops being shareable.
    b->load_tile(0, 0, true, false, false);
    EXPECT_EQ(manager()->FindConstTile(0x11223344u), nullptr);
    EXPECT_FALSE(b->slot(0, 0)->flags & kSlotConstant);
}

TEST_F(TileManagerTest, PendingTilesReachThePoolBackInStampOrder) {
    StartWithBudget(8);
    std::vector<ITile*> t = MakeTiles(3);
    // A fourth request reorders the pending list first.
    ITile::LRU = 101;
    t[0]->stamp = 99;
    t[1]->stamp = 75;
    t[2]->stamp = 51;
    for (ITile* x : t) x->UpdateLRUTimeList();
    t[0]->UpdateLRUTimeList();  // already listed: no second link
    manager()->get_free_tile(gft_any, 0);
    // The new tile went to the back last; before it: 75, 51, 99.
    queue* back = manager()->pool.prev->prev;
    EXPECT_EQ(ITile::FromPoolLink(back), t[0]);
    EXPECT_EQ(ITile::FromPoolLink(back->prev), t[2]);
    EXPECT_EQ(ITile::FromPoolLink(back->prev->prev), t[1]);
    EXPECT_EQ(manager()->lru_list.next, &manager()->lru_list);
}

TEST_F(TileManagerTest, MergeSortIsStableAndLinksTheHeadAfterTheFirst) {
    struct Node {
        queue link;
        int key;
        int order;
    };
    std::vector<Node> nodes(13);
    queue head;
    initqueue(&head);
    for (int i = 0; i < 13; ++i) {
        nodes[i].key = (i * 7) % 4;
        nodes[i].order = i;
        insqueue(head.prev, &nodes[i].link);
    }
    ITileManager::queue_mergesort(
        &head,
        [](queue* a, queue* b) {
            int ka = reinterpret_cast<Node*>(a)->key, kb = reinterpret_cast<Node*>(b)->key;
            return ka < kb ? -1 : ka > kb ? 1 : 0;
        },
        &head);
    std::vector<Node*> seen;
    for (queue* q = head.next; q != &head; q = q->next) {
        ASSERT_EQ(q->next->prev, q);
        seen.push_back(reinterpret_cast<Node*>(q));
    }
    ASSERT_EQ(seen.size(), 13u);
    // The walk meets the sorted order from its second element, the first coming last.
    std::vector<Node*> sorted(seen.end() - 1, seen.end());
    sorted.insert(sorted.end(), seen.begin(), seen.end() - 1);
    for (size_t i = 1; i < sorted.size(); ++i) {
        ASSERT_LE(sorted[i - 1]->key, sorted[i]->key);
        if (sorted[i - 1]->key == sorted[i]->key) {
            ASSERT_LT(sorted[i - 1]->order, sorted[i]->order);
        }
    }
}

TEST_F(TileManagerTest, VirtualReservePagesCounts) {
    StartWithBudget(200);
    MakeTiles(20);
    // Every tile is marked used after each reservation, so the next one has to create tiles.
    auto mark_all_used = [&] {
        for (queue* q = manager()->pool.next; q != &manager()->pool; q = q->next) ITile::FromPoolLink(q)->stamp = 1;
    };
    manager()->virtual_reserve_pages(1);
    EXPECT_EQ(manager()->get_n_tiles(), 20u);
    manager()->virtual_reserve_pages(15);  // cut to 12: 20 - 15 would leave fewer than 8
    EXPECT_EQ(manager()->get_n_tiles(), 32u);
    mark_all_used();
    manager()->virtual_reserve_pages(100);
    EXPECT_EQ(manager()->get_n_tiles(), 132u);
    mark_all_used();
    manager()->max_tiles = 1000;
    manager()->virtual_reserve_pages(300);  // at most 136
    EXPECT_EQ(manager()->get_n_tiles(), 132u + 136u);
    EXPECT_EQ(manager()->locked_tiles(), 0);
    // The prepared tiles wait at the front of the pool.
    EXPECT_TRUE(ITile::FromPoolLink(manager()->pool.next)->flags & kTileFree);
}

TEST_F(TileManagerTest, GrabbedTilesAreCountedAsLockedAndNeverReused) {
    StartWithBudget(2);
    ITile* g = manager()->grab_tile();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->flags & (kTileLocked | kTileGrabbed), kTileLocked | kTileGrabbed);
    EXPECT_EQ(manager()->locked_tiles(), 1);
    ITile* other = manager()->get_free_tile(gft_any, 0);
    g->stamp = 1;
    other->stamp = 1;
    EXPECT_EQ(manager()->get_free_tile(gft_reuse, 0), other);
    manager()->ungrab_tile(g);
    EXPECT_EQ(manager()->locked_tiles(), 0);
    EXPECT_EQ(manager()->free_tiles(), 2);
    EXPECT_EQ(manager()->pool.next, &g->pool_link);
    RIPInfo info = RIP_instance()->GetRIPInfo();
    EXPECT_EQ(info.total_tiles, 2);
    EXPECT_EQ(info.free_tiles, 2);
}

}  // namespace
