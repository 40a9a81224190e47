// Colour range selection: the weight tables, the mask bytes, Colour Select and New from Colour
// Range over a document and a layer (through script playback and through the semi-modal dialog),
// undo, and token 109's text forms.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "document/channels.h"
#include "document/display_state.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/channel_tokens.h"
#include "edit/colour_select.h"
#include "edit/frisket_tokens.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "view/doc_event.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace colour_select_test {

using edit_test::Export;
using edit_test::Import;
using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using Vimbo::Tessary::Effects::ColourSelectDialog;
using Vimbo::Tessary::Effects::SemiModalDialog;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
constexpr uint32_t kLayerClear = 0xFF000000u;

struct HostLog {
    bool window = true;
    int opened = 0, closed = 0, previews = 0;
    uint32_t current = kRed, set_colour = 0;
};
HostLog gHost;

// The channel commands' handlers share the fixture (both need a document and scripts).
const std::pair<ScriptHandlerSlot, script_proc> kChannelSlots[] = {
    {ScriptHandlerSlot::proc_new_mask, proc_new_mask},
    {ScriptHandlerSlot::proc_delete_mask, proc_delete_mask},
    {ScriptHandlerSlot::proc_copy_mask, proc_copy_mask},
    {ScriptHandlerSlot::proc_copy_mask_to_floater, proc_copy_mask_to_floater},
    {ScriptHandlerSlot::proc_translate_sel, proc_translate_sel},
};

int32_t Weight(const int32_t* table, int i) { return table[i & 4095]; }

TEST(ColourSelectTables, BandsFallAlongTheirRampsAndHueWraps) {
    SccTables t;
    ASSERT_TRUE(alloc_scc_tables(t));
    short hc, hh, sc, sh, vc, vh;
    scc_band(static_cast<int32_t>(0.2 * 65536 + 0.5), 65536, &hc, &hh);  // the default hue band
    scc_band(65536, 65536, &sc, &sh);
    scc_band(32768, 0, &vc, &vh);  // a hard edge at half the lightness scale
    EXPECT_EQ(hc + hh, 1636);
    // Pure red: hue 1365, saturation 4095, lightness 2048.
    calc_scc_tables(t, kRed, hc, hh, sc, sh, vc, vh);
    EXPECT_EQ(Weight(t.hue.get(), 1365), 65536);
    EXPECT_GT(Weight(t.hue.get(), 1365 + 1600), 0);
    EXPECT_EQ(Weight(t.hue.get(), 1365 + 1636), 0);
    EXPECT_EQ(Weight(t.hue.get(), 1365 - 1636), 0);  // wraps below zero
    EXPECT_EQ(Weight(t.hue.get(), 1365 + 400), Weight(t.hue.get(), 1365 - 400));
    EXPECT_EQ(Weight(t.sat.get(), 0), 32768);  // the largest difference at the default is one half
    EXPECT_EQ(Weight(t.val.get(), 2048 + vc), 65536);
    EXPECT_EQ(Weight(t.val.get(), 2048 + vc + 1), 0);
    EXPECT_EQ(Weight(t.val.get(), 1), 65536);  // a hard edge is inside
    EXPECT_EQ(Weight(t.val.get(), 0), 0);

    // A picked hue near the top of the circle is close to small hues.
    calc_scc_tables(t, 0x0028FF, hc, hh, sc, sh, vc, vh);  // hue 3989
    EXPECT_GT(Weight(t.hue.get(), 100), Weight(t.hue.get(), 3989 - 207) - 1);
    EXPECT_EQ(Weight(t.hue.get(), 100), Weight(t.hue.get(), 3989 - 207));
    EXPECT_EQ(feather_function(0), 65536);
    EXPECT_EQ(feather_function(65536), 0);
    EXPECT_EQ(feather_function(32768), 32768);
    dispose_scc_tables(t);
    EXPECT_FALSE(t);
}

TEST(ColourSelectTables, MaskBytesOfMatchesGreysAndInversion) {
    SccTables t;
    ASSERT_TRUE(alloc_scc_tables(t));
    short hc, hh, sc, sh, vc, vh;
    scc_band(6554, 65536, &hc, &hh);  // narrow hue band
    scc_band(65536, 65536, &sc, &sh);
    scc_band(65536, 65536, &vc, &vh);
    calc_scc_tables(t, kBlue, hc, hh, sc, sh, vc, vh);
    EXPECT_EQ(scc_mask_byte(t, kBlue, false), 0);
    EXPECT_EQ(scc_mask_byte(t, kBlue, true), 255);
    EXPECT_EQ(scc_mask_byte(t, kRed, false), 255);
    EXPECT_EQ(scc_mask_byte(t, kRed, true), 0);
    // Grey has hue 0, the hue of blue: only its saturation and lightness keep it out.
    const uint8_t grey = scc_mask_byte(t, 0x808080, false);
    EXPECT_LT(grey, 255);
    EXPECT_GT(grey, 0);
}

