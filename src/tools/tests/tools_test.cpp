// The tool protocol, the point store and bulk transform, the selector, cursors and the classic
// event entry points, driven through a recording tool in a real edit area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "host/event_record.h"
#include "tools/cursor.h"
#include "tools/event_entry.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"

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

namespace {

// What the recording tools and the doors saw.
struct Log {
    std::vector<std::string> calls;
    std::vector<int> cursors;
    int ghostErased = 0;
    int queries = 0;
    bool refuseEnd = false;
    bool requiresReset = true;
    bool rulers = false;
    bool playback = false;
    int replacement = 0;
    int hotSpot = kNoHotSpot;
    int infoUpdates = 0;
    bool frameworkLoaded = true;
    std::vector<KeyEvent> keys;
    int scriptStops = 0;
    int rulerHits = 0;
};
Log gLog;

struct RecordingTool : CTool {
    void note(const std::string& what) { gLog.calls.push_back(what + " " + std::to_string(m_nToolId)); }
    void OnMouseDown(const DocEvent&) override {
        note("down");
        m_bActionActive = true;
    }
    void OnMouseMove(const DocEvent&) override { note("move"); }
    void OnMouseUp(const DocEvent&) override { note("up"); }
    void OnTrackCursor(const DocEvent&) override { note("track"); }
    void OnKeyDown(const DocEvent&) override { note("key"); }
    void OnKeyUp(const DocEvent&) override { note("keyup"); }
    void BeginTool(short previous) override { note("begin" + std::to_string(previous)); }
    void EndTool(short next) override { note("end" + std::to_string(next)); }
    bool QueryEndTool() override {
        ++gLog.queries;
        return !gLog.refuseEnd;
    }
    bool RequiresReset(unsigned) const override { return gLog.requiresReset; }
    void EraseGhost(EditArea*, bool) override { ++gLog.ghostErased; }
};

CTool* makeRecording(short) { return new RecordingTool; }

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = Log{};
        for (short id = kFirstToolId; id <= kLastToolId; ++id) RegisterToolFactory(id, makeRecording);
        ToolsHost host;
        host.framework_loaded = [] { return gLog.frameworkLoaded; };
        host.show_cursor_id = [](int id) { gLog.cursors.push_back(id); };
        host.rulers_shown = [](canvas*) { return gLog.rulers; };
        host.ruler_hit = [](const DocEvent&) { ++gLog.rulerHits; };
        host.system_wide_replacement = [](const DocEvent&) { return gLog.replacement; };
        host.path_hot_spot = [](const DocEvent&) { return gLog.hotSpot; };
        host.layer_handle = [](const DocEvent&) { return gLog.hotSpot; };
        host.info_mouse_point = [](int, int) { ++gLog.infoUpdates; };
        host.full_playback = [] { return gLog.playback; };
        host.script_stop = [] { ++gLog.scriptStops; };
        host.edit_key = [](KeyEvent& key, unsigned short) { gLog.keys.push_back(key); };
        SetToolsHost(host);
        CToolSelector::g_Tool.m_pTool.reset();
        CToolSelector::g_Tool.SetNewTool(kToolBrushId);
        CToolSelector::g_Tool.DelayToolSwitch(0);
        gLog.calls.clear();
        ResetLastMousePoint();
    }
    void TearDown() override {
        for (short id = kFirstToolId; id <= kLastToolId; ++id) RegisterToolFactory(id, nullptr);
        CToolSelector::g_Tool.m_pTool.reset(CToolSelector::CreateTool(kToolBrushId));
        SetToolsHost(ToolsHost{});
        CTool::KillToolTempStorage();
        CTool::SetBulkTransformIdentity();
    }
    CTool* current() { return CToolSelector::g_Tool.current(); }
};

// ---- The point store and the bulk transform ----

