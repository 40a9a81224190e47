#include <omp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

using Db = std::unique_ptr<IPictureDatabase>;

class UndoAliasTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartWithBudget(64);
    }
    Db Make(short w, short h, unsigned bg = 0) {
        return Db(RIP_instance()->CreatePictureDatabase(w, h, bg, tile_data_pixels, 0, 0));
    }
    static std::vector<unsigned> Read(IPictureDatabase* db) {
        const int w = db->tiles_across * 240, h = db->tiles_down * 240;
        std::vector<unsigned> out(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) db->pb_get(static_cast<short>(y), 0, static_cast<short>(w), &out[y * w]);
        return out;
    }
    static void Paint(IPictureDatabase* db, unsigned seed) {
        const int w = db->tiles_across * 240, h = db->tiles_down * 240;
        std::vector<unsigned> row(w);
        for (int y = 0; y < h; y += 7) {
            for (int x = 0; x < w; ++x) row[x] = seed * 2654435761u ^ static_cast<unsigned>(y * w + x);
            db->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        }
    }
    static int Saved(IPictureDatabase* db) {
        int n = 0;
        for (int i = 0; i < db->tiles_across * db->tiles_down; ++i)
            if (db->slots[i].flags & kSlotSavedForUndo) ++n;
        return n;
    }
};

TEST_F(UndoAliasTest, AliasedButUnwrittenTilesAreHandedBack) {
    ASSERT_TRUE(manager()->open_temp_file(false));
    Db doc = Make(720, 480);
    Db undo = Make(720, 480);
    Paint(doc.get(), 1);
    const std::vector<unsigned> before = Read(doc.get());
    ASSERT_TRUE(doc->alias_db(true, undo.get(), 0, 0, 1, 2));
    EXPECT_EQ(doc->alias_source, undo.get());
    EXPECT_EQ(undo->alias_partner, doc.get());
    EXPECT_EQ(Saved(undo.get()), 6);
    // Recycled meanwhile, the aliased tiles read through the undo raster.
    for (int i = 0; i < 6; ++i) manager()->flush_tile(doc->slots[i].tile, true);
    EXPECT_EQ(Read(doc.get()), before);
    EXPECT_EQ(undo->cleanup_aliased_pdb(), 0);
    EXPECT_EQ(Saved(undo.get()), 0);
    EXPECT_EQ(doc->alias_source, nullptr);
    EXPECT_EQ(Read(doc.get()), before);
    EXPECT_EQ(undo->cleanup_aliased_pdb(), 0);  // nothing left to do
}

TEST_F(UndoAliasTest, WrittenTileStaysSavedAndCombinedReadsShowTheOldPixel) {
    ASSERT_TRUE(manager()->open_temp_file(false));
    Db doc = Make(720, 480);
    Db undo = Make(720, 480);
    Paint(doc.get(), 2);
    const std::vector<unsigned> before = Read(doc.get());
    ASSERT_TRUE(doc->alias_db(true, undo.get(), 0, 0, 1, 2));
    unsigned px = 0x12345678u;
    doc->pb_put(250, 300, 1, &px);  // tile (1, 1)
    EXPECT_EQ(undo->cleanup_aliased_pdb(), 0);
    EXPECT_EQ(Saved(undo.get()), 1);
    EXPECT_TRUE(undo->slot(1, 1)->flags & kSlotSavedForUndo);
    std::vector<unsigned> row(720);
    undo->pb_get_combined(doc.get(), 250, 0, 720, row.data());
    EXPECT_EQ(row[300], before[250 * 720 + 300]);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), before.begin() + 250 * 720));
    unsigned now = 0;
    doc->pb_get(250, 300, 1, &now);
    EXPECT_EQ(now, px);
    Rect r = undo->GetUndoneRect();
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{240, 240, 480, 480}));

    // Undo and redo exchange the saved tile.
    Rect changed{32767, 32767, -32767, -32767};
    doc->SwapTileArrays(undo.get(), false, changed);
    EXPECT_EQ(Read(doc.get()), before);
    EXPECT_EQ((std::vector<int>{changed.top, changed.left, changed.bottom, changed.right}),
              (std::vector<int>{240, 240, 480, 480}));
    doc->SwapTileArrays(undo.get(), false, changed);
    doc->pb_get(250, 300, 1, &now);
    EXPECT_EQ(now, px);
}

