// The menus' own handlers and lists: the filter plug-in submenus, tracing paper opacities and
// drawing modes as the command table runs them; the Window menu's list of documents and the
// Templates list, as the framework shows and picks their entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "app/command_registry.h"
#include "app/document_commands.h"
#include "app/document_windows.h"
#include "app/edit_commands.h"
#include "app/features.h"
#include "app/handed_over_files.h"
#include "app/menu_bridge.h"
#include "app/menu_doors.h"
#include "app/monitors.h"
#include "app/progress.h"
#include "app/startup.h"
#include "binding/list_data_source.h"
#include "brushes/clone_points.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "formats/read_file.h"
#include "tools/tool_selector.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary::DataBinding;
using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Document::windows_on_menu;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

std::vector<std::string> gFronts;
std::vector<std::string> gOpened;
std::vector<canvas*>* gDocs = nullptr;

struct QuietWindow : DocWindow {
    canvas& doc;
    QuietWindow(const URect& frame, canvas& d) : DocWindow(frame), doc(d) {
        auto* area = new EditArea(URect{0, 0, frame.width, frame.height}, d, this);
        addChild(area);
        SetEditArea(area);
        d.window = this;
    }
    void BringWindowToFront() override { gFronts.push_back(doc.file_name); }
    void Activate(bool) override {}
};

class MenusTest : public DocumentTest {
protected:
    std::vector<canvas*> docs;
    void SetUp() override {
        DocumentTest::SetUp();
        gDocs = &docs;
        gFronts.clear();
        gOpened.clear();
        MonitorsHost monitors;
        monitors.screens = [] {
            ScreenReport s;
            s.frame = s.visible = {0, 0, 1000, 700};
            s.deviceWidth = 1000;
            s.deviceHeight = 700;
            return std::vector<ScreenReport>{s};
        };
        SetMonitorsHost(monitors);
        Monitors::finalize();
        Vimbo::Tessary::setFeaturesEnabled({});
        WindowLifecycleHost host;
        host.create_doc_window = [](canvas& doc, const URect& frame) -> DocWindow* {
            return new QuietWindow(frame, doc);
        };
        SetWindowLifecycleHost(host);
        Vimbo::Tessary::Document::SetViewHost({});
        install_document_windows();
        SetCommandRegistryHost({});
        // A start-up run earlier in the process may leave a tool that holds on to its work.
        Vimbo::Tessary::Tools::CToolSelector::g_Tool.SetNewTool(Vimbo::Tessary::Tools::kToolBrushId);
        install_edit_commands(); // the shared "needs a document" update
        install_menu_doors();
        init_windows_menu();
        init_templates_menu();
    }
    void TearDown() override {
        modal_menu_state(false);
        EditArea::SetCurrent(nullptr);
        for (canvas* d : docs) {
            if (DocWindow* w = d->getWindow()) {
                d->window = nullptr;
                delete w;
            }
            dispose_picture(d);
        }
        open_documents().clear();
        windows_on_menu.clear();
        redo_windows_menu();
        canvas::main_buffer = nullptr;
        SetWindowLifecycleHost({});
        SetHandedOverHost({});
        SetTemplateListDoor({});
        Vimbo::Tessary::Document::SetViewHost({});
        Monitors::finalize();
        SetMonitorsHost(MonitorsHost{});
        gDocs = nullptr;
        DocumentTest::TearDown();
    }
    canvas* Window(const char* name) {
        canvas* d = make_picture(20, 20, name, 0xFFFFFFFF, false, false);
        d->setFileName(name);
        docs.push_back(d);
        EXPECT_TRUE(make_edit_window(d, nullptr, true));
        return d;
    }
    static std::vector<std::wstring> Entries(const char* source) {
        std::vector<std::wstring> out;
        for (const auto& e : menu_list_entries(source))
            out.push_back(e.text);
        return out;
    }
};

// ---- The command table's own handlers ----

TEST_F(MenusTest, FilterSubmenuForwardsOnlyPicksFromItsMenu) {
    ListDataSource<short> filters{ByteString("Filter-Plugins-List-Datasource-3"), short(0)};
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f"})
        filters.addBack(short(0), name, true);
    MenuHandleDatasource::bridge("Filter-Plugins-List-Datasource-3", "MenuEffects|Plugin_3",
                                 "MenuFile|ClickFilterEffect_3");
    Window("one");
    struct Case {
        int16_t menu, item;
        ListIndex selected;
    } cases[] = {{0, 5, kNoListIndex}, {1003, 5, 4}, {1003, 1, 0}};
    for (const Case& c : cases) {
        filters.setSelectedIndex(kNoListIndex);
        CMDFilterPluginClick<3>(CMDParams(c.menu, c.item, "MenuFile|ClickFilterEffect_3", "", ""));
        EXPECT_EQ(filters.getSelectedIndex(), c.selected) << "menu " << c.menu << " item " << c.item;
    }
    // Through the registry, as the framework's pick runs it: the submenu's number and position.
    filters.setSelectedIndex(kNoListIndex);
    execute_command("MenuFile|ClickFilterEffect_3", CMDParams(1003, 2, "", "", ""));
    EXPECT_EQ(filters.getSelectedIndex(), 1u);
    MenuHandleDatasource::clear("Filter-Plugins-List-Datasource-3");
}

