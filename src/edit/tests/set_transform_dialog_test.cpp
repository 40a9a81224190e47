// The Set Transform dialog: the shown values and caption, the aspect ratio that keeps both scales
// equal, out-of-range scales sending the user back, the refused slants, and a new transform
// applied about the source's centre with undo and its token.
#include "document/reference_layers.h"
#include "edit/layer_attribute_dialog.h"
#include "edit/set_transform_dialog.h"
#include "layer_edit_fixture.h"
#include "platform/string_table.h"

namespace set_transform_dialog_test {

using layer_edit_test::gLayerTokens;
using Vimbo::Tessary::LayerDialogHost;
using Vimbo::Tessary::SetTransformSources;
using Vimbo::Tessary::set_transform_sources;

// What the user does in each run of the dialog, and what it showed.
struct Typing {
    float horizontal = -1, vertical = -1, angle = -999, slant = -999;  // typed when not the mark
    int answer = 1;
};
struct Shown {
    float horizontal, vertical, angle, slant;
    bool aspect, retain;
    std::wstring caption;
};
std::vector<Typing> gRuns;
std::vector<Shown> gShown;

int RunSetTransform(void*) {
    SetTransformSources& s = set_transform_sources();
    gShown.push_back({s.horizontal.getValue(), s.vertical.getValue(), s.angle.getValue(), s.slant.getValue(),
                      s.aspectRatio.getValue(), s.retainAlpha.getValue(), s.reference.getValue()});
    if (gRuns.empty()) return 0;
    const Typing t = gRuns.front();
    gRuns.erase(gRuns.begin());
    if (t.horizontal >= 0) s.horizontal.setValue(t.horizontal, nullptr);
    if (t.vertical >= 0) s.vertical.setValue(t.vertical, nullptr);
    if (t.angle > -999) s.angle.setValue(t.angle, nullptr);
    if (t.slant > -999) s.slant.setValue(t.slant, nullptr);
    return t.answer;
}

class SetTransform : public layer_edit_test::LayerEditTest {
protected:
    void SetUp() override {
        LayerEditTest::SetUp();
        gRuns.clear();
        gShown.clear();
        using Vimbo::Tessary::Utility::String::Table;
        ASSERT_TRUE(Table::instance()->load(TKVStringUTF8(std::string(TESSARY_RESOURCE_DIR) + "/TessaryStrings.xml"),
                                            false, false));
        LayerDialogHost dialogs;
        dialogs.create = [](const char*) -> void* { return &gRuns; };
        dialogs.run_modal = RunSetTransform;
        Vimbo::Tessary::SetLayerDialogHost(dialogs);
    }
    void TearDown() override {
        Vimbo::Tessary::SetLayerDialogHost(LayerDialogHost{});
        Vimbo::Tessary::Utility::String::Table::finalize();
        LayerEditTest::TearDown();
    }
    // A 20 x 10 source shown through a reference at `scale` (per cent of each axis), at (4, 6).
    layer* Reference(double h_percent, double v_percent) {
        layer* src = make_picture_scrap(10, 20, 0x00102030u, false);
        src->bounds = Rect{0, 0, 10, 20};
        insqueue(doc->children.prev, src);
        ref_trans t = identity_ref_trans(0, 0);
        const standard_xform s{static_cast<int32_t>(h_percent / 100 * 65536), static_cast<int32_t>(v_percent / 100 * 65536),
                               0, 0};
        standard_xform_to_transform(&s, &t);
        t.dest_x = 4 * 65536, t.dest_y = 6 * 65536;
        layer* r = create_reference(src, &t, false);
        EXPECT_NE(r, nullptr);
        insqueue(doc->children.prev, r);
        Current(r);
        return r;
    }
    static double CentreX(const layer* r) { return (r->bounds.left + r->bounds.right) / 2.0; }
    static double CentreY(const layer* r) { return (r->bounds.top + r->bounds.bottom) / 2.0; }
};

TEST_F(SetTransform, ShowsTheTransformAndKeepsTheScalesTogether) {
    Reference(50, 50);
    EXPECT_FALSE(set_transform_dialog());  // cancelled
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_NEAR(gShown[0].horizontal, 50, 1e-3);
    EXPECT_NEAR(gShown[0].vertical, 50, 1e-3);
    EXPECT_NEAR(gShown[0].angle, 0, 1e-3);
    EXPECT_NEAR(gShown[0].slant, 0, 1e-3);
    EXPECT_TRUE(gShown[0].aspect);
    EXPECT_EQ(gShown[0].caption, L"Reference image: 20 x 10 pixels");
    // Scales within a tenth of a per cent of each other count as kept together.
    struct Case {
        double h, v;
        bool aspect;
    } cases[] = {{50, 50.05, true}, {50, 50.2, false}, {50.2, 50, false}};
    for (const Case& c : cases) {
        Reference(c.h, c.v);
        gShown.clear();
        set_transform_dialog();
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].aspect, c.aspect) << c.h << " " << c.v;
    }
    // With the aspect ratio on, a typed scale in range is copied into the other field.
    SetTransformSources& s = set_transform_sources();
    s.aspectRatio.setValue(true, nullptr);
    s.vertical.setValue(70, nullptr);
    s.horizontal.setValue(120, nullptr);
    EXPECT_EQ(s.vertical.getValue(), 120);
    s.horizontal.setValue(1200, nullptr);
    EXPECT_EQ(s.vertical.getValue(), 120);
    s.aspectRatio.setValue(false, nullptr);
    s.horizontal.setValue(90, nullptr);
    EXPECT_EQ(s.vertical.getValue(), 120);
}

