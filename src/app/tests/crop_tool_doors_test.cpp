// The crop tool as the start-up wires it: tool id 9 makes the crop tool, and a drag in a
// document's edit area draws the document's crop rectangle through the crop operations, in
// picture pixels; an Option press beside it leaves it alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../document/tests/selection_fixture.h"
#include "app/crop_tool_doors.h"
#include "document/crop_info.h"
#include "document/items.h"
#include "edit/crop_tool.h"
#include "tools/crop_tool.h"
#include "tools/dropper_tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

namespace {

namespace Tools = Vimbo::Tessary::Tools;
namespace View = Vimbo::Tessary::Document;
using CropTestRect = Vimbo::Tessary::Utility::Rect;

std::vector<int> gCropCursors;

class CropToolDoorsTest : public SelectionTest {
protected:
    std::unique_ptr<View::DocWindow> window;
    View::EditArea* area = nullptr;

    void SetUp() override {
        SelectionTest::SetUp();
        View::InstallViewIntoDocument();
        gCropCursors.clear();
        Tools::ToolsHost tools;
        tools.framework_loaded = [] { return true; };
        tools.show_cursor_id = [](int id) { gCropCursors.push_back(id); };
        Tools::SetToolsHost(tools);
        window = std::make_unique<View::DocWindow>(CropTestRect{0, 0, 400, 300});
        window->CreateControls(*doc);
        area = window->GetEditArea();
        area->set_view_transform();
        View::EditArea::SetCurrent(area);
        install_crop_tool();
        Tools::CToolSelector::g_Tool.SetNewTool(Tools::kToolCropId);
    }
    void TearDown() override {
        Tools::CToolSelector::g_Tool.SetNewTool(Tools::kToolBrushId);
        View::EditArea::SetCurrent(nullptr);
        doc->window = nullptr;
        window.reset();
        destroy_crop_info(doc);
        SetCropToolHost(CropToolHost{});
        Tools::SetCropModelDoors(Tools::CropModelDoors{});
        Tools::SetToolsHost(Tools::ToolsHost{});
        Tools::CDropperTool::droppering = false;
        SelectionTest::TearDown();
    }
    View::DocEvent At(int x, int y, uint32_t modifiers = 0) {
        return View::DocEvent(area, View::DocPoint{x, y}, true, modifiers, 1000);
    }
    Tools::CTool* Tool() { return Tools::CToolSelector::g_Tool.current(); }
};

} // namespace

TEST_F(CropToolDoorsTest, ADragDrawsTheDocumentsCropRectangle) {
    ASSERT_NE(dynamic_cast<Tools::CCropTool*>(Tool()), nullptr);
    // The view shows the whole 400 x 300 picture at 100 %: window and picture points agree.
    View::DocEvent probe = At(50, 40);
    ASSERT_EQ(probe.picture_point.x, 50);
    ASSERT_EQ(probe.picture_point.y, 40);

    Tool()->OnMouseDown(At(50, 40));
    Tool()->OnMouseMove(At(100, 80));
    Tool()->OnMouseMove(At(150, 120));
    Tool()->OnMouseUp(At(150, 120));
    crop_info* info = static_cast<crop_info*>(doc->crop_info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->crop.left, 50);
    EXPECT_EQ(info->crop.top, 40);
    EXPECT_EQ(info->crop.right, 151);
    EXPECT_EQ(info->crop.bottom, 121);
    EXPECT_EQ(info->shown, 1);

    // Over the middle the cursor is the move cursor; an Option press there picks a colour and
    // leaves the rectangle as it was.
    Tool()->OnTrackCursor(At(100, 80));
    ASSERT_FALSE(gCropCursors.empty());
    EXPECT_EQ(gCropCursors.back(), Tools::kCropCursorInside);
    Tool()->OnMouseDown(At(100, 80, View::kDocOption));
    Tool()->OnMouseUp(At(100, 80, View::kDocOption));
    EXPECT_EQ(info->crop.left, 50);
    EXPECT_EQ(info->crop.right, 151);
}
