// Channel commands: New, Delete, Duplicate and Copy to the layer's transparency with their undo
// steps and tokens; the shear of one run, rotation and the flips of a channel.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "document/channel_commands.h"
#include "document/picture_factory.h"
#include "document/layer_host.h"
#include "selection_fixture.h"

namespace channel_commands_test {

class ChannelCommands : public SelectionTest {
protected:
    std::vector<int16_t> LastToken(int token) {
        for (auto it = g_selection_log.tokens.rbegin(); it != g_selection_log.tokens.rend(); ++it)
            if (it->first == token) return it->second;
        return {};
    }
    int Recorded(int token) {
        int n = 0;
        for (auto& t : g_selection_log.tokens) n += t.first == token;
        return n;
    }
    // The list's entry of a named channel (commands rebuild the list, so entries are found again).
    mask_entry* Entry(const std::string& name) {
        for (int i = 0; i < num_masks(doc); ++i)
            if (get_nth_mask(doc, i)->name == name) return get_nth_mask(doc, i);
        return nullptr;
    }
    // A channel of a small grid: values (x + 10 y) over a w x h rectangle from (0, 0).
    static void FillGrid(user_mask* m, int h, int w) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetValue(m, y, x, static_cast<unsigned>(x + 10 * y));
    }
};

TEST(ChannelShear, ARunShiftsByAFractionWithLinearInterpolation) {
    const unsigned char run[2] = {100, 200};
    unsigned char out[6];
    skew_mask(run, 2, 6, 2.25, out, 7);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{7, 7, 100, 175, 200, 7}));
    skew_mask(run, 2, 6, 1.0, out, 0);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0, 100, 200, 0, 0, 0}));
    skew_mask(run, 2, 3, -1.0, out, 9);  // the first value shifted out
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{200, 9, 9}));
}

TEST_F(ChannelCommands, NewChannelIsCurrentShownRecordedAndUndone) {
    const int before = num_masks(doc);
    do_new_mask();
    ASSERT_EQ(num_masks(doc), before + 1);
    mask_entry* e = doc->current_mask;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, kMaskEntryChannel);
    EXPECT_TRUE(static_cast<user_mask*>(e->mask)->visible);
    EXPECT_EQ(LastToken(kTokenNewMask), (std::vector<int16_t>{kMaskEntryChannel, 1}));
    EXPECT_TRUE(doc->changed);
    undo(false);
    EXPECT_EQ(num_masks(doc), before);
    // A 33rd channel is refused and nothing is recorded.
    for (int i = 0; i < kMaxChannelsPerPicture; ++i) NewChannel();
    const int recorded = Recorded(kTokenNewMask);
    const int full = num_masks(doc);
    do_new_mask();
    EXPECT_EQ(num_masks(doc), full);
    EXPECT_EQ(Recorded(kTokenNewMask), recorded);
}

TEST_F(ChannelCommands, DeletingTheLastEntryMakesThePreviousCurrentAndUndoPutsItBack) {
    NewChannel("A");
    mask_entry* b = NewChannel("B");
    user_mask* bm = static_cast<user_mask*>(b->mask);
    SetValue(bm, 3, 3, 77);
    select_mask(doc, b, true);
    do_delete_mask();
    ASSERT_NE(doc->current_mask, nullptr);
    EXPECT_EQ(doc->current_mask->name, "A");
    EXPECT_EQ(countqueue(&doc->channels), 1);
    EXPECT_EQ(LastToken(kTokenDeleteMask), (std::vector<int16_t>{kMaskEntryChannel, 2}));
    undo(false);
    ASSERT_EQ(countqueue(&doc->channels), 2);
    EXPECT_EQ(static_cast<user_mask*>(doc->channels.prev), bm);
    EXPECT_EQ(Value(bm, 3, 3), 77u);
}

