// Document windows on the desktop: the neutral rules (tablet scaling, screens, zoom, background
// bands, scroller steps) as tables, then real windows under the offscreen platform driven by
// synthetic toolkit events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../document/tests/composite_fixture.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "desktop/tablet_input.h"
#include "document/document_host.h"
#include "host/tablet_events.h"
#include "tools/event_entry.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/view_host.h"
#include "view/zoom_control.h"
#include "app/application.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Desktop;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Tablet scaling ----

TEST(TabletScaling, PinnedValuesAndClamping) {
    const struct {
        double in;
        uint16_t out;
    } pressure[] = {{0, 0}, {0.5, 32768}, {1, 65535}, {1.5, 65535}, {-0.2, 0}, {kNaN, 0}};
    for (const auto& c : pressure) EXPECT_EQ(ScalePressure(c.in), c.out) << c.in;
    const struct {
        double in;
        int16_t out;
    } tilt[] = {{0, 0}, {30, 21504}, {-30, -21504}, {60, 32767}, {-60, -32767}, {kNaN, 0}};
    for (const auto& c : tilt) EXPECT_EQ(ScaleTilt(c.in), c.out) << c.in;
    EXPECT_EQ(ScaleTilt(30) >> 9, 42);  // units of 5/7 degree
    const struct {
        double in;
        uint16_t out;
    } rotation[] = {{0, 0}, {90, 5760}, {-90, 17280}, {360, 0}, {359.999, 0}, {720.5, 32}, {kNaN, 0}};
    for (const auto& c : rotation) EXPECT_EQ(ScaleRotation(c.in), c.out) << c.in;
    const struct {
        double in;
        int16_t out;
    } tangential[] = {{1, 32767}, {-1, -32767}, {0.5, 16384}, {3, 32767}, {kNaN, 0}};
    for (const auto& c : tangential) EXPECT_EQ(ScaleTangentialPressure(c.in), c.out) << c.in;
    EXPECT_EQ(TicksOfEventTime(10.008), 600u);
    EXPECT_EQ(TicksOfEventTime(kNaN), 0u);
    EXPECT_EQ(TicksOfEventTime(-1), 0u);
}

// The scalings round without the maths library; each must give what clamping and rounding
// half away from zero give, at the ties, just beside them, at the limits and beyond.
TEST(TabletScaling, FastRoundingMatchesTheMathsLibrary) {
    const double kInf = std::numeric_limits<double>::infinity();
    const auto reference = [](double v, double lo, double hi) -> int64_t {
        if (!std::isfinite(v)) return 0;
        return static_cast<int64_t>(std::round(std::clamp(v, lo, hi)));
    };
    std::vector<double> values = {0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 4.5e15, -4.5e15, 2147483647.5, -2147483648.5};
    for (double base : {0.0, 0.5, 1.5, 2.5, 32766.5, 32767.5, 65534.5, 65535.5, 1e6 + 0.5, 2147483646.5}) {
        for (double sign : {1.0, -1.0}) {
            const double v = sign * base;
            values.insert(values.end(), {v, std::nextafter(v, kInf), std::nextafter(v, -kInf)});
        }
    }
    for (int i = -2000; i <= 2000; ++i) values.push_back(i * 0.3125 + i * 1e-7);
    // Rotations about a whole turn, where the record's wrap skips the remainder.
    values.insert(values.end(), {-360.0, 360.0, -1e-20, 1e-20, std::nextafter(-360.0, 0.0), std::nextafter(360.0, 0.0),
                                 std::nextafter(-360.0, -kInf), -180.0078125, 179.9921875, -719.5});
    for (double v : values) {
        EXPECT_EQ(ClampRoundInt(v, -32767, 32767), reference(v, -32767, 32767)) << v;
        EXPECT_EQ(ClampRoundInt(v, 0, 65535), reference(v, 0, 65535)) << v;
        EXPECT_EQ(ClampRoundInt(v, -INT32_MAX, INT32_MAX), reference(v, -INT32_MAX, INT32_MAX)) << v;
        if (std::isfinite(v) && std::fabs(v) < 4e18) EXPECT_EQ(RoundHalfAwayInt(v), static_cast<int64_t>(std::round(v))) << v;
        EXPECT_EQ(ScalePressure(v / 65535.0), reference(v / 65535.0 * 65535, 0, 65535)) << v;
        EXPECT_EQ(ScaleTilt(v), reference(v * kTiltScale, -32767, 32767)) << v;
        EXPECT_EQ(ScaleTangentialPressure(v), static_cast<int16_t>(reference(v * 32767, -32767, 32767))) << v;
        // Rotation: the wrapped turn in 1/64 degree, a whole turn being 0.
        if (std::isfinite(v)) {
            double turn = std::fmod(v, 360.0);
            if (turn < 0) turn += 360.0;
            EXPECT_EQ(ScaleRotation(v), static_cast<uint16_t>(static_cast<int64_t>(std::round(turn * 64)) % kRotationUnits)) << v;
        } else {
            EXPECT_EQ(ScaleRotation(v), 0) << v;
        }
        // The point record, which scales its lanes in pairs, gives each field as its scaling does.
        TabletSample t;
        t.x = t.z = t.xTilt = t.rotation = t.tangentialPressure = v;
        t.y = t.yTilt = -v;
        t.pressure = v / 65535.0;
        host::HostEvent r;
        FillTabletPointEvent(t, r);
        EXPECT_EQ(r.point.absX, ClampRoundInt(v, -INT32_MAX, INT32_MAX)) << v;
        EXPECT_EQ(r.point.absY, ClampRoundInt(-v, -INT32_MAX, INT32_MAX)) << v;
        EXPECT_EQ(r.point.absZ, ClampRoundInt(v, -32767, 32767)) << v;
        EXPECT_EQ(r.point.pressure, ScalePressure(t.pressure)) << v;
        EXPECT_EQ(r.point.tiltX, ScaleTilt(v)) << v;
        EXPECT_EQ(r.point.tiltY, ScaleTilt(-v)) << v;
        EXPECT_EQ(r.point.rotation, ScaleRotation(v)) << v;
        EXPECT_EQ(r.point.tangentialPressure, ScaleTangentialPressure(v)) << v;
    }
}

