#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "raster/rip.h"
#include "raster/view_transfer.h"

namespace {

constexpr unsigned kSentinel = 0xDEADBEEFu;
constexpr unsigned kRed = 0xFF0000u;

class ViewTransferTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (ITile*& t : tiles) {
            t = ITileManager::AllocTile();
            ASSERT_NE(t, nullptr);
            std::memset(t->data, 0, kTileBytes);
        }
        std::memset(transfer_table_red, 0, sizeof transfer_table_red);
    }
    void TearDown() override {
        for (ITile* t : tiles) manager()->FreeTile(t);
        // The block starts zeroed and nothing else writes it.
        std::memset(transfer_table_red, 0, sizeof transfer_table_red);
        EngineTest::TearDown();
    }
    // One pixel of each tile at (0, 0), run through `proc` with a 1 x 1 frame.
    unsigned One(ViewTransferProc proc, unsigned p, unsigned q = 0, unsigned q3 = 0, unsigned q4 = 0, unsigned q5 = 0) {
        const unsigned px[5] = {p, q, q3, q4, q5};
        for (int i = 0; i < 5; ++i) tiles[i]->data[0] = px[i];
        unsigned out = kSentinel;
        Rect r{0, 0, 1, 1};
        proc(tiles[0], tiles[1], tiles[2], tiles[3], tiles[4], &out, 240, 1, 1, &r);
        return out;
    }
    static int Written(const std::vector<unsigned>& v) {
        int n = 0;
        for (unsigned w : v) n += w != kSentinel;
        return n;
    }
    ITile* tiles[5] = {};
};

TEST_F(ViewTransferTest, FrameSamplesEveryStepthPixel) {
    ITile* t = tiles[0];
    for (int i = 0; i < kTileValues; ++i) t->data[i] = 0xFF000000u | static_cast<unsigned>(i);  // T = 255: copied
    Rect whole{0, 0, 240, 240};

    std::vector<unsigned> view(240 * 240 + 16, kSentinel);
    tile_to_view_frisket(t, nullptr, nullptr, nullptr, nullptr, view.data(), 240, 240, 1, &whole);
    EXPECT_EQ(Written(view), 57600);
    EXPECT_EQ(std::memcmp(view.data(), t->data, kTileBytes), 0);

    std::vector<unsigned> half(120 * 120 + 16, kSentinel);
    tile_to_view_frisket(t, nullptr, nullptr, nullptr, nullptr, half.data(), 480, 120, 2, &whole);
    EXPECT_EQ(Written(half), 120 * 120);
    EXPECT_EQ(half[0], t->data[0]);
    EXPECT_EQ(half[1], t->data[2]);
    EXPECT_EQ(half[120 + 3], t->data[2 * 240 + 6]);
    EXPECT_EQ(half[120 * 120 - 1], t->data[238 * 240 + 238]);

    // The view starts at left / step + (top / step) * pitch; the source at top * 240 + left.
    std::vector<unsigned> view2(100 * 100, kSentinel);
    Rect part{30, 40, 36, 49};  // 2 rows, 3 columns at step 3
    tile_to_view_frisket(t, nullptr, nullptr, nullptr, nullptr, view2.data(), 720, 100, 3, &part);
    EXPECT_EQ(Written(view2), 6);
    EXPECT_EQ(view2[10 * 100 + 13], t->data[30 * 240 + 40]);
    EXPECT_EQ(view2[10 * 100 + 15], t->data[30 * 240 + 46]);
    EXPECT_EQ(view2[11 * 100 + 14], t->data[33 * 240 + 43]);

    // Frames that write nothing: narrower than the step, a step below 1, outside the tile, a
    // row step that would leave the data block, missing tiles.
    struct Case {
        Rect r;
        short row_step, step;
        bool tracing;
    } none[] = {
        {{0, 0, 240, 1}, 240, 2, false},   {{0, 0, 1, 240}, 240, 2, false}, {{0, 0, 240, 240}, 240, 0, false},
        {{0, 0, 240, 240}, 240, -1, false}, {{0, 0, 241, 240}, 240, 1, false}, {{-1, 0, 10, 10}, 240, 1, false},
        {{0, 0, 240, 240}, 480, 1, false},  {{0, 0, 10, 10}, -240, 1, false}, {{0, 0, 10, 10}, 240, 1, true},
    };
    for (const Case& c : none) {
        std::vector<unsigned> v(240 * 240, kSentinel);
        Rect r = c.r;
        if (c.tracing)
            tile_to_view_tracing(t, nullptr, nullptr, nullptr, nullptr, v.data(), c.row_step, 240, c.step, &r);
        else
            tile_to_view_frisket(t, nullptr, nullptr, nullptr, nullptr, v.data(), c.row_step, 240, c.step, &r);
        EXPECT_EQ(Written(v), 0) << c.r.top << "," << c.r.left << "," << c.r.bottom << "," << c.r.right << " step "
                                 << c.step;
    }
    tile_to_view_mask(nullptr, nullptr, nullptr, nullptr, nullptr, view.data(), 240, 240, 1, &whole);
    tile_to_view_mask(t, nullptr, nullptr, nullptr, nullptr, nullptr, 240, 240, 1, &whole);
    tile_to_view_mask(t, nullptr, nullptr, nullptr, nullptr, view.data(), 240, 240, 1, nullptr);
}

