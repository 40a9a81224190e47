// The crop tool: presses routed by modifier (crop model, layer adjuster, colour pick), cursors by
// the handle under the pointer, the palette-state and begin hooks, and the outline it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/crop_info.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "tools/crop_tool.h"
#include "tools/cursor.h"
#include "tools/dropper_tool.h"
#include "tools/replacement_host.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"

namespace {

namespace Tools = Vimbo::Tessary::Tools;
namespace Doc = Vimbo::Tessary::Document;
using Doc::DocEvent;
using Doc::DocPoint;
using Doc::EditArea;
using Vimbo::Neutral::QNPoint;
using Vimbo::Neutral::QNRect;
using CropWindowRect = Vimbo::Tessary::Utility::Rect;

constexpr uint32_t kCommand = Doc::kDocCommand, kShift = Doc::kDocShift, kOption = Doc::kDocOption,
                   kControl = Doc::kDocControl;

struct CropSeen {
    std::vector<std::string> calls;
    std::vector<int> cursors;
    bool refusePress = false;
    crop_info record;
    bool recordMade = false;
};
CropSeen gCrop;

struct CropActiveWindow : Doc::DocWindow {
    explicit CropActiveWindow(const CropWindowRect& r) : DocWindow(r) { SetWindowRef(this); }
    bool isActive() const override { return true; }
};

// Records the polygons drawn and the pen of each.
struct CropRecordingContext : Vimbo::Neutral::QNDrawingContext {
    std::vector<std::vector<QNPoint>> polys;
    std::vector<const Vimbo::Neutral::QNPen*> polyPens;
    const Vimbo::Neutral::QNPen* currentPen = nullptr;
    bool highQuality = false;
    CropRecordingContext() : QNDrawingContext(nullptr) { updateRect = QNRect(0, 0, 500, 400); }
    void SetRenderingModeHighQuality() override { highQuality = true; }
    void SetRenderingModeHighSpeed() override { highQuality = false; }
    void SetPen(const Vimbo::Neutral::QNPen* p) override { currentPen = p; }
    void SetBrush(const Vimbo::Neutral::QNBrush*) override {}
    void DrawImage(Vimbo::Neutral::QNImage*, const QNPoint&, bool) override {}
    void DrawLine(const QNPoint&, const QNPoint&) override {}
    void DrawRect(const QNRect&) override {}
    void DrawOval(const QNRect&) override {}
    void FillRect(const QNRect&) override {}
    void FillOval(const QNRect&) override {}
    void DrawPoly(const QNPoint* points, int count, bool, bool, bool) override {
        polys.emplace_back(points, points + count);
        polyPens.push_back(currentPen);
    }
    void DrawCurve(const Vimbo::Neutral::QNCurve&) override {}
    void DrawText(const wchar_t*, const QNPoint&, float) override {}
    Vimbo::Neutral::QNFont* CreateFont(const wchar_t*, float, bool, bool) override { return nullptr; }
    Vimbo::Neutral::QNImage* CreateImage(bool) override { return nullptr; }
    void SetFont(Vimbo::Neutral::QNFont*) override {}
    QNRect MeasureText(const wchar_t*) override { return QNRect(0, 0, 0, 0); }
};

class CropToolTest : public ::testing::Test {
protected:
    canvas doc{false};
    CropActiveWindow window{CropWindowRect{0, 0, 500, 400}};
    EditArea* area = nullptr;
    Tools::CCropTool* tool = nullptr;

