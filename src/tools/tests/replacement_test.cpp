// The replacement operations through the event entry points with the space bar and modifiers
// held in the key-state map, and the adjuster base's handles and invalidation.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document/items.h"
#include "document/layer_selection.h"
#include "document/undo_entry.h"
#include "host/ticks.h"
#include "tools/adjuster_tool.h"
#include "tools/dropper_tool.h"
#include "tools/event_entry.h"
#include "tools/replacement_host.h"
#include "tools/rotate_tool.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/zoom_control.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Tools;
using Document::DocEvent;
using Document::DocPoint;
using Document::DocWindow;
using Document::EditArea;
using Document::kDocCommand;
using Document::kDocControl;
using Document::kDocOption;
using Document::kDocShift;
using URect = Vimbo::Tessary::Utility::Rect;
namespace Neutral = Vimbo::Neutral;

namespace {

constexpr short kToolHandId = 32;

struct Seen {
    std::set<uint16_t> keys;
    int32_t ticks = 1000;
    std::vector<std::string> calls;
    int32_t guidePosition = 0;
    int invalidations = 0;
    int hotspot = -1;
    std::vector<int> gestureKinds;
    std::vector<uint32_t> dragModifiers;
    int picks = 0;
};
Seen gSeen;

struct ActiveWindow : DocWindow {
    explicit ActiveWindow(const URect& r) : DocWindow(r) { SetWindowRef(this); }
    bool isActive() const override { return true; }
};

// A plain tool over a 1000 x 800 picture in a 500 x 400 window, with every door noting its calls.
class Replacements : public ::testing::Test {
protected:
    canvas doc{false};
    ActiveWindow window{URect{0, 0, 500, 400}};
    EditArea* area = nullptr;

