// The selected layers as a whole, Select All and Deselect All of layers, the lowest selected item,
// the older layer list's rows, and the layer controls following the current layer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "document/composite_methods.h"
#include "document/current_layer.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/layer_controls.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/picture_factory.h"
#include "document/selection_host.h"
#include "document_fixture.h"

// A named namespace: test files are compiled together in batches.
namespace layer_selection_test {

struct Pushes {
    std::map<short, int> longs;
    std::map<short, int> fixeds;
    std::map<short, bool> bools;
    std::map<short, bool> enabled;
    std::vector<int> parameters;
};
Pushes gPushes;
int16_t gTool = -1;

// A document with, bottom to top, A, a group G holding B then C, and D.
class LayerSelection : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gPushes = Pushes{};
        gTool = -1;
        SelectionHost s;
        s.has_edit_area = [](canvas*) { return true; };
        SetSelectionHost(s);
        LayerHost l;
        l.update_fixed_dispatcher = [](short c, int v, bool) { gPushes.fixeds[c] = v; };
        l.update_bool_dispatcher = [](short c, bool v, bool) { gPushes.bools[c] = v; };
        l.current_tool_number = [] { return gTool; };
        SetLayerHost(l);
        LayerStateHost h;
        h.update_long_dispatcher = [](short c, int v) { gPushes.longs[c] = v; };
        h.enable_category = [](short c, bool on) { gPushes.enabled[c] = on; };
        h.rec_short_parameter = [](short p, int16_t v) { gPushes.parameters.push_back(p * 10 + v); };
        SetLayerStateHost(h);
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
        dont_flo_reset = 0;
        display_item_marquee = false;
        SetLayerStateHost(LayerStateHost{});
        SetLayerHost(LayerHost{});
        SetSelectionHost(SelectionHost{});
        DocumentTest::TearDown();
    }
    cruiser* Add(const char* name, cruiser_group* parent = nullptr, int16_t kind = kItemRaster) {
        cruiser* c = kind == kItemShape ? static_cast<cruiser*>(new shape()) : new layer();
        c->kind = kind;
        c->name = std::string(name);
        c->bounds = Rect{0, 0, 10, 10};
        queue* list = parent ? &parent->children : &doc->children;
        insqueue(list->prev, c);
        return c;
    }
    cruiser_group* AddGroup(const char* name, cruiser_group* parent = nullptr) {
        cruiser_group* g = make_empty_cruiser_group();
        g->name = std::string(name);
        g->open = 1;
        queue* list = parent ? &parent->children : &doc->children;
        insqueue(list->prev, g);
        return g;
    }
    short Count() {
        short count = -1;
        floating_picture_selection(nullptr, &count, nullptr);
        return count;
    }

    canvas* doc = nullptr;
    cruiser *A, *B, *C, *D;
    cruiser_group* G;
};

TEST_F(LayerSelection, PanelCountSkipsClosedGroupsAndStatsDoNot) {
    B->selected = D->selected = 1;
    cruiser* first = nullptr;
    short count = 0;
    Rect r{0, 0, 0, 0};
    EXPECT_TRUE(floating_picture_selection(&r, &count, &first));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, D);  // the top-most
    G->open = 0;
    EXPECT_EQ(Count(), 1);
    SelectionStats s;
    ASSERT_TRUE(floating_selection_stats(&s));
    EXPECT_EQ(s.selected, 2);
    EXPECT_EQ(s.pictures, 2);
    EXPECT_FALSE(s.shapes_only);
    EXPECT_TRUE(s.has_pictures);

    // Without an edit area nothing is answered or written.
    SetSelectionHost(SelectionHost{});
    count = 7;
    first = A;
    EXPECT_FALSE(floating_picture_selection(&r, &count, &first));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(first, A);
    EXPECT_FALSE(floating_selection_stats(&s));
}

