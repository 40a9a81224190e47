#include <gtest/gtest.h>

#include <vector>

#include "composite_fixture.h"
#include "document/drop_all.h"
#include "document/flatten.h"
#include "document/undo.h"

namespace {

class DropAllTest : public CompositeTest {
protected:
    layer *red = nullptr, *hidden = nullptr, *green = nullptr;
    cruiser_group* group = nullptr;

    // White paper with one selected pixel; a red layer, a hidden blue one and a group holding a
    // half-transparent green layer.
    void Build() {
        MakeDoc(6, 8, 0xFFFFFFFF);
        canvas::main_buffer = doc;
        update_undo_levels(8);
        Put(doc, 2, 1, 0x40FFFFFF);
        red = AddLayer(Rect{0, 0, 6, 3}, 0x00FF0000);
        hidden = AddLayer(Rect{0, 0, 6, 8}, 0x000000FF);
        hidden->flags |= CRUISER_HIDDEN;
        group = AddGroup();
        green = AddLayer(Rect{2, 2, 4, 6}, 0x8000FF00, group);
        doc->set_selected_cruiser(red);
    }
    std::vector<uint32_t> Merged(int row) {
        std::vector<uint32_t> v(static_cast<size_t>(doc->width));
        EXPECT_TRUE(pb_get_composited(doc, row, 0, doc->width, v.data()));
        return v;
    }
    std::vector<uint32_t> Own(int row) {
        std::vector<uint32_t> v(static_cast<size_t>(doc->width));
        doc->pd->pb_get(static_cast<short>(row), 0, doc->width, v.data());
        return v;
    }
    std::vector<cruiser*> TopLevel() {
        std::vector<cruiser*> v;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            v.push_back(static_cast<cruiser*>(base_cruiser::FromQueue(q)));
        return v;
    }
    static std::vector<uint32_t> Colours(std::vector<uint32_t> v) {
        for (uint32_t& p : v) p &= 0x00FFFFFFu;
        return v;
    }
};

TEST_F(DropAllTest, MergesTheVisibleItemsKeepsTheSelectionAndUndoesAsOneStep) {
    Build();
    const std::vector<uint32_t> before = Own(2), merged = Merged(2);
    ASSERT_NE(Colours(before), Colours(merged));
    const int depth = countqueue(&doc->undo_queue);

    ASSERT_TRUE(drop_all(doc, true, false));
    EXPECT_TRUE(TopLevel().empty());
    EXPECT_EQ(doc->selected_cruiser, nullptr);
    EXPECT_EQ(countqueue(&doc->undo_queue), depth + 1);
    const std::vector<uint32_t> after = Own(2);
    EXPECT_EQ(Colours(after), Colours(merged));  // what the layers showed, the hidden one left out
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i] >> 24, before[i] >> 24) << i;  // the selection
    EXPECT_EQ(after[1] >> 24, 0x40u);

    undo(false);
    EXPECT_EQ(TopLevel(), (std::vector<cruiser*>{red, hidden, group}));
    EXPECT_EQ(static_cast<cruiser*>(base_cruiser::FromQueue(group->children.next)), green);
    EXPECT_EQ(Own(2), before);
    EXPECT_EQ(doc->selected_cruiser, red);
    EXPECT_EQ(Merged(2), merged);

    redo();
    EXPECT_TRUE(TopLevel().empty());
    EXPECT_EQ(Own(2), after);
}

TEST_F(DropAllTest, WithoutUndoItemsGoAndGroupsStayEmptied) {
    Build();
    const std::vector<uint32_t> merged = Merged(3);
    const int depth = countqueue(&doc->undo_queue);
    ASSERT_TRUE(drop_all(doc, false, false));
    EXPECT_EQ(TopLevel(), std::vector<cruiser*>{group});
    EXPECT_TRUE(emptyqueue(&group->children));
    EXPECT_EQ(countqueue(&doc->undo_queue), depth);
    EXPECT_EQ(Colours(Own(3)), Colours(merged));
    EXPECT_FALSE(drop_all(nullptr, true, false));
}

}  // namespace
