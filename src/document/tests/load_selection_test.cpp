#include <gtest/gtest.h>

#include <cstring>

#include "document/load_selection.h"
#include "document/undo_entry.h"
#include "selection_fixture.h"

namespace {

// One pixel through every tile procedure, against the values worked out by hand.
TEST(MaskTileProcs, ValuesAsATable) {
    struct Case {
        bool load;
        int op;
        bool view_masked;
        unsigned selection, channel, expected;  // the new selection byte (load) or channel value (save)
    } cases[] = {
        {true, kMaskReplace, false, 40, 0, 255},
        {true, kMaskReplace, false, 40, 128, 127},
        {true, kMaskReplace, false, 40, 255, 0},
        {true, kMaskReplace, true, 40, 77, 77},
        {true, kMaskAdd, false, 100, 200, 0},
        {true, kMaskAdd, true, 100, 200, 45},
        {true, kMaskSubtract, false, 100, 200, 255},
        {true, kMaskSubtract, false, 10, 20, 30},
        {true, kMaskSubtract, true, 10, 250, 15},
        // Selected amounts 255 and 128 give 128; 128 and 128 give 64.
        {true, kMaskIntersect, false, 0, 128, 127},
        {true, kMaskIntersect, false, 127, 128, 191},
        {true, kMaskIntersect, true, 127, 127, 191},
        {false, kMaskReplace, false, 100, 9, 155},
        {false, kMaskReplace, true, 100, 9, 100},
        {false, kMaskAdd, false, 100, 100, 155},
        {false, kMaskAdd, false, 100, 200, 200},
        {false, kMaskAdd, true, 100, 100, 0},
        {false, kMaskSubtract, false, 100, 200, 45},
        {false, kMaskSubtract, true, 100, 200, 255},
        {false, kMaskIntersect, false, 127, 128, 64},
        {false, kMaskIntersect, true, 127, 127, 191},
    };
    for (const Case& c : cases) {
        unsigned pixel = (c.selection << 24) | 0x00ABCDEFu;
        unsigned char channel = static_cast<unsigned char>(c.channel);
        const Rect one{0, 0, 1, 1};
        if (c.load) {
            ASSERT_TRUE(set_load_proc(c.op));
            gLoadProc(&channel, &pixel, one, c.view_masked);
            EXPECT_EQ(pixel >> 24, c.expected) << "load op " << c.op << " vm " << c.view_masked << " S " << c.selection;
            EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00ABCDEFu);
        } else {
            ASSERT_TRUE(set_save_proc(c.op));
            gSaveProc(&pixel, &channel, one, c.view_masked);
            EXPECT_EQ(channel, c.expected) << "save op " << c.op << " vm " << c.view_masked << " S " << c.selection;
        }
    }
    EXPECT_FALSE(set_load_proc(4));
    EXPECT_FALSE(set_save_proc(-1));
}

class LoadSelectionTest : public SelectionTest {};

TEST_F(LoadSelectionTest, ChannelLoadCombinesEveryTileAndRecordsItsIndex) {
    Close();
    Open(500, 1000);  // tiles in two channel-tile columns
    mask_entry* first = NewChannel();
    mask_entry* e = NewChannel();
    ASSERT_NE(e, nullptr);
    auto* m = static_cast<user_mask*>(e->mask);
    const int points[][2] = {{0, 0}, {250, 500}, {499, 999}, {10, 960}};
    for (auto& p : points) SetValue(m, p[0], p[1], 255);
    SetSel(5, 5, 0);  // cleared by replace
    load_mask_to_selection(doc, e, kMaskReplace);
    for (auto& p : points) EXPECT_EQ(Sel(p[0], p[1]), 0u) << p[0] << "," << p[1];
    EXPECT_EQ(Sel(5, 5), 255u);
    EXPECT_EQ(Sel(499, 998), 255u);
    EXPECT_TRUE(is_selection(doc));
    EXPECT_TRUE(mask_selection(doc));
    EXPECT_EQ(get_pencil_value(), 2);
    EXPECT_EQ(selection_bounds(doc).top, 0);
    EXPECT_EQ(selection_bounds(doc).right, 1000);
    EXPECT_EQ(doc->current_mask, get_nth_mask(doc, 0));
    ASSERT_FALSE(g_selection_log.tokens.empty());
    EXPECT_EQ(g_selection_log.tokens.back().first, kTokenLoadSelection);
    EXPECT_EQ(g_selection_log.tokens.back().second, (std::vector<int16_t>{kMaskEntryChannel, 2, kMaskReplace}));
    (void)first;
}

