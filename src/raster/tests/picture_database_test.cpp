#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

using Db = std::unique_ptr<IPictureDatabase>;

class PictureDatabaseTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartWithBudget(64);
    }
    Db Make(short w, short h, unsigned bg = 0xFF000000u, tile_data_type type = tile_data_pixels, double lo = 0,
            double hi = 0) {
        return Db(RIP_instance()->CreatePictureDatabase(w, h, bg, type, lo, hi));
    }
};

TEST_F(PictureDatabaseTest, GeometryAndRangeDefaults) {
    struct Case {
        short w, h;
        int across, down;
    } sizes[] = {{240, 240, 1, 1}, {241, 1, 2, 1}, {0, 0, 0, 0}, {250, 480, 2, 2}, {1, 1, 1, 1}};
    for (const Case& c : sizes) {
        Db db = Make(c.w, c.h);
        EXPECT_TRUE(db->valid);
        EXPECT_EQ(db->tiles_across, c.across) << c.w;
        EXPECT_EQ(db->tiles_down, c.down) << c.h;
    }
    struct Range {
        tile_data_type type;
        double lo, hi, want_lo, want_hi;
    } ranges[] = {
        {tile_data_float, 0, 0, -3.4028234663852886e38, 3.4028234663852886e38},
        {tile_data_float, 0, 1, 0, 1},
        {tile_data_integer, 0, 0, -2147483647.0, 2147483647.0},
        {tile_data_pixels, 0, 0, 0, 0},
    };
    for (const Range& r : ranges) {
        Db db = Make(10, 10, 0, r.type, r.lo, r.hi);
        EXPECT_EQ(db->range_min, r.want_lo);
        EXPECT_EQ(db->range_max, r.want_hi);
        Db like(RIP_instance()->CreatePictureDatabase(500, 20, db.get()));
        EXPECT_TRUE(like->valid);
        EXPECT_EQ(like->data_type, r.type);
        EXPECT_EQ(like->range_min, r.want_lo);
        EXPECT_EQ(like->tiles_across, 3);
    }
    // Outside input the engine refuses without crashing.
    Db none(RIP_instance()->CreatePictureDatabase(10, 10, nullptr));
    EXPECT_FALSE(none->valid);
    none->dispose_database();  // an invalid database is left alone
    Db negative = Make(-5, 10);
    EXPECT_FALSE(negative->valid);
}

TEST_F(PictureDatabaseTest, NewRasterReadsItsBackgroundWithoutTiles) {
    Db db = Make(1, 1);
    EXPECT_EQ(db->GetPixel(0, 0), 0xFF000000u);
    std::vector<unsigned> row(240, 7);
    db->pb_get(10, 0, 240, row.data());
    EXPECT_EQ(row, std::vector<unsigned>(240, 0xFF000000u));
    EXPECT_EQ(db->slot(0, 0)->tile, nullptr);
    EXPECT_EQ(manager()->get_n_tiles(), 0u);
    db->pb_get(10, 0, 0, row.data());  // nothing
}

TEST_F(PictureDatabaseTest, RowRunsAcrossTilesAndTheGridEdge) {
    Db db = Make(720, 240, 0);
    std::vector<unsigned> src(242);
    for (int i = 0; i < 242; ++i) src[i] = 1000u + i;
    db->pb_put(5, 239, 241, src.data());  // column 0 gets one value, column 1 gets 240
    EXPECT_EQ(db->GetPixel(5, 239), 1000u);
    EXPECT_EQ(db->GetPixel(5, 240), 1001u);
    EXPECT_EQ(db->GetPixel(5, 479), 1240u);
    EXPECT_TRUE(db->slot(2, 0)->flags & kSlotConstant);
    db->pb_put(6, 239, 242, src.data());  // also touches column 2
    EXPECT_EQ(db->GetPixel(6, 480), 1241u);
    EXPECT_FALSE(db->slot(2, 0)->flags & kSlotConstant);
    // The rest of a materialised tile still reads as the old constant.
    EXPECT_EQ(db->GetPixel(200, 600), 0u);

    // A run ending exactly at the grid's edge is written, one more value and nothing is.
    std::vector<unsigned> ten(11, 77);
    db->pb_put(0, 710, 10, ten.data());
    EXPECT_EQ(db->GetPixel(0, 719), 77u);
    ten.assign(11, 88);
    db->pb_put(1, 710, 11, ten.data());
    EXPECT_EQ(db->GetPixel(1, 710), 0u);
    db->pb_put(-1, 0, 1, ten.data());
    db->pb_put(240, 0, 1, ten.data());

    std::vector<unsigned> back(242, 0xABCDu);
    db->pb_get(6, 239, 242, back.data());
    EXPECT_EQ(back, src);
}

