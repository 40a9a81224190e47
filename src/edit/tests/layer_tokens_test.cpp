// The layer tree's script handlers of the edit module: text read and printed back, clamping,
// refusals, and playback on a document's current layer with what it records again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/composite_methods.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_methods.h"
#include "document/layer_selection.h"
#include "document/undo_host.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "edit/document_scripts.h"
#include "edit/layer_tokens.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "edit_test_support.h"

namespace layer_tokens_test {

// Tokens recorded outside a channel: token, argument and the s16 values that follow.
std::vector<std::vector<int>> gLayerTokens;

class LayerTokens : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-layertok-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&LayerTokens::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        saved_undo = GetUndoHost();
        saved_layers = GetLayerHost();
        saved_state = GetLayerStateHost();
        InstallDocumentScriptHandlers();
        LayerHost layers = GetLayerHost();
        layers.token_put = [](const void* data, short length, short type) {
            if (type == 6 && length == kTokenHeaderBytes) {
                const auto* h = static_cast<const int16_t*>(data);
                gLayerTokens.push_back({h[0], h[1]});
            } else if (type == 1 && length == 2 && !gLayerTokens.empty()) {
                gLayerTokens.back().push_back(*static_cast<const int16_t*>(data));
            }
        };
        SetLayerHost(layers);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        s.is_floating = [](void* d) { return d && static_cast<canvas*>(d)->selected_cruiser != nullptr; };
        s.layers_empty = [](void* d) { return !d || static_cast<canvas*>(d)->children.next == &static_cast<canvas*>(d)->children; };
        SetScriptingHost(s);
        ASSERT_TRUE(initialize_scripts());
        doc = make_picture(40, 40, "d", kPaper, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
        gLayerTokens.clear();
    }
    void TearDown() override {
        kill_all_sessions();
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        deinitializeDisplayCode();
        SetUndoHost(saved_undo);
        SetLayerHost(saved_layers);
        SetLayerStateHost(saved_state);
        SetScriptingHost(ScriptingHost{});
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() {
        ITileManager::instance()->close_temp_file();
        ITileManager::finalize();
        HostInfoStorage::pfnAppFreeMemCallback = nullptr;
        HostInfoStorage::tempFileLocation[0] = 0;
        showSwapFileError = false;
    }
    // A bare layer (no pixels) for the tree operations that never read them.
    layer* Bare(const char* name, queue* list) {
        auto* l = new layer();
        l->name = name;
        l->bounds = Rect{5, 5, 15, 15};
        insqueue(list->prev, l);
        return l;
    }
    picture* Current(cruiser* item) {
        doc->set_selected_cruiser(item);
        item->selected = 1;
        return dynamic_cast<picture*>(item);
    }
    static bool Play(const std::string& text) {
        const std::vector<unsigned char> bytes = edit_test::Import(text);
        TKVStringUTF8 name("layer");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }

    std::string folder;
    canvas* doc = nullptr;
    UndoHost saved_undo;
    LayerHost saved_layers;
    LayerStateHost saved_state;
};

TEST_F(LayerTokens, MethodAndMaskingLinesReadClampAndPrintBack) {
    const std::string text =
        "compositing_method 5\ndepth_compositing_method 2\nfloating_item_masking 3\nfloating_background_masking 2\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    // Out-of-range numbers are clamped by the reader: one past the last method, modes to 1..3.
    EXPECT_EQ(edit_test::Export(edit_test::Import("compositing_method 40\ndepth_compositing_method -2\n"
                                                  "floating_item_masking 9\nfloating_item_masking 0\n")),
              "compositing_method 26\ndepth_compositing_method 0\nfloating_item_masking 3\nfloating_item_masking 1\n");
    for (const char* bad : {"compositing_method\n", "compositing_method 3 junk\n", "floating_item_masking on\n",
                            "depth_compositing_method 1 2\n"}) {
        bool ok = true;
        edit_test::Import(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(LayerTokens, CompositeMethodPlaybackHonoursOldScriptsAndRefusesTooLarge) {
    picture* a = Current(Bare("A", &doc->children));
    struct Case {
        const char* script;
        int method;
    } cases[] = {
        {"script_version_number version 6\ncompositing_method 5\n", 5},
        // Older scripts numbered the methods from 1.
        {"script_version_number version 4\ncompositing_method 6\n", 5},
        {"script_version_number version 6\ncompositing_method 3\n", 3},
        // 26 is read but not taken: the current global is applied again.
        {"script_version_number version 6\ncompositing_method 26\n", 3},
    };
    for (const Case& c : cases) {
        gLayerTokens.clear();
        ASSERT_TRUE(Play(c.script)) << c.script;
        EXPECT_EQ(a->composite_method, c.method) << c.script;
        EXPECT_EQ(gLayerTokens.back(), (std::vector<int>{6, kCompositingMethodParameter, c.method})) << c.script;
    }
    a->depth_method = 0;
    ASSERT_TRUE(Play("depth_compositing_method 2\ndepth_compositing_method 4\n"));
    EXPECT_EQ(a->depth_method, 2);
    // Playback goes through undo like the control.
    undo(false);
    EXPECT_EQ(a->depth_method, 2);
    undo(false);
    EXPECT_EQ(a->depth_method, 0);
}

TEST_F(LayerTokens, ItemMaskingPlaybackAppliesOnlyItsOwnArgumentAndRecordsBoth) {
    picture* a = Current(Bare("A", &doc->children));
    ASSERT_TRUE(Play("floating_item_masking 3\n"));
    EXPECT_TRUE(a->item_protect);
    EXPECT_FALSE(a->item_inverted);
    EXPECT_EQ(local_item_mode, 3);
    ASSERT_TRUE(Play("floating_background_masking 2\nfloating_item_masking 2\n"));
    EXPECT_TRUE(a->item_protect);
    EXPECT_TRUE(a->item_inverted);
    EXPECT_EQ(gLayerTokens, (std::vector<std::vector<int>>{{kTokenFloatingMasking, 1, 3},
                                                           {kTokenFloatingMasking, 0, 2},
                                                           {kTokenFloatingMasking, 1, 2}}));
    // A shape current takes no masking; with no current layer the token is skipped.
    a->selected = 0;
    Current(new shape());
    insqueue(doc->children.prev, doc->selected_cruiser);
    ASSERT_TRUE(Play("floating_item_masking 1\n"));
    EXPECT_TRUE(a->item_protect);
    doc->set_selected_cruiser(nullptr);
    gLayerTokens.clear();
    ASSERT_TRUE(Play("floating_item_masking 1\n"));
    EXPECT_TRUE(gLayerTokens.empty());
}

}  // namespace layer_tokens_test
