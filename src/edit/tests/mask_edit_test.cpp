// Invert, Clear and Feather of the selection, a layer's transparency and channels, the Feather
// dialog's model and the three tokens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "document/channels.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/mask_edit.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace {

// The bytes an action records (after the recording's own opening tokens).
template <class Fn>
std::vector<unsigned char> MaskEditRecorded(Fn action) {
    session_channel* rec = start_recording_session(false);
    EXPECT_NE(rec, nullptr);
    const int start = get_session_offset(rec);
    action();
    const int end = get_session_offset(rec);
    const auto* bytes = reinterpret_cast<const unsigned char*>(*rec->buffer);
    std::vector<unsigned char> out(bytes + start, bytes + end);
    token_end(rec);
    session_term(rec);
    session_free(rec);
    return out;
}

int MaskEditTokenAt(const std::vector<unsigned char>& b, size_t at = 0) { return b.size() >= at + 8 ? b[at] << 8 | b[at + 1] : -1; }

std::vector<double> gFeatherAnswers;  // what the user types, one per showing of the dialog
std::vector<std::string> gFeatherMessages;
int gMaskEditProgress = 0;
int gMaskEditCancelAt = -1;

class MaskEdit : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-maskedit-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&MaskEdit::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        saved_layers = GetLayerHost();
        LayerHost lh = saved_layers;
        lh.wk_fraction = [](int32_t) { return ++gMaskEditProgress == gMaskEditCancelAt; };
        SetLayerHost(lh);
        gMaskEditProgress = 0;
        gMaskEditCancelAt = -1;
        gFeatherAnswers.clear();
        gFeatherMessages.clear();
        MaskEditHost mh;
        mh.run_modal = [](const char* layout) {
            using namespace Vimbo::Tessary::DataBinding;
            EXPECT_STREQ(layout, kFeatherLayout);
            if (gFeatherAnswers.empty()) return 0;
            auto* s = dynamic_cast<DataSource<float>*>(DataSourceRegistry::instance()->find(ByteString(kFeatherEntrySource), false));
            EXPECT_NE(s, nullptr);
            if (s) s->setValue(static_cast<float>(gFeatherAnswers.front()), nullptr);
            gFeatherAnswers.erase(gFeatherAnswers.begin());
            return 1;
        };
        mh.message = [](const char* category, const char* key) { gFeatherMessages.push_back(std::string(category) + "/" + key); };
        SetMaskEditHost(mh);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        InstallMaskEditScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        feather_amount = kDefaultFeatherAmount;
    }
    void TearDown() override {
        kill_all_sessions();
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetMaskEditHost(MaskEditHost{});
        SetLayerHost(saved_layers);
        SetScriptingHost(ScriptingHost{});
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }
    void Open(int16_t h, int16_t w) {
        doc = make_picture(h, w, "d", kPaper, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    static uint32_t At(picture* p, int y, int x) { return p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    static void Set(picture* p, int y, int x, uint32_t v) { p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }
    static unsigned Sel(canvas* d, int y, int x) { return At(d, y, x) >> 24; }
    // A traced (shaped) selection: `inside` selected fully, one pixel half.
    void ShapedSelection(Rect inside, int half_y, int half_x) {
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) {
                const bool in = y >= inside.top && y < inside.bottom && x >= inside.left && x < inside.right;
                Set(doc, y, x, (At(doc, y, x) & 0x00FFFFFFu) | (in ? 0u : 0xFF000000u));
            }
        Set(doc, half_y, half_x, (At(doc, half_y, half_x) & 0x00FFFFFFu) | 0x80000000u);
        selection_bounds(doc) = Rect{std::min<int16_t>(inside.top, int16_t(half_y)), std::min<int16_t>(inside.left, int16_t(half_x)),
                                     std::max<int16_t>(inside.bottom, int16_t(half_y + 1)), std::max<int16_t>(inside.right, int16_t(half_x + 1))};
        selection_active(doc) = 1;
        mask_selection(doc) = 1;
    }
    mask_entry* Channel(uint8_t value) {
        user_mask* m = new_user_mask(doc, doc, "Alpha");
        EXPECT_NE(m, nullptr);
        std::string n = m->name;
        mask_entry* e = new_mask(doc, doc, kMaskEntryChannel, n, m);
        std::vector<unsigned> row(static_cast<size_t>(doc->width), unsigned(value) << 24);
        for (int y = 0; y < doc->height; ++y) put_mask_span(m, int16_t(y), 0, doc->width, row.data(), 3);
        return e;
    }
    static unsigned Value(mask_entry* e, int y, int x) { return static_cast<user_mask*>(e->mask)->db->GetMaskPixel(int16_t(y), int16_t(x)) >> 24; }
    layer* Layer(uint32_t fill) {
        layer* l = make_picture_scrap(doc->height, doc->width, fill, false);
        EXPECT_NE(l, nullptr);
        l->kind = kItemRaster;
        l->bounds = Rect{0, 0, doc->height, doc->width};
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        l->selected = 1;
        return l;
    }
    static bool Play(const std::string& text) {
        const auto bytes = edit_test::Import(text);
        TKVStringUTF8 name("mask");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }

    std::string folder;
    canvas* doc = nullptr;
    LayerHost saved_layers;
};

TEST_F(MaskEdit, InvertTheSelectionTurnsEveryValueOver) {
    Open(3, 4);
    const unsigned values[] = {0, 17, 128, 255};
    for (int x = 0; x < 4; ++x) Set(doc, 1, x, (values[x] << 24) | 0x123456u);
    // New documents start with their selection entry current.
    ASSERT_EQ(doc->current_mask, get_nth_mask(doc, 0));
    const auto rec = MaskEditRecorded([] { invert_the_mask(); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenInvertMask);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Sel(doc, 1, x), 255 - values[x]) << x;
        EXPECT_EQ(At(doc, 1, x) & 0xFFFFFFu, 0x123456u);
    }
    EXPECT_EQ(Sel(doc, 0, 0), 0u);  // the paper was not selected
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    EXPECT_TRUE(doc->changed);
    undo(true);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Sel(doc, 1, x), values[x]) << x;
    doc->current_mask = nullptr;
}

