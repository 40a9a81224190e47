// The liquid-ink and watercolour option dialogs: what an accepted dialog records and changes,
// the note rule, the web-map flag, Cancel; and token 325 in text and playback.
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "document/layer_attributes.h"
#include "edit/wet_layer_dialogs.h"
#include "layer_edit_fixture.h"

namespace wet_layer_dialogs_test {

using layer_edit_test::gLayerTokens;
using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using namespace Vimbo::Tessary;

struct WetDialog {
    int answer = 1;
    bool move = false;
    float top = 0, left = 0;
    const char* notes = nullptr;
    float threshold = -1, amount = -1;  // typed when not negative
    float threshold_shown = 0;
    std::string layout;
    int stored = 0, rendered = 0;
    float stored_threshold = 0, stored_amount = 0;
} gWet;

int gWetDialogObject = 0;

template <class T>
T* WetSource(const char* name) {
    return dynamic_cast<T*>(DataSourceRegistry::instance()->find(std::string(name), false));
}

int RunWet(void*) {
    if (auto* t = WetSource<DataSource<float>>(kLiquidThresholdSource)) {
        gWet.threshold_shown = t->getValue();
        if (gWet.threshold >= 0) t->setValue(gWet.threshold, nullptr);
        if (gWet.amount >= 0) WetSource<DataSource<float>>(kLiquidAmountSource)->setValue(gWet.amount, nullptr);
    }
    if (gWet.move) {
        WetSource<DataSource<float>>(kLayerTopSource)->setValue(gWet.top, nullptr);
        WetSource<DataSource<float>>(kLayerLeftSource)->setValue(gWet.left, nullptr);
    }
    if (gWet.notes) WetSource<DataSource<TKVStringUTF8>>(kLayerNotesSource)->setValue(TKVStringUTF8(gWet.notes), nullptr);
    return gWet.answer;
}

class WetLayerDialogs : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gWet = WetDialog{};
        LayerDialogHost dialogs;
        dialogs.create = [](const char* layout) -> void* {
            gWet.layout = layout;
            return &gWetDialogObject;
        };
        dialogs.run_modal = RunWet;
        SetLayerDialogHost(dialogs);
        WetLayerDialogHost wet;
        wet.liquid_ink_parameters = [](cruiser*, float* t, float* a) {
            *t = 0.5f;
            *a = 1.0f;
        };
        wet.set_liquid_ink_parameters = [](cruiser*, float t, float a) {
            ++gWet.stored;
            gWet.stored_threshold = t;
            gWet.stored_amount = a;
        };
        wet.render_liquid_ink = [](cruiser*) { ++gWet.rendered; };
        wet.render_watercolour = [](cruiser*) { ++gWet.rendered; };
        SetWetLayerDialogHost(wet);
        // Opaque pixels over rows 10-20, columns 20-30.
        item = make_picture_scrap(10, 10, 0x00112233u, false);
        item->name = "Ink";
        item->origin_v = 10;
        item->origin_h = 20;
        item->bounds = Rect{10, 20, 20, 30};
        item->kind = kItemLiquidInk;
        item->composite_method = 11;
        insqueue(doc->children.prev, item);
        Current(item);
    }
    void TearDown() override {
        SetLayerDialogHost(LayerDialogHost{});
        SetWetLayerDialogHost(WetLayerDialogHost{});
        LayerEditTest::TearDown();
    }
    std::vector<int> TokenNumbers() {
        std::vector<int> out;
        for (const auto& t : gLayerTokens) out.push_back(t[0]);
        return out;
    }
    layer* item = nullptr;
};

