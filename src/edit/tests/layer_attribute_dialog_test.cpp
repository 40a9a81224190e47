// The Layer Attributes dialog model: the name rule with its one-time alert, the web-map controls,
// what an accepted dialog does to the item, and Cancel.
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "binding/event.h"
#include "binding/masked_edit_arguments.h"
#include "document/layer_attributes.h"
#include "edit/layer_attribute_dialog.h"
#include "layer_edit_fixture.h"

namespace layer_attribute_dialog_test {

using layer_edit_test::gLayerTokens;
using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::DataSourceRegistry;
using Vimbo::Tessary::DataBinding::EventResponderRegistry;
using Vimbo::Tessary::DataBinding::WideString;
using namespace Vimbo::Tessary;

struct Dialog {
    bool ok_enabled = true;
    int alerts = 0;
    int answer = 1;
    std::vector<bool> ok_after;  // OK's state after each typed name
    std::vector<std::string> typed;
    // Values the user leaves in the fields before closing (when set).
    const char* name = nullptr;
    float top = 0, left = 0;
    bool set_position = false;
    int web = -1;  // 0 off, 1 on, -1 untouched
    const wchar_t* region = nullptr;
    const char* notes = nullptr;
    // What the dialog showed.
    WideString label_before, label_after;
    bool polygon_after = false;
    WideString region_shown;
    float top_shown = 0;
} gDlg;

int gDialogObject = 0;

template <class T>
T* Src(const char* name) {
    return dynamic_cast<T*>(DataSourceRegistry::instance()->find(std::string(name), false));
}

int RunAttributes(void*) {
    auto* label = Src<DataSource<WideString>>(kLayerNoteLabelSource);
    gDlg.label_before = label->getValue();
    gDlg.region_shown = Src<DataSource<WideString>>(kLayerRegionSource)->getValue();
    gDlg.top_shown = Src<DataSource<float>>(kLayerTopSource)->getValue();
    auto* event = EventResponderRegistry::instance()->find(std::string(kLayerNameUpdateEvent));
    for (const std::string& text : gDlg.typed) {
        const Framework::MaskedEditChangedArguments arguments{TKVStringUTF8(text)};
        event->onEvent(nullptr, nullptr, &arguments);
        gDlg.ok_after.push_back(gDlg.ok_enabled);
    }
    if (gDlg.name) Src<DataSource<TKVStringUTF8>>(kLayerNameSource)->setValue(TKVStringUTF8(gDlg.name), nullptr);
    if (gDlg.set_position) {
        Src<DataSource<float>>(kLayerTopSource)->setValue(gDlg.top, nullptr);
        Src<DataSource<float>>(kLayerLeftSource)->setValue(gDlg.left, nullptr);
    }
    if (gDlg.web >= 0) Src<DataSource<bool>>(kLayerWebSource)->setValue(gDlg.web == 1, nullptr);
    gDlg.label_after = label->getValue();
    gDlg.polygon_after = Src<DataSource<bool>>(kLayerPolygonSource)->getValue();
    if (gDlg.region) Src<DataSource<WideString>>(kLayerRegionSource)->setValue(gDlg.region, nullptr);
    if (gDlg.notes) Src<DataSource<TKVStringUTF8>>(kLayerNotesSource)->setValue(TKVStringUTF8(gDlg.notes), nullptr);
    return gDlg.answer;
}

class LayerAttributeDialogTest : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gDlg = Dialog{};
        LayerDialogHost host;
        host.create = [](const char*) -> void* { return &gDialogObject; };
        host.run_modal = RunAttributes;
        host.enable_ok = [](void*, bool on) { gDlg.ok_enabled = on; };
        host.ok_enabled = [](void*) { return gDlg.ok_enabled; };
        host.stop_alert = [](short id, const TKVStringUTF8& text) {
            EXPECT_EQ(id, kNameTooLongAlert);
            EXPECT_NE(std::string(text.GetUTF8()).find("31"), std::string::npos);
            ++gDlg.alerts;
        };
        SetLayerDialogHost(host);
        // Opaque pixels over (5, 5)-(15, 15), so bounds recomputed from them stay there.
        layer* l = make_picture_scrap(10, 10, 0x00336699u, false);
        l->name = "A";
        l->origin_h = l->origin_v = 5;
        l->bounds = Rect{5, 5, 15, 15};
        insqueue(doc->children.prev, l);
        item = Current(l);
        item->note = "old note";
    }
    void TearDown() override {
        SetLayerDialogHost(LayerDialogHost{});
        LayerEditTest::TearDown();
    }
    picture* item = nullptr;
};

