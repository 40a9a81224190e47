#pragma once
// The nested progress meter: levels opened with a title, advanced with fractions from 0 to 1 and
// closed. The framework's progress window shows only for work that runs for more than 90 ticks
// while it is less than three quarters done; the busy cursor steps while work goes on.
#include <string>

struct ProgressEntry {
    short show = 0;
    float fraction = 0;
    short x = 0;
    bool modifyHeap = false;
    int dialogTimestamp = 0;
    int clocktime = 0;
    short cursor = 0;
    std::wstring title;
};

inline constexpr int kProgressLevels = 15;
inline constexpr int kProgressSteps = 201;
inline constexpr int kProgressShowDelay = 90;   // ticks
inline constexpr float kProgressShowBelow = 0.75f;
inline constexpr int kBusyCursorTicks = 6;
inline constexpr int kBusyCursorFirst = 300;
inline constexpr int kBusyCursorFrames = 8;

extern std::wstring wk_string;
extern short wk_show;
extern float wk_frac;
extern short wk_x;
extern bool wk_modify_heap;
extern int wk_dialog_timestamp;
extern int wk_clocktime;
extern short wk_cursor;
extern short pg_bar_stack;
extern ProgressEntry progress_stack[kProgressLevels + 1];
extern bool wk_suppress_progress;
extern bool g_abortOperationIsAllowed;
extern bool g_lastOperationWasAborted;
extern bool g_modalStateChanged;

void wk_start(unsigned char* title);
void wk_start(const std::wstring& title);
void wk_start(const std::string& key);
void wk_start_heap(unsigned char* title, bool heap);
void wk_start_heap(const std::wstring& title, bool heap);
void real_wk_start();
bool wk_fraction(unsigned short f, bool check);
bool wk_fraction(int f, bool check);
bool wk_fraction(unsigned int f, bool check);
bool wk_fraction(float f, bool check);
void wk_done();
struct OpaqueDialogPtr;
void wk_draw(OpaqueDialogPtr*, short);

// The menus' modal state (menu bars disabled while a modal window is up).
void modal_menu_state(bool on);
bool in_modal_menu_state();
// Sets a numbered cursor through the framework, when it is loaded.
void SetFrameworkCursor(int number);