class ColourSelect : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-colsel-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&ColourSelect::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        gHost = HostLog{};
        ColourSelectHost host;
        host.open_window = [](const char* layout) {
            ++gHost.opened;
            return gHost.window && std::string(layout) == kColourSelectLayout;
        };
        host.close_window = [] { ++gHost.closed; };
        host.current_colour = [] { return gHost.current; };
        host.set_current_colour = [](uint32_t c) { gHost.set_colour = c; };
        host.preview_changed = [] { ++gHost.previews; };
        SetColourSelectHost(host);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        install_script_handler(ScriptHandlerSlot::proc_colour_mask_cs, proc_colour_mask_cs);
        for (auto [slot, proc] : kChannelSlots) install_script_handler(slot, proc);
        ASSERT_TRUE(initialize_scripts());
        doc = make_picture(60, 80, "d", kPaper, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
        // Left half red, right half blue.
        Fill(doc, Rect{0, 0, 60, 40}, kRed | 0xFF000000u);
        Fill(doc, Rect{0, 40, 60, 80}, kBlue | 0xFF000000u);
    }
    void TearDown() override {
        kill_all_sessions();
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        install_script_handler(ScriptHandlerSlot::proc_colour_mask_cs, nullptr);
        for (auto [slot, proc] : kChannelSlots) install_script_handler(slot, nullptr);
        SetColourSelectHost(ColourSelectHost{});
        SetScriptingHost(ScriptingHost{});
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }
    static void Fill(picture* p, Rect r, uint32_t v) {
        std::vector<unsigned> row(static_cast<size_t>(r.right - r.left), v);
        for (int y = r.top; y < r.bottom; ++y)
            p->pd->pb_put(static_cast<short>(y), r.left, static_cast<short>(row.size()), row.data());
    }
    unsigned Sel(int y, int x) { return doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) >> 24; }
    static unsigned Value(mask_entry* e, int y, int x) {
        return static_cast<user_mask*>(e->mask)->db->GetMaskPixel(static_cast<short>(y), static_cast<short>(x)) >> 24;
    }
    static bool Play(const std::string& text) {
        const std::vector<unsigned char> bytes = Import(text);
        TKVStringUTF8 name("colour");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }
    layer* NewLayer(Rect bounds, uint32_t fill) {
        layer* l = make_picture_scrap(static_cast<int16_t>(bounds.bottom - bounds.top),
                                      static_cast<int16_t>(bounds.right - bounds.left), fill, false);
        EXPECT_NE(l, nullptr);
        l->name = "L";
        l->origin_h = bounds.left, l->origin_v = bounds.top;
        l->bounds = bounds;
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        return l;
    }

    std::string folder;
    canvas* doc = nullptr;
};

constexpr const char* kSelectRed =
    "colour_select hueR 1 hueF 0.1 satR 1 satF 1 valR 1 valF 1 redCol 255 greenCol 0 blueCol 0 invert 0\n";

TEST_F(ColourSelect, PlaybackSelectsTheMatchingColourAndUndoTakesItBack) {
    ASSERT_TRUE(Play(kSelectRed));
    EXPECT_EQ(Sel(10, 5), 0u);
    EXPECT_EQ(Sel(50, 39), 0u);
    EXPECT_EQ(Sel(10, 40), 255u);
    EXPECT_EQ(Sel(59, 79), 255u);
    EXPECT_TRUE(doc->changed);
    EXPECT_EQ(selection_active(doc), 1);
    undo(true);
    EXPECT_EQ(Sel(10, 5), 255u);

    // Inverted: the blue half.
    ASSERT_TRUE(Play("colour_select hueR 1 hueF 0.1 satR 1 satF 1 valR 1 valF 1 redCol 255 greenCol 0 blueCol 0 invert 1\n"));
    EXPECT_EQ(Sel(10, 5), 255u);
    EXPECT_EQ(Sel(10, 60), 0u);
}