TEST_F(ToolsTest, PointStoreGrowsAndRefusesAsTheCountsSay) {
    ASSERT_TRUE(CTool::EnsureStorageForNPoints(10));
    EXPECT_EQ(CTool::m_nRepToolPointAllocCount, 128);
    const int32_t* arrays = CTool::m_aRepToolDocPoints;
    ASSERT_TRUE(CTool::EnsureStorageForNPoints(100));
    EXPECT_EQ(CTool::m_aRepToolDocPoints, arrays);  // kept, only emptied
    ASSERT_TRUE(CTool::EnsureStorageForNPoints(300));
    EXPECT_EQ(CTool::m_nRepToolPointAllocCount, 300);

    CTool::EnsureStorageForNPoints(100);
    CTool::KillToolTempStorage();
    ASSERT_TRUE(CTool::EnsureStorageForNPoints(128));
    const Rect r{1, 2, 3, 4};
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(CTool::AppendPoint(1, 1));
    EXPECT_FALSE(CTool::AppendRectAsLines(r));  // 8 free, 9 needed
    CTool::m_nRepToolPointCount = 119;
    EXPECT_TRUE(CTool::AppendRectAsLines(r));
    EXPECT_EQ(CTool::m_nRepToolPointCount, 127);
    EXPECT_FALSE(CTool::AppendLine(0, 0, 1, 1));  // exactly one slot free
    EXPECT_TRUE(CTool::AppendPoint(5, 6));
    EXPECT_FALSE(CTool::AppendPoint(5, 6));
    EXPECT_EQ(CTool::m_aRepToolDocPoints[2 * 127], 5 * 65536);
    // The four sides, clockwise from the top-left.
    EXPECT_EQ(CTool::m_aRepToolDocPoints[2 * 119], 2 * 65536);
    EXPECT_EQ(CTool::m_aRepToolDocPoints[2 * 120], 4 * 65536);
    EXPECT_EQ(CTool::m_aRepToolDocPoints[2 * 120 + 1], 1 * 65536);
}

TEST_F(ToolsTest, BulkTransformTruncatesEachProductTowardZero) {
    CTool::SetBulkTransformIdentity();
    CTool::SetBulkTransformXFormOrigin(300, -20);
    EXPECT_TRUE(CTool::IsBulkTransformIdentity());
    CTool::SetBulkTransformTranslate(0, 1);
    EXPECT_FALSE(CTool::IsBulkTransformIdentity());

    const struct {
        int t[kBulkEntries];
        int in[2];
        int out[2];
    } cases[] = {
        {{65536, 0, 32768, 0, 0, 65536, 0, 0}, {0, 0}, {32768, 0}},
        // 0.5 x -3 units = -1.5 becomes -1, not -2.
        {{0, 0, 32768, 0, 0, 65536, 0, 0}, {-3, 0}, {-1, 0}},
        {{0, 0, 0, 65536, -65536, 0, 10, 20}, {7 * 65536, 3 * 65536}, {3 * 65536 + 10, -7 * 65536 + 20}},
    };
    for (const auto& c : cases) {
        CTool::SetBulkTransform(c.t);
        int p[2] = {c.in[0], c.in[1]};
        CTool::BulkTransformPoints(p, 1, p);  // in place
        EXPECT_EQ(p[0], c.out[0]);
        EXPECT_EQ(p[1], c.out[1]);
    }
    CTool::SetRepToolDocBounds(Rect{0, 0, 3, 5});
    int x = 0, y = 0;
    CTool::GetRepToolDocBoundsCenter(x, y);
    EXPECT_EQ(x, 5 * 65536 / 2);
    EXPECT_EQ(y, 3 * 65536 / 2);
}

TEST_F(ToolsTest, TransformedPointsDrawAsSegmentsOrAClosedPolyline) {
    Vimbo::Neutral::QNDrawingSurface_Cairo surface(40, 40);
    Vimbo::Neutral::QNDrawingContext_Cairo ctx(&surface);
    ctx.SetPen(Vimbo::Neutral::QNPen::BlackPen());
    QNPoint points[3] = {QNPoint(2, 2), QNPoint(30, 2), QNPoint(30, 20)};
    CTool::OnReplacementDrawOverlay_DrawTransformedPoints(ctx, 3, points, false, false);
    EXPECT_FLOAT_EQ(CTool::m_rcInvalidateAfterTool.width(), 29);
    EXPECT_NE(surface.pixel(15, 2), 0u);   // segment 0-1
    EXPECT_EQ(surface.pixel(30, 10), 0u);  // the odd last point is not drawn
    CTool::OnReplacementDrawOverlay_DrawTransformedPoints(ctx, 3, points, true, true);
    EXPECT_NE(surface.pixel(30, 10), 0u);
    EXPECT_NE(surface.pixel(16, 11), 0u);  // the closing segment back to the first point
}

