#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/undo_host.h"
#include "document/items.h"
#include "document/layer_controls.h"
#include "document/layer_host.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document_fixture.h"

namespace {

// A document with, bottom to top, A, a group G holding B then C, and D.
class TreeTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = new canvas(false);
        canvas::main_buffer = doc;
        A = Add("A");
        G = AddGroup("G");
        B = Add("B", G);
        C = Add("C", G);
        D = Add("D");
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        delete doc;
        SetLayerHost(LayerHost{});
        SetDocumentHost(DocumentHost{});
        DocumentTest::TearDown();
    }
    cruiser* Add(const char* name, cruiser_group* parent = nullptr, int16_t kind = kItemRaster) {
        cruiser* c = kind == kItemShape ? static_cast<cruiser*>(new shape()) : new layer();
        c->kind = kind;
        c->name = std::string(name);
        queue* list = parent ? &parent->children : &doc->children;
        insqueue(list->prev, c);
        return c;
    }
    cruiser_group* AddGroup(const char* name, cruiser_group* parent = nullptr) {
        cruiser_group* g = make_empty_cruiser_group();
        g->name = std::string(name);
        queue* list = parent ? &parent->children : &doc->children;
        insqueue(list->prev, g);
        return g;
    }
    static std::string Names(CruiserIterator& it, bool forward) {
        std::string s;
        while (cruiser* c = forward ? it.next_item() : it.prev_item()) s.append(c->name.data(), c->name.size());
        return s;
    }

    canvas* doc = nullptr;
    cruiser *A, *B, *C, *D;
    cruiser_group* G;
};

TEST_F(TreeTest, IteratorOrders) {
    struct Case {
        bool groups, forward;
        const char* order;
    } cases[] = {{false, true, "ABCD"}, {true, true, "AGBCD"}, {true, false, "DGCBA"}, {false, false, "DCBA"}};
    for (bool open : {false, true}) {
        G->open = open;
        for (const Case& c : cases) {
            CruiserIterator it(&doc->children, c.groups, c.forward);
            EXPECT_EQ(Names(it, c.forward), c.order) << c.groups << c.forward << open;
        }
    }
    CruiserIterator it(&doc->children, false, true);
    it.next_item();
    EXPECT_EQ(A->level, 1);
    EXPECT_EQ(it.next_item(), B);
    EXPECT_EQ(B->level, 2);
    EXPECT_EQ(G->level, 1);
}

TEST_F(TreeTest, ClosedGroupsAreEnteredAndLendTheirSelection) {
    G->open = 0;
    G->selected = 1;
    B->selected = 0;
    CruiserIterator it(&doc->children, false, true);
    EXPECT_EQ(it.next_item(), A);
    EXPECT_FALSE(it.in_closed_group);
    EXPECT_EQ(it.next_item(), B);
    EXPECT_TRUE(it.in_closed_group);
    EXPECT_TRUE(it.inherited_selected);
    EXPECT_EQ(it.next_item(), C);
    EXPECT_TRUE(it.inherited_selected);
    EXPECT_EQ(it.next_item(), D);
    EXPECT_FALSE(it.in_closed_group);
    EXPECT_FALSE(it.inherited_selected);

    CruiserIterator back(&doc->children, true, false);
    back.prev_item();  // D
    back.prev_item();  // G
    EXPECT_EQ(back.prev_item(), C);
    EXPECT_EQ(back.find_enclosing_group(doc), G);
    EXPECT_EQ(back.find_enclosing_closed_group(doc), G);
    G->open = 1;
    EXPECT_EQ(back.find_enclosing_closed_group(doc), doc);
}