TEST_F(PictureDatabaseTest, ExtendedReadsFillOutsideWithTheBackground) {
    Db db = Make(240, 240, 0x12u);
    std::vector<unsigned> row(10);
    for (int i = 0; i < 10; ++i) row[i] = i;
    db->pb_put(3, 0, 10, row.data());
    std::vector<unsigned> out(10, 0);
    db->pb_get_extended(3, -5, 10, out.data());
    EXPECT_EQ(out, (std::vector<unsigned>{0x12, 0x12, 0x12, 0x12, 0x12, 0, 1, 2, 3, 4}));
    db->pb_get_extended(240, 0, 10, out.data());
    EXPECT_EQ(out, std::vector<unsigned>(10, 0x12u));
    std::vector<unsigned> wide(20, 0);
    db->pb_get_extended(3, 230, 20, wide.data());
    EXPECT_EQ(wide[9], 0x12u);
    EXPECT_EQ(wide[10], 0x12u);  // beyond the grid
    // Columns, with the same rules.
    db->pb_put_column(0, 7, 10, row.data());
    db->pb_get_column_extended(-3, 7, 6, out.data());
    EXPECT_EQ(out[0], 0x12u);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[5], 2u);
    db->pb_get_column_extended(230, 7, 20, wide.data());
    EXPECT_EQ(wide[15], 0x12u);
    std::vector<unsigned> col(10, 9);
    db->pb_get_column(0, 7, 10, col.data());
    EXPECT_EQ(col, row);
}

TEST_F(PictureDatabaseTest, RectanglesCopyOnlyThePartInsideTheGrid) {
    Db db = Make(480, 480, 0);
    std::vector<unsigned> all(480 * 480);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned>(i);
    Rect whole{0, 0, 480, 480};
    db->pb_put_rect(&whole, all.data());
    Rect out{-10, -20, 490, 500};
    const int w = 520, h = 500;
    std::vector<unsigned> buf(w * h, 0xEEEEEEEEu);
    db->pb_get_rect(&out, buf.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int py = y - 10, px = x - 20;
            unsigned want = (py >= 0 && py < 480 && px >= 0 && px < 480) ? all[py * 480 + px] : 0xEEEEEEEEu;
            ASSERT_EQ(buf[y * w + x], want) << x << "," << y;
        }
}

TEST_F(PictureDatabaseTest, LoadIntentsDecideTheTileState) {
    Db db = Make(480, 240, 0x55u);
    ITile* r = db->load_tile(0, 0, false, false, true);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->flags & kTileConstant);
    EXPECT_TRUE(db->slot(0, 0)->flags & kSlotConstant);
    EXPECT_EQ(r->data[57599], 0x55u);
    ITile* w = db->load_tile(1, 0, true, false, false);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->flags & kTileDirty);
    EXPECT_FALSE(db->slot(1, 0)->flags & kSlotConstant);
    EXPECT_EQ(w->left, 240);
    EXPECT_EQ(w->right, 480);
    EXPECT_EQ(w->owner, db->slot(1, 0));
    EXPECT_EQ(w->database, db.get());
    EXPECT_EQ(db->GetLoadTile(0, 1, false, nullptr), w);
    EXPECT_EQ(db->load_tile(2, 0, false, false, false), nullptr);
    EXPECT_EQ(db->load_tile(-1, 0, false, false, false), nullptr);

    // A swapped-out slot with no_fill comes back without its contents being read.
    w->data[0] = 0xABCDEFu;
    ASSERT_TRUE(manager()->flush_tile(w, true));
    EXPECT_EQ(db->slot(1, 0)->tile, nullptr);
    EXPECT_TRUE(db->slot(1, 0)->flags & kSlotSwapPlace);
    ITile* again = db->load_tile(1, 0, false, false, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->data[0], 0xABCDEFu);
    EXPECT_EQ(again->data[1], 0x55u);
    ASSERT_TRUE(manager()->flush_tile(again, true));
    ITile* unread = manager()->get_free_tile(gft_any, 0);
    unread->data[0] = 1;
    unread->stamp = 0;
    manager()->MoveToListFront(unread);
    ITile* nofill = db->load_tile(1, 0, false, true, false);
    ASSERT_NE(nofill, nullptr);
    EXPECT_EQ(nofill->data[0], 1u);
}