TEST_F(LoadSelectionTest, UndoGivesBackTheSelectionExactly) {
    mask_entry* e = NewChannel();
    auto* m = static_cast<user_mask*>(e->mask);
    for (int x = 0; x < 400; x += 7) SetValue(m, x % 300, x, static_cast<unsigned>(x % 256));
    for (int x = 0; x < 400; x += 3) SetSel(x % 300, x, static_cast<unsigned>((x * 13) % 256));
    const auto before = Read(doc->pd.get(), 400, 300);
    load_mask_to_selection(doc, e, kMaskAdd);
    EXPECT_NE(Read(doc->pd.get(), 400, 300), before);
    undo(false);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
}

TEST_F(LoadSelectionTest, SavingIntoANewChannelAndLoadingBackGivesEveryByte) {
    Close();
    Open(3000, 3000);
    std::vector<unsigned> row(3000);
    for (int y = 0; y < 3000; ++y) {
        for (int x = 0; x < 3000; ++x) row[x] = (static_cast<unsigned>((x * 7 + y * 3) & 255) << 24) | 0x123456u;
        doc->pd->pb_put(static_cast<short>(y), 0, 3000, row.data());
    }
    save_mask_from_selection(doc, nullptr, kMaskReplace, "");
    ASSERT_EQ(g_selection_log.tokens.back().first, kTokenSaveSelection);
    EXPECT_EQ(g_selection_log.tokens.back().second, (std::vector<int16_t>{kMaskEntryChannel, 0, kMaskReplace, 0}));
    mask_entry* e = get_nth_mask(doc, 1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type, kMaskEntryChannel);
    clear_friskets(doc, nullptr);
    EXPECT_EQ(Sel(1, 1), 255u);
    load_mask_to_selection(doc, e, kMaskReplace);
    for (int y = 0; y < 3000; y += 1) {
        doc->pd->pb_get(static_cast<short>(y), 0, 3000, row.data());
        for (int x = 0; x < 3000; ++x)
            if (row[x] != ((static_cast<unsigned>((x * 7 + y * 3) & 255) << 24) | 0x123456u)) FAIL() << y << "," << x;
    }
}

TEST_F(LoadSelectionTest, SaveIntoAChannelIsUndoneAndNamesAreRecorded) {
    mask_entry* e = NewChannel("Keep");
    auto* m = static_cast<user_mask*>(e->mask);
    SetValue(m, 3, 3, 100);
    SetSel(3, 3, 100);
    save_mask_from_selection(doc, e, kMaskAdd, "Keep");
    EXPECT_EQ(Value(m, 3, 3), 155u);
    EXPECT_EQ(g_selection_log.tokens.back().second, (std::vector<int16_t>{kMaskEntryChannel, 1, kMaskAdd, 1}));
    ASSERT_FALSE(g_selection_log.raw.empty());
    EXPECT_EQ(g_selection_log.raw.back(), std::string("\x04Keep\0", 6));
    undo(false);
    EXPECT_EQ(Value(m, 3, 3), 100u);
    // A new channel goes again with the undo of its save.
    const int channels = countqueue(&doc->channels);
    save_mask_from_selection(doc, nullptr, kMaskReplace, "New");
    EXPECT_EQ(countqueue(&doc->channels), channels + 1);
    EXPECT_EQ(static_cast<user_mask*>(doc->channels.prev)->name, "New");
    undo(false);
    EXPECT_EQ(countqueue(&doc->channels), channels);
}

