#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document_fixture.h"

namespace {

class CanvasTest : public DocumentTest {
protected:
    void TearDown() override {
        SetLayerHost(LayerHost{});
        DocumentTest::TearDown();
    }
};

// An entry that notes the order in which entries are destroyed.
std::vector<int> g_destroyed;
class NotingEntry : public base_undo_stack_entry {
public:
    explicit NotingEntry(int id) : base_undo_stack_entry(0), id_(id) {}
    ~NotingEntry() override { g_destroyed.push_back(id_); }
    void undo(bool, queue*, queue*, bool*, bool) override {}
    void redo(queue*, queue*, bool*) override {}
    void done_with_undo() override {}
    void undo_redo_inner(bool, queue*, bool*) override {}

private:
    int id_;
};

TEST_F(CanvasTest, ConstructorAndFactoryValues) {
    static int made_cm = 0;
    LayerHost h;
    h.create_cm_document = [] {
        ++made_cm;
        return reinterpret_cast<ICMDocument*>(0x10);
    };
    SetLayerHost(h);
    {
        canvas plain(false);
        EXPECT_EQ(plain.cm_document, nullptr);
        EXPECT_EQ(made_cm, 0);
        EXPECT_FALSE(plain.changed.value);
        EXPECT_EQ(plain.changed.owner, &plain);
        EXPECT_EQ(plain.zoom, 0);
        EXPECT_EQ(plain.undo_queue_in_use, &plain.undo_queue);
        EXPECT_EQ(plain.redo_queue_in_use, &plain.redo_queue);
        EXPECT_EQ(plain.meta_undo, nullptr);
        EXPECT_EQ(plain.golden_grid.orientation, 2);
        EXPECT_EQ(plain.layout_grid.horizontal_colour, 0x016F3Eu);
        EXPECT_FLOAT_EQ(plain.clone_prefs.tracing_amount, 0.5f);
        EXPECT_EQ(plain.perspective_guides.flags[4], 1);
        EXPECT_EQ(plain.is_document, 1);
        EXPECT_EQ(plain.transforms.to_window.a, 0);
    }
    {
        canvas managed(true);
        EXPECT_EQ(made_cm, 1);
        managed.cm_document = nullptr;  // the fake is no object
    }
    canvas* doc = make_picture(30, 40, "/home/a/pic.rif", 0xFFFFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->zoom, 0x10000);
    EXPECT_EQ(doc->window_rect.top, 100);
    EXPECT_EQ(doc->window_rect.right, 300);
    EXPECT_EQ(doc->window_centre.x, 200 * 65536);
    EXPECT_EQ(doc->picture_centre.x, 20 * 65536);
    EXPECT_EQ(doc->picture_centre.y, 15 * 65536);
    EXPECT_EQ(doc->view_rotation[0], 0x10000);
    EXPECT_EQ(doc->header_word_a, 256);
    EXPECT_EQ(doc->header_word_b, 7);
    EXPECT_EQ(doc->resolution_units, 1);
    EXPECT_EQ(doc->name_counters[7], 1);
    EXPECT_EQ(doc->file_name, "pic.rif");
    EXPECT_EQ(doc->folder_path, "/home/a/");
    EXPECT_EQ(doc->selected, 1);
    EXPECT_EQ(doc->selected_cruiser, nullptr);
    dispose_picture(doc);
}

TEST_F(CanvasTest, PathsAsATable) {
    struct Case {
        const char* folder;
        const char* stored;
    } folders[] = {{"/", ""}, {"", ""}, {"a", ""}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"ab", "ab/"}};
    canvas doc(false);
    for (const Case& c : folders) {
        doc.setPathPOSIX(c.folder);
        EXPECT_EQ(doc.getPathPOSIX(), c.stored) << c.folder;
    }
    struct Full {
        const char* path;
        const char* folder;
        const char* file;
    } fulls[] = {{"/a/b/c.rif", "/a/b/", "c.rif"}, {"c.rif", "", "c.rif"}, {"/c.rif", "", "c.rif"},
                 {"/a/", "/a/", ""}};
    for (const Full& c : fulls) {
        doc.setFullPathPOSIX(c.path);
        EXPECT_EQ(doc.folder_path, c.folder) << c.path;
        EXPECT_EQ(doc.file_name, c.file) << c.path;
        EXPECT_EQ(doc.getFullPathPOSIX(), std::string(c.folder) + c.file);
    }
    canvas fresh(false);
    fresh.setFileName("Untitled-1");
    EXPECT_EQ(fresh.getFullPathPOSIX(), "Untitled-1");
}