// ---- Helpers ----

TEST_F(ToolsTest, KeyModifiersAndAdjusterCursors) {
    DocEvent e(static_cast<DocWindow*>(nullptr));
    const struct {
        uint32_t m;
        int code;
    } codes[] = {{kDocCommand, 2}, {kDocShift, 3}, {kDocCommand | kDocShift, 5}, {kDocOption, 1},
                 {kDocCommand | kDocOption, 4}, {0, 0}, {kDocControl, 0}, {kDocControl | kDocCommand, 0},
                 {kDocShift | kDocOption, 0}, {kDocCommand | kDocShift | kDocOption, 0}};
    for (const auto& c : codes) {
        e.modifiers = c.m;
        EXPECT_EQ(CTool::GetKeyModifier(e), c.code) << c.m;
    }
    CTool& tool = *current();
    const struct {
        int spot;
        uint32_t m;
        bool floater;
        bool flag;
        int cursor;  // 0: unchanged
    } cursors[] = {
        {8, kDocCommand, false, false, 0}, {0, kDocCommand, false, false, 217}, {0, 0, false, false, 117},
        {6, 0, false, false, 116},         {-1, kDocOption, false, false, 405}, {-1, 0, false, false, 216},
        {-1, kDocShift, false, false, 0},  {-1, kDocShift | kDocOption, true, false, 204},
        {-1, kDocOption, true, false, 402}, {-1, kDocCommand | kDocOption, true, true, 402},
        {-1, kDocOption, true, true, 224}, {0, 0, true, false, 120}, {0, kDocCommand, true, true, 120},
        {9, 0, true, true, 0},
    };
    for (const auto& c : cursors) {
        gLog.cursors.clear();
        gLog.hotSpot = c.spot;
        e.modifiers = c.m;
        tool.m_bAdjusterCursor = c.flag;
        if (c.floater) tool.TrackFloaterAdjuster(e);
        else tool.TrackPathAdjuster(e);
        const std::vector<int> expected = c.cursor == 0 ? std::vector<int>{} : std::vector<int>{c.cursor};
        EXPECT_EQ(gLog.cursors, expected) << c.spot << " " << c.m;
        if (c.floater && c.spot <= 7) {
            EXPECT_FALSE(tool.m_bAdjusterCursor);
        }
    }
}

// ---- The selector ----

TEST_F(ToolsTest, SwitchesEndAndBeginToolsOnce) {
    EXPECT_EQ(CToolSelector::g_Tool.SetNewTool(kToolBrushId), 1);
    EXPECT_TRUE(gLog.calls.empty());
    EXPECT_EQ(CToolSelector::g_Tool.SetNewTool(34), 34);
    EXPECT_EQ(gLog.calls, (std::vector<std::string>{"end34 1", "begin1 34"}));
    for (short bad : {short(0), short(-1), short(38)}) EXPECT_EQ(CToolSelector::g_Tool.SetNewTool(bad), 34);

    RegisterToolFactory(5, nullptr);  // a tool id without a class of its own
    set_tool(5);
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), 5);
    EXPECT_FALSE(current()->IsBrushingTool());

    // A busy tool postpones the switch to the next mouse-up; a bad id is dropped.
    set_tool(2);
    current()->m_bActionActive = true;
    set_tool(3);
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), 2);
    EXPECT_EQ(CToolSelector::g_Tool.DelayedTool(), 3);
    current()->m_bActionActive = false;
    CToolSelector::g_Tool.ValidateTool();
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), 3);
    for (short bad : {short(0), short(-4), short(38)}) {
        CToolSelector::g_Tool.DelayToolSwitch(bad);
        CToolSelector::g_Tool.ValidateTool();
        EXPECT_EQ(CToolSelector::g_Tool.currentId(), 3);
        EXPECT_EQ(CToolSelector::g_Tool.DelayedTool(), 0);
    }
    // A tool that may not end keeps its place.
    gLog.refuseEnd = true;
    set_tool(4);
    EXPECT_EQ(CToolSelector::g_Tool.currentId(), 3);
}