TEST_F(PictureDatabaseTest, UnfilledReadOfAConstantSlotIsNeverSharedAsThatConstant) {
    Db a = Make(240, 240, 0x00ABCDEFu);
    Db b = Make(240, 240, 0x00ABCDEFu);
    // A used tile full of other values waits at the front of the pool.
    ITile* junk = manager()->get_free_tile(gft_any, 0);
    ASSERT_NE(junk, nullptr);
    std::fill_n(junk->data, kTileValues, 0x13572468u);
    manager()->MoveToListFront(junk);
    ITile* t = a->load_tile(0, 0, false, true, true);
    ASSERT_EQ(t, junk);
    EXPECT_FALSE(t->flags & kTileConstant);
    EXPECT_EQ(manager()->FindConstTile(0x00ABCDEFu), nullptr);
    // Another raster's read of the same constant gets a tile that really holds it.
    ITile* u = b->load_tile(0, 0, false, false, true);
    ASSERT_NE(u, nullptr);
    EXPECT_NE(u, t);
    EXPECT_EQ(u->data[0], 0x00ABCDEFu);
    EXPECT_EQ(u->data[57599], 0x00ABCDEFu);
    EXPECT_EQ(a->GetPixel(7, 7), 0x00ABCDEFu);
}

TEST_F(PictureDatabaseTest, AliasedSlotCopiesAResidentOrConstantUndoTile) {
    Db doc = Make(240, 240, 0);
    Db undo = Make(240, 240, 0);
    std::vector<unsigned> row(240, 0xBEEFu);
    doc->pb_put(3, 0, 240, row.data());
    ASSERT_TRUE(manager()->open_temp_file(false));
    ITileControl* ds = doc->slot(0, 0);
    ITileControl* us = undo->slot(0, 0);
    ASSERT_TRUE(ITileControl::alias_tile_for_undo(ds, us));
    doc->alias_source = undo.get();
    undo->alias_partner = doc.get();
    ASSERT_TRUE(manager()->flush_tile(ds->tile, true));
    // The undo raster holds the contents resident: they are copied from its tile.
    ASSERT_EQ(undo->GetPixel(3, 9), 0xBEEFu);
    ASSERT_NE(us->tile, nullptr);
    EXPECT_EQ(doc->GetPixel(3, 9), 0xBEEFu);
    EXPECT_EQ(doc->GetPixel(4, 9), 0u);

    // Written back as a single value, the undo tile keeps no place: the copy is that value.
    ASSERT_TRUE(manager()->flush_tile(ds->tile, true));
    ITile* ut = undo->load_tile(0, 0, true, false, false);
    ASSERT_NE(ut, nullptr);
    std::fill_n(ut->data, kTileValues, 0x77u);
    ASSERT_TRUE(manager()->flush_tile(ut, true));
    ASSERT_TRUE(us->flags & kSlotConstant);
    ASSERT_EQ(us->swap_offset, 0);
    EXPECT_EQ(doc->GetPixel(100, 100), 0x77u);
    doc->alias_source = nullptr;
    undo->alias_partner = nullptr;
}

TEST_F(PictureDatabaseTest, GetLoadTileHoldsTheTileItKeepsAndAddressesRowFirst) {
    manager()->max_tiles = 2;
    Db db = Make(480, 480, 0);
    ITile* a = db->GetLoadTile(1, 0, true, nullptr);  // tile row 1, column 0
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->top, 240);
    EXPECT_EQ(a->left, 0);
    EXPECT_EQ(db->load_tile(0, 1, false, false, true), a);
    ITile* b = db->GetLoadTile(0, 1, true, a);
    ASSERT_NE(b, nullptr);
    // The budget is reached: the next load must not take the held tile.
    ITile* c = db->GetLoadTile(1, 1, true, b);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, b);
    EXPECT_EQ(db->slot(1, 0)->tile, b);
    EXPECT_FALSE(b->flags & kTileLocked);
    // A grabbed tile used as the held one stays locked.
    ITile* g = manager()->grab_tile();
    ASSERT_NE(g, nullptr);
    db->GetLoadTile(0, 0, false, g);
    EXPECT_EQ(g->flags & (kTileLocked | kTileGrabbed), kTileLocked | kTileGrabbed);
    manager()->ungrab_tile(g);
}