    void SetUp() override {
        gSeen = Seen{};
        SetTickCountSource([] { return gSeen.ticks; });
        doc.width = 1000;
        doc.height = 800;
        canvas::main_buffer = &doc;
        area = new EditArea(URect{0, 0, 500, 400}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        EditArea::SetCurrent(area);
        ToolsHost tools;
        tools.key_is_down = [](uint16_t code) { return gSeen.keys.count(code) > 0; };
        SetToolsHost(tools);
        SetReplacementHost(recordingHost());
        auto* plain = new CTool;
        plain->m_nToolId = kToolHandId;
        CToolSelector::g_Tool.m_pTool.reset(plain);
    }
    void TearDown() override {
        CToolSelector::g_Tool.m_pTool.reset(CToolSelector::CreateTool(kToolBrushId));
        EditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        SetToolsHost(ToolsHost{});
        SetReplacementHost(ReplacementHost{});
        SetTickCountSource(nullptr);
        CTool::KillToolTempStorage();
        CTool::SetBulkTransformIdentity();
        CDropperTool::droppering = false;
    }
    static ReplacementHost recordingHost() {
        ReplacementHost h;
        h.frisket_operation = [](FrisketOperation op, const DocEvent&, int phase, CTool*) {
            gSeen.calls.push_back("path" + std::to_string(int(op)) + "." + std::to_string(phase));
        };
        h.frisket_pick_then_trans = [](const DocEvent&, CTool*) { gSeen.calls.push_back("pick"); };
        h.guide_window_rect = [](EditArea*, void*, bool, ::Rect* r) {
            *r = ::Rect{0, 10, 400, 11};
            return true;
        };
        h.move_guide = [](EditArea*, void*, Point p, bool) { gSeen.guidePosition = (p.h + 250) * 65536; };  // at 100 %
        h.guide_position = [](void*) { return gSeen.guidePosition; };
        h.delete_guide = [](canvas*, void*) { gSeen.calls.push_back("delete"); };
        h.readd_guide = [](canvas*, void*, bool vertical) { gSeen.calls.push_back(vertical ? "readd v" : "readd h"); };
        h.set_new_ruler_origin = [](EditArea*, Point) { gSeen.calls.push_back("origin"); };
        h.shift_pattern = [](picture*, short which, short dx, short dy) {
            gSeen.calls.push_back("shift" + std::to_string(which) + " " + std::to_string(dx) + "," + std::to_string(dy));
        };
        h.rec_shift_pattern = [](short dx, short dy) {
            gSeen.calls.push_back("token " + std::to_string(dx) + "," + std::to_string(dy));
        };
        h.invalidate_overlay = [](EditArea*, const ::Rect&) { ++gSeen.invalidations; };
        h.floater_hotspot = [](EditArea*, Point) { return gSeen.hotspot; };
        h.handle_gesture = [](int kind, const DocEvent&, int phase, int) {
            if (phase == 0) gSeen.gestureKinds.push_back(kind);
        };
        h.handle_drag = [](const DocEvent& e, int phase, CTool*) {
            if (phase == 0) gSeen.dragModifiers.push_back(e.modifiers);
        };
        h.set_rgb = [](uint32_t, ColorSelector) { ++gSeen.picks; };
        h.composited_pixel = [](canvas*, short, short) { return 0u; };
        return h;
    }

    CTool* tool() { return CToolSelector::g_Tool.current(); }
    DocEvent At(int x, int y, uint32_t m = 0) { return DocEvent(&window, DocPoint{x, y}, true, m); }
    void Space(bool down) {
        if (down) gSeen.keys.insert(kSpaceBarKeyCode);
        else gSeen.keys.erase(kSpaceBarKeyCode);
    }
    // A press, drags through the points, and a release at the last one.
    void Drag(std::initializer_list<DocPoint> points, uint32_t m = 0) {
        const DocPoint* p = points.begin();
        EDI__mouse_down_event(At(p->x, p->y, m));
        for (++p; p != points.end(); ++p) EDI__null_event(At(p->x, p->y, m));
        const DocPoint last = *(points.end() - 1);
        EDI__mouse_up_event(At(last.x, last.y, m));
    }
    // The picture point (16.16) under a window pixel.
    std::pair<int, int> Under(int x, int y) {
        int in[2] = {x * 65536, y * 65536}, out[2];
        area->window_fixed_to_picture_fixed(in, out);
        return {out[0], out[1]};
    }
};

TEST_F(Replacements, TheSpaceBarChoosesByExactModifiers) {
    const struct {
        bool space;
        uint32_t modifiers;
        bool pattern;
        int code;
    } cases[] = {
        {false, 0, false, kNoReplacement},
        {true, 0, false, kReplacementPan},
        {true, kDocControl, false, kReplacementPan},
        {true, kDocCommand, false, kReplacementZoomIn},
        {true, kDocCommand | kDocOption, false, kReplacementZoomOut},
        {true, kDocCommand | kDocShift, false, kReplacementZoomIn},
        {true, kDocOption, false, kReplacementRotate},
        {true, kDocShift, false, kReplacementPan},
        {true, kDocShift, true, kReplacementPatternShift},
    };
    for (const auto& c : cases) {
        Space(c.space);
        doc.is_pattern = c.pattern;
        EXPECT_EQ(CTool::CheckSystemWideReplacement(At(10, 10, c.modifiers)), c.code) << c.modifiers;
    }
    // Over the text tool the space bar types.
    tool()->m_nToolId = kToolTextId;
    Space(true);
    EXPECT_EQ(CTool::CheckSystemWideReplacement(At(10, 10)), kNoReplacement);
}

TEST_F(Replacements, ZoomClicksKeepThePointUnderThePointerAndStopAtTheLimits) {
    Space(true);
    const auto before = Under(100, 80);
    Drag({{100, 80}}, kDocCommand);
    EXPECT_EQ(*area->view_scale, 98304);  // the next snap-to step
    const auto after = Under(100, 80);
    EXPECT_NEAR(after.first, before.first, 65536);
    EXPECT_NEAR(after.second, before.second, 65536);
    EXPECT_FALSE(tool()->m_bActionActive);

    Drag({{100, 80}}, kDocCommand | kDocOption);
    EXPECT_EQ(*area->view_scale, 65536);

    const struct {
        int32_t scale;
        uint32_t modifiers;
        int32_t expected;
    } limits[] = {
        {1048576, kDocCommand, 1048576},
        {655, kDocCommand | kDocOption, 655},
        {600, kDocCommand | kDocOption, 600},
        {786432, kDocCommand, 1048576},
        {1000, kDocCommand | kDocOption, 1000},  // no step below: it stays
    };
    for (const auto& l : limits) {
        *area->view_scale = l.scale;
        area->set_view_transform_canvas();
        Drag({{100, 80}}, l.modifiers);
        EXPECT_EQ(*area->view_scale, l.expected) << l.scale;
    }
}

TEST_F(Replacements, AZoomDragBecomesARectangleThatMustSpanFifteenPixels) {
    Space(true);
    // Within three pixels it stays a click.
    Drag({{100, 100}, {103, 102}}, kDocCommand);
    EXPECT_EQ(*area->view_scale, 98304);
    *area->view_scale = 65536;
    area->set_view_transform_canvas();

    // A 14-pixel rectangle changes nothing.
    Drag({{100, 100}, {110, 110}, {114, 114}}, kDocCommand);
    EXPECT_EQ(tool()->m_nReplacementTool, kReplacementZoomRect);
    EXPECT_EQ(*area->view_scale, 65536);
    EXPECT_GT(gSeen.invalidations, 0);

    // 100 x 50 window pixels in a 500 x 400 view at 100 %: min(400 / 50, 500 / 100) = 5.
    const auto middle = Under(150, 125);
    Drag({{100, 100}, {150, 120}, {200, 150}}, kDocCommand);
    EXPECT_EQ(*area->view_scale, 327680);
    // About the rectangle's centre, in whole pixels.
    EXPECT_EQ(area->picture_center->x, (middle.first + 32768) >> 16 << 16);
    EXPECT_EQ(area->picture_center->y, (middle.second + 32768) >> 16 << 16);

    // A small rectangle at a high zoom stops at 1600 %.
    *area->view_scale = 786432;
    area->set_view_transform_canvas();
    Drag({{100, 100}, {120, 105}, {116, 104}}, kDocCommand);
    EXPECT_EQ(*area->view_scale, 1048576);
}

TEST_F(Replacements, PanScrollsAndADoubleClickCentres) {
    Space(true);
    *area->picture_center = CFixedPoint2(300 * 65536, 300 * 65536);
    area->set_view_transform_canvas();
    Drag({{200, 200}, {180, 190}, {150, 170}});
    EXPECT_EQ(area->picture_center->x, 350 * 65536);
    EXPECT_EQ(area->picture_center->y, 330 * 65536);

    // Two quick clicks centre the picture.
    Drag({{200, 200}});
    gSeen.ticks += 10;
    Drag({{201, 202}});
    EXPECT_EQ(area->picture_center->x, 500 * 65536);
    EXPECT_EQ(area->picture_center->y, 400 * 65536);

    // A drag in between, or a slow second click, starts again.
    *area->picture_center = CFixedPoint2(300 * 65536, 300 * 65536);
    area->set_view_transform_canvas();
    Drag({{200, 200}});
    Drag({{200, 200}, {230, 200}});
    Drag({{230, 200}});
    EXPECT_EQ(area->picture_center->x, 270 * 65536);
    gSeen.ticks += 100;
    Drag({{230, 200}});
    EXPECT_EQ(area->picture_center->x, 270 * 65536);
}

TEST_F(Replacements, AMouseUpWithoutAnActionDoesNothing) {
    for (int code = 0; code <= 40; ++code) {
        tool()->m_nReplacementTool = static_cast<uint8_t>(code);
        tool()->m_bActionActive = false;
        CTool::m_rcInvalidateAfterTool = Neutral::QNRect(1, 1, 5, 5);
        const int32_t scale = *area->view_scale;
        tool()->OnReplacementMouseUp(At(100, 100));
        EXPECT_EQ(*area->view_scale, scale) << code;
        EXPECT_EQ(CTool::m_rcInvalidateAfterTool.width(), 5) << code;
    }
    EXPECT_TRUE(gSeen.calls.empty());
    EXPECT_EQ(gSeen.invalidations, 0);
}

TEST_F(Replacements, PathCodesRunTheirOperationByPhase) {
    auto run = [&](int code) {
        gSeen.calls.clear();
        tool()->m_bActionActive = false;
        tool()->ReplaceToolDuringMouseDown(At(50, 50), static_cast<ReplacementTool>(code));
        tool()->OnReplacementMouseMove(At(60, 60));
        tool()->OnReplacementMouseUp(At(60, 60));
    };
    run(kReplacementPathSkew);
    EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"path2.0", "path2.1", "path2.2"}));
    EXPECT_FALSE(tool()->m_bActionActive);
    // The adjust operation keeps the action for the entry point's StopAction.
    run(kReplacementPathAdjust);
    EXPECT_TRUE(tool()->m_bActionActive);
    // Duplicate-and-move becomes a move of the copies; pick-duplicate picks first.
    run(kReplacementPickDuplicatePaths);
    EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"pick", "path1.0", "path1.1", "path1.2"}));
    EXPECT_EQ(tool()->m_nReplacementTool, kReplacementPathMove);
}