TEST_F(TreeTest, PanelWalkIndicesLevelsAndStops) {
    static std::map<cruiser*, int> index;
    auto record = [](cruiser_group*, cruiser* item, short i, short, int*) -> short {
        index[item] = i;
        return 1;
    };
    for (bool open : {true, false}) {
        G->open = open;
        index.clear();
        flo_list_traverse_init();
        flo_list_traverse(doc, record, 1, nullptr);
        if (open) {
            EXPECT_EQ(flo_list_traverse_term(), 5);
            EXPECT_EQ((std::vector<int>{index[D], index[G], index[C], index[B], index[A]}),
                      (std::vector<int>{0, 1, 2, 3, 4}));
        } else {
            EXPECT_EQ(flo_list_traverse_term(), 3);
            EXPECT_EQ((std::vector<int>{index[D], index[G], index[A]}), (std::vector<int>{0, 1, 2}));
            EXPECT_EQ(index.count(B), 0u);
        }
    }
    EXPECT_EQ(A->level, 1);
    EXPECT_EQ(G->level, 1);
    EXPECT_EQ(D->level, 1);
    EXPECT_EQ(B->level, 2);
    EXPECT_EQ(C->level, 2);

    G->open = 1;
    static cruiser* stop_at;
    auto stopper = [](cruiser_group*, cruiser* item, short, short, int*) -> short { return item == stop_at ? 0 : 1; };
    struct Case {
        cruiser* stop;
        cruiser_group* containing;
        cruiser_group* outermost;
    } cases[] = {{C, G, G}, {D, doc, nullptr}, {A, doc, nullptr}};
    for (const Case& c : cases) {
        stop_at = c.stop;
        flo_list_traverse_init();
        flo_list_traverse(doc, stopper, 1, nullptr);
        EXPECT_TRUE(flt_aborted);
        EXPECT_EQ(flt_containing_pic, c.containing) << c.stop->name;
        EXPECT_EQ(flt_outermost_pic, c.outermost) << c.stop->name;
    }
}

TEST_F(TreeTest, MainDocumentQueries) {
    G->open = 1;
    EXPECT_EQ(get_indexed_floating_picture(2), C);
    EXPECT_EQ(get_indexed_floating_picture(99), doc);
    EXPECT_EQ(get_floating_picture_index(B), 3);
    G->open = 0;
    EXPECT_EQ(get_floating_picture_index(B), 3);  // not found: the number of visited items
    EXPECT_EQ(containing_group_of(B), G);
    EXPECT_EQ(containing_open_group_of(B), nullptr);
    EXPECT_EQ(containing_group_of(A), doc);
    EXPECT_EQ(containing_group_of(nullptr), nullptr);
    G->open = 1;
    EXPECT_EQ(outermost_enclosing_group(C), G);
    EXPECT_EQ(outermost_enclosing_group(D), nullptr);
    EXPECT_EQ(real_find_enclosing_group(doc, C), G);
    EXPECT_EQ(real_find_enclosing_group(doc, D), static_cast<cruiser_group*>(D));
    EXPECT_EQ(find_tightest_enclosing_group(doc, C), G);
    EXPECT_EQ(find_tightest_enclosing_group(doc, D), doc);
    EXPECT_EQ(find_tightest_enclosing_group(doc, doc), nullptr);
    static_cast<layer*>(B)->setPrivate();
    EXPECT_EQ(number_of_private_floating_pictures(doc), 1);
    EXPECT_EQ(number_of_private_floating_pictures(nullptr), 0);
    canvas::main_buffer = nullptr;
    EXPECT_EQ(get_indexed_floating_picture(0), nullptr);
    EXPECT_EQ(get_floating_picture_index(A), 0);
}

TEST_F(TreeTest, ATreeTwentyDeepIsWalkedCompletely) {
    cruiser_group* parent = G;
    std::vector<cruiser*> deep;
    for (int i = 0; i < 20; ++i) {
        parent->open = 1;
        cruiser_group* g = AddGroup("g", parent);
        deep.push_back(Add("x", g));
        parent = g;
    }
    parent->open = 1;
    CruiserIterator fwd(&doc->children, false, true);
    int n = 0;
    while (fwd.next_item()) ++n;
    EXPECT_EQ(n, 4 + 20);
    CruiserIterator back(&doc->children, true, false);
    n = 0;
    while (back.prev_item()) ++n;
    EXPECT_EQ(n, 5 + 40);
    flo_list_traverse_init();
    flo_list_traverse(doc, nullptr, 1, nullptr);
    EXPECT_EQ(flo_list_traverse_term(), 5 + 40);
    EXPECT_EQ(deep.back()->level, 22);
    EXPECT_EQ(count_visible_floaters(doc), 24);
    EXPECT_EQ(containing_group_of(deep.back()), parent);
    // D, G, then the twenty groups (each top-most in its parent), then the deepest leaf.
    EXPECT_EQ(get_floating_picture_index(deep.back()), 22);
}