TEST_F(WetLayerDialogs, LiquidInkOptionsMoveRecordAndRender) {
    gWet.move = true;
    gWet.top = 15;
    gWet.left = 5;
    gWet.threshold = 0.25f;
    gWet.amount = 1.5f;
    undo_stack_entry* newest = newest_undo_entry(doc);
    ASSERT_TRUE(do_liquid_ink_layer_options(item));
    EXPECT_EQ(gWet.layout, kLiquidInkLayout);
    EXPECT_EQ(gWet.threshold_shown, 0.5f);
    EXPECT_NE(newest_undo_entry(doc), newest);
    EXPECT_EQ(item->bounds.top, 15);
    EXPECT_EQ(item->bounds.left, 5);
    EXPECT_EQ(item->composite_method, 11);
    EXPECT_EQ(gWet.stored_threshold, 0.25f);
    EXPECT_EQ(gWet.stored_amount, 1.5f);
    EXPECT_EQ(gWet.rendered, 1);
    ASSERT_GE(gLayerTokens.size(), 2u);
    EXPECT_EQ(gLayerTokens[gLayerTokens.size() - 2], (std::vector<int>{kTokenFloatName, 0, 5, -15, 11}));
    EXPECT_EQ(gLayerTokens.back()[0], kTokenLiquidInkOptions);

    // Accepted unchanged: still a step, both tokens and a render.
    gWet = WetDialog{};
    gLayerTokens.clear();
    newest = newest_undo_entry(doc);
    ASSERT_TRUE(do_liquid_ink_layer_options(item));
    EXPECT_NE(newest_undo_entry(doc), newest);
    EXPECT_EQ(TokenNumbers(), (std::vector<int>{kTokenFloatName, kTokenLiquidInkOptions}));
    EXPECT_EQ(gLayerTokens.front(), (std::vector<int>{kTokenFloatName, 0, 0, 0, 11}));
    EXPECT_EQ(gWet.rendered, 1);
}

TEST_F(WetLayerDialogs, EmptiedNotesClearAndUndoRestores) {
    item->note = "keep me";
    gWet.notes = "";
    ASSERT_TRUE(do_liquid_ink_layer_options(item));
    EXPECT_EQ(item->note, "");
    undo(false);
    EXPECT_EQ(item->note, "keep me");
}

TEST_F(WetLayerDialogs, WatercolourClearsTheRegionFlagLiquidInkKeepsIt) {
    item->flags |= CRUISER_MAP_REGION;
    ASSERT_TRUE(do_liquid_ink_layer_options(item));
    EXPECT_TRUE(item->flags & CRUISER_MAP_REGION);
    item->kind = kItemWatercolor;
    gLayerTokens.clear();
    ASSERT_TRUE(do_water_color_layer_options(item));
    EXPECT_EQ(gWet.layout, kWatercolorLayout);
    EXPECT_FALSE(item->flags & CRUISER_MAP_REGION);
    EXPECT_EQ(TokenNumbers(), (std::vector<int>{kTokenFloatName}));
    // Cancel, no item, no dialog: nothing.
    gWet = WetDialog{};
    gWet.answer = 0;
    gWet.move = true;
    gWet.top = 1;
    EXPECT_FALSE(do_water_color_layer_options(item));
    EXPECT_FALSE(do_liquid_ink_layer_options(item));
    EXPECT_FALSE(do_liquid_ink_layer_options(nullptr));
    EXPECT_EQ(item->bounds.top, 10);
    EXPECT_EQ(gWet.stored, 0);
}

TEST_F(WetLayerDialogs, OptionsTokenTextAndPlayback) {
    const std::string text = "liquid_ink_options threshold 0.25000 amount 1.50000\n";
    EXPECT_EQ(edit_test::Export(edit_test::Import(text)), text);
    EXPECT_EQ(edit_test::Export(edit_test::Import("liquid_ink_options threshold 3 amount -1\n")),
              "liquid_ink_options threshold 2.00000 amount 0.00000\n");
    gLayerTokens.clear();
    ASSERT_TRUE(Play("liquid_ink_options threshold 0.75 amount 2\n"));
    EXPECT_EQ(gWet.stored_threshold, 0.75f);
    EXPECT_EQ(gWet.stored_amount, 2.0f);
    EXPECT_EQ(gWet.rendered, 1);
    EXPECT_TRUE(gLayerTokens.empty());  // not recorded again
    item->kind = kItemRaster;
    ASSERT_TRUE(Play("liquid_ink_options threshold 0.5 amount 1\n"));
    EXPECT_EQ(gWet.stored, 1);
}

}  // namespace wet_layer_dialogs_test
