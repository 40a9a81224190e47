#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "raster/database_handle.h"
#include "raster/picture_database.h"
#include "raster/scanline.h"

namespace {

using Db = std::unique_ptr<IPictureDatabase>;

class ScanLineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartWithBudget(64);
    }
    Db Make(short w, short h, unsigned bg = 0xBBu) {
        return Db(RIP_instance()->CreatePictureDatabase(w, h, bg, tile_data_pixels, 0, 0));
    }
    static std::vector<long> Lengths(const ScanLineIter& it) {
        std::vector<long> out;
        for (int i = 0; i < it.segment_count(); ++i) out.push_back(it.segment_end(i) - it.segment_start(i));
        return out;
    }
};

TEST_F(ScanLineTest, SegmentsInsideAndOutsideTheGrid) {
    Db db = Make(240, 480);
    std::vector<unsigned> px(240);
    for (int i = 0; i < 240; ++i) px[i] = static_cast<unsigned>(i);
    db->pb_put(5, 0, 240, px.data());
    std::vector<unsigned> buf(400, 0);
    ScanLineIter it;
    struct Case {
        short y, x, count;
        std::vector<long> lengths;
        int held;
    } cases[] = {
        {5, -10, 100, {10, 90}, 1},   {-1, 0, 50, {50}, 0},       {5, 0, 300, {240, 60}, 1},
        {5, -5, 5, {5}, 0},           {500, 3, 20, {20}, 0},      {5, 250, 10, {10}, 0},
        {5, -20, 300, {20, 240, 40}, 1}, {5, 100, 0, {}, 0},
    };
    for (const Case& c : cases) {
        std::fill(buf.begin(), buf.end(), 0u);
        db->pb_get_scanline(c.y, c.x, c.count, buf.data(), it);
        EXPECT_EQ(Lengths(it), c.lengths) << c.y << "," << c.x;
        int held = 0;
        while (held < 4 && it.held_tile(held)) ++held;
        EXPECT_EQ(held, c.held) << c.y << "," << c.x;
        EXPECT_EQ(it.segment_index(), 0);
        if (!c.lengths.empty() && c.held == 0) {
            EXPECT_EQ(static_cast<unsigned*>(it), buf.data());
            EXPECT_EQ(buf[0], 0xBBu);
        }
    }
    // Walking: values in order across the buffer and tile segments.
    db->pb_get_scanline(5, -2, 6, buf.data(), it);
    EXPECT_EQ(*it[0], 0xBBu);
    EXPECT_EQ(*it[2], 0u);
    EXPECT_EQ(*it[5], 3u);
    it += 3;
    EXPECT_EQ(*static_cast<unsigned*>(it), 1u);
    EXPECT_EQ(it.segment_index(), 1);
    // Past the end: a dummy that changes no raster.
    *it[50] = 777;
    it += 100;
    EXPECT_EQ(it.segment_index(), it.segment_count());
    *static_cast<unsigned*>(it) = 5;
    EXPECT_EQ(db->GetPixel(5, 0), 0u);
    EXPECT_EQ(db->GetPixel(5, 1), 1u);
    EXPECT_EQ(it.ReleaseTiles(), 1);
    EXPECT_EQ(it.ReleaseTiles(), 0);
}

TEST_F(ScanLineTest, ConstantSlotIsMaterialisedAndWritesGoInPlace) {
    Db db = Make(960, 240, 0x44u);
    std::vector<unsigned> buf(10);
    ScanLineIter it;
    db->pb_get_scanline(7, 200, 600, buf.data(), it);  // crosses tiles 0..3
    EXPECT_EQ(Lengths(it), (std::vector<long>{40, 240, 240, 80}));
    for (int c = 0; c < 4; ++c) {
        ITileControl* s = db->slot(c, 0);
        EXPECT_FALSE(s->flags & kSlotConstant);
        ASSERT_NE(s->tile, nullptr);
        EXPECT_TRUE(s->tile->flags & kTileDirty);
        EXPECT_EQ(s->tile->data[57599], 0x44u);
    }
    for (int k = 0; k < 600; ++k) *it[k] = static_cast<unsigned>(k);
    *it(0) = 1.5f;
    it.ReleaseTiles();
    EXPECT_EQ(db->GetPixel(7, 300), 100u);
    EXPECT_EQ(db->GetPixel(7, 799), 599u);
    EXPECT_EQ(db->GetPixel(7, 800), 0x44u);
    // Held tiles are not recycled while the run lasts.
    db->pb_get_scanline(7, 0, 960, buf.data(), it);
    EXPECT_EQ(manager()->get_free_tile(gft_reuse, 0), nullptr);
}

TEST_F(ScanLineTest, ReadingAResidentConstantTileDirtiesNothing) {
    Db db = Make(960, 240, 0x44u);
    ITileControl* s = db->slot(1, 0);
    ASSERT_NE(db->load_tile(1, 0, false, false, true), nullptr);  // a read: the constant tile is resident
    ASSERT_NE(s->tile, nullptr);
    ASSERT_TRUE(s->flags & kSlotConstant);
    std::vector<unsigned> buf(10);
    ScanLineIter it;
    db->pb_get_scanline(7, 240, 240, buf.data(), it);
    EXPECT_EQ(*it[239], 0x44u);
    it.ReleaseTiles();
    EXPECT_TRUE(s->flags & kSlotConstant);
    ASSERT_NE(s->tile, nullptr);
    EXPECT_FALSE(s->tile->flags & kTileDirty);
    // A writer takes its tile with the write intent first; its writes then land in its own tile.
    ASSERT_NE(db->load_tile(1, 0, true, false, false), nullptr);
    EXPECT_FALSE(s->flags & kSlotConstant);
    db->pb_get_scanline(7, 240, 240, buf.data(), it);
    *it[3] = 9u;
    it.ReleaseTiles();
    EXPECT_EQ(db->GetPixel(7, 243), 9u);
    EXPECT_EQ(db->GetPixel(7, 3), 0x44u);
    EXPECT_EQ(db->GetPixel(7, 483), 0x44u);
}