TEST_F(MenusTest, TracingOpacityChecksExactlyOneRowFromFiveUpToNinetyFive) {
    canvas* doc = Window("traced");
    CloneControlDoor door;
    SetCloneControlDoor(door);
    // Tracing paper needs a clone source the main document can show: its own picture will do.
    clone_source = doc;
    doc->source_picture = doc;
    ASSERT_TRUE(can_use_tracing_paper(doc));
    struct Case {
        int percent;
        int checkedRow; // 0 for none
    } cases[] = {{4, 0}, {5, 10}, {15, 20}, {25, 30}, {30, 30}, {35, 40}, {94, 90}, {95, 0}};
    for (const Case& c : cases) {
        doc->clone_prefs.tracing_amount = c.percent / 100.0f;
        for (int row = 10; row <= 90; row += 10) {
            const std::string key = "MenuTracingPaper|Opacity" + std::to_string(row);
            EXPECT_TRUE(is_command_enabled(key, ""));
            EXPECT_EQ(is_command_checked(key, ""), row == c.checkedRow) << c.percent << "% row " << row;
        }
    }
    execute_command("MenuTracingPaper|Opacity70", CMDParams());
    EXPECT_FLOAT_EQ(doc->clone_prefs.tracing_amount, 0.7f);
    EXPECT_TRUE(is_command_checked("MenuTracingPaper|Opacity70", ""));
    clone_source = nullptr;
    doc->source_picture = nullptr;
    SetCloneControlDoor({});
    // Without a clone source to trace the rows are off.
    EXPECT_FALSE(is_command_enabled("MenuTracingPaper|Opacity70", ""));
}

TEST_F(MenusTest, DrawingModesCheckTheirOwnRowOnly) {
    const char* keys[] = {"MenuDrawingMode|Anywhere", "MenuDrawingMode|Outside", "MenuDrawingMode|Inside"};
    EXPECT_FALSE(is_command_enabled(keys[0], "")) << "no document";
    Window("modes");
    for (int mode = 0; mode < 3; ++mode) {
        execute_command(keys[mode], CMDParams());
        EXPECT_EQ(get_pencil_value(), mode);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(is_command_checked(keys[row], ""), row == mode) << mode << " " << row;
    }
}

TEST_F(MenusTest, StubRowStaysEnabledInTheModalStateAndChangesNothing) {
    canvas* doc = Window("stub");
    modal_menu_state(true);
    EXPECT_TRUE(is_command_enabled("MenuCustomPal|Rename", ""));
    EXPECT_FALSE(is_command_enabled("MenuFile|Open", "")) << "a generic row waits for the modal window";
    const int mode = get_pencil_value();
    execute_command("MenuCustomPal|Rename", CMDParams());
    EXPECT_EQ(get_pencil_value(), mode);
    EXPECT_EQ(canvas::main_buffer, doc);
    EXPECT_EQ(open_documents().size(), 1u);
}

// ---- Window menu ----

TEST_F(MenusTest, WindowsListFollowsTheOpenWindows) {
    redo_windows_menu();
    EXPECT_TRUE(Entries(kWindowsMenuSource).empty()) << "no document, not even the separator";
    canvas* a = Window("first.rif");
    canvas* b = Window("second.rif");
    Window("third.rif");
    redo_windows_menu();
    ASSERT_EQ(Entries(kWindowsMenuSource),
              (std::vector<std::wstring>{L"MenuFile|(-", L"first.rif", L"second.rif", L"third.rif"}));
    EXPECT_TRUE(menu_list_entries(kWindowsMenuSource)[3].selected) << "the current window";

    // The third entry is the second window; the separator does nothing.
    gFronts.clear();
    ASSERT_TRUE(menu_list_pick(kWindowsMenuSource, 1017, 3));
    EXPECT_EQ(canvas::main_buffer, b);
    EXPECT_EQ(gFronts, (std::vector<std::string>{"second.rif"}));
    gFronts.clear();
    ASSERT_TRUE(menu_list_pick(kWindowsMenuSource, 1017, 1));
    EXPECT_EQ(canvas::main_buffer, b);
    EXPECT_TRUE(gFronts.empty());
    ASSERT_TRUE(menu_list_pick(kWindowsMenuSource, 1017, 2));
    EXPECT_EQ(canvas::main_buffer, a);
    // A pick that did not come from the menu (number 0) picks nothing.
    execute_command("MenuWindow|SetCurrentImage", CMDParams(0, 3, "", "", ""));
    EXPECT_EQ(canvas::main_buffer, a);
}

