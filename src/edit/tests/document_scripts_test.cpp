// The document's script tokens reach the registry in the running program: their keywords are
// known, and script text turns into tokens and back through the document's own handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edit/document_scripts.h"
#include "document/layer_host.h"
#include "document/undo_host.h"
#include "scripting/registry.h"
#include "scripting/playback.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"

namespace {

class DocumentScripts : public ::testing::Test {
protected:
    void SetUp() override {
        saved_undo = GetUndoHost();
        saved_layers = GetLayerHost();
        InstallDocumentScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        kill_all_sessions();
        SetUndoHost(saved_undo);
        SetLayerHost(saved_layers);
    }

    // Script text through the document's parse handlers into tokens, and back through their
    // print handlers.
    static std::string RoundTrip(const std::string& text) { return edit_test::Export(edit_test::Import(text)); }

    UndoHost saved_undo;
    LayerHost saved_layers;
};

TEST_F(DocumentScripts, HandlersRegisterTheirTokensAndKeywords) {
    for (const char* keyword : {"deselect", "sel_none", "invert_selection", "reselect", "undo", "redo"}) {
        bool found = false;
        for (int i = 0; i < n_kw_table && !found; ++i) found = std::string(kw_table[i].getKeyword()) == keyword;
        EXPECT_TRUE(found) << keyword;
    }
}

// The alternate keyword sets the header argument; printing reads it back through the door.
TEST_F(DocumentScripts, SelectionAndUndoLinesSurviveARoundTrip) {
    const std::string text = "invert_selection\nsel_none\ndeselect\nundo\nredo\n";
    const std::string out = RoundTrip(text);
    EXPECT_NE(out.find(text), std::string::npos) << out;
}

}  // namespace