TEST_F(UndoAliasTest, CopyModeAndTouchTileSaveTheFirstBeforeImageOnce) {
    Db doc = Make(720, 480, 0xFF000000u);
    Db undo = Make(720, 480, 0xFF000000u);
    Paint(doc.get(), 3);
    // Tile (2, 1) written back as one value: its slot turns constant.
    std::vector<unsigned> fill(240, 0x42u);
    for (int y = 240; y < 480; ++y) doc->pb_put(static_cast<short>(y), 480, 240, fill.data());
    ASSERT_TRUE(manager()->flush_tile(doc->slot(2, 1)->tile, true));
    ASSERT_TRUE(doc->slot(2, 1)->flags & kSlotConstant);
    const std::vector<unsigned> before = Read(doc.get());
    ASSERT_TRUE(doc->alias_db(false, undo.get(), 0, 1, 1, 2));
    EXPECT_EQ(Saved(undo.get()), 4);
    EXPECT_TRUE(undo->slot(2, 1)->flags & kSlotConstant);  // saved without a tile
    EXPECT_EQ(undo->slot(2, 1)->value, 0x42u);
    Paint(doc.get(), 4);
    // Saving again keeps the first before-image; TouchTile adds the one tile not yet saved.
    ASSERT_TRUE(doc->alias_db(false, undo.get(), 0, 1, 1, 2));
    doc->TouchTile(undo.get(), 0, 0);
    EXPECT_EQ(Saved(undo.get()), 5);
    doc->TouchTile(undo.get(), 0, 0);
    EXPECT_EQ(Saved(undo.get()), 5);
    doc->TouchTile(undo.get(), 9, 0);  // outside: nothing
    doc->TouchTile(nullptr, 1, 0);
    const std::vector<unsigned> after = Read(doc.get());
    Rect changed{32767, 32767, -32767, -32767};
    doc->SwapTileArrays(undo.get(), false, changed);
    // Tile (0, 0) was saved after the second paint and tile (0, 1) never; columns 1 and 2
    // hold the first state.
    std::vector<unsigned> want = before;
    for (int y = 0; y < 480; ++y)
        std::copy_n(after.begin() + y * 720, 240, want.begin() + y * 720);
    EXPECT_EQ(Read(doc.get()), want);
    doc->SwapTileArrays(undo.get(), true, changed);
    EXPECT_EQ(Read(doc.get()), after);
    EXPECT_EQ((std::vector<int>{changed.top, changed.left, changed.bottom, changed.right}),
              (std::vector<int>{0, 0, 480, 2880}));  // 960-pixel columns for masks
    EXPECT_FALSE(doc->alias_db(false, undo.get(), 0, 0, 0, 5));  // beyond the grid
}

TEST_F(UndoAliasTest, UndoSurvivesRecyclingUnderATightBudget) {
    ASSERT_TRUE(manager()->open_temp_file(false));
    manager()->max_tiles = 8;
    Db doc = Make(1200, 720);
    Db undo = Make(1200, 720);
    Paint(doc.get(), 5);
    const std::vector<unsigned> before = Read(doc.get());
    ASSERT_TRUE(doc->alias_db(true, undo.get(), 0, 0, 2, 4));
    Paint(doc.get(), 6);
    EXPECT_EQ(undo->cleanup_aliased_pdb(), 0);
    const std::vector<unsigned> after = Read(doc.get());
    Rect changed{32767, 32767, -32767, -32767};
    doc->SwapTileArrays(undo.get(), false, changed);
    EXPECT_EQ(Read(doc.get()), before);
    doc->SwapTileArrays(undo.get(), false, changed);
    EXPECT_EQ(Read(doc.get()), after);
}