    void SetUp() override {
        gCrop = CropSeen{};
        doc.width = 500;
        doc.height = 400;
        canvas::main_buffer = &doc;
        area = new EditArea(CropWindowRect{0, 0, 500, 400}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        EditArea::SetCurrent(area);
        Tools::CropModelDoors doors;
        doors.mouse_event = [](const DocEvent& e, int phase, float tolerance) {
            gCrop.calls.push_back("crop" + std::to_string(phase) + " " + std::to_string(e.window_point.x) +
                                  "," + std::to_string(e.window_point.y) + " " +
                                  std::to_string(int(tolerance)));
            return phase == Tools::kCropPress && gCrop.refusePress;
        };
        doors.crop_record = [](canvas*) {
            gCrop.recordMade = true;
            return &gCrop.record;
        };
        doors.animate = [](canvas*) { gCrop.calls.push_back("animate"); };
        doors.update_controls = [] { gCrop.calls.push_back("controls"); };
        Tools::SetCropModelDoors(doors);
        Tools::ToolsHost tools;
        tools.framework_loaded = [] { return true; };
        tools.show_cursor_id = [](int id) { gCrop.cursors.push_back(id); };
        Tools::SetToolsHost(tools);
        Tools::ReplacementHost replacements;
        replacements.handle_drag = [](const DocEvent&, int phase, Tools::CTool*) {
            gCrop.calls.push_back("layer" + std::to_string(phase));
        };
        replacements.floater_hotspot = [](EditArea*, Point) { return -1; };
        replacements.composited_pixel = [](canvas*, short, short) { return 0xFF102030u; };
        replacements.set_rgb = [](uint32_t, Tools::ColorSelector) { gCrop.calls.push_back("pick"); };
        Tools::SetReplacementHost(replacements);
        Tools::RegisterCropTool();
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolCropId));
        tool = dynamic_cast<Tools::CCropTool*>(Tools::CToolSelector::g_Tool.m_pTool.get());
        ASSERT_NE(tool, nullptr);
    }
    void TearDown() override {
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
        EditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        doc.crop_info = nullptr;
        Tools::SetCropModelDoors(Tools::CropModelDoors{});
        Tools::SetToolsHost(Tools::ToolsHost{});
        Tools::SetReplacementHost(Tools::ReplacementHost{});
        Tools::CTool::SetBulkTransformIdentity();
        Tools::CDropperTool::droppering = false;
    }
    // At 100 % with the picture centred, window = picture (the window and picture are the same size).
    DocEvent At(int x, int y, uint32_t m = 0) { return DocEvent(&window, DocPoint{x, y}, true, m); }
};

} // namespace

TEST_F(CropToolTest, PressesGoByModifier) {
    const struct {
        uint32_t modifiers;
        const char* down;
        bool dragStarts;
    } cases[] = {
        {0, "crop0 40,30 16", true},
        {kShift, "crop0 40,30 16", true}, // the model draws a square
        {kControl, "crop0 40,30 16", true},
        {kCommand, "layer0", false},
        {kCommand | kShift, "layer0", false},
        {kCommand | kOption, "layer0", false},
        {kOption, "pick", false},
    };
    for (const auto& c : cases) {
        gCrop.calls.clear();
        tool->m_bActionActive = false;
        tool->OnMouseDown(At(40, 30, c.modifiers));
        ASSERT_FALSE(gCrop.calls.empty()) << c.modifiers;
        EXPECT_EQ(gCrop.calls.front(), c.down) << c.modifiers;
        EXPECT_TRUE(tool->m_bActionActive) << c.modifiers;
        EXPECT_EQ(tool->cropDragActive(), c.dragStarts) << c.modifiers;
        tool->OnMouseMove(At(60, 50, c.modifiers));
        tool->OnMouseUp(At(60, 50, c.modifiers));
        EXPECT_FALSE(tool->cropDragActive());
        if (c.dragStarts) {
            EXPECT_EQ(gCrop.calls, (std::vector<std::string>{c.down, "crop1 60,50 16", "crop2 60,50 16"}))
                << c.modifiers;
            EXPECT_FALSE(tool->m_bActionActive);
        }
        // An Option pick never reaches the crop rectangle.
        if (c.modifiers == kOption) EXPECT_EQ(gCrop.calls, (std::vector<std::string>{"pick"}));
        tool->adjustKind = Tools::kAdjustNone;
        Tools::CDropperTool::droppering = false;
    }
}

TEST_F(CropToolTest, RefusedPressStartsNoDrag) {
    gCrop.refusePress = true;
    tool->OnMouseDown(At(40, 30));
    EXPECT_FALSE(tool->m_bActionActive);
    EXPECT_FALSE(tool->cropDragActive());
    tool->OnMouseMove(At(50, 30));
    EXPECT_EQ(gCrop.calls, (std::vector<std::string>{"crop0 40,30 16"}));
}