TEST_F(CanvasTest, WindowFrameTextIsReadWithCheckedConversion) {
    canvas doc(false);
    auto same = [](const Rect& r, int t, int l, int b, int rt) {
        return r.top == t && r.left == l && r.bottom == b && r.right == rt;
    };
    EXPECT_EQ(doc.getWindowFrameString(), "0,0,0,0");
    EXPECT_TRUE(same(doc.decodeWindowFrameString(doc.getWindowFrameString()), 0, 0, 0, 0));
    struct Case {
        std::string text;
        int top, left, bottom, right;
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"1 2 3", 0, 0, 0, 0},
        {"a b c d", 0, 0, 0, 0},
        {"10 20 30 40", 20, 10, 40, 30},
        {"  -5\t6\n7 8 trailing", 6, -5, 8, 7},
        {"65537 1 2 3", 1, 1, 3, 2},                  // 16-bit truncation
        {"4294967297 0 0 0", 0, 1, 0, 0},             // beyond 32 bits: the low bits
        {"99999999999999999999 1 1 1", 1, -1, 1, 1},  // low 16 bits of the low 32 bits
        {"1 2 3 -", 0, 0, 0, 0},
        {std::string(10000, '9') + " 1 2 3", 1, -1, 3, 2},
    };
    for (const Case& c : cases) {
        Rect r = doc.decodeWindowFrameString(c.text);
        EXPECT_TRUE(same(r, c.top, c.left, c.bottom, c.right))
            << c.text.substr(0, 30) << " -> " << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    }

    LayerHost h;
    h.window_content_frame = [](DocWindow*, Rect* out) {
        *out = Rect{22, 11, 444, 333};
        return true;
    };
    SetLayerHost(h);
    doc.window = reinterpret_cast<DocWindow*>(0x20);
    EXPECT_EQ(doc.getWindowFrameString(), "11 22 333 444");
    EXPECT_TRUE(same(doc.decodeWindowFrameString(doc.getWindowFrameString()), 22, 11, 444, 333));
    doc.window = nullptr;
}

TEST_F(CanvasTest, DestructionDisposesHistoryOldestFirstAndUnlinksCloneReferences) {
    g_destroyed.clear();
    auto* doc = new canvas(false);
    for (int id : {1, 2, 3}) insqueue(&doc->undo_queue, new NotingEntry(id));  // 3 is the newest
    for (int id : {11, 12}) insqueue(&doc->redo_queue, new NotingEntry(id));
    auto* reference = new canvas(false);
    doc->clone_reference = reference;
    reference->reference_owner = doc;
    delete doc;
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 2, 3, 11, 12}));
    EXPECT_EQ(reference->reference_owner, nullptr);
    auto* owner = new canvas(false);
    owner->clone_reference = reference;
    reference->reference_owner = owner;
    delete reference;
    EXPECT_EQ(owner->clone_reference, nullptr);
    delete owner;
}

