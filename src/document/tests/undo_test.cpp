#include <gtest/gtest.h>

#include "document/document_host.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_tiles.h"
#include "document/view_sampling.h"
#include "platform/file_types.h"
#include "document_fixture.h"

namespace {

class UndoTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        max_undo_vector = 32;
        doc = make_picture(H, W, "/tmp/doc.tsy", 0x00FFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        Write(doc->pd.get(), W, H, Pattern(W, H, 1));
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }

    // One brush-like step: opens an entry, then changes pixels of a band of rows through
    // touch_tile (every tile the band crosses) like the brush engine does.
    void Step(uint32_t seed, int y0, int y1) {
        ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
        IPictureDatabase* db = doc->pd.get();
        for (int r = y0 / 240; r <= (y1 - 1) / 240; ++r)
            for (int c = 0; c < db->tiles_across; ++c) ASSERT_EQ(touch_tile(db, c, r, true, nullptr), 0);
        std::vector<uint32_t> row = Pattern(W, 1, seed);
        for (int y = y0; y < y1; ++y) db->pb_put(static_cast<short>(y), 0, W, row.data());
    }

    std::vector<uint32_t> Now() { return Read(doc->pd.get(), W, H); }

    static constexpr int W = 1000, H = 700;  // 5 x 3 tiles, partial at the edges
    canvas* doc = nullptr;
};

TEST_F(UndoTest, EveryUndoAndRedoRestoresEveryPixel) {
    std::vector<std::vector<uint32_t>> states{Now()};
    const int bands[][2] = {{0, 700}, {100, 500}, {230, 250}, {480, 700}, {0, 1}};
    for (int i = 0; i < 5; ++i) {
        Step(100 + i, bands[i][0], bands[i][1]);
        states.push_back(Now());
    }
    EXPECT_EQ(countqueue(&doc->undo_queue), 5);
    for (int i = 5; i > 0; --i) {
        undo(false);
        ASSERT_EQ(Now(), states[i - 1]) << "after undoing step " << i;
    }
    EXPECT_EQ(countqueue(&doc->redo_queue), 5);
    for (int i = 1; i <= 5; ++i) {
        redo();
        ASSERT_EQ(Now(), states[i]) << "after redoing step " << i;
    }
    // Undo after redo still has the right before-images.
    undo(false);
    undo(false);
    EXPECT_EQ(Now(), states[3]);
}

TEST_F(UndoTest, EachTileIsSavedOnceBeforeItsFirstChange) {
    std::vector<uint32_t> before = Now();
    ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
    IPictureDatabase* db = doc->pd.get();
    std::vector<uint32_t> row(W, 0x12345678u);
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_EQ(touch_tile(db, 1, 1, true, nullptr), 0);
        db->pb_put(static_cast<short>(300 + pass), 240, 240, row.data());
    }
    undo_stack_entry* e = newest_undo_entry(doc);
    EXPECT_EQ(undo_saved_tile_count(e->undo_tiles.get()), 1);
    undo(false);
    EXPECT_EQ(Now(), before);
}

TEST_F(UndoTest, SaveForUndoSavesTheClippedTileRange) {
    Rect r{-10, -10, 300, 500};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    undo_stack_entry* e = newest_undo_entry(doc);
    IPictureDatabase* saved = e->undo_tiles.get();
    EXPECT_EQ(undo_saved_tile_count(saved), 6);  // rows 0-1, columns 0-2
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ((saved->slot(col, row)->flags & kSlotSavedForUndo) != 0, row <= 1 && col <= 2)
                << row << "," << col;
}

TEST_F(UndoTest, LevelLimitDropsTheOldestEntry) {
    max_undo_vector = 3;
    std::vector<std::vector<uint32_t>> states{Now()};
    for (int i = 0; i < 5; ++i) {
        Step(200 + i, 240 * (i % 3), 240 * (i % 3) + 100);
        states.push_back(Now());
        EXPECT_LE(countqueue(&doc->undo_queue), 3);
    }
    EXPECT_EQ(countqueue(&doc->undo_queue), 3);
    for (int i = 5; i > 2; --i) {
        undo(false);
        EXPECT_EQ(Now(), states[i - 1]);
    }
    undo(false);  // nothing older is left
    EXPECT_EQ(Now(), states[2]);
}

TEST_F(UndoTest, OpeningEmptiesTheRedoQueue) {
    Step(1, 0, 10);
    Step(2, 0, 10);
    undo(false);
    ASSERT_EQ(countqueue(&doc->redo_queue), 1);
    Step(3, 0, 10);
    EXPECT_EQ(countqueue(&doc->redo_queue), 0);
}

