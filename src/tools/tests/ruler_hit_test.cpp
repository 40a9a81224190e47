// Presses on the rulers: guides dragged out of a ruler or grabbed by their marker, the options on
// Option and double clicks, and the origin in the corner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "document/layer_host.h"
#include "tools/replacement_host.h"
#include "tools/ruler_hit.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/rulers.h"
#include "view/view_host.h"

namespace {

namespace Tools = Vimbo::Tessary::Tools;
namespace Doc = Vimbo::Tessary::Document;
using RulerHitRect = Vimbo::Tessary::Utility::Rect;

struct RulerHitSeen {
    std::vector<std::string> dialogs;
    std::vector<int> cursors;
};
RulerHitSeen gRulerHit;

class RulerHitTest : public ::testing::Test {
protected:
    canvas doc{false};
    Doc::DocWindow window{RulerHitRect{0, 0, 400, 300}};
    Doc::EditArea* area = nullptr;
    Tools::CTool* tool = nullptr;
    uint32_t clock = 1000;

    void SetUp() override {
        gRulerHit = RulerHitSeen{};
        doc.width = 400;
        doc.height = 300;
        doc.ruler_settings = make_ruler_settings();
        doc.guides = make_guide_settings();
        ruler_settings_of(&doc)->shown = true;
        area = new Doc::EditArea(RulerHitRect{0, 0, 400, 300}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        Doc::EditArea::SetCurrent(area);
        canvas::main_buffer = &doc;
        Tools::ToolsHost tools;
        tools.framework_loaded = [] { return true; };
        tools.show_cursor_id = [](int id) { gRulerHit.cursors.push_back(id); };
        Tools::SetToolsHost(tools);
        Tools::SetReplacementHost(Tools::ReplacementHost{});
        Tools::InstallRulersIntoTools();
        Tools::RulerDialogs dialogs;
        dialogs.ruler_options = [] { gRulerHit.dialogs.push_back("rulers"); };
        dialogs.guide_options = [](one_guide_rec* g, bool vertical) {
            gRulerHit.dialogs.push_back(std::string(vertical ? "vertical " : "horizontal ") +
                                        std::to_string(g->position / 65536));
        };
        Tools::SetRulerDialogs(dialogs);
        Tools::ResetRulerClicks();
        tool = new Tools::CTool;
        Tools::CToolSelector::g_Tool.m_pTool.reset(tool);
    }
    void TearDown() override {
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
        Tools::CTool::m_pToolSpecificPointer = nullptr;
        Tools::CTool::m_pToolEditArea = nullptr;
        Doc::EditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        Tools::SetRulerDialogs(Tools::RulerDialogs{});
        Tools::SetToolsHost(Tools::ToolsHost{});
        Tools::SetReplacementHost(Tools::ReplacementHost{});
        Doc::SetViewHost(Doc::ViewHost{});
        free_ruler_or_guide_settings(doc.ruler_settings);
        free_ruler_or_guide_settings(doc.guides);
        doc.ruler_settings = doc.guides = nullptr;
    }
    // A press at a window point, a second later than the last one unless `soon`.
    void Press(int x, int y, uint32_t modifiers = 0, bool soon = false) {
        clock += soon ? 2 : 120;
        tool->m_bActionActive = false;
        tool->m_nReplacementTool = Tools::kNoReplacement;
        Tools::ruler_hit(Doc::DocEvent(area, Doc::DocPoint{x, y}, true, modifiers, clock));
    }
    std::vector<int> Vertical() {
        std::vector<int> out;
        for (one_guide_rec* g : guides_in_order(&doc, true)) out.push_back(g->position / 65536);
        return out;
    }
    // The window x of a picture x.
    int WindowX(int pictureX) {
        int at[2] = {pictureX * 65536, 0};
        Point w{0, 0};
        area->picture_fixed_to_window_point(at, &w);
        return w.h;
    }
};

}  // namespace

TEST_F(RulerHitTest, TopRulerPressMakesAGuideAndHandsItToTheDrag) {
    // Hidden rulers take no press.
    ruler_settings_of(&doc)->shown = false;
    Press(100, 8);
    EXPECT_TRUE(Vertical().empty());
    ruler_settings_of(&doc)->shown = true;

    // Option opens the ruler options and makes no guide.
    Press(100, 8, Doc::kDocOption);
    EXPECT_EQ(gRulerHit.dialogs, (std::vector<std::string>{"rulers"}));
    EXPECT_TRUE(Vertical().empty());

    // Without guides the press switches them on and makes a vertical guide at the click.
    Press(100, 8);
    ASSERT_EQ(Vertical().size(), 1u);
    Doc::DocEvent probe(area, Doc::DocPoint{100, 8}, true, 0, clock);
    EXPECT_EQ(Vertical()[0], probe.picture_point.x);
    EXPECT_TRUE(guide_settings_of(&doc)->guidesShown);
    EXPECT_EQ(tool->m_nReplacementTool, Tools::kReplacementVerticalGuide);
    EXPECT_EQ(Tools::CTool::m_pToolSpecificPointer, guides_in_order(&doc, true)[0]);
    EXPECT_EQ(gRulerHit.cursors.back(), Tools::kRulerGuideCursorVertical);

    // With guides hidden and guides present, the ruler does nothing.
    guide_settings_of(&doc)->guidesShown = false;
    Press(200, 8);
    EXPECT_EQ(Vertical().size(), 1u);
}

TEST_F(RulerHitTest, MarkersAreGrabbedOpenedOrPassedWhenLocked) {
    guide_settings_of(&doc)->guidesShown = true;
    one_guide_rec* guide = add_guide_direct(&doc, 150 * 65536, true);
    const int x = WindowX(150);
    // A single press on the marker grabs the guide itself.
    Press(x + 2, 8);
    EXPECT_EQ(Vertical().size(), 1u);
    EXPECT_EQ(Tools::CTool::m_pToolSpecificPointer, guide);
    // A double press opens its options.
    Press(x + 2, 8, 0, true);
    EXPECT_EQ(gRulerHit.dialogs, (std::vector<std::string>{"vertical 150"}));
    // A locked guide's marker gives a new guide there.
    guide->locked = true;
    Press(x, 8);
    EXPECT_EQ(Vertical().size(), 2u);
    EXPECT_NE(Tools::CTool::m_pToolSpecificPointer, guide);
}

TEST_F(RulerHitTest, LeftRulerAndCorner) {
    Press(8, 120);
    ASSERT_EQ(guides_in_order(&doc, false).size(), 1u);
    EXPECT_EQ(tool->m_nReplacementTool, Tools::kReplacementHorizontalGuide);

    ruler_settings_of(&doc)->originX = 5 * 65536;
    ruler_settings_of(&doc)->originY = 7 * 65536;
    Press(5, 5);
    EXPECT_EQ(tool->m_nReplacementTool, Tools::kReplacementRulerOrigin);
    EXPECT_EQ(gRulerHit.cursors.back(), Tools::kRulerOriginCursor);
    Press(5, 5, 0, true);
    EXPECT_EQ(ruler_settings_of(&doc)->originX, 0);
    EXPECT_EQ(ruler_settings_of(&doc)->originY, 0);
}