TEST_F(PictureDatabaseTest, ResizeKeepsContentsInPlace) {
    Db db = Make(480, 480, 0);
    unsigned v = 42;
    db->pb_put(10, 10, 1, &v);
    ASSERT_TRUE(db->resize_database(1, 0, 0, 0));
    EXPECT_EQ(db->tiles_across, 2);
    EXPECT_EQ(db->tiles_down, 3);
    EXPECT_EQ(db->GetPixel(250, 10), 42u);
    EXPECT_EQ(db->GetPixel(10, 10), 0u);
    EXPECT_EQ(db->slot(0, 1)->tile->top, 240);
    EXPECT_EQ(db->slot(0, 1)->tile->owner, db->slot(0, 1));
    EXPECT_FALSE(db->resize_database(0, -3, 0, 0));
    EXPECT_EQ(db->tiles_across, 2);
    // Cutting off the tile gives it back to the manager.
    ASSERT_TRUE(db->resize_database(-2, 0, 0, 0));
    EXPECT_EQ(db->tiles_down, 1);
    EXPECT_EQ(db->GetPixel(10, 10), 0u);
    EXPECT_EQ(manager()->free_tiles(), static_cast<int>(manager()->get_n_tiles()));
}

TEST_F(PictureDatabaseTest, FreeAndClearReturnEverythingToTheBackground) {
    Db db = Make(480, 480, 0xFF000000u);
    std::vector<unsigned> row(480, 0x00112233u);
    for (short y = 0; y < 480; y += 100) db->pb_put(y, 0, 480, row.data());
    ASSERT_TRUE(manager()->flush_tile(db->slot(0, 0)->tile, true));  // one in the swap file
    db->free_database();
    EXPECT_TRUE(db->valid);
    EXPECT_EQ(db->tiles_across, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(db->slots[i].flags, kSlotConstant);
        EXPECT_EQ(db->slots[i].tile, nullptr);
        EXPECT_EQ(db->slots[i].swap_offset, 0);
    }
    EXPECT_EQ(db->GetPixel(100, 5), 0xFF000000u);
    for (int i = 1; i < manager()->place_map_size; ++i) ASSERT_EQ(manager()->place_map[i], 0) << i;

    db->pb_put(300, 0, 480, row.data());
    db->ClearTiles();
    EXPECT_EQ(db->GetPixel(300, 5), 0xFF000000u);
    EXPECT_EQ(db->slot(0, 1)->tile, nullptr);
}

TEST_F(PictureDatabaseTest, DebugTextOfATile) {
    Db db = Make(240, 240, 0);
    std::string text = db->GetDataAsText(2, 2, true);
    EXPECT_EQ(text, "Tile: 0,0\n1e2\n");
    ITile* t = db->load_tile(0, 0, false, false, true);
    t->value = 0xFF000000u;
    db->slot(0, 0)->flags |= kSlotConstant;
    EXPECT_EQ(t->GetDataAsText(1, 1, false), "Const tile, const value = ff000000\n");
}

TEST_F(PictureDatabaseTest, AliasedSlotReadsThroughTheUndoRaster) {
    Db doc = Make(240, 240, 0);
    Db undo = Make(240, 240, 0);
    std::vector<unsigned> row(240, 0xCAFEu);
    doc->pb_put(0, 0, 240, row.data());
    ASSERT_TRUE(manager()->open_temp_file(false));
    ITileControl* ds = doc->slot(0, 0);
    ITileControl* us = undo->slot(0, 0);
    ASSERT_TRUE(ITileControl::alias_tile_for_undo(ds, us));
    EXPECT_TRUE(ds->flags & kSlotAliased);
    EXPECT_TRUE(us->flags & kSlotSwapPlace);
    int64_t undo_place = us->swap_offset;
    doc->alias_source = undo.get();
    undo->alias_partner = doc.get();
    ASSERT_TRUE(manager()->flush_tile(ds->tile, true));
    EXPECT_EQ(doc->GetPixel(0, 100), 0xCAFEu);  // read from the undo raster's place
    ASSERT_TRUE(ITileControl::unalias_tile_for_undo(ds, us));
    EXPECT_FALSE(ds->flags & kSlotAliased);
    EXPECT_EQ(ds->swap_offset, undo_place);
    doc->alias_source = nullptr;
    undo->alias_partner = nullptr;
}

}  // namespace
