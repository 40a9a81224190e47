// Document windows from the application's side: default window rectangles, making a window,
// switching the main document, closing documents until one refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "app/document_commands.h"
#include "app/document_windows.h"
#include "edit/paste.h"
#include "app/features.h"
#include "app/monitors.h"
#include "app/startup.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/read_file.h"
#include "platform/kv_string.h"
#include "scripting/registry.h"
#include "tools/tool_selector.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Document::EditArea;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

std::vector<std::string> gWinLog;

// A window whose frame and activation calls are noted; it asks its document's save question
// through the view host like any other.
struct NotedWindow : DocWindow {
    NotedWindow(const URect& frame, canvas& doc) : DocWindow(frame) {
        auto* area = new EditArea(URect{0, 0, frame.width, frame.height}, doc, this);
        addChild(area);
        SetEditArea(area);
        doc.window = this;
        gWinLog.push_back("window " + std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                          std::to_string(frame.width) + "x" + std::to_string(frame.height));
    }
    void BringWindowToFront() override { gWinLog.push_back("front"); }
    void Activate(bool on) override { gWinLog.push_back(on ? "activate" : "deactivate"); }
};

std::vector<ScreenReport> OneScreen() {
    ScreenReport s;
    s.frame = s.visible = {0, 0, 1000, 700};
    s.deviceWidth = 1000;
    s.deviceHeight = 700;
    return {s};
}

