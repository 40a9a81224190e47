// Revert of a document shown in a real window under the offscreen platform, through the file
// services the start-up installs: a sound file comes back in a window of its own at the old
// one's place, with the saved pixels and nothing to undo or redo, and painting goes on; a file
// damaged after opening is refused with an alert and leaves the document, its window, its
// pixels and its undo and redo entries as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "app/alerts.h"
#include "scripting/scripting_host.h"
#include "app/document_commands.h"
#include "app/document_windows.h"
#include "app/edition_features.h"
#include "app/file_doors.h"
#include "desktop/desktop_application.h"
#include "desktop/document_view.h"
#include "desktop/document_window.h"
#include "document/document_host.h"
#include "document/layer_host.h"
#include "document/undo.h"
#include "formats/native_document.h"
#include "formats/native_host.h"
#include "formats/read_file.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary;

namespace revert_window_test {

constexpr int kWidth = 64, kHeight = 48;

// One coat of paint over the whole picture, a colour of its own per seed.
std::vector<uint32_t> Coat(uint32_t seed) {
    constexpr uint32_t kColours[] = {0x000000, 0x2060A0, 0xC04020, 0x30A050, 0x806010};
    return std::vector<uint32_t>(size_t(kWidth) * size_t(kHeight), 0xFF000000u | kColours[seed % 5]);
}

class RevertInAWindow : public DocumentTest {
protected:
    static void SetUpTestSuite() { initializeNSApplication(false); }
    Document::ViewHost savedView;
    LayerHost savedLayers;
    NativeFileHost savedNative;
    ReadFileHost savedReading;
    ScriptingHost savedScripting;
    DocumentHost savedDocument;

    void SetUp() override {
        DocumentTest::SetUp();
        savedView = Document::GetViewHost();
        savedLayers = GetLayerHost();
        savedNative = GetNativeFileHost();
        savedReading = GetReadFileHost();
        savedScripting = scripting_host();
        savedDocument = GetDocumentHost();
        InstallAlerts();  // the readers' alerts are counted as the program shows them
        FeatureSet features;
        staticFeaturesInitialize(features);
        fileTypeFeaturesInitialize(features);
        setFeaturesEnabled(features);
        // As the start-up does.
        Document::InstallViewIntoDocument();
        install_document_windows();
        ASSERT_TRUE(native_file_startup());
        install_file_doors();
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
        SetReadFileHost(savedReading);
        SetScriptingHost(savedScripting);
        SetDocumentHost(savedDocument);
        SetNativeFileHost(savedNative);
        Document::SetViewHost(savedView);
        SetLayerHost(savedLayers);
        DocumentTest::TearDown();
    }
    static Document::Cocoa::DocWindow* ShownWindowOf(canvas* doc) {
        auto* window = dynamic_cast<Document::Cocoa::DocWindow*>(doc->getWindow());
        if (!window || !window->GetEditArea() || &window->GetEditArea()->GetCanvas() != doc) return nullptr;
        QWidget* widget = window->getNSWindow();
        return widget && widget->isVisible() && widget->isWindow() ? window : nullptr;
    }
    // Paints the whole picture with one undo entry, as a stroke over all of it would.
    static void Paint(canvas* doc, uint32_t seed) {
        Rect all{0, 0, kHeight, kWidth};
        ASSERT_TRUE(save_for_undo(doc, &all, 1));
        Write(doc->pd.get(), kWidth, kHeight, Coat(seed));
        doc->changed = true;
        done_with_undo();
    }
    static std::vector<uint32_t> Pixels(canvas* doc) { return Read(doc->pd.get(), kWidth, kHeight); }
    // A saved document in a shown window, painted once more after the save.
    canvas* SavedAndPainted(const std::string& name) {
        canvas* doc = new_file(kWidth, kHeight, 72.0, 1, 1, 0x00FFFFFF, nullptr);
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        EXPECT_NE(ShownWindowOf(doc), nullptr);
        Paint(doc, 1);
        doc->setFullPathPOSIX(folder + "/" + name);
        doc->has_file = true;
        EXPECT_EQ(write_RIFF(nullptr, doc, true, false), 0);
        doc->changed.value = false;
        Paint(doc, 2);
        return doc;
    }
};

}  // namespace revert_window_test

using revert_window_test::Coat;
using revert_window_test::kHeight;
using revert_window_test::kWidth;
using revert_window_test::RevertInAWindow;

