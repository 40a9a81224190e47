// The main dispatcher: which events count as the user's, what the idle step does in one pass,
// the script clock's wait, the update and activate events, suspend and resume.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_dispatcher.h"
#include "app/shutdown.h"
#include "document/changes_bool.h"
#include "document/items.h"
#include "host/event_record.h"
#include "host/ticks.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

using namespace Vimbo::Tessary::Document;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

std::vector<std::string> gDispatchLog;
int32_t gDispatchTicks = 1000;
bool gDispatchPlaying = false;
bool gDispatchNullActive = false;

void noteDispatch(const std::string& s) { gDispatchLog.push_back(s); }

struct DispatchWindow : DocWindow {
    DispatchWindow() : DocWindow(URect{0, 0, 100, 100}) {}
    void Activate(bool on) override { noteDispatch(on ? "activate" : "deactivate"); }
};

class MainDispatcherTest : public ::testing::Test {
protected:
    DispatcherHost saved;
    void SetUp() override {
        saved = GetDispatcherHost();
        gDispatchLog.clear();
        gDispatchTicks = 1000;
        gDispatchPlaying = gDispatchNullActive = false;
        SetTickCountSource([] { return gDispatchTicks; });
        DispatcherHost h;
        h.key_down = [](EventRecord& e) { noteDispatch("key down " + std::to_string(e.message & 0xFF)); };
        h.key_up = [](EventRecord&) { noteDispatch("key up"); };
        h.script_step = [] {
            if (gDispatchPlaying) noteDispatch("token");
            return gDispatchPlaying;
        };
        h.full_playback = [] { return gDispatchPlaying; };
        h.script_mouse_event = [](EventRecord&) { noteDispatch("script mouse"); };
        h.edit_null_active = [] { return gDispatchNullActive; };
        h.stop_alert = [](short id) { noteDispatch("alert " + std::to_string(id)); };
        h.watercolour_step = [] { noteDispatch("wet"); };
        h.text_loop = [] { noteDispatch("caret"); };
        h.stuff_font_menu = [] { noteDispatch("fonts"); };
        h.menu_update = [] { noteDispatch("menus"); };
        h.show_palettes = [](bool) { noteDispatch("show palettes"); };
        h.hide_palettes = [](bool) { noteDispatch("hide palettes"); };
        h.update_private_scrap = [] { noteDispatch("scrap"); };
        h.update_void_dispatcher = [](short c, bool) { noteDispatch("void " + std::to_string(c)); };
        h.update_thumbnail_ui = [] { noteDispatch("thumbnails"); };
        SetDispatcherHost(h);
        active_layer = true;
        were_done = false;
    }
    void TearDown() override {
        SetDispatcherHost(saved);
        SetTickCountSource(nullptr);
        canvas::main_buffer = nullptr;
        CChangesBool::m_MainLoopChange = CChangesBool::m_WasTracking = false;
        RIP_instance()->GetTileManager()->SetDiskError(false);
        active_layer = true;
        MainDispatcher::finalize();
    }
    static EventRecord event(uint16_t what, uint32_t message = 0, uint16_t modifiers = 0) {
        EventRecord e;
        e.what = what;
        e.message = message;
        e.modifiers = modifiers;
        return e;
    }
};

TEST_F(MainDispatcherTest, ANullEventDuringFullPlaybackOnlyPlaysOneToken) {
    canvas doc{false};
    canvas::main_buffer = &doc;
    RIP_instance()->GetTileManager()->SetDiskError(true);
    IdleStateParams idle;
    EventRecord e = event(kNullEvent);
    gDispatchPlaying = true;
    EXPECT_EQ(MainDispatcher::instance().Dispatch(e, &idle, false), 0);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"token", "fonts"}));
    EXPECT_EQ(idle.nextDelay, kIdleDelayTicks);

    // Once playback is over the same pass reports the disk error once, steps the wet paint and
    // blinks the caret.
    gDispatchPlaying = false;
    gDispatchLog.clear();
    MainDispatcher::instance().Dispatch(e, &idle, false);
    MainDispatcher::instance().Dispatch(e, &idle, false);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"alert 75", "wet", "caret", "fonts", "wet", "caret", "fonts"}));
}

TEST_F(MainDispatcherTest, TheScriptClockMakesTheCallerWait) {
    canvas doc{false};
    canvas::main_buffer = &doc;
    IdleStateParams idle;
    idle.scriptBaseTick = 990;
    idle.scriptInterval = 25;
    EventRecord e = event(kNullEvent);
    EXPECT_EQ(MainDispatcher::instance().Dispatch(e, &idle, false), 1);
    EXPECT_EQ(idle.nextDelay, 15u);
    EXPECT_TRUE(gDispatchLog.empty());  // not even the font menu
    gDispatchTicks = 1015;
    EXPECT_EQ(MainDispatcher::instance().Dispatch(e, &idle, false), 0);
    EXPECT_EQ(idle.nextDelay, kIdleDelayTicks);
}