TEST_F(UndoAliasTest, EmptyUndoneRectFlushOrderAndClosedSwapFile) {
    Db undo = Make(480, 480);
    Rect r = undo->GetUndoneRect();
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{32767, 32767, -32767, -32767}));

    ITileControl a, b, c;
    a.swap_offset = 0, b.swap_offset = 230400, c.swap_offset = 460800;
    std::vector<ITileControl*> v{&a, &b, &c};
    std::sort(v.begin(), v.end(), comp_tile_da);
    EXPECT_EQ(v, (std::vector<ITileControl*>{&c, &b, &a}));

    manager()->max_tiles = 4;
    Db doc = Make(480, 480);
    Paint(doc.get(), 7);
    doc->flush_database();  // no swap file: nothing written
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(doc->slots[i].tile->flags & kTileDirty);
    ASSERT_TRUE(manager()->open_temp_file(false));
    doc->flush_database();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(doc->slots[i].tile->flags & kTileDirty);
        EXPECT_TRUE(doc->slots[i].flags & kSlotSwapPlace);
    }
}

// Painting threads save their tiles just before changing them while the others' loads recycle
// tiles all the time: every before-image must arrive, or undo brings back the wrong picture.
TEST_F(UndoAliasTest, TouchTileFromSeveralThreadsUnderATightBudget) {
    ASSERT_TRUE(manager()->open_temp_file(false));
    manager()->max_tiles = 16;
    Db doc = Make(1200, 960);
    Db undo = Make(1200, 960);
    Paint(doc.get(), 8);
    const std::vector<unsigned> before = Read(doc.get());
    const int tiles = doc->tiles_across * doc->tiles_down;
    for (int round = 0; round < 3; ++round) {
#pragma omp parallel for num_threads(4) schedule(dynamic, 1)
        for (int i = 0; i < tiles; ++i) {
            const short c = static_cast<short>(i % doc->tiles_across), r = static_cast<short>(i / doc->tiles_across);
            doc->TouchTile(undo.get(), c, r);
            std::vector<unsigned> part(240, 0xC0000000u | static_cast<unsigned>(round << 16 | i));
            for (int y = 0; y < 240; y += 3) doc->pb_put(static_cast<short>(r * 240 + y), c * 240, 240, part.data());
        }
    }
    EXPECT_EQ(Saved(undo.get()), tiles);
    const std::vector<unsigned> after = Read(doc.get());
    Rect changed{32767, 32767, -32767, -32767};
    doc->SwapTileArrays(undo.get(), false, changed);
    EXPECT_EQ(Read(doc.get()), before);
    doc->SwapTileArrays(undo.get(), false, changed);
    EXPECT_EQ(Read(doc.get()), after);
    EXPECT_FALSE(manager()->GetDiskError());
}

TEST_F(UndoAliasTest, SwapTileIdentitiesRepointsTiles) {
    Db a = Make(480, 240, 1);
    Db b = Make(480, 240, 2);
    unsigned v = 9;
    a->pb_put(0, 0, 1, &v);
    ITile* t = a->slot(0, 0)->tile;
    a->swap_tile_identities(0, 0, b.get(), 1, 0);
    EXPECT_EQ(b->slot(1, 0)->tile, t);
    EXPECT_EQ(t->owner, b->slot(1, 0));
    EXPECT_EQ(t->database, b.get());
    EXPECT_EQ(t->left, 240);
    EXPECT_TRUE(a->slot(0, 0)->flags & kSlotConstant);
    EXPECT_EQ(a->GetPixel(0, 0), 2u);
    EXPECT_EQ(b->GetPixel(0, 240), 9u);
}

}  // namespace
