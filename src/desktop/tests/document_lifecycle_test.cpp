// Documents and their windows in the running program under the offscreen platform: New and Open
// make a real window over the document, the close button takes the document out of the open
// documents, and the window's title follows the document's name and zoom.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <string>

#include "../../document/tests/document_fixture.h"
#include "app/document_commands.h"
#include "app/document_windows.h"
#include "document/layer_host.h"
#include "desktop/desktop_application.h"
#include "desktop/document_window.h"
#include "formats/native_document.h"
#include "formats/read_file.h"
#include "platform/kv_string.h"
#include "view/edit_area.h"
#include "view/view_host.h"
#include "view/zoom_control.h"

using namespace Vimbo::Tessary;

namespace {

class DesktopDocumentLifecycle : public DocumentTest {
protected:
    static void SetUpTestSuite() { initializeNSApplication(false); }
    Document::ViewHost savedView;
    LayerHost savedLayers;

    void SetUp() override {
        DocumentTest::SetUp();
        savedView = Document::GetViewHost();
        savedLayers = GetLayerHost();
        // As the start-up does.
        Document::InstallViewIntoDocument();
        install_document_windows();
    }
    void TearDown() override {
        while (Document::EditArea* area = Document::EditArea::GetCurrent()) {
            Document::DocWindow* window = area->getWindow();
            if (!window) break;
            window->Dispose();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        Document::EditArea::SetCurrent(nullptr);
        open_documents().clear();
        Document::windows_on_menu.clear();
        Document::SetViewHost(savedView);
        SetLayerHost(savedLayers);
        DocumentTest::TearDown();
    }
    static bool IsOpen(canvas* doc) {
        return std::find(open_documents().begin(), open_documents().end(), doc) != open_documents().end();
    }
    // The document's window is a shown top-level window of the toolkit whose edit area holds it.
    static Document::Cocoa::DocWindow* ShownWindowOf(canvas* doc) {
        auto* window = dynamic_cast<Document::Cocoa::DocWindow*>(doc->getWindow());
        if (!window || !window->GetEditArea() || &window->GetEditArea()->GetCanvas() != doc) return nullptr;
        QWidget* widget = window->getNSWindow();
        return widget && widget->isVisible() && widget->isWindow() ? window : nullptr;
    }
};

}  // namespace

TEST_F(DesktopDocumentLifecycle, NewAndOpenShowWindowsAndClosingTakesTheDocumentAway) {
    constexpr uint32_t kPaper = 0x00336699;
    canvas* made = new_file(64, 48, 72.0, 1, 1, kPaper, nullptr);
    ASSERT_NE(made, nullptr);
    Document::Cocoa::DocWindow* window = ShownWindowOf(made);
    ASSERT_NE(window, nullptr) << "New made no shown window over its document";
    EXPECT_EQ(canvas::main_buffer, made);
    EXPECT_TRUE(IsOpen(made));
    QWidget* widget = window->getNSWindow();
    ASSERT_TRUE(QApplication::topLevelWidgets().contains(widget));

    // Keep it on disk, then close it with the window's close button: unchanged, so no question.
    const std::string path = folder + "/Kept.rif";
    made->setFullPathPOSIX(path);
    ASSERT_EQ(write_RIFF(nullptr, made, true, false), 0);
    made->changed.value = false;
    EXPECT_TRUE(window->windowShouldClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(open_documents().empty());
    EXPECT_EQ(canvas::main_buffer, nullptr);
    EXPECT_EQ(Document::EditArea::GetCurrent(), nullptr);

    // Open gives the kept document a window of its own again.
    TKVStringUTF8 kept(path);
    ASSERT_TRUE(open_document(kept, false, nullptr, nullptr, nullptr, true));
    canvas* opened = canvas::main_buffer;
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(ShownWindowOf(opened), nullptr) << "Open made no shown window over its document";
    EXPECT_TRUE(IsOpen(opened));
    EXPECT_EQ(opened->width, 64);
    EXPECT_EQ(opened->height, 48);
    EXPECT_EQ(opened->pd->GetPixel(10, 10) & 0x00FFFFFFu, kPaper);
}

TEST_F(DesktopDocumentLifecycle, WindowTitleFollowsNameAndZoom) {
    canvas* made = new_file(64, 48, 72.0, 1, 1, 0x00FFFFFF, nullptr);
    ASSERT_NE(made, nullptr);
    Document::Cocoa::DocWindow* window = ShownWindowOf(made);
    ASSERT_NE(window, nullptr);
    QWidget* widget = window->getNSWindow();
    ASSERT_EQ(made->file_name.rfind("Untitled-", 0), 0u) << made->file_name;
    EXPECT_EQ(widget->windowTitle().toStdString(), made->file_name + " @ 100%");

    // Saved under a name, then changed: the title shows the name and nothing of the change.
    made->setFullPathPOSIX(folder + "/Harbour.rif");
    made->has_file = true;
    ASSERT_TRUE(do_canvas_file_save(false, false, false));
    EXPECT_EQ(widget->windowTitle().toStdString(), "Harbour.rif @ 100%");
    made->changed = true;
    EXPECT_EQ(widget->windowTitle().toStdString(), "Harbour.rif @ 100%");

    // The iterative save renames the document; zooming shows the new zoom.
    do_iterative_save();
    EXPECT_FALSE(made->changed.value);
    EXPECT_EQ(widget->windowTitle().toStdString(), "Harbour_001.rif @ 100%");
    zoom_window(131072, window->GetEditArea(), false, nullptr, false);
    EXPECT_EQ(widget->windowTitle().toStdString(), "Harbour_001.rif @ 200%");

    // Opened again, the document's window carries its name from the start.
    EXPECT_TRUE(window->windowShouldClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    TKVStringUTF8 kept(folder + "/Harbour_001.rif");
    ASSERT_TRUE(open_document(kept, false, nullptr, nullptr, nullptr, true));
    ASSERT_NE(canvas::main_buffer, nullptr);
    Document::Cocoa::DocWindow* reopened = ShownWindowOf(canvas::main_buffer);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getNSWindow()->windowTitle().toStdString(), "Harbour_001.rif @ 100%");
}