TEST(TabletScaling, RecordsCarryDeviceAndCapabilities) {
    TabletSample s;
    s.phase = TabletPhase::EnterProximity;
    s.deviceName = "Wacom Intuos Pro Pen";
    s.pointer = PointerKind::Eraser;
    s.uniqueId = 0x123456789ABLL;
    s.capabilities = kCapPressure | kCapXTilt;
    host::HostEvent e = HostEventOfSample(s);
    ASSERT_TRUE(e.hasProximity);
    EXPECT_EQ(e.eventClass, host::kEventClassTablet);
    EXPECT_EQ(e.proximity.vendorID, kWacomVendorId);
    EXPECT_EQ(e.proximity.pointerType, 3);
    EXPECT_EQ(e.proximity.enterProximity, 1);
    EXPECT_EQ(e.proximity.pointerSerialNumber, 0x456789ABu);
    EXPECT_EQ(e.proximity.uniqueID, 0x123456789ABull);
    EXPECT_EQ(e.proximity.capabilityMask, kRecordBasicCaps | kRecordButtons | kRecordPressure | kRecordTiltRotation);
    s.deviceName = "Generic tablet";
    s.phase = TabletPhase::LeaveProximity;
    e = HostEventOfSample(s);
    EXPECT_EQ(e.proximity.vendorID, 0);
    EXPECT_EQ(e.proximity.enterProximity, 0);

    const struct {
        TabletPhase phase;
        uint32_t kind;
    } kinds[] = {{TabletPhase::Press, host::kEventMouseDown}, {TabletPhase::Move, host::kEventMouseDragged},
                 {TabletPhase::Release, host::kEventMouseUp}, {TabletPhase::Hover, host::kEventMouseMoved}};
    for (const auto& k : kinds) {
        s.phase = k.phase;
        s.x = kNaN;
        s.pressure = 0.25;
        e = HostEventOfSample(s);
        EXPECT_EQ(e.kind, k.kind);
        EXPECT_TRUE(e.hasPoint);
        EXPECT_EQ(e.x, 0.0);
        EXPECT_EQ(e.point.pressure, 16384);
    }

    // A record the view fills in place, sample after sample, reads as a fresh one each time.
    const auto sameRecord = [](const host::HostEvent& a, const host::HostEvent& b) {
        const host::TabletPointRec &p = a.point, &q = b.point;
        return a.eventClass == b.eventClass && a.kind == b.kind && a.hasLocation == b.hasLocation && a.x == b.x &&
               a.y == b.y && a.time == b.time && a.hasTabletType == b.hasTabletType && a.tabletType == b.tabletType &&
               a.hasPoint == b.hasPoint && a.hasProximity == b.hasProximity && p.absX == q.absX && p.absY == q.absY &&
               p.absZ == q.absZ && p.buttons == q.buttons && p.pressure == q.pressure && p.tiltX == q.tiltX &&
               p.tiltY == q.tiltY && p.rotation == q.rotation && p.tangentialPressure == q.tangentialPressure &&
               p.deviceID == q.deviceID && p.vendor1 == q.vendor1 && p.vendor2 == q.vendor2 && p.vendor3 == q.vendor3 &&
               a.proximity.capabilityMask == b.proximity.capabilityMask && a.proximity.uniqueID == b.proximity.uniqueID;
    };
    host::HostEvent reused;
    const double kInf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 40; ++i) {
        TabletSample t;
        t.phase = kinds[i % 4].phase;
        t.x = i == 7 ? kNaN : i == 9 ? -kInf : 10.5 * i - 100;
        t.y = 1e10 - i;
        t.time = i == 3 ? -1 : i * 0.0167;
        t.pressure = i / 39.0;
        t.xTilt = i * 3 - 60;
        t.yTilt = i == 5 ? kNaN : -i;
        t.rotation = i * 97.5 - 400;
        t.tangentialPressure = i / 20.0 - 1;
        t.z = i * 1000.0;
        t.buttons = static_cast<uint16_t>(i & 3);
        FillTabletPointEvent(t, reused);
        EXPECT_TRUE(sameRecord(reused, HostEventOfSample(t))) << i;
    }
}

// ---- Window rules ----

