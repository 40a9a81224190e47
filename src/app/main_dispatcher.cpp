#include "app/main_dispatcher.h"

#include <new>

#include "app/alerts.h"
#include "app/prefs.h"
#include "app/shutdown.h"
#include "document/changes_bool.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "edit/pasteboard.h"
#include "host/door_ledger.h"
#include "host/event_record.h"
#include "host/tablet_events.h"
#include "host/ticks.h"
#include "platform/tablet.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "tools/event_entry.h"
#include "tools/pen_end_states.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

bool active_layer = true;
bool marquee_animate = false;

namespace {

DispatcherHost defaultHost() {
    DispatcherHost h;
    h.key_down = [](EventRecord& e) { handleKeyDownEvent(e, 0); };
    h.key_up = [](EventRecord& e) { handleKeyUpEvent(e); };
    h.edit_null_active = [] { return ::edit_null_active(); };
    h.full_playback = [] { return isFullPlayback(); };
    h.script_step = [] { return handleScriptStepEvent(); };
    h.update_private_scrap = [] { ::update_private_scrap(); };
    h.menu_update = [] { Vimbo::Tessary::Document::GetViewHost().menu_update(); };
    h.stop_alert = [](short alert) { ::stop_alert(alert); };
    h.button_down = [] { return host::Button(); };
    return h;
}

DispatcherHost gDispatcherHost = defaultHost();

// Background tile writing is switched off by this bit of the preferences' flag byte.
constexpr uint8_t kNoBackgroundTileWriting = 2;

uint32_t dispatchTicks() { return static_cast<uint32_t>(TickCount()); }

ITileManager* tileManager() {
    IRIP* rip = RIP_instance();
    return rip ? rip->GetTileManager() : nullptr;
}

bool isUserEvent(const EventRecord& e) {
    if (e.what == kNullEvent) return false;
    return !(e.what == kOSEvent && (e.message >> 24) == kMouseMovedMessage);
}

Vimbo::Tessary::Document::EditArea* currentArea() { return Vimbo::Tessary::Document::EditArea::GetCurrent(); }

// The open document's current layer, when it is a layer of the pixel kinds.
layer* currentPixelLayer(canvas* doc) {
    if (!doc || !doc->selected_cruiser) return nullptr;
    const int kind = doc->selected_cruiser->kind;
    if (kind != kItemRaster && kind != kItemWatercolor && kind != kItemLiquidInk) return nullptr;
    return dynamic_cast<layer*>(doc->selected_cruiser);
}

}  // namespace

void SetDispatcherHost(const DispatcherHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDispatcherHost");
    gDispatcherHost = host;
}
const DispatcherHost& GetDispatcherHost() { return gDispatcherHost; }

MainDispatcher* MainDispatcher::sInstance = nullptr;

MainDispatcher& MainDispatcher::instance() {
    if (!sInstance) sInstance = new MainDispatcher();
    return *sInstance;
}

void MainDispatcher::finalize() {
    delete sInstance;
    sInstance = nullptr;
}

int MainDispatcher::Dispatch(EventRecord& event, IdleStateParams* idle, bool) {
    const DispatcherHost& host = gDispatcherHost;
    can_quit = false;
    if (idle) {
        idle->nextDelay = 0;
        const bool user = isUserEvent(event);
        // The previous event counts too, so the pass after a user event still restamps.
        if (idle->userEvent || user) {
            idle->longIdle = false;
            marquee_animate = false;
            idle->lastUserTick = dispatchTicks();
        }
        idle->userEvent = user;
    }
    switch (event.what) {
    case kNullEvent:
        processTabletEvents();
        if (idleStep(idle, 1)) return 1;
        break;
    case kMouseDownEvent:
        if (host.full_playback()) host.script_mouse_event(event);
        break;
    case kKeyDownEvent:
    case kAutoKeyEvent:
        host.key_down(event);
        break;
    case kKeyUpEvent:
        host.key_up(event);
        break;
    case kUpdateEvent: {
        update_thumbnails();
        Vimbo::Tessary::Document::EditArea* area = currentArea();
        Vimbo::Tessary::Document::DocWindow* w = area ? area->getWindow() : nullptr;
        // The record's message holds 32 bits: a window is named by the low half of its reference.
        if (w && static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w->GetWindowRef())) == event.message &&
            host.edit_null_active() &&
            idleStep(idle, 1))
            return 1;
        break;
    }
    case kActivateEvent: {
        Vimbo::Tessary::Document::EditArea* area = currentArea();
        if (area && area->getWindow() && (event.modifiers & kActiveFlag)) area->getWindow()->Activate(true);
        host.menu_update();
        break;
    }
    case kOSEvent: {
        const uint32_t kind = event.message >> 24;
        if (kind == kMouseMovedMessage) {
            processTabletEvents();
            if (idle && idle->scriptBaseTick == 0) {
                if (idleStep(idle, 1)) return 1;
            } else {
                if (idle) idle->nextDelay = kIdleDelayTicks;
                idleStep(idle, 4);
            }
        } else if (kind == kSuspendResumeMessage) {
            if (event.message & kResumeFlag) {
                active_layer = true;
                if (event.message & kConvertClipboardFlag) host.update_private_scrap();
                host.show_palettes(false);
                if (Vimbo::Tessary::Document::EditArea* area = currentArea())
                    if (area->getWindow()) area->getWindow()->Activate(true);
            } else {
                active_layer = false;
                host.hide_palettes(false);
            }
        }
        break;
    }
    case kHighLevelEvent:
        host.process_apple_event(event);
        break;
    default:
        break;
    }
    if (canvas::main_buffer) host.stuff_font_menu();
    return 0;
}

