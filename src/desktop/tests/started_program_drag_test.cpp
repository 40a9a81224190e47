// The running program's start-up, then a mouse drag with the brush on a real document window
// under the offscreen platform: the tablet object made at start-up feeds the drag's samples to
// the stroke, so the stroke paints its whole length, not only its first dab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

#include "app/apple_events.h"
#include "app/document_commands.h"
#include "app/quorvel_bridge.h"
#include "app/startup.h"
#include "brushes/spooler.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "document/items.h"
#include "tools/tool_selector.h"

using namespace Vimbo::Tessary;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

// Runs in a process of its own (see the desktop's CMake entry): the start-up installs every door.
TEST(StartedProgramDrag, AMouseDragWithTheBrushPaintsItsWholeLength) {
    if (!std::getenv("TESSARY_DRAG_TEST")) GTEST_SKIP() << "run by the desktop_drag test entry";
    ::setenv("TESSARY_QUORVEL_BACKEND", "scripted", 1);
    initializeNSApplication(false);
    InstallSystemRequests();
    QuorvelBridge::SetExecutableFolder(TESSARY_PROGRAM_DIR);
    ASSERT_TRUE(Vimbo::Tessary::loadTessary());
    ASSERT_NE(tablet, nullptr) << "the start-up made no tablet object";
    EXPECT_TRUE(wacom_available);

    canvas* doc = new_file(400, 300, 72.0, 1, 1, kWhite, nullptr);
    ASSERT_NE(doc, nullptr);
    auto* window = dynamic_cast<Document::Cocoa::DocWindow*>(doc->getWindow());
    ASSERT_NE(window, nullptr);
    QWidget* top = window->getNSWindow();
    top->activateWindow();
    QApplication::processEvents();
    auto* view = top->findChild<Desktop::EditAreaView*>();
    ASSERT_NE(view, nullptr);
    Tools::set_tool(Tools::kToolBrushId);

    // A horizontal drag across the middle of the view, one move every 8 pixels.
    const int y = view->height() / 2;
    const int x0 = view->width() / 2 - 120, x1 = view->width() / 2 + 120;
    ulong ms = 100000;
    auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(x, y);
        QMouseEvent ev(type, local, QPointF(view->mapToGlobal(local.toPoint())), button, buttons, Qt::NoModifier);
        ev.setTimestamp(ms += 20);
        QApplication::sendEvent(view, &ev);
    };
    auto pictureAt = [&](int x) {
        const QPoint global = view->mapToGlobal(QPoint(x, y));
        return view->docEventAt(global.x(), global.y(), 0, 1).picture_point;
    };
    send(QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
    for (int x = x0 + 8; x <= x1; x += 8) send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, x1, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();

    for (int x : {x0, (x0 + x1) / 2, x1 - 8}) {
        const auto p = pictureAt(x);
        ASSERT_TRUE(p.x >= 0 && p.x < doc->width && p.y >= 0 && p.y < doc->height) << p.x << "," << p.y;
        EXPECT_NE(doc->pd->GetPixel(p.y, p.x) & 0x00FFFFFFu, kWhite)
            << "nothing painted at view x " << x << " (picture " << p.x << "," << p.y << ")";
    }
}

}  // namespace