TEST_F(Replacements, GuidesDroppedOutsideThePictureAreDeleted) {
    int guide = 0;
    CTool::m_pToolSpecificPointer = &guide;
    const struct {
        int code, x;
        const char* last;
    } cases[] = {
        {kReplacementVerticalGuide, 300, "readd v"},
        {kReplacementVerticalGuide, -5, "delete"},
        {kReplacementHorizontalGuide, 300, "readd h"},
    };
    for (const auto& c : cases) {
        gSeen.calls.clear();
        doc.changed.setSilently(false);
        tool()->m_bActionActive = false;
        tool()->ReplaceToolDuringMouseDown(At(100, 100), static_cast<ReplacementTool>(c.code));
        EXPECT_EQ(CTool::m_pToolEditArea, area);
        // The guide follows x (picture 0 at window -250 at 100 % with the centre at 500).
        tool()->OnReplacementMouseMove(At(c.x - 500 + 250, 100));
        tool()->OnReplacementMouseUp(At(c.x - 500 + 250, 100));
        ASSERT_FALSE(gSeen.calls.empty());
        EXPECT_EQ(gSeen.calls.back(), c.last) << c.code << " " << c.x;
        EXPECT_TRUE(doc.changed) << c.code;
        EXPECT_EQ(CTool::m_pToolEditArea, nullptr);
    }
    // The ruler origin moves without changing the document.
    doc.changed.setSilently(false);
    tool()->ReplaceToolDuringMouseDown(At(100, 100), kReplacementRulerOrigin);
    tool()->OnReplacementMouseMove(At(120, 100));
    tool()->OnReplacementMouseUp(At(120, 100));
    EXPECT_EQ(gSeen.calls.back(), "origin");
    EXPECT_FALSE(doc.changed);
    CTool::m_pToolSpecificPointer = nullptr;
}

