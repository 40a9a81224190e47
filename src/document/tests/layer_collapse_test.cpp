// Collapsing a group into one raster layer: the span rule, object counts and bounds, which groups
// can be collapsed, the commit question, the operation with undo and redo, and the picture-only
// form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "composite_fixture.h"
#include "document/layer_collapse.h"
#include "document/layer_host.h"
#include "document/layer_masks.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/undo.h"
#include "document/undo_entry.h"

namespace layer_collapse_test {

int gDialogCalls = 0;
int gDialogAnswer = -1;
bool gDialogTicks = false;
bool gDontAsk = false;

class LayerCollapse : public CompositeTest {
protected:
    void SetUp() override {
        CompositeTest::SetUp();
        gDialogCalls = 0;
        MakeDoc(40, 40, 0x00FFFFFFu);
        canvas::main_buffer = doc;
        update_undo_levels(16);
    }
    void TearDown() override {
        SetLayerCollapseHost(LayerCollapseHost{});
        CompositeTest::TearDown();
    }
    layer* Opaque(Rect r, uint32_t colour, cruiser_group* parent, const char* name) {
        layer* l = AddLayer(r, colour, parent);
        l->item_protect = 1;
        l->name = name;
        return l;
    }
    // One collapse as the Collapse command runs it: in its own undo step.
    bool Collapse(cruiser_group* g, short method = 0, uint16_t opacity = 0xFFFF, bool keep = true, bool full = true) {
        doc->set_selected_cruiser(g);  // the commands collapse the current group
        init_operations_undo(136, doc);
        const bool made = collapse_group(g, method, 2, keep, opacity, full);
        done_with_undo();
        return made;
    }
    uint32_t Pixel(picture* p, int row, int col) {
        uint32_t v = 0;
        p->pd->pb_get(static_cast<short>(row - p->origin_v), static_cast<short>(col - p->origin_h), 1, &v);
        return v;
    }
    static std::string Names(queue* list) {
        std::string s;
        for (queue* q = list->next; q != list; q = q->next) {
            auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
            s += (c->kind == kItemGroup ? "G:" : "") + c->name + " ";
        }
        return s;
    }
};

TEST_F(LayerCollapse, SpanFollowsThePlainOverAndCombineRules) {
    const struct {
        uint32_t d, s;
        bool use_alpha, invert;
        uint16_t opacity;
        bool combine, onto_clear;
        uint32_t want;
    } cases[] = {
        // Plain over: half-opaque black over opaque white weighs by X = 32896, opaque result.
        {0x00FFFFFF, 0x7F000000, true, false, 0xFFFF, false, false, 0x007F7F7F},
        {0x00FFFFFF, 0x7F000000, false, false, 0xFFFF, false, false, 0x00000000},  // alpha ignored
        {0x00FFFFFF, 0x00000000, true, false, 0, false, false, 0x00FFFFFF},        // h = 0: untouched
        {0xFF000000, 0x40123456, true, true, 0xFFFF, false, false, 0xBF123456},    // inverted alpha
        // Combine form over a clear pixel copies the source with transparency 255 - h.
        {0xFF000000, 0x00123456, true, false, 0x8000, true, true, 0x7F123456},
    };
    for (const auto& c : cases) {
        uint32_t s = c.s, d = c.d;
        collapse_scan(&s, &d, 1, c.use_alpha, c.invert, c.opacity, c.combine, c.onto_clear);
        EXPECT_EQ(d, c.want) << std::hex << c.d << " " << c.s;
    }
}

TEST_F(LayerCollapse, CountsObjectsAndTakesTheMembersBounds) {
    cruiser_group* g = AddGroup();
    Opaque(Rect{2, 2, 6, 6}, 0x000000FF, g, "a");
    cruiser_group* inner = AddGroup(g);
    Opaque(Rect{10, 12, 14, 20}, 0x000000FF, inner, "b");
    auto* dot = new shape();  // one point: nothing
    dot->point_count = 1;
    dot->flags = CRUISER_SHAPE_FILL | CRUISER_SHAPE_STROKE;
    dot->stroke_width() = 0x10000;
    dot->bounds = Rect{0, 0, 1, 1};
    insqueue(g->children.prev, dot);
    auto* filled = new shape();  // fill on, stroke on with no width: one
    filled->point_count = 4;
    filled->flags = CRUISER_SHAPE_FILL | CRUISER_SHAPE_STROKE;
    filled->bounds = Rect{4, 4, 8, 8};
    insqueue(g->children.prev, filled);
    EXPECT_EQ(collapsed_group_rect(g), 3);
    EXPECT_EQ(g->bounds.top, 0);
    EXPECT_EQ(g->bounds.bottom, 14);
    EXPECT_EQ(g->bounds.right, 20);
    EXPECT_EQ(inner->bounds.left, 12);
    EXPECT_EQ(g->origin_h, g->bounds.left);
}

TEST_F(LayerCollapse, AWatercolourAtAnyDepthRefusesTheCollapse) {
    cruiser_group* g = AddGroup();
    Opaque(Rect{0, 0, 4, 4}, 0, g, "a");
    cruiser_group* inner = AddGroup(g);
    layer* wc = Opaque(Rect{0, 0, 4, 4}, 0, inner, "w");
    doc->set_selected_cruiser(g);
    EXPECT_TRUE(collapsable_group(g));
    wc->kind = kItemWatercolor;
    EXPECT_FALSE(collapsable_group(g));
    EXPECT_FALSE(Collapse(g));
    EXPECT_EQ(Names(&doc->children), "G: ");
    // No group given: the current item decides; a layer is no group.
    doc->set_selected_cruiser(nullptr);
    EXPECT_FALSE(collapsable_group(nullptr));
    wc->kind = kItemRaster;
    doc->set_selected_cruiser(g);
    EXPECT_TRUE(collapsable_group(nullptr));
    doc->set_selected_cruiser(wc);
    EXPECT_FALSE(collapsable_group(nullptr));
}

TEST_F(LayerCollapse, TheNewLayerTakesTheGroupsPlaceAndUndoesAndRedoes) {
    Opaque(Rect{0, 0, 40, 40}, 0x00000000, nullptr, "below");
    cruiser_group* g = AddGroup();
    g->name = "Trees";
    g->selected = 1;
    layer* red = Opaque(Rect{4, 4, 12, 12}, 0x000000FF, g, "red");
    layer* blue = Opaque(Rect{8, 8, 16, 16}, 0x80FF0000, g, "blue");  // half opaque
    Opaque(Rect{0, 0, 2, 2}, 0x00000000, nullptr, "above");
    doc->set_selected_cruiser(g);
    ASSERT_TRUE(Collapse(g));
    EXPECT_EQ(Names(&doc->children), "below Trees above ");
    auto* made = dynamic_cast<layer*>(doc->selected_cruiser);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "Trees");
    EXPECT_TRUE(made->selected);
    EXPECT_EQ(made->opacity, 0xFFFF);
    EXPECT_EQ(made->item_protect, 1);
    EXPECT_EQ(made->bounds.top, 4);
    EXPECT_EQ(made->bounds.right, 16);
    EXPECT_EQ(Pixel(made, 5, 5), 0x000000FFu);    // red alone, copied onto clear
    EXPECT_EQ(Pixel(made, 14, 14), 0x80FF0000u);  // blue alone, half opaque
    EXPECT_EQ(Pixel(made, 2, 2) >> 24, 0xFFu);     // outside every member: clear
    const uint32_t mixed = Pixel(made, 10, 10);    // blue half over red
    EXPECT_EQ(mixed >> 24, 0u);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 0x7F, 2);
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 0x7F, 2);
    // The members keep their own pixels.
    EXPECT_EQ(Pixel(blue, 10, 10), 0x80FF0000u);
    undo(false);
    EXPECT_EQ(Names(&doc->children), "below G:Trees above ");
    EXPECT_EQ(Names(&g->children), "red blue ");
    redo();
    EXPECT_EQ(Names(&doc->children), "below Trees above ");
    (void)red;
}

