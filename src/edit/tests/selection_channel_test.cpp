// Load Selection and Save Selection: the dialog model's lists and name field, the workers over a
// real document through a scripted dialog, and the three transfer tokens through script text,
// bytes and playback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "document/channels.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "edit/selection_channel_dialog.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

// A named namespace: test files are compiled together in batches.
namespace selection_channel_test {

using edit_test::Export;
using edit_test::Import;

using Vimbo::Tessary::SaveLoadChannelDialog;
using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using Vimbo::Tessary::DataBinding::ListDataSource;
using Vimbo::Tessary::DataBinding::WideString;
namespace Strings = Vimbo::Tessary::Utility::String;

constexpr uint32_t kClear = 0xFF000000u;  // a layer pixel nothing covers

// What the scripted dialog does when it runs: the item to choose (-1: leave the list as it is),
// the operation, the name typed and the answer.
struct DialogScript {
    long choose = -1;
    const wchar_t* operation = L"0";
    const char* name = nullptr;
    int answer = 1;
    // Seen while the dialog ran.
    std::vector<std::string> layouts;
    std::vector<std::wstring> items;
};
DialogScript gDialog;

// The tokens the document's transfers record: (token number, whole length).
std::vector<std::pair<int, int>> gRecorded;

template <class T>
T* Source(const char* name) {
    return dynamic_cast<T*>(DataSourceRegistry::instance()->find(std::string(name), false));
}

int RunScriptedDialog(const char* layout) {
    gDialog.layouts.emplace_back(layout);
    auto* list = Source<ListDataSource<TKVStringUTF8>>(kChannelListSource);
    if (!list) return 0;
    gDialog.items.clear();
    for (unsigned long i = 0; i < list->count(); ++i) gDialog.items.push_back(list->getValueAtIndex(i));
    if (gDialog.choose >= 0) list->setSelectedIndex(static_cast<unsigned long>(gDialog.choose));
    Source<Vimbo::Tessary::DataBinding::DataSource<WideString>>(kChannelOperationSource)->setValue(gDialog.operation, nullptr);
    if (gDialog.name)
        Source<Vimbo::Tessary::DataBinding::DataSource<TKVStringUTF8>>(kNewChannelNameSource)
            ->setValue(TKVStringUTF8(gDialog.name), nullptr);
    return gDialog.answer;
}

class SelectionChannels : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-selchan-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&SelectionChannels::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        Strings::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
        Strings::Table::finalize();
        gDialog = DialogScript{};
        gRecorded.clear();
        SelectionDialogHost dialogs;
        dialogs.run_modal = RunScriptedDialog;
        SetSelectionDialogHost(dialogs);
        LayerHost layers;
        layers.token_put = [](const void* data, short length, short type) {
            if (type != 6 || length != kTokenHeaderBytes) return;
            const auto* h = static_cast<const token_header*>(data);
            gRecorded.emplace_back(h->token, h->length);
        };
        SetLayerHost(layers);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        InstallSelectionChannelScriptHandlers();
        InstallLayerStateScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        Open(300, 500);
    }
    void TearDown() override {
        kill_all_sessions();
        Close();
        SetSelectionDialogHost(SelectionDialogHost{});
        SetLayerHost(LayerHost{});
        SetScriptingHost(ScriptingHost{});
        Strings::SetResourceFolder(TKVStringUTF8(""));
        Strings::Table::finalize();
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
    void Close() {
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        doc = nullptr;
    }
    mask_entry* NewChannel(const std::string& name) {
        user_mask* m = new_user_mask(doc, doc, name);
        if (!m) return nullptr;
        std::string n = m->name;
        return new_mask(doc, doc, kMaskEntryChannel, n, m);
    }
    layer* NewLayer(const char* name, uint32_t fill) {
        layer* l = make_picture_scrap(doc->height, doc->width, fill, false);
        EXPECT_NE(l, nullptr);
        l->name = name;
        l->bounds = Rect{0, 0, doc->height, doc->width};
        insert_new_layer(doc, l, true);
        doc->set_selected_cruiser(l);
        return l;
    }
    // The selection byte (255: not selected) and a channel value (255: selected).
    unsigned Sel(int y, int x) { return doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) >> 24; }
    void SetSel(int y, int x, unsigned m) {
        unsigned v = (doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) & 0x00FFFFFFu) | (m << 24);
        doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
    }
    static unsigned Value(mask_entry* e, int y, int x) {
        return static_cast<user_mask*>(e->mask)->db->GetMaskPixel(static_cast<short>(y), static_cast<short>(x)) >> 24;
    }
    static void SetValue(mask_entry* e, int y, int x, unsigned v) {
        unsigned w = v;
        put_mask_span(static_cast<user_mask*>(e->mask), static_cast<short>(y), static_cast<short>(x), 1, &w, 0);
    }
    int Channels() { return num_masks(doc); }

    static bool Play(const std::vector<unsigned char>& bytes) {
        TKVStringUTF8 name("selection");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }
    static int Word(const std::vector<unsigned char>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

    std::string folder;
    canvas* doc = nullptr;
};