TEST_F(TreeTest, ForAllWalks) {
    static std::string seen;
    auto note = [](cruiser* c) { seen.append(c->name.data(), c->name.size()); };
    G->open = 0;
    G->selected = 1;
    D->selected = 1;
    seen.clear();
    for_all_selected_floaters(note);
    EXPECT_EQ(seen, "GD");
    G->open = 1;
    G->selected = 0;
    C->selected = 1;
    seen.clear();
    for_all_selected_floaters(note);
    EXPECT_EQ(seen, "CD");
    seen.clear();
    for_all_floaters(note);
    EXPECT_EQ(seen, "ABCD");
    seen.clear();
    for_all_floaters_including_group(doc, note);
    EXPECT_EQ(seen, "AGBCD");
    seen.clear();
    for_all_floaters_in_group(doc, note);
    EXPECT_EQ(seen, "ABCD");
    // A selected raster item holding children passes itself and everything below it.
    cruiser* E = Add("E", static_cast<cruiser_group*>(static_cast<layer*>(A)));
    (void)E;
    A->selected = 1;
    C->selected = D->selected = 0;
    seen.clear();
    for_all_selected_floaters(note);
    EXPECT_EQ(seen, "AE");
    // A callback may unlink the item it is given.
    auto unlink = [](cruiser* c) { remqueue(c); delete c; };
    for_all_floaters_in_group(G, unlink);
    EXPECT_TRUE(emptyqueue(&G->children));
}

TEST_F(TreeTest, CountsAndTests) {
    G->open = 1;
    B->selected = C->selected = A->selected = 1;
    EXPECT_EQ(count_selected_floaters(doc), 3);
    G->open = 0;
    EXPECT_EQ(count_selected_floaters(doc), 1);
    B->flags |= CRUISER_HIDDEN;
    EXPECT_EQ(count_visible_floaters(doc), 3);
    cruiser* S = Add("S", G, kItemShape);
    EXPECT_EQ(count_selected_shapes(doc), 1);
    EXPECT_TRUE(document_contains_shapes(doc));
    G->open = 1;
    EXPECT_TRUE(asf_are_real_pictures(doc));  // the open group's selected children are rasters
    S->selected = 1;
    EXPECT_FALSE(asf_are_real_pictures(doc));
    // The first open group answers for the rest of its list: D after it is not looked at.
    S->selected = 0;
    cruiser* T = Add("T", nullptr, kItemShape);
    T->selected = 1;
    EXPECT_TRUE(asf_are_real_pictures(doc));
    G->open = 0;
    G->selected = 1;
    EXPECT_FALSE(asf_are_real_pictures(doc));  // a selected closed group holding a shape
}

TEST_F(TreeTest, VisibilityAndLocks) {
    static int invalidated;
    invalidated = 0;
    LayerHost h;
    h.inval_floating_selection = [](canvas*, cruiser*, const Rect*) { ++invalidated; };
    SetLayerHost(h);
    toggle_cruiser_visibility(G);
    EXPECT_TRUE(G->hidden());
    EXPECT_EQ(invalidated, 0);
    EXPECT_TRUE(doc->changed.value);
    toggle_cruiser_visibility(A);
    EXPECT_EQ(invalidated, 1);
    toggle_cruiser_visibility(nullptr);
    set_lock_proc(B);
    EXPECT_TRUE(B->flags & CRUISER_LOCKED);
    set_unlock_proc(B);
    EXPECT_FALSE(B->flags & CRUISER_LOCKED);
}

// ---- Items ----

int g_disposed = 0;
class CountedLayer : public layer {
public:
    ~CountedLayer() override { ++g_disposed; }
};

