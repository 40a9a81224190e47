#include <map>
#include <set>

#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "engine/host_tables.h"
#include "wet/water_color_layer.h"
#include "wet_fixture.h"

using wet_test::test_brush;
using wet_test::WetTest;

namespace {

class TileWorkingSet : public WetTest {
protected:
    canvas* doc = nullptr;
    water_color_layer* wc = nullptr;

    void SetUp() override {
        WetTest::SetUp();
        doc = make_picture(1440, 1440, "d", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        update_undo_levels(8);
        Rect r{0, 0, 1440, 1440};
        wc = water_color_layer::Create(doc, &r);
        ASSERT_NE(wc, nullptr);
        insqueue(doc->children.prev, wc);
        engine()->AssignWCLayer(wc);
        ASSERT_TRUE(engine()->IsReady(wc->width, wc->height, false));
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        WetTest::TearDown();
    }

    // Room for `tiles` besides the scratch tiles the engine holds for its threads.
    void Budget(uint32_t tiles) { manager()->max_tiles = static_cast<uint32_t>(manager()->locked_tiles()) + tiles; }

    // Every database the working set may lock.
    std::vector<IPictureDatabase*> databases() {
        std::vector<IPictureDatabase*> v = {wc->pd.get(), wc->sus_water().get(), wc->paper_dye().get(),
                                            wc->sus_dye().get(), engine()->paper_grain_db, engine()->flow_grain_db};
        for (LBM_Water* w : engine()->water)
            for (int i = 0; i < LBM_Water::kCount; ++i) v.push_back(w->handles()[i]);
        for (LBM_Pigment* p : engine()->pigment)
            for (int i = 0; i < LBM_Pigment::kCount; ++i) v.push_back(p->handles()[i]);
        return v;
    }
    // The locked tiles: database and index to the tile that holds the slot.
    std::map<std::pair<IPictureDatabase*, int>, ITile*> locked() {
        std::map<std::pair<IPictureDatabase*, int>, ITile*> m;
        for (IPictureDatabase* db : databases())
            for (int i = 0; i < db->tiles_across * db->tiles_down; ++i)
                if (ITile* t = db->slots[i].tile; t && t->owner == &db->slots[i] && (t->flags & kTileLocked))
                    m[{db, i}] = t;
        return m;
    }
};

// A pass over every tile of a 6 x 6-tile wet area with room for little more than one working
// set: each locked tile stays in its slot, undo copies keep the locks, nothing stays locked.
TEST_F(TileWorkingSet, PassUnderATightBudgetNeverLosesALockedTile) {
    ASSERT_TRUE(init_floating_undo(doc, wc, false, 1, nullptr, true));
    undo_stack_entry* entry = newest_undo_entry(doc);
    ASSERT_NE(entry, nullptr);
    const int grabbed = manager()->locked_tiles();
    Budget(80);  // one working set is at most 74 tiles
    const int per_row = engine()->tiles_per_row(), rows = engine()->tile_rows();
    ASSERT_EQ(per_row, 6);
    for (int i = 0; i < per_row * rows; ++i) engine()->wet.wet_tile_flags[i] = 1;
    for (int index = 0; index < per_row * rows; ++index) {
        const int column = index % per_row, row = index / per_row;
        ASSERT_TRUE(engine()->DoesTileNeedProcessing(index, row * per_row, per_row, rows, false));
        engine()->LoadWCFlowTiles(index, column, row, entry, true);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int c = column + dx, r = row + dy;
                if ((dx || dy) && c >= 0 && r >= 0 && c < per_row && r < rows)
                    engine()->LoadNeighbourTile(r * per_row + c, c, r);
            }
        const auto held = locked();
        // The centre in all 18 databases, seven for each neighbour.
        ASSERT_EQ(held.size(), 18u + 7u * engine()->loaded_tiles.size()) << "tile " << index;
        ASSERT_TRUE(held.count({wc->pd.get(), index}));
        // The layer's tiles went into the entry's copies and stayed locked.
        EXPECT_TRUE(entry->undo_tiles->slots[index].flags & kSlotSavedForUndo);
        EXPECT_TRUE(entry->saved_aux[0]->slots[index].flags & kSlotSavedForUndo);
        // A step writes into the locked tiles; they are still the ones the slots hold.
        held.begin()->second->data[0] = 0;
        for (const auto& [key, tile] : held) ASSERT_EQ(key.first->slots[key.second].tile, tile);
        engine()->UnlockWCFlowTiles(index);
        EXPECT_TRUE(engine()->loaded_tiles.empty());
        EXPECT_TRUE(locked().empty()) << "tile " << index;
    }
    EXPECT_EQ(manager()->locked_tiles(), grabbed);
    EXPECT_EQ(manager()->n_tiles, manager()->max_tiles);  // the budget did bind
}

TEST_F(TileWorkingSet, LockedTilesKeepTheirSlotWhileOthersAreLoaded) {
    Budget(20);
    engine()->LoadWCFlowTiles(0, 0, 0, nullptr, false);
    const auto held = locked();
    ASSERT_EQ(held.size(), 18u);
    // Loading many more tiles forces recycling; only unlocked ones may go.
    IPictureDatabase* water = engine()->water[1]->flow_db_2;
    for (short r = 0; r < 6; ++r)
        for (short c = 0; c < 6; ++c) water->load_tile(c, r, TileLoad::Writing(TileLoad::Pin::No));
    EXPECT_EQ(locked(), held);
    engine()->UnlockWCFlowTiles(0);
    EXPECT_TRUE(locked().empty());
}

TEST_F(TileWorkingSet, WhichTilesAStepComputes) {
    test_brush().delayed_diffuse = 1;
    struct Case {
        const char* what;
        int per_row, rows, index;
        std::vector<int> wet, touched;
        bool include_touched, expected;
    } cases[] = {
        {"own flag", 3, 3, 4, {4}, {}, false, true},
        {"right", 3, 3, 4, {5}, {}, false, true},
        {"diagonal only (down-right)", 3, 3, 4, {8}, {}, false, true},
        {"row end: the next row's first tile is no neighbour", 3, 3, 2, {3}, {}, false, false},
        {"row start: the previous row's last tile is no neighbour", 3, 3, 3, {2}, {}, false, false},
        {"last tile row has no lower neighbours", 3, 2, 4, {}, {}, false, false},
        {"one tile wide: up", 1, 5, 2, {1}, {}, false, true},
        {"one tile wide: down", 1, 5, 2, {3}, {}, false, true},
        {"one tile wide: two away", 1, 5, 2, {0, 4}, {}, false, false},
        {"touched, not asked", 3, 3, 4, {}, {1}, false, false},
        {"touched, asked", 3, 3, 4, {}, {1}, true, true},
        {"dry everywhere", 3, 3, 0, {}, {}, true, false},
    };
    for (const Case& c : cases) {
        uint8_t wet[kMaxLatticeTiles] = {}, touched[kMaxLatticeTiles] = {};
        for (int i : c.wet) wet[i] = 1;
        for (int i : c.touched) touched[i] = 1;
        const int row_start = c.index / c.per_row * c.per_row;
        EXPECT_EQ(engine()->DoesTileNeedProcessing(c.index, row_start, c.per_row, c.rows, c.include_touched, wet, touched),
                  c.expected)
            << c.what;
    }
    // Without delayed diffusion and without an undo entry every tile is computed.
    test_brush().delayed_diffuse = 0;
    uint8_t none[kMaxLatticeTiles] = {};
    EXPECT_TRUE(engine()->DoesTileNeedProcessing(0, 0, 3, 3, false, none, none));
}

TEST_F(TileWorkingSet, RenderingSkipsTilesTheOperationDidNotPaint) {
    ASSERT_TRUE(init_floating_undo(doc, wc, false, 1, nullptr, true));
    undo_stack_entry* entry = newest_undo_entry(doc);
    engine()->wet.ResetTouchedTileFlags();
    EXPECT_FALSE(engine()->LoadWCRenderTiles(7, 1, 1, entry, true));
    EXPECT_EQ(engine()->wet.touched_tile_flags[7], 0);
    EXPECT_TRUE(locked().empty());
    touch_tile(wc->sus_dye().get(), 1, 1, true, entry->saved_aux[2].get());
    EXPECT_TRUE(engine()->LoadWCRenderTiles(7, 1, 1, entry, true));
    EXPECT_EQ(engine()->wet.touched_tile_flags[7], 1);
    EXPECT_TRUE(locked().count({engine()->water[0]->flow_db_0, 7}));
    // Without an entry nothing is skipped.
    EXPECT_TRUE(engine()->LoadWCRenderTiles(8, 2, 1, nullptr, false));
}

}  // namespace