TEST_F(RevertInAWindow, TheSavedPicturesComeBackInTheWindowWithNothingToUndo) {
    canvas* doc = SavedAndPainted("Sound.rif");
    ASSERT_NE(doc, nullptr);
    // A third coat taken back: it waits on the redo list, which the revert must empty too.
    Paint(doc, 3);
    undo(false);
    ASSERT_FALSE(emptyqueue(&doc->redo_queue));
    ASSERT_EQ(Pixels(doc), Coat(2));
    QWidget* oldWidget = ShownWindowOf(doc)->getNSWindow();
    const QRect frame = oldWidget->geometry();

    do_file_revert(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    canvas* fresh = canvas::main_buffer;
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, doc);
    Document::Cocoa::DocWindow* window = ShownWindowOf(fresh);
    ASSERT_NE(window, nullptr) << "the reverted document has no shown window";
    // Same size; the place may differ by the system's window margins, a few pixels at most.
    const QRect now = window->getNSWindow()->geometry();
    EXPECT_EQ(now.size(), frame.size());
    EXPECT_LE((now.topLeft() - frame.topLeft()).manhattanLength(), 4) << now.x() << "," << now.y();
    EXPECT_EQ(open_documents(), std::vector<canvas*>{fresh});
    EXPECT_EQ(Document::EditArea::GetCurrent(), window->GetEditArea());
    EXPECT_EQ(Pixels(fresh), Coat(1));
    // What the window shows is the saved picture (at 100% its top left is the edit rectangle's).
    auto* area = static_cast<Document::Cocoa::EditArea*>(window->GetEditArea());
    area->invalidate();
    QApplication::processEvents();
    const QImage shot = area->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ::Rect edit = *area->edit_rect;
    ASSERT_GE(edit.right - edit.left, kWidth);
    const std::vector<uint32_t> saved = Coat(1);
    for (int y = 1; y < kHeight - 1; y += 5)
        for (int x = 1; x < kWidth - 1; x += 3)
            ASSERT_EQ(shot.pixel(edit.left + x, edit.top + y) & 0xFFFFFFu, saved[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu)
                << x << "," << y;
    EXPECT_TRUE(emptyqueue(&fresh->undo_queue));
    EXPECT_TRUE(emptyqueue(&fresh->redo_queue));
    EXPECT_FALSE(fresh->changed.value);
    // Undo and redo change nothing now; painting goes on and can be taken back to the saved pixels.
    undo(false);
    redo();
    EXPECT_EQ(Pixels(fresh), Coat(1));
    Paint(fresh, 4);
    EXPECT_EQ(Pixels(fresh), Coat(4));
    undo(false);
    EXPECT_EQ(Pixels(fresh), Coat(1));
}

TEST_F(RevertInAWindow, AFileDamagedAfterOpeningLeavesEverythingAsItWas) {
    canvas* doc = SavedAndPainted("Damaged.rif");
    ASSERT_NE(doc, nullptr);
    Paint(doc, 3);
    undo(false);  // one entry to undo (the second coat), one to redo (the third)
    Document::Cocoa::DocWindow* window = ShownWindowOf(doc);
    ASSERT_NE(window, nullptr);
    const std::string path = doc->getFullPathPOSIX();
    std::filesystem::resize_file(path, 200);
    const unsigned alertsBefore = AlertCount();
    const auto undoEntry = doc->undo_queue.next, redoEntry = doc->redo_queue.next;

    do_file_revert(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_GT(AlertCount(), alertsBefore) << "no alert for the damaged file";
    EXPECT_EQ(canvas::main_buffer, doc);
    EXPECT_EQ(open_documents(), std::vector<canvas*>{doc});
    EXPECT_EQ(ShownWindowOf(doc), window) << "the document lost its window";
    EXPECT_EQ(Pixels(doc), Coat(2));
    EXPECT_TRUE(doc->changed.value);
    EXPECT_EQ(doc->undo_queue.next, undoEntry);
    EXPECT_EQ(doc->redo_queue.next, redoEntry);
    // The history still works: redo brings the third coat, two undos the saved pixels.
    redo();
    EXPECT_EQ(Pixels(doc), Coat(3));
    undo(false);
    undo(false);
    EXPECT_EQ(Pixels(doc), Coat(1));
}