TEST(WindowRules, ScreensZoomBandsAndScrollers) {
    const std::vector<SystemRect> screens = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}};
    const struct {
        SystemRect r;
        int screen;
    } choose[] = {{{900, 100, 300, 100}, 1}, {{850, 100, 300, 100}, 0}, {{900, 100, 200, 100}, 0},
                  {{5000, 5000, 10, 10}, 0}};
    for (const auto& c : choose) EXPECT_EQ(ChooseScreen(c.r, screens), c.screen) << c.r.x;
    EXPECT_EQ(FlipRect(FlipRect(SystemRect{3, 4, 5, 6}, 100), 100), (SystemRect{3, 4, 5, 6}));
    EXPECT_EQ(FlipRect(SystemRect{0, 10, 50, 20}, 100).y, 70);

    ZoomState state;
    const SystemRect visible{0, 0, 1000, 780};
    const SystemRect frame{100, 300, 400, 320}, content{0, 0, 400, 300};
    SystemRect zoomed, back;
    EXPECT_FALSE(ZoomFrame(state, frame, SystemRect{0, 0, 600, 500}, 600, 500, visible, &zoomed));  // already ideal
    ASSERT_TRUE(ZoomFrame(state, frame, content, 600, 500, visible, &zoomed));
    EXPECT_EQ(zoomed.width, 600);
    EXPECT_EQ(zoomed.height, 520);
    EXPECT_EQ(zoomed.y + zoomed.height, frame.y + frame.height);  // the top edge stays
    ASSERT_TRUE(ZoomFrame(state, zoomed, SystemRect{0, 0, 600, 500}, 600, 500, visible, &back));
    EXPECT_EQ(back, frame);
    // Near the right edge the window moves left by exactly the overflow.
    ZoomState edge;
    ASSERT_TRUE(ZoomFrame(edge, SystemRect{800, 300, 150, 100}, SystemRect{0, 0, 150, 100}, 300, 100, visible, &zoomed));
    EXPECT_EQ(zoomed.x, 1000 - 300);

    const Rect R{0, 0, 300, 400};
    const struct {
        Rect P;
        std::vector<Rect> bands;
    } gray[] = {
        {Rect{0, 100, 300, 300}, {Rect{0, 0, 300, 100}, Rect{0, 300, 300, 400}}},  // narrower: left and right
        {Rect{50, 0, 250, 400}, {Rect{0, 0, 50, 400}, Rect{250, 0, 300, 400}}},     // shorter: above and below
        {Rect{50, 100, 250, 300},
         {Rect{0, 0, 300, 100}, Rect{0, 300, 300, 400}, Rect{0, 100, 50, 300}, Rect{250, 100, 300, 300}}},
        {Rect{0, 0, 0, 0}, {}},
    };
    for (const auto& g : gray) {
        const auto bands = GrayAreaBands(R, g.P);
        ASSERT_EQ(bands.size(), g.bands.size());
        for (size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].top, g.bands[i].top) << i;
            EXPECT_EQ(bands[i].left, g.bands[i].left) << i;
            EXPECT_EQ(bands[i].bottom, g.bands[i].bottom) << i;
            EXPECT_EQ(bands[i].right, g.bands[i].right) << i;
        }
    }
    const struct {
        ScrollerPart part;
        float from, to;
    } steps[] = {{ScrollerPart::DecrementPage, 0.1f, 0.0f}, {ScrollerPart::IncrementPage, 0.9f, 1.0f},
                 {ScrollerPart::DecrementLine, 0.5f, 0.4f}, {ScrollerPart::IncrementLine, 0.5f, 0.51f},
                 {ScrollerPart::Knob, 0.5f, 0.75f}, {ScrollerPart::Other, 0.5f, 0.5f}};
    for (const auto& s : steps) EXPECT_FLOAT_EQ(ScrollerFeedback(s.part, s.from, 0.75f), s.to);
}

// ---- Real windows ----

struct Seen {
    std::vector<std::string> calls;
    std::vector<Document::DocEvent> events;
    int contextMenus = 0;
    std::vector<host::HostEvent> tablet;
    std::u16string inserted;
    bool semiModalTakes = false;
    int semiModal = 0;
};
Seen gSeen;

struct CountingTool : Tools::CTool {
    void OnMouseDown(const Document::DocEvent& e) override {
        gSeen.calls.push_back("down");
        gSeen.events.push_back(e);
        m_bActionActive = true;
    }
    void OnMouseMove(const Document::DocEvent& e) override {
        gSeen.calls.push_back("move");
        gSeen.events.push_back(e);
    }
    void OnMouseUp(const Document::DocEvent& e) override {
        gSeen.calls.push_back("up");
        gSeen.events.push_back(e);
    }
    void OnTrackCursor(const Document::DocEvent&) override { gSeen.calls.push_back("track"); }
};

int recordTablet(const host::HostEvent& e, void*) {
    gSeen.tablet.push_back(e);
    return host::eventNotHandledErr;
}

class DesktopWindows : public CompositeTest {
protected:
    static void SetUpTestSuite() { initializeNSApplication(false); }
    Document::Cocoa::DocWindow* window = nullptr;
    host::EventHandlerRef tabletHandler = 0;