TEST_F(UndoTest, UndoLevelsAreClampedAndTrimOldestFirst) {
    for (int i = 0; i < 7; ++i) Step(10 + i, 0, 10);
    for (int i = 0; i < 4; ++i) undo(false);  // 3 undo, 4 redo
    update_undo_levels(2);
    EXPECT_EQ(max_undo_vector, 2);
    EXPECT_EQ(countqueue(&doc->undo_queue), 0);
    EXPECT_EQ(countqueue(&doc->redo_queue), 2);
    update_undo_levels(0);
    EXPECT_EQ(max_undo_vector, 1);
    update_undo_levels(300);
    EXPECT_EQ(max_undo_vector, 255);
}

TEST_F(UndoTest, MemoryCallbackMayTakeTheNewestEntryWhenNothingFillsIt) {
    // One large entry and no redo: once its operation has copied its tiles, the engine's request
    // for memory gets that entry (it is only kept while tiles are copied into it or it is applied).
    const std::vector<uint32_t> before = Now();
    Step(7, 0, 700);
    const std::vector<uint32_t> after = Now();
    Step(8, 0, 10);
    EXPECT_TRUE(dispose_oldest_undo());  // the older one goes first
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_TRUE(dispose_oldest_undo());  // then the newest
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_FALSE(dispose_oldest_undo());
    // Nothing is left to undo, and the pixels stay as the last step left them.
    undo(false);
    EXPECT_NE(Now(), before);
    EXPECT_EQ(Now()[size_t(500) * W], after[size_t(500) * W]);
}

TEST_F(UndoTest, ReducedViewTilesFollowUndoAndRedo) {
    // At 25 % the view samples reductions cached in the tile slots; undo and redo exchange the
    // tiles under those slots, and the next view must show the exchanged pixels.
    IPictureDatabase* db = doc->pd.get();
    auto reduced = [&] {
        const uint8_t* mask = nullptr;
        const uint32_t* tile = db->load_tile(0, 0, false, false, true)->data;
        const uint32_t* r = adjust_tb(tile, mask, 0x4000, 240, true, CBufferGuard::kTile, db->slot(0, 0));
        return std::vector<uint32_t>(r, r + 60 * 60);
    };
    const auto before = reduced();
    Step(11, 0, 240);
    const auto after = reduced();
    ASSERT_NE(before, after);
    undo(false);
    EXPECT_EQ(reduced(), before);
    redo();
    EXPECT_EQ(reduced(), after);
}

TEST_F(UndoTest, MemoryPressureDropsTheOldestEntryAndKeepsTheOthersIntact) {
    Budget(24);  // far fewer tiles than the history holds: tiles go through the swap file
    install_undo_memory_callback();
    std::vector<std::vector<uint32_t>> states{Now()};
    for (int i = 0; i < 4; ++i) {
        Step(300 + i, 0, 700);
        states.push_back(Now());
    }
    ASSERT_NE(HostInfoStorage::pfnAppFreeMemCallback, nullptr);
    EXPECT_TRUE(HostInfoStorage::pfnAppFreeMemCallback());
    EXPECT_EQ(countqueue(&doc->undo_queue), 3);
    for (int i = 4; i > 1; --i) {
        undo(false);
        ASSERT_EQ(Now(), states[i - 1]);
    }
    // Then the redo queue gives up its oldest entry once the undo queue is empty.
    EXPECT_TRUE(dispose_oldest_undo());
    EXPECT_EQ(countqueue(&doc->redo_queue), 2);
    redo();
    redo();
    // The redo queue's oldest entry is the farthest step (the fourth); the two nearer ones stay.
    EXPECT_EQ(Now(), states[3]);
    while (dispose_oldest_undo()) {
    }
    EXPECT_FALSE(dispose_oldest_undo());
}