TEST_F(ToolsTest, OnlyTheOuterGuardAsksTheToolOnce) {
    {
        CToolSelector::StateManager outer;
        {
            CToolSelector::StateManager inner;
            EXPECT_TRUE(inner.AcceptStateChange(kDocumentStateChange));
        }
        EXPECT_EQ(gLog.queries, 0);
        EXPECT_TRUE(outer.AcceptStateChange(kDocumentStateChange));
        EXPECT_TRUE(outer.AcceptStateChange(kDocumentStateChange));
        EXPECT_EQ(gLog.queries, 1);
    }
    gLog.refuseEnd = true;
    CToolSelector::StateManager refused;
    EXPECT_FALSE(refused.AcceptStateChange(kDocumentStateChange));
    gLog.refuseEnd = false;
    EXPECT_FALSE(refused.AcceptStateChange(kDocumentStateChange));
    EXPECT_EQ(gLog.queries, 2);
    gLog.requiresReset = false;
    CToolSelector::StateManager free;
    EXPECT_EQ(CToolSelector::StateManager::sInstanceCount, 2);
}

// ---- Cursors ----

TEST_F(ToolsTest, CursorsEraseTheGhostExceptTheEnhancedOne) {
    CCursor::set_cursor(kEnhancedGhostCursor);
    EXPECT_EQ(gLog.ghostErased, 0);
    CCursor::set_cursor(205);
    EXPECT_EQ(gLog.ghostErased, 1);
    EXPECT_EQ(gLog.cursors, (std::vector<int>{155, 205}));

    CCursor::set_supress_cursor_change(true);
    CCursor::set_wait_cursor();
    EXPECT_EQ(gLog.ghostErased, 1);
    EXPECT_EQ(gLog.cursors.size(), 2u);
    int hidden = 0;
    ToolsHost host = GetToolsHost();
    static int* hiddenCount = &hidden;
    host.show_cursor = [](bool show) { *hiddenCount += show ? 0 : 1; };
    SetToolsHost(host);
    CCursor::hide_cursor();
    EXPECT_EQ(hidden, 1);
    CCursor::set_supress_cursor_change(false);

    gLog.frameworkLoaded = false;  // nothing shows, but the ghost still goes
    CCursor::set_arrow_cursor();
    EXPECT_EQ(gLog.ghostErased, 2);
    EXPECT_EQ(gLog.cursors.size(), 2u);
}

// ---- The event entry points ----

struct ActiveWindow : DocWindow {
    bool active = true;
    explicit ActiveWindow(const URect& r) : DocWindow(r) { SetWindowRef(this); }
    bool isActive() const override { return active; }
};

