// The view's switches (tracing paper, impasto display, full screen, selection modes), the fast
// display during activity, and the grid's setters with what they push to the menus and bars.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/display_state.h"
#include "document/items.h"
#include "morvane/depth.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/grid.h"
#include "view/optimized_display.h"
#include "view/view_host.h"
#include "view/view_modes.h"

using namespace Vimbo::Tessary::Document;
using Vimbo::Tessary::Effects::global_grid_data;
using Vimbo::Tessary::Effects::global_grid_read;
using Vimbo::Tessary::Effects::grid_def;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

std::vector<std::string> gModesLog;
void noteModes(const std::string& s) { gModesLog.push_back(s); }

// An edit area and window that note what the switches ask of them.
struct ModesArea : EditArea {
    ModesArea(const URect& frame, canvas& doc, DocWindow* w) : EditArea(frame, doc, w) {}
    void invalidate() const override { noteModes("inval"); }
    void setVisible(bool visible) override { noteModes(visible ? "show" : "hide"); }
};

struct ModesWindow : DocWindow {
    ModesWindow() : DocWindow(URect{0, 0, 200, 200}) {}
    void window_into_full_screen(bool, bool) override {
        noteModes("into");
        setFullScreenMode(true);
    }
    void window_out_of_full_screen() override {
        noteModes("out");
        setFullScreenMode(false);
    }
};

class ViewModesTest : public ::testing::Test {
protected:
    static inline bool sCloneSource = true;
    static inline bool sImpastoMade = true;
    canvas doc{false};
    ModesWindow window;
    ModesArea* area = nullptr;

    void SetUp() override {
        gModesLog.clear();
        sCloneSource = sImpastoMade = true;
        ViewModesHost host;
        host.update_menu_category = [](short c, int v) { noteModes("menu " + std::to_string(c) + "=" + std::to_string(v)); };
        host.update_bool_dispatcher = [](short c, bool v, bool) { noteModes("bool " + std::to_string(c) + "=" + std::to_string(v)); };
        host.update_short_dispatcher = [](short c, short v, bool) { noteModes("short " + std::to_string(c) + "=" + std::to_string(v)); };
        host.update_fixed_dispatcher = [](short c, int v, bool) { noteModes("fixed " + std::to_string(c) + "=" + std::to_string(v)); };
        host.update_void_dispatcher = [](short c, bool) { noteModes("void " + std::to_string(c)); };
        host.can_use_tracing_paper = [] { return sCloneSource; };
        host.create_impasto = [](canvas*) { return sImpastoMade; };
        host.rec_impasto_toggle = [](bool on) { noteModes(std::string("rec impasto ") + (on ? "on" : "off")); };
        host.set_tool = [](int id) { noteModes("tool " + std::to_string(id)); };
        host.perspective_bar_update = [](PerspectiveControl c, double a, double b) {
            noteModes("bar " + std::to_string(static_cast<int>(c)) + " " + std::to_string(static_cast<int>(a)) + "," +
                      std::to_string(static_cast<int>(b)));
        };
        SetViewModesHost(host);
        area = new ModesArea(URect{0, 0, 200, 200}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        EditArea::SetCurrent(area);
        canvas::main_buffer = &doc;
        doc.clone_prefs.use_source_image = 1;
        global_grid_data() = grid_def{};
        grid_tracing = false;
        grid_snapping = true;
        gModesLog.clear();
    }
    void TearDown() override {
        EditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        doc.impasto_emap = nullptr;
        global_grid_data() = grid_def{};
        grid_tracing = false;
        SetViewModesHost(ViewModesHost{});
        nSelectionMode = nWandSelectionMode = kSelectionNew;
    }
};

TEST_F(ViewModesTest, TracingPaperAndTheGridExcludeEachOther) {
    // No clone source: nothing happens, menus included.
    sCloneSource = false;
    toggle_tracing_paper(false, false);
    EXPECT_TRUE(gModesLog.empty());
    EXPECT_FALSE(is_tracing_paper_on());

    sCloneSource = true;
    grid_tracing = true;
    toggle_tracing_paper(false, false);
    EXPECT_TRUE(is_tracing_paper_on());
    EXPECT_FALSE(grid_tracing);
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"menu 84=1", "bool 468=1", "menu 91=0", "menu 92=0"}));

    // Switching it off leaves the grid alone.
    grid_tracing = true;
    toggle_tracing_paper(true, false);
    EXPECT_FALSE(is_tracing_paper_on());
    EXPECT_TRUE(grid_tracing);

    // Showing the grid turns tracing paper off.
    toggle_tracing_paper(true, true);
    grid_tracing = false;
    toggle_grid();
    EXPECT_TRUE(grid_tracing);
    EXPECT_FALSE(is_tracing_paper_on());
}

