// Document window titles: the name with the zoom, a movie's frame position, the clone
// reference's template, and the title reaching the window when the document asks for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/items.h"
#include "document/layer_host.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"
#include "view/window_title.h"

namespace {

namespace Doc = Vimbo::Tessary::Document;
using WindowRect = Vimbo::Tessary::Utility::Rect;

constexpr int32_t kHundredPercent = 65536;
// Any non-null frame stack marks a movie; the fake door below never reads it.
multiframe_file* const kSomeFrameStack = reinterpret_cast<multiframe_file*>(uintptr_t{0x10});

struct MoviePosition {
    std::string file;
    int32_t frame = 0, frames = 0;
};
MoviePosition gMovie;
bool gSketchbook = false;

class WindowTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
        Vimbo::Tessary::Utility::String::Table::finalize();
        savedLayers = GetLayerHost();
        Doc::InstallViewIntoDocument();
        gMovie = MoviePosition{};
        gSketchbook = false;
        Doc::ViewHost view;
        view.feature = [](const char* name) { return gSketchbook && std::string(name) == "Sketchbook"; };
        Doc::SetViewHost(view);
        Doc::WindowTitleHost titles;
        titles.movie_position = [](multiframe_file*, std::string& file, int32_t& frame, int32_t& frames) {
            file = gMovie.file;
            frame = gMovie.frame;
            frames = gMovie.frames;
            return !gMovie.file.empty();
        };
        titles.sketchbook_page_name = [](const canvas&, std::string& name) {
            name = "Page 3";
            return true;
        };
        Doc::SetWindowTitleHost(titles);
        doc.width = 300;
        doc.height = 200;
        doc.name = "Untitled-1";
        doc.file_name = "Harbour.rif";
        window = std::make_unique<Doc::DocWindow>(WindowRect{0, 0, 400, 300});
        window->CreateControls(doc);
    }
    void TearDown() override {
        window.reset();
        doc.window = nullptr;
        Doc::SetWindowTitleHost(Doc::WindowTitleHost{});
        Doc::SetViewHost(Doc::ViewHost{});
        SetLayerHost(savedLayers);
        Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(""));
        Vimbo::Tessary::Utility::String::Table::finalize();
    }
    // The title the window shows after the document asked for it at this zoom.
    std::string titleAt(int32_t scale) {
        doc.zoom = scale;
        doc.UpdateWindowTitle();
        return window->getTitle();
    }
    LayerHost savedLayers;
    canvas doc{false};
    std::unique_ptr<Doc::DocWindow> window;
};

} // namespace

TEST(WindowTitleZoom, PercentTextKeepsOneDecimalBelowAThousand) {
    const struct {
        int32_t scale;
        const char* text;
    } cases[] = {
        {65536, "100%"}, {32768, "50%"},    {43691, "66.7%"},   {21845, "33.3%"},
        {98304, "150%"}, {786432, "1200%"}, {1048576, "1600%"}, {3277, "5%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Doc::ZoomPercentText(c.scale), c.text) << c.scale;
}

TEST_F(WindowTitleTest, DocumentTitleFollowsNameAndZoom) {
    EXPECT_EQ(window->GetEditArea()->view_scale, &doc.zoom);
    EXPECT_EQ(titleAt(kHundredPercent), "Harbour.rif @ 100%");
    EXPECT_EQ(titleAt(43691), "Harbour.rif @ 66.7%");

    // A new name shows at the next update; a name never saved is the document's own name.
    doc.file_name = "Harbour_001.rif";
    EXPECT_EQ(titleAt(kHundredPercent), "Harbour_001.rif @ 100%");
    doc.file_name.clear();
    EXPECT_EQ(titleAt(kHundredPercent), "Untitled-1 @ 100%");

    // Thirty characters keep the first and last eleven around "..."; a placeholder inside a name
    // is shown as it is.
    doc.file_name = "abcdefghijklmnopqrstuvwxyz0123";
    EXPECT_EQ(titleAt(kHundredPercent), "abcdefghijk...tuvwxyz0123 @ 100%");
    doc.file_name = "{percent}.rif";
    EXPECT_EQ(titleAt(32768), "{percent}.rif @ 50%");

    // Editions with sketchbooks show the page's name.
    gSketchbook = true;
    EXPECT_EQ(titleAt(kHundredPercent), "Page 3 @ 100%");
}

TEST_F(WindowTitleTest, MovieShowsItsFramePositionWithoutZoom) {
    doc.frame_stack = kSomeFrameStack;
    gMovie = {"Tide %d.frm", 3, 10};
    EXPECT_EQ(titleAt(32768), "Tide %d.frm: frame 4 of 10");
    // Past the last frame the count grows by the new frame.
    gMovie.frame = 10;
    EXPECT_EQ(titleAt(32768), "Tide %d.frm: frame 11 of 11");
    // A frame stack that cannot say where it is leaves the document's title.
    gMovie.file.clear();
    EXPECT_EQ(titleAt(32768), "Harbour.rif @ 50%");
    doc.frame_stack = nullptr;
}

TEST_F(WindowTitleTest, CloneReferenceUsesItsTemplate) {
    canvas owner(false);
    doc.reference_owner = &owner;
    doc.file_name = "Portrait {zoom}.png";
    EXPECT_EQ(titleAt(131072), "Clone Source: Portrait {zoom}.png @ 200%");
    doc.file_name = "Portrait of the harbour master.png";
    EXPECT_EQ(titleAt(32768), "Clone Source: Portrait of... master.png @ 50%");
    doc.reference_owner = nullptr;
    EXPECT_EQ(titleAt(32768), "Portrait of... master.png @ 50%");
}

TEST_F(WindowTitleTest, WindowlessDocumentAsksNothing) {
    const std::string before = titleAt(kHundredPercent);
    canvas loose(false);
    loose.file_name = "Loose.rif";
    loose.UpdateWindowTitle();
    EXPECT_EQ(window->getTitle(), before);
}
