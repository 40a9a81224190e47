#include "app/progress.h"

#include <cstdint>

#include "app/quorvel_bridge.h"
#include "host/ticks.h"
#include "platform/file_types.h"
#include "platform/string_table.h"

using namespace Vimbo::Tessary::Framework;

std::wstring wk_string;
short wk_show = 0;
float wk_frac = 0;
short wk_x = 0;
bool wk_modify_heap = false;
int wk_dialog_timestamp = 0;
int wk_clocktime = 0;
short wk_cursor = 0;
short pg_bar_stack = 0;
ProgressEntry progress_stack[kProgressLevels + 1];
bool wk_suppress_progress = false;
bool g_abortOperationIsAllowed = true;
bool g_lastOperationWasAborted = false;
bool g_modalStateChanged = false;

namespace {

bool gModalMenus = false;

IProgress* progress() { return QuorvelBridge::sInstance ? &Quorvel<IProgress>() : nullptr; }

void save(ProgressEntry& e) {
    e = {wk_show, wk_frac, wk_x, wk_modify_heap, wk_dialog_timestamp, wk_clocktime, wk_cursor, wk_string};
}

void restore(const ProgressEntry& e) {
    wk_show = e.show;
    wk_frac = e.fraction;
    wk_x = e.x;
    wk_modify_heap = e.modifyHeap;
    wk_dialog_timestamp = e.dialogTimestamp;
    wk_clocktime = e.clocktime;
    wk_cursor = e.cursor;
    wk_string = e.title;
}

void showWindow() {
    if (pg_bar_stack == 0) return;
    if (IProgress* p = progress()) p->show(wk_string);
    wk_show = 1;
    if (!in_modal_menu_state()) {
        g_modalStateChanged = true;
        modal_menu_state(true);
    }
}

void startLevel(const std::wstring& title, bool heap) {
    if (wk_suppress_progress) return;
    if (pg_bar_stack < kProgressLevels) {
        ++pg_bar_stack;
        save(progress_stack[pg_bar_stack]);
    }
    aborted = 0;
    wk_string = title;
    wk_modify_heap = heap;
    wk_dialog_timestamp = wk_clocktime = TickCount();
    wk_cursor = 0;
    SetFrameworkCursor(kBusyCursorFirst);
    wk_frac = 0;
    wk_x = 0;
    if (heap)
        wk_show = -1;
    else
        showWindow();
}

std::wstring fromPascal(const unsigned char* title) {
    if (!title) return {};
    return static_cast<std::wstring>(TKVStringUTF8(title));
}

void stepCursor(int now) {
    if (now - wk_clocktime > kBusyCursorTicks) {
        wk_clocktime = now;
        wk_cursor = static_cast<short>((wk_cursor + 1) % kBusyCursorFrames);
        SetFrameworkCursor(kBusyCursorFirst + wk_cursor);
    }
}

bool fractionStep(float f) {
    if (f < 0) f = 0;
    if (f > 1) f = 1;
    if (pg_bar_stack == 0) return false;
    int now = TickCount();
    if (wk_show == 0) return false;
    stepCursor(now);
    if (wk_show == -1) {
        if (now - wk_dialog_timestamp > kProgressShowDelay && f < kProgressShowBelow)
            showWindow();
        else
            return false;
    }
    if (!(f > wk_frac)) return false;
    wk_frac = f;
    short x = static_cast<short>(static_cast<int>(f * kProgressSteps));
    if (x == wk_x || wk_show != 1 || pg_bar_stack == 0) return false;
    if (IProgress* p = progress()) p->setFraction(wk_frac);
    wk_x = x;
    return false;
}

bool cancelled(bool check) {
    if (check && g_abortOperationIsAllowed && test_abort()) {
        g_lastOperationWasAborted = true;
        return true;
    }
    return false;
}

bool integerFraction(uint32_t value, bool check) {
    if (wk_suppress_progress) return false;
    if (cancelled(check)) return true;
    if (value > 65535u) value = 65535u;
    return fractionStep(static_cast<float>((static_cast<double>(value) + 0.5) / 65535.0));
}

}  // namespace

void modal_menu_state(bool on) {
    gModalMenus = on;
    // The menu bar is held with the menus, so no pick slips past a modal window.
    if (QuorvelBridge::sInstance) Quorvel<IBarManager>().SetBarEnabled("MainTessaryMenuBar", !on);
}
bool in_modal_menu_state() { return gModalMenus; }

void SetFrameworkCursor(int number) {
    if (QuorvelBridge::sInstance) Quorvel<ICursor>().SetCursor(number);
}

void wk_start(unsigned char* title) { wk_start(fromPascal(title)); }

void wk_start(const std::wstring& title) {
    g_lastOperationWasAborted = false;
    startLevel(title, true);
}

void wk_start(const std::string& key) {
    g_lastOperationWasAborted = false;
    if (wk_suppress_progress) return;
    startLevel(Vimbo::Tessary::Utility::String::Table::instance()->getString(key), true);
}

void wk_start_heap(unsigned char* title, bool heap) { startLevel(fromPascal(title), heap); }
void wk_start_heap(const std::wstring& title, bool heap) { startLevel(title, heap); }

void real_wk_start() { showWindow(); }

bool wk_fraction(unsigned short f, bool check) { return integerFraction(f, check); }
bool wk_fraction(int f, bool check) { return integerFraction(static_cast<uint32_t>(f), check); }
bool wk_fraction(unsigned int f, bool check) { return integerFraction(f, check); }

bool wk_fraction(float f, bool check) {
    if (wk_suppress_progress) return false;
    if (cancelled(check)) return true;
    return fractionStep(f);
}

void wk_done() {
    if (wk_suppress_progress || pg_bar_stack == 0) return;
    if (wk_show == 1) {
        bool cancel = g_abortOperationIsAllowed && cancelled(true);
        if (!cancel) {
            stepCursor(TickCount());
            if (wk_frac < 1) {
                wk_frac = 1;
                if (wk_x != kProgressSteps) {
                    if (IProgress* p = progress()) p->setFraction(1.0f);
                    wk_x = kProgressSteps;
                }
            }
        }
        wk_show = 0;
        if (IProgress* p = progress()) p->hide();
        if (g_modalStateChanged) {
            modal_menu_state(false);
            g_modalStateChanged = false;
        }
    } else {
        wk_show = 0;
    }
    restore(progress_stack[pg_bar_stack]);
    --pg_bar_stack;
    if (IProgress* p = progress()) p->setTitle(wk_string);
}

void wk_draw(OpaqueDialogPtr*, short) {
    if (pg_bar_stack == 0) return;
    if (IProgress* p = progress()) p->setFraction(wk_frac);
    wk_x = static_cast<short>(static_cast<int>(wk_frac * kProgressSteps));
}
