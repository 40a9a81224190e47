// The edit module's doors as the start-up fills them: what cannot be done yet is refused with a
// message the user sees and a false answer, never taken as done.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/edit_doors.h"
#include "edit/colour_select.h"
#include "edit/flip.h"
#include "edit/layer_attribute_dialog.h"
#include "edit/path_library_tokens.h"
#include "edit/path_palette.h"
#include "scripting/scripting_host.h"

namespace {

std::vector<std::string> gErrors;

class EditDoorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gErrors.clear();
        saved = scripting_host();
        ScriptingHost host = saved;
        host.error = [](const char* text) { gErrors.push_back(text ? text : ""); };
        SetScriptingHost(host);
        install_edit_doors();
    }
    void TearDown() override {
        SetScriptingHost(saved);
        SetColourSelectHost(ColourSelectHost{});
        SetFlipHost(FlipHost{});
        SetPathLibraryHost(PathLibraryHost{});
        SetPathPaletteHost(PathPaletteHost{});
        Vimbo::Tessary::SetLayerDialogHost(Vimbo::Tessary::LayerDialogHost{});
    }
    ScriptingHost saved;
};

TEST_F(EditDoorsTest, WhatIsNotBuiltYetIsRefusedWithAMessage) {
    const std::vector<std::pair<const char*, std::function<bool()>>> refusals = {
        {"colour select commit", [] { return GetColourSelectHost().commit_to_floater(nullptr, false); }},
        {"colour select window", [] { return GetColourSelectHost().open_window(kColourSelectLayout); }},
        {"flip commit", [] { return GetFlipHost().commit_to_floater_dialog(nullptr); }},
        {"lost path", [] { return GetPathLibraryHost().handle_lost_item(1, "outline"); }},
        {"path colour",
         [] {
             uint32_t chosen = 7;
             const bool answer = GetPathPaletteHost().choose_local_color(0x123456, 1, &chosen);
             return answer || chosen != 7;
         }},
        {"path name", [] { return !GetPathLibraryHost().ask_name("prompt", "title", "name").empty(); }},
    };
    for (const auto& [what, call] : refusals) {
        gErrors.clear();
        EXPECT_FALSE(call()) << what;
        ASSERT_EQ(gErrors.size(), 1u) << what;
        EXPECT_NE(gErrors[0].find("not available"), std::string::npos) << what << ": " << gErrors[0];
    }
    // Looking a library item up is no failure to report: there is simply none.
    gErrors.clear();
    EXPECT_EQ(GetPathLibraryHost().find_item("outline"), nullptr);
    EXPECT_FALSE(GetPathLibraryHost().make_current("library"));
    EXPECT_TRUE(gErrors.empty());
}

// Without the framework no layer dialog can be made, so none runs and none answers OK.
TEST_F(EditDoorsTest, LayerDialogsNeedTheFramework) {
    const Vimbo::Tessary::LayerDialogHost& dialogs = Vimbo::Tessary::GetLayerDialogHost();
    EXPECT_EQ(dialogs.create("Layer Attributes"), nullptr);
    EXPECT_EQ(dialogs.run_modal(nullptr), 0);
    EXPECT_FALSE(dialogs.ok_enabled(nullptr));
}

} // namespace