TEST_F(UndoTest, SuppressedDocumentOpensNothing) {
    doc->undo_suspended = 1;
    EXPECT_FALSE(init_undo(doc, false, 1, nullptr));
    EXPECT_FALSE(init_other_undo(doc, 5, 1, false));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

TEST_F(UndoTest, TouchTileCountsErrorsOnlyForUndo) {
    undo_errors_in_operation = 0;
    EXPECT_EQ(touch_tile(doc->pd.get(), 0, 0, false, nullptr), 0);
    EXPECT_EQ(undo_errors_in_operation, 0);
    EXPECT_EQ(touch_tile(doc->pd.get(), 0, 0, true, nullptr), 1);
    EXPECT_EQ(undo_errors_in_operation, 1);
}

TEST_F(UndoTest, OnlyTileKindsGetATileDatabase) {
    ASSERT_TRUE(init_other_undo(doc, 5, 1, false));
    EXPECT_FALSE(newest_undo_entry(doc)->undo_tiles.valid());
    ASSERT_TRUE(init_other_undo(doc, 6, 1, false));
    EXPECT_TRUE(newest_undo_entry(doc)->undo_tiles.valid());
    for (int k : {1, 6, 7, 9, 10, 27}) EXPECT_TRUE(is_tile_kind(k)) << k;
    for (int k : {0, 2, 3, 4, 5, 8, 30, 40, 63, 64, -1}) EXPECT_FALSE(is_tile_kind(k)) << k;
    for (int k : {4, 7, 8}) EXPECT_TRUE(is_detached_item_kind(k)) << k;
    for (int k : {3, 5, 6, 9}) EXPECT_FALSE(is_detached_item_kind(k)) << k;
}

TEST_F(UndoTest, LayerEntriesRestoreTheLayer) {
    layer* l = make_picture_scrap(300, 500, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    insqueue(&doc->children, l);
    std::vector<uint32_t> before = Read(l->pd.get(), 500, 300);
    Rect r{0, 0, 300, 500};
    ASSERT_TRUE(save_floating_for_undo(doc, l, &r, 1));
    Write(l->pd.get(), 500, 300, Pattern(500, 300, 9));
    std::vector<uint32_t> after = Read(l->pd.get(), 500, 300);
    undo(false);
    EXPECT_EQ(Read(l->pd.get(), 500, 300), before);
    redo();
    EXPECT_EQ(Read(l->pd.get(), 500, 300), after);
}

TEST_F(UndoTest, CompoundOperationsUndoAsOneGroup) {
    std::vector<uint32_t> before = Now();
    doc->startMetaUndo(0, 1);
    Step(41, 0, 300);
    Step(42, 200, 700);
    doc->finalizeMetaUndo(true);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    std::vector<uint32_t> after = Now();
    undo(false);
    EXPECT_EQ(Now(), before);
    redo();
    EXPECT_EQ(Now(), after);
}

// The engine may ask for memory while a group's children are redone; the group being redone must
// not be what the callback drops.
TEST_F(UndoTest, MemoryCallbackDuringGroupRedoLeavesTheGroupAlone) {
    doc->startMetaUndo(0, 1);
    Step(43, 0, 300);
    Step(44, 200, 700);
    doc->finalizeMetaUndo(true);
    const std::vector<uint32_t> after = Now();
    undo(false);
    ASSERT_TRUE(emptyqueue(&doc->undo_queue));
    static int dropped;
    dropped = 0;
    DocumentHost d = GetDocumentHost();
    d.set_cursor = [](int) { dropped += dispose_oldest_undo() ? 1 : 0; };
    SetDocumentHost(d);
    redo();
    SetDocumentHost(DocumentHost{});
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(Now(), after);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
}

TEST(UndoEntryTest, CleanLeavesEmptyRectanglesAndNoDatabases) {
    undo_stack_entry e;
    EXPECT_EQ(e.saved_bounds.top, 0);
    EXPECT_EQ(e.saved_bounds.right, 0);
    EXPECT_FALSE(e.undo_tiles.valid());
    EXPECT_EQ(e.is_group, 0);
    group_undo_stack_entry g(3);
    EXPECT_EQ(g.is_group, 1);
    EXPECT_TRUE(emptyqueue(&g.children));
}

}  // namespace

namespace {

struct FakePath : queue {
    int id = 0;
};
void copy_paths(queue* dst, queue* src) {
    for (queue* q = src->next; q != src; q = q->next) {
        auto* p = new FakePath{{nullptr, nullptr}, static_cast<FakePath*>(q)->id};
        insqueue(dst->prev, p);
    }
}
void free_paths(queue* q) {
    while (!emptyqueue(q)) {
        queue* p = q->next;
        remqueue(p);
        delete static_cast<FakePath*>(p);
    }
}

class SelectionUndoTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentHost host;
        host.copy_frisket_queue = copy_paths;
        host.free_frisket_queue = free_paths;
        SetDocumentHost(host);
        doc->frisket_rect = Rect{1, 2, 3, 4};
        doc->selection_display = 1;
        doc->marquee_flag = 1;
        doc->marquee_rect = Rect{5, 6, 7, 8};
    }
    void TearDown() override {
        free_paths(&doc->friskets);
        UndoTest::TearDown();
        SetDocumentHost(DocumentHost{});
    }
    void AddPath(int id) { insqueue(doc->friskets.prev, new FakePath{{nullptr, nullptr}, id}); }
};

