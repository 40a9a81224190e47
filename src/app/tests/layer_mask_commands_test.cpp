// The Layers menu's layer-mask rows run through the command table: enabling follows the current
// layer, the commands reach the document's layer masks.
#include <gtest/gtest.h>

#include "../../document/tests/selection_fixture.h"
#include "app/command_registry.h"
#include "app/layer_mask_commands.h"
#include "app/layers_ui_enabler.h"
#include "document/layer_masks.h"
#include "document/masks.h"

namespace {

constexpr const char* kCreate = "MenuLayers|Create_Layer_Mask";
constexpr const char* kFromTransparency = "MenuLayers|Create_LM_From_Transp";
constexpr const char* kEnable = "MenuLayers|Enable_Layer_Mask";
constexpr const char* kApply = "MenuLayers|Apply_Layer_Mask";
constexpr const char* kDelete = "MenuLayers|Delete_Layer_Mask";

class LayerMaskCommands : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        install_layer_mask_commands();
    }
    layer* AddLayer(int16_t kind) {
        const Rect r{10, 20, 110, 220};
        layer* l = make_floating_picture(doc, r, 0x00102030u, true, 0, 0, false);
        l->bounds = r;
        l->origin_h = r.left;
        l->origin_v = r.top;
        l->kind = kind;
        insqueue(doc->children.prev, l);
        doc->set_selected_cruiser(l);
        return l;
    }
    static std::string Enabled() {
        std::string out;
        for (const char* key : {kCreate, kFromTransparency, kEnable, kApply, kDelete}) out += is_command_enabled(key, "") ? '+' : '-';
        return out;
    }
    static void Run(const char* key) { execute_command(key, CMDParams{}); }
};

TEST_F(LayerMaskCommands, RowsFollowTheCurrentLayerAndRunTheCommands) {
    // Without a layer nothing is offered.
    EXPECT_EQ(Enabled(), "-----");
    layer* l = AddLayer(kItemRaster);
    EXPECT_EQ(Enabled(), "++---");
    Run(kCreate);
    ASSERT_NE(l->layer_mask, nullptr);
    EXPECT_TRUE(l->layer_mask->enabled());
    EXPECT_EQ(Enabled(), "--+++");
    EXPECT_EQ(get_command_caption(kEnable, ""), L"Disable Layer Mask");
    Run(kEnable);
    EXPECT_FALSE(l->layer_mask->enabled());
    EXPECT_EQ(get_command_caption(kEnable, ""), L"Enable Layer Mask");
    Run(kEnable);
    EXPECT_TRUE(l->layer_mask->enabled());
    Run(kDelete);
    EXPECT_EQ(l->layer_mask, nullptr);
    EXPECT_EQ(Enabled(), "++---");
    // From transparency, then applied: the mask goes into the pixels and is gone.
    Run(kFromTransparency);
    ASSERT_NE(l->layer_mask, nullptr);
    Run(kApply);
    EXPECT_EQ(l->layer_mask, nullptr);
}

TEST_F(LayerMaskCommands, OnlyLayersThatCanWearAMaskAreOffered) {
    struct Case {
        int16_t kind;
        const char* enabled;
    } const cases[] = {{kItemShape, "+----"}, {kItemText, "+----"}, {kItemWatercolor, "+----"},
                       {kItemLiquidInk, "+----"}, {kItemPlugin, "-----"}, {kItemGroup, "-----"}};
    for (const Case& c : cases) {
        layer* l = AddLayer(c.kind);
        EXPECT_EQ(Enabled(), c.enabled) << c.kind;
        // A row that is off does nothing when run anyway.
        Run(kFromTransparency);
        EXPECT_EQ(l->layer_mask, nullptr) << c.kind;
        l->kind = kItemRaster;  // so that the fixture disposes it as the pixels it is
    }
}

TEST_F(LayerMaskCommands, NewRowsWaitForTheLayersInterface) {
    layer* l = AddLayer(kItemRaster);
    EXPECT_EQ(Enabled(), "++---");
    EXPECT_TRUE(Vimbo::Tessary::LayersUIEnabler::Instance()->source().getValue());
    // A floating selection as the current layer turns the layers interface off, and the New
    // rows with it; the rows of an existing mask do not ask.
    DocumentHost floating = GetDocumentHost();
    floating.get_cruiser_type = [](cruiser*) { return 9; };
    SetDocumentHost(floating);
    EXPECT_EQ(Enabled(), "-----");
    EXPECT_FALSE(Vimbo::Tessary::LayersUIEnabler::Instance()->source().getValue());
    new_layer_mask();
    ASSERT_NE(l->layer_mask, nullptr);
    EXPECT_EQ(Enabled(), "--+++");
    // Without a document it is off too.
    canvas* doc_before = canvas::main_buffer;
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(Vimbo::Tessary::LayersUIEnabler::Instance()->value());
    canvas::main_buffer = doc_before;
}

}  // namespace