TEST_F(LayerCollapse, NamesOpacityAndMethodsFollowTheOptions) {
    Opaque(Rect{0, 0, 4, 4}, 0, nullptr, "Layer 3");
    struct Case {
        const char* group_name;
        uint16_t opacity;
        bool keep, full;
        const char* want_name;
        uint16_t want_opacity;
        int16_t want_method;
    } cases[] = {
        {"", 0x4000, false, false, "Layer 4", 0x4000, 11},
        {"Kept", 0x4000, true, true, "Kept", 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        cruiser_group* g = AddGroup();
        g->name = c.group_name;
        Opaque(Rect{0, 0, 4, 4}, 0, g, "m");
        ASSERT_TRUE(Collapse(g, 11, c.opacity, c.keep, c.full));
        auto* made = dynamic_cast<layer*>(doc->selected_cruiser);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->name, c.want_name);
        EXPECT_EQ(made->opacity, c.want_opacity);
        EXPECT_EQ(made->composite_method, c.want_method);
        if (!c.keep) {
            EXPECT_EQ(made->depth_method, 2);
        }
    }
}

TEST_F(LayerCollapse, AMembersLayerMaskShapesTheResultWithoutTouchingTheMember) {
    cruiser_group* g = AddGroup();
    layer* l = Opaque(Rect{0, 0, 8, 8}, 0x0000FF00, g, "m");
    ASSERT_TRUE(new_layer_mask(l, l->bounds, 0));  // hides everything
    l->layer_mask->set_enabled(true);
    doc->set_selected_cruiser(g);
    ASSERT_TRUE(Collapse(g));
    picture* made = static_cast<picture*>(doc->selected_cruiser);
    EXPECT_EQ(Pixel(made, 3, 3) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(l, 3, 3), 0x0000FF00u);
}