class DocumentWindowsTest : public DocumentTest {
protected:
    std::vector<canvas*> docs;
    void SetUp() override {
        DocumentTest::SetUp();
        gWinLog.clear();
        MonitorsHost monitors;
        monitors.screens = OneScreen;
        SetMonitorsHost(monitors);
        Monitors::finalize();
        window_top_structure_height = 20;
        window_left_structure_width = window_right_structure_width = window_bottom_structure_height = 0;
        window_structure_horz_edge = 4;
        window_scroll_bar_width = window_scroll_bar_height = 15;
        // A start-up run by an earlier test leaves its own metrics and edition features behind.
        screen_top_gap = screen_left_gap = screen_right_gap = 0;
        Vimbo::Tessary::setFeaturesEnabled({});
        WindowLifecycleHost host;
        host.create_doc_window = [](canvas& doc, const URect& frame) -> DocWindow* { return new NotedWindow(frame, doc); };
        SetWindowLifecycleHost(host);
        Vimbo::Tessary::Document::SetViewHost({});
        install_document_windows();
    }
    void TearDown() override {
        Vimbo::Tessary::setFeaturesEnabled({});
        EditArea::SetCurrent(nullptr);
        for (canvas* d : docs) {
            if (DocWindow* w = d->getWindow()) {
                d->window = nullptr;
                delete w;
            }
            dispose_picture(d);
        }
        open_documents().clear();
        Vimbo::Tessary::Document::windows_on_menu.clear();
        canvas::main_buffer = nullptr;
        SetWindowLifecycleHost({});
        Vimbo::Tessary::Document::SetViewHost({});
        Monitors::finalize();
        SetMonitorsHost(MonitorsHost{});
        DocumentTest::TearDown();
    }
    canvas* Doc(int16_t w, int16_t h, const char* name) {
        canvas* d = make_picture(h, w, name, 0xFFFFFFFF, false, false);
        d->name = name;
        docs.push_back(d);
        return d;
    }
    static std::string R(const Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
};

TEST_F(DocumentWindowsTest, DefaultRectanglesOfBothWindowModes) {
    canvas* small = Doc(50, 50, "small");
    // The work area less the frame, less the horizontal edge, inset by one.
    EXPECT_EQ(R(get_default_window_rect(small)), "1,21-995,699");
    Vimbo::Tessary::setFeaturesEnabled({"LegacyDocumentWindow"});
    // A 50 x 50 picture at 100 % gets the smallest window at the top-left corner.
    EXPECT_EQ(R(get_default_window_rect(small)), "1,21-101,121");
    small->zoom = 0x10000 * 1000;  // too large for every level: the whole area stays
    EXPECT_EQ(R(get_default_window_rect(small)), "1,21-999,699");
    small->zoom = 0x10000 * 20;  // 1000 x 1000 pixels: fits at half size with the scroll bars
    EXPECT_EQ(R(get_default_window_rect(small)), "1,21-516,536");
}

TEST_F(DocumentWindowsTest, WindowsOpenSwitchAndSmallStoredFramesAreIgnored) {
    canvas* a = Doc(300, 200, "a");
    TKVStringUTF8 narrow(std::string("10 10 50 300"));  // a stored frame only 40 pixels wide
    ASSERT_TRUE(make_edit_window(a, &narrow, true));
    EXPECT_EQ(gWinLog.front(), "window 1,21 994x678");
    EXPECT_EQ(canvas::main_buffer, a);
    EXPECT_EQ(EditArea::GetCurrent(), a->getWindow()->GetEditArea());
    EXPECT_EQ(open_documents().size(), 1u);
    EXPECT_EQ(Vimbo::Tessary::Document::windows_on_menu.size(), 1u);

    canvas* b = Doc(100, 100, "b");
    gWinLog.clear();
    TKVStringUTF8 stored(std::string("30 40 530 440"));
    ASSERT_TRUE(make_edit_window(b, &stored, true));
    EXPECT_EQ(gWinLog, (std::vector<std::string>{"deactivate", "window 30,40 500x400", "front", "front", "front"}));
    EXPECT_EQ(canvas::main_buffer, b);
    // Switching to the main document again does nothing.
    gWinLog.clear();
    make_buffer_active(b);
    EXPECT_TRUE(gWinLog.empty());
    make_buffer_active(a);
    EXPECT_EQ(canvas::main_buffer, a);
    EXPECT_EQ(gWinLog, (std::vector<std::string>{"front"}));

    // Without a window factory nothing is made and the document stays.
    SetWindowLifecycleHost({});
    canvas* c = Doc(10, 10, "c");
    EXPECT_FALSE(make_edit_window(c, nullptr, true));
    EXPECT_EQ(c->getWindow(), nullptr);
    EXPECT_EQ(canvas::main_buffer, a);
}

TEST_F(DocumentWindowsTest, NewDocumentsAreNumberedAndGetTheirWindow) {
    untitled_index = 1;
    const std::string first = get_untitled_name();
    const std::string second = get_untitled_name();
    EXPECT_NE(first.find('1'), std::string::npos);
    EXPECT_EQ(first.find("{0}"), std::string::npos);
    EXPECT_EQ(second, std::string(first).replace(first.find('1'), 1, "2"));

    canvas* made = new_canvas(40, 30, 150.0, 2, 1, 0x00112233, "made", false, false);
    ASSERT_NE(made, nullptr);
    docs.push_back(made);
    EXPECT_EQ(made->width, 40);
    EXPECT_EQ(made->height, 30);
    EXPECT_FLOAT_EQ(made->resolution, 150.0f);
    EXPECT_EQ(made->width_units, 2);
    EXPECT_EQ(made->paper_colour, 0x00112233);
    EXPECT_EQ(made->pd->GetPixel(0, 0) & 0x00FFFFFFu, 0x00112233u);

    // With a window factory the document commands' New makes the window too.
    canvas* doc = new_file(64, 48, 72.0, 1, 1, 0x00FFFFFF, nullptr);
    ASSERT_NE(doc, nullptr);
    docs.push_back(doc);
    EXPECT_NE(doc->getWindow(), nullptr);
    EXPECT_EQ(canvas::main_buffer, doc);
    SetWindowLifecycleHost({});
    EXPECT_EQ(GetDocumentCommandHost().new_file, nullptr);
}

TEST_F(DocumentWindowsTest, ClosingAllStopsAtTheFirstRefusal) {
    static short sAnswer;
    sAnswer = 1;
    Vimbo::Tessary::Document::ViewHost view = Vimbo::Tessary::Document::GetViewHost();
    view.message_box = [](const std::wstring&, int) { return sAnswer; };
    view.write_file = [](canvas*) { return true; };
    SetViewHost(view);
    canvas* a = Doc(20, 20, "a");
    canvas* b = Doc(20, 20, "b");
    ASSERT_TRUE(make_edit_window(a, nullptr, true));
    ASSERT_TRUE(make_edit_window(b, nullptr, true));
    a->changed = true;
    b->changed = true;
    EXPECT_TRUE(close_file(false));  // b goes without a question (and is disposed); a becomes current
    docs.pop_back();
    EXPECT_EQ(canvas::main_buffer, a);
    EXPECT_EQ(open_documents(), (std::vector<canvas*>{a}));
    sAnswer = 3;  // cancel
    EXPECT_FALSE(close_all_documents(true));
    EXPECT_EQ(canvas::main_buffer, a);
    EXPECT_NE(a->getWindow(), nullptr);
}

// The close token reports what the close did: a cancelled save prompt or a save that failed stops
// the script with the document still open; "don't save" closes it.
TEST_F(DocumentWindowsTest, TheCloseTokenReportsARefusedClose) {
    static short sAnswer;
    static bool sSaves;
    Vimbo::Tessary::Document::ViewHost view = Vimbo::Tessary::Document::GetViewHost();
    view.message_box = [](const std::wstring&, int) { return sAnswer; };
    view.write_file = [](canvas*) { return sSaves; };
    SetViewHost(view);
    canvas* a = Doc(20, 20, "a");
    ASSERT_TRUE(make_edit_window(a, nullptr, true));
    a->changed = true;
    struct Case {
        short answer;
        bool saves;
    };
    for (const Case c : {Case{3, true}, Case{1, false}}) {
        sAnswer = c.answer;
        sSaves = c.saves;
        EXPECT_FALSE(proc_close(kScriptPlay, nullptr, nullptr, nullptr, false)) << c.answer;
        EXPECT_NE(a->getWindow(), nullptr);
        EXPECT_EQ(canvas::main_buffer, a);
    }
    sAnswer = 2;
    EXPECT_TRUE(proc_close(kScriptPlay, nullptr, nullptr, nullptr, false));
    docs.pop_back();
    EXPECT_TRUE(open_documents().empty());
    EXPECT_EQ(EditArea::GetCurrent(), nullptr);
}

}  // namespace