TEST_F(ColourSelect, OnALayerTheSelectionLiesWhereTheLayerIsAndSkipsItsClearPixels) {
    // An old selection outside the layer's area.
    unsigned v = (doc->pd->GetPixel(2, 2) & 0x00FFFFFFu);
    doc->pd->pb_put(2, 2, 1, &v);
    selection_bounds(doc) = Rect{2, 2, 3, 3};
    selection_active(doc) = 1;
    layer* l = NewLayer(Rect{20, 30, 40, 70}, kGreen);  // opaque green
    Fill(l, Rect{0, 0, 20, 10}, kLayerClear);                           // its left quarter clear
    ASSERT_TRUE(Play("colour_select hueR 1 hueF 0.1 satR 1 satF 1 valR 1 valF 1 redCol 0 greenCol 255 blueCol 0 invert 0\n"));
    EXPECT_EQ(Sel(25, 45), 0u);   // green layer pixel over the red half
    EXPECT_EQ(Sel(25, 65), 0u);   // and over the blue half
    EXPECT_EQ(Sel(25, 35), 255u); // the layer's clear part
    EXPECT_EQ(Sel(10, 45), 255u); // outside the layer
    EXPECT_EQ(Sel(2, 2), 255u);   // the old selection is gone
    undo(true);
    EXPECT_EQ(Sel(2, 2), 0u);     // and comes back with undo
    EXPECT_EQ(Sel(25, 45), 255u);
}

TEST_F(ColourSelect, NewFromColourRangeWritesANewChannelThatUndoRemoves) {
    const int before = num_masks(doc);
    ASSERT_TRUE(Play("colour_mask hueR 1 hueF 0.1 satR 1 satF 1 valR 1 valF 1 redCol 0 greenCol 0 blueCol 255 invert 0\n"));
    ASSERT_EQ(num_masks(doc), before + 1);
    mask_entry* e = doc->current_mask;
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type, kMaskEntryChannel);
    EXPECT_EQ(Value(e, 10, 60), 0u);    // a perfect match stores 0
    EXPECT_EQ(Value(e, 10, 10), 255u);  // weight 0 stores 255
    EXPECT_EQ(Sel(10, 60), 255u);       // the selection is untouched
    undo(true);
    EXPECT_EQ(num_masks(doc), before);
}

TEST_F(ColourSelect, DialogPicksPreviewsAndCancelLeavesNoChannel) {
    const int before = num_masks(doc);
    frisket_color = kGreen;
    show_colour_select(false, false);
    frisket_color = kRed;
    auto* open = SemiModalDialog::current();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(num_masks(doc), before + 1);
    auto* d = dynamic_cast<Vimbo::Tessary::Effects::ColourSelectSemiModalDialog<ColourSelectDialog>*>(open);
    ASSERT_NE(d, nullptr);
    ColourSelectDialog& model = d->dialog();
    EXPECT_EQ(model.args.colour, static_cast<int32_t>(kRed));  // starts from the current colour
    ASSERT_EQ(model.preview_width, 80);
    ASSERT_EQ(model.preview_height, 60);
    // The matching red half shows the mask colour; the blue half (a weak match at the default
    // hue band) is only tinted, red and blue exchanged in the preview image.
    EXPECT_EQ(model.preview[10 * 80 + 5], 0xFF00FF00u);
    EXPECT_NE(model.preview[10 * 80 + 60] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(model.preview[10 * 80 + 60] & 0xFF, 0x00u);  // no blue moved into the red place

    // A press on the blue half picks blue and makes it current.
    Vimbo::Tessary::Document::DocEvent press(static_cast<Vimbo::Tessary::Document::EditArea*>(nullptr));
    press.picture_point = {60, 10};
    const int previews = gHost.previews;
    open->onSemiModalMouseDown(press);
    EXPECT_EQ(gHost.set_colour, kBlue);
    EXPECT_EQ(model.args.colour, static_cast<int32_t>(kBlue));
    EXPECT_GT(gHost.previews, previews);
    // A value out of range stops redrawing; coming back resumes it.
    auto* feather = dynamic_cast<DataSource<float>*>(DataSourceRegistry::instance()->find(kColourSelectHFeather, false));
    ASSERT_NE(feather, nullptr);
    const int shown = gHost.previews;
    feather->setValue(3.0f, nullptr);
    EXPECT_EQ(gHost.previews, shown);
    feather->setValue(0.3f, nullptr);
    EXPECT_EQ(gHost.previews, shown + 1);
    EXPECT_FLOAT_EQ(model.args.h_feather, 0.3f);
    model.on_reset();
    EXPECT_FLOAT_EQ(model.args.h_feather, 0.2f);

    open->onCancel();
    EXPECT_EQ(SemiModalDialog::current(), nullptr);
    EXPECT_EQ(num_masks(doc), before);
    EXPECT_EQ(doc->current_mask, get_nth_mask(doc, 0));
    EXPECT_EQ(gHost.closed, 1);
}

TEST_F(ColourSelect, DialogOkAppliesAndNoWindowChangesNothing) {
    gHost.window = false;
    const int before = num_masks(doc);
    show_colour_select(false, false);
    EXPECT_EQ(SemiModalDialog::current(), nullptr);
    EXPECT_EQ(num_masks(doc), before);

    gHost.window = true;
    show_colour_select(false, true);
    ASSERT_NE(SemiModalDialog::current(), nullptr);
    SemiModalDialog::current()->onOK();
    EXPECT_EQ(SemiModalDialog::current(), nullptr);
    EXPECT_EQ(Sel(10, 5), 0u);
    EXPECT_GT(Sel(10, 60), 200u);  // a weak match at the default hue band
}

TEST_F(ColourSelect, TokenTextFormsReadBack) {
    const std::vector<unsigned char> bytes = Import(kSelectRed);
    ASSERT_GE(bytes.size(), 38u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], kTokenColourMask);
    EXPECT_EQ(bytes[3], 0);   // argument 0: Colour Select
    EXPECT_EQ(bytes[7], 38);  // whole length
    const std::string printed = Export(bytes);
    EXPECT_NE(printed.find("color_select hf    1.00000 he    0.10000"), std::string::npos) << printed;
    EXPECT_NE(printed.find("red 255 green 0 blue 0 inv 0"), std::string::npos) << printed;
    // The printed vocabulary reads back into the same bytes.
    EXPECT_EQ(Import(printed), bytes);
    const std::vector<unsigned char> mask = Import("colour_mask hueR 0.5 hueF 9 satR 1 satF 1 valR 1 valF 1 redCol 1 greenCol 2 blueCol 3 invert 1\n");
    EXPECT_EQ(mask[3], 1);
    EXPECT_NE(Export(mask).find("color_mask hf    0.50000 he    2.00000"), std::string::npos);  // clamped feather
    bool parsed = true;
    Import("colour_select hueR 1 hueF 0.1\n", &parsed);
    EXPECT_FALSE(parsed);
}