TEST_F(Replacements, PatternShiftAccumulatesAndRecordsTheTotal) {
    Space(true);
    doc.is_pattern = 1;
    Drag({{100, 100}, {110, 105}, {120, 95}}, kDocShift);
    EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"shift0 10,5", "shift0 10,-10", "token 20,-5"}));
    EXPECT_FALSE(tool()->m_bActionActive);  // the entry point's StopAction ends it
}

TEST_F(Replacements, RotationFollowsThePointerAndAClickResetsIt) {
    Space(true);
    // Around the view centre (250, 200): from the right to below is a quarter turn back.
    Drag({{350, 200}, {250, 300}}, kDocOption);
    EXPECT_EQ(*area->view_angle, static_cast<int32_t>((2 * M_PI - M_PI / 2) * 65536 + 0.5));
    Drag({{300, 220}}, kDocOption);
    EXPECT_EQ(*area->view_angle, 0);
    // Shift snaps to quarter turns, and near upright snaps to 0.
    EXPECT_DOUBLE_EQ(CRotateTool::SnappedAngle(0.9, true), M_PI / 2);
    EXPECT_DOUBLE_EQ(CRotateTool::SnappedAngle(-0.05, false), 0.0);
    EXPECT_DOUBLE_EQ(CRotateTool::SnappedAngle(7.0, false), 7.0 - 2 * M_PI);
}

// ---- The adjuster base ----