TEST_F(LayerAttributeDialogTest, NameRuleAlertsOnceAsTheNameFirstGrowsTooLong) {
    const std::string n31(31, 'x');
    const std::string astral = std::string(30, 'x') + "\xF0\x9F\x8C\x8A";  // 30 + 2 units
    gDlg.typed = {n31, n31 + "y", n31 + "yz", n31, n31 + "y", "", "a", astral};
    gDlg.answer = 0;
    EXPECT_FALSE(do_floater_options(item));
    EXPECT_EQ(gDlg.ok_after, (std::vector<bool>{true, false, false, true, false, false, true, false}));
    EXPECT_EQ(gDlg.alerts, 3);  // 32 first time, 32 again after 31, the astral name
    // Outside a shown dialog the rule does nothing.
    gDlg.ok_enabled = true;
    LayerAttributeDialog idle;
    const Framework::MaskedEditChangedArguments arguments{TKVStringUTF8("")};
    idle.onNameFilterChanged(nullptr, &arguments);
    EXPECT_TRUE(gDlg.ok_enabled);
}

TEST_F(LayerAttributeDialogTest, WebMapControlsFollowTheCheckBoxAndTheItemKind) {
    item->flags |= CRUISER_MAP_RECT | CRUISER_MAP_OVAL;
    gDlg.answer = 0;
    gDlg.web = 1;
    do_floater_options(item);
    EXPECT_EQ(gDlg.region_shown, L"0");  // rect wins over oval
    EXPECT_EQ(gDlg.label_before, L"Notes:");
    EXPECT_EQ(gDlg.label_after, L"Link (URL):");
    EXPECT_FALSE(gDlg.polygon_after);  // not a shape

    auto* s = new shape();
    s->bounds = Rect{1, 1, 4, 4};
    s->flags = CRUISER_MAP_REGION | CRUISER_MAP_POLY;
    insqueue(doc->children.prev, s);
    gDlg = Dialog{};
    gDlg.answer = 0;
    do_floater_options(s);
    EXPECT_EQ(gDlg.region_shown, L"2");
    EXPECT_EQ(gDlg.label_before, L"Link (URL):");
    EXPECT_TRUE(gDlg.polygon_after);
    gDlg = Dialog{};
    gDlg.answer = 0;
    gDlg.web = 0;
    do_floater_options(s);
    EXPECT_EQ(gDlg.label_after, L"Notes:");
    EXPECT_FALSE(gDlg.polygon_after);
    EXPECT_EQ(s->flags, static_cast<uint32_t>(CRUISER_MAP_REGION | CRUISER_MAP_POLY));  // cancelled
}

TEST_F(LayerAttributeDialogTest, AcceptedDialogRenamesMovesAndSetsTheRegion) {
    item->flags |= CRUISER_MAP_OVAL;
    gDlg.name = "Boat";
    gDlg.set_position = true;
    gDlg.top = 10.7f;
    gDlg.left = -3.2f;
    gDlg.web = 1;
    gDlg.region = L"0";
    gDlg.notes = "";  // emptied: the old note stays
    gLayerTokens.clear();
    ASSERT_TRUE(do_floater_options(item));
    EXPECT_EQ(gDlg.top_shown, 5.0f);
    EXPECT_EQ(item->name, "Boat");
    EXPECT_EQ(item->bounds.top, 10);
    EXPECT_EQ(item->bounds.left, -3);
    EXPECT_EQ(item->note, "old note");
    EXPECT_EQ(item->flags & (CRUISER_MAP_REGION | CRUISER_MAP_RECT | CRUISER_MAP_OVAL),
              static_cast<uint32_t>(CRUISER_MAP_REGION | CRUISER_MAP_RECT));
    EXPECT_EQ(gLayerTokens.back(), (std::vector<int>{kTokenFloatName, 0, 5, -8, 0}));

    // Web region off keeps the region flag; accepting unchanged is still one step and a token.
    gDlg = Dialog{};
    gDlg.web = 0;
    undo_stack_entry* newest = newest_undo_entry(doc);
    gLayerTokens.clear();
    ASSERT_TRUE(do_floater_options(item));
    EXPECT_FALSE(item->flags & CRUISER_MAP_REGION);
    EXPECT_TRUE(item->flags & CRUISER_MAP_RECT);
    EXPECT_NE(newest_undo_entry(doc), newest);
    EXPECT_EQ(gLayerTokens.back(), (std::vector<int>{kTokenFloatName, 0, 0, 0, 0}));
}

TEST_F(LayerAttributeDialogTest, NoItemNoDialogOrCancelChangesNothing) {
    EXPECT_FALSE(do_floater_options(nullptr));
    gDlg.answer = 2;
    gDlg.name = "Other";
    EXPECT_FALSE(do_floater_options(item));
    EXPECT_EQ(item->name, "A");
    LayerDialogHost none;
    SetLayerDialogHost(none);
    EXPECT_FALSE(do_floater_options(item));
    EXPECT_EQ(item->name, "A");
}

}  // namespace layer_attribute_dialog_test
