#include <cstring>
#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

using Db = std::unique_ptr<IPictureDatabase>;

class MaskBoundsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartWithBudget(64);
    }
    Db Make(short w, short h, unsigned bg) {
        return Db(RIP_instance()->CreatePictureDatabase(w, h, bg, tile_data_pixels, 0, 0));
    }
    // A mask raster of `w` x `h` mask pixels: four per value.
    Db Mask(int w, int h, unsigned bg = 0) { return Make(static_cast<short>((w + 3) / 4), static_cast<short>(h), bg); }
    static uint8_t Byte(unsigned v, int k) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        return b[k];
    }
};

TEST_F(MaskBoundsTest, EmptyMaskReadsAsItsBackgroundInTheChosenChannel) {
    Db m = Mask(2000, 300);
    for (bool invert : {false, true}) {
        std::vector<unsigned> buf(1500, 0x11223344u);
        m->pb_get_mask(250, 100, 1500, buf.data(), 3, invert);
        for (unsigned v : buf) {
            ASSERT_EQ(Byte(v, 3), invert ? 255 : 0);
            ASSERT_EQ(v & 0x00FFFFFFu, 0x00223344u);  // the other bytes are left alone
        }
    }
    EXPECT_EQ(manager()->get_n_tiles(), 0u);  // constant slots cost no tiles
}