class EntryTest : public ToolsTest {
protected:
    canvas doc{false};
    ActiveWindow window{URect{0, 0, 500, 400}};
    EditArea* area = nullptr;
    void SetUp() override {
        ToolsTest::SetUp();
        doc.width = 500;
        doc.height = 400;
        area = new EditArea(URect{0, 0, 500, 400}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        EditArea::SetCurrent(area);
    }
    void TearDown() override {
        EditArea::SetCurrent(nullptr);
        ToolsTest::TearDown();
    }
    DocEvent At(int x, int y, uint32_t m = 0) { return DocEvent(&window, DocPoint{x, y}, true, m); }
    static EventRecord Key(uint16_t what, int character, int keyCode, uint16_t modifiers = 0) {
        EventRecord r;
        r.what = what;
        r.message = static_cast<uint32_t>(character | (keyCode << 8));
        r.modifiers = modifiers;
        return r;
    }
};

TEST_F(EntryTest, ClicksFindTheImageAreaRulersAndCorner) {
    const struct {
        int x, y;
        bool rulers, fullScreen;
        bool tool, ruler;
    } cases[] = {
        {10, 40, true, false, false, true},   // the left ruler
        {490, 390, true, false, false, false},  // the scroll-bar corner
        {490, 390, true, true, true, false},    // full screen: no bars
        {0, 40, false, false, true, false},     // the left edge belongs to the image
        {484, 40, false, false, true, false},
        {485, 40, false, false, false, false},
    };
    for (const auto& c : cases) {
        gLog.calls.clear();
        gLog.rulerHits = 0;
        gLog.rulers = c.rulers;
        window.setFullScreenMode(c.fullScreen);
        EDI__mouse_down_event(At(c.x, c.y));
        EXPECT_EQ(!gLog.calls.empty(), c.tool) << c.x << "," << c.y;
        EXPECT_EQ(gLog.rulerHits, c.ruler ? 1 : 0) << c.x << "," << c.y;
        current()->m_bActionActive = false;
    }
    window.setFullScreenMode(false);
    gLog.rulers = false;

    // A second mouse-down during the drag is dropped and not counted.
    const int before = g_PaintingFocusCount.getValue();
    gLog.calls.clear();
    EDI__mouse_down_event(At(50, 50));
    EDI__mouse_down_event(At(60, 60));
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"down 1"});
    EXPECT_EQ(g_PaintingFocusCount.getValue(), before + 1);
    EXPECT_TRUE(edit_null_active());
    EDI__null_event(At(70, 70));
    EDI__mouse_up_event(At(70, 70));
    EXPECT_FALSE(current()->m_bActionActive);
    EXPECT_EQ(gLog.calls, (std::vector<std::string>{"down 1", "move 1", "up 1"}));
}

TEST_F(EntryTest, ReplacementsTakeTheDragWhileItLasts) {
    gLog.replacement = 25;
    EDI__mouse_down_event(At(50, 50));
    EXPECT_TRUE(gLog.calls.empty());
    EXPECT_EQ(current()->m_nReplacementTool, 25);
    EDI__mouse_up_event(At(50, 50));
    EXPECT_TRUE(gLog.calls.empty());
    gLog.replacement = 0;
    EDI__mouse_down_event(At(50, 50));
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"down 1"});
}

TEST_F(EntryTest, CursorTrackingNeedsTheInsideAndANewPoint) {
    EDI__track_cursor(At(0, 40));  // on the left edge: outside
    EXPECT_EQ(gLog.cursors, std::vector<int>{kArrowCursor});
    EXPECT_GE(gLog.ghostErased, 1);
    EXPECT_TRUE(gLog.calls.empty());
    EDI__track_cursor(At(30, 40));
    EDI__track_cursor(At(30, 40));
    EXPECT_EQ(gLog.infoUpdates, 1);
    EXPECT_EQ(gLog.calls, (std::vector<std::string>{"track 1", "track 1"}));
    window.active = false;
    EDI__track_cursor(At(31, 40));
    EXPECT_EQ(gLog.calls.size(), 2u);
    window.active = true;

    // A background window: the dropper cursor where option alone samples with the brush.
    ActiveWindow other(URect{0, 0, 200, 200});
    canvas otherDoc{false};
    otherDoc.width = otherDoc.height = 100;
    auto* otherArea = new EditArea(URect{0, 0, 200, 200}, otherDoc, &other);
    other.addChild(otherArea);
    other.SetEditArea(otherArea);
    const struct {
        uint32_t m;
        int cursor;
    } background[] = {{kDocOption, kDropperCursor}, {kDocOption | kDocShift, kArrowCursor}, {0, kArrowCursor}};
    for (const auto& c : background) {
        gLog.cursors.clear();
        EDI__track_cursor(DocEvent(&other, DocPoint{20, 20}, true, c.m));
        EXPECT_EQ(gLog.cursors, std::vector<int>{c.cursor}) << c.m;
    }
}

