// Free transform and commit: what is refused, what the reference keeps of the layer, the
// identity round trip with one undo step each, and the tokens recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composite_fixture.h"
#include "document/layer_host.h"
#include "document/reference_commands.h"
#include "document/reference_layers.h"
#include "document/undo.h"
#include "document/undo_entry.h"

namespace reference_commands_test {

std::vector<int> gTokens;

class ReferenceCommands : public CompositeTest {
protected:
    void SetUp() override {
        CompositeTest::SetUp();
        MakeDoc(40, 40, 0x00FFFFFFu);
        canvas::main_buffer = doc;
        update_undo_levels(16);
        gTokens.clear();
        saved = GetLayerHost();
        LayerHost h = saved;
        h.token_put = [](const void* data, short length, short type) {
            if (type == 6 && length == 8) gTokens.push_back(static_cast<const int16_t*>(data)[0]);
        };
        SetLayerHost(h);
        below = AddLayer(Rect{0, 0, 40, 40}, 0x00000000u);
        below->name = "below";
        item = AddLayer(Rect{4, 6, 10, 16}, 0xFF000000u);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 10; ++c) Put(item, r, c, static_cast<uint32_t>(r * 32 + c));
        item->name = "Boat";
        item->composite_method = 11;
        item->depth_method = 2;
        item->opacity = 0x8000;
        item->item_protect = 1;
        above = AddLayer(Rect{0, 0, 2, 2}, 0);
        above->name = "above";
        doc->set_selected_cruiser(item);
        item->selected = 1;
    }
    void TearDown() override {
        SetLayerHost(saved);
        CompositeTest::TearDown();
    }
    std::string Names() {
        std::string s;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            s += static_cast<cruiser*>(base_cruiser::FromQueue(q))->name + " ";
        return s;
    }
    static uint32_t At(picture* p, int row, int col) {
        uint32_t v = 0;
        p->pd->pb_get(static_cast<short>(row - p->origin_v), static_cast<short>(col - p->origin_h), 1, &v);
        return v;
    }
    LayerHost saved;
    layer *below = nullptr, *item = nullptr, *above = nullptr;
};

TEST_F(ReferenceCommands, FreeTransformKeepsPlaceAttributesAndTheLayerAlive) {
    ASSERT_TRUE(floater_to_reference(doc));
    auto* r = dynamic_cast<layer*>(doc->selected_cruiser);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, item);
    EXPECT_EQ(Names(), "below Boat above ");
    EXPECT_EQ(r->reference_kind, kReferenceLayer);
    EXPECT_EQ(r->reference_source, item);
    EXPECT_EQ(ref_retain_mask(r), 1);  // the layer used its transparency
    EXPECT_EQ(r->composite_method, 11);
    EXPECT_EQ(r->depth_method, 2);
    EXPECT_EQ(r->opacity, 0x8000);
    EXPECT_EQ(item->use_count, 2);  // the undo entry's and the reference's
    EXPECT_EQ(At(r, 5, 7), 32u + 1);
    EXPECT_EQ(gTokens, (std::vector<int>{kTokenFreeTransform}));
    // A reference layer is not transformed again.
    EXPECT_FALSE(floater_to_reference(doc));
    EXPECT_EQ(gTokens.size(), 1u);
}

TEST_F(ReferenceCommands, CommitRightAfterGivesTheSamePixelsAndUndoesStepByStep) {
    ASSERT_TRUE(floater_to_reference(doc));
    auto* r = dynamic_cast<layer*>(doc->selected_cruiser);
    ASSERT_TRUE(reference_to_floater(doc, r));
    auto* committed = dynamic_cast<layer*>(doc->selected_cruiser);
    ASSERT_NE(committed, nullptr);
    EXPECT_EQ(committed->reference_kind, kReferenceNone);
    EXPECT_EQ(committed->reference_source, nullptr);
    EXPECT_EQ(Names(), "below Boat above ");
    for (int row = 4; row < 10; ++row)
        for (int col = 6; col < 16; ++col)
            EXPECT_EQ(At(committed, row, col), static_cast<uint32_t>((row - 4) * 32 + col - 6)) << row << "," << col;
    EXPECT_EQ(gTokens, (std::vector<int>{kTokenFreeTransform, kTokenCommitTransform}));
    EXPECT_EQ(item->use_count, 2);  // the commit's copy gave its use back
    undo(false);
    EXPECT_EQ(static_cast<cruiser*>(base_cruiser::FromQueue(below->next)), r);
    undo(false);
    EXPECT_EQ(static_cast<cruiser*>(base_cruiser::FromQueue(below->next)), item);
    redo();
    redo();
    EXPECT_EQ(Names(), "below Boat above ");
}

TEST_F(ReferenceCommands, RefusedItemsChangeNothing) {
    cruiser_group* g = AddGroup();
    auto* s = new shape();
    insqueue(doc->children.prev, s);
    auto* t = new text_cruiser();
    insqueue(doc->children.prev, t);
    undo_stack_entry* newest = newest_undo_entry(doc);
    for (cruiser* c : std::vector<cruiser*>{g, s, t}) {
        doc->set_selected_cruiser(c);
        EXPECT_FALSE(floater_to_reference(doc));
    }
    EXPECT_FALSE(reference_to_floater(doc, item));  // not a reference layer
    EXPECT_FALSE(reference_to_floater(doc, nullptr));
    EXPECT_FALSE(floater_to_reference(nullptr));
    EXPECT_EQ(newest_undo_entry(doc), newest);
    EXPECT_TRUE(gTokens.empty());
}

}  // namespace reference_commands_test