TEST_F(SetTransform, OutOfRangeScalesAskAgainAndSteepSlantsChangeNothing) {
    layer* r = Reference(100, 100);
    const ref_trans before = get_ref_transform(r);
    // 0.5 and 1001 bring the dialog back; the third run is taken.
    gRuns = {{0.5f}, {1001}, {50}};  // the aspect ratio is on: the vertical follows
    EXPECT_TRUE(set_transform_dialog());
    EXPECT_EQ(gShown.size(), 3u);
    EXPECT_NEAR(gShown[1].horizontal, 0.5, 1e-3) << "shown as the user left it";
    EXPECT_EQ(get_ref_transform(r).forwards_xx, 32768);
    EXPECT_EQ(get_ref_transform(r).forwards_yy, 32768);
    undo(false);
    EXPECT_EQ(get_ref_transform(r).forwards_xx, before.forwards_xx);
    // A slant from 80 to 90 degrees ends the dialog without a change; -85 is applied.
    redo();
    undo(false);
    gRuns = {{100, 100, 0, 85}};
    EXPECT_FALSE(set_transform_dialog());
    EXPECT_EQ(std::memcmp(&before, r->reference_transform, sizeof before), 0);
    EXPECT_EQ(doc->undo_queue.next, &doc->undo_queue) << "no step";
    gRuns = {{100, 100, 0, -85}};
    EXPECT_TRUE(set_transform_dialog());
    EXPECT_NE(get_ref_transform(r).forwards_xy, 0);
}

TEST_F(SetTransform, ATurnKeepsTheCentreAndEvenAnUnchangedOkIsAStep) {
    layer* r = Reference(100, 100);
    const double cx = CentreX(r), cy = CentreY(r);
    gLayerTokens.clear();
    gRuns = {{100, 100, 90, 0}};
    ASSERT_TRUE(set_transform_dialog());
    EXPECT_EQ(r->bounds.right - r->bounds.left, 10) << "turned on its side";
    EXPECT_NEAR(CentreX(r), cx, 1.0);
    EXPECT_NEAR(CentreY(r), cy, 1.0);
    ASSERT_FALSE(gLayerTokens.empty());
    EXPECT_EQ(gLayerTokens.back()[0], kTokenSetTransform);
    undo(false);
    EXPECT_EQ(r->bounds.right - r->bounds.left, 20);
    // OK without typing still makes an undo step, renders and records.
    redo();
    gLayerTokens.clear();
    const queue* newest = doc->undo_queue.next;
    gRuns = {{}};
    ASSERT_TRUE(set_transform_dialog());
    EXPECT_NE(doc->undo_queue.next, newest);
    EXPECT_EQ(gLayerTokens.size(), 1u);
    // Only a reference layer with a source has the dialog.
    Current(Bare("plain", &doc->children));
    gShown.clear();
    EXPECT_FALSE(set_transform_dialog());
    EXPECT_TRUE(gShown.empty());
}

}  // namespace set_transform_dialog_test