TEST_F(LoadSelectionTest, LayerMaskReplacesWhateverTheOperation) {
    layer* l = make_floating_picture(doc, Rect{0, 0, 300, 400}, 0x00000000u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    doc->set_selected_cruiser(l);
    auto* lm = new layer_mask();
    lm->bounds = Rect{0, 0, 300, 400};
    picture_database::new_database(lm->db, l, 100, 300, 0xFFFFFFFFu, tile_data_pixels, false, 0, 0);
    l->layer_mask = lm;
    unsigned v = 40;
    lm->db->pb_put_mask(7, 9, 1, &v, 0, false);
    SetSel(100, 100, 0);
    std::string none;
    mask_entry* e = new_mask(doc, l, kMaskEntryLayerMask, none, nullptr);
    load_mask_to_selection(doc, e, kMaskAdd);
    EXPECT_EQ(Sel(7, 9), 40u);
    EXPECT_EQ(Sel(100, 100), 255u);  // fully shown mask: not selected
    g_selection_log.tokens.clear();
    // A temporary entry outside the list loads but records nothing.
    mask_entry temp;
    temp.type = kMaskEntryLayerMask;
    temp.owner = l;
    temp.mask = lm;
    load_mask_to_selection(doc, &temp, kMaskReplace);
    for (auto& t : g_selection_log.tokens) EXPECT_NE(t.first, kTokenLoadSelection);
    temp.next = temp.prev = nullptr;
}

// Loading a channel of the current layer rewrites the layer's transparency, not the selection;
// Undo gives back every pixel of the layer.
TEST_F(LoadSelectionTest, LayerChannelLoadChangesTheLayerAndIsUndone) {
    layer* l = make_floating_picture(doc, Rect{0, 0, 300, 400}, 0x00102030u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    doc->set_selected_cruiser(l);
    ASSERT_EQ(doc->floating_picture(), l);
    l->bounds = Rect{0, 0, l->height, l->width};
    const int w = l->width, h = l->height;
    user_mask* m = new_user_mask(doc, l, "Layer channel");
    ASSERT_NE(m, nullptr);
    std::string name = m->name;
    mask_entry* e = new_mask(doc, l, kMaskEntryLayerChannel, name, m);
    ASSERT_NE(e, nullptr);
    for (int x = 0; x < w; x += 5) SetValue(m, x % h, x, static_cast<unsigned>((x * 7) % 256));
    const auto selection = Read(doc->pd.get(), 400, 300);
    const auto before = Read(l->pd.get(), w, h);
    load_mask_to_selection(doc, e, kMaskReplace);
    EXPECT_NE(Read(l->pd.get(), w, h), before);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), selection);
    undo(false);
    EXPECT_EQ(Read(l->pd.get(), w, h), before);
}

TEST_F(LoadSelectionTest, LayerTransparencyLoadsAtItsPlaceAndOutsideDoesNothing) {
    layer* l = make_floating_picture(doc, Rect{10, 20, 30, 60}, 0x00000000u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    l->bounds = Rect{10, 20, 30, 60};
    l->origin_h = 20;
    l->origin_v = 10;
    unsigned clear = 0xFF000000u;
    l->pd->pb_put(static_cast<short>(15 - l->origin_v), static_cast<short>(25 - l->origin_h), 1, &clear);
    select_layer_transparency(doc, l, kMaskReplace);
    EXPECT_EQ(Sel(12, 22), 0u);     // opaque: selected
    EXPECT_EQ(Sel(15, 25), 255u);   // transparent
    EXPECT_EQ(Sel(5, 5), 255u);     // outside the layer
    EXPECT_EQ(g_selection_log.tokens.back(), (std::pair<int, std::vector<int16_t>>{kTokenLoadSelectionFromLayer, {kMaskReplace}}));
    const size_t tokens = g_selection_log.tokens.size();
    const auto before = Read(doc->pd.get(), 400, 300);
    base_undo_stack_entry* newest = doc->get_latest_undo();
    l->bounds = Rect{400, 500, 410, 510};
    load_layer_to_selection(doc, l, kMaskAdd);
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
    EXPECT_EQ(doc->get_latest_undo(), newest);
    EXPECT_EQ(g_selection_log.tokens.size(), tokens);
}

}  // namespace