TEST_F(ViewTransferTest, OverlaysOfTheTopByte) {
    const unsigned c = 0x00336699u;  // colour bytes of the picture pixel
    auto px = [&](unsigned t) { return t << 24 | c; };
    // The mixed words are worked by hand from the mixing rule: each colour byte x moves toward
    // red's as x + (((y - x) * (w >> 1) + 16,383) >> 15).
    struct Case {
        ViewTransferProc proc;
        const char* name;
        unsigned t, want;
    } cases[] = {
        {tile_to_view_frisket, "frisket", 0, kRed},
        {tile_to_view_frisket, "frisket", 128, 0x0099334Du},        // w 32,639
        {tile_to_view_frisket, "frisket", 1, 0x00FE0001u},          // w 257 x 254: nearly red
        {tile_to_view_frisket, "frisket", 255, px(255)},
        {tile_to_view_tfrisket, "tfrisket", 0, 0x0099334Cu},        // w 32,768
        {tile_to_view_tfrisket, "tfrisket", 254, 0x00336699u},      // w 129 moves nothing
        {tile_to_view_tfrisket, "tfrisket", 255, px(255)},
        {tile_to_view_frisket_inverted, "frisket_inverted", 0, px(0)},
        {tile_to_view_frisket_inverted, "frisket_inverted", 100, 0x00833E5Du},    // w 257 x 100
        {tile_to_view_frisket_inverted, "frisket_inverted", 255, kRed},
        {tile_to_view_tfrisket_inverted, "tfrisket_inverted", 0, px(0)},
        {tile_to_view_tfrisket_inverted, "tfrisket_inverted", 200, 0x00833E5Du},  // w 129 x 200
        {tile_to_view_tfrisket_inverted, "tfrisket_inverted", 255, 0x0099334Cu},
        {tile_to_view_mask, "mask", 0, 0},
        {tile_to_view_mask, "mask", 0x5A, 0x5A5A5Au},
        {tile_to_view_mask, "mask", 255, 0xFFFFFFu},
    };
    for (const Case& k : cases) EXPECT_EQ(One(k.proc, px(k.t)), k.want) << k.name << " T=" << k.t;
}