    void SetUp() override {
        CompositeTest::SetUp();
        gSeen = Seen{};
        Tools::RegisterToolFactory(1, [](short) -> Tools::CTool* { return new CountingTool; });
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(1));
        Document::ViewHost view = Document::GetViewHost();
        view.show_tool_context_menu = [](int, const Document::DocEvent&) { ++gSeen.contextMenus; };
        Document::SetViewHost(view);
        Tools::ToolsHost tools;
        tools.semi_modal_open = [] { return gSeen.semiModalTakes; };
        tools.semi_modal_mouse_down = [](const Document::DocEvent&) {
            ++gSeen.semiModal;
            return true;
        };
        tools.semi_modal_mouse_up = tools.semi_modal_mouse_down;
        tools.semi_modal_mouse_move = tools.semi_modal_mouse_down;
        Tools::SetToolsHost(tools);
        DocumentViewHost text;
        text.insert_text_character = [](canvas*, char16_t c) { gSeen.inserted.push_back(c); };
        text.modal_menu_state = [] { return gSeen.semiModalTakes; };
        SetDocumentViewHost(text);
        static const host::EventTypeSpec kinds[] = {{host::kEventClassMouse, host::kEventMouseDown},
                                                   {host::kEventClassMouse, host::kEventMouseDragged},
                                                   {host::kEventClassMouse, host::kEventMouseUp},
                                                   {host::kEventClassMouse, host::kEventMouseMoved},
                                                   {host::kEventClassTablet, host::kEventTabletProximity}};
        host::InstallEventHandler(kinds, 5, recordTablet, nullptr, &tabletHandler);
    }
    void TearDown() override {
        if (window) window->Dispose();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        host::RemoveEventHandler(tabletHandler);
        Document::EditArea::SetCurrent(nullptr);
        Tools::RegisterToolFactory(1, nullptr);
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(1));
        Tools::SetToolsHost(Tools::ToolsHost{});
        SetDocumentViewHost(DocumentViewHost{});
        Document::ViewHost view = Document::GetViewHost();
        view.show_tool_context_menu = [](int, const Document::DocEvent&) {};
        Document::SetViewHost(view);
        CompositeTest::TearDown();
    }
    // A window over a document of noise, made current and shown.
    void Open(int docW, int docH, int winW, int winH) {
        MakeDoc(docH, docW, 0x00FFFFFF);
        Fill(doc, docH, docW, Pattern(docW, docH, 9));
        window = Document::Cocoa::DocWindow::CreateDocWindow(*doc, Utility::Rect{50, 60, winW, winH});
        window->BringWindowToFront();
        Document::EditArea::SetCurrent(window->GetEditArea());
        QApplication::processEvents();
    }
    EditAreaView* view() { return static_cast<Document::Cocoa::EditArea*>(window->GetEditArea())->view(); }
    QPointF global(int x, int y) { return QPointF(view()->mapToGlobal(QPoint(x, y))); }
    void click(int x, int y, Qt::KeyboardModifiers m, Qt::MouseButton b = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), global(x, y), b, b, m);
        QApplication::sendEvent(view(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), global(x, y), b, Qt::NoButton, m);
        QApplication::sendEvent(view(), &release);
    }
};

TEST_F(DesktopWindows, ClicksReachTheToolOrTheContextMenu) {
    Open(300, 200, 320, 240);
    ASSERT_NE(view(), nullptr);
    click(40, 40, Qt::MetaModifier);  // control alone: context click (its release still reaches the tool)
    EXPECT_EQ(gSeen.contextMenus, 1);
    EXPECT_EQ(gSeen.calls, std::vector<std::string>{"up"});
    gSeen.calls.clear();
    gSeen.events.clear();
    click(40, 40, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"down", "up"}));
    click(40, 40, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(gSeen.contextMenus, 2);
    // The picture point follows the view transform.
    ASSERT_FALSE(gSeen.events.empty());
    Point w{static_cast<int16_t>(gSeen.events[0].window_point.y), static_cast<int16_t>(gSeen.events[0].window_point.x)}, p;
    window->GetEditArea()->window_point_to_picture_point(&w, &p);
    EXPECT_EQ(gSeen.events[0].picture_point.x, p.h);
    EXPECT_EQ(gSeen.events[0].picture_point.y, p.v);

    // A semi-modal dialog that takes mouse-downs gets them first.
    gSeen.semiModalTakes = true;
    gSeen.calls.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), global(40, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &press);
    EXPECT_EQ(gSeen.semiModal, 1);
    // ... and the drags, moves and the release that follow.
    QMouseEvent drag(QEvent::MouseMove, QPointF(42, 40), global(42, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &drag);
    QMouseEvent move(QEvent::MouseMove, QPointF(44, 40), global(44, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &move);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(44, 40), global(44, 40), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &up);
    EXPECT_EQ(gSeen.semiModal, 4);
    EXPECT_TRUE(gSeen.calls.empty());
    gSeen.semiModalTakes = false;

    // A disabled window swallows clicks and keys.
    window->Enable(false);
    QMouseEvent blocked(QEvent::MouseButtonPress, QPointF(40, 40), global(40, 40), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view(), &blocked);
    QApplication::sendEvent(window->getNSWindow(), &blocked);
    int keys = 0;
    static int* keyCount = &keys;
    Tools::ToolsHost tools = Tools::GetToolsHost();
    tools.edit_key = [](Tools::KeyEvent&, unsigned short) { ++*keyCount; };
    Tools::SetToolsHost(tools);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view(), &key);
    EXPECT_TRUE(gSeen.calls.empty());
    EXPECT_EQ(keys, 0);
    EXPECT_FALSE(window->isEnabled());
    window->Enable(true);
    QApplication::sendEvent(view(), &key);
    EXPECT_EQ(keys, 1);
}

