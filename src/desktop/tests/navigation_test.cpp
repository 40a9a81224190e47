// The space-bar navigation on a real document window under the offscreen platform: the space bar
// and the modifiers reach the tools through the keyboard state map the application keeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <string>
#include <vector>

#include "../../document/tests/composite_fixture.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "tools/event_entry.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/edit_area.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Desktop;

namespace {

std::vector<std::string> gToolCalls;

struct NotingTool : Tools::CTool {
    void OnMouseDown(const Document::DocEvent&) override {
        gToolCalls.push_back("down");
        m_bActionActive = true;
    }
    void OnMouseUp(const Document::DocEvent&) override { gToolCalls.push_back("up"); }
};

class SpaceBarNavigation : public CompositeTest {
protected:
    static void SetUpTestSuite() { initializeNSApplication(false); }
    Document::Cocoa::DocWindow* window = nullptr;

    void SetUp() override {
        CompositeTest::SetUp();
        gToolCalls.clear();
        Tools::RegisterToolFactory(Tools::kToolBrushId, [](short) -> Tools::CTool* { return new NotingTool; });
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
        Tools::SetToolsHost(Tools::ToolsHost{});
        MakeDoc(400, 600, 0x00FFFFFF);
        window = Document::Cocoa::DocWindow::CreateDocWindow(*doc, Utility::Rect{50, 60, 320, 240});
        window->BringWindowToFront();
        Document::EditArea::SetCurrent(window->GetEditArea());
        QApplication::processEvents();
    }
    void TearDown() override {
        key(QEvent::KeyRelease, Qt::Key_Space);
        if (window) window->Dispose();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        Document::EditArea::SetCurrent(nullptr);
        Tools::RegisterToolFactory(Tools::kToolBrushId, nullptr);
        Tools::CToolSelector::g_Tool.m_pTool.reset(Tools::CToolSelector::CreateTool(Tools::kToolBrushId));
        CompositeTest::TearDown();
    }
    QWidget* view() { return static_cast<Document::Cocoa::EditArea*>(window->GetEditArea())->view(); }
    Document::EditArea* area() { return window->GetEditArea(); }
    // Keys go to the window, where the application notes them in its key state.
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        if (!window) return;
        QKeyEvent e(type, k, m, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(view()->window()->windowHandle(), &e);
    }
    void mouse(QEvent::Type type, int x, int y, Qt::KeyboardModifiers m) {
        const QPointF global(view()->mapToGlobal(QPoint(x, y)));
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(x, y), global, Qt::LeftButton, held, m);
        QApplication::sendEvent(view(), &e);
    }
    void drag(int x0, int y0, int x1, int y1, Qt::KeyboardModifiers m = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, x0, y0, m);
        mouse(QEvent::MouseMove, x1, y1, m);
        mouse(QEvent::MouseButtonRelease, x1, y1, m);
    }
};

TEST_F(SpaceBarNavigation, SpacePansZoomsAndLetsGoOfTheTool) {
    ASSERT_NE(view(), nullptr);
    key(QEvent::KeyPress, Qt::Key_Space);
    ASSERT_TRUE(ClassicKeyIsDown(Tools::kSpaceBarKeyCode));

    const CFixedPoint2 before = *area()->picture_center;
    drag(150, 120, 130, 110);
    EXPECT_EQ(area()->picture_center->x, before.x + 20 * 65536);
    EXPECT_EQ(area()->picture_center->y, before.y + 10 * 65536);
    EXPECT_TRUE(gToolCalls.empty());

    // Space with Command (the toolkit's Control) zooms in one step, with Option too zooms out.
    drag(100, 100, 100, 100, Qt::ControlModifier);
    EXPECT_EQ(*area()->view_scale, 98304);
    drag(100, 100, 100, 100, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(*area()->view_scale, 65536);
    EXPECT_TRUE(gToolCalls.empty());

    // Space with Option (the toolkit's Alt) turns the page; Shift pans a document that is no pattern.
    drag(250, 100, 150, 200, Qt::AltModifier);
    EXPECT_NE(*area()->view_angle, 0);
    const CFixedPoint2 shifted = *area()->picture_center;
    drag(100, 100, 90, 100, Qt::ShiftModifier);
    EXPECT_NE(area()->picture_center->x, shifted.x);
    EXPECT_TRUE(gToolCalls.empty());

    // Without the space bar the press is the tool's again.
    key(QEvent::KeyRelease, Qt::Key_Space);
    drag(100, 100, 110, 100);
    EXPECT_EQ(gToolCalls, (std::vector<std::string>{"down", "up"}));
}

}  // namespace
