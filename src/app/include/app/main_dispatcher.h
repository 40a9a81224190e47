#pragma once
// The main dispatcher: classic event records become work of the application. Null events run the
// idle step (one script token, disk-error report, watercolour step, background housekeeping,
// text caret); key events go to the edit area's key handlers; update and activate events refresh
// thumbnails, windows and menus; suspend and resume switch the application between front and
// background. Mouse events of documents reach the tools through the edit area, not through here.
// Main thread only.
#include <cstdint>

#include "core/door.h"

struct EventRecord;

// Event kinds and message bits beyond those of host/event_record.h.
enum : uint16_t { kUpdateEvent = 6, kActivateEvent = 8, kOSEvent = 15, kHighLevelEvent = 23 };
inline constexpr uint32_t kMouseMovedMessage = 0xFA;
inline constexpr uint32_t kSuspendResumeMessage = 0x01;
inline constexpr uint32_t kResumeFlag = 1;
inline constexpr uint32_t kConvertClipboardFlag = 2;
inline constexpr uint16_t kActiveFlag = 1;

// The ticks a caller may sleep between null events while nothing else is pending.
inline constexpr uint32_t kIdleDelayTicks = 30;
// User idle time after which background housekeeping starts.
inline constexpr uint32_t kLongIdleTicks = 150;
// Stop alerts of the tile manager's reports.
inline constexpr short kTileSwapOverflowAlert = 74;
inline constexpr short kTileDiskErrorAlert = 75;
// Update categories refreshed by the thumbnail pass.
inline constexpr short kLayersChangedCategory = 191;
inline constexpr short kChannelsChangedCategory = 221;
inline constexpr short kThumbnailsCategory = 358;

// The caller's record of idle state, read and written by Dispatch.
struct IdleStateParams {
    bool longIdle = false;
    bool userEvent = false;
    uint32_t lastUserTick = 0;
    uint32_t nextDelay = 0;
    uint32_t scriptBaseTick = 0;
    int32_t scriptInterval = 0;
};

// Flags of the application the dispatcher keeps: in front; the marching ants may animate.
extern bool active_layer;
extern bool marquee_animate;

// What the dispatcher reaches in the modules above and beside it; each default does the least.
struct DispatcherHost {
    void (*key_down)(EventRecord& event) = kDoNothing;
    void (*key_up)(EventRecord& event) = kDoNothing;
    // The dropper, a path point being adjusted or the current tool wants idle calls.
    bool (*edit_null_active)() = kDoNothing;
    bool (*full_playback)() = kDoNothing;
    void (*script_mouse_event)(EventRecord& event) = kDoNothing;
    // Plays one script step while a script plays back in full; true when it did.
    bool (*script_step)() = kDoNothing;
    void (*process_apple_event)(EventRecord& event) = kDoNothing;
    void (*update_private_scrap)() = kDoNothing;
    void (*show_palettes)(bool) = kDoNothing;
    void (*hide_palettes)(bool) = kDoNothing;
    void (*menu_update)() = kDoNothing;
    void (*stuff_font_menu)() = kDoNothing;
    void (*stop_alert)(short alert) = kDoNothing;
    // One wet-paint step of the open document's watercolour layer (nothing without one).
    void (*watercolour_step)() = kDoNothing;
    // A brush stroke is being tracked; the lattice flow animates.
    bool (*brush_tracking)() = kDoNothing;
    bool (*flow_animating)() = kDoNothing;
    // Blinks the caret of an active text layer while the text tool is current.
    void (*text_loop)() = kDoNothing;
    // The panels after a document change.
    void (*update_void_dispatcher)(short category, bool force) = kDoNothing;
    void (*reload_channels)() = kDoNothing;
    void (*update_thumbnail_ui)() = kDoNothing;
    // The mouse button is held down.
    bool (*button_down)() = kDoNothing;
};
void SetDispatcherHost(const DispatcherHost& host);
const DispatcherHost& GetDispatcherHost();

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual int Dispatch(EventRecord& event, IdleStateParams* idle, bool) = 0;
};

class MainDispatcher : public Dispatcher {
public:
    static MainDispatcher& instance();
    static void finalize();
    // 1 only when the idle step waits for the script playback clock; otherwise 0.
    int Dispatch(EventRecord& event, IdleStateParams* idle, bool) override;

private:
    static MainDispatcher* sInstance;
    int idleStep(IdleStateParams* idle, int firstStep);
    void housekeeping(IdleStateParams& idle);
};

// Drains the tablet's pending proximity changes into the pen end states.
void processTabletEvents();
// Pushes document changes made since the last pass to the panels.
void update_thumbnails();
void do_mouse_down(EventRecord*, bool);
int track_cursor(EventRecord*);
