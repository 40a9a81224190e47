#pragma once
// A document with the document's script handlers installed, for the layer commands of the edit
// module: layers without pixels, playback of script text, and the tokens recorded outside a
// channel.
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
#include "host/memory.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace layer_edit_test {

// Tokens recorded outside a channel: token, argument and the s16 values that follow.
inline std::vector<std::vector<int>> gLayerTokens;

class LayerEditTest : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-layertok-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&LayerEditTest::fixed_memory);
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
    static void ResetEngine() { reset_edit_test_engine(); }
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

}  // namespace layer_edit_test
