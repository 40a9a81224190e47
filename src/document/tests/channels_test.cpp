#include <gtest/gtest.h>

#include "document/load_selection.h"
#include "selection_fixture.h"

namespace {

class ChannelsTest : public SelectionTest {
protected:
    layer* AddLayer(const std::string& name, int16_t kind = kItemRaster) {
        layer* l = make_floating_picture(doc, Rect{0, 0, 300, 400}, 0x00000000u, true, 0, 0, false);
        l->name = name;
        l->kind = kind;
        insqueue(doc->children.prev, l);
        return l;
    }
    std::vector<std::pair<int, std::string>> List() {
        std::vector<std::pair<int, std::string>> v;
        for (int i = 0; i < num_masks(doc); ++i) v.emplace_back(get_nth_mask(doc, i)->type, get_nth_mask(doc, i)->name);
        return v;
    }
};

// Every document starts with its selection entry, current, named by its indexed string and
// taking no channel number; a revert that discards the document's contents makes it again.
TEST_F(ChannelsTest, DocumentsStartWithTheirSelectionEntry) {
    using Entries = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(List(), (Entries{{0, "Selection"}}));
    EXPECT_EQ(doc->current_mask, get_nth_mask(doc, 0));
    EXPECT_EQ(doc->current_mask->selected, 1);
    EXPECT_EQ(get_scripted_mask(kMaskEntryChannel, 0), get_nth_mask(doc, 0));

    new_user_mask(doc, doc, "");
    mask_list_reset();
    EXPECT_EQ(List(), (Entries{{0, "Selection"}, {2, "Alpha 1"}}));
    EXPECT_EQ(doc->current_mask, get_nth_mask(doc, 0));  // kept by the rebuild

    for (bool discard : {true, false}) {
        SCOPED_TRACE(discard);
        ASSERT_EQ(revert_picture(doc->height, static_cast<int16_t>(doc->width + (discard ? 0 : 10)), discard), doc);
        EXPECT_EQ(List(), (Entries{{0, "Selection"}}));
        EXPECT_EQ(doc->current_mask, get_nth_mask(doc, 0));
    }
}

TEST_F(ChannelsTest, MaskListOrderNamesAndScriptIndexes) {
    doc->name_counters[7] = 1;
    layer* l = AddLayer("Sky");
    auto* lm = new layer_mask();
    l->layer_mask = lm;
    user_mask* lc1 = new_user_mask(doc, l, "");
    user_mask* lc2 = new_user_mask(doc, l, "Second");
    new_user_mask(doc, doc, "");
    new_user_mask(doc, doc, "Paper");
    ASSERT_TRUE(lc1 && lc2);
    doc->set_selected_cruiser(l);
    mask_list_reset();
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Selection"}, {4, "Sky Mask"}, {3, "Sky Channel 1"}, {3, "Second"}, {2, "Alpha 2"}, {2, "Paper"}};
    EXPECT_EQ(List(), expected);
    EXPECT_EQ(doc->name_counters[7], 3);
    EXPECT_EQ(get_mask_script_index(get_nth_mask(doc, 5)), 2);
    EXPECT_EQ(get_scripted_mask(2, 0), get_nth_mask(doc, 0));
    EXPECT_EQ(get_scripted_mask(2, 2), get_nth_mask(doc, 5));
    EXPECT_EQ(get_scripted_mask(2, 3), nullptr);
    EXPECT_EQ(get_indexed_mask(1, true), get_nth_mask(doc, 2));
    EXPECT_EQ(get_indexed_mask(1, false), get_nth_mask(doc, 1));
    EXPECT_EQ(find_mask_entry_from_user_mask(lc2), get_nth_mask(doc, 3));
    // The current entry survives a rebuild; groups and shapes list no channels.
    select_mask(doc, get_nth_mask(doc, 4), true);
    mask_list_reset();
    EXPECT_EQ(doc->current_mask->name, "Alpha 2");
    l->kind = kItemGroup;
    mask_list_reset();
    EXPECT_EQ(List().size(), 4u);
    doc->set_selected_cruiser(nullptr);
    mask_list_reset();
    EXPECT_EQ(List().size(), 3u);
    // The layer's channels and mask are not the list's to dispose.
    l->layer_mask = nullptr;
    dispose_user_mask(lm);
}

TEST_F(ChannelsTest, TheThirtyThirdChannelIsRefusedAndNothingChanges) {
    for (int i = 0; i < kMaxChannelsPerPicture; ++i) ASSERT_NE(new_user_mask(doc, doc, "c"), nullptr);
    const int16_t counter = doc->name_counters[7];
    EXPECT_EQ(new_user_mask(doc, doc, ""), nullptr);
    EXPECT_EQ(countqueue(&doc->channels), kMaxChannelsPerPicture);
    EXPECT_EQ(doc->name_counters[7], counter);
    EXPECT_EQ(g_selection_log.alerts, std::vector<int>{kChannelLimitAlert});
    // Saving the selection into a new channel then stops with nothing recorded.
    save_mask_from_selection(doc, nullptr, kMaskReplace, "");
    EXPECT_EQ(countqueue(&doc->channels), kMaxChannelsPerPicture);
    EXPECT_TRUE(g_selection_log.tokens.empty());
}

TEST_F(ChannelsTest, ClearingAcrossChannelTilesAndSampling) {
    Close();
    Open(300, 1000);
    user_mask* m = new_user_mask(doc, doc, "");
    ASSERT_NE(m, nullptr);
    const Rect r{0, 0, 1, 961};
    clear_user_mask_rect(m, &r);
    EXPECT_EQ(Value(m, 0, 0), 255u);
    EXPECT_EQ(Value(m, 0, 959), 255u);
    EXPECT_EQ(Value(m, 0, 960), 255u);
    EXPECT_EQ(Value(m, 0, 961), 0u);
    EXPECT_EQ(Value(m, 1, 0), 0u);
    // Bilinear: 0 in column 0 and 255 in column 1 of rows 0 and 1, half a pixel in.
    SetValue(m, 0, 0, 0), SetValue(m, 1, 0, 0);
    SetValue(m, 0, 1, 255), SetValue(m, 1, 1, 255);
    EXPECT_EQ(pb_get_tmap_mask(doc, m, 65536, 32768) >> 24, 127u);
    EXPECT_EQ(pb_get_tmap_mask(doc, m, 0, 0) >> 24, 0u);
    // Wrap-around patterns wrap the position; otherwise it is clamped.
    SetValue(m, 5, 99, 33);
    SetValue(m, 299, 0, 44);
    picture small;
    small.width = 100, small.height = 100, small.is_pattern = 1, small.pattern_type = 1;
    const uint8_t channel_type = kMaskEntryChannel;
    EXPECT_EQ(load_pixel_mask(&small, m, channel_type, -1, 205) >> 24, 33u);
    EXPECT_EQ(load_pixel_mask(doc, m, channel_type, -50, 400) >> 24, 44u);
}

TEST_F(ChannelsTest, VisibilityRules) {
    user_mask* a = new_user_mask(doc, doc, "a");
    user_mask* b = new_user_mask(doc, doc, "b");
    mask_list_reset();
    mask_entry* ea = get_nth_mask(doc, 1);
    mask_entry* eb = get_nth_mask(doc, 2);
    EXPECT_EQ(set_mask_visibility(doc, ea, true), 1);
    EXPECT_EQ(doc->mask_display, 1);
    EXPECT_EQ(set_mask_visibility(doc, eb, true), 2);
    // Hiding the selection with two shown changes nothing; with one it shows the mask alone.
    EXPECT_EQ(set_mask_visibility(doc, get_nth_mask(doc, 0), false), 2);
    EXPECT_EQ(doc->mask_display_alone, 0);
    set_mask_visibility(doc, eb, false);
    EXPECT_EQ(set_mask_visibility(doc, get_nth_mask(doc, 0), false), 1);
    EXPECT_EQ(doc->mask_display_alone, 1);
    EXPECT_FALSE(mask_is_visible(get_nth_mask(doc, 0)));
    EXPECT_EQ(get_visible_user_mask(doc), a);
    (void)b;
}

}  // namespace