TEST_F(LayerSelection, StatisticsByKindAndLocks) {
    cruiser* T = Add("T", nullptr, kItemText);
    T->selected = 1;
    SelectionStats s;
    ASSERT_TRUE(floating_selection_stats(&s));
    EXPECT_EQ(s.texts, 1);
    EXPECT_TRUE(s.shapes_only && s.pictures_only && s.pfloaters_only && s.all_writable);

    T->selected = 0;
    cruiser* S = Add("S", G, kItemShape);
    G->selected = 1;
    ASSERT_TRUE(floating_selection_stats(&s));
    EXPECT_EQ(s.groups, 1);
    EXPECT_TRUE(s.has_shapes && s.has_pictures && s.has_open_group);
    EXPECT_FALSE(s.shapes_only);
    EXPECT_FALSE(s.pictures_only);

    EXPECT_TRUE(GetAllLayersUnlocked());
    G->open = 0;
    S->flags |= CRUISER_LOCKED;
    EXPECT_FALSE(GetAllLayersUnlocked());
    ASSERT_TRUE(floating_selection_stats(&s));
    EXPECT_FALSE(s.all_writable);
}

TEST_F(LayerSelection, SelectAllSkipsClosedGroupsAndDeselectAllClearsThem) {
    G->open = 0;
    select_all_floating_selections();
    EXPECT_TRUE(A->selected && G->selected && D->selected);
    EXPECT_FALSE(B->selected || C->selected);
    EXPECT_EQ(doc->selected_cruiser, D);
    EXPECT_TRUE(sLayerSelected.getValue());

    B->selected = 1;
    deselect_all_floating_selections(doc);
    for (cruiser* c : {A, B, C, D, static_cast<cruiser*>(G)}) EXPECT_FALSE(c->selected) << c->name;
    EXPECT_EQ(canvas::main_buffer, doc);
}

TEST_F(LayerSelection, LowestSelectedItem) {
    // Rows from the top: F5 F4 F3 F2 F1 D G C B A with G open; F names count upwards.
    cruiser* F[5];
    for (int i = 0; i < 5; ++i) F[i] = Add(("F" + std::to_string(i + 1)).c_str());
    cruiser* fallback = A;
    C->selected = 1;
    EXPECT_EQ(get_lowest_selected_floater(doc, fallback), fallback);
    // Rows 2 (F3) and 7 (G's C): the lower one, row 7.
    F[2]->selected = 1;
    EXPECT_EQ(get_lowest_selected_floater(doc, fallback), C);
}

TEST_F(LayerSelection, LayerListTopStaysInRange) {
    // Nothing is visible while the list has no height: the row is never inside it.
    doc->set_selected_cruiser(D);
    EXPECT_TRUE(accomodate_floating_selection(doc));
    EXPECT_EQ(doc->name_counters[kLayerListTopCounter], 0);

    // Three top-level items (four rows with the document): a list top of 5 comes back to 4.
    G->open = 0;
    doc->name_counters[kLayerListTopCounter] = 5;
    init_flo_list();
    EXPECT_EQ(doc->name_counters[kLayerListTopCounter], 4);
    doc->name_counters[kLayerListTopCounter] = 2;
    init_flo_list();
    EXPECT_EQ(doc->name_counters[kLayerListTopCounter], 2);
    EXPECT_EQ(number_of_floating_pictures(doc), 3);
    G->open = 1;
    EXPECT_EQ(number_of_floating_pictures(doc), 5);
}