TEST_F(SelectionChannels, SaveDialogKeepsTheNameFieldAndOperationsInStep) {
    SaveLoadChannelDialog model;
    TKVStringUTF8 items[] = {TKVStringUTF8("New"), TKVStringUTF8("Alpha 1"), TKVStringUTF8("Alpha 2")};
    for (auto& item : items) model.addChannelLists(item);
    EXPECT_EQ(model.channels().getSelectedIndex(), 0u);
    EXPECT_EQ(model.operation().getValue(), L"0");
    EXPECT_TRUE(model.nameEnabled().getValue());
    EXPECT_FALSE(model.operationEnabled().getValue());

    gDialog.answer = 0;  // only the listener is wanted: the dialog is cancelled
    short index = 0;
    int operation = 0;
    TKVStringUTF8 name;
    EXPECT_FALSE(model.executeSave(index, operation, name));
    model.newName().setValue(TKVStringUTF8("Sky"), nullptr);
    model.channels().setSelectedIndex(2);
    EXPECT_EQ(std::string(model.newName().getValue().GetUTF8()), "");
    EXPECT_FALSE(model.nameEnabled().getValue());
    EXPECT_TRUE(model.operationEnabled().getValue());
    model.channels().setSelectedIndex(1);  // another existing channel: still empty
    EXPECT_EQ(std::string(model.newName().getValue().GetUTF8()), "");
    model.channels().setSelectedIndex(0);
    EXPECT_EQ(std::string(model.newName().getValue().GetUTF8()), "Sky");
    EXPECT_TRUE(model.nameEnabled().getValue());
    EXPECT_FALSE(model.operationEnabled().getValue());
}

TEST_F(SelectionChannels, DataSourcesLiveOnlyWithTheModel) {
    {
        SaveLoadChannelDialog model;
        EXPECT_NE(Source<ListDataSource<TKVStringUTF8>>(kChannelListSource), nullptr);
        EXPECT_TRUE(model.isEmpty());
    }
    for (const char* name : {kChannelOperationSource, kChannelListSource, kNewChannelNameSource, kNewChannelNameEnabledSource,
                             kOperationButtonsEnabledSource})
        EXPECT_EQ(DataSourceRegistry::instance()->find(std::string(name), false), nullptr) << name;
}

TEST_F(SelectionChannels, LoadDialogListsTransparencyThenChannels) {
    // Nothing to load: no dialog at all.
    do_load_selection(doc);
    EXPECT_TRUE(gDialog.layouts.empty());

    mask_entry* sky = NewChannel("Sky");
    mask_entry* sea = NewChannel("Sea");
    gDialog.answer = 0;
    do_load_selection(doc);
    ASSERT_EQ(gDialog.layouts, std::vector<std::string>{kLoadSelectionLayout});
    EXPECT_EQ(gDialog.items, (std::vector<std::wstring>{L"Sky", L"Sea"}));

    NewLayer("Paint", 0xFF102030u);
    do_load_selection(doc);
    EXPECT_EQ(gDialog.items, (std::vector<std::wstring>{L"Paint Transparency", L"Sky", L"Sea"}));

    // Item 3 with the transparency first is the second channel, loaded with replace.
    SetValue(sea, 10, 20, 255);
    SetValue(sky, 11, 21, 255);
    gDialog = DialogScript{};
    gDialog.choose = 2;
    doc->changed.setSilently(false);
    do_load_selection(doc);
    EXPECT_EQ(Sel(10, 20), 0u);
    EXPECT_EQ(Sel(11, 21), 255u);
    EXPECT_TRUE(doc->changed);
    ASSERT_FALSE(gRecorded.empty());
    EXPECT_EQ(gRecorded.back(), std::make_pair(int(kTokenLoadSelection), 14));
}