TEST_F(ViewModesTest, FirstImpastoToggleMakesTheRecordWithoutRedrawing) {
    static CEmap sRecord;
    static canvas* sDoc;
    sDoc = &doc;
    ViewModesHost host = GetViewModesHost();
    host.create_impasto = [](canvas* d) {
        EXPECT_EQ(d, sDoc);
        d->impasto_emap = &sRecord;
        return true;
    };
    SetViewModesHost(host);
    toggle_impasto();
    EXPECT_TRUE(doc.impasto_on);
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"rec impasto on", "menu 10=0"}));
    gModesLog.clear();
    toggle_impasto();
    EXPECT_FALSE(doc.impasto_on);
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"rec impasto off", "inval", "menu 10=1"}));

    // A record that cannot be made leaves the display as it was.
    doc.impasto_emap = nullptr;
    host.create_impasto = [](canvas*) { return false; };
    SetViewModesHost(host);
    gModesLog.clear();
    toggle_impasto();
    EXPECT_FALSE(doc.impasto_on);
    EXPECT_TRUE(gModesLog.empty());
}

TEST_F(ViewModesTest, FullScreenFollowsTheSettingOnlyWhenItDiffers) {
    sDocumentInFullScreenMode = true;
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"hide", "into", "show"}));
    gModesLog.clear();
    window.setFullScreenMode(false);
    sDocumentInFullScreenMode = true;  // unchanged value: no notification
    toggle_screen_mode();
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"hide", "show"}));  // already out
    gModesLog.clear();
    EditArea::SetCurrent(nullptr);
    toggle_screen_mode();
    EXPECT_TRUE(sDocumentInFullScreenMode.getValue());
    EXPECT_TRUE(gModesLog.empty());
    sDocumentInFullScreenMode = false;
}

TEST_F(ViewModesTest, SelectionModesPushOnlyTheToolsMode) {
    SetWandSelectionMode(kSelectionAdd);
    EXPECT_EQ(GetWandSelectionMode(), kSelectionAdd);
    EXPECT_TRUE(gModesLog.empty());
    SetSelectionMode(kSelectionAdd);
    EXPECT_EQ(GetSelectionMode(), kSelectionAdd);
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"short 295=1"}));
}

TEST_F(ViewModesTest, GridStatesPerspectivePlainAndOff) {
    global_grid_data().perspective = 1;
    grid_tracing = true;
    toggle_grid();
    EXPECT_TRUE(grid_tracing);
    EXPECT_FALSE(get_perspective_grid_on());
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"menu 91=0", "menu 92=1", "inval"}));
    toggle_grid();
    EXPECT_FALSE(grid_tracing);

    // Without a current view no flag changes, yet a shown grid selects the perspective tool.
    EditArea::SetCurrent(nullptr);
    toggle_grid();
    EXPECT_FALSE(grid_tracing);
    grid_tracing = true;
    gModesLog.clear();
    set_perspective_grid_on(true);
    EXPECT_FALSE(get_perspective_grid_on());
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"tool 25"}));

    EditArea::SetCurrent(area);
    gModesLog.clear();
    set_perspective_grid_on(true);
    EXPECT_TRUE(get_perspective_grid_on());
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"menu 91=1", "menu 92=1", "inval", "bar 0 1,0", "tool 25"}));
    gModesLog.clear();
    set_perspective_grid_on(true);
    EXPECT_TRUE(gModesLog.empty());
    toggle_perspective_grid();
    EXPECT_FALSE(grid_tracing);
    EXPECT_FALSE(global_grid_read().perspective);
}

TEST_F(ViewModesTest, PerspectiveSettersChangeOnlyWhatDiffers) {
    struct Case {
        int value;
        uint16_t stored;
    } cases[] = {{163840, 3}, {163184, 2}, {100 << 16, 100}, {-65536, 0}, {0x7FFFFFFF, 32768}};
    for (const Case& c : cases) {
        grid_spacing_changeproc(c.value);
        EXPECT_EQ(global_grid_read().perspective_spacing, c.stored) << c.value;
    }
    gModesLog.clear();
    grid_spacing_changeproc(int32_t{12} << 16);
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"fixed 386=786432", "bar 3 12,0", "inval"}));
    // The slider form reads its slot.
    *grid_spacing_stuffer(nullptr) = int32_t{40} << 16;
    grid_spacing_changeproc();
    EXPECT_EQ(global_grid_read().perspective_spacing, 40);

    EXPECT_FALSE(set_grid_vanish(Point{100, 400}));
    gModesLog.clear();
    EXPECT_TRUE(set_grid_vanish(Point{7, 9}));
    EXPECT_EQ(get_grid_vanish(), 9 << 16 | 7);
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"bar 1 9,7", "inval"}));

    gModesLog.clear();
    set_horizontal_grid_color(0x008080FF);  // unchanged
    set_vertical_grid_visible(true);         // unchanged
    EXPECT_TRUE(gModesLog.empty());
    set_horizontal_grid_color(0x00FF0000);
    toggle_vertical_grid_visible();
    EXPECT_EQ(gModesLog, (std::vector<std::string>{"inval", "void 355", "bool 353=1", "bar 4 16711680,0", "inval",
                                                    "void 354", "bool 352=0", "bar 5 8388863,0"}));
    bool on = false;
    toggle_show_vertical_grid(&on);
    EXPECT_FALSE(get_vertical_grid_visible());
    toggle_show_horizontal_grid(nullptr);
    EXPECT_FALSE(get_horizontal_grid_visible());

    reset_perspective_grid();
    EXPECT_EQ(get_horizontal_grid_color(), 0x008080FFu);
    EXPECT_EQ(get_vertical_grid_color(), 0x008000FFu);
    EXPECT_TRUE(get_horizontal_grid_visible() && get_vertical_grid_visible());
    EXPECT_EQ(global_grid_read().perspective_spacing, 100);
}