TEST_F(TreeTest, ItemsAndGroups) {
    cruiser fresh;
    EXPECT_EQ(fresh.kind, 0);
    EXPECT_TRUE(fresh.name.empty());
    EXPECT_TRUE(fresh.note.empty());
    EXPECT_EQ(fresh.flags, 0u);
    EXPECT_FALSE(fresh.uid_text.empty());
    EXPECT_EQ(fresh.uid_text.find_first_not_of("0123456789"), std::string::npos);
    cruiser_group* g = make_empty_cruiser_group();
    EXPECT_EQ(g->kind, kItemGroup);
    EXPECT_EQ(g->open, 0);

    cruiser_group* inner = make_empty_cruiser_group();
    insqueue(&g->children, inner);
    g_disposed = 0;
    for (int i = 0; i < 2; ++i) insqueue(&inner->children, new CountedLayer());
    insqueue(&g->children, new CountedLayer());
    dispose_cruiser(g);
    EXPECT_EQ(g_disposed, 3);

    EXPECT_TRUE(at_top_level(doc, A));
    EXPECT_FALSE(at_top_level(doc, B));
    EXPECT_TRUE(at_top_level(G, B));
}

TEST_F(TreeTest, GroupBounds) {
    G->bounds = Rect{1, 1, 2, 2};
    cruiser_group* empty = AddGroup("E");
    empty->bounds = Rect{3, 4, 5, 6};
    B->bounds = Rect{10, 20, 30, 40};
    // C is empty but still widens the union.
    compute_group_rect(G);
    EXPECT_EQ(G->bounds.top, 0);
    EXPECT_EQ(G->bounds.left, 0);
    EXPECT_EQ(G->bounds.bottom, 30);
    EXPECT_EQ(G->bounds.right, 40);
    C->bounds = B->bounds;
    compute_group_rect(G);
    EXPECT_EQ(G->bounds.top, 10);
    EXPECT_EQ(G->bounds.left, 20);
    compute_group_rect(empty);
    EXPECT_EQ(empty->bounds.right, 6);
    doc->bounds = Rect{0, 0, 7, 7};
    compute_group_rect(doc);
    EXPECT_EQ(doc->bounds.bottom, 7);
    Rect out;
    compute_item_rect(G, &out);
    EXPECT_EQ(out.bottom, 30);
}

TEST_F(TreeTest, Transparency) {
    auto* s = static_cast<shape*>(Add("S", nullptr, kItemShape));
    struct Case {
        uint32_t flags;
        uint16_t fill, stroke;
        bool transparent;
    } cases[] = {
        {CRUISER_SHAPE_FILL | CRUISER_SHAPE_STROKE | (8u << kCruiserFillMethodShift), 0xFFFF, 0xFFFF, false},
        {CRUISER_SHAPE_FILL | (3u << kCruiserFillMethodShift), 0xFFFF, 0xFFFF, true},
        {CRUISER_SHAPE_FILL, 0x8000, 0xFFFF, true},
        {CRUISER_SHAPE_STROKE, 0xFFFF, 0x10, true},
        {0, 0x10, 0x10, false},
        {CRUISER_HIDDEN, 0xFFFF, 0xFFFF, true},
    };
    for (const Case& c : cases) {
        s->flags = c.flags;
        s->fill_opacity = c.fill;
        s->stroke_opacity = c.stroke;
        EXPECT_EQ(cruiser_has_transparency(s), c.transparent) << std::hex << c.flags;
    }
    EXPECT_FALSE(cruiser_has_transparency(G));
    G->flags |= CRUISER_HIDDEN;
    EXPECT_TRUE(cruiser_has_transparency(G));
    auto* l = static_cast<layer*>(A);
    EXPECT_FALSE(cruiser_has_transparency(l));
    l->opacity = 0x8000;
    EXPECT_TRUE(cruiser_has_transparency(l));
    l->opacity = 0xFFFF;
    l->composite_method = 3;
    EXPECT_TRUE(cruiser_has_transparency(l));
}