// The idle step from `firstStep` (1: from the start; 4: from the disk-error check). Answers 1
// when it stops to wait for the script playback clock.
int MainDispatcher::idleStep(IdleStateParams* idle, int firstStep) {
    const DispatcherHost& host = gDispatcherHost;
    if (firstStep <= 1) {
        if (idle) idle->nextDelay = kIdleDelayTicks;
        if (host.script_step()) return 0;
        if (idle) {
            const uint32_t due = idle->scriptBaseTick + static_cast<uint32_t>(idle->scriptInterval);
            const uint32_t now = dispatchTicks();
            if (now < due) {
                idle->nextDelay = due - now;
                return 1;
            }
            idle->nextDelay = kIdleDelayTicks;
        }
    }
    if (ITileManager* tm = tileManager(); tm && tm->GetDiskError()) {
        host.stop_alert(kTileDiskErrorAlert);
        tm->SetDiskError(false);
    }
    host.watercolour_step();
    if (idle) housekeeping(*idle);
    if (!were_done && idle && idle->nextDelay != 0 && canvas::main_buffer) host.text_loop();
    return 0;
}

// At most one piece of background work per pass, once the user has been idle long enough.
void MainDispatcher::housekeeping(IdleStateParams& idle) {
    const DispatcherHost& host = gDispatcherHost;
    if (!active_layer || dispatchTicks() - idle.lastUserTick > kLongIdleTicks) idle.longIdle = true;
    if (!idle.longIdle) return;
    resume_mem_with_mainbuf();
    layer* l = currentPixelLayer(canvas::main_buffer);
    ITileManager* tm = tileManager();
    if (l && l->bounds_stale() && !host.flow_animating() && !host.brush_tracking()) {
        recompute_mask_bounds(l, false);
        if (active_layer) idle.nextDelay = 0;
    } else if (!(prefs[kPrefsFlags] & kNoBackgroundTileWriting) && tm && tm->write_dirty_buffer()) {
        if (active_layer) idle.nextDelay = 0;
    } else if (tm && tm->GetTempFileOverflow()) {
        tm->SetTempFileOverflow(false);
        host.stop_alert(kTileSwapOverflowAlert);
    }
}

void processTabletEvents() {
    using Vimbo::Tessary::Utility::KV::THostKVTablet;
    using Vimbo::Tessary::Utility::KV::TKVTabletEventData;
    while (THostKVTablet::mNewProximity) {
        TKVTabletEventData data{};
        data.cursorKind = 7;
        if (!THostKVTablet::ProximityChangeHook(data)) break;
        Vimbo::Tessary::Tools::process_KVTablet_event(data);
    }
}

void update_thumbnails() {
    const DispatcherHost& host = gDispatcherHost;
    if (!CChangesBool::m_MainLoopChange || host.button_down()) return;
    if (!CChangesBool::m_WasTracking) {
        host.update_void_dispatcher(kLayersChangedCategory, false);
        host.update_void_dispatcher(kChannelsChangedCategory, false);
        if (currentArea()) host.reload_channels();
    }
    host.update_void_dispatcher(kThumbnailsCategory, false);
    host.update_thumbnail_ui();
    CChangesBool::m_MainLoopChange = false;
    CChangesBool::m_WasTracking = false;
}

void do_mouse_down(EventRecord*, bool) {}

int track_cursor(EventRecord*) { return 100; }