TEST_F(SelectionUndoTest, SelectionSaversRecordPathsFlagsAndRectangles) {
    // Without paths: the path rectangle and both flags, not the marquee rectangle.
    ASSERT_TRUE(save_selection_undo(doc, nullptr, 272));
    undo_stack_entry* e = newest_undo_entry(doc);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->mask_target);
    EXPECT_EQ(e->saved_path_rect.right, 4);
    EXPECT_EQ(e->saved_value_3, 1);
    EXPECT_EQ(e->saved_value_2, 1);
    EXPECT_EQ(e->saved_selection_rect.bottom, e->saved_selection_rect.top);  // still empty
    EXPECT_EQ(undo_saved_tile_count(e->undo_tiles.get()), 15);               // the whole document

    // With paths: a copy of them and the marquee rectangle.
    AddPath(41);
    AddPath(42);
    ASSERT_TRUE(save_selection_undo(doc, nullptr, 272));
    e = newest_undo_entry(doc);
    EXPECT_EQ(countqueue(&e->saved_paths), 2);
    EXPECT_EQ(static_cast<FakePath*>(e->saved_paths.next)->id, 41);
    EXPECT_EQ(e->saved_selection_rect.right, 8);

    // Paths only: a kind-2 entry without tiles, unless the selection mask must be kept.
    ASSERT_TRUE(save_frisket_only_undo(doc, 5));
    e = newest_undo_entry(doc);
    EXPECT_EQ(e->kind, 2);
    EXPECT_FALSE(e->undo_tiles.valid());
    EXPECT_EQ(countqueue(&e->saved_paths), 2);
    EXPECT_EQ(e->saved_selection_rect.left, 6);
    doc->selection_mask_flag = 1;
    ASSERT_TRUE(save_frisket_only_undo(doc, 5));
    e = newest_undo_entry(doc);
    EXPECT_EQ(e->kind, 1);
    EXPECT_TRUE(e->mask_target);
    EXPECT_EQ(undo_saved_tile_count(e->undo_tiles.get()), 15);
}

TEST_F(SelectionUndoTest, SavingPathsWithoutAnEntryCountsAnError) {
    undo_errors_in_operation = 0;
    save_frisket_undo(doc);
    EXPECT_EQ(undo_errors_in_operation, 1);
}

TEST_F(SelectionUndoTest, FlipSnapshotHandsTheOriginalsToTheEntry) {
    auto* channel = new user_mask();
    picture_database::new_database(channel->db, doc, 250, H, 0, tile_data_pixels, false, 0.0, 0.0);
    const auto mask_px = Pattern(250, H, 9);
    Write(channel->db.get(), 250, H, mask_px);
    insqueue(doc->channels.prev, channel);
    AddPath(7);
    picture_database::new_database(doc->td, doc, W, H, 0xFF000000u, tile_data_pixels, true, 0.0, 0.0);
    IPictureDatabase* original = doc->pd.get();
    IPictureDatabase* original_mask = channel->db.get();
    const auto px = Now();

    ASSERT_TRUE(init_other_undo(doc, 42, 100, false));
    save_flip_undo(doc);
    undo_stack_entry* e = newest_undo_entry(doc);
    ASSERT_EQ(countqueue(&e->picture_swaps), 2);  // the document, then its channel
    auto* rec = static_cast<picture_data_swap*>(e->picture_swaps.next);
    EXPECT_EQ(rec->is_document, 1);
    EXPECT_EQ(rec->pd.get(), original);
    EXPECT_NE(doc->pd.get(), original);
    EXPECT_EQ(Now(), px);  // the document goes on with equal pixels
    EXPECT_EQ(countqueue(&rec->paths), 1);
    auto* mrec = static_cast<picture_data_swap*>(rec->next);
    EXPECT_EQ(mrec->mask, channel);
    EXPECT_EQ(mrec->pd.get(), original_mask);
    EXPECT_EQ(Read(channel->db.get(), 250, H), mask_px);
    EXPECT_FALSE(doc->td.valid());
    EXPECT_EQ(doc->bounds.bottom, H);
    EXPECT_EQ(doc->bounds.right, W);
}

}  // namespace