TEST_F(MainDispatcherTest, MouseMovesAreNotTheUsersButFollowOne) {
    IdleStateParams idle;
    idle.longIdle = true;
    idle.lastUserTick = 5;
    EventRecord moved = event(kOSEvent, kMouseMovedMessage << 24);
    MainDispatcher::instance().Dispatch(moved, &idle, false);
    EXPECT_TRUE(idle.longIdle);  // set again by housekeeping: long idle since tick 5
    EXPECT_EQ(idle.lastUserTick, 5u);

    EventRecord key = event(kKeyDownEvent, 'a');
    MainDispatcher::instance().Dispatch(key, &idle, false);
    EXPECT_FALSE(idle.longIdle);
    EXPECT_EQ(idle.lastUserTick, 1000u);
    EXPECT_TRUE(idle.userEvent);
    // The move right after still counts once (the previous event was the user's).
    gDispatchTicks = 1010;
    MainDispatcher::instance().Dispatch(moved, &idle, false);
    EXPECT_EQ(idle.lastUserTick, 1010u);
    EXPECT_FALSE(idle.userEvent);
    gDispatchTicks = 1020;
    MainDispatcher::instance().Dispatch(moved, &idle, false);
    EXPECT_EQ(idle.lastUserTick, 1010u);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"wet", "key down 97", "wet", "wet"}));
}

TEST_F(MainDispatcherTest, WindowsKeysAndTheApplicationsFront) {
    canvas doc{false};
    DispatchWindow window;
    window.SetWindowRef(reinterpret_cast<void*>(uintptr_t{0x5678}));
    auto* area = new EditArea(URect{0, 0, 100, 100}, doc, &window);
    window.addChild(area);
    EditArea::SetCurrent(area);
    struct Case {
        EventRecord event;
        std::vector<std::string> log;
        bool front;
    } cases[] = {
        {event(kKeyUpEvent), {"key up"}, true},
        {event(kAutoKeyEvent, 'b'), {"key down 98"}, true},
        {event(kMouseDownEvent), {}, true},
        {event(kActivateEvent, 0, kActiveFlag), {"activate", "menus"}, true},
        {event(kActivateEvent), {"menus"}, true},
        // An update for another window refreshes only the thumbnails (nothing changed here).
        {event(kUpdateEvent, 0x1234), {}, true},
        {event(kOSEvent, kSuspendResumeMessage << 24), {"hide palettes"}, false},
        {event(kOSEvent, kSuspendResumeMessage << 24 | kResumeFlag | kConvertClipboardFlag),
         {"scrap", "show palettes", "activate"},
         true},
        {event(kMouseUpEvent), {}, true},
    };
    for (Case& c : cases) {
        gDispatchLog.clear();
        MainDispatcher::instance().Dispatch(c.event, nullptr, false);
        EXPECT_EQ(gDispatchLog, c.log) << c.event.what;
        EXPECT_EQ(active_layer, c.front) << c.event.what;
    }
    // An update of the current window runs the idle step when the view wants idle calls.
    const auto ref = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window.GetWindowRef()));
    gDispatchNullActive = true;
    gDispatchLog.clear();
    EventRecord update = event(kUpdateEvent, ref);
    MainDispatcher::instance().Dispatch(update, nullptr, false);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"wet"}));
    gDispatchPlaying = true;
    gDispatchLog.clear();
    EventRecord down = event(kMouseDownEvent);
    MainDispatcher::instance().Dispatch(down, nullptr, false);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"script mouse"}));
    EditArea::SetCurrent(nullptr);
}

TEST_F(MainDispatcherTest, ThumbnailPassWaitsForTheButtonAndSkipsTrackedChanges) {
    CChangesBool::m_MainLoopChange = true;
    CChangesBool::m_WasTracking = true;
    update_thumbnails();
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"void 358", "thumbnails"}));
    EXPECT_FALSE(CChangesBool::m_MainLoopChange || CChangesBool::m_WasTracking);

    DispatcherHost h = GetDispatcherHost();
    h.button_down = [] { return true; };
    SetDispatcherHost(h);
    CChangesBool::m_MainLoopChange = true;
    gDispatchLog.clear();
    update_thumbnails();
    EXPECT_TRUE(gDispatchLog.empty());
    h.button_down = [] { return false; };
    SetDispatcherHost(h);
    update_thumbnails();
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"void 191", "void 221", "void 358", "thumbnails"}));
    EXPECT_EQ(track_cursor(nullptr), 100);
}

}  // namespace
