#include "view/optimized_display.h"

#include <cmath>
#include <new>

#include "document/display_state.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "view/edit_area.h"
#include "view/idle_table.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {

// One pending idle-table timer: it fires once and then sleeps until removed.
struct IdleTimer {
    DisplayTimerProc proc;
    void* userData;
};

void* idleTimerInstall(double seconds, DisplayTimerProc proc, void* userData) {
    auto* timer = new IdleTimer{proc, userData};
    const auto ticks = static_cast<int32_t>(std::lround(seconds * 60.0));
    VTIdleTable::globalIdleTable().registerDelayedActivity(
        timer, "optimized-display",
        [timer](uint32_t) {
            timer->proc(timer, timer->userData);
            return -1;
        },
        ticks);
    return timer;
}

void idleTimerRemove(void* timer) {
    VTIdleTable::globalIdleTable().unregisterObject(timer);
    delete static_cast<IdleTimer*>(timer);
}

DisplayTimerHost gTimerHost{idleTimerInstall, idleTimerRemove};

// The main document's edit area, if it has one.
EditArea* mainEditArea() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->window) return nullptr;
    return EditArea::GetFromWindow(doc->window);
}

// The high-quality setting written directly, every listener told (none excluded).
void setHighQuality(bool on) { sHighQualityDisplay.setValue(on, nullptr); }

}  // namespace

void SetDisplayTimerHost(const DisplayTimerHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDisplayTimerHost");
    gTimerHost = host.install && host.remove ? host : DisplayTimerHost{idleTimerInstall, idleTimerRemove};
}

COptimizedDisplayHelper& COptimizedDisplayHelper::instance() {
    static COptimizedDisplayHelper* sInstance = new COptimizedDisplayHelper();
    return *sInstance;
}

void COptimizedDisplayHelper::StartTimer() { timer = gTimerHost.install(delay, TimerFunc, this); }

void COptimizedDisplayHelper::StopTimer() {
    if (timer) gTimerHost.remove(timer);
    timer = nullptr;
}

void COptimizedDisplayHelper::ResetTimer() {
    StopTimer();
    StartTimer();
}

void COptimizedDisplayHelper::TimerFunc(void* firedTimer, void* userData) {
    if (!userData) return;
    auto* self = static_cast<COptimizedDisplayHelper*>(userData);
    if (firedTimer) gTimerHost.remove(firedTimer);
    self->timer = nullptr;
    self->OnTimer();
}

void COptimizedDisplayHelper::UseOptimizedDisplay(bool lock) {
    ResetTimer();
    const bool wasActive = active;
    active = true;
    if (sHighQualityDisplay.getValue()) {
        restoreHighQuality = true;
        g_bItsJustAPaint = true;
        setHighQuality(false);
        g_bItsJustAPaint = false;
    } else if (!wasActive) {
        if (EditArea* area = mainEditArea()) update_canvas(*area, nullptr);
    }
    locked = lock;
}

void COptimizedDisplayHelper::OnTimer() {
    if (locked) {
        ResetTimer();
        return;
    }
    active = false;
    if (restoreHighQuality) {
        restoreHighQuality = false;
        if (!sHighQualityDisplay.getValue()) setHighQuality(true);
        return;
    }
    if (EditArea* area = mainEditArea()) {
        g_bItsJustAPaint = true;
        GetViewHost().draw_picture(&area->GetCanvas());
        g_bItsJustAPaint = false;
    }
}

void COptimizedDisplayHelper::reset() {
    StopTimer();
    restoreHighQuality = active = locked = false;
}

}  // namespace Vimbo::Tessary::Document

void update_canvas(Vimbo::Tessary::Document::EditArea& area, ::Rect* windowRect) {
    // The window-system view repaints what is invalidated under the flag without touching its
    // cache of the picture; the whole picture is redrawn through the view's own road.
    Vimbo::Tessary::Document::g_bItsJustAPaint = true;
    if (windowRect) {
        area.invalidate(Vimbo::Tessary::Document::View::Rect{windowRect->left, windowRect->top,
                                                             windowRect->right - windowRect->left,
                                                             windowRect->bottom - windowRect->top});
    } else {
        Vimbo::Tessary::Document::GetViewHost().draw_picture(&area.GetCanvas());
    }
    Vimbo::Tessary::Document::g_bItsJustAPaint = false;
}