TEST_F(DesktopWindows, TabletStrokeReachesTheTabletLayerAndTheTool) {
    Open(300, 200, 320, 240);
    constexpr int kSamples = 12000;
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    for (int i = 0; i < kSamples; ++i) {
        const QEvent::Type type = i == 0 ? QEvent::TabletPress : i == kSamples - 1 ? QEvent::TabletRelease : QEvent::TabletMove;
        const QPointF local(20 + (i % 200), 30 + (i / 200) % 150);
        const double pressure = (i % 101) / 100.0;
        const qreal tilt = (i % 121) - 60.0;
        QTabletEvent ev(type, pen, local, global(int(local.x()), int(local.y())), pressure, float(tilt), 0.0f,
                        0.0f, float(i % 360), 0.0f, Qt::NoModifier,
                        type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton,
                        type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        ev.setTimestamp(10008 + i);
        QApplication::sendEvent(view(), &ev);
    }
    ASSERT_EQ(gSeen.tablet.size(), static_cast<size_t>(kSamples));
    for (int i = 0; i < kSamples; i += 997) {
        const host::HostEvent& e = gSeen.tablet[static_cast<size_t>(i)];
        ASSERT_TRUE(e.hasPoint);
        EXPECT_EQ(e.point.pressure, ScalePressure((i % 101) / 100.0)) << i;
        EXPECT_EQ(e.point.tiltX, ScaleTilt((i % 121) - 60.0)) << i;
        EXPECT_EQ(e.point.rotation, ScaleRotation(i % 360)) << i;
    }
    EXPECT_EQ(gSeen.tablet.front().kind, host::kEventMouseDown);
    EXPECT_EQ(gSeen.tablet.back().kind, host::kEventMouseUp);
    // The tool saw the press, every drag while the window was key, and the release, in order.
    ASSERT_GE(gSeen.calls.size(), 2u);
    EXPECT_EQ(gSeen.calls.front(), "down");
    EXPECT_EQ(gSeen.calls.back(), "up");
    EXPECT_EQ(gSeen.events.front().when, 600u);  // 10.008 s
}

TEST_F(DesktopWindows, TheViewShowsTheCacheAndTheBackground) {
    Open(100, 200, 320, 240);  // narrower than the window: bands left and right
    Document::Cocoa::EditArea* area = static_cast<Document::Cocoa::EditArea*>(window->GetEditArea());
    const QImage shot = view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ::Rect edit = *area->edit_rect;
    ASSERT_LT(edit.right - edit.left, 300);
    ASSERT_NE(area->displayCache().image, nullptr);
    Vimbo::Neutral::QNImageData32 data;
    int token = 0;
    ASSERT_TRUE(area->displayCache().image->Lock(&data, false, &token));
    for (int y = edit.top; y < edit.bottom; y += 7)
        for (int x = edit.left; x < edit.right; x += 5)
            ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFFu, data.row(y - edit.top)[x - edit.left] & 0xFFFFFFu) << x << "," << y;
    area->displayCache().image->Unlock(&data, &token);
    const uint32_t background = window_background_color & 0xFFFFFFu;
    EXPECT_EQ(shot.pixel(edit.left - 3, 100) & 0xFFFFFFu, background);
    EXPECT_EQ(shot.pixel(edit.right + 3, 100) & 0xFFFFFFu, background);
}

TEST_F(DesktopWindows, ScrollBarStepsScrollTheView) {
    Open(2000, 2000, 320, 240);
    auto* bar = static_cast<Document::Cocoa::ScrollBar*>(window->verticalBar());
    ASSERT_NE(bar->scroller(), nullptr);
    Document::EditArea* area = window->GetEditArea();
    bar->updateBarPosition();
    bar->setKnobPosition(0.1f);
    EXPECT_FLOAT_EQ(bar->getKnobPosition(), 0.1f);
    int range = 0, value = 0;
    bar->getNewValues(range, value);
    const int32_t before = area->picture_center->y;
    bar->scrollerFeedback(ScrollerPart::DecrementPage);  // page up from 0.1: to 0, not -0.1
    EXPECT_FLOAT_EQ(bar->getKnobPosition(), 0.0f);
    const int delta = static_cast<int>(std::trunc(range * 0.1f));
    EXPECT_NEAR(before - area->picture_center->y, int64_t{delta} * *area->scroll_unit * 65536, 2 * 65536);
    const int32_t still = area->picture_center->y;
    bar->setKnobPosition(0.0f);  // the position it has: nothing scrolls
    EXPECT_EQ(area->picture_center->y, still);
    EXPECT_EQ(bar->getDocumentSize(), area->view_rect->bottom - area->view_rect->top);
}

TEST_F(DesktopWindows, ZoomFullScreenAndClosing) {
    Open(300, 200, 320, 240);
    // Window-local points follow every change of the window's place (the origin is kept between
    // changes, not looked up per event).
    const auto localMatches = [this] {
        Point p{100, 200};
        window->GlobalToLocal(&p);
        const QPoint q = window->getNSWindow()->mapFromGlobal(QPoint(200, 100));
        Point back = p;
        window->LocalToGlobal(&back);
        return p.h == q.x() && p.v == q.y() && back.h == 200 && back.v == 100;
    };
    EXPECT_TRUE(localMatches());
    const QRect before = window->getNSWindow()->geometry();
    window->window_into_full_screen(false, false);
    EXPECT_TRUE(window->isFullScreenMode());
    EXPECT_TRUE(localMatches());
    window->window_out_of_full_screen();
    // The mark by which the framework gives the window the application's menu bar survives the
    // change of window style.
    EXPECT_TRUE(window->getNSWindow()->property("tessaryDocumentWindow").toBool());
    EXPECT_EQ(window->getNSWindow()->geometry(), before);
    EXPECT_FALSE(window->isFullScreenMode());
    EXPECT_TRUE(localMatches());
    window->getNSWindow()->setGeometry(before.translated(37, 23));
    EXPECT_TRUE(localMatches());
    window->getNSWindow()->setGeometry(before);
    EXPECT_TRUE(localMatches());

    window->zoom();
    window->zoom();
    EXPECT_EQ(window->getNSWindow()->geometry(), before);

    // The document window under a point of its content.
    static canvas* open = nullptr;
    open = doc;
    Document::ViewHost host = Document::GetViewHost();
    host.first_open_document = [] { return open; };
    host.next_open_document = [](canvas*) -> canvas* { return nullptr; };
    Document::SetViewHost(host);
    void* ref = nullptr;
    canvas* found = nullptr;
    Document::DocEvent inside(window, Document::DocPoint{30, 30}, true, 0);
    EXPECT_EQ(Document::Cocoa::DocWindow::FindWindowRef(inside, &ref, &found), 3);
    EXPECT_EQ(found, doc);
    EXPECT_EQ(ref, window->GetWindowRef());
    Document::DocEvent outside(window, Document::DocPoint{-5000, -5000}, true, 0);
    EXPECT_EQ(Document::Cocoa::DocWindow::FindWindowRef(outside, &ref, &found), 0);
    EXPECT_EQ(found, nullptr);
    host.first_open_document = [] { return static_cast<canvas*>(nullptr); };
    Document::SetViewHost(host);

    // While a modal dialog holds the menus closing does nothing.
    gSeen.semiModalTakes = true;
    EXPECT_FALSE(window->windowShouldClose());
    gSeen.semiModalTakes = false;
    EXPECT_TRUE(window->getNSWindow()->isVisible());
}