// Counts the polygons drawn.
struct CountingContext : Neutral::QNDrawingContext {
    int polys = 0, rects = 0;
    CountingContext() : QNDrawingContext(nullptr) {}
    void SetRenderingModeHighQuality() override {}
    void SetRenderingModeHighSpeed() override {}
    void SetPen(const Neutral::QNPen*) override {}
    void SetBrush(const Neutral::QNBrush*) override {}
    void DrawImage(Neutral::QNImage*, const QNPoint&, bool) override {}
    void DrawLine(const QNPoint&, const QNPoint&) override {}
    void DrawRect(const QNRect&) override { ++rects; }
    void DrawOval(const QNRect&) override {}
    void FillRect(const QNRect&) override {}
    void FillOval(const QNRect&) override {}
    void DrawPoly(const QNPoint*, int, bool, bool, bool) override { ++polys; }
    void DrawCurve(const Neutral::QNCurve&) override {}
    void DrawText(const wchar_t*, const QNPoint&, float) override {}
    Neutral::QNFont* CreateFont(const wchar_t*, float, bool, bool) override { return nullptr; }
    Neutral::QNImage* CreateImage(bool) override { return nullptr; }
    void SetFont(Neutral::QNFont*) override {}
    QNRect MeasureText(const wchar_t*) override { return QNRect(0, 0, 0, 0); }
};

class Adjuster : public Replacements {
protected:
    CBaseAdjusterTool adjuster;
};

TEST_F(Adjuster, MarginsFollowTheScale) {
    adjuster.overlayRect = QNRect(100, 100, 10, 10);
    adjuster.lastOverlayRect = QNRect(0, 0, 0, 0);
    const struct {
        int32_t scale;
        float margin;
    } cases[] = {{262144, 8}, {32768, 2}, {65536, 2}, {98304, 3}};
    for (const auto& c : cases) {
        *area->view_scale = c.scale;
        const QNRect r = adjuster.UpdatedInvalidationRect(area);
        EXPECT_FLOAT_EQ(r.x(), 100 - c.margin) << c.scale;
        EXPECT_FLOAT_EQ(r.width(), 10 + 2 * c.margin) << c.scale;
    }
    EXPECT_FLOAT_EQ(adjuster.UpdatedInvalidationRect(nullptr).x(), 98);
    // The previous overlay is taken in.
    adjuster.lastOverlayRect = QNRect(300, 300, 5, 5);
    const QNRect both = adjuster.UpdatedInvalidationRect(nullptr);
    EXPECT_FLOAT_EQ(both.x() + both.width(), 305);
}

TEST_F(Adjuster, HandlesPickTheGestureByItemCommandAndParity) {
    layer raster;
    shape vector;
    text_cruiser text;
    const struct {
        cruiser* item;
        uint32_t modifiers;
        int handle, kind;
    } cases[] = {
        {&raster, kDocCommand, 0, kAdjustLayerRotate}, {&raster, kDocCommand, 1, kAdjustLayerSkew},
        {&raster, 0, 0, kAdjustLayerScale},            {&vector, 0, 3, kAdjustShapeScale},
        {&vector, kDocCommand, 2, kAdjustShapeRotate}, {&vector, kDocCommand, 5, kAdjustShapeSkew},
        {&text, kDocCommand, 4, kAdjustTextRotate},    {&text, 0, 7, kAdjustTextScale},
        {nullptr, kDocCommand, 7, kAdjustLayerSkew},
    };
    for (const auto& c : cases) {
        doc.selected_cruiser = c.item;
        gSeen.hotspot = c.handle;
        adjuster.AdjustLayerDown(At(100, 100, c.modifiers));
        EXPECT_EQ(adjuster.adjustKind, c.kind) << c.handle << " " << c.modifiers;
        EXPECT_TRUE(adjuster.handlesShown);
        adjuster.AdjustLayerMove(At(110, 100, c.modifiers));
        adjuster.AdjustLayerUp(At(120, 100, c.modifiers));
        EXPECT_EQ(adjuster.adjustKind, kAdjustNone);
        EXPECT_FALSE(adjuster.m_bActionActive);
        EXPECT_FALSE(adjuster.handlesShown);
    }
    ASSERT_EQ(gSeen.gestureKinds.size(), std::size(cases));
    // Each text gesture left one entry of the text's parameters.
    int textEntries = 0;
    for (queue* q = doc.undo_queue.next; q && q != &doc.undo_queue; q = q->next)
        if (static_cast<undo_stack_entry*>(static_cast<base_undo_stack_entry*>(q))->op_code == kUndoTextParameters) ++textEntries;
    EXPECT_EQ(textEntries, 2);
    doc.selected_cruiser = nullptr;
}