TEST_F(MaskEdit, InvertOfAChannelFollowsTheSelection) {
    Open(6, 6);
    mask_entry* e = Channel(40);
    doc->current_mask = e;
    ShapedSelection(Rect{1, 1, 3, 3}, 4, 4);
    const auto rec = MaskEditRecorded([&] { invert_this_mask(e); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenInvertMask);
    EXPECT_EQ(Value(e, 1, 1), 215u);  // selected: inverted
    EXPECT_EQ(Value(e, 2, 2), 215u);
    EXPECT_EQ(Value(e, 0, 0), 40u);   // outside: kept
    EXPECT_EQ(Value(e, 3, 3), 40u);
    const unsigned half = Value(e, 4, 4);  // half selected: half way
    EXPECT_GT(half, 110u);
    EXPECT_LT(half, 145u);
    undo(true);
    EXPECT_EQ(Value(e, 1, 1), 40u);
    doc->current_mask = nullptr;
}

TEST_F(MaskEdit, InvertOfALayersTransparencyAndItsCancel) {
    Open(4, 5);
    layer* l = Layer(0x40102030u);
    mask_entry t;
    t.type = kMaskEntryTransparency;
    doc->current_mask = &t;
    const auto rec = MaskEditRecorded([&] { invert_this_mask(&t); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenInvertMask);
    EXPECT_EQ(At(l, 2, 3), 0xBF102030u);
    EXPECT_EQ(Sel(doc, 2, 3), 0xFFu);  // the document's selection bytes are untouched
    EXPECT_EQ(selection_bounds(l).bottom, 4);
    EXPECT_EQ(mask_selection(l), 1);

    // A cancel in the second row: the entry is undone, nothing recorded.
    const int depth = countqueue(&doc->undo_queue);
    gMaskEditProgress = 0;
    gMaskEditCancelAt = 2;
    doc->changed = false;
    EXPECT_TRUE(MaskEditRecorded([&] { invert_this_mask(&t); }).empty());
    EXPECT_EQ(At(l, 0, 0), 0xBF102030u);
    EXPECT_EQ(At(l, 3, 4), 0xBF102030u);
    EXPECT_EQ(countqueue(&doc->undo_queue), depth);
    EXPECT_FALSE(doc->changed);
    EXPECT_EQ(aborted, 0);
    doc->current_mask = nullptr;
}

// A layer mask: inverted and cleared with their undo (the mask itself is saved, not the layer).
TEST_F(MaskEdit, ALayerMaskIsInvertedAndClearedWithUndo) {
    Open(4, 5);
    layer* l = Layer(0x00102030u);
    ASSERT_TRUE(new_layer_mask(l, Rect{0, 0, 4, 5}, 40));
    std::string name = "mask";
    mask_entry* e = new_mask(doc, l, kMaskEntryLayerMask, name, l->layer_mask);
    ASSERT_NE(e, nullptr);
    doc->current_mask = e;
    auto value = [&](int y, int x) { return l->layer_mask->db->GetMaskPixel(int16_t(y), int16_t(x)) >> 24; };
    EXPECT_EQ(MaskEditTokenAt(MaskEditRecorded([&] { invert_this_mask(e); })), kTokenInvertMask);
    EXPECT_EQ(value(0, 0), 215u);
    EXPECT_EQ(value(3, 4), 215u);
    EXPECT_EQ(At(l, 1, 1), 0x00102030u);
    undo(true);
    EXPECT_EQ(value(3, 4), 40u);
    EXPECT_EQ(MaskEditTokenAt(MaskEditRecorded([&] { clear_this_mask(e); })), kTokenClearMask);
    EXPECT_NE(value(2, 2), 40u);
    undo(true);
    EXPECT_EQ(value(2, 2), 40u);
    doc->current_mask = nullptr;
}

TEST_F(MaskEdit, ClearBySelectionChannelAndTransparency) {
    Open(5, 5);
    // The selection: gone, and Select None follows; token 142.
    ShapedSelection(Rect{1, 1, 3, 3}, 4, 4);
    mask_entry sel;
    sel.type = kMaskEntrySelection;
    auto rec = MaskEditRecorded([&] { clear_this_mask(&sel); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenClearMask);
    EXPECT_FALSE(is_selection(doc));
    EXPECT_EQ(Sel(doc, 1, 1), 255u);
    EXPECT_EQ(Sel(doc, 4, 4), 255u);

    // A channel: cleared over the document, undo brings it back.
    mask_entry* e = Channel(9);
    doc->current_mask = e;
    rec = MaskEditRecorded([] { clear_the_mask(); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenClearMask);
    EXPECT_EQ(Value(e, 4, 4), 255u);
    EXPECT_EQ(Value(e, 0, 0), 255u);
    undo(true);
    EXPECT_EQ(Value(e, 4, 4), 9u);

    // A raster layer's transparency becomes empty; a text layer's is left, nothing recorded.
    layer* l = Layer(0xFF445566u);
    mask_entry t;
    t.type = kMaskEntryTransparency;
    rec = MaskEditRecorded([&] { clear_this_mask(&t); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenClearMask);
    EXPECT_EQ(At(l, 2, 2), 0x00445566u);
    l->kind = kItemText;
    Set(l, 0, 0, 0xFF000000u);
    EXPECT_TRUE(MaskEditRecorded([&] { clear_this_mask(&t); }).empty());
    EXPECT_EQ(At(l, 0, 0), 0xFF000000u);
    l->kind = kItemRaster;
    doc->current_mask = nullptr;
}

TEST_F(MaskEdit, FeatherFormsAndWhatTheyRecord) {
    Open(20, 20);
    mask_entry sel;
    sel.type = kMaskEntrySelection;
    // The selection form on the selection entry: the edge softens, one token with the amount.
    ShapedSelection(Rect{6, 6, 14, 14}, 6, 6);
    feather_amount = 2 << 16;
    auto rec = MaskEditRecorded([&] { feather_this_mask(&sel, FeatherAsk::NoDialog, FeatherForm::Selection); });
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenFeatherMask);
    EXPECT_EQ(rec[3], 0);  // selection form
    EXPECT_EQ((rec[8] << 24 | rec[9] << 16 | rec[10] << 8 | rec[11]), 2 << 16);
    const unsigned edge = Sel(doc, 10, 5);
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
    EXPECT_EQ(Sel(doc, 10, 10), 0u);
    EXPECT_EQ(Sel(doc, 0, 0), 255u);

    // The mask form on the selection entry changes nothing and records nothing.
    const int depth = countqueue(&doc->undo_queue);
    EXPECT_TRUE(MaskEditRecorded([&] { feather_this_mask(&sel, FeatherAsk::NoDialog, FeatherForm::Mask); }).empty());
    EXPECT_EQ(countqueue(&doc->undo_queue), depth);

    // The selection form with a channel current: the selection and the whole channel; one token.
    mask_entry* e = Channel(255);
    std::vector<unsigned> dot(1, 0u);
    put_mask_span(static_cast<user_mask*>(e->mask), 2, 2, 1, dot.data(), 3);
    doc->current_mask = e;
    const unsigned before = Sel(doc, 10, 4);
    rec = MaskEditRecorded([] { feather_mask(FeatherAsk::NoDialog, FeatherForm::Selection); });
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(rec[3], 0);
    EXPECT_LT(Value(e, 2, 3), 255u);
    EXPECT_GT(Value(e, 2, 2), 0u);
    EXPECT_LT(Sel(doc, 10, 4), before);  // the selection was feathered again
    doc->current_mask = nullptr;
}

TEST_F(MaskEdit, TheFeatherDialogKeepsWhatWasAccepted) {
    Open(4, 4);
    int32_t amount = 196608;
    struct Case {
        std::vector<double> typed;
        bool ok;
        int32_t want;
        size_t warnings;
    } cases[] = {
        {{50.0}, true, 50 << 16, 0},
        {{50.01, 2.5}, true, 163840, 1},
        {{}, false, 163840, 0},  // cancelled: unchanged
    };
    for (const Case& c : cases) {
        gFeatherAnswers = c.typed;
        gFeatherMessages.clear();
        EXPECT_EQ(get_feather_mask(&amount), c.ok);
        EXPECT_EQ(amount, c.want);
        EXPECT_EQ(gFeatherMessages.size(), c.warnings);
    }
    EXPECT_EQ(gFeatherMessages.size(), 0u);
    // The source is gone once the dialog has closed.
    using namespace Vimbo::Tessary::DataBinding;
    EXPECT_EQ(DataSourceRegistry::instance()->find(ByteString(kFeatherEntrySource), false), nullptr);
    // Feather Mask through the dialog keeps the amount for the next time.
    mask_entry* e = Channel(200);
    doc->current_mask = e;
    gFeatherAnswers = {1.5};
    feather_mask(FeatherAsk::Dialog, FeatherForm::Mask);
    EXPECT_EQ(feather_amount, 98304);
    doc->current_mask = nullptr;
}

TEST_F(MaskEdit, TokensReadPrintAndPlay) {
    const std::string bare = "clear_the_mask\ninvert_the_mask\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(bare)), bare);
    // Extra words after the bare keywords are not looked at.
    EXPECT_EQ(edit_test::Export(edit_test::Import("clear_the_mask please\n")), "clear_the_mask\n");
    const auto bytes = edit_test::Import("feather_mask feather 2.5\n");
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], kTokenFeatherMask);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ((bytes[8] << 24 | bytes[9] << 16 | bytes[10] << 8 | bytes[11]), 163840);
    const std::string printed = edit_test::Export(bytes);
    EXPECT_EQ(printed, "feather_mask feather   2.500\n");
    EXPECT_EQ(edit_test::Import(printed), bytes);
    EXPECT_EQ(edit_test::Export(edit_test::Import("feather_selection feather 300\n")), "feather_selection feather 127.000\n");
    bool parsed = true;
    edit_test::Import("feather_mask 2.5\n", &parsed);
    EXPECT_FALSE(parsed);
    edit_test::Import("feather_mask feather 2.5 more\n", &parsed);
    EXPECT_FALSE(parsed);

    // Playback sets the amount and feathers the current channel, recording the token again.
    Open(8, 8);
    mask_entry* e = Channel(255);
    std::vector<unsigned> dot(1, 0u);
    put_mask_span(static_cast<user_mask*>(e->mask), 4, 4, 1, dot.data(), 3);
    doc->current_mask = e;
    const auto rec = MaskEditRecorded([] { EXPECT_TRUE(Play("feather_mask feather 1.0\n")); });
    EXPECT_EQ(MaskEditTokenAt(rec), kTokenFeatherMask);
    EXPECT_EQ(feather_amount, 65536);
    EXPECT_GT(Value(e, 4, 4), 0u);
    EXPECT_TRUE(MaskEditRecorded([] { EXPECT_TRUE(Play("invert_the_mask\n")); }).size() >= 8u);
    doc->current_mask = nullptr;
}

}  // namespace
