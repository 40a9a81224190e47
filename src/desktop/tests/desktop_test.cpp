#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cairo.h>

#include <string>
#include <vector>

#include "app/app_events.h"
#include "app/application.h"
#include "desktop/desktop_application.h"
#include "host/event_record.h"
#include "tools/event_entry.h"
#include "tools/tools_host.h"
#include "view/idle_table.h"

namespace {

std::vector<std::string> gOrder;

class Marker : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            gOrder.push_back("posted");
            return true;
        }
        return QObject::event(e);
    }
};

int gTarget = 0;

struct Desktop : ::testing::Test {
    static void SetUpTestSuite() { initializeNSApplication(false); }
    void SetUp() override {
        gOrder.clear();
        VTIdleTable::globalIdleTable().reset();
    }
    void TearDown() override { VTIdleTable::globalIdleTable().unregisterObject(&gTarget); }
    static void spin(int ms) {
        QTimer stop;
        stop.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
        stop.start(ms);
        loop.exec();
    }
};

TEST_F(Desktop, IdlePassRunsAfterPendingEvents) {
    Marker marker;
    VTIdleTable::globalIdleTable().registerDelayedActivity(&gTarget, "mark", [](uint32_t) {
        gOrder.push_back("pass");
        return -1;
    }, 0);
    VTIdleTable::globalIdleTable().sendIdle(0);
    for (int i = 0; i < 3; ++i) QCoreApplication::postEvent(&marker, new QEvent(QEvent::User));
    spin(50);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"posted", "posted", "posted", "pass"}));
}

TEST_F(Desktop, NoPassInsideAModalDialog) {
    static bool modalDuringPass = false;
    static int passes = 0;
    passes = 0;
    VTIdleTable::globalIdleTable().registerDelayedActivity(&gTarget, "modal", [](uint32_t) {
        modalDuringPass |= QApplication::activeModalWidget() != nullptr;
        ++passes;
        return -1;
    }, 0);
    QDialog dialog;
    QTimer::singleShot(10, [] { VTIdleTable::globalIdleTable().sendIdle(0); });
    QTimer::singleShot(150, &dialog, [&dialog] {
        EXPECT_EQ(passes, 0);
        dialog.accept();
    });
    dialog.exec();
    spin(100);
    EXPECT_FALSE(modalDuringPass);
    EXPECT_EQ(passes, 1);
}

TEST_F(Desktop, QtKeysBecomeClassicRecords) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        bool repeat;
        uint16_t what;
        uint32_t message;
        uint16_t modifiers;
    } cases[] = {
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(1)), false, 3, 0x0041, 0x0300},
        {Qt::Key_A, Qt::NoModifier, "a", true, 5, 0x0061, 0},
        {Qt::Key_Period, Qt::AltModifier | Qt::MetaModifier, ".", false, 3, 0x2F2E, 0x1800},
        {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), false, 3, 0x351B, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text, c.repeat);
        KeyEventInfo info;
        ASSERT_TRUE(KeyEventInfoFromQt(event, info));
        EventRecord record;
        ASSERT_TRUE(VTAppConvertNSEventToEventRecord(info, &record)) << c.key;
        EXPECT_EQ(record.what, c.what) << c.key;
        EXPECT_EQ(record.message, c.message) << std::hex << c.key;
        EXPECT_EQ(record.modifiers, c.modifiers) << c.key;
    }
    EXPECT_EQ(ClassicKeyCode(Qt::Key_F1), 122);
    EXPECT_EQ(ClassicKeyCode(Qt::Key_Launch0), -1);
}

TEST_F(Desktop, EventKindsTheIdleTableCounts) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(IdleKindOfEvent(&down), kIdleKeyDown);
    EXPECT_EQ(IdleKindOfEvent(&up), kIdleKeyUp);
    QEvent other(QEvent::Timer);
    EXPECT_FALSE(IdleKindOfEvent(&other).has_value());
}