TEST_F(Adjuster, LayerDragsAndPicksOffTheHandles) {
    gSeen.hotspot = -1;
    // With the adjuster cursor set, Command+Option arrives as an Option drag (a duplicate).
    adjuster.m_bAdjusterCursor = true;
    adjuster.AdjustLayerDown(At(100, 100, kDocCommand | kDocOption));
    EXPECT_EQ(gSeen.dragModifiers.back(), kDocOption);
    EXPECT_FALSE(adjuster.m_bAdjusterCursor);
    EXPECT_EQ(adjuster.adjustKind, kAdjustDrag);
    adjuster.AdjustLayerUp(At(100, 100));
    adjuster.AdjustLayerDown(At(100, 100, kDocCommand | kDocOption));
    EXPECT_EQ(gSeen.dragModifiers.back(), kDocCommand | kDocOption);
    adjuster.AdjustLayerUp(At(100, 100));
    // Control+Option+Shift loses all four bits.
    adjuster.AdjustLayerDown(At(100, 100, kDocControl | kDocOption | kDocShift));
    EXPECT_EQ(gSeen.dragModifiers.back(), 0u);
    adjuster.AdjustLayerUp(At(100, 100));

    // Option+Shift picks a colour and starts no gesture.
    const size_t drags = gSeen.dragModifiers.size();
    adjuster.AdjustLayerDown(At(100, 100, kDocOption | kDocShift));
    EXPECT_EQ(gSeen.picks, 1);
    EXPECT_EQ(adjuster.adjustKind, kAdjustNone);
    EXPECT_TRUE(adjuster.m_bActionActive);
    adjuster.AdjustLayerMove(At(110, 100));
    EXPECT_EQ(gSeen.dragModifiers.size(), drags);
    adjuster.AdjustLayerUp(At(110, 100));
}

TEST_F(Adjuster, BracketsNeedSidesOfThirtyTwoPixels) {
    CountingContext context;
    CBaseAdjusterTool::DrawCornerHandles(context, QNPoint(0, 40), QNPoint(0, 0), QNPoint(40, 0));
    EXPECT_EQ(context.polys, 2);  // filled, then framed
    CBaseAdjusterTool::DrawCornerHandles(context, QNPoint(0, 31), QNPoint(0, 0), QNPoint(40, 0));
    EXPECT_EQ(context.polys, 2);
    CBaseAdjusterTool::DrawRectHandles(context, QNPoint(0, 0), QNPoint(64, 0));
    EXPECT_EQ(context.polys, 4);
    CBaseAdjusterTool::DrawRectHandles(context, QNPoint(0, 0), QNPoint(62, 0));
    EXPECT_EQ(context.polys, 4);

    // A selected raster layer gets brackets; a shape gets eight handle squares.
    layer raster;
    raster.bounds = Rect{10, 10, 200, 300};
    raster.selected = 1;
    shape vector;
    vector.bounds = Rect{10, 10, 20, 20};
    vector.selected = 1;
    cruiser_group group;
    insqueue(group.children.prev, &raster);
    insqueue(group.children.prev, &vector);
    // Brackets follow the document's Show Layer Indicators option; shapes have their own switch.
    ::display_item_marquee = false;
    adjuster.display_floater_selection_indicators(context, *area, &group);
    EXPECT_EQ(context.polys, 4);
    EXPECT_EQ(context.rects, 8);
    ::display_item_marquee = true;
    adjuster.display_floater_selection_indicators(context, *area, &group);
    EXPECT_EQ(context.polys, 12);
    EXPECT_EQ(context.rects, 16);
    ::display_item_marquee = false;
    remqueue(&raster);
    remqueue(&vector);
}

}  // namespace
