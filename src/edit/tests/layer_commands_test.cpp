// The layer commands that drop, delete, restack, group and collapse layers, and their payload-free
// script tokens: text round trip, playback, undo and what they record.
#include <string>
#include <vector>

#include "document/composite_host.h"
#include "document/floating_items.h"
#include "document/layer_drop.h"
#include "document/layer_order.h"
#include "document/layer_tree.h"
#include "document/selection_host.h"
#include "document/undo_entry.h"
#include "edit/layer_tokens.h"
#include "layer_edit_fixture.h"

namespace layer_commands_test {

using layer_edit_test::gLayerTokens;

int gDropAllCalls = 0;
int gTrimCalls = 0;
// Groups the collapse stand-in took out; freed after the document and its undo history.
std::vector<cruiser_group*> gParked;

// Layers A, B, C, D bottom to top, each 10 pixels wide, side by side.
class LayerCommands : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gDropAllCalls = gTrimCalls = 0;
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            L[i] = Bare(names[i], &doc->children);
            L[i]->bounds = Rect{0, static_cast<int16_t>(20 * i), 10, static_cast<int16_t>(20 * i + 10)};
        }
        LayerDropHost drops;
        drops.drop_all = [](canvas*) { ++gDropAllCalls; };
        drops.text_is_empty = [](text_cruiser*) { return true; };
        SetLayerDropHost(drops);
        LayerOrderHost order;
        order.trim_proc = [](canvas*, cruiser*) { ++gTrimCalls; };
        // Collapsing makes one layer "merged" in the group's place and makes it current.
        order.collapse_group = [](cruiser_group* g, short, short, bool, unsigned short, bool) {
            canvas* d = canvas::main_buffer;
            auto* merged = new layer();
            merged->name = "merged";
            insqueue(g->prev, merged);
            remqueue(static_cast<queue*>(g));
            gParked.push_back(g);
            merged->selected = 1;
            d->set_selected_cruiser(merged);
            return true;
        };
        SetLayerOrderHost(order);
        SelectionHost selection;
        selection.has_edit_area = [](canvas*) { return true; };
        SetSelectionHost(selection);
    }
    void TearDown() override {
        SetLayerDropHost(LayerDropHost{});
        SetLayerOrderHost(LayerOrderHost{});
        SetCompositeHost(CompositeHost{});
        SetSelectionHost(SelectionHost{});
        LayerEditTest::TearDown();
        for (cruiser_group* g : gParked) g->Dispose();
        gParked.clear();
    }
    static std::string Tree(queue* list) {
        std::string s;
        for (queue* q = list->next; q != list; q = q->next) {
            auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
            s += c->kind == kItemGroup ? "G" : c->name;
            if (c->kind == kItemGroup) s += "[" + Tree(&static_cast<cruiser_group*>(c)->children) + "]";
        }
        return s;
    }
    std::string Tree() { return Tree(&doc->children); }
    std::vector<int> Recorded() {
        std::vector<int> t;
        for (const auto& r : gLayerTokens) t.push_back(r[0] * 10 + r[1]);
        return t;
    }
    cruiser* L[4] = {};
};

