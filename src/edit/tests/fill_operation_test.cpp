// Edit > Fill on real documents: layers with and without preserved transparency, the document
// picture under a soft selection, channels, a layer hanging over the document's edge, the
// classic worker and the fill tokens in text, bytes and playback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/fill_operation.h"
#include "edit/fill_region.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace {

std::vector<int> gFillOpAlerts;
uint32_t gFillOpColour = 0x00204080u;
bool gFillOpPreserve = false;

class FillOperation : public ::testing::Test {
protected:
    static long long fixed_memory() { return 512; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-fillop-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&FillOperation::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        gFillOpAlerts.clear();
        gFillOpColour = 0x00204080u;
        gFillOpPreserve = false;
        DocumentHost d;
        d.stop_alert = [](short id) { gFillOpAlerts.push_back(id); };
        SetDocumentHost(d);
        FillOperationHost o;
        o.current_colour = [] { return gFillOpColour; };
        SetFillOperationHost(o);
        FillHost f;
        f.preserve_transparency = [] { return gFillOpPreserve; };
        SetFillHost(f);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        InstallFillScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        reset_bucket_options();
        FillWith::gValue = 0;
        fill_opacity = 1.0;
    }
    void TearDown() override {
        kill_all_sessions();
        pb_picture = nullptr;
        pb_buffer = nullptr;
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetFillHost(FillHost{});
        SetFillOperationHost(FillOperationHost{});
        SetDocumentHost(DocumentHost{});
        SetScriptingHost(ScriptingHost{});
        reset_bucket_options();
        fill_opacity = 1.0;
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
    layer* AddLayer(int16_t h, int16_t w, uint32_t fill, int16_t at_h = 0, int16_t at_v = 0) {
        layer* l = make_picture_scrap(h, w, fill, false);
        EXPECT_NE(l, nullptr);
        l->origin_h = at_h;
        l->origin_v = at_v;
        l->bounds = Rect{at_v, at_h, static_cast<int16_t>(at_v + h), static_cast<int16_t>(at_h + w)};
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        return l;
    }
    static uint32_t At(picture* p, int y, int x) { return p->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    static void Set(picture* p, int y, int x, uint32_t v) { p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }
    // The run of a played "edit_fill" step.
    bool Effect(int16_t source, float amount, uint32_t colour) {
        FillEffectArguments a;
        a.fill_source = source;
        a.amount = amount;
        a.fill_colour = colour;
        return EffectsManager::scriptEffect("Fill", a, kTokenEditFill);
    }
    static bool PlayFill(const std::vector<unsigned char>& bytes) {
        TKVStringUTF8 name("fill");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }

    std::string folder;
    canvas* doc = nullptr;
};

TEST_F(FillOperation, LayerFillWithAndWithoutPreservedTransparency) {
    struct Case {
        bool preserve;
        uint32_t before, after;
    } cases[] = {
        {false, 0xFF123456u, 0x00C01020u},  // transparent becomes opaque fill colour
        {false, 0x40123456u, 0x00C01020u},
        {true, 0xFF123456u, 0xFFC01020u},  // only the colour changes
        {true, 0x40123456u, 0x40C01020u},
    };
    for (const Case& c : cases) {
        Open(4, 5);
        layer* l = AddLayer(4, 5, c.before);
        gFillOpPreserve = c.preserve;
        ASSERT_TRUE(Effect(0, 1.0f, 0xAAC01020u));  // the colour's top byte is not used
        EXPECT_EQ(At(l, 0, 0), c.after) << c.preserve;
        EXPECT_EQ(At(l, 3, 4), c.after) << c.preserve;
        EXPECT_EQ(At(doc, 0, 0), kPaper);  // the document is not touched
        EXPECT_TRUE(doc->changed);
        // One undo entry takes the layer back.
        ASSERT_EQ(countqueue(&doc->undo_queue), 1);
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        doc = nullptr;
    }
}

TEST_F(FillOperation, DocumentFillKeepsSelectionBytesAndBlendsSoftEdges) {
    Open(2, 4);
    // A shaped selection: fully in, half in, out, and in.
    const uint32_t sel[4] = {0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu, 0x00FFFFFFu};
    for (int x = 0; x < 4; ++x) Set(doc, 0, x, sel[x]), Set(doc, 1, x, sel[x]);
    mask_selection(doc) = 1;
    selection_active(doc) = 1;
    selection_bounds(doc) = Rect{0, 0, 2, 4};
    ASSERT_TRUE(Effect(0, 1.0f, 0x00000000u));
    EXPECT_EQ(At(doc, 0, 0), 0x00000000u);
    EXPECT_EQ(At(doc, 0, 2), 0xFFFFFFFFu);
    // Selection byte 128: the fill weighs 32,639 of 65,536, so white goes to about 128.
    const uint32_t half = At(doc, 0, 1);
    EXPECT_EQ(half >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 1);
    // At half the amount the fully selected pixels go half way, the bytes still unchanged.
    ASSERT_TRUE(Effect(0, 0.5f, 0x00FFFFFFu));
    EXPECT_EQ(At(doc, 1, 3) >> 24, 0u);
    EXPECT_NEAR(static_cast<int>(At(doc, 1, 3) & 0xFF), 128, 1);
    EXPECT_EQ(At(doc, 1, 2), 0xFFFFFFFFu);
}

TEST_F(FillOperation, ShapedRowRuleMatchesTheRegionFill) {
    // fillStandartActions on a layer row gives what the shaped-selection fill gives the layer.
    Open(1, 4);
    layer* l = AddLayer(1, 4, 0x40102030u);
    const uint32_t sel[4] = {0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu, 0x20FFFFFFu};
    for (int x = 0; x < 4; ++x) Set(doc, 0, x, sel[x]);
    FillEffectArguments a;
    a.init(l);
    uint32_t row[4] = {0x40102030u, 0x40102030u, 0x40102030u, 0x40102030u};
    const uint32_t src[4] = {0x00E0C0A0u, 0x00E0C0A0u, 0x00E0C0A0u, 0x00E0C0A0u};
    const uint16_t o = static_cast<uint16_t>(fill_opacity_word(0.75));
    fillStandartActions(row, sel, 4, o, a, src);
    pb_buffer = doc;
    fill_pix = 0x00E0C0A0u;
    ASSERT_TRUE(fillfrisket(l, Rect{0, 0, 1, 4}, false, 0.75, false, 0));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(row[x], At(l, 0, x)) << x;
    EXPECT_EQ(row[2], 0x40102030u);  // outside the selection
    EXPECT_EQ(fill_opacity_word(1.0), 65535);
    EXPECT_EQ(fill_opacity_word(0.5), 32768);
}

TEST_F(FillOperation, ChannelAndOverhangingLayerTargets) {
    Open(4, 4);
    user_mask* m = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(m, nullptr);
    std::string n = m->name;
    doc->current_mask = new_mask(doc, doc, kMaskEntryChannel, n, m);
    const uint32_t zero = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) put_mask_span(m, static_cast<short>(y), static_cast<short>(x), 1, const_cast<uint32_t*>(&zero), 0);
    // White at half the amount moves every value half way to 255.
    ASSERT_TRUE(Effect(0, 0.5f, 0x00FFFFFFu));
    EXPECT_NEAR(static_cast<int>(m->db->GetMaskPixel(2, 2) >> 24), 128, 1);
    EXPECT_EQ(At(doc, 2, 2), kPaper);
    doc->current_mask = nullptr;

    // A layer reaching two columns past the right edge is filled only over the document.
    layer* l = AddLayer(2, 4, 0xFF000000u, 2, 1);
    ASSERT_TRUE(Effect(0, 1.0f, 0x00FF0000u));
    EXPECT_EQ(At(l, 0, 0), 0x00FF0000u);
    EXPECT_EQ(At(l, 1, 1), 0x00FF0000u);
    EXPECT_EQ(At(l, 0, 2), 0xFF000000u);
    EXPECT_EQ(At(l, 1, 3), 0xFF000000u);
}

TEST_F(FillOperation, ClassicWorkerAndLegacyTokensKeepTheirState) {
    Open(3, 3);
    layer* l = AddLayer(3, 3, 0xFF000000u);
    FillWith::external_set_fill_with(1);
    clone_source = nullptr;
    // A given source serves this fill only: the paint bucket keeps its choice (the clone source).
    fill_opacity = 1.0;
    do_fill(0, false, true);
    EXPECT_EQ(FillWith::gValue, 1);
    EXPECT_EQ(At(l, 1, 1), gFillOpColour);
    ASSERT_EQ(countqueue(&doc->undo_queue), 1);

    // A played "opac_fill_3" changes the fill source and leaves its opacity for later fills.
    const auto bytes = edit_test::Import("opac_fill_3 with 0 opacity 0.25\n");
    ASSERT_EQ(bytes.size(), size_t(22));
    gFillOpColour = 0x00FFFFFFu;
    ASSERT_TRUE(PlayFill(bytes));
    EXPECT_EQ(FillWith::gValue, 0);
    EXPECT_DOUBLE_EQ(fill_opacity, 0.25);
    // A played "fill_3" fills at full opacity again.
    ASSERT_TRUE(PlayFill(edit_test::Import("fill_3 with 0\n")));
    EXPECT_DOUBLE_EQ(fill_opacity, 1.0);
    EXPECT_EQ(At(l, 2, 2), 0x00FFFFFFu);

    // A group as the current item stops the classic fill without a word.
    canvas::main_buffer = nullptr;
    do_fill(-1, false, true);  // no document: nothing
    EXPECT_TRUE(gFillOpAlerts.empty());
}

TEST_F(FillOperation, FillTokensInTextAndBytes) {
    const auto plain = edit_test::Import("fill\n");
    ASSERT_GE(plain.size(), size_t(10));
    EXPECT_EQ(plain[0] << 8 | plain[1], kTokenFill);
    EXPECT_EQ(plain[7], 10);
    EXPECT_EQ(plain[9], 0);
    EXPECT_EQ(edit_test::Export(edit_test::Import("fill with 30\n")), "fill with 20\n");

    const auto edit = edit_test::Import("edit_fill apreture_type 1 amount 0.5 red1 255 green1 0 blue1 0\n");
    ASSERT_GE(edit.size(), size_t(18));
    EXPECT_EQ(edit[0] << 8 | edit[1], kTokenEditFill);
    EXPECT_EQ(edit[7], 18);
    EXPECT_EQ(edit[9], 1);
    EXPECT_EQ(edit[10], 0x3F);  // 0.5f big-endian: 3F 00 00 00
    EXPECT_EQ(edit[11], 0x00);
    EXPECT_EQ((edit[15] << 16) | (edit[16] << 8) | edit[17], 0xFF0000);
    EXPECT_EQ(edit_test::Export(edit), "edit_fill apreture_type 1 amount    0.50000 red1 255 green1 0 blue1 0\n");
    EXPECT_EQ(edit_test::Export(edit_test::Import("opac_fill_3 with 2 opacity 0.25\n")), "opac_fill_3 with 2 opacity  0.25000\n");

    // A token 48 of header length 8 prints and plays as the colour source.
    std::vector<unsigned char> short48 = {0, 48, 0, 0, 0, 0, 0, 8};
    short48.insert(short48.end(), plain.begin() + 10, plain.end());
    EXPECT_EQ(edit_test::Export(short48), "fill with 0\n");

    bool parsed = true;
    edit_test::Import("edit_fill apreture_type 1 amount 0.5 red1 255 green1 0\n", &parsed);
    EXPECT_FALSE(parsed);
    edit_test::Import("fill_3\n", &parsed);
    EXPECT_FALSE(parsed);
}

TEST_F(FillOperation, PlayedEditFillRunsTheEffectAndRecordsItAgain) {
    Open(2, 2);
    layer* l = AddLayer(2, 2, 0xFF000000u);
    session_channel* rec = start_recording_session(false);
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(PlayFill(edit_test::Import("edit_fill apreture_type 0 amount 1 red1 0 green1 255 blue1 0\n")));
    token_end(rec);
    EXPECT_EQ(At(l, 1, 1), 0x0000FF00u);
    const std::vector<unsigned char> recorded(reinterpret_cast<unsigned char*>(*rec->buffer),
                                              reinterpret_cast<unsigned char*>(*rec->buffer) + rec->capacity);
    session_term(rec);
    session_free(rec);
    const std::string text = edit_test::Export(recorded);
    EXPECT_NE(text.find("edit_fill apreture_type 0 amount    1.00000 red1 0 green1 255 blue1 0\n"), std::string::npos) << text;
    // Without a document the step does not run.
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(Effect(0, 1.0f, 0));
    canvas::main_buffer = doc;
}

TEST_F(FillOperation, CheckerboardSquaresStartOnePixelNarrow) {
    Open(1, 20);
    fill_with_checkerboard(doc, kLayerPD, 0xFFFFFFu, 0u, 10);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(At(doc, 0, x), x <= 8 || x == 19 ? 0xFFFFFFu : 0u) << x;
}

}  // namespace