TEST_F(DesktopWindows, TextInputAndHostileEvents) {
    Open(300, 200, 320, 240);
    EditAreaView* v = view();
    std::u16string huge(100000, u'x');
    v->setMarkedText(huge);
    EXPECT_TRUE(v->hasMarkedText());
    v->insertText(u"h\u00e9\U0001F600");
    EXPECT_FALSE(v->hasMarkedText());
    EXPECT_EQ(gSeen.inserted, u"h\u00e9\U0001F600");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ok"));
    QApplication::sendEvent(v, &commit);
    EXPECT_EQ(gSeen.inserted.substr(gSeen.inserted.size() - 2), u"ok");

    // Positions beyond 16 bits and keys outside the classic table change nothing.
    const QPointF far(1e9, -1e9);
    QMouseEvent press(QEvent::MouseButtonPress, far, far, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &press);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Launch0, Qt::NoModifier, QStringLiteral("\u4e2d"));
    QApplication::sendEvent(v, &key);
    TabletSample broken;
    broken.x = kNaN;
    broken.pressure = kNaN;
    broken.rotation = std::numeric_limits<double>::infinity();
    host::DispatchEvent(HostEventOfSample(broken));
    SUCCEED();
}

struct Wheel {
    Point at;
    unsigned modifiers;
    int delta;
};
std::vector<Wheel> gWheels;

TEST_F(DesktopWindows, TheWheelReachesTheWheelHandlerInWholeNotches) {
    Open(300, 200, 320, 240);
    gWheels.clear();
    DocumentViewHost host = GetDocumentViewHost();
    host.handle_mouse_wheel = [](Point at, unsigned modifiers, int delta) { gWheels.push_back({at, modifiers, delta}); };
    SetDocumentViewHost(host);
    const struct {
        int eighths;
        Qt::KeyboardModifiers modifiers;
        unsigned classic;
        int notches;
    } turns[] = {{240, Qt::NoModifier, 0, 2},
                 {60, Qt::ControlModifier, 256, 0},  // half a notch gathers...
                 {60, Qt::ControlModifier, 256, 1},  // ...until it is whole
                 {-120, Qt::AltModifier, 2048, -1},
                 {-130, Qt::AltModifier | Qt::ControlModifier, 2304, -1},
                 {10, Qt::NoModifier, 0, 0}};
    for (const auto& t : turns) {
        QWheelEvent wheel(QPointF(40, 50), global(40, 50), QPoint(), QPoint(0, t.eighths), Qt::NoButton, t.modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
        EXPECT_TRUE(wheel.isAccepted());
    }
    ASSERT_EQ(gWheels.size(), std::size(turns));
    const Document::DocEvent e = view()->docEventAt(global(40, 50).x(), global(40, 50).y(), 0, 0);
    for (size_t i = 0; i < gWheels.size(); ++i) {
        EXPECT_EQ(gWheels[i].delta, turns[i].notches) << i;
        EXPECT_EQ(gWheels[i].modifiers, turns[i].classic) << i;
        EXPECT_EQ(gWheels[i].at.h, e.window_point.x);
        EXPECT_EQ(gWheels[i].at.v, e.window_point.y);
    }
}

struct TouchLog {
    bool enabled = false;
    int registerAll = 0, unregisterAll = 0, registerOne = 0, unregisterOne = 0;
    float frame[4] = {0, 0, 0, 0};
    Document::EditArea* area = nullptr;
};
TouchLog gTouch;

TEST_F(DesktopWindows, MultiTouchRegistrationFollowsThePreference) {
    Open(300, 200, 320, 240);
    DocumentViewHost host = GetDocumentViewHost();
    host.multi_touch_enabled = [] { return gTouch.enabled; };
    host.register_all_finger_devices = [](Document::EditArea* area, float x, float y, float w, float h) {
        ++gTouch.registerAll;
        gTouch.area = area;
        gTouch.frame[0] = x, gTouch.frame[1] = y, gTouch.frame[2] = w, gTouch.frame[3] = h;
    };
    host.unregister_all_finger_devices = [] { ++gTouch.unregisterAll; };
    host.register_finger_device = [](Document::EditArea*, int, int) { ++gTouch.registerOne; };
    host.unregister_finger_device = [](int) { ++gTouch.unregisterOne; };
    SetDocumentViewHost(host);
    Document::EditArea* area = window->GetEditArea();
    for (bool enabled : {false, true}) {
        Document::EditArea::SetCurrent(nullptr);
        gTouch = TouchLog{};
        gTouch.enabled = enabled;
        Document::EditArea::SetCurrent(area);  // registers the new current area's devices
        area->RegisterDeviceForFingerRead(7, 2);
        area->UnregisterDeviceForFingerRead(7);
        Document::EditArea::SetCurrent(nullptr);
        // Unregistering reaches the registry whatever the preference says.
        EXPECT_EQ(gTouch.unregisterAll, 1) << enabled;
        EXPECT_EQ(gTouch.unregisterOne, 1) << enabled;
        EXPECT_EQ(gTouch.registerAll, enabled ? 1 : 0);
        EXPECT_EQ(gTouch.registerOne, enabled ? 1 : 0);
    }
    const Utility::Rect frame = window->getFrame();
    EXPECT_EQ(gTouch.area, area);
    EXPECT_EQ(gTouch.frame[0], frame.x);
    EXPECT_EQ(gTouch.frame[2], frame.width);
    EXPECT_EQ(gTouch.frame[3], frame.height);
    // A current area that goes away leaves nothing registered for it.
    Document::EditArea::SetCurrent(area);
    gTouch.unregisterAll = 0;
    window->Dispose();
    window = nullptr;
    EXPECT_EQ(gTouch.unregisterAll, 1);
}

struct GhostLog {
    bool enhancedPreference = false;
    std::vector<bool> made;
};
GhostLog gGhosts;

TEST_F(DesktopWindows, TheBrushGhostFollowsTheEnhancedGhostPreference) {
    Open(300, 200, 320, 240);
    gGhosts = GhostLog{};
    Tools::ToolsHost tools = Tools::GetToolsHost();
    tools.enhanced_brush_ghost = [] { return gGhosts.enhancedPreference; };
    Tools::SetToolsHost(tools);
    DocumentViewHost host = GetDocumentViewHost();
    host.make_brush_ghost = [](Document::EditArea* area, bool enhanced) {
        gGhosts.made.push_back(enhanced);
        return new Document::CBrushGhost(area);
    };
    SetDocumentViewHost(host);
    Document::EditArea* area = window->GetEditArea();
    Document::CBrushGhost* standard = area->getBrushGhost();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->editArea, area);
    EXPECT_EQ(area->getBrushGhost(), standard);  // no switch: the same ghost
    gGhosts.enhancedPreference = true;
    EXPECT_NE(area->getBrushGhost(), nullptr);
    EXPECT_EQ(area->getBrushGhost(), area->getBrushGhost());
    gGhosts.enhancedPreference = false;
    area->getBrushGhost();
    EXPECT_EQ(gGhosts.made, (std::vector<bool>{false, true, false}));
}

