#pragma once
// The fast display during activity: scrolling, zooming, rotating, panning and painting switch the
// "high-quality-display" setting off and (re)arm a one-shot timer; a quarter of a second after
// the last activity the setting comes back on and the main document is redrawn in high quality.
// A running stroke or flow locks the fast period until it ends. Main thread only.
#include "core/rect.h"

namespace Vimbo::Tessary::Document {

class EditArea;

// The main event loop's one-shot timers (default: the idle table's delayed activities, which fire
// once the user has been idle for the delay). Tests install their own clock.
using DisplayTimerProc = void (*)(void* timer, void* userData);
struct DisplayTimerHost {
    void* (*install)(double seconds, DisplayTimerProc proc, void* userData) = nullptr;
    void (*remove)(void* timer) = nullptr;
};
void SetDisplayTimerHost(const DisplayTimerHost& host);

class COptimizedDisplayHelper {
public:
    static COptimizedDisplayHelper& instance();

    void UseOptimizedDisplay(bool lock);
    void UnlockOptimizedDisplay() { locked = false; }
    void StartTimer();
    void StopTimer();
    void ResetTimer();
    void OnTimer();
    static void TimerFunc(void* timer, void* userData);

    bool isActive() const { return active; }
    bool isLocked() const { return locked; }
    bool hasTimer() const { return timer != nullptr; }
    double getDelay() const { return delay; }
    // Back to idle with no timer pending (tests).
    void reset();

private:
    COptimizedDisplayHelper() = default;

    void* timer = nullptr;
    double delay = 0.25;
    bool restoreHighQuality = false;
    bool active = false;
    bool locked = false;
};

}  // namespace Vimbo::Tessary::Document

// Repaints the area now: the window rectangle (null: everything) without changing the picture.
void update_canvas(Vimbo::Tessary::Document::EditArea& area, ::Rect* windowRect);