TEST_F(MaskBoundsTest, RowColumnAndPackedRoundTripsWithAndWithoutInvert) {
    Db m = Mask(2000, 500);
    const int n = 1100;  // crosses the 960-pixel tile boundary
    std::vector<unsigned> src(n);
    for (int i = 0; i < n; ++i) src[i] = static_cast<unsigned>(i * 7 % 256) << 16 | 0xAB000000u;
    m->pb_put_mask(10, 500, n, src.data(), 2, false);
    struct Case {
        bool put_invert, get_invert, complement;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        m->pb_put_mask(11, 500, n, src.data(), 2, c.put_invert);
        std::vector<unsigned> back(n, 0);
        m->pb_get_mask(11, 500, n, back.data(), 0, c.get_invert);
        for (int i = 0; i < n; ++i) {
            uint8_t want = Byte(src[i], 2);
            ASSERT_EQ(back[i], c.complement ? 255u - want : want) << i;
        }
    }
    // Packed bytes read what the row form wrote, and mask pixel 961 is byte 1 of tile column 1.
    std::vector<unsigned char> bytes(n);
    m->pb_get_mask_packed(10, 500, n, bytes.data(), false);
    for (int i = 0; i < n; ++i) ASSERT_EQ(bytes[i], Byte(src[i], 2));
    EXPECT_EQ(Byte(m->slot(1, 0)->tile->data[10 * 240], 1), Byte(src[461], 2));
    EXPECT_EQ(m->GetMaskPixel(10, 961), static_cast<unsigned>(Byte(src[461], 2)) << 24);

    unsigned char packed[5] = {1, 2, 3, 4, 5};
    m->pb_put_mask_packed(20, 958, 5, packed);
    unsigned char inv[5];
    m->pb_get_mask_packed(20, 958, 5, inv, true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(inv[i], 255 - packed[i]);

    // Columns cross tile rows and leave the other bytes alone.
    std::vector<unsigned> col(300);
    for (int i = 0; i < 300; ++i) col[i] = static_cast<unsigned>(i) & 0xFF;
    m->pb_put_mask_column(100, 1500, 300, col.data(), 0);
    std::vector<unsigned> got(300, 0xFFFFFF00u);
    m->pb_get_mask_column(100, 1500, 300, got.data(), 1);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(got[i], 0xFFFF0000u | (col[i] << 8)) << i;
    std::vector<unsigned> empty(5, 0);
    m->pb_get_mask_column(0, 10, 5, empty.data(), 3);
    EXPECT_EQ(empty[0], 0u);
}

TEST_F(MaskBoundsTest, OutOfGridAndBadChannelTransferNothing) {
    Db m = Mask(960, 240);  // 240 values: one tile, 960 mask pixels
    std::vector<unsigned char> bytes(10, 0x5A);
    m->pb_get_mask_packed(0, 951, 10, bytes.data(), false);  // one beyond the grid
    for (unsigned char b : bytes) EXPECT_EQ(b, 0x5A);
    m->pb_get_mask_packed(-1, 0, 10, bytes.data(), false);
    m->pb_get_mask_packed(0, 0, 10, nullptr, false);
    EXPECT_EQ(bytes[0], 0x5A);
    std::vector<unsigned> buf(4, 0xFFu);
    m->pb_put_mask(0, 0, 4, buf.data(), 4, false);
    m->pb_put_mask(0, 958, 4, buf.data(), 0, false);
    EXPECT_EQ(m->GetMaskPixel(0, 0), 0u);
    EXPECT_EQ(m->GetMaskPixel(0, 959), 0u);
    EXPECT_EQ(m->GetMaskPixel(0, 960), 0u);
    EXPECT_EQ(manager()->get_n_tiles(), 0u);
}

TEST_F(MaskBoundsTest, GetMaskPixelOfAConstantTakesTheByteAtXMod4) {
    Db m = Mask(960, 240);
    uint8_t b[4] = {0x11, 0x22, 0x33, 0x44};
    unsigned v;
    std::memcpy(&v, b, 4);
    m->slot(0, 0)->value = v;
    EXPECT_EQ(m->GetMaskPixel(5, 6), 0x33000000u);
    EXPECT_EQ(m->GetMaskPixel(5, 4), 0x11000000u);
    // The row readers take the lowest-addressed byte for the whole part.
    unsigned char bytes[3];
    m->pb_get_mask_packed(0, 1, 3, bytes, false);
    EXPECT_EQ(bytes[2], 0x11);
}

TEST_F(MaskBoundsTest, InvertTwiceRestoresAndMaterialisesConstants) {
    Db m = Mask(1200, 250);
    unsigned char row[1200];
    for (int i = 0; i < 1200; ++i) row[i] = static_cast<unsigned char>(i);
    m->pb_put_mask_packed(3, 0, 1200, row);
    m->invert_mask_database(250, 1000);
    EXPECT_FALSE(m->slot(0, 1)->flags & kSlotConstant);
    unsigned char got[1200];
    m->pb_get_mask_packed(3, 0, 1200, got, false);
    for (int i = 0; i < 1200; ++i) ASSERT_EQ(got[i], i < 1000 ? 255 - row[i] : row[i]) << i;
    m->pb_get_mask_packed(249, 0, 1200, got, false);
    EXPECT_EQ(got[999], 255);
    EXPECT_EQ(got[1000], 0);
    m->invert_mask_database(250, 1000);
    m->pb_get_mask_packed(3, 0, 1200, got, false);
    EXPECT_EQ(std::memcmp(got, row, 1200), 0);
    m->invert_mask_database(0, 1000);  // nothing
    m->invert_mask_database(10, -1);
    m->pb_get_mask_packed(3, 0, 1200, got, false);
    EXPECT_EQ(std::memcmp(got, row, 1200), 0);
}

TEST_F(MaskBoundsTest, PutAlphaAndNomaskSplitTheValue) {
    Db p = Make(500, 10, 0x00123456u);
    std::vector<unsigned> src(300, 0x80FFFFFFu);
    p->pb_put_alpha(2, 100, 300, src.data());
    EXPECT_EQ(p->GetPixel(2, 100), 0x80123456u);
    EXPECT_EQ(p->GetPixel(2, 399), 0x80123456u);
    EXPECT_EQ(p->GetPixel(2, 400), 0x00123456u);
    p->pb_put_nomask(3, 100, 300, src.data());
    EXPECT_EQ(p->GetPixel(3, 250), 0x00FFFFFFu);
}

// ---- Bounds ----

TEST_F(MaskBoundsTest, DatabaseTileBoundsFromSlotFlags) {
    Db db = Make(1200, 720, 0xFF000000u);  // 5 x 3 tiles
    int t = -1, l = -1, b = -1, r = -1;
    EXPECT_FALSE(db->FindDatabaseTileBounds(t, l, b, r, -1));
    EXPECT_EQ(t, 3);
    EXPECT_EQ(l, -1);
    // A written slot counts even when it holds only the background.
    std::vector<unsigned> bgrow(10, 0xFF000000u);
    db->pb_put(300, 500, 10, bgrow.data());
    ASSERT_TRUE(db->FindDatabaseTileBounds(t, l, b, r, -1));
    EXPECT_EQ((std::vector<int>{t, l, b, r}), (std::vector<int>{1, 2, 1, 2}));
    // Constant slots count by their value under the mask.
    db->slot(4, 2)->value = 0xFF00FF00u;
    db->slot(0, 0)->value = 0x7F000000u;
    ASSERT_TRUE(db->FindDatabaseTileBounds(t, l, b, r, static_cast<int>(0xFF000000u)));
    EXPECT_EQ((std::vector<int>{t, l, b, r}), (std::vector<int>{0, 0, 1, 2}));
    ASSERT_TRUE(db->FindDatabaseTileBounds(t, l, b, r, -1));
    EXPECT_EQ((std::vector<int>{t, l, b, r}), (std::vector<int>{0, 0, 2, 4}));
}

TEST_F(MaskBoundsTest, TileDataBoundsAndEdges) {
    Db db = Make(240, 240, 0xFF000000u);
    unsigned one = 0x00000001u;  // top byte differs too
    db->pb_put(10, 20, 1, &one);
    ITile* t = db->slot(0, 0)->tile;
    db->FindTileDataBounds(t, kFindBothBounds);
    EXPECT_EQ(db->slot(0, 0)->alpha_bounds, 0x0A140A14u);
    EXPECT_EQ(db->slot(0, 0)->full_bounds, 0x0A140A14u);
    unsigned colour = 0xFF000001u;
    db->pb_put(10, 20, 1, &colour);
    db->pb_put(200, 30, 1, &colour);
    db->FindTileDataBounds(t, kFindBothBounds);
    EXPECT_EQ(db->slot(0, 0)->alpha_bounds, kBoundsEmpty);
    EXPECT_EQ(db->slot(0, 0)->full_bounds, 0x0A14C81Eu);

    struct Case {
        FindTileDataBoundsEdge edge;
        unsigned char pos;
        bool full, force, ok;
        unsigned char want;
    } cases[] = {
        {kEdgeTop, 5, true, true, false, 5},      {kEdgeTop, 11, true, true, true, 10},
        {kEdgeBottom, 150, true, true, true, 200}, {kEdgeBottom, 201, true, true, false, 201},
        {kEdgeLeft, 255, true, true, true, 20},    {kEdgeRight, 0, true, true, true, 30},
        {kEdgeTop, 255, false, true, false, 255},  // no top byte differs
        {static_cast<FindTileDataBoundsEdge>(4), 9, true, true, false, 9},
        // From the cached full bounds (not forced, tile clean after a write-back below).
        {kEdgeTop, 9, true, false, false, 9},      {kEdgeTop, 12, false, false, true, 10},
        {kEdgeBottom, 199, true, false, true, 200}, {kEdgeRight, 31, true, false, false, 31},
    };
    for (const Case& c : cases) {
        if (!c.force) __atomic_fetch_and(&t->flags, ~kTileDirty, __ATOMIC_ACQ_REL);
        unsigned char pos = c.pos;
        bool ok = c.full ? db->FindTileFullEdge(t, c.edge, pos, c.force) : db->FindTileAlphaEdge(t, c.edge, pos, c.force);
        EXPECT_EQ(ok, c.ok) << int(c.edge) << " " << int(c.pos);
        EXPECT_EQ(pos, c.want) << int(c.edge) << " " << int(c.pos);
    }
    unsigned char pos = 3;
    EXPECT_FALSE(db->FindTileFullEdge(nullptr, kEdgeTop, pos, true));
    // Cached empty bounds: the far edges find nothing.
    db->slot(0, 0)->full_bounds = kBoundsEmpty;
    pos = 0;
    EXPECT_FALSE(db->FindTileFullEdge(t, kEdgeBottom, pos, false));
}

TEST_F(MaskBoundsTest, ConstantTileBounds) {
    Db db = Make(240, 240, 0xFF000000u);
    struct Case {
        unsigned value, alpha, full;
    } cases[] = {{0xFF000000u, kBoundsEmpty, kBoundsEmpty},
                 {0xFF00FF00u, kBoundsEmpty, kBoundsWholeTile},
                 {0x0000FF00u, kBoundsWholeTile, kBoundsWholeTile}};
    for (const Case& c : cases) {
        db->slot(0, 0)->value = c.value;
        ITile* t = db->load_tile_read_only(0, 0);
        ASSERT_TRUE(t->flags & kTileConstant);
        db->FindTileDataBounds(t, kFindFullBounds);  // a clean tile only answers to mode 2
        db->FindTileDataBounds(t, kFindBothBounds);
        EXPECT_EQ(db->slot(0, 0)->alpha_bounds, c.alpha) << std::hex << c.value;
        EXPECT_EQ(db->slot(0, 0)->full_bounds, c.full) << std::hex << c.value;
        db->free_database();
    }
}

TEST_F(MaskBoundsTest, FillExtraDataFillsOnlyBeyondThePicture) {
    Db db = Make(1200, 720, 0xFF000000u);  // 5 x 3 tiles
    db->FillExtraData(1200, 720, 7);
    EXPECT_EQ(manager()->get_n_tiles(), 0u);
    db->FillExtraData(1000, 500, 0);
    struct Probe {
        short y, x;
        unsigned want;
    } probes[] = {{0, 999, 0xFF000000u}, {0, 1000, 0},    {719, 1199, 0}, {499, 999, 0xFF000000u},
                  {500, 0, 0},          {499, 1000, 0}, {100, 479, 0xFF000000u}};
    for (const Probe& p : probes) EXPECT_EQ(db->GetPixel(p.y, p.x), p.want) << p.y << "," << p.x;
    EXPECT_TRUE(db->slot(0, 0)->flags & kSlotConstant);  // tiles wholly inside stay untouched
}

}  // namespace