TEST_F(LayerCommands, KeywordsReadAndPrintWithTheirVariant) {
    const std::string text =
        "drop_command\ndrop_all\nfloating_restore_frisket\nfloating_open_group\nfloating_close_group\n"
        "floating_group_items\nfloating_ungroup_items\nfloating_bring_to_front\nfloating_send_to_back\n"
        "floating_forward_one\nfloating_backward_one\ntrim\ncollapse\ndrop_with_mask checked\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    bool ok = true;
    edit_test::Import("trim now\n", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(LayerCommands, OneStepPassesLayersItDoesNotOverlap) {
    Current(L[0]);
    forwards_one(L[0]);  // overlaps nothing: the top-most
    EXPECT_EQ(Tree(), "BCDA");
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");
    L[0]->bounds = Rect{0, 40, 10, 50};  // over C only
    forwards_one(L[0]);
    EXPECT_EQ(Tree(), "BCAD");
    back_one(L[0]);
    EXPECT_EQ(Tree(), "BACD");
    // Through the tokens, which record their variant.
    gLayerTokens.clear();
    ASSERT_TRUE(Play("floating_forward_one\nfloating_send_to_back\nfloating_bring_to_front\nfloating_bring_to_front\n"));
    EXPECT_EQ(Tree(), "BCDA");
    EXPECT_EQ(Recorded(), (std::vector<int>{951, 940, 941, 941}));
    // The last one moved a top-most layer: still its own undo step.
    undo(false);
    EXPECT_EQ(Tree(), "BCDA");
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");
}

TEST_F(LayerCommands, DeleteRemovesTheSelectedAsOneStep) {
    Current(L[2]);
    L[1]->selected = 1;
    gLayerTokens.clear();
    delete_btn_proc(false);
    EXPECT_EQ(Tree(), "AD");
    EXPECT_EQ(Recorded(), (std::vector<int>{kTokenBackspace * 10 + 1}));
    undo(false);
    EXPECT_EQ(Tree(), "ABCD");
    // A selected open group stays; its selected member goes.
    deselect_all_items(doc);
    doc->set_selected_cruiser(nullptr);
    cruiser_group* g = make_empty_cruiser_group();
    insqueue(doc->children.prev, g);
    cruiser* inner = Bare("E", &g->children);
    g->open = 1;
    g->selected = 1;
    Current(inner);
    delete_btn_proc(false);
    EXPECT_EQ(Tree(), "ABCDG[]");
    // Nothing without a current layer.
    doc->set_selected_cruiser(nullptr);
    L[0]->selected = 1;
    delete_btn_proc(false);
    EXPECT_EQ(Tree(), "ABCDG[]");
}

TEST_F(LayerCommands, AnEmptyTextLayerLeavesNoStepWhenItWasJustMade) {
    auto* text = new text_cruiser();
    insqueue(doc->children.prev, text);
    ASSERT_TRUE(init_operations_undo(kUndoTextCreationCode, doc));  // its creation
    done_with_undo();
    undo_stack_entry* before = nullptr;
    Current(text);
    delete_empty_text_floater(doc);
    EXPECT_EQ(Tree(), "ABCD");
    EXPECT_EQ(newest_undo_entry(doc), before);
    EXPECT_EQ(doc->selected_cruiser, L[3]);
    // Not just made: one step brings it back.
    text = new text_cruiser();
    text->name = "T";
    insqueue(doc->children.prev, text);
    Current(text);
    delete_empty_text_floater(doc);
    EXPECT_EQ(Tree(), "ABCD");
    undo(false);
    EXPECT_EQ(Tree(), "ABCDT");
}

TEST_F(LayerCommands, DropAllRefusesLockedLayersButRecordsAndDropWithMaskIsOneShot) {
    L[1]->flags |= CRUISER_LOCKED;
    drop_all_btn_proc();
    EXPECT_EQ(gDropAllCalls, 0);
    EXPECT_EQ(Recorded(), (std::vector<int>{kTokenDropAll * 10}));
    L[1]->flags &= ~CRUISER_LOCKED;
    drop_all_btn_proc();
    EXPECT_EQ(gDropAllCalls, 1);
    toggle_drop_with_mask();
    EXPECT_TRUE(drop_store_mask);
    ASSERT_TRUE(Play("drop_with_mask unchecked\n"));
    EXPECT_FALSE(drop_store_mask);
    // Convert to Default Layer leaves a plain raster layer alone.
    Current(L[0]);
    general_commit();
    EXPECT_EQ(Tree(), "ABCD");
}

TEST_F(LayerCommands, TrimSkipsShapesAndCollapseKeepsTheUpperName) {
    auto* s = new shape();
    insqueue(doc->children.prev, s);
    Current(s);
    trim_btn_proc();
    EXPECT_EQ(gTrimCalls, 0);
    s->selected = 0;
    Current(L[0]);
    trim_btn_proc();
    EXPECT_EQ(gTrimCalls, 1);
    remqueue(static_cast<queue*>(s));
    s->Dispose();

    L[0]->selected = 0;
    Current(L[1]);
    L[2]->selected = 1;
    gLayerTokens.clear();
    collapse_btn_proc(0, 0, true, 0xFFFF, true, std::string(), true);
    // One layer made in their place, named after the upper of the two.
    EXPECT_EQ(Tree(), "ACD");
    EXPECT_EQ(doc->selected_cruiser->name, "C");
    EXPECT_EQ(doc->selected_cruiser, static_cast<cruiser*>(base_cruiser::FromQueue(doc->children.next->next)));
    EXPECT_EQ(gLayerTokens.back()[0], kTokenCollapse);
    // Playing the open-group token opens the current group with no undo step.
    deselect_all_items(doc);
    cruiser_group* g = make_empty_cruiser_group();
    insqueue(doc->children.prev, g);
    Current(g);
    undo_stack_entry* newest = newest_undo_entry(doc);
    ASSERT_TRUE(Play("floating_open_group\n"));
    EXPECT_EQ(g->open, 1);
    EXPECT_EQ(newest_undo_entry(doc), newest);
}

TEST_F(LayerCommands, ASingleSelectedGroupCollapsesWithoutTakingAChildsName) {
    cruiser_group* g = make_empty_cruiser_group();
    insqueue(doc->children.prev, g);
    Bare("E", &g->children);
    Current(g);
    collapse_btn_proc(0, 0, true, 0xFFFF, true, std::string(), false);
    EXPECT_EQ(Tree(), "ABCDmerged");
    EXPECT_EQ(doc->selected_cruiser->name, "merged");
    EXPECT_TRUE(gLayerTokens.empty());  // not asked to record
}

}  // namespace layer_commands_test
