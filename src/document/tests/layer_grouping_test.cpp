// Grouping the selected layers and dissolving selected groups, with undo and redo; the current
// layer's composite method, depth method, item masking and renaming from their controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "document/composite_methods.h"
#include "document/layer_grouping.h"
#include "document/layer_host.h"
#include "document/layer_methods.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document_fixture.h"

// A named namespace: test files are compiled together in batches.
namespace layer_grouping_test {

// A document with, bottom to top, the layers A, B, C and D.
class LayerGrouping : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        SelectionHost s;
        s.has_edit_area = [](canvas*) { return true; };
        SetSelectionHost(s);
        doc = make_picture(100, 100, "d", 0xFFFFFFFFu, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
        A = Add("A", &doc->children);
        B = Add("B", &doc->children);
        C = Add("C", &doc->children);
        D = Add("D", &doc->children);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        SetSelectionHost(SelectionHost{});
        DocumentTest::TearDown();
    }
    cruiser* Add(const char* name, queue* list) {
        auto* l = new layer();
        l->name = name;
        l->bounds = Rect{10, 10, 20, 20};
        insqueue(list->prev, l);
        return l;
    }
    // Names bottom to top, a group's members in brackets.
    static std::string Tree(queue* list) {
        std::string s;
        for (queue* q = list->next; q != list; q = q->next) {
            auto* c = static_cast<cruiser*>(q);
            s += c->kind == kItemGroup ? "G" : c->name;
            if (c->kind == kItemGroup) s += "[" + Tree(&static_cast<cruiser_group*>(c)->children) + "]";
        }
        return s;
    }
    std::string Tree() { return Tree(&doc->children); }

    canvas* doc = nullptr;
    cruiser *A, *B, *C, *D;
};

TEST_F(LayerGrouping, GroupTakesTheTopMostPlaceAndUndoesExactly) {
    B->selected = D->selected = 1;
    EXPECT_TRUE(group_legal());
    ASSERT_TRUE(group_items(false, ""));
    EXPECT_EQ(Tree(), "ACG[BD]");
    auto* g = static_cast<cruiser_group*>(doc->selected_cruiser);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kItemGroup);
    EXPECT_TRUE(g->selected);
    EXPECT_FALSE(g->open);
    EXPECT_FALSE(B->selected || D->selected);
    EXPECT_FALSE(g->name.empty());
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");
    redo();
    EXPECT_EQ(Tree(), "ACG[BD]");
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");

    // Adjacent items keep their order through undo too.
    for (cruiser* c : {A, B, C, D}) c->selected = 0;
    B->selected = C->selected = 1;
    ASSERT_TRUE(group_items(false, "Pair"));
    EXPECT_EQ(Tree(), "AG[BC]D");
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");
}

TEST_F(LayerGrouping, ClosedGroupsMoveWholeAndTheirMembersStay) {
    B->selected = C->selected = 1;
    ASSERT_TRUE(group_items(false, "Inner"));
    auto* inner = static_cast<cruiser_group*>(doc->selected_cruiser);
    inner->selected = 0;
    B->selected = 1;  // inside the closed group: not met by the walk
    D->selected = 1;
    A->selected = 1;
    EXPECT_FALSE(ungroup_legal());
    ASSERT_TRUE(group_items(false, "Outer"));
    EXPECT_EQ(Tree(), "G[BC]G[AD]");
    EXPECT_TRUE(B->selected);

    // One selected item is not enough to group.
    for (cruiser* c : {A, B, C, D}) c->selected = 0;
    doc->selected_cruiser->selected = 0;
    C->selected = 0;
    inner->selected = 1;
    EXPECT_FALSE(group_legal());
    EXPECT_TRUE(ungroup_legal());
}

TEST_F(LayerGrouping, UngroupDissolvesIntoTheParentAndUndoes) {
    B->selected = C->selected = 1;
    ASSERT_TRUE(group_items(false, "G"));
    ASSERT_EQ(Tree(), "AG[BC]D");
    ungroup_items();
    EXPECT_EQ(Tree(), "ABCD");
    EXPECT_EQ(doc->selected_cruiser, C);
    undo(false);
    EXPECT_EQ(Tree(), "AG[BC]D");
    redo();
    EXPECT_EQ(Tree(), "ABCD");
    undo(false);
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");
}

TEST_F(LayerGrouping, TranslateGroupMovesEveryLayerAtEveryDepth) {
    B->selected = C->selected = 1;
    ASSERT_TRUE(group_items(false, "Inner"));
    auto* inner = static_cast<cruiser_group*>(doc->selected_cruiser);
    D->selected = 1;
    ASSERT_TRUE(group_items(false, "Outer"));
    auto* outer = static_cast<cruiser_group*>(doc->selected_cruiser);
    translate_group(outer, 5, -3);
    for (cruiser* c : {B, C, D}) {
        EXPECT_EQ(c->bounds.left, 15) << c->name;
        EXPECT_EQ(c->bounds.top, 7) << c->name;
        EXPECT_EQ(c->origin_h, 5) << c->name;
    }
    EXPECT_EQ(A->bounds.left, 10);
    EXPECT_EQ(inner->origin_v, -3);
}

