// The layer option switches: their stored bytes, what they record (preserve before pick-up),
// playback that turns pick-up off first, and the brush re-choice only for a raster layer.
#include "document/layer_options.h"
#include "edit/layer_tokens.h"
#include "layer_edit_fixture.h"

namespace layer_options_test {

using layer_edit_test::gLayerTokens;

uint8_t gPrefs[700] = {};
int gRechosen = 0;

class LayerOptions : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        std::fill(std::begin(gPrefs), std::end(gPrefs), 0);
        gRechosen = 0;
        LayerOptionHost host;
        host.option_byte = [](std::size_t offset) { return &gPrefs[offset]; };
        host.choose_brush_procedures = [] { ++gRechosen; };
        SetLayerOptionHost(host);
    }
    void TearDown() override {
        SetLayerOptionHost(LayerOptionHost{});
        LayerEditTest::TearDown();
    }
    // Short parameter changes recorded, as parameter * 10 + value.
    static std::vector<int> Parameters() {
        std::vector<int> out;
        for (const auto& t : gLayerTokens)
            if (t[0] == 6 && t.size() == 3) out.push_back(t[1] * 10 + t[2]);
        return out;
    }
};

TEST_F(LayerOptions, LinesReadAndPrintBack) {
    const std::string text =
        "auto_select_layer checked\npreserve_transparency unchecked\npick_up_underlying_color checked\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
}

TEST_F(LayerOptions, PreserveRecordsPickUpAfterItAndPlaybackTurnsPickUpOff) {
    pick_up_underlying_color_changeproc(0, true);
    gLayerTokens.clear();
    preserve_transparency_changeproc(0, true);
    EXPECT_EQ(Parameters(), (std::vector<int>{1271, 1291}));
    EXPECT_EQ(gPrefs[kPrefsPreserveTransparencyByte], 1);

    // A script holding only the preserve switch leaves pick-up off, and records itself again.
    gLayerTokens.clear();
    ASSERT_TRUE(Play("preserve_transparency checked\n"));
    EXPECT_EQ(gPrefs[kPrefsPickUpColourByte], 0);
    EXPECT_EQ(gPrefs[kPrefsPreserveTransparencyByte], 1);
    EXPECT_EQ(Parameters(), (std::vector<int>{1290, 1271, 1271}));

    // Followed by pick-up, as recorded, it comes back on.
    ASSERT_TRUE(Play("preserve_transparency unchecked\npick_up_underlying_color checked\nauto_select_layer checked\n"));
    EXPECT_EQ(gPrefs[kPrefsPickUpColourByte], 1);
    EXPECT_EQ(gPrefs[kPrefsPreserveTransparencyByte], 0);
    EXPECT_EQ(gPrefs[kPrefsAutoSelectLayerByte], 1);
    EXPECT_TRUE(auto_select_layer());
}

TEST_F(LayerOptions, OnlyARasterLayerChoosesTheBrushAgain) {
    auto* s = new shape();
    insqueue(doc->children.prev, s);
    Current(s);
    preserve_transparency_changeproc(0, true);
    pick_up_underlying_color_changeproc(0, true);
    EXPECT_EQ(gRechosen, 0);
    EXPECT_TRUE(preserve_transparency_on());
    EXPECT_TRUE(pick_up_underlying_color());
    s->selected = 0;
    Current(Bare("A", &doc->children));
    preserve_transparency_changeproc(0, false);
    pick_up_underlying_color_changeproc(0, false);
    auto_select_layer_changeproc(0, true);  // not a painting switch
    EXPECT_EQ(gRechosen, 2);
}

}  // namespace layer_options_test