namespace {

class TransformUndoTest : public SelectionUndoTest {
protected:
    void SetUp() override {
        SelectionUndoTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            layer* l = make_picture_scrap(static_cast<int16_t>(LH[i]), static_cast<int16_t>(LW[i]), 0xFF000000u, false);
            ASSERT_NE(l, nullptr);
            Write(l->pd.get(), LW[i], LH[i], Pattern(LW[i], LH[i], 20 + i));
            insqueue(&doc->children, l);
            layers[i] = l;
            items.push_back({l, false});
        }
        cancel_after = -1;
        reports = 0;
        DocumentHost host = GetDocumentHost();
        host.wk_fraction = [](float, bool) { return ++reports == cancel_after; };
        SetDocumentHost(host);
        aborted = 0;
    }
    void TearDown() override {
        aborted = 0;
        SelectionUndoTest::TearDown();
    }

    // Every pixel of the three layers and the document.
    std::vector<std::vector<uint32_t>> All() {
        std::vector<std::vector<uint32_t>> out;
        for (int i = 0; i < 3; ++i) out.push_back(Read(layers[i]->pd.get(), LW[i], LH[i]));
        out.push_back(Now());
        return out;
    }
    // The transform's change: new pixels over many tiles of every layer and of the document.
    void Transform() {
        for (int i = 0; i < 3; ++i) Write(layers[i]->pd.get(), LW[i], LH[i], Pattern(LW[i], LH[i], 60 + i));
        Write(doc->pd.get(), W, H, Pattern(W, H, 70));
    }
    static int GroupSize(canvas* d) {
        auto* g = static_cast<group_undo_stack_entry*>(base_undo_stack_entry::FromQueue(d->undo_queue.next));
        return g->is_group ? countqueue(&g->children) : -1;
    }

    static constexpr int LW[3] = {500, 250, 730}, LH[3] = {300, 481, 260};
    layer* layers[3] = {};
    std::vector<std::pair<cruiser*, bool>> items;
    static inline int cancel_after = -1, reports = 0;
};

}  // namespace

TEST_F(TransformUndoTest, OneGroupRestoresEveryLayerAndTheDocument) {
    AddPath(5);
    const auto before = All();
    initialize_transform_undo(doc, items, 185, 0.0f, 0.25f);
    Transform();
    finalize_transform_undo(doc);
    EXPECT_EQ(reports, 3);
    ASSERT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_EQ(GroupSize(doc), 4);  // three layer entries and the document's
    undo_stack_entry* document_entry =
        static_cast<undo_stack_entry*>(base_undo_stack_entry::FromQueue(
            static_cast<group_undo_stack_entry*>(base_undo_stack_entry::FromQueue(doc->undo_queue.next))->children.next));
    EXPECT_TRUE(document_entry->mask_target);  // the selection was recorded with the document
    EXPECT_EQ(countqueue(&document_entry->saved_paths), 1);
    const auto after = All();
    undo(false);
    EXPECT_EQ(All(), before);
    redo();
    EXPECT_EQ(All(), after);
}

TEST_F(TransformUndoTest, CancelCancelledProgressAbortedAndNullDocument) {
    initialize_transform_undo(doc, items, 185, 0.0f, 0.25f);
    cancel_transform_undo(doc);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));

    cancel_after = 2;  // the user cancels while the second layer is reported
    reports = 0;
    initialize_transform_undo(doc, items, 185, 0.0f, 0.25f);
    finalize_transform_undo(doc);
    EXPECT_EQ(reports, 2);
    ASSERT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_EQ(GroupSize(doc), 3);  // two layer entries and the document's

    cancel_after = -1;
    aborted = 1;
    initialize_transform_undo(doc, {}, 185, 0.0f, 0.25f);
    finalize_transform_undo(doc);
    EXPECT_EQ(GroupSize(doc), 1);
    auto* g = static_cast<group_undo_stack_entry*>(base_undo_stack_entry::FromQueue(doc->undo_queue.next));
    EXPECT_FALSE(static_cast<undo_stack_entry*>(base_undo_stack_entry::FromQueue(g->children.next))->mask_target);

    const int entries = countqueue(&doc->undo_queue);
    initialize_transform_undo(nullptr, items, 185, 0.0f, 0.25f);
    finalize_transform_undo(nullptr);
    cancel_transform_undo(nullptr);
    EXPECT_EQ(countqueue(&doc->undo_queue), entries);
}