TEST_F(TreeTest, MaskCache) {
    EXPECT_EQ(A->CreateLMCache(), A);
    EXPECT_EQ(A->mask_cache, nullptr);
    auto* s = Add("S", nullptr, kItemShape);
    s->bounds = Rect{10, 10, 30, 40};
    canvas* real = make_picture(100, 100, "d", 0xFFFFFFFF, false, false);
    canvas::main_buffer = real;
    // When the collapsing routine renders nothing the cache is not made.
    LayerHost h;
    h.collapse_proc = [](cruiser*, picture*) { return false; };
    SetLayerHost(h);
    EXPECT_EQ(s->CreateLMCache(), nullptr);
    EXPECT_EQ(s->mask_cache, nullptr);
    h.collapse_proc = [](cruiser* item, picture* into) {
        EXPECT_EQ(item->mask_display, 0);
        into->name = "rendered";
        return true;
    };
    SetLayerHost(h);
    s->mask_display = 1;
    s->flags = 5u << kCruiserStrokeMethodShift;
    s->name = "S";
    cruiser* cache = s->CreateLMCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(s->mask_cache, cache);
    EXPECT_EQ(s->mask_display, 1);
    EXPECT_EQ(cache->name, "S");
    EXPECT_EQ(static_cast<picture*>(cache)->composite_method, 5);
    EXPECT_EQ(static_cast<picture*>(cache)->item_protect, 1);
    EXPECT_EQ(cache->bounds.left, 10);
    EXPECT_EQ(s->mask_cache_dirty, 0);
    s->DestroyLMCache();
    EXPECT_EQ(s->mask_cache, nullptr);
    EXPECT_EQ(s->mask_cache_dirty, 1);
    canvas::main_buffer = doc;
    dispose_picture(real);
}

// ---- Changed flag ----

struct ThumbLog {
    int combined = 0;
    std::vector<base_cruiser*> dirty;
};
ThumbLog g_thumbs;

TEST_F(TreeTest, ChangedFlagMarksThumbnails) {
    LayerHost h;
    h.thumbnails_dirty_combined = [](CThumbnails*) { ++g_thumbs.combined; };
    h.thumbnails_dirty = [](CThumbnails*, base_cruiser* c) { g_thumbs.dirty.push_back(c); };
    SetLayerHost(h);
    g_thumbs = {};
    // Without a thumbnail cache only the idle flag is raised.
    CChangesBool::m_MainLoopChange = false;
    doc->changed = true;
    EXPECT_TRUE(CChangesBool::m_MainLoopChange);
    EXPECT_EQ(g_thumbs.combined, 0);
    doc->thumbnails = reinterpret_cast<CThumbnails*>(0x10);
    // No current item and nothing selected: the document's own thumbnail.
    doc->changed = true;
    EXPECT_EQ(g_thumbs.combined, 1);
    EXPECT_EQ(g_thumbs.dirty, (std::vector<base_cruiser*>{doc}));
    // Current and selected items, each once.
    g_thumbs = {};
    doc->set_selected_cruiser(C);
    C->selected = D->selected = 1;
    G->open = 1;
    C->mask_cache_dirty = 0;
    doc->changed = true;
    EXPECT_EQ(g_thumbs.dirty.size(), 2u);
    EXPECT_EQ(C->mask_cache_dirty, 1);
    // Twice raises twice; clearing raises nothing.
    doc->changed = true;
    EXPECT_EQ(g_thumbs.combined, 2);
    doc->changed = false;
    EXPECT_EQ(g_thumbs.combined, 2);
    EXPECT_TRUE(CChangesBool::m_MainLoopChange);
    // A layer-mask entry current: only that layer.
    g_thumbs = {};
    mask_entry entry;
    entry.type = kMaskEntryLayerMask;
    entry.owner = B;
    doc->current_mask = &entry;
    doc->changed = true;
    EXPECT_EQ(g_thumbs.dirty, (std::vector<base_cruiser*>{B}));
    doc->current_mask = nullptr;
    // The clone-reference warning: not for the silent forms.
    static int warned;
    warned = 0;
    h.clone_reference_modified_warning = [](canvas*) { ++warned; };
    SetLayerHost(h);
    canvas owner(false);
    doc->reference_owner = &owner;
    doc->changed.setSilently(true);
    doc->changed.setChangeStatus(true, true);
    EXPECT_EQ(warned, 0);
    doc->changed = true;
    doc->changed.setChangeStatus(true, false);
    EXPECT_EQ(warned, 2);
    doc->reference_owner = nullptr;
    doc->thumbnails = nullptr;
    CChangesBool free_standing;
    free_standing = true;
    EXPECT_TRUE(free_standing.value);
}

// ---- Selected-layer list ----