// The tools read the key state the application keeps from the keys its windows receive.
TEST_F(Desktop, ToolsSeeTheKeysHeldAtTheWindows) {
    QWindow window;
    const Vimbo::Tessary::Tools::ToolsHost& tools = Vimbo::Tessary::Tools::GetToolsHost();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&window, &space);
        const bool held = type == QEvent::KeyPress;
        EXPECT_EQ(tools.key_is_down(Vimbo::Tessary::Tools::kSpaceBarKeyCode), held);
        EXPECT_EQ(IsSpaceDown(), held);
        // Out of the map's range: never held.
        EXPECT_FALSE(tools.key_is_down(0xFFFF));
    }
}

TEST_F(Desktop, WheelsNoWidgetTakesScrollThroughTheApplicationHandler) {
    struct Scroll {
        int16_t h, v;
        uint32_t modifiers;
        int32_t delta;
    };
    static std::vector<Scroll> scrolls;
    scrolls.clear();
    AppEventDoor door;
    door.handleMouseWheel = [](EventPoint p, uint32_t m, int32_t d) { scrolls.push_back({p.h, p.v, m, d}); };
    SetAppEventDoor(door);
    InstallApplicationEventHandlerOnAppTarget();

    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    QWindow* window = widget.windowHandle();
    ASSERT_NE(window, nullptr);
    auto send = [window](QPoint angle, Qt::KeyboardModifiers mods) {
        QWheelEvent wheel(QPointF(10, 20), QPointF(310, 420), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(window, &wheel);
    };
    send(QPoint(0, 120), Qt::ControlModifier);   // one notch away from the user, command held
    send(QPoint(0, -240), Qt::ShiftModifier);    // two notches towards the user
    send(QPoint(0, 60), Qt::NoModifier);         // half a notch: nothing yet
    send(QPoint(0, 60), Qt::NoModifier);         // the other half completes it
    send(QPoint(120, 0), Qt::NoModifier);        // a sideways wheel does not scroll
    SetAppEventDoor(AppEventDoor{});
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0].delta, 1);
    EXPECT_EQ(scrolls[0].modifiers, 0x0100u);
    EXPECT_EQ(scrolls[1].delta, -2);
    EXPECT_EQ(scrolls[1].modifiers, 0x0200u);
    EXPECT_EQ(scrolls[2].delta, 1);
    EXPECT_EQ(scrolls[0].h, 310);
    EXPECT_EQ(scrolls[0].v, 420);
}

TEST_F(Desktop, WindowHelpersOfTheClassicCore) {
    EXPECT_TRUE(checkNSAppIsVTApplication());
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);

    // The background window covers the screen behind everything, in dark grey.
    ShowBackgroundWindow(true);
    QWidget* background = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "BackgroundWindow") background = w;
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->isVisible());
    EXPECT_EQ(background->geometry(), QGuiApplication::primaryScreen()->geometry());
    ShowBackgroundWindow(false);  // nothing happens
    EXPECT_TRUE(background->isVisible());
    HideBackgroundWindow();
    EXPECT_FALSE(background->isVisible());

    // Hide and Show All bring back exactly the windows that were showing.
    QWidget shown, closed;
    shown.show();
    VTAppHideSelf();
    EXPECT_FALSE(shown.isVisible());
    VTAppShowAll();
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(closed.isVisible());

    // A captured window gives its pixels; a window gone gives nothing.
    auto* painted = new QWidget;
    painted->resize(8, 6);
    painted->setAutoFillBackground(true);
    QPalette palette = painted->palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    painted->setPalette(palette);
    void* handle = NSWindowAttach(painted);
    cairo_surface_t* image = NSWindowGetCGImageRef(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(painted->isVisible());
    EXPECT_EQ(cairo_image_surface_get_width(image), 8);
    EXPECT_EQ(cairo_image_surface_get_height(image), 6);
    const auto* pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
    EXPECT_EQ(pixel[0], 0xFFFF0000u);
    cairo_surface_destroy(image);
    NSWindowHide(handle);
    EXPECT_FALSE(painted->isVisible());
    delete painted;
    EXPECT_EQ(NSWindowGetCGImageRef(handle), nullptr);
    NSWindowShow(handle);
    NSWindowRelease(handle);
}

}  // namespace