TEST_F(ScanLineTest, LongRunsUseHeapStorage) {
    Db db = Make(30000, 1, 0x1u);
    std::vector<unsigned> buf(10);
    ScanLineIter it;
    manager()->max_tiles = 200;
    db->pb_get_scanline(0, 0, 30000, buf.data(), it);
    EXPECT_EQ(it.segment_count(), 125);
    EXPECT_EQ(*it[29999], 0x1u);
    // With too few tiles for the run, the segments stop at the first tile that could not be
    // had: nothing past them is handed out.
    Db other = Make(30000, 1, 0x2u);
    manager()->max_tiles = 150;
    ScanLineIter it2;
    other->pb_get_scanline(0, 0, 30000, buf.data(), it2);
    EXPECT_EQ(it2.segment_count(), 25);
    EXPECT_EQ(*it2[25 * 240 - 1], 0x2u);
    EXPECT_EQ(it2[25 * 240], it2[30000]);  // the dummy
    it2.ReleaseTiles();
    db->pb_get_scanline(0, 10, 20, buf.data(), it);
    EXPECT_EQ(it.segment_count(), 1);
}

TEST_F(ScanLineTest, UnalignedWindowsAssembleFromFourTiles) {
    Db db = Make(720, 720, 0xAAu);
    std::vector<unsigned> row(720);
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 720; ++x) row[x] = static_cast<unsigned>(y * 1000 + x);
        db->pb_put(static_cast<short>(y), 0, 720, row.data());
    }
    Rect aligned{480, 240, 0, 0};
    EXPECT_EQ(db->load_unaligned_tile(&aligned, false), db->slot(1, 2)->tile);
    ITile* copy = db->load_unaligned_tile(&aligned, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, db->slot(1, 2)->tile);
    EXPECT_EQ(copy->data[0], 480u * 1000 + 240);
    EXPECT_TRUE(copy->flags & kTileScratch);

    Rect odd{100, 530, 0, 0};  // reaches past the right edge
    ITile* t = db->load_unaligned_tile(&odd, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->data[0], 100u * 1000 + 530);
    EXPECT_EQ(t->data[239 * 240 + 189], 339u * 1000 + 719);
    EXPECT_EQ(t->data[239 * 240 + 190], 0xAAu);
    EXPECT_FALSE(t->flags & kTileConstant);
    EXPECT_EQ(t->owner, nullptr);

    Rect outside{-600, -600, 0, 0};
    t = db->load_unaligned_tile(&outside, false);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->flags & kTileConstant);
    EXPECT_EQ(t->value, 0xAAu);
    EXPECT_FALSE(t->flags & kTileLocked);
    Rect far{-480, 0, 0, 0};
    EXPECT_EQ(db->load_unaligned_tile(&far, false), nullptr);  // aligned, outside the grid
}

// ---- Handle ----

TEST_F(ScanLineTest, DatabaseHandleSharesAndDisposesWithTheLastHolder) {
    picture_database a;
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(a.operator->(), nullptr);
    ASSERT_TRUE(picture_database::new_database(a, nullptr, 500, 300, 0xFF000000u, tile_data_pixels, true, 0, 0));
    ASSERT_TRUE(a.valid());
    EXPECT_TRUE(a.flag);
    {
        picture_database b = a, c = a;
        EXPECT_EQ(a.count(), 3);
        c = c;
        EXPECT_EQ(a.count(), 3);
    }
    EXPECT_EQ(a.count(), 1);

    // Shaped like itself: the old database goes, type and background follow.
    unsigned v = 5;
    a->pb_put(0, 0, 1, &v);
    picture_database::new_database(a, nullptr, 100, 100, a);
    ASSERT_TRUE(a.valid());
    EXPECT_EQ(a->background, 0xFF000000u);
    EXPECT_EQ(a->tiles_across, 1);
    EXPECT_EQ(a->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(a.count(), 1);

    picture_database d = a;
    d.dispose();
    EXPECT_EQ(d.ref, nullptr);
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(a.count(), 1);
    a.dispose();  // nothing left to dispose: keeps its reference
    EXPECT_EQ(a.count(), 1);
    a.release();
    EXPECT_EQ(a.ref, nullptr);

    picture_database e;
    picture_database::new_database(e, nullptr, 10, 10, 0, tile_data_float, false, 0, 1);
    EXPECT_EQ(e->data_type, tile_data_float);
    e = picture_database();  // the last holder lets go: disposed
    EXPECT_EQ(e.ref, nullptr);
    picture_database bad;
    picture_database::new_database(bad, nullptr, -1, 10, 0, tile_data_pixels, false, 0, 0);
    EXPECT_FALSE(bad.valid());  // freed with its handle, not leaked
}

}  // namespace
