// The layer tree's script handlers of the edit module: text read and printed back, clamping,
// refusals, and playback on a document's current layer with what it records again.
#include "edit/layer_tokens.h"
#include "document/layer_order.h"
#include "document/layer_tree.h"
#include "layer_edit_fixture.h"

namespace layer_tokens_test {

using layer_edit_test::gLayerTokens;
using LayerTokens = layer_edit_test::LayerEditTest;

TEST_F(LayerTokens, MethodAndMaskingLinesReadClampAndPrintBack) {
    const std::string text =
        "compositing_method 5\ndepth_compositing_method 2\nfloating_item_masking 3\nfloating_background_masking 2\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    // Out-of-range numbers are clamped by the reader: one past the last method, modes to 1..3.
    EXPECT_EQ(edit_test::Export(edit_test::Import("compositing_method 40\ndepth_compositing_method -2\n"
                                                  "floating_item_masking 9\nfloating_item_masking 0\n")),
              "compositing_method 26\ndepth_compositing_method 0\nfloating_item_masking 3\nfloating_item_masking 1\n");
    for (const char* bad : {"compositing_method\n", "compositing_method 3 junk\n", "floating_item_masking on\n",
                            "depth_compositing_method 1 2\n"}) {
        bool ok = true;
        edit_test::Import(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(LayerTokens, CompositeMethodPlaybackHonoursOldScriptsAndRefusesTooLarge) {
    picture* a = Current(Bare("A", &doc->children));
    struct Case {
        const char* script;
        int method;
    } cases[] = {
        {"script_version_number version 6\ncompositing_method 5\n", 5},
        // Older scripts numbered the methods from 1.
        {"script_version_number version 4\ncompositing_method 6\n", 5},
        {"script_version_number version 6\ncompositing_method 3\n", 3},
        // 26 is read but not taken: the current global is applied again.
        {"script_version_number version 6\ncompositing_method 26\n", 3},
    };
    for (const Case& c : cases) {
        gLayerTokens.clear();
        ASSERT_TRUE(Play(c.script)) << c.script;
        EXPECT_EQ(a->composite_method, c.method) << c.script;
        EXPECT_EQ(gLayerTokens.back(), (std::vector<int>{6, kCompositingMethodParameter, c.method})) << c.script;
    }
    a->depth_method = 0;
    ASSERT_TRUE(Play("depth_compositing_method 2\ndepth_compositing_method 4\n"));
    EXPECT_EQ(a->depth_method, 2);
    // Playback goes through undo like the control.
    undo(false);
    EXPECT_EQ(a->depth_method, 2);
    undo(false);
    EXPECT_EQ(a->depth_method, 0);
}

TEST_F(LayerTokens, ItemMaskingPlaybackAppliesOnlyItsOwnArgumentAndRecordsBoth) {
    picture* a = Current(Bare("A", &doc->children));
    ASSERT_TRUE(Play("floating_item_masking 3\n"));
    EXPECT_TRUE(a->item_protect);
    EXPECT_FALSE(a->item_inverted);
    EXPECT_EQ(local_item_mode, 3);
    ASSERT_TRUE(Play("floating_background_masking 2\nfloating_item_masking 2\n"));
    EXPECT_TRUE(a->item_protect);
    EXPECT_TRUE(a->item_inverted);
    EXPECT_EQ(gLayerTokens, (std::vector<std::vector<int>>{{kTokenFloatingMasking, 1, 3},
                                                           {kTokenFloatingMasking, 0, 2},
                                                           {kTokenFloatingMasking, 1, 2}}));
    // A shape current takes no masking; with no current layer the token is skipped.
    a->selected = 0;
    Current(new shape());
    insqueue(doc->children.prev, doc->selected_cruiser);
    ASSERT_TRUE(Play("floating_item_masking 1\n"));
    EXPECT_TRUE(a->item_protect);
    doc->set_selected_cruiser(nullptr);
    gLayerTokens.clear();
    ASSERT_TRUE(Play("floating_item_masking 1\n"));
    EXPECT_TRUE(gLayerTokens.empty());
}

}  // namespace layer_tokens_test

namespace layer_tree_tokens_test {

using layer_edit_test::gLayerTokens;

// Top-level A, group G holding B and C, then D (bottom to top).
class LayerTreeTokens : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        A = Bare("A", &doc->children);
        G = make_empty_cruiser_group();
        G->name = "G";
        insqueue(doc->children.prev, G);
        B = Bare("B", &G->children);
        C = Bare("C", &G->children);
        C->bounds = Rect{30, 30, 40, 40};
        compute_group_rect(G);
        D = Bare("D", &doc->children);
    }
    static std::string Tree(queue* list) {
        std::string s;
        for (queue* q = list->next; q != list; q = q->next) {
            auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
            s += c->name;
            if (c->kind == kItemGroup) s += "[" + Tree(&static_cast<cruiser_group*>(c)->children) + "]";
        }
        return s;
    }
    std::string Tree() { return Tree(&doc->children); }
    static std::string MoveText(const std::string& item, const std::string& to) {
        return "floater_move item_size " + std::to_string(item.size()) + "\n  string_data  " + item +
               "\n  floater_move2 to_size " + std::to_string(to.size()) + "\n  string_data  " + to + "\n";
    }
    cruiser* A = nullptr;
    cruiser_group* G = nullptr;
    cruiser* B = nullptr;
    cruiser* C = nullptr;
    cruiser* D = nullptr;
};

TEST_F(LayerTreeTokens, ItemPathsNameEachPlaceAndReadBack) {
    const struct {
        cruiser* item;
        const char* path;
    } cases[] = {{A, "(0)~"}, {G, "(1)~"}, {C, "(1*(1))~"}, {D, "(2)~"}, {doc, "^~"}, {nullptr, "~~"}};
    for (const auto& c : cases) {
        EXPECT_EQ(create_specific_selection_path(c.item), c.path);
        const ItemPathTarget t = interpret_single_selection_path(c.path);
        EXPECT_EQ(t.item, c.item) << c.path;
    }
    EXPECT_EQ(interpret_single_selection_path("@~").kind, ItemPathTarget::kHead);
    for (const char* bad : {"(3)~", "(0*(0))", "(1*(2))", "(1", "x", ""})
        EXPECT_EQ(interpret_single_selection_path(bad).kind, ItemPathTarget::kNone) << bad;
}

TEST_F(LayerTreeTokens, MovesLeaveGroupsWithTheirBoundsAndUndo) {
    ASSERT_TRUE(do_floater_move(C, D));
    EXPECT_EQ(Tree(), "AG[B]DC");
    EXPECT_EQ(G->bounds.bottom, 15);  // B's alone now
    EXPECT_TRUE(doc->changed);
    undo(false);
    EXPECT_EQ(Tree(), "AG[BC]D");
    // The document as the destination: the bottom of the top-level list.
    ASSERT_TRUE(do_floater_move(D, doc));
    EXPECT_EQ(Tree(), "DAG[BC]");
    // No place to move to.
    EXPECT_FALSE(do_floater_move(A, A));
    EXPECT_FALSE(do_floater_move(G, B));
    EXPECT_FALSE(do_floater_move(doc, A));
    EXPECT_EQ(Tree(), "DAG[BC]");
}

TEST_F(LayerTreeTokens, PathLinesSplitAt64AndBlanksBetweenCharactersAreSkipped) {
    const std::string longer(100, '1');
    const std::string out = edit_test::Export(edit_test::Import(MoveText(longer, "(0)~")));
    EXPECT_EQ(out, "floater_move item_size 100\n  string_data  " + longer.substr(0, 64) + "\n  string_data  " +
                       longer.substr(64) + "\n  floater_move2 to_size 4\n  string_data  (0)~\n");
    EXPECT_EQ(edit_test::Export(edit_test::Import("floater_list_attributes open 1 visible 0 item_size 8\n"
                                                  "  string_data  ( 1 * ( 1 ) ) ~\n")),
              "floater_list_attributes open 1 visible 0 item_size 8\n  string_data  (1*(1))~\n");
    // Both lengths of the select string: odd (no pad) and even (one pad byte).
    const std::string select = "floating_select \"/1\"\nfloating_select \"/1,2\"\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(select)), select);
    for (const char* bad : {"floater_move item_size 4\n  string_data  (0)\n", "floater_move item_size x\n",
                            "floater_list_attributes open 1 visible 1 item_size 2\n  other  ~~\n"}) {
        bool ok = true;
        edit_test::Import(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(LayerTreeTokens, PlaybackMovesSetsStateSelectsAndRecordsAgain) {
    ASSERT_TRUE(Play(MoveText("(1*(1))~", "@~")));
    EXPECT_EQ(Tree(), "CAG[B]D");
    // A path naming nothing moves nothing but is recorded all the same.
    ASSERT_TRUE(Play(MoveText("(9)~", "(0)~")));
    EXPECT_EQ(Tree(), "CAG[B]D");
    ASSERT_EQ(gLayerTokens.size(), 2u);
    EXPECT_EQ(gLayerTokens[1][0], 150);

    ASSERT_TRUE(Play("floater_list_attributes open 1 visible 0 item_size 4\n  string_data  (2)~\n"));
    EXPECT_EQ(G->open, 1);
    EXPECT_TRUE(G->hidden());
    ASSERT_TRUE(Play("floater_list_attributes open 1 visible 1 item_size 4\n  string_data  (2)~\n"));
    EXPECT_FALSE(G->hidden());
    EXPECT_EQ(gLayerTokens.back()[0], 256);

    // Index paths count rows from the top-most: row 1 is D.
    ASSERT_TRUE(Play("floating_select \"/1\"\n"));
    EXPECT_EQ(doc->selected_cruiser, D);
    EXPECT_TRUE(D->selected);
    EXPECT_FALSE(C->selected);
    EXPECT_EQ(gLayerTokens.back()[0], 90);
}

}  // namespace layer_tree_tokens_test
