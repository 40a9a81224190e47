// The layer tree's script handlers of the edit module: text read and printed back, clamping,
// refusals, and playback on a document's current layer with what it records again.
#include "edit/layer_tokens.h"
#include "layer_edit_fixture.h"

namespace layer_tokens_test {

using layer_edit_test::gLayerTokens;
using LayerTokens = layer_edit_test::LayerEditTest;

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
