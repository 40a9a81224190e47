// The document window: layout of the edit area and bars, the ideal size, the next window and
// closing with the save prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Document;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

// Open documents of the fake queue, front first.
std::vector<canvas*> gOpen;
std::vector<std::wstring> gPrompts;
short gAnswer = 1;
bool gSaveWorks = false;
std::vector<std::string> gLog;

canvas* nextOf(canvas* doc) {
    for (std::size_t i = 0; i + 1 < gOpen.size(); ++i)
        if (gOpen[i] == doc) return gOpen[i + 1];
    return nullptr;
}

class DocWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
        gOpen.clear();
        gPrompts.clear();
        gLog.clear();
        gAnswer = 1;
        gSaveWorks = false;
        ViewHost host;
        host.first_open_document = [] { return gOpen.empty() ? nullptr : gOpen.front(); };
        host.next_open_document = nextOf;
        host.message_box = [](const std::wstring& text, int style) {
            gPrompts.push_back(text + L" /" + std::to_wstring(style));
            return gAnswer;
        };
        host.write_file = [](canvas*) { return gSaveWorks; };
        host.close_document = [](canvas* doc) {
            std::erase(gOpen, doc);
            gLog.push_back("closed " + doc->name);
        };
        host.make_buffer_active = [](canvas* doc) { gLog.push_back("active " + (doc ? doc->name : "none")); };
        host.record_close = [](bool notCurrent, const std::string& name) {
            gLog.push_back("record " + name + (notCurrent ? " other" : " current"));
        };
        SetViewHost(host);
    }
    void TearDown() override {
        EditArea::SetCurrent(nullptr);
        SetViewHost(ViewHost{});
        for (canvas* doc : documents) delete doc;
    }
    // A document in a window of its own, open in the queue.
    DocWindow* open(const std::string& name, int16_t w = 300, int16_t h = 200) {
        auto* doc = new canvas(false);
        doc->width = w;
        doc->height = h;
        doc->name = name;
        documents.push_back(doc);
        gOpen.push_back(doc);
        auto* window = new DocWindow(URect{0, 0, 400, 300});
        window->CreateControls(*doc);
        return window;
    }
    std::vector<canvas*> documents;
};

TEST_F(DocWindowTest, ControlsLayoutAndFollowTheWindow) {
    DocWindow* w = open("a");
    EditArea* area = w->GetEditArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getFrame().width, 385);
    EXPECT_EQ(area->getFrame().height, 285);
    // The bars are one pixel thicker than the width and overlap the window's edges by it.
    const URect v = w->verticalBar()->getFrame(), h = w->horizontalBar()->getFrame();
    EXPECT_EQ(v.x, 385);
    EXPECT_EQ(v.width, 16);
    EXPECT_EQ(v.height, 285);
    EXPECT_EQ(h.y, 285);
    EXPECT_EQ(h.height, 16);
    EXPECT_TRUE(w->verticalBar()->isVertical());
    EXPECT_FALSE(w->horizontalBar()->isVertical());
    EXPECT_EQ(w->GetEditArea()->GetCanvas().getWindow(), w);

    w->resize(100, 50, true, true);
    EXPECT_EQ(area->getFrame().width, 485);
    EXPECT_EQ(w->verticalBar()->getFrame().x, 485);
    EXPECT_EQ(w->verticalBar()->getFrame().height, 335);
    EXPECT_EQ(w->horizontalBar()->getFrame().y, 335);
    EXPECT_EQ(area->GetCanvas().window_rect.right, 485);

    int maximum = -1, value = -1;
    w->verticalBar()->getNewValues(maximum, value);
    EXPECT_GE(maximum, 0);
    EXPECT_GE(value, 0);

    EXPECT_FALSE(w->LastGlobalMouseLocation(DocPoint{5, 6}));
    EXPECT_TRUE(w->LastGlobalMouseLocation(DocPoint{5, 6}));
    // Without the legacy window the ideal size is the whole working area, less the frame inset.
    const Point ideal = w->GetIdealSize();
    EXPECT_EQ(ideal.h, 1918);
    EXPECT_EQ(ideal.v, 1078);
    w->Dispose();
}

TEST_F(DocWindowTest, ClosingAsksForChangedDocumentsOnly) {
    DocWindow* plain = open("plain");
    EXPECT_TRUE(plain->CloseFile(true));
    EXPECT_TRUE(gPrompts.empty());

    DocWindow* changed = open("Portrait");
    changed->GetEditArea()->GetCanvas().changed.value = true;
    gAnswer = 1;  // save, but the save fails: all stays open
    EXPECT_FALSE(changed->CloseFile(true));
    ASSERT_EQ(gPrompts.size(), 1u);
    EXPECT_EQ(gPrompts[0], L"Do you want to save the changes you made to \"Portrait\"? /9");
    gAnswer = 3;  // cancel
    EXPECT_FALSE(changed->CloseFile(true));
    EXPECT_EQ(gOpen.size(), 1u);
    gAnswer = 2;  // don't save
    EXPECT_TRUE(changed->CloseFile(true));
    EXPECT_TRUE(gOpen.empty());
    EXPECT_EQ(gLog.back(), "record Portrait other");
}

TEST_F(DocWindowTest, ClosingTheCurrentWindowBringsTheLastDeactivatedForward) {
    DocWindow* first = open("first");
    DocWindow* second = open("second");
    DocWindow* source = open("source");
    DocWindow* current = open("current");
    source->GetEditArea()->GetCanvas().flags |= kCloneSourceFlag;
    first->OnActivate(false);
    second->OnActivate(false);
    source->OnActivate(false);
    EditArea::SetCurrent(current->GetEditArea());
    // Ticks may be equal; then the earlier document wins.
    DocWindow* next = current->NextDocumentWindow();
    EXPECT_TRUE(next == second || (next == first && first->deactivatedAt() == second->deactivatedAt()));
    gLog.clear();
    EXPECT_TRUE(current->CloseFile(false));
    EXPECT_EQ(gLog.front(), "active none");
    EXPECT_EQ(gLog[1], "active " + next->GetEditArea()->GetCanvas().name);
    EXPECT_EQ(gLog.back(), "record current current");
    for (DocWindow* w : {first, second, source}) w->Dispose();
}

}  // namespace
