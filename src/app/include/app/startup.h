#pragma once
// Start-up: the framework is loaded, the window metrics set, and the second stage starts every
// subsystem in a fixed order. Each step of the second stage is one row of a table; a step whose
// subsystem is not part of the program yet succeeds doing nothing, and the subsystem installs its
// own step in place when it arrives (SetStartupStep).
#include <cstdint>

// Steps of the second stage: number, name, what a failure does (0 go on, -1 end silently, n > 0
// stop alert 9876 with sub-number n).
#define TESSARY_STARTUP_STEPS(X)                                   \
    X(1, "random-buffer", 0)                                       \
    X(2, "brush-engine-host-tables", 0)                            \
    X(3, "string-table-and-fonts", 0)                              \
    X(4, "contents-manager", 12)                                   \
    X(5, "localised-main-resources", 0)                            \
    X(6, "string-substitution", 0)                                 \
    X(7, "splash-screen", 0)                                       \
    X(8, "colour-picker", 0)                                       \
    X(9, "text-engine", 1)                                         \
    X(10, "compositor-buffers", 3)                                 \
    X(11, "data-source-registry", 0)                               \
    X(12, "workspace-files", -1)                                   \
    X(13, "flush-events-and-front", 0)                             \
    X(14, "raster-engine-callbacks", 0)                            \
    X(15, "document-queue", 0)                                     \
    X(16, "native-format-buffers", 5)                              \
    X(17, "picture-module", 6)                                     \
    X(18, "selection-module", 7)                                   \
    X(19, "brush-engine", 8)                                       \
    X(20, "magic-wand", 0)                                         \
    X(21, "swap-file-name", 0)                                     \
    X(22, "processor-paths", 0)                                    \
    X(23, "raster-engine", -1)                                     \
    X(24, "default-shape", 0)                                      \
    X(25, "workspace-preferences", -1)                             \
    X(26, "marquee-patterns", 0)                                   \
    X(27, "menus", 0)                                              \
    X(28, "application-event-handler", 0)                          \
    X(29, "print-translation-table", 0)                            \
    X(30, "workspace-palettes", -1)                                \
    X(31, "unity-transfer", 0)                                     \
    X(32, "sketch-pad-brush", 0)                                   \
    X(33, "sketchbook", -1)                                        \
    X(34, "sketchbook-finished-flag", 0)                           \
    X(35, "workspace-ui", -1)                                      \
    X(36, "data-sources", 0)                                       \
    X(37, "brushes", -1)                                           \
    X(38, "always-recording", 0)                                   \
    X(39, "initial-framework-load", 0)                             \
    X(40, "brush-preview-and-menus", 0)                            \
    X(41, "welcome-and-after-init", 0)                             \
    X(42, "mosaic-allocation", 0)                                  \
    X(43, "bezier-arrays", 10)                                     \
    X(44, "shape-line-buffer", 11)                                 \
    X(45, "spooler-and-tablet", 0)                                 \
    X(46, "multi-touch", 0)                                        \
    X(47, "memory-clipboard-menus", 0)                             \
    X(48, "finished-flag", 0)                                      \
    X(49, "workspace-presets", -1)                                 \
    X(50, "auto-painting-loaded", 0)                               \
    X(51, "hide-legacy-palettes", 0)                               \
    X(52, "application-loaded", 0)                                 \
    X(53, "brush-dynamic-properties", 0)                           \
    X(54, "launch-callback", 0)                                    \
    X(55, "delayed-imports", 0)                                    \
    X(56, "update-question", 0)                                    \
    X(57, "update-wrapper", 0)                                     \
    X(58, "crash-report-check", 0)                                 \
    X(59, "remote-connection-server", 0)                           \
    X(60, "openmp-block-time", 0)

inline constexpr int kStartupSteps = 60;
inline constexpr short kStartupAlertList = 9876;

using StartupStep = bool (*)();

// Installs a step of the second stage (null restores the built-in one); returns the previous.
StartupStep SetStartupStep(int number, StartupStep step);
const char* StartupStepName(int number);
// Called with each step's number as it starts (tests and traces; null for none).
void SetStartupObserver(void (*observer)(int step));

// What the first stage needs of later subsystems; each default does the least.
struct LaunchHost {
    void (*installFlippers)() = nullptr;
    void (*measureMonitors)() = nullptr;
    bool (*setupTransferTables)() = nullptr;  // default: succeeds
    void (*installAppleEventHandlers)() = nullptr;
    void (*showWelcomeScreen)() = nullptr;     // the welcome screen in its start-up mode
};
void SetLaunchHost(const LaunchHost& host);
const LaunchHost& GetLaunchHost();

namespace Vimbo::Tessary {
bool loadTessary();
}
bool main_init2();
void DisplayWelcomeBook();

// Process-wide values the start-up sets.
extern int16_t window_scroll_bar_width, window_scroll_bar_height, window_top_structure_height;
extern int16_t window_left_structure_width, window_right_structure_width, window_bottom_structure_height;
extern int16_t screen_top_gap, screen_left_gap, screen_right_gap, window_structure_horz_edge;
extern int16_t MenuIDPFloaters;
extern bool g_InitialLoadInProgress;
extern bool g_ResolutionChangeInProgress;
extern bool after_init;
extern bool g_bHasTessaryEvenFinishedStartingUp_Tsry00036266;
extern bool gShowWelcome;

// Shell hooks the framework may call.
bool IsLayoutChangeInProgress();
void openFromQvxShellEvents();
int UpdateMenuRef(void* menu);
void ResolutionChanged(bool);