TEST_F(LayerSelection, ControlsFollowTheCurrentLayer) {
    canvas::main_buffer = nullptr;
    flo_reset(false);
    EXPECT_EQ(gPushes.longs[kCompositeMethodCategory], 0);
    EXPECT_EQ(gPushes.longs[kDepthMethodCategory], 0);
    EXPECT_EQ(gPushes.longs[kItemMaskingCategory], 0);
    EXPECT_EQ(gPushes.fixeds[kLayerOpacityCategory], 0xFFFF);
    EXPECT_FALSE(sLayerSelected.getValue());
    EXPECT_FALSE(gPushes.enabled[kCompositeMethodCategory]);

    canvas::main_buffer = doc;
    auto* p = static_cast<picture*>(A);
    p->opacity = 0x8000;
    p->composite_method = 3;
    p->item_protect = 1;
    doc->set_selected_cruiser(A);
    flo_reset(false);
    EXPECT_EQ(gPushes.fixeds[kLayerOpacityCategory], 0x8000);
    EXPECT_EQ(gPushes.longs[kCompositeMethodCategory], 3);
    EXPECT_EQ(gPushes.longs[kItemMaskingCategory], 2);
    EXPECT_EQ(GetAlgorithm(), 3);
    EXPECT_TRUE(sLayerSelected.getValue());
    EXPECT_TRUE(gPushes.enabled[kPreserveTransparencyCategory]);
    EXPECT_FALSE(gPushes.bools[kLayerLockCategory]);

    doc->set_selected_cruiser(G);
    flo_reset(false);
    EXPECT_EQ(gPushes.fixeds[kLayerOpacityCategory], 0xFFFF);
    EXPECT_EQ(gPushes.longs[kCompositeMethodCategory], 0);
    EXPECT_EQ(gPushes.longs[kItemMaskingCategory], 0);

    // The transform tool turns the controls off; a watercolour layer turns off preserve
    // transparency alone.
    gTool = kTransformTool;
    doc->set_selected_cruiser(A);
    flo_reset(false);
    for (short c : std::initializer_list<short>{kPreserveTransparencyCategory, kPickUpColourCategory, kDepthMethodCategory,
                                                kCompositeMethodCategory, kLayerOpacityCategory})
        EXPECT_FALSE(gPushes.enabled[c]) << c;
    gTool = -1;
    D->kind = kItemWatercolor;
    doc->set_selected_cruiser(D);
    flo_reset(false);
    EXPECT_FALSE(gPushes.enabled[kPreserveTransparencyCategory]);
    EXPECT_TRUE(gPushes.enabled[kLayerOpacityCategory]);

    // While a batch runs, nothing follows.
    dont_flo_reset = 1;
    gPushes = Pushes{};
    doc->set_selected_cruiser(A);
    flo_reset(false);
    EXPECT_TRUE(gPushes.longs.empty() && gPushes.fixeds.empty() && gPushes.enabled.empty());
}

TEST_F(LayerSelection, DeselectAllItemsLeavesClosedGroupsMembers) {
    G->open = 0;
    B->selected = 1;
    D->selected = 1;
    deselect_all_items();
    EXPECT_FALSE(D->selected);
    EXPECT_TRUE(B->selected);
    clear_all_selected(doc);
    EXPECT_FALSE(B->selected);
}

TEST_F(LayerSelection, RedoFloatingPictureTakesTheTopMostSelected) {
    B->selected = 1;
    C->selected = 1;
    redo_floating_picture_from_selection();
    EXPECT_EQ(doc->selected_cruiser, C);
    for (cruiser* c : {A, B, C, D, static_cast<cruiser*>(G)}) c->selected = 0;
    redo_floating_picture_from_selection();
    EXPECT_EQ(doc->selected_cruiser, nullptr);
}

TEST_F(LayerSelection, LayerIndicatorsRecordEachChange) {
    toggle_display_item_marquee();
    EXPECT_TRUE(display_item_marquee);
    EXPECT_TRUE(gPushes.bools[kLayerIndicatorsCategory]);
    toggle_display_item_marquee();
    EXPECT_FALSE(display_item_marquee);
    EXPECT_EQ(gPushes.parameters, (std::vector<int>{kShowSelectionMarqueeParameter * 10 + 1, kShowSelectionMarqueeParameter * 10}));
}

}  // namespace layer_selection_test
