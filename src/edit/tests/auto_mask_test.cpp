// Auto Select and New From: the six sources, the selection on the document and over a layer, a
// new channel and its undo, a channel through a shaped selection, the dialog's list, token 104.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"
#include "document/channels.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/auto_mask.h"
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

template <class Fn>
std::vector<unsigned char> AutoMaskRecorded(Fn action) {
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

// The dialog's answers: OK or Cancel, the source key to pick and the invert box; what it offered.
int gAutoDialogResult = 0;
short gAutoDialogPick = -1;
bool gAutoDialogInvert = false;
std::vector<short> gAutoDialogOffered;
int gAutoProgress = 0;
int gAutoCancelAt = -1;

class AutoMask : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-automask-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&AutoMask::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        saved_layers = GetLayerHost();
        LayerHost lh = saved_layers;
        lh.wk_fraction = [](int32_t) { return ++gAutoProgress == gAutoCancelAt; };
        SetLayerHost(lh);
        gAutoProgress = 0;
        gAutoCancelAt = -1;
        gAutoDialogResult = 0;
        gAutoDialogPick = -1;
        gAutoDialogInvert = false;
        gAutoDialogOffered.clear();
        AutoMaskHost ah;
        ah.run_modal = [](const char*) {
            using namespace Vimbo::Tessary::DataBinding;
            auto* list = dynamic_cast<ListDataSource<short>*>(DataSourceRegistry::instance()->find(ByteString(kAutoSelectUsingSource), false));
            auto* invert = dynamic_cast<DataSource<bool>*>(DataSourceRegistry::instance()->find(ByteString(kAutoSelectInvertSource), false));
            EXPECT_NE(list, nullptr);
            EXPECT_NE(invert, nullptr);
            if (!list || !invert) return 0;
            for (ListIndex i = 0; i < list->count(); ++i) gAutoDialogOffered.push_back(list->getKeyAtIndex(i));
            if (gAutoDialogPick >= 0) list->setSelectedKey(gAutoDialogPick);
            invert->setValue(gAutoDialogInvert, nullptr);
            return gAutoDialogResult;
        };
        ah.current_colour = [] { return 0x00102030u; };
        SetAutoMaskHost(ah);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        InstallAutoMaskScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        gf_using = kGfLuminance;
        gf_inverted = 0;
        clone_source = nullptr;
    }
    void TearDown() override {
        kill_all_sessions();
        clone_source = nullptr;
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetAutoMaskHost(AutoMaskHost{});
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
    void Open(int16_t h, int16_t w, uint32_t fill) {
        doc = make_picture(h, w, "d", fill, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    static uint32_t At(picture* p, int y, int x) { return p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    static void Set(picture* p, int y, int x, uint32_t v) { p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }
    static unsigned Value(mask_entry* e, int y, int x) { return static_cast<user_mask*>(e->mask)->db->GetMaskPixel(int16_t(y), int16_t(x)) >> 24; }
    static bool Play(const std::string& text) {
        const auto bytes = edit_test::Import(text);
        TKVStringUTF8 name("auto");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }

    std::string folder;
    canvas* doc = nullptr;
    LayerHost saved_layers;
};

TEST(AutoMaskValues, EachSourceFromItsPixels) {
    struct Case {
        int16_t source;
        uint32_t pixel, clone, colour;
        uint8_t grain, want;
    } cases[] = {
        {kGfLuminance, 0x00FFFFFFu, 0, 0, 0, 255},
        {kGfLuminance, 0x00640000u, 0, 0, 0, 30},           // red 100: 30 x 100 / 100
        {kGfCurrentColour, 0x00102030u, 0, 0x00102030u, 0, 0},
        {kGfCurrentColour, 0x0010202Au, 0, 0x00102030u, 0, 60},
        {kGfCurrentColour, 0x00102030u, 0, 0x00102016u, 0, 255},  // a difference of 26
        {kGfCloneDifference, 0x00306090u, 0x00000000u, 0, 0, 96},
        {kGfCloneSelection, 0, 0xAB000000u, 0, 0, 0xAB},
        {kGfCloneLuminance, 0x00FFFFFFu, 0x00000000u, 0, 0, 0},
        {kGfPaperGrain, 0, 0, 0, 77, 77},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_value(c.source, c.pixel, c.clone, c.colour, c.grain), c.want) << c.source;
}

TEST_F(AutoMask, AutoSelectOnTheDocumentAndItsUndo) {
    Open(4, 5, 0x00FFFFFFu);
    auto rec = AutoMaskRecorded([] { do_generate_selection(GenerateFrom::Script); });
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(rec[0] << 8 | rec[1], kTokenGenerateMask);
    EXPECT_EQ(rec[3], 0);
    EXPECT_EQ(rec[9], kGfLuminance);
    EXPECT_EQ(rec[11], 0);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(At(doc, y, 4) >> 24, 255u);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);

    // Inverted through the dialog: every value 0, recorded as inverted.
    gAutoDialogResult = 1;
    gAutoDialogInvert = true;
    rec = AutoMaskRecorded([] { do_generate_selection(GenerateFrom::User); });
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(rec[11], 1);
    EXPECT_EQ(At(doc, 2, 2), 0x00FFFFFFu);
    EXPECT_TRUE(doc->changed);
    undo(true);
    EXPECT_EQ(At(doc, 2, 2) >> 24, 255u);

    // Cancel in the dialog, and cancel in the progress: nothing recorded, nothing left.
    gAutoDialogResult = 0;
    EXPECT_TRUE(AutoMaskRecorded([] { do_generate_selection(GenerateFrom::User); }).empty());
    const int depth = countqueue(&doc->undo_queue);
    gAutoProgress = 0;
    gAutoCancelAt = 2;
    gf_inverted = 1;
    EXPECT_TRUE(AutoMaskRecorded([] { do_generate_selection(GenerateFrom::Script); }).empty());
    EXPECT_EQ(countqueue(&doc->undo_queue), depth);
    EXPECT_EQ(At(doc, 0, 0) >> 24, 255u);
    EXPECT_EQ(aborted, 0);
}

TEST_F(AutoMask, AutoSelectOverALayerKeepsTheLargerTopByte) {
    Open(4, 6, 0x00000000u);  // black: luminance 0
    layer* l = make_picture_scrap(2, 3, 0x80FFFFFFu, false);
    ASSERT_NE(l, nullptr);
    l->kind = kItemRaster;
    l->bounds = Rect{1, 2, 3, 5};
    l->origin_h = 2;
    l->origin_v = 1;
    Set(l, 0, 0, 0x10000000u);  // a black, nearly clear pixel
    insert_new_layer(doc, l, true);
    doc->set_selected_cruiser(l);
    l->selected = 1;
    gf_using = kGfCurrentColour;  // against 0x102030
    do_generate_selection(GenerateFrom::Script);
    EXPECT_EQ(At(doc, 1, 3) >> 24, 255u);  // white against the colour: far, 255
    EXPECT_EQ(At(doc, 1, 2) >> 24, 255u);  // black: distance 96 x 10, clamped
    gf_using = kGfLuminance;
    gf_inverted = 1;
    do_generate_selection(GenerateFrom::Script);
    EXPECT_EQ(At(doc, 1, 2) >> 24, 255u);  // inverted black: 255
    EXPECT_EQ(At(doc, 2, 3) >> 24, 0x80u);  // inverted white is 0: the layer's 0x80 wins
    doc->set_selected_cruiser(nullptr);
}

TEST_F(AutoMask, NewFromMakesAChannelThatOneUndoRemoves) {
    Open(3, 4, 0x00FFFFFFu);
    Set(doc, 1, 1, 0x00000000u);
    const int16_t before = num_masks(doc);
    const auto rec = AutoMaskRecorded([] { do_generate_mask(GenerateFrom::Script); });
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(rec[3], 1);
    EXPECT_EQ(num_masks(doc), before + 1);
    mask_entry* e = doc->current_mask;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, kMaskEntryChannel);
    EXPECT_TRUE(mask_is_visible(e));
    EXPECT_EQ(Value(e, 0, 0), 255u);
    EXPECT_EQ(Value(e, 1, 1), 0u);
    undo(true);
    EXPECT_EQ(num_masks(doc), before);
}

TEST_F(AutoMask, NewFromIntoACurrentChannelThroughAShapedSelection) {
    Open(4, 4, 0x00FFFFFFu);
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    std::string name = m->name;
    mask_entry* e = new_mask(doc, doc, kMaskEntryChannel, name, m);
    doc->current_mask = e;
    std::vector<unsigned> row(4, 7u << 24);
    for (int y = 0; y < 4; ++y) put_mask_span(m, int16_t(y), 0, 4, row.data(), 3);
    // Selected: the two middle columns of rows 1 and 2 (not a marquee).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Set(doc, y, x, (y >= 1 && y <= 2 && x >= 1 && x <= 2) ? 0x00FFFFFFu : 0xFFFFFFFFu);
    selection_bounds(doc) = Rect{1, 1, 3, 3};
    selection_active(doc) = 1;
    mask_selection(doc) = 1;
    const int16_t masks = num_masks(doc);
    do_generate_mask(GenerateFrom::Script);
    EXPECT_EQ(num_masks(doc), masks);
    EXPECT_EQ(gf_use_mask, 1);
    EXPECT_EQ(Value(e, 1, 1), 255u);
    EXPECT_EQ(Value(e, 2, 2), 255u);
    EXPECT_EQ(Value(e, 1, 0), 7u);  // outside the selection (and the effect rectangle)
    undo(true);
    EXPECT_EQ(Value(e, 1, 1), 7u);
    doc->current_mask = nullptr;
}

TEST_F(AutoMask, TheDialogOffersWhatTheCloneSourceCanServe) {
    Open(2, 2, 0x00FFFFFFu);
    gAutoDialogResult = 1;
    gf_using = kGfCloneLuminance;
    do_generate_selection(GenerateFrom::User);  // no clone source: 5 falls back to 4
    EXPECT_EQ(gAutoDialogOffered, (std::vector<short>{0, 3, 5}));
    EXPECT_EQ(gf_using, kGfLuminance);

    picture* source = make_picture(2, 2, "c", 0x00000000u, false, false);
    ASSERT_NE(source, nullptr);
    clone_source = source;
    gAutoDialogOffered.clear();
    gf_using = kGfCloneSelection;  // the source has no selection: 3 is not offered, 4 is taken
    gAutoDialogPick = 1;
    do_generate_selection(GenerateFrom::User);
    EXPECT_EQ(gAutoDialogOffered, (std::vector<short>{0, 1, 3, 4, 5}));
    EXPECT_EQ(gf_using, kGfCloneDifference);
    clone_source = nullptr;
    dispose_picture(source);

    // A played source the clone state cannot serve is read as luminance.
    EXPECT_TRUE(Play("generate_selection 2\n"));
    EXPECT_EQ(gf_using, kGfLuminance);
}

TEST(AutoMaskTokens, TextForms) {
    ASSERT_TRUE(initialize_scripts());
    InstallAutoMaskScriptHandlers();
    ASSERT_TRUE(initialize_scripts());
    const auto bytes = edit_test::Import("generate_selection 9 inverted\n");
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], kTokenGenerateMask);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[9], 6);
    EXPECT_EQ(bytes[11], 1);
    EXPECT_EQ(edit_test::Export(bytes), "generate_selection 6 inverted\n");
    const std::string both = "generate_mask 1\ngenerate_mask 3 inverted\ngenerate_selection 4\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(both)), both);
    bool parsed = true;
    edit_test::Import("generate_mask 2 upside\n", &parsed);
    EXPECT_FALSE(parsed);
    edit_test::Import("generate_mask\n", &parsed);
    EXPECT_FALSE(parsed);
    kill_all_sessions();
}

}  // namespace