TEST_F(SelectionChannels, LoadDialogTakesTheLayersTransparencyWithTheOperation) {
    layer* l = NewLayer("Paint", kClear);  // fully transparent but for one pixel
    uint32_t opaque = 0x00000000u;
    l->pd->pb_put(5, 7, 1, &opaque);
    SetSel(9, 9, 0);  // kept by add
    gDialog.choose = 0;
    gDialog.operation = L"1";
    do_load_selection(doc);
    EXPECT_EQ(Sel(5, 7), 0u);
    EXPECT_EQ(Sel(9, 9), 0u);
    EXPECT_EQ(Sel(6, 7), 255u);
    ASSERT_FALSE(gRecorded.empty());
    EXPECT_EQ(gRecorded.back(), std::make_pair(int(kTokenLoadSelectionFromLayer), 10));
}

TEST_F(SelectionChannels, CancelledDialogsChangeNothing) {
    mask_entry* sky = NewChannel("Sky");
    SetValue(sky, 1, 1, 255);
    SetSel(2, 2, 0);
    gDialog.answer = 0;
    gDialog.choose = 0;
    doc->changed.setSilently(false);
    do_load_selection(doc);
    do_save_selection(doc);
    EXPECT_EQ(Sel(1, 1), 255u);
    EXPECT_EQ(Sel(2, 2), 0u);
    EXPECT_EQ(Value(sky, 2, 2), 0u);
    EXPECT_EQ(Channels(), 2);
    EXPECT_FALSE(doc->changed);
    EXPECT_TRUE(gRecorded.empty());
}

TEST_F(SelectionChannels, SaveDialogMakesANamedChannelOrCombinesIntoAChosenOne) {
    SetSel(3, 4, 0);
    gDialog.name = "Moon";
    do_save_selection(doc);
    ASSERT_EQ(gDialog.items, std::vector<std::wstring>{L"New"});
    ASSERT_EQ(Channels(), 2);
    mask_entry* moon = get_nth_mask(doc, 1);
    EXPECT_EQ(moon->name, "Moon");
    EXPECT_EQ(Value(moon, 3, 4), 255u);
    EXPECT_EQ(Value(moon, 3, 5), 0u);

    // Item 2 is the channel just made; intersect keeps only what both hold.
    SetValue(moon, 8, 8, 255);
    gDialog = DialogScript{};
    gDialog.choose = 1;
    gDialog.operation = L"3";
    do_save_selection(doc);
    EXPECT_EQ(gDialog.items, (std::vector<std::wstring>{L"New", L"Moon"}));
    EXPECT_EQ(Channels(), 2);
    EXPECT_EQ(Value(moon, 3, 4), 255u);
    EXPECT_EQ(Value(moon, 8, 8), 0u);
    ASSERT_FALSE(gRecorded.empty());
    EXPECT_EQ(gRecorded.back(), std::make_pair(int(kTokenSaveSelection), 16));
}

