// The dropper on a real document: the composited colour, the grey of the current mask entry on
// a Shift pick, the colour selector from the keys, and exactly one recorded change per pick.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "tools/dropper_tool.h"
#include "tools/event_entry.h"
#include "tools/replacement_host.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "tools/view_doors.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Tools;
using Document::DocEvent;
using Document::DocPoint;
using Document::DocWindow;
using Document::EditArea;
using Document::kDocCommand;
using Document::kDocOption;
using Document::kDocShift;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

struct Colours {
    uint32_t current = 0x7F123456;
    std::vector<std::pair<uint32_t, int>> set;  // colour, selector
    std::vector<std::pair<short, uint32_t>> tokens;
    std::set<uint16_t> keys;
    bool singlePicker = false, multiColour = false;
    int ramps = 0, loads = 0;
};
Colours gColours;

struct ActiveWindow : DocWindow {
    explicit ActiveWindow(const URect& r) : DocWindow(r) { SetWindowRef(this); }
    bool isActive() const override { return true; }
};

class Dropper : public ::testing::Test {
protected:
    static long long fixed_memory() { return 512; }
    std::string folder;
    canvas* doc = nullptr;
    ActiveWindow window{URect{0, 0, 300, 200}};

    void SetUp() override {
        char templ[] = "/tmp/tessary-dropper-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetTiles();
        SetInstalledMemoryQuery(&Dropper::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(100, 200, "d", 0xFF102030, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        auto* area = new EditArea(URect{0, 0, 300, 200}, *doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        EditArea::SetCurrent(area);

        gColours = Colours{};
        RegisterDropperTool();
        ToolsHost tools;
        tools.key_is_down = [](uint16_t code) { return gColours.keys.count(code) > 0; };
        tools.feature = [](const char* name) { return gColours.singlePicker && std::string(name) == "Single-Color-Picker"; };
        tools.use_multi_color_loading = [] { return gColours.multiColour; };
        SetToolsHost(tools);
        ReplacementHost h;
        h.current_color = [] { return gColours.current; };
        h.foreground_color = [] { return gColours.set.empty() ? 0u : gColours.set.back().first; };
        h.set_rgb = [](uint32_t c, ColorSelector s) { gColours.set.emplace_back(c, s); };
        h.rec_color_change = [](short which, uint32_t c) { gColours.tokens.emplace_back(which, c); };
        h.update_global_ramp = [] { ++gColours.ramps; };
        h.multi_color_loading_setup = [](Point) { ++gColours.loads; };
        SetReplacementHost(h);
        CToolSelector::g_Tool.SetNewTool(kToolDropperId);
    }
    void TearDown() override {
        CToolSelector::g_Tool.m_pTool.reset(CToolSelector::CreateTool(kToolBrushId));
        EditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        if (doc) doc->current_mask = nullptr;
        if (doc) dispose_picture(doc);
        SetToolsHost(ToolsHost{});
        SetReplacementHost(ReplacementHost{});
        CDropperTool::droppering = false;
        deinitializeDisplayCode();
        RIP_terminate();
        ResetTiles();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetTiles() {
        ITileManager::instance()->close_temp_file();
        ITileManager::finalize();
        HostInfoStorage::pfnAppFreeMemCallback = nullptr;
        HostInfoStorage::tempFileLocation[0] = 0;
        showSwapFileError = false;
    }
    // Window and picture coincide at the picture's centre: window = picture + (50, 50).
    DocEvent At(int x, int y, uint32_t m = 0) { return DocEvent(&window, DocPoint{x + 50, y + 50}, true, m); }
    void Paint(int x, int y, uint32_t colour) {
        uint32_t v = colour;
        doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
    }
};

TEST_F(Dropper, ADragPicksEveryNewPixelAndRecordsOnce) {
    Paint(10, 10, 0xFFAA0000);
    Paint(11, 10, 0xFF00BB00);
    EDI__mouse_down_event(At(10, 10));
    EXPECT_TRUE(CDropperTool::droppering);
    EDI__null_event(At(11, 10));
    EDI__null_event(At(11, 10));  // the same pixel samples nothing
    EDI__null_event(At(12, 10));
    EDI__mouse_up_event(At(12, 10));
    ASSERT_EQ(gColours.set.size(), 3u);
    EXPECT_EQ(gColours.set[0].first, 0x00AA0000u);  // colour bytes only
    EXPECT_EQ(gColours.set[1].first, 0x0000BB00u);
    EXPECT_EQ(gColours.set[2].first, 0x00102030u);
    ASSERT_EQ(gColours.tokens.size(), 1u);
    EXPECT_EQ(gColours.tokens[0], std::make_pair(kTokenWhichForeground, 0x00102030u));
    EXPECT_EQ(gColours.ramps, 1);
    EXPECT_FALSE(CDropperTool::droppering);
    EXPECT_FALSE(CToolSelector::g_Tool.current()->m_bActionActive);
}

TEST_F(Dropper, ShiftPicksTheGreyOfTheCurrentMaskEntry) {
    user_mask* channel = new_user_mask(doc, doc, "Alpha");
    ASSERT_NE(channel, nullptr);
    uint32_t value = 0x90;
    put_mask_span(channel, 20, 30, 1, &value, 0);
    mask_entry entry;
    entry.mask = channel;
    const struct {
        bool withEntry;
        uint8_t type;
        uint32_t grey;
    } cases[] = {
        {false, 0, 0x7F7F7F7F},                      // no entry: the current colour's top byte
        {true, kMaskEntryChannel, 0x90909090},       // a document channel: the value under the pointer
        {true, kMaskEntryLayerChannel, 0x7F7F7F7F},  // a channel of the layer: the current colour
        {true, kMaskEntrySelection, 0x7F7F7F7F},
    };
    for (const auto& c : cases) {
        entry.type = c.type;
        doc->current_mask = c.withEntry ? &entry : nullptr;
        gColours.set.clear();
        EDI__mouse_down_event(At(30, 20, kDocShift));
        EDI__mouse_up_event(At(30, 20, kDocShift));
        ASSERT_EQ(gColours.set.size(), 1u) << int(c.type);
        EXPECT_EQ(gColours.set[0].first, c.grey) << int(c.type);
        EXPECT_TRUE(CDropperTool::droppering_mask);
    }
    doc->current_mask = nullptr;
    delete_user_mask(doc, channel);
}

TEST_F(Dropper, KeysChooseTheSelectorAndMultiColourLoadsTheBrush) {
    const struct {
        std::set<uint16_t> keys;
        int selector;
    } cases[] = {
        {{}, kColorSelectorMain},
        {{kFirstSelectorKeyCode}, kColorSelectorMain},  // without Option nothing counts
        {{kOptionKeyCode}, kColorSelectorMain},
        {{kOptionKeyCode, kFirstSelectorKeyCode, kSecondSelectorKeyCode}, kColorSelectorSecond},
        {{kOptionKeyCode, kSecondSelectorKeyCode}, kColorSelectorThird},
    };
    for (const auto& c : cases) {
        gColours.keys = c.keys;
        EXPECT_EQ(CDropperTool::get_dropper_color_selector(), c.selector);
    }
    gColours.keys.clear();

    // Multi-colour loading hands the point to the brush: no colour, no token.
    gColours.multiColour = true;
    EDI__mouse_down_event(At(5, 5));
    EDI__null_event(At(6, 5));
    EDI__mouse_up_event(At(6, 5));
    EXPECT_EQ(gColours.loads, 1);
    EXPECT_TRUE(gColours.set.empty());
    EXPECT_TRUE(gColours.tokens.empty());
    // The single-colour feature overrides it.
    gColours.singlePicker = true;
    EDI__mouse_down_event(At(5, 5));
    EDI__mouse_up_event(At(5, 5));
    EXPECT_EQ(gColours.loads, 1);
    EXPECT_EQ(gColours.set.size(), 1u);
    EXPECT_EQ(gColours.tokens.size(), 1u);
}

TEST_F(Dropper, CommandHandsThePressToTheLayerAdjusterAndPicksOutsideReadTheEdge) {
    EDI__mouse_down_event(At(5, 5, kDocCommand | kDocOption));
    EXPECT_FALSE(CDropperTool::droppering);
    EXPECT_TRUE(gColours.set.empty());
    auto* dropper = static_cast<CDropperTool*>(CToolSelector::g_Tool.current());
    EXPECT_EQ(dropper->adjustKind, kAdjustDrag);
    EDI__mouse_up_event(At(5, 5));
    EXPECT_EQ(dropper->adjustKind, kAdjustNone);

    // The replacement eyedropper of another tool, dragged off the picture, reads its edge.
    Paint(0, 0, 0xFF445566);
    CTool other;
    other.m_nReplacementTool = kReplacementDropper;
    other.OnReplacementMouseDown(At(0, 0));
    other.OnReplacementMouseMove(At(-40, -40));
    other.OnReplacementMouseUp(At(-40, -40));
    ASSERT_EQ(gColours.set.size(), 2u);
    EXPECT_EQ(gColours.set[1].first, 0x00445566u);
    EXPECT_EQ(gColours.tokens.size(), 1u);
    EXPECT_FALSE(other.m_bActionActive);
}

TEST_F(Dropper, TheViewSeesTheCurrentToolAndPicksOnActivation) {
    const Document::ViewHost saved = Document::GetViewHost();
    InstallToolsIntoView();
    const Document::ViewHost& view = Document::GetViewHost();
    EXPECT_EQ(view.current_tool_id(), kToolDropperId);
    EXPECT_FALSE(view.tool_action_active());
    EDI__mouse_down_event(At(5, 5));
    EXPECT_TRUE(view.tool_action_active());
    EDI__mouse_up_event(At(5, 5));
    // A click that activates the window with the dropper current picks instead.
    EXPECT_FALSE(window.GetEditArea()->ClickActivate(At(7, 7)));
    EXPECT_EQ(gColours.set.size(), 2u);
    CDropperTool::droppering = false;
    Document::SetViewHost(saved);
}

// The pattern shift's own pixel move lives with the replacements; it needs a real picture.
TEST_F(Dropper, PatternShiftWrapsRowsAndColumns) {
    const struct {
        short dx, dy;
    } shifts[] = {{3, -2}, {0, 5}, {-7, 0}, {200, 100}, {-403, 250}};
    for (const auto& s : shifts) {
        Paint(0, 0, 0xFFAA0000);
        Paint(199, 99, 0xFF00BB00);
        Paint(50, 40, 0xFF0000CC);
        replacement_host_default::shift_pattern(doc, 0, s.dx, s.dy);
        auto at = [&](int x, int y) { return doc->pd->GetPixel(static_cast<short>(((y % 100) + 100) % 100),
                                                               static_cast<short>(((x % 200) + 200) % 200)); };
        EXPECT_EQ(at(0 + s.dx, 0 + s.dy), 0xFFAA0000u) << s.dx << "," << s.dy;
        EXPECT_EQ(at(199 + s.dx, 99 + s.dy), 0xFF00BB00u) << s.dx << "," << s.dy;
        EXPECT_EQ(at(50 + s.dx, 40 + s.dy), 0xFF0000CCu) << s.dx << "," << s.dy;
        replacement_host_default::shift_pattern(doc, 0, static_cast<short>(-s.dx), static_cast<short>(-s.dy));
        EXPECT_EQ(at(50, 40), 0xFF0000CCu);
        EXPECT_EQ(at(1, 0), 0xFF102030u);
    }
    EXPECT_FALSE(replacement_host_default::fifth_database_in_use(doc));
}

}  // namespace