struct DrawLog {
    bool guides = false, rulers = false, autoPainting = false;
    int ghosts = 0, guideDraws = 0, rulerDraws = 0;
    void* space = nullptr;
};
DrawLog gDraw;
int gProfile = 0;

TEST_F(DesktopWindows, GuidesRulersGhostsAndColourManagementAreDrawnIntoTheView) {
    Open(300, 200, 320, 240);
    DocumentViewHost host = GetDocumentViewHost();
    host.guides_shown = [](canvas*) { return gDraw.guides; };
    host.draw_guides = [](const Document::EditArea&, Vimbo::Neutral::QNDrawingContext& ctx) {
        ++gDraw.guideDraws;
        auto& cairoContext = static_cast<Vimbo::Neutral::QNDrawingContext_Cairo&>(ctx);
        gDraw.space = cairoContext.ColorSpace();
        // A guide across row 20, drawn on top of the picture.
        std::unique_ptr<Vimbo::Neutral::QNBrush> red(Vimbo::Neutral::QNBrush::Create(0xFFFF0000u));
        ctx.SetPen(nullptr);
        ctx.SetBrush(red.get());
        ctx.FillRect(Vimbo::Neutral::QNRect(0, 20, 320, 1));
        ctx.SetBrush(nullptr);
    };
    host.draw_rulers = [](Document::EditArea&, Vimbo::Neutral::QNDrawingContext&) { ++gDraw.rulerDraws; };
    host.draw_ghosts = [](canvas*) { ++gDraw.ghosts; };
    host.display_colour_space = [](canvas*) -> void* { return &gProfile; };
    host.display_rendering_intent = [] { return 2; };
    SetDocumentViewHost(host);
    Tools::ToolsHost tools = Tools::GetToolsHost();
    tools.rulers_shown = [](canvas*) { return gDraw.rulers; };
    Tools::SetToolsHost(tools);
    Document::ViewHost viewHost = Document::GetViewHost();
    viewHost.auto_painting = [] { return gDraw.autoPainting; };
    Document::SetViewHost(viewHost);

    const struct {
        bool guides, rulers, autoPainting;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        gDraw = DrawLog{c.guides, c.rulers, c.autoPainting};
        const QImage shot = view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(gDraw.guideDraws, c.guides ? 1 : 0);
        EXPECT_EQ(gDraw.rulerDraws, c.rulers ? 1 : 0);
        if (window->isActive()) EXPECT_EQ(gDraw.ghosts, c.autoPainting ? 0 : 1);
        EXPECT_EQ(shot.pixel(100, 20) & 0xFFFFFFu, c.guides ? 0xFF0000u : shot.pixel(100, 20) & 0xFFFFFFu);
        // (Drawing the cached image uses the intent up; the space stays for the overlays.)
        if (c.guides) EXPECT_EQ(gDraw.space, &gProfile);
    }
    host.display_colour_space = [](canvas*) -> void* { return nullptr; };
    SetDocumentViewHost(host);
    gDraw = DrawLog{true};
    view()->grab();
    EXPECT_EQ(gDraw.space, nullptr);
    viewHost.auto_painting = [] { return false; };
    Document::SetViewHost(viewHost);
}

}  // namespace