// The view's move in the key window does what tracking and the move entry point do in turn.
TEST_F(EntryTest, KeyWindowMoveIsTrackingThenTheMove) {
    const struct {
        int x, y;
    } path[] = {{0, 40}, {30, 40}, {30, 40}, {31, 40}, {490, 40}, {31, 41}};  // 0 and 490: outside
    auto run = [&](void (*entry)(const DocEvent&)) {
        gLog = Log{};
        ResetLastMousePoint();
        for (const auto& p : path) entry(At(p.x, p.y));
        return gLog;
    };
    const Log apart = run([](const DocEvent& e) {
        EDI__track_cursor(e);
        EDI__null_event(e);
    });
    const Log joined = run(EDI__key_window_move);
    EXPECT_EQ(joined.calls, apart.calls);
    EXPECT_EQ(joined.cursors, apart.cursors);
    EXPECT_EQ(joined.ghostErased, apart.ghostErased);
    EXPECT_EQ(joined.infoUpdates, apart.infoUpdates);
    EXPECT_EQ(apart.calls.size(), 10u);  // four tracked inside, six moves
}

TEST_F(EntryTest, KeysReachToolsAndKeyCommands) {
    EventRecord down = Key(kKeyDownEvent, 'a', 0);
    handleKeyDownEvent(down, 0);
    EventRecord repeat = Key(kAutoKeyEvent, 'a', 0);
    handleKeyDownEvent(repeat, 0);
    EXPECT_EQ(gLog.calls, std::vector<std::string>{"key 1"});
    ASSERT_EQ(gLog.keys.size(), 2u);
    EXPECT_FALSE(gLog.keys[0].isAutoKey);
    EXPECT_TRUE(gLog.keys[1].isAutoKey);
    EventRecord up = Key(kKeyUpEvent, 'a', 0);
    handleKeyUpEvent(up);
    EXPECT_EQ(gLog.calls.back(), "keyup 1");

    // Full playback: Escape and command-period stop it; no key reaches the key commands.
    gLog.playback = true;
    gLog.keys.clear();
    EventRecord escape = Key(kKeyDownEvent, 27, 53);
    EventRecord period = Key(kKeyDownEvent, '.', 47, kCmdKeyBit);
    EventRecord other = Key(kKeyDownEvent, 'b', 11);
    handleKeyDownEvent(escape, 0);
    handleKeyDownEvent(period, 0);
    handleKeyDownEvent(other, 0);
    EXPECT_EQ(gLog.scriptStops, 2);
    EXPECT_TRUE(gLog.keys.empty());
    EXPECT_EQ(gLog.calls.back(), "key 1");  // the tool still saw them
}

TEST_F(EntryTest, PointNearRectanglesGivesHandleCodes) {
    Rect r{100, 100, 200, 200};
    const struct {
        int16_t x, y;
        short code;
    } cases[] = {{98, 100, kNearTopLeft}, {150, 150, kNearInside}, {96, 150, kNearNone}, {150, 101, kNearTop},
                 {199, 199, kNearBottomRight}, {201, 150, kNearRight}, {100, 150, kNearLeft}};
    for (const auto& c : cases) {
        // The window point of a picture point at 100 %.
        Point picture{c.y, c.x}, w;
        area->picture_point_to_window_point(&picture, &w);
        EXPECT_EQ(point_near_rect(*area, w, r, 3), c.code) << c.x << "," << c.y;
    }
    Rect flat{100, 100, 100, 200};
    EXPECT_EQ(point_near_rect(*area, Point{0, 0}, flat, 3), kNearNone);
}

TEST_F(EntryTest, HostileEventsChangeNothing) {
    DocEvent far(&window, DocPoint{70000, -70000}, true, 0);
    EDI__mouse_down_event(far);
    EDI__track_cursor(far);
    current()->m_bActionActive = false;
    const size_t seen = gLog.calls.size();
    EditArea::SetCurrent(nullptr);
    DocEvent none(static_cast<DocWindow*>(nullptr));
    ASSERT_EQ(none.window, nullptr);
    EDI__mouse_down_event(none);
    EDI__track_cursor(none);
    EventRecord key = Key(kKeyDownEvent, 'a', 0);
    handleKeyDownEvent(key, 0);  // no document: the key commands still hear it
    EXPECT_EQ(gLog.calls.size(), seen);
    EXPECT_EQ(gLog.keys.size(), 1u);
}

}  // namespace
