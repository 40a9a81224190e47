// Grouping the selected layers and dissolving selected groups, with undo and redo.
#include <gtest/gtest.h>

#include <string>

#include "document/items.h"
#include "document/layer_grouping.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document_fixture.h"

namespace {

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

}  // namespace