TEST_F(ColourSelect, ChannelTokensReadPrintAndPlay) {
    const std::vector<unsigned char> copy = Import("copy_mask src_mask_type 2 index 1 dest_mask_type 2 index 0\n");
    ASSERT_EQ(copy.size() >= 16u, true);
    EXPECT_EQ(copy[0] << 8 | copy[1], 273);
    EXPECT_EQ(copy[7], 16);
    EXPECT_EQ(std::vector<int>(copy.begin() + 8, copy.begin() + 16), (std::vector<int>{0, 2, 0, 1, 0, 2, 0, 0}));
    EXPECT_EQ(Export(copy), "copy_mask src_mask_type 2 index 1 dest_mask_type 2 index 0\n");
    EXPECT_EQ(Export(Import("new_mask mask_type 7 index 1\n")), "new_mask mask_type 3 index 1\n");
    EXPECT_EQ(Export(Import("copy_mask_to_floater\n")), "copy_mask_to_floater\n");

    const int before = num_masks(doc);
    ASSERT_TRUE(Play("new_mask mask_type 2 index 1\n"));
    EXPECT_EQ(num_masks(doc), before + 1);
    ASSERT_TRUE(Play("copy_mask src_mask_type 2 index 5 dest_mask_type 2 index 0\n"));  // no such source: skipped
    EXPECT_EQ(num_masks(doc), before + 1);
    ASSERT_TRUE(Play("copy_mask src_mask_type 2 index 1 dest_mask_type 2 index 0\n"));
    EXPECT_EQ(num_masks(doc), before + 2);
    ASSERT_TRUE(Play("delete_mask mask_type 2 index 1\n"));
    EXPECT_EQ(num_masks(doc), before + 1);
}

TEST_F(ColourSelect, MaskMoveTokenReadsPrintsAndPlays) {
    const std::vector<unsigned char> bytes = Import("translate_selection dx 3 dy -2\n");
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 291);
    EXPECT_EQ(bytes[7], 12);
    EXPECT_EQ(Export(bytes), "translate_selection dx 3 dy -2\n");
    // The red half's selection moves right and up; a move off the picture changes nothing.
    ASSERT_TRUE(Play(kSelectRed));
    EXPECT_EQ(Sel(8, 41), 255u);  // blue, not selected
    ASSERT_TRUE(Play("translate_selection dx 3 dy -2\n"));
    EXPECT_EQ(Sel(8, 41), 0u);    // was (10, 38), red
    EXPECT_EQ(Sel(8, 43), 255u);  // was (10, 40), blue
    ASSERT_TRUE(Play("translate_selection dx 30000 dy 0\n"));
    EXPECT_EQ(Sel(8, 41), 0u);
}

}  // namespace colour_select_test