TEST_F(CropToolTest, CursorFollowsTheHandleUnderThePointer) {
    // No rectangle yet: tracking makes the record and shows the plain cursor.
    tool->OnTrackCursor(At(100, 100));
    EXPECT_TRUE(gCrop.recordMade);
    ASSERT_FALSE(gCrop.cursors.empty());
    EXPECT_EQ(gCrop.cursors.back(), Tools::kCropCursorAway);

    gCrop.record.crop = Rect{100, 100, 300, 400}; // top, left, bottom, right
    const struct {
        int x, y, cursor;
    } cases[] = {
        {100, 100, 117}, {250, 100, 119}, {399, 100, 116}, {399, 200, 118}, {399, 299, 121},
        {250, 299, 119}, {100, 299, 120}, {100, 200, 118}, {250, 200, 216}, {10, 10, 2},
    };
    for (const auto& c : cases) {
        tool->OnTrackCursor(At(c.x, c.y));
        EXPECT_EQ(gCrop.cursors.back(), c.cursor) << c.x << "," << c.y;
    }
    tool->OnTrackCursor(At(250, 200, kOption));
    EXPECT_EQ(gCrop.cursors.back(), Vimbo::Tessary::kDropperCursor);
}

TEST_F(CropToolTest, PaletteStateDropsTheSelectionAndBeginAnimatesAShownRectangle) {
    doc.marquee_flag = 1;
    EXPECT_TRUE(tool->ChangePaletteState());
    EXPECT_EQ(doc.marquee_flag, 0);
    EXPECT_EQ(gCrop.calls, (std::vector<std::string>{"controls"}));

    // Without crop information nothing animates; with it (and a window) the marquee starts.
    gCrop.calls.clear();
    LayerHost saved = GetLayerHost();
    LayerHost layers = saved;
    layers.window_edit_area = [](Doc::DocWindow* w) { return EditArea::GetFromWindow(w); };
    SetLayerHost(layers);
    doc.window = &window;
    tool->BeginTool(Tools::kToolBrushId);
    EXPECT_TRUE(gCrop.calls.empty());
    doc.crop_info = &gCrop.record;
    tool->BeginTool(Tools::kToolBrushId);
    EXPECT_EQ(gCrop.calls, (std::vector<std::string>{"animate"}));
    doc.window = nullptr;
    SetLayerHost(saved);
}

TEST_F(CropToolTest, OverlayDrawsHaloOutlineAndNothingWhenHidden) {
    gCrop.record.crop = Rect{100, 100, 300, 400};
    doc.crop_info = &gCrop.record;
    CropRecordingContext hidden;
    tool->DrawOverlay(hidden, area);
    EXPECT_TRUE(hidden.polys.empty());

    gCrop.record.shown = 1;
    CropRecordingContext ctx;
    tool->DrawOverlay(ctx, area);
    ASSERT_GE(ctx.polys.size(), 2u);
    // The halo first (white, eight points a pixel off the corners), then the corners (black).
    ASSERT_EQ(ctx.polys[0].size(), 8u);
    EXPECT_EQ(ctx.polyPens[0], Vimbo::Neutral::QNPen::WhitePen());
    const std::vector<QNPoint>& corners = ctx.polys[1];
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(ctx.polyPens[1], Vimbo::Neutral::QNPen::BlackPen());
    const float expected[4][2] = {{100, 100}, {400, 100}, {400, 300}, {100, 300}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corners[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(corners[i].y, expected[i][1]) << i;
        EXPECT_NEAR(std::abs(ctx.polys[0][2 * i].x - corners[i].x) +
                        std::abs(ctx.polys[0][2 * i].y - corners[i].y),
                    1.0, 1e-4)
            << i;
    }
    // The handles follow; rendering returns to high speed.
    EXPECT_GT(ctx.polys.size(), 2u);
    EXPECT_FALSE(ctx.highQuality);
    // The window rectangle is kept for the invalidation, far edges one past.
    EXPECT_EQ(gCrop.record.window.left, 100);
    EXPECT_EQ(gCrop.record.window.bottom, 301);

    // Outside the area to draw, nothing.
    CropRecordingContext away;
    away.updateRect = QNRect(450, 350, 20, 20);
    tool->DrawOverlay(away, area);
    EXPECT_TRUE(away.polys.empty());
}
