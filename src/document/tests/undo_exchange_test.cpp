#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/document_host.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "document/undo_records.h"
#include "document/undo_tiles.h"
#include "host/memory.h"
#include "document_fixture.h"

namespace {

// What the fakes of the later subsystems saw.
struct Seen {
    std::vector<short> tokens;
    std::vector<short> direct_tokens;
    std::string output;
    std::vector<std::string> keywords;
    std::vector<std::pair<short, short>> registered;
    int invalidations = 0;
    Rect last_invalidation{0, 0, 0, 0};
    int inval_back = 0;
    int layers = 0, thumbnails = 0;
    std::vector<Rect> mosaic;
    std::vector<std::string> text_calls;
    std::vector<std::pair<int, int>> translations;
};
Seen seen;

void install_fakes() {
    seen = Seen{};
    UndoHost h;
    h.rec_token = [](short t) { seen.tokens.push_back(t); };
    h.rec_token_direct = [](session_channel*, short t) { seen.direct_tokens.push_back(t); };
    h.script_output = [](const char* line) { seen.output += line; };
    h.register_keyword = [](const char* k, ScriptTokenProc) { seen.keywords.push_back(k); };
    h.register_token = [](short t, ScriptTokenProc, short flags) { seen.registered.emplace_back(t, flags); };
    h.canvas_invalidate = [](canvas*, const Rect& r) {
        ++seen.invalidations;
        seen.last_invalidation = r;
    };
    h.rerender_mosaic_rect = [](picture*, const Rect& r, bool) { seen.mosaic.push_back(r); };
    h.text_delete = [](text_cruiser*, int from, int to) {
        seen.text_calls.push_back("delete " + std::to_string(from) + "-" + std::to_string(to));
    };
    h.text_insert = [](text_cruiser*, int at, const TKVStringUTF8& s) {
        seen.text_calls.push_back("insert " + static_cast<std::string>(s) + "@" + std::to_string(at));
    };
    h.canvas_size_picture_translate = [](picture*, int dh, int dv, bool, bool, bool) {
        seen.translations.emplace_back(dh, dv);
    };
    h.has_edit_area = [](canvas*) { return true; };
    SetUndoHost(h);
    DocumentHost d;
    d.inval_back = [](canvas*, cruiser*, const Rect*, bool, bool, const Rect*) { ++seen.inval_back; };
    d.layers_changed = [](canvas*) { ++seen.layers; };
    d.thumbnail_dirty = [](canvas*) { ++seen.thumbnails; };
    SetDocumentHost(d);
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class UndoExchangeTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        max_undo_vector = 32;
        install_fakes();
        doc = make_picture(H, W, "/tmp/doc.tsy", 0x00FFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        Write(doc->pd.get(), W, H, Pattern(W, H, 1));
    }
    void TearDown() override {
        dispose_picture(doc);
        SetUndoHost(UndoHost{});
        SetDocumentHost(DocumentHost{});
        DocumentTest::TearDown();
    }

    cruiser* AddItem(const char* name, cruiser_group* parent = nullptr) {
        auto* c = new cruiser();
        c->name = name;
        queue* list = parent ? &parent->children : &doc->children;
        insqueue(list->prev, c);
        return c;
    }
    cruiser_group* AddGroup(const char* name, cruiser_group* parent = nullptr) {
        auto* g = new cruiser_group();
        g->kind = kItemGroup;
        g->name = name;
        queue* list = parent ? &parent->children : &doc->children;
        insqueue(list->prev, g);
        return g;
    }
    // Names of the items directly under a list, in order.
    static std::string Names(queue* list) {
        std::string out;
        for (queue* q = list->next; q != list; q = q->next) {
            if (!out.empty()) out += ",";
            out += static_cast<cruiser*>(base_cruiser::FromQueue(q))->name;
        }
        return out;
    }
    undo_stack_entry* Open(short kind, short code = 1) {
        EXPECT_TRUE(init_other_undo(doc, kind, code, false));
        return newest_undo_entry(doc);
    }
    std::vector<uint32_t> Now() { return Read(doc->pd.get(), W, H); }

    static constexpr int W = 500, H = 300;
    canvas* doc = nullptr;
};

// ---- History, enable states and script tokens ----

TEST_F(UndoExchangeTest, EnableStatesFollowTheQueues) {
    struct Case {
        int undo_entries, redo_entries;
        uint32_t flags;
        bool undo, redo, save;
    } cases[] = {
        {0, 0, 0, false, false, false},
        {1, 0, 0, true, false, true},
        {0, 1, 0, false, true, true},
        {1, 1, 0x4000, false, false, false},
    };
    for (const Case& c : cases) {
        doc->clean_redo_stack();
        while (!emptyqueue(&doc->undo_queue)) {
            queue* q = doc->undo_queue.next;
            remqueue(q);
            dispose_undo_stack_entry(base_undo_stack_entry::FromQueue(q));
        }
        for (int i = 0; i < c.undo_entries + c.redo_entries; ++i) Open(29);
        for (int i = 0; i < c.redo_entries; ++i) undo(false);
        doc->flags = c.flags;
        update_save_undo_redo_state();
        EXPECT_EQ(undo_state_enabled(), c.undo) << c.undo_entries << c.redo_entries << c.flags;
        EXPECT_EQ(redo_state_enabled(), c.redo);
        EXPECT_EQ(save_state_enabled(), c.save);
        doc->flags = 0;
    }
    canvas::main_buffer = nullptr;
    update_save_undo_redo_state();
    EXPECT_FALSE(undo_state_enabled());
    EXPECT_FALSE(redo_state_enabled());
    EXPECT_FALSE(save_state_enabled());
    canvas::main_buffer = doc;
}

TEST_F(UndoExchangeTest, DisposingUndoRestoresButNeitherRefreshesNorRecords) {
    const auto before = Now();
    Rect r{0, 0, H, W};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    Write(doc->pd.get(), W, H, Pattern(W, H, 5));
    doc->changed = 0;
    undo(true);
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
    EXPECT_EQ(doc->changed, 0);
    EXPECT_EQ(seen.invalidations, 0);
    EXPECT_TRUE(seen.tokens.empty());
}

TEST_F(UndoExchangeTest, UnknownKindsAreStillRefreshedAsUndone) {
    for (short kind : {29, 43, 0}) {
        seen = Seen{};
        doc->changed = 0;
        Open(kind);
        undo(false);
        EXPECT_EQ(seen.invalidations, 1) << kind;
        EXPECT_EQ(seen.last_invalidation.bottom, H);
        EXPECT_EQ(seen.last_invalidation.right, W);
        EXPECT_EQ(doc->changed, 1);
        redo();
        EXPECT_EQ(seen.tokens, (std::vector<short>{35, 154})) << kind;
    }
}

TEST_F(UndoExchangeTest, NotificationClassDecidesWhatIsRefreshed) {
    struct Case {
        short kind;
        bool group;
        int layers, thumbnails;
    } cases[] = {{17, false, 0, 0}, {1, false, 0, 1}, {5, false, 1, 0}, {30, false, 1, 0},
                 {2, true, 1, 0},   {1, true, 0, 1}};
    for (const Case& c : cases) {
        if (c.group) {
            doc->startMetaUndo(0, c.kind);
            Open(29);
            doc->finalizeMetaUndo(true);
        } else {
            Open(c.kind);
        }
        seen.layers = seen.thumbnails = 0;
        undo(false);
        EXPECT_EQ(seen.layers, c.layers) << c.kind << c.group;
        EXPECT_EQ(seen.thumbnails, c.thumbnails) << c.kind << c.group;
    }
}

TEST_F(UndoExchangeTest, GroupUndoesNewestChildFirstAndRedoesOldestFirst) {
    layer* item = make_picture_scrap(10, 10, 0, false);
    insqueue(doc->children.prev, item);
    item->opacity = 10;
    doc->startMetaUndo(0, 2);
    for (uint16_t next : {20, 30, 40}) {
        undo_stack_entry* e = Open(18);
        e->neighbour = item;
        e->saved_value_1 = item->opacity;
        item->opacity = next;
    }
    doc->finalizeMetaUndo(true);
    ASSERT_EQ(countqueue(&doc->undo_queue), 1);
    seen.tokens.clear();
    undo(false);
    EXPECT_EQ(item->opacity, 10);
    EXPECT_EQ(countqueue(&doc->redo_queue), 1);
    redo();
    EXPECT_EQ(item->opacity, 40);
    // One script token per group and direction.
    EXPECT_EQ(seen.tokens, (std::vector<short>{35, 154}));
}

TEST_F(UndoExchangeTest, ScriptHandlersRegisterParsePrintAndPlay) {
    EXPECT_TRUE(proc_undo(0, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(proc_redo(0, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(seen.keywords, (std::vector<std::string>{"undo", "redo"}));
    EXPECT_EQ(seen.registered, (std::vector<std::pair<short, short>>{{35, 0x42}, {154, 0x02}}));

    struct Case {
        const char* rest;
        bool ok;
    } cases[] = {{"", true}, {"  \t", true}, {"\n", true}, {" now", false}, {"x", false}};
    for (const Case& c : cases) {
        std::string text = c.rest;
        char* p = text.data();
        seen.direct_tokens.clear();
        EXPECT_EQ(proc_undo(1, nullptr, nullptr, &p, false), c.ok) << '"' << c.rest << '"';
        EXPECT_EQ(seen.direct_tokens.size(), c.ok ? 1u : 0u);
    }
    EXPECT_TRUE(proc_redo(2, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(proc_undo(2, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(seen.output, "redo\nundo\n");

    // Playback runs the commands.
    const auto before = Now();
    Rect r{0, 0, H, W};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    Write(doc->pd.get(), W, H, Pattern(W, H, 3));
    const auto after = Now();
    EXPECT_TRUE(proc_undo(3, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(proc_redo(3, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(Now(), after);
    EXPECT_TRUE(proc_redo(4, nullptr, nullptr, nullptr, false));
}

TEST_F(UndoExchangeTest, CheckpointsRollBackWithoutFillingTheRedoQueue) {
    undo_stack_entry* marker = get_undo_checkpoint();
    EXPECT_EQ(marker, undo_checkpoint_marker(doc));
    std::vector<std::vector<uint32_t>> states{Now()};
    Rect r{0, 0, H, W};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(save_for_undo(doc, &r, 1));
        Write(doc->pd.get(), W, H, Pattern(W, H, 10 + i));
        states.push_back(Now());
    }
    undo_stack_entry* newest = get_undo_checkpoint();
    EXPECT_FALSE(revert_to_undo_checkpoint(newest));  // nothing is newer
    EXPECT_FALSE(revert_to_undo_checkpoint(nullptr));
    EXPECT_EQ(countqueue(&doc->undo_queue), 3);

    auto* second = static_cast<undo_stack_entry*>(base_undo_stack_entry::FromQueue(doc->undo_queue.next->next));
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    Write(doc->pd.get(), W, H, Pattern(W, H, 20));
    // Rolling back to the second-newest entry undoes the two newer ones.
    EXPECT_TRUE(revert_to_undo_checkpoint(second));
    EXPECT_EQ(Now(), states[2]);
    EXPECT_EQ(countqueue(&doc->undo_queue), 2);
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
    EXPECT_EQ(doc->undo_redo_depth, 0);

    // Back to before everything.
    EXPECT_TRUE(revert_to_undo_checkpoint(marker));
    EXPECT_EQ(Now(), states[0]);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
}

TEST_F(UndoExchangeTest, CheckpointDroppedByTheLevelRollsNothingBack) {
    Rect r{0, 0, 10, 10};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    undo_stack_entry* cp = get_undo_checkpoint();
    max_undo_vector = 1;
    ASSERT_TRUE(save_for_undo(doc, &r, 1));  // the level drops the checkpoint
    EXPECT_FALSE(revert_to_undo_checkpoint(cp));
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
}

// The raster engine may ask for memory while a rollback applies an entry; the checkpoint can be
// the oldest entry it drops. Everything newer is still rolled back and the loop stops there.
TEST_F(UndoExchangeTest, RollbackSurvivesTheMemoryCallbackDroppingTheCheckpoint) {
    Rect r{0, 0, H, W};
    const auto start = Now();
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    Write(doc->pd.get(), W, H, Pattern(W, H, 30));
    undo_stack_entry* cp = get_undo_checkpoint();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(save_for_undo(doc, &r, 1));
        Write(doc->pd.get(), W, H, Pattern(W, H, 31 + i));
    }
    static int calls;
    calls = 0;
    DocumentHost d = GetDocumentHost();
    d.set_cursor = [](int) {
        if (calls++ == 0) {
            EXPECT_TRUE(dispose_oldest_undo());  // drops the checkpoint
        }
    };
    SetDocumentHost(d);
    EXPECT_TRUE(revert_to_undo_checkpoint(cp));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(doc->undo_redo_depth, 0);
    // The two newer entries were undone; the checkpoint's own change stays.
    EXPECT_NE(Now(), start);
    EXPECT_EQ(Now(), Pattern(W, H, 30));
}

// A checkpoint taken inside a compound operation before it recorded anything stands for "now",
// not for the start of the history.
TEST_F(UndoExchangeTest, CheckpointInAnEmptyCompoundOperationRollsNothingBack) {
    Rect r{0, 0, H, W};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    Write(doc->pd.get(), W, H, Pattern(W, H, 40));
    const auto now = Now();
    doc->startMetaUndo(0, 5);
    undo_stack_entry* cp = get_undo_checkpoint();
    EXPECT_NE(cp, undo_checkpoint_marker(doc));
    EXPECT_FALSE(revert_to_undo_checkpoint(cp));
    EXPECT_EQ(Now(), now);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    doc->finalizeMetaUndo(false);
}

TEST_F(UndoExchangeTest, CheckLastUndoComparesKindAndCode) {
    Rect r{0, 0, 10, 10};
    ASSERT_TRUE(save_for_undo(doc, &r, 1));
    EXPECT_TRUE(check_last_undo(1, 1));
    Open(5, 7);
    EXPECT_FALSE(check_last_undo(1, 1));
    EXPECT_TRUE(check_last_undo(5, 7));
}

// ---- Pixel kinds ----

TEST_F(UndoExchangeTest, LayerTileExchangeRedrawsTheSwappedTilesInDocumentPixels) {
    layer* l = make_picture_scrap(300, 500, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    l->origin_h = 30;
    l->origin_v = 20;
    insqueue(&doc->children, l);
    Rect r{250, 250, 260, 260};  // tile (1, 1) only
    ASSERT_TRUE(save_floating_for_undo(doc, l, &r, 1));
    undo_stack_entry* e = newest_undo_entry(doc);
    e->undo_redo_inner(true, nullptr, nullptr);
    EXPECT_EQ(undo_redraw.top, 240 + 20);
    EXPECT_EQ(undo_redraw.left, 240 + 30);
    EXPECT_EQ(undo_redraw.bottom, 480 + 20);
    EXPECT_EQ(undo_redraw.right, 480 + 30);
}

TEST_F(UndoExchangeTest, ResizedLayerExchangesWholeDatabasesAndGeometry) {
    layer* l = make_picture_scrap(300, 500, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    l->bounds = Rect{0, 0, 300, 500};
    insqueue(&doc->children, l);
    Rect r{0, 0, 300, 500};
    ASSERT_TRUE(save_floating_for_undo(doc, l, &r, 1));
    undo_stack_entry* e = newest_undo_entry(doc);
    IPictureDatabase* original = l->pd.get();
    // The operation hands the layer's database to the entry and goes on with a new, larger one
    // at another place.
    {
        picture_database bigger;
        picture_database::new_database(bigger, l, 700, 600, 0xFF00FF00u, tile_data_pixels, true, 0.0, 0.0);
        std::swap(e->undo_tiles.ref, l->pd.ref);
        std::swap(l->pd.ref, bigger.ref);
    }
    IPictureDatabase* grown = l->pd.get();
    l->height = 600;
    l->width = 700;
    l->origin_h = 5;
    l->origin_v = 6;
    l->bounds = Rect{6, 5, 606, 705};

    e->undo_redo_inner(true, nullptr, nullptr);
    EXPECT_EQ(l->pd.get(), original);
    EXPECT_EQ(e->undo_tiles.get(), grown);
    EXPECT_EQ(l->height, 300);
    EXPECT_EQ(l->width, 500);
    EXPECT_EQ(l->origin_h, 0);
    EXPECT_EQ(l->bounds.right, 500);
    EXPECT_EQ(e->saved_extent[0], 600);
    e->undo_redo_inner(false, nullptr, nullptr);
    EXPECT_EQ(l->pd.get(), grown);
    EXPECT_EQ(l->width, 700);
    EXPECT_EQ(l->origin_v, 6);
    EXPECT_EQ(l->bounds.right, 705);
}

// ---- Item, layer and channel kinds ----

TEST_F(UndoExchangeTest, NewItemLeavesAndComesBackBehindItsPredecessor) {
    for (bool first : {false, true}) {
        cruiser* a = AddItem("a");
        cruiser* added = AddItem("new");
        if (first) {
            remqueue(static_cast<queue*>(added));
            insqueue(&doc->children, added);
        }
        const std::string order = Names(&doc->children);
        undo_stack_entry* e = Open(3);
        e->neighbour = added;
        undo(false);
        EXPECT_EQ(Names(&doc->children), "a");
        EXPECT_EQ(e->kind, 4);
        EXPECT_EQ(e->floater, added);  // out of the tree, the entry's
        redo();
        EXPECT_EQ(Names(&doc->children), order);
        EXPECT_EQ(e->kind, 3);
        // Undone again and then destroyed: the entry disposes the item it holds.
        undo(false);
        doc->clean_redo_stack();
        EXPECT_EQ(Names(&doc->children), "a");
        remqueue(static_cast<queue*>(a));
        dispose_cruiser(a);
    }
}

TEST_F(UndoExchangeTest, NameAndNoteExchangeKeepsAnAddedNote) {
    cruiser* item = AddItem("after");
    undo_stack_entry* e = Open(16);
    e->neighbour = item;
    e->saved_name = "before";
    e->saved_note = "a note";
    e->saved_extent[0] = 4;  // the move delta: 4 down, 3 right
    e->saved_extent[1] = 3;
    undo(false);
    EXPECT_EQ(item->name, "before");
    EXPECT_EQ(item->note, "a note");
    EXPECT_EQ(item->origin_v, -4);
    EXPECT_EQ(item->origin_h, -3);
    redo();
    EXPECT_EQ(item->name, "after");
    EXPECT_EQ(item->note, "a note");  // only the exchange is repeated
    EXPECT_EQ(item->origin_v, 0);
}

TEST_F(UndoExchangeTest, ChannelRepresentFlagInvertsOnlyChannels) {
    auto* channel = new user_mask();
    picture_database::new_database(channel->db, doc, 125, H, 0, tile_data_pixels, false, 0.0, 0.0);
    insqueue(doc->channels.prev, channel);
    const auto px = Pattern(125, H, 4);
    Write(channel->db.get(), 125, H, px);
    layer_mask lm;
    for (bool on_layer_mask : {false, true}) {
        undo_stack_entry* e = Open(35);
        user_mask* target = on_layer_mask ? static_cast<user_mask*>(&lm) : channel;
        if (on_layer_mask)
            e->parameters_layer_mask = &lm;
        else
            e->parameters_channel = channel;
        e->saved_mask_parameters = mask_parameters_to_save{1, 7, 9, "old"};
        target->name = "new";
        undo(false);
        EXPECT_EQ(target->name, "old");
        EXPECT_EQ(target->setting16, 7);
        EXPECT_EQ(target->represents, on_layer_mask ? 0 : 1);
        EXPECT_EQ(e->saved_mask_parameters.name, "new");
        if (!on_layer_mask) {
            EXPECT_NE(Read(channel->db.get(), 125, H), px);
        }
        redo();
        EXPECT_EQ(target->name, "new");
        EXPECT_EQ(target->represents, 0);
        EXPECT_EQ(Read(channel->db.get(), 125, H), px);
    }
}

TEST_F(UndoExchangeTest, DeletedChannelComesBackInPlace) {
    auto* a = new user_mask();
    auto* b = new user_mask();
    a->name = "a";
    b->name = "b";
    insqueue(doc->channels.prev, a);
    insqueue(doc->channels.prev, b);
    for (user_mask* gone : {a, b}) {
        undo_stack_entry* e = Open(33);
        e->channel_anchor = gone;
        undo(false);
        EXPECT_EQ(countqueue(&doc->channels), 1);
        EXPECT_EQ(e->detached_channel, gone);
        EXPECT_EQ(e->kind, 34);
        redo();
        ASSERT_EQ(countqueue(&doc->channels), 2);
        EXPECT_EQ(static_cast<user_mask*>(doc->channels.next)->name, "a");
        EXPECT_EQ(static_cast<user_mask*>(doc->channels.prev)->name, "b");
    }
}

TEST_F(UndoExchangeTest, LayerMaskPixelEntryExchangesThePixels) {
    layer* l = make_picture_scrap(300, 500, 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    insqueue(&doc->children, l);
    const auto before = Pattern(500, 300, 2);
    Write(l->pd.get(), 500, 300, before);
    ASSERT_TRUE(init_layer_mask_undo(doc, l, 1));
    const auto after = Pattern(500, 300, 3);
    Write(l->pd.get(), 500, 300, after);
    undo(false);
    EXPECT_EQ(Read(l->pd.get(), 500, 300), before);
    redo();
    EXPECT_EQ(Read(l->pd.get(), 500, 300), after);
}

struct Tile : queue {
    Rect bounds;
    int32_t value = 0;
};

TEST_F(UndoExchangeTest, MosaicTilesLeaveAndReturnWithTheirBounds) {
    queue tiles;
    initqueue(&tiles);
    Tile t1, t2;
    t1.bounds = Rect{0, 0, 10, 10};
    t2.bounds = Rect{20, 30, 25, 40};
    insqueue(tiles.prev, &t1);
    insqueue(tiles.prev, &t2);
    undo_stack_entry* e = Open(24);
    auto* r = new mosaic_record();
    r->tile = &t2;
    r->bounds = t2.bounds;
    insqueue(e->mosaic_records.prev, r);
    undo(false);
    EXPECT_EQ(countqueue(&tiles), 1);
    ASSERT_EQ(seen.mosaic.size(), 1u);
    EXPECT_EQ(seen.mosaic[0].top, 20);
    EXPECT_EQ(seen.mosaic[0].right, 40);
    redo();
    EXPECT_EQ(countqueue(&tiles), 2);
    EXPECT_EQ(tiles.prev, &t2);
    EXPECT_EQ(e->kind, 24);
}

TEST_F(UndoExchangeTest, EnclosingGroupSearches) {
    cruiser_group* outer = AddGroup("outer");
    cruiser_group* inner = AddGroup("inner", outer);
    cruiser* deep = AddItem("deep", inner);
    cruiser* top = AddItem("top");
    auto* top_layer = make_picture_scrap(10, 10, 0, false);
    insqueue(doc->children.prev, top_layer);
    EXPECT_EQ(undo_outermost_enclosing_group(doc, inner), outer);
    EXPECT_EQ(undo_outermost_enclosing_group(doc, outer), nullptr);  // directly under the root
    EXPECT_EQ(undo_outermost_enclosing_group(doc, top_layer), nullptr);
    EXPECT_EQ(find_tightest_enclosing_group(doc, deep), inner);
    EXPECT_EQ(find_tightest_enclosing_group(doc, top), doc);
    EXPECT_EQ(outermost_enclosing_group_deep(deep), outer);

    undo_stack_entry e;
    e.canvas = doc;
    outer->open = 1;
    inner->open = 0;
    EXPECT_EQ(e.get_outmost_closed_enclosing_group(deep), inner);
    outer->open = 0;
    EXPECT_EQ(e.get_outmost_closed_enclosing_group(deep), outer);
    EXPECT_EQ(e.get_outmost_closed_enclosing_group(top), top);

    deep->bounds = Rect{5, 6, 7, 8};
    compute_group_rect(inner);
    EXPECT_EQ(inner->bounds.left, 6);
    EXPECT_EQ(inner->bounds.bottom, 7);
}

// ---- Records ----

TEST_F(UndoExchangeTest, MovesAreRecordedOldestFirstAndUndoneNewestFirst) {
    cruiser* a = AddItem("a");
    AddItem("b");
    cruiser* c = AddItem("c");
    ASSERT_TRUE(init_operations_undo(77, doc));
    undo_stack_entry* e = newest_undo_entry(doc);
    add_undo_move(c);  // c to the front
    remqueue(static_cast<queue*>(c));
    insqueue(&doc->children, c);
    add_undo_move(a);  // a to the back
    remqueue(static_cast<queue*>(a));
    insqueue(doc->children.prev, a);
    ASSERT_EQ(countqueue(&e->records), 2);
    EXPECT_EQ(static_cast<item_record*>(static_cast<undo_record*>(e->records.next))->item, c);
    EXPECT_EQ(static_cast<undo_record*>(e->records.prev)->type, kRecordMoved);
    EXPECT_EQ(Names(&doc->children), "c,b,a");
    undo(false);
    EXPECT_EQ(Names(&doc->children), "a,b,c");
    EXPECT_EQ(e->kind, 31);
    redo();
    EXPECT_EQ(Names(&doc->children), "c,b,a");
    EXPECT_EQ(e->kind, 30);
}

TEST_F(UndoExchangeTest, DeletedFirstItemRemembersTheListHead) {
    cruiser* a = AddItem("a");
    AddItem("b");
    ASSERT_TRUE(init_operations_undo(77, doc));
    undo_stack_entry* e = newest_undo_entry(doc);
    add_undo_delete(a, nullptr);
    auto* r = static_cast<item_link_record*>(static_cast<undo_record*>(e->records.next));
    EXPECT_EQ(r->predecessor, &doc->children);
    EXPECT_EQ(Names(&doc->children), "b");
    undo(false);
    EXPECT_EQ(Names(&doc->children), "a,b");
    EXPECT_EQ(r->type, kRecordInserted);
    redo();
    EXPECT_EQ(Names(&doc->children), "b");
    EXPECT_EQ(r->type, kRecordDeleted);
    // The record owns the deleted item: destroying the history frees it.
    doc->clean_redo_stack();
    while (!emptyqueue(&doc->undo_queue)) {
        queue* q = doc->undo_queue.next;
        remqueue(q);
        dispose_undo_stack_entry(base_undo_stack_entry::FromQueue(q));
    }
}

TEST_F(UndoExchangeTest, InsertedItemIsTakenOutAndPutBack) {
    AddItem("a");
    ASSERT_TRUE(init_operations_undo(77, doc));
    cruiser* added = AddItem("new");
    add_undo_insert(added, nullptr, nullptr);
    undo(false);
    EXPECT_EQ(Names(&doc->children), "a");
    redo();
    EXPECT_EQ(Names(&doc->children), "a,new");
}

TEST_F(UndoExchangeTest, TransAndTextRecords) {
    cruiser* item = AddItem("a");
    auto* t = new text_cruiser();
    insqueue(doc->children.prev, t);
    ASSERT_TRUE(init_operations_undo(77, doc));
    undo_stack_entry* e = newest_undo_entry(doc);
    trans_record* tr = add_undo_trans(item, 5, -2);
    ASSERT_NE(tr, nullptr);
    EXPECT_EQ(tr->mask_rect.bottom, 0);
    EXPECT_EQ(tr->mask_rect.right, 0);
    item->origin_h = 5;
    item->origin_v = -2;
    add_undo_text_insert(t, 5, TKVStringUTF8("abc"));
    add_undo_text_delete(t, 3, 7, TKVStringUTF8("wxyz"));
    auto* ins = static_cast<text_edit_record*>(static_cast<undo_record*>(e->records.next->next));
    auto* del = static_cast<text_edit_record*>(static_cast<undo_record*>(e->records.prev));
    EXPECT_EQ(ins->end, -1);
    EXPECT_EQ(del->position, 3);
    EXPECT_EQ(del->end, 7);
    ASSERT_NE(del->text, nullptr);
    EXPECT_EQ(static_cast<std::string>(*del->text), "wxyz");

    undo(false);
    EXPECT_EQ(item->origin_h, 0);
    EXPECT_EQ(item->origin_v, 0);
    EXPECT_EQ(ins->end, 8);
    EXPECT_EQ(ins->type, kRecordTextDelete);
    EXPECT_EQ(seen.text_calls, (std::vector<std::string>{"insert wxyz@3", "delete 5-8"}));
    redo();
    EXPECT_EQ(ins->end, -1);
    EXPECT_EQ(item->origin_h, 5);
    EXPECT_EQ(seen.text_calls.back(), "delete 3-7");
}

TEST_F(UndoExchangeTest, ShapeRecordsCopyAndExchangeGeometryAndAttributes) {
    auto* s = new shape();
    insqueue(doc->children.prev, s);
    s->point_count = 5;
    s->control_points = NewHandleClear(240);
    std::memset(*s->control_points, 0x5A, 240);
    s->flags = 0x11;
    s->bounds = Rect{1, 2, 3, 4};
    s->name = "star";
    s->values[2] = 77;
    ASSERT_TRUE(init_operations_undo(77, doc));
    undo_stack_entry* e = newest_undo_entry(doc);
    shape_data_swap* first = add_shape_data_swap(s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetHandleSize(first->points), 240);
    EXPECT_EQ((*first->points)[239], 0x5A);
    shape_data_swap* second = add_shape_data_swap(s);
    EXPECT_EQ(static_cast<queue*>(second), e->attribute_swaps.next);  // newest first
    shape_attr_swap* a1 = add_shape_attr_swap(s);
    shape_attr_swap* a2 = add_shape_attr_swap(s);
    EXPECT_EQ(static_cast<queue*>(a1), e->string_records.next);  // oldest first
    EXPECT_EQ(static_cast<queue*>(a2), e->string_records.prev);
    // One geometry record is enough for the exchange.
    remqueue(second);
    delete second;
    s->flags = 0x22;
    s->bounds = Rect{10, 20, 30, 40};
    undo(false);
    EXPECT_EQ(s->flags, 0x11u);
    EXPECT_EQ(s->bounds.right, 4);
    EXPECT_EQ(s->origin_h, 2);
    redo();
    EXPECT_EQ(s->flags, 0x22u);
    EXPECT_EQ(s->bounds.right, 40);

    // Attribute exchange of kind 32.
    undo_stack_entry* k32 = Open(32);
    auto* rec = new shape_attr_swap();
    rec->item = s;
    rec->name = new TKVStringUTF8("moon");
    rec->values[2] = 5;
    insqueue(k32->string_records.prev, rec);
    undo(false);
    EXPECT_EQ(s->name, "moon");
    EXPECT_EQ(s->values[2], 5);
    redo();
    EXPECT_EQ(s->name, "star");
    EXPECT_EQ(s->values[2], 77);
}

TEST_F(UndoExchangeTest, PluginPictureRecordOutsideThePictureAddsNothing) {
    layer* l = make_picture_scrap(300, 500, 0, false);
    insqueue(doc->children.prev, l);
    ASSERT_TRUE(init_operations_undo(77, doc));
    undo_stack_entry* e = newest_undo_entry(doc);
    PFloaterPictureUndo outside;
    outside.picture = l;
    outside.rect = Rect{400, 600, 500, 700};
    outside.save_pd = 1;
    EXPECT_EQ(add_undo_plugin_floater_picture(&outside), 1);
    EXPECT_TRUE(emptyqueue(&e->records));

    const auto before = Read(l->pd.get(), 500, 300);
    PFloaterPictureUndo inside = outside;
    inside.rect = Rect{0, 0, 300, 500};
    inside.save_now = 1;
    EXPECT_EQ(add_undo_plugin_floater_picture(&inside), 1);
    ASSERT_EQ(countqueue(&e->records), 1);
    Write(l->pd.get(), 500, 300, Pattern(500, 300, 8));
    const auto after = Read(l->pd.get(), 500, 300);
    undo(false);
    EXPECT_EQ(Read(l->pd.get(), 500, 300), before);
    redo();
    EXPECT_EQ(Read(l->pd.get(), 500, 300), after);
}

// A plug-in layer that changed its picture's size: the whole databases and the geometry are
// exchanged, and the remembered item takes the picture's new bounds.
TEST_F(UndoExchangeTest, PluginPictureGeometryRecordExchangesSizeAndBounds) {
    layer* l = make_picture_scrap(300, 500, 0, false);
    layer* around = make_picture_scrap(10, 10, 0, false);
    insqueue(doc->children.prev, l);
    insqueue(doc->children.prev, around);
    l->bounds = Rect{0, 0, 300, 500};
    doc->set_selected_cruiser(around);
    const auto before = Pattern(500, 300, 4);
    Write(l->pd.get(), 500, 300, before);
    ASSERT_TRUE(init_operations_undo(77, doc));
    undo_stack_entry* e = newest_undo_entry(doc);
    ASSERT_EQ(e->neighbour, around);
    PFloaterPictureUndo q;
    q.picture = l;
    q.rect = Rect{0, 0, 300, 500};
    q.save_now = q.save_geometry = q.save_pd = 1;
    ASSERT_EQ(add_undo_plugin_floater_picture(&q), 1);
    // The plug-in now reports a smaller picture with other pixels and bounds.
    const auto after = Pattern(500, 300, 5);
    Write(l->pd.get(), 500, 300, after);
    l->height = 200;
    l->width = 400;
    l->bounds = Rect{5, 6, 205, 406};
    undo(false);
    EXPECT_EQ(l->height, 300);
    EXPECT_EQ(l->width, 500);
    EXPECT_TRUE(SameRect(l->bounds, Rect{0, 0, 300, 500}));
    EXPECT_EQ(Read(l->pd.get(), 500, 300), before);
    EXPECT_TRUE(SameRect(around->bounds, Rect{0, 0, 300, 500}));
    redo();
    EXPECT_EQ(l->height, 200);
    EXPECT_EQ(l->width, 400);
    EXPECT_EQ(Read(l->pd.get(), 500, 300), after);
    EXPECT_TRUE(SameRect(around->bounds, Rect{5, 6, 205, 406}));
    doc->selected_cruiser = nullptr;
}

// Layer-mask entries: a mask taken out and given back (36/37), and a mask made from the
// transparency and applied again (39/38), where each round makes a new mask and the entry must
// not keep (or lose) the previous one.
TEST_F(UndoExchangeTest, LayerMaskEntriesAlternateAndOwnTheMaskTheyHold) {
    layer* l = make_picture_scrap(30, 50, 0, false);
    insqueue(doc->children.prev, l);
    UndoHost h = GetUndoHost();
    static int made, operations;
    made = operations = 0;
    h.new_layer_mask_from_trans = [](cruiser* c) {
        c->layer_mask = new layer_mask();
        ++made;
    };
    h.apply_layer_mask = [](cruiser*) {};
    h.layer_mask_operation = [](canvas*, cruiser*, uint8_t type) {
        EXPECT_EQ(type, 2);
        ++operations;
    };
    SetUndoHost(h);

    auto* worn = new layer_mask();
    l->layer_mask = worn;
    undo_stack_entry* e = Open(36);
    e->floater = l;
    undo(false);  // the new mask goes
    EXPECT_EQ(l->layer_mask, nullptr);
    EXPECT_EQ(e->detached_layer_mask, worn);
    EXPECT_EQ(e->kind, 37);
    redo();
    EXPECT_EQ(l->layer_mask, worn);
    EXPECT_EQ(e->detached_layer_mask, nullptr);
    EXPECT_EQ(e->kind, 36);

    undo_stack_entry* f = Open(39);
    f->floater = l;
    for (int round = 0; round < 3; ++round) {
        undo(false);
        EXPECT_EQ(f->kind, 38);
        EXPECT_EQ(l->layer_mask, nullptr);
        EXPECT_NE(f->detached_layer_mask, nullptr);
        redo();
        EXPECT_EQ(f->kind, 39);
        EXPECT_NE(l->layer_mask, nullptr);
    }
    EXPECT_EQ(made, 3);
    EXPECT_EQ(operations, 8);
    layer_mask* last = l->layer_mask;
    dispose_redo_stack_entry(nullptr);
    // Dropping the entries frees what they hold but not the mask the layer wears.
    while (!emptyqueue(&doc->undo_queue)) {
        auto* x = base_undo_stack_entry::FromQueue(doc->undo_queue.next);
        remqueue(x);
        dispose_undo_stack_entry(x);
    }
    EXPECT_EQ(l->layer_mask, last);
    delete last;
    l->layer_mask = nullptr;
}

// ---- Document size ----

TEST_F(UndoExchangeTest, FlipEntryAppliedTwiceRestoresEverything) {
    const auto before = Now();
    ASSERT_TRUE(init_other_undo(doc, 42, 100, false));
    save_flip_undo(doc);
    undo_stack_entry* e = newest_undo_entry(doc);
    auto* rec = static_cast<picture_data_swap*>(e->picture_swaps.next);
    rec->offset[0] = 3;
    IPictureDatabase* working = doc->pd.get();
    // The flip itself: the document's working copy changes.
    Write(doc->pd.get(), W, H, Pattern(W, H, 9));
    const auto flipped = Now();
    undo(false);
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(rec->pd.get(), working);
    ASSERT_EQ(seen.translations.size(), 1u);
    EXPECT_EQ(seen.translations[0].first, -3);
    redo();
    EXPECT_EQ(Now(), flipped);
    EXPECT_EQ(seen.translations[1].first, 3);
    EXPECT_EQ(doc->height, H);
    EXPECT_EQ(doc->width, W);
}

}  // namespace