TEST_F(ChannelCommands, DuplicateCopiesValuesAndLookIntoANewOrAnExistingChannel) {
    mask_entry* a = NewChannel("A");
    user_mask* am = static_cast<user_mask*>(a->mask);
    SetValue(am, 5, 6, 42);
    am->display_color = 0x123456;
    am->represents = 1;
    select_mask(doc, a, true);
    do_duplicate_mask(true, nullptr);
    ASSERT_EQ(countqueue(&doc->channels), 2);
    auto* copy = static_cast<user_mask*>(doc->channels.prev);
    EXPECT_EQ(Value(copy, 5, 6), 42u);
    EXPECT_EQ(copy->display_color, 0x123456u);
    EXPECT_EQ(copy->represents, 1);
    EXPECT_EQ(LastToken(kTokenCopyMask), (std::vector<int16_t>{kMaskEntryChannel, 1, kMaskEntryChannel, 0}));
    undo(false);
    EXPECT_EQ(countqueue(&doc->channels), 1);

    mask_entry* b = NewChannel("B");
    user_mask* bm = static_cast<user_mask*>(b->mask);
    SetValue(bm, 5, 6, 9);
    select_mask(doc, Entry("A"), true);
    do_duplicate_mask(false, b);
    EXPECT_EQ(Value(bm, 5, 6), 42u);
    EXPECT_EQ(LastToken(kTokenCopyMask), (std::vector<int16_t>{kMaskEntryChannel, 1, kMaskEntryChannel, 2}));
    undo(false);
    EXPECT_EQ(Value(bm, 5, 6), 9u);
    // Nothing into itself, nothing from the selection entry.
    const int recorded = Recorded(kTokenCopyMask);
    select_mask(doc, Entry("A"), true);
    do_duplicate_mask(false, Entry("A"));
    EXPECT_EQ(Recorded(kTokenCopyMask), recorded);
    select_mask(doc, get_nth_mask(doc, 0), true);
    ASSERT_EQ(doc->current_mask->type, kMaskEntrySelection);
    do_duplicate_mask(true, nullptr);
    EXPECT_EQ(Recorded(kTokenCopyMask), recorded);
}

TEST_F(ChannelCommands, CopyToTheLayerSetsItsTransparencyFromTheChannel) {
    layer* l = make_floating_picture(doc, Rect{10, 20, 30, 60}, 0x00336699u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    l->bounds = Rect{10, 20, 30, 60};
    l->origin_h = 20, l->origin_v = 10;
    insqueue(doc->children.prev, l);
    doc->set_selected_cruiser(l);
    mask_entry* a = NewChannel("A");
    SetValue(static_cast<user_mask*>(a->mask), 12, 25, 200);  // document position of layer pixel (2, 5)
    select_mask(doc, a, true);
    do_copy_to_floater_mask();
    const uint32_t px = l->pd->GetPixel(static_cast<short>(12 - l->origin_v), static_cast<short>(25 - l->origin_h));
    EXPECT_EQ(px >> 24, 200u);
    EXPECT_EQ(px & 0xFFFFFFu, 0x336699u);
    EXPECT_EQ(Recorded(kTokenCopyMaskToFloater), 1);
}

TEST_F(ChannelCommands, RotationAndFlipsMoveTheValues) {
    mask_entry* a = NewChannel("A");
    user_mask* m = static_cast<user_mask*>(a->mask);
    FillGrid(m, 3, 4);
    Rect r{0, 0, 3, 4};
    ASSERT_TRUE(rotate_user_mask(m, 0.0, r, 0));
    EXPECT_EQ(Value(m, 2, 3), 23u);  // copied, one row and column of fill added
    EXPECT_EQ(Value(m, 3, 4), 0u);
    // 4 rows by 5 columns, recentred with halves of each: the rectangle may be a column short.
    EXPECT_EQ(R(r), (std::array<int, 4>{-1, 0, 3, 4}));

    FillGrid(m, 3, 4);
    r = Rect{0, 0, 3, 4};
    ASSERT_TRUE(rotate_user_mask(m, std::numbers::pi, r, 0));
    EXPECT_EQ(Value(m, 0, 0), 23u);  // upside down and back to front
    EXPECT_EQ(Value(m, 2, 3), 0u);

    FillGrid(m, 3, 4);
    r = Rect{0, 0, 3, 4};
    ASSERT_TRUE(rotate_user_mask(m, std::numbers::pi / 2, r, 0));
    EXPECT_EQ(R(r), (std::array<int, 4>{-1, 0, 3, 4}));  // 5 rows by 4 columns about (1, 2)
    unsigned far = 0;
    for (int x = 0; x < 4; ++x) far = std::max(far, Value(m, 4, x));
    EXPECT_GT(far, 0u);  // the fifth row holds values: the rectangle turned on its side

    FillGrid(m, 3, 4);
    ASSERT_TRUE(flip_user_mask_horizontal(m, doc->height, doc->width));
    EXPECT_EQ(Value(m, 2, doc->width - 1), 20u);
    ASSERT_TRUE(flip_user_mask_vertical(m, doc->height, doc->width));
    EXPECT_EQ(Value(m, doc->height - 3, doc->width - 1), 20u);
}

}  // namespace channel_commands_test