TEST_F(SelectionChannels, TokenTextFormsRoundTripAndClamp) {
    const std::string text =
        "load_selection mask_type 2 index 1 op 3\n"
        "save_selection mask_type 2 index 0 op 0 record_name_code 0\n"
        "save_selection mask_type 2 index 0 op 1 record_name_code 1 \"Sky\"\n"
        "load_selection_from_layer op 2\n";
    const auto bytes = Import(text);
    EXPECT_EQ(Word(bytes, 0), kTokenLoadSelection);
    EXPECT_EQ(Word(bytes, 6), 14);
    EXPECT_EQ(Word(bytes, 14), kTokenSaveSelection);
    EXPECT_EQ(Word(bytes, 20), 16);
    EXPECT_EQ(Word(bytes, 30), kTokenSaveSelection);
    EXPECT_EQ(Word(bytes, 36), 20);  // length byte, three characters
    EXPECT_EQ(bytes[46], 3);
    EXPECT_EQ(Word(bytes, 50), kTokenLoadSelectionFromLayer);
    EXPECT_EQ(Word(bytes, 56), 10);
    EXPECT_EQ(Export(bytes), text);

    EXPECT_EQ(Export(Import("load_selection mask_type 4 index 40 op 9\n")), "load_selection mask_type 3 index 32 op 3\n");
    for (const char* bad : {"load_selection mask_type 2 index 1\n", "load_selection index 1 mask_type 2 op 0\n",
                            "save_selection mask_type 2 index 0 op 0 record_name_code 1\n",
                            "load_selection_from_layer op 1 more\n"}) {
        bool ok = true;
        Import(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(SelectionChannels, TokensPlayIntoTheCurrentDocument) {
    // A save with index 0 and no name makes a channel with a default name.
    SetSel(4, 4, 0);
    ASSERT_TRUE(Play(Import("save_selection mask_type 2 index 0 op 0 record_name_code 0\n")));
    ASSERT_EQ(Channels(), 2);
    mask_entry* made = get_nth_mask(doc, 1);
    EXPECT_FALSE(made->name.empty());
    EXPECT_EQ(Value(made, 4, 4), 255u);

    ASSERT_TRUE(Play(Import("save_selection mask_type 2 index 0 op 0 record_name_code 1 \"Named\"\n")));
    ASSERT_EQ(Channels(), 3);
    EXPECT_EQ(get_nth_mask(doc, 2)->name, "Named");

    // Load channel 1 (replace) over a changed selection; a missing channel does nothing.
    SetSel(4, 4, 255);
    SetSel(6, 6, 0);
    gRecorded.clear();
    ASSERT_TRUE(Play(Import("load_selection mask_type 2 index 1 op 0\n")));
    EXPECT_EQ(Sel(4, 4), 0u);
    EXPECT_EQ(Sel(6, 6), 255u);
    EXPECT_EQ(gRecorded, (std::vector<std::pair<int, int>>{{kTokenLoadSelection, 14}}));
    ASSERT_TRUE(Play(Import("load_selection mask_type 2 index 9 op 0\nload_selection mask_type 3 index 1 op 0\n")));
    EXPECT_EQ(gRecorded.size(), 1u);
    EXPECT_EQ(Channels(), 3);

    // From the current layer's transparency; without one nothing happens.
    ASSERT_TRUE(Play(Import("load_selection_from_layer op 0\n")));
    EXPECT_EQ(gRecorded.size(), 1u);
    layer* l = NewLayer("Paint", kClear);
    uint32_t opaque = 0x00000000u;
    l->pd->pb_put(1, 2, 1, &opaque);
    ASSERT_TRUE(Play(Import("load_selection_from_layer op 0\n")));
    EXPECT_EQ(Sel(1, 2), 0u);
    EXPECT_EQ(Sel(4, 4), 255u);
}

TEST_F(SelectionChannels, StoredNamesThatDoNotFitTheirTokenAreRefused) {
    auto bytes = Import("save_selection mask_type 2 index 0 op 0 record_name_code 1 \"Sky\"\n");
    bytes[16] = 9;  // a length byte pointing past the token
    EXPECT_FALSE(Play(bytes));
    EXPECT_EQ(Channels(), 1);
}

TEST_F(SelectionChannels, LayerIndicatorsSwitchThroughScripts) {
    const std::string text = "show_selection_marquee checked\nshow_selection_marquee unchecked\n";
    EXPECT_EQ(Export(Import(text)), text);
    ASSERT_TRUE(Play(Import("show_selection_marquee checked\n")));
    EXPECT_TRUE(display_item_marquee);
    ASSERT_TRUE(Play(Import("show_selection_marquee unchecked\n")));
    EXPECT_FALSE(display_item_marquee);
    bool ok = true;
    Import("show_selection_marquee maybe\n", &ok);
    EXPECT_FALSE(ok);
}

}  // namespace selection_channel_test