TEST_F(CanvasTest, MosaicNodesGoNewestFirst) {
    struct Node : queue {
        int id;
    };
    static std::vector<int> order;
    order.clear();
    LayerHost h;
    h.free_mosaic_tile = [](queue* q) {
        order.push_back(static_cast<Node*>(q)->id);
        delete static_cast<Node*>(q);
    };
    SetLayerHost(h);
    auto* doc = new canvas(false);
    for (int id : {1, 2, 3}) {
        auto* n = new Node{{nullptr, nullptr}, id};
        insqueue(&doc->mosaic_tiles, n);
    }
    delete doc;
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST_F(CanvasTest, DisposeTellsTheLayersPanelOnlyForTheMainDocumentWithAnEditArea) {
    static std::vector<bool> told;
    told.clear();
    LayerHost h;
    h.layers_clear = [](canvas*, bool notify) { told.push_back(notify); };
    h.window_edit_area = [](DocWindow*) { return reinterpret_cast<EditArea*>(0x30); };
    SetLayerHost(h);
    canvas* a = make_picture(10, 10, "a", 0, false, false);
    canvas* b = make_picture(10, 10, "b", 0, false, false);
    canvas::main_buffer = b;
    b->window = reinterpret_cast<DocWindow*>(0x40);
    a->Dispose();
    b->use_count = 2;
    b->Dispose();  // one holder left: the document lives on, the panel is told all the same
    EXPECT_EQ(b->use_count, 1);
    b->window = nullptr;
    b->Dispose();
    EXPECT_EQ(told, (std::vector<bool>{false, true, false}));
    canvas* c = make_picture(10, 10, "c", 0, false, false);
    canvas::main_buffer = c;
    c->window = reinterpret_cast<DocWindow*>(0x40);
    c->Dispose();
    EXPECT_EQ(told.back(), true);
    EXPECT_EQ(canvas::main_buffer, nullptr);
}

TEST_F(CanvasTest, WindowServicesNeedAWindow) {
    static std::vector<int> calls;
    calls.clear();
    LayerHost h;
    h.window_edit_area = [](DocWindow*) { return reinterpret_cast<EditArea*>(0x30); };
    h.edit_area_invalidate_rect = [](EditArea*, int x, int y, int w, int hgt) { calls.insert(calls.end(), {x, y, w, hgt}); };
    h.edit_area_invalidate = [](EditArea*) { calls.push_back(-1); };
    h.edit_area_update_title = [](EditArea*) { calls.push_back(-2); };
    SetLayerHost(h);
    canvas doc(false);
    doc.Invalidate(Rect{5, 10, 25, 50});
    doc.Invalidate();
    doc.UpdateWindowTitle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(doc.GetEditArea(), nullptr);
    EXPECT_EQ(doc.duplicate(), nullptr);  // no native file code installed
    doc.window = reinterpret_cast<DocWindow*>(0x40);
    doc.Invalidate(Rect{5, 10, 25, 50});
    doc.Invalidate();
    doc.UpdateWindowTitle();
    EXPECT_EQ(calls, (std::vector<int>{10, 5, 40, 20, -1, -2}));
    doc.window = nullptr;
}

TEST_F(CanvasTest, MainDocumentServicesAndPaper) {
    static canvas* started;
    started = nullptr;
    LayerHost h;
    h.start_frame_stack = [](multiframe_file*, canvas* d) { started = d; };
    h.paper_unique_id = [](const Paper&) { return std::wstring(L"paper-7"); };
    h.assign_paper = [](Paper*, const Paper& from) { return const_cast<Paper*>(&from); };
    SetLayerHost(h);
    EXPECT_EQ(qt_get_main_pd(), nullptr);
    qt_set_frame_stack(nullptr);  // no main document: nothing
    canvas* doc = make_picture(10, 10, "m", 0, false, false);
    canvas::main_buffer = doc;
    EXPECT_EQ(qt_get_main_pd(), doc->pd.get());
    auto* stack = reinterpret_cast<multiframe_file*>(0x50);
    qt_set_frame_stack(stack);
    EXPECT_TRUE(doc->is_movie);
    EXPECT_EQ(doc->frame_stack, stack);
    EXPECT_EQ(started, doc);
    auto* paper = reinterpret_cast<const Paper*>(0x60);
    doc->setPaperFrom(*paper);
    EXPECT_EQ(doc->paper_id, L"paper-7");
    doc->paper = nullptr;  // the fake is no object
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
}

}  // namespace