TEST_F(ViewTransferTest, TransferTables) {
    // With the block zeroed every transferred colour is black.
    for (ViewTransferProc p : {tile_to_view_transfer, tile_to_view_transfer_frisket_inverted,
                               tile_to_view_mask_transfer})
        EXPECT_EQ(One(p, 0x00FFFFFFu), 0u);

    unsigned char* red = transfer_table_red;
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<unsigned char>(255 - i);          // red inverted
        red[256 + i] = static_cast<unsigned char>(i / 2);      // green halved
        red[512 + i] = static_cast<unsigned char>(i);          // blue kept
        red[768 + i] = static_cast<unsigned char>(i ^ 0x0F);   // alpha
    }
    const unsigned c = 0x00204080u, tc = 0x00DF2080u;  // c through the tables
    // Mixed words worked by hand, as in the overlays above.
    struct Case {
        ViewTransferProc proc;
        const char* name;
        unsigned t, want;
    } cases[] = {
        {tile_to_view_transfer, "transfer", 0x80, tc},  // top byte 0 whatever T
        {tile_to_view_transfer_frisket, "transfer_frisket", 0, kRed},
        {tile_to_view_transfer_frisket, "transfer_frisket", 128, 0x00EF1040u},
        {tile_to_view_transfer_frisket, "transfer_frisket", 255, tc},
        {tile_to_view_transfer_tfrisket, "transfer_tfrisket", 0, 0x00EF1040u},
        {tile_to_view_transfer_frisket_inverted, "transfer_frisket_inverted", 255, kRed},
        {tile_to_view_transfer_frisket_inverted, "transfer_frisket_inverted", 0, tc},
        {tile_to_view_transfer_tfrisket_inverted, "transfer_tfrisket_inverted", 3, 0x00DF207Fu},  // blue only
        {tile_to_view_btransfer_frisket_inverted, "btransfer", 0, tc},
        {tile_to_view_btransfer_frisket_inverted, "btransfer", 64, 0x00AF2880u},  // tc half way to p
        {tile_to_view_btransfer_frisket_inverted, "btransfer", 255, 0xFF000000u | c},  // p, top byte included
        {tile_to_view_mask_transfer, "mask_transfer", 0x30, 0x3F3F3Fu},
    };
    for (const Case& k : cases) EXPECT_EQ(One(k.proc, k.t << 24 | c), k.want) << k.name << " T=" << k.t;
}

TEST_F(ViewTransferTest, TracingSources) {
    EXPECT_EQ(One(tile_to_view_tracing, 0xFFFFFFFFu, 0x00000000u), 0x7F7F7F7Fu);
    EXPECT_EQ(One(tile_to_view_tracing, 0x01030507u, 0x01010101u), 0x00010203u);  // halves round down
    // The overlays look at the picture pixel's top byte, over the averaged colour.
    const unsigned p = 0x00204060u, q = 0x00A0C0E0u, avg = 0x006080A0u;
    EXPECT_EQ(One(tile_to_view_tracing_frisket, p, 0xFF000000u | q), kRed);
    EXPECT_EQ(One(tile_to_view_tracing_frisket, 0xFF000000u | p, q), 0x7F000000u | avg);
    EXPECT_EQ(One(tile_to_view_tracing_tfrisket, p, q), 0x00AF4050u);  // avg half way to red
    EXPECT_EQ(One(tile_to_view_tracing_frisket_inverted, 0xFF000000u | p, q), kRed);
    EXPECT_EQ(One(tile_to_view_tracing_tfrisket_inverted, 0x10000000u | p, q), 0x00657C9Bu);  // w 129 x 16
    // Half the picture plus the other sources whole.
    EXPECT_EQ(One(tile_to_view_tracing3, 0x80808080u, 0x10101010u, 0x01020304u), 0x51525354u);
    EXPECT_EQ(One(tile_to_view_tracing4, 0x80808080u, 0x10101010u, 0x01020304u, 0x20000000u), 0x71525354u);
    EXPECT_EQ(One(tile_to_view_tracing5, 0x80808080u, 0x10101010u, 0x01020304u, 0x20000000u, 1), 0x71525355u);

    struct Pick {
        short sources;
        ViewTransferProc want;
    } picks[] = {{0, nullptr},
                 {1, nullptr},
                 {2, tile_to_view_tracing},
                 {3, tile_to_view_tracing3},
                 {4, tile_to_view_tracing4},
                 {5, tile_to_view_tracing5},
                 {6, nullptr},
                 {-2, nullptr}};
    for (const Pick& k : picks) EXPECT_EQ(IRIP::get_view_tracing(k.sources), k.want) << k.sources;
}

}  // namespace