TEST_F(TreeTest, SelectedLayerList) {
    using List = std::vector<cruiser*>;
    EXPECT_TRUE(doc->GetSelectedLayers().empty());
    cruiser_group* inner = AddGroup("I", G);
    cruiser* E = Add("E", inner);
    G->selected = 1;
    B->selected = 1;
    EXPECT_EQ(doc->GetSelectedLayers(), (List{B, C, E}));
    EXPECT_EQ(doc->GetSelectedLayers(), (List{B, C, E}));  // rebuilt, not doubled
    G->selected = 0;
    EXPECT_EQ(doc->GetSelectedLayers(), (List{B}));
    inner->selected = 1;
    D->selected = 1;
    EXPECT_EQ(doc->GetSelectedLayers(), (List{B, E, D}));
    doc->AddToLayerList(A);
    doc->AddToLayerList(nullptr);
    EXPECT_EQ(doc->selected_layers, (List{B, E, D, A}));
}

// ---- Current layer ----

struct PanelLog {
    std::vector<std::pair<cruiser*, bool>> notes;
    int text_bar = 0;
};
PanelLog g_panel;

class CurrentLayerTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        g_panel = {};
        LayerHost h;
        h.notify_selection_changed = [](canvas*, cruiser* c, bool s) { g_panel.notes.emplace_back(c, s); };
        h.text_bar_update = [] { ++g_panel.text_bar; };
        SetLayerHost(h);
    }
};

TEST_F(CurrentLayerTest, MakingAnItemCurrent) {
    set_floating_picture(doc, A, true, true);
    EXPECT_EQ(doc->selected_cruiser, A);
    EXPECT_EQ(A->selected, 1);
    EXPECT_EQ(doc->selected, 0);
    EXPECT_EQ(cruiser::active_cruiser, A);
    EXPECT_TRUE(doc->changed.value);
    set_floating_picture(doc, D, true, true);
    EXPECT_EQ(A->selected, 0);
    EXPECT_EQ(doc->selected_cruiser_type, kItemRaster);
    // The same item again: no flag, no notification, but the active item and the text bar.
    g_panel.notes.clear();
    doc->changed = false;
    cruiser::active_cruiser = nullptr;
    const int bar = g_panel.text_bar;
    set_floating_picture(doc, D, true, true);
    EXPECT_TRUE(g_panel.notes.empty());
    EXPECT_FALSE(doc->changed.value);
    EXPECT_EQ(cruiser::active_cruiser, D);
    EXPECT_EQ(g_panel.text_bar, bar + 1);
    // Without deselecting others, a selected current layer stays current.
    set_floating_picture(doc, B, false, true);
    EXPECT_EQ(doc->selected_cruiser, D);
    EXPECT_EQ(B->selected, 1);
    EXPECT_EQ(D->selected, 1);
    // The document itself.
    doc->current_item_protect = doc->current_item_inverted = 1;
    set_floating_picture(doc, nullptr, true, true);
    EXPECT_EQ(doc->selected_cruiser, nullptr);
    EXPECT_EQ(doc->selected, 1);
    EXPECT_EQ(doc->current_item_protect, 0);
    EXPECT_EQ(doc->current_item_inverted, 0);
    EXPECT_EQ(cruiser::active_cruiser, doc);
}

TEST_F(CurrentLayerTest, TheToolMayRefuse) {
    DocumentHost d;
    d.accept_state_change = [](int code) {
        EXPECT_EQ(code, 841);
        return false;
    };
    SetDocumentHost(d);
    set_floating_picture(doc, A, true, true);
    EXPECT_EQ(doc->selected_cruiser, nullptr);
    EXPECT_EQ(A->selected, 0);
    EXPECT_TRUE(g_panel.notes.empty());
}

TEST_F(CurrentLayerTest, AFloatingSelectionDropsFirstButNotDuringUndo) {
    static int drops, removed;
    drops = removed = 0;
    DocumentHost d;
    d.drop_floater_on_layer = [](canvas*, picture*, bool) {
        ++drops;
        return true;
    };
    SetDocumentHost(d);
    LayerHost h = GetLayerHost();
    h.remove_from_layer_view = [](cruiser*) { ++removed; };
    SetLayerHost(h);
    // F floats inside the raster layer A, below the top level.
    cruiser* F = Add("F", static_cast<cruiser_group*>(static_cast<layer*>(A)));
    F->level = 2;
    EXPECT_EQ(GetCruiserType(F), 9);
    doc->set_selected_cruiser(F);
    doc->undo_redo_depth = 1;
    set_floating_picture(doc, D, true, true);
    EXPECT_EQ(drops, 0);
    doc->set_selected_cruiser(F);
    doc->undo_redo_depth = 0;
    set_floating_picture(doc, D, true, true);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(removed, 1);
}