namespace {

struct TrackingLog {
    bool appActive = true;
    int tabletPasses = 0;
};
TrackingLog gTracking;

TEST_F(DesktopWindows, TheTrackingAreaFollowsTheViewAndTheActiveApplication) {
    Open(300, 200, 320, 240);
    const ShellHost before = GetShellHost();
    ShellHost shell = before;
    shell.isActive = [] { return gTracking.appActive; };
    shell.processTabletEvents = [] { ++gTracking.tabletPasses; };
    SetShellHost(shell);
    // The area covers the view's bounds and is renewed when the frame changes.
    const TrackingArea* area = view()->trackingArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->options, kEditViewTracking);
    EXPECT_EQ(area->width, view()->width());
    EXPECT_EQ(area->height, view()->height());
    view()->resize(200, 150);
    ASSERT_NE(view()->trackingArea(), nullptr);
    EXPECT_EQ(view()->trackingArea()->width, 200);
    EXPECT_EQ(view()->trackingArea()->height, 150);

    enum class Send : uint8_t { Move, Drag, PenHover, Enter };
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    const struct Case {
        Send send;
        bool active;
        int x, y;
        std::vector<std::string> calls;
        int tabletRecords, tabletPasses;
    } cases[] = {
        {Send::Move, true, 40, 40, {"track", "move"}, 1, 1},
        {Send::Move, false, 40, 40, {}, 0, 0},          // the application is not the active one
        {Send::Move, true, 250, 40, {}, 0, 0},          // beyond the renewed area
        {Send::PenHover, true, 40, 40, {"track", "move"}, 1, 1},
        {Send::PenHover, false, 40, 40, {}, 0, 0},
        {Send::Drag, false, 40, 40, {"move"}, 1, 0},    // drags do not go through the area
        {Send::Enter, true, 40, 40, {"track"}, 0, 0},   // the cursor is brought up to date
        {Send::Enter, false, 40, 40, {}, 0, 0},
    };
    for (const Case& c : cases) {
        gSeen.calls.clear();
        gSeen.tablet.clear();
        gTracking = TrackingLog{};
        gTracking.appActive = c.active;
        const QPointF local(c.x, c.y);
        switch (c.send) {
        case Send::Move:
        case Send::Drag: {
            const Qt::MouseButtons buttons = c.send == Send::Drag ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent ev(QEvent::MouseMove, local, global(c.x, c.y), Qt::NoButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(view(), &ev);
            break;
        }
        case Send::PenHover: {
            QTabletEvent ev(QEvent::TabletMove, pen, local, global(c.x, c.y), 0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            Qt::NoModifier, Qt::NoButton, Qt::NoButton);
            QApplication::sendEvent(view(), &ev);
            break;
        }
        case Send::Enter: {
            QEnterEvent ev(local, local, global(c.x, c.y));
            QApplication::sendEvent(view(), &ev);
            break;
        }
        }
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(gSeen.calls, c.calls) << row;
        EXPECT_EQ(static_cast<int>(gSeen.tablet.size()), c.tabletRecords) << row;
        EXPECT_EQ(gTracking.tabletPasses, c.tabletPasses) << row;
    }
    // A semi-modal dialog keeps the cursor update from the tool.
    gTracking.appActive = true;
    gSeen.calls.clear();
    gSeen.semiModalTakes = true;
    QEnterEvent enter(QPointF(40, 40), QPointF(40, 40), global(40, 40));
    QApplication::sendEvent(view(), &enter);
    EXPECT_TRUE(gSeen.calls.empty());
    gSeen.semiModalTakes = false;
    SetShellHost(before);
}

struct GestureLog {
    int navigatorZooms = 0, navigatorRotations = 0, ghosts = 0;
    std::vector<std::pair<short, int>> pushed;
    Document::EditArea* ghostArea = nullptr;
};
GestureLog gGesture;

TEST_F(DesktopWindows, TheEndOfAGestureUpdatesTheWindowAndTheNavigator) {
    Open(300, 200, 320, 240);
    const Document::ZoomHost before = Document::GetZoomHost();
    Document::ZoomHost zoom;
    zoom.update_fixed_dispatcher = [](short category, int value, bool) { gGesture.pushed.emplace_back(category, value); };
    zoom.navigator_update_zoom = [] { ++gGesture.navigatorZooms; };
    zoom.navigator_rotation_done = [] { ++gGesture.navigatorRotations; };
    zoom.invalidate_brush_ghost = [](Document::EditArea* area) {
        ++gGesture.ghosts;
        gGesture.ghostArea = area;
    };
    Document::SetZoomHost(zoom);
    gGesture = GestureLog{};
    Document::EditArea* area = window->GetEditArea();
    area->PanZoomRotate(160, 120, 12, -7, 2.0, 0.5);
    EXPECT_EQ(gGesture.navigatorZooms, 0);  // nothing while the fingers move
    area->ResetCenterOffset();
    EXPECT_EQ(gGesture.ghosts, 1);
    EXPECT_EQ(gGesture.ghostArea, area);
    EXPECT_EQ(gGesture.navigatorZooms, 1);
    EXPECT_EQ(gGesture.navigatorRotations, 1);
    const std::vector<std::pair<short, int>> zoomPushes = [] {
        std::vector<std::pair<short, int>> out;
        for (const auto& p : gGesture.pushed)
            if (p.first == Document::kZoomSliderCategory) out.push_back(p);
        return out;
    }();
    ASSERT_FALSE(zoomPushes.empty());
    EXPECT_EQ(zoomPushes.back().second, zoom_slider_value(*area->view_scale));
    // A second reset without a gesture in between updates nothing.
    area->ResetCenterOffset();
    EXPECT_EQ(gGesture.navigatorZooms, 1);
    Document::SetZoomHost(before);
}

}  // namespace