// Script records as (token, argument, value).
std::vector<std::vector<int>> gTokens;

class LayerMethods : public LayerGrouping {
protected:
    void SetUp() override {
        LayerGrouping::SetUp();
        gTokens.clear();
        LayerHost h;
        h.token_put = [](const void* data, short length, short type) {
            if (type == 6 && length == 8) {
                const auto* t = static_cast<const int16_t*>(data);
                gTokens.push_back({t[0], t[1]});
            } else if (type == 1 && length == 2 && !gTokens.empty()) {
                gTokens.back().push_back(*static_cast<const int16_t*>(data));
            }
        };
        SetLayerHost(h);
    }
    void TearDown() override {
        SetLayerHost(LayerHost{});
        LayerGrouping::TearDown();
    }
    picture* Current(cruiser* item) {
        doc->set_selected_cruiser(item);
        item->selected = 1;
        return dynamic_cast<picture*>(item);
    }
};

TEST_F(LayerMethods, CompositeMethodOnARasterLayerUndoesBothMethods) {
    picture* a = Current(A);
    a->depth_method = 2;
    set_composite_method(5);
    respond_composite_menu();
    EXPECT_EQ(a->composite_method, 5);
    EXPECT_EQ(gTokens, (std::vector<std::vector<int>>{{6, kCompositingMethodParameter, 5}}));
    set_composite_depth_method(1);
    respond_composite_depth_menu();
    EXPECT_EQ(a->depth_method, 1);
    undo(false);
    EXPECT_EQ(a->depth_method, 2);
    EXPECT_EQ(a->composite_method, 5);
    undo(false);
    EXPECT_EQ(a->composite_method, 0);
    // Out of range: the global keeps its value and applying it changes nothing new.
    const int before = GetAlgorithm();
    set_composite_method(26);
    EXPECT_EQ(GetAlgorithm(), before);
    // A watercolour layer keeps its depth method.
    A->kind = kItemWatercolor;
    set_composite_depth_method(3);
    respond_composite_depth_menu();
    EXPECT_EQ(a->depth_method, 2);
}

TEST_F(LayerMethods, CompositeMethodReachesEveryShapeOfAClosedShapeGroup) {
    auto* s1 = new shape();
    auto* s2 = new shape();
    cruiser_group* g = make_empty_cruiser_group();
    insqueue(g->children.prev, s1);
    insqueue(g->children.prev, s2);
    insqueue(doc->children.prev, g);
    Current(g);
    set_composite_method(7);
    respond_composite_menu();
    EXPECT_EQ(cruiser_fill_method(s1->flags), 7);
    EXPECT_EQ(cruiser_fill_method(s2->flags), 7);
    // With a raster layer inside, nothing changes.
    auto* l = new layer();
    insqueue(g->children.prev, l);
    set_composite_method(9);
    respond_composite_menu();
    EXPECT_EQ(cruiser_fill_method(s1->flags), 7);
}

TEST_F(LayerMethods, ItemMaskingSetsTheLayerAndRecordsTheMode) {
    picture* a = Current(A);
    external_set_item_mask(2);
    EXPECT_TRUE(a->item_protect);
    EXPECT_FALSE(a->item_inverted);
    EXPECT_EQ(local_item_mode, 3);
    EXPECT_EQ(gTokens.back(), (std::vector<int>{kTokenFloatingMasking, 1, 3}));
    undo(false);
    EXPECT_FALSE(a->item_protect);
    EXPECT_EQ(get_item_mask_value(), 0);

    // A shape current: only the mode changes.
    auto* s = new shape();
    insqueue(doc->children.prev, s);
    Current(s);
    gTokens.clear();
    external_set_item_mask(1);
    EXPECT_EQ(local_item_mode, 2);
    EXPECT_TRUE(gTokens.empty());

    // Playback without undo; a mode outside 1 to 3 keeps the flags.
    Current(A);
    play_item_mask_mode(2);
    EXPECT_TRUE(a->item_protect && a->item_inverted);
    play_item_mask_mode(7);
    EXPECT_TRUE(a->item_protect && a->item_inverted);
}

TEST_F(LayerMethods, RenameAndMove) {
    picture* a = Current(A);
    doc->changed.setSilently(false);
    change_float_item(A, "A", 0, 0, a->composite_method);
    EXPECT_EQ(A->bounds.left, 10);
    EXPECT_TRUE(doc->changed);
    change_float_item(A, "Sky", 4, -2, 6);
    EXPECT_EQ(A->name, "Sky");
    EXPECT_EQ(A->bounds.top, 14);
    EXPECT_EQ(A->bounds.left, 8);
    EXPECT_EQ(a->composite_method, 6);
}

}  // namespace layer_grouping_test