TEST_F(LayerCollapse, CommitQuestion) {
    LayerCollapseHost host;
    host.commit_layers_dialog = [](bool* dont_ask) {
        ++gDialogCalls;
        if (gDialogAnswer == 1) *dont_ask = gDialogTicks;
        return gDialogAnswer;
    };
    gDontAsk = false;
    host.commit_layers_dont_ask = [] { return gDontAsk; };
    host.set_commit_layers_dont_ask = [](bool on) { gDontAsk = on; };
    SetLayerCollapseHost(host);
    cruiser_group* g = AddGroup();
    layer* plain = Opaque(Rect{0, 0, 4, 4}, 0, g, "p");
    EXPECT_FALSE(group_needs_commit(g));
    EXPECT_FALSE(group_needs_commit(nullptr));
    plain->reference_kind = 1;
    plain->floater_flag = 1;
    EXPECT_TRUE(group_needs_commit(g));
    plain->reference_kind = 0;
    auto* s = new shape();
    insqueue(g->children.prev, s);
    EXPECT_TRUE(group_needs_commit(g));

    EXPECT_TRUE(commit_all_dialog(nullptr));
    EXPECT_EQ(gDialogCalls, 0);
    gDialogAnswer = -1;  // no dialog could be made
    EXPECT_FALSE(commit_all_dialog(g));
    gDialogAnswer = 2;  // cancelled
    EXPECT_FALSE(commit_all_dialog(g));
    gDialogAnswer = 1;
    gDialogTicks = true;
    EXPECT_TRUE(commit_all_dialog(g));
    EXPECT_EQ(gDialogCalls, 3);
    gDialogAnswer = 2;  // not asked any more
    EXPECT_TRUE(commit_all_dialog(g));
    EXPECT_EQ(gDialogCalls, 3);
    EXPECT_TRUE(gDontAsk);
}

TEST_F(LayerCollapse, ThePictureOnlyFormLeavesTreeAndHistoryAlone) {
    cruiser_group* g = AddGroup();
    g->selected = 1;
    Opaque(Rect{2, 2, 6, 6}, 0x00123456, g, "m");
    doc->set_selected_cruiser(g);
    undo_stack_entry* newest = newest_undo_entry(doc);
    picture* p = collapse_group_2(g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Names(&doc->children), "G: ");
    EXPECT_EQ(newest_undo_entry(doc), newest);
    EXPECT_EQ(Pixel(p, 3, 3), 0x00123456u);
    EXPECT_EQ(p->opacity, 0xFFFF);
    EXPECT_EQ(doc->selected_cruiser, p);  // the selected group's stand-in is current
    doc->set_selected_cruiser(g);
    dispose_picture(p);
    EXPECT_EQ(collapse_group_2(nullptr), nullptr);
}

}  // namespace layer_collapse_test