TEST_F(CurrentLayerTest, ActiveItemAndPanelTypes) {
    set_active_cruiser(doc);
    EXPECT_EQ(doc->selected_cruiser, nullptr);
    EXPECT_EQ(cruiser::active_cruiser, doc);
    set_active_cruiser(B);
    EXPECT_EQ(doc->selected_cruiser, B);
    EXPECT_EQ(B->selected, 0);
    cruiser::active_cruiser = nullptr;
    reset_active_cruiser();
    EXPECT_EQ(cruiser::active_cruiser, B);
    EXPECT_EQ(GetCruiserType(nullptr), 0);
    EXPECT_EQ(GetCruiserType(doc), 7);
    EXPECT_EQ(GetCruiserType(G), 1);
    static_cast<layer*>(A)->reference_kind = 1;
    EXPECT_EQ(GetCruiserType(A), 8);
    canvas::main_buffer = nullptr;
    set_active_cruiser(A);
    EXPECT_EQ(doc->selected_cruiser, B);
}

TEST_F(CurrentLayerTest, CursorOverTheDocument) {
    static std::vector<int> cursors;
    static int16_t tool;
    cursors.clear();
    DocumentHost d;
    d.set_cursor = [](int id) { cursors.push_back(id); };
    SetDocumentHost(d);
    LayerHost h = GetLayerHost();
    h.current_tool_number = [] { return tool; };
    SetLayerHost(h);
    cmd_key_was_down = false;
    direct_selection_subtool_index = 0;
    struct Case {
        int16_t tool;
        int cursor;
    } cases[] = {{6, 212}, {13, 2}, {18, 2}, {15, 2}, {16, 144}, {17, 145}, {20, 147}, {3, -1}, {-1, -1}};
    for (const Case& c : cases) {
        tool = c.tool;
        cursors.clear();
        set_floater_cursor_and_palettes(floater_cursor_event{});
        EXPECT_EQ(cursors, (std::vector<int>{c.cursor})) << c.tool;
    }
    // The command key with a selected shape on top loads its attributes once.
    auto* s = static_cast<shape*>(Add("S", nullptr, kItemShape));
    s->selected = 1;
    s->stroke_width() = 3 << 16;
    s->fill_opacity = 0x4000;
    tool = 16;
    cursors.clear();
    floater_cursor_event e;
    e.modifiers = kCommandKeyModifier;
    set_floater_cursor_and_palettes(e);
    EXPECT_EQ(cursors, (std::vector<int>{144, 144}));
    EXPECT_EQ(local_lineWidth, 3 << 16);
    EXPECT_EQ(static_cast<int>(floater_opacity), 0x4000);
    EXPECT_TRUE(cmd_key_was_down);
    cursors.clear();
    set_floater_cursor_and_palettes(e);
    EXPECT_TRUE(cursors.empty());
    tool = 17;
    set_floater_cursor_and_palettes(e);
    EXPECT_FALSE(cursors.empty());
    cmd_key_was_down = false;
    floater_opacity = 0xFFFF;
    local_lineWidth = 0;
}

TEST_F(CurrentLayerTest, RedoFloListRefreshesTheLayerDisplays) {
    static std::vector<std::string> calls;
    calls.clear();
    LayerHost h = GetLayerHost();
    h.init_flo_list = [] { calls.push_back("list"); };
    h.update_layer_corner_info = [](bool) { calls.push_back("corner"); };
    h.can_align_to_path = [] { return true; };
    h.set_align_to_path_enabled = [](bool on) { calls.push_back(on ? "align on" : "align off"); };
    SetLayerHost(h);
    UndoHost u;
    u.update_void_dispatcher = [](short category, bool) { calls.push_back(std::to_string(category)); };
    SetUndoHost(u);
    redo_flo_list();
    EXPECT_EQ(calls, (std::vector<std::string>{"list", "191", "corner", "align on"}));
    SetUndoHost(UndoHost{});
}

}  // namespace