// ---- The fast display ----

struct FakeClock {
    static inline double now = 0;
    struct Pending {
        double due;
        DisplayTimerProc proc;
        void* user;
        bool live;
    };
    static inline std::vector<std::unique_ptr<Pending>> timers;
    static void* install(double seconds, DisplayTimerProc proc, void* user) {
        timers.push_back(std::make_unique<Pending>(Pending{now + seconds, proc, user, true}));
        return timers.back().get();
    }
    static void remove(void* t) { static_cast<Pending*>(t)->live = false; }
    static void advance(double to) {
        now = to;
        for (std::size_t i = 0; i < timers.size(); ++i) {
            Pending* p = timers[i].get();
            if (p->live && p->due <= now + 1e-9) p->proc(p, p->user);
        }
    }
};

class FastDisplayTest : public ::testing::Test, public Vimbo::Tessary::DataBinding::IDataListener {
protected:
    std::vector<bool> changes;
    static inline int sRedraws = 0;
    void onSourceChanged(const Vimbo::Tessary::DataBinding::IDataSource*) override {
        changes.push_back(sHighQualityDisplay.getValue());
    }
    void SetUp() override {
        FakeClock::now = 0;
        FakeClock::timers.clear();
        SetDisplayTimerHost({FakeClock::install, FakeClock::remove});
        COptimizedDisplayHelper::instance().reset();
        sHighQualityDisplay = true;
        sHighQualityDisplay.registerForChangeNotifications(this, false);
        sRedraws = 0;
        ViewHost host;
        host.draw_picture = [](canvas*) { ++sRedraws; };
        SetViewHost(host);
    }
    void TearDown() override {
        COptimizedDisplayHelper::instance().reset();
        sHighQualityDisplay.unregisterForChangeNotifications(this);
        sHighQualityDisplay = true;
        SetDisplayTimerHost({});
        SetViewHost(ViewHost{});
        canvas::main_buffer = nullptr;
    }
};

TEST_F(FastDisplayTest, HighQualityReturnsAQuarterSecondAfterTheLastActivity) {
    auto& helper = COptimizedDisplayHelper::instance();
    for (int notch = 0; notch < 10; ++notch) {
        FakeClock::advance(notch * 0.1);
        helper.UseOptimizedDisplay(false);
    }
    EXPECT_EQ(changes, (std::vector<bool>{false}));
    FakeClock::advance(0.9 + 0.2);
    EXPECT_EQ(changes, (std::vector<bool>{false}));
    FakeClock::advance(0.9 + 0.25);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_FALSE(helper.isActive());
    EXPECT_FALSE(helper.hasTimer());
}

TEST_F(FastDisplayTest, PreferenceOffRepaintsAtBothEndsAndStaysOff) {
    canvas doc{false};
    DocWindow window(URect{0, 0, 100, 100});
    auto* area = new EditArea(URect{0, 0, 100, 100}, doc, &window);
    window.addChild(area);
    doc.window = &window;
    canvas::main_buffer = &doc;
    sHighQualityDisplay = false;
    changes.clear();
    auto& helper = COptimizedDisplayHelper::instance();
    helper.UseOptimizedDisplay(false);
    helper.UseOptimizedDisplay(false);  // already fast: no second repaint
    EXPECT_EQ(sRedraws, 1);
    FakeClock::advance(0.3);
    EXPECT_EQ(sRedraws, 2);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(sHighQualityDisplay.getValue());
    doc.window = nullptr;
}

TEST_F(FastDisplayTest, ALockHoldsTheFastPeriodUntilReleased) {
    auto& helper = COptimizedDisplayHelper::instance();
    helper.UseOptimizedDisplay(true);
    FakeClock::advance(0.3);
    FakeClock::advance(0.6);
    EXPECT_TRUE(helper.isActive());
    EXPECT_FALSE(sHighQualityDisplay.getValue());
    helper.UnlockOptimizedDisplay();
    FakeClock::advance(0.9);
    EXPECT_FALSE(helper.isActive());
    EXPECT_TRUE(sHighQualityDisplay.getValue());
    // A callback without its helper does nothing.
    COptimizedDisplayHelper::TimerFunc(nullptr, nullptr);
}

}  // namespace