TEST_F(MenusTest, SketchbookKeepsTheWindowsListAsItIs) {
    Window("kept.rif");
    redo_windows_menu();
    Vimbo::Tessary::setFeaturesEnabled({"Sketchbook"});
    Window("ignored.rif");
    redo_windows_menu();
    EXPECT_EQ(Entries(kWindowsMenuSource), (std::vector<std::wstring>{L"MenuFile|(-", L"kept.rif"}));
    Vimbo::Tessary::setFeaturesEnabled({});
}

// ---- Templates ----

TEST_F(MenusTest, TemplateNamesAreShortenedAroundAnEllipsis) {
    struct Case {
        const char* name;
        int length;
        const char* shown;
    } cases[] = {
        {"Short.rif", 25, "Short.rif"},
        {"A template of thirty chars.rif", 25, "A template ...y chars.rif"},
        {"exactly-25-characters.rif", 25, "exactly-25-characters.rif"},
        {"abcdefghij", 7, "ab...ij"},
    };
    for (const Case& c : cases) {
        const std::string shown = truncate_file_name(c.name, c.length);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(TKVStringUTF8(shown).Length(), static_cast<unsigned long>(c.length));
    }
    EXPECT_EQ(std::string("A template of thirty chars.rif").size(), 30u);
}

TEST_F(MenusTest, PickedTemplateOpensAsAnUntitledDocumentEveryTime) {
    TemplateListDoor door;
    door.templates = [] {
        return std::vector<TemplateEntry>{
            {"/templates/Portrait.rif", "Portrait.rif"},
            {"/templates/A thirty character long name.rif", "A thirty character long name.rif"}};
    };
    door.content_folder = [] { return std::string("/content/documents"); };
    SetTemplateListDoor(door);
    HandedOverHost open;
    open.read_file = [](const TKVStringUTF8& path, bool, bool, bool) -> canvas* {
        gOpened.push_back(path.GetUTF8());
        canvas* d = make_picture(10, 10, "template", 0xFFFFFFFF, false, false);
        d->setFullPathPOSIX(path.GetUTF8());
        d->has_file = true;
        d->changed.setSilently(true);
        gDocs->push_back(d);
        canvas::main_buffer = d;
        return d;
    };
    SetHandedOverHost(open);
    g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = true;
    build_templates_menu();
    const auto entries = Entries(kTemplatesMenuSource);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].size(), 25u) << "shortened to the default length";

    for (int time = 1; time <= 2; ++time) {
        ASSERT_TRUE(menu_list_pick(kTemplatesMenuSource, 1002, 1));
        ASSERT_EQ(gOpened.size(), size_t(time)) << "the same template opens again";
        EXPECT_EQ(gOpened.back(), "/templates/Portrait.rif");
        canvas* doc = canvas::main_buffer;
        EXPECT_FALSE(doc->has_file);
        EXPECT_FALSE(bool(doc->changed));
        EXPECT_EQ(doc->getFullPathPOSIX(), "/content/documents/" + doc->file_name) << "exactly one separator";
        EXPECT_NE(doc->file_name, "Portrait.rif");
        EXPECT_EQ(menu_list_entries(kTemplatesMenuSource)[0].selected, false);
    }
    // A folder given with its separator gets no second one.
    door.content_folder = [] { return std::string("/content/documents/"); };
    SetTemplateListDoor(door);
    ASSERT_TRUE(open_template_with_path("/templates/Portrait.rif"));
    EXPECT_EQ(canvas::main_buffer->getFullPathPOSIX(),
              "/content/documents/" + canvas::main_buffer->file_name);
    // A file that cannot be opened changes nothing.
    SetHandedOverHost({});
    canvas* before = canvas::main_buffer;
    EXPECT_FALSE(open_template_with_path("/templates/missing.rif"));
    EXPECT_EQ(canvas::main_buffer, before);
    g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = false;
}

TEST_F(MenusTest, NoTemplatesGiveAnEmptyList) {
    build_templates_menu();
    EXPECT_TRUE(Entries(kTemplatesMenuSource).empty());
    EXPECT_FALSE(menu_list_pick("No-Such-List", 1, 1));
}

} // namespace
