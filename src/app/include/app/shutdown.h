#pragma once
// Quit and shutdown. The quit check refuses while something must not be interrupted, closes the
// documents, saves what the user expects to find again and tears down the painting core; the
// finalisation then releases the subsystems in a fixed order with the framework in the middle.
// Both are ordered tables whose steps later subsystems install in place; a step not installed
// succeeds doing nothing.

// Quit-check steps: number, name. A step answering false refuses the quit.
#define TESSARY_QUIT_STEPS(X)                       \
    X(1, "auto-painting-playing")                   \
    X(3, "movie-playing")                           \
    X(4, "close-documents")                         \
    X(5, "application-ui")                          \
    X(6, "select-tool")                             \
    X(71, "colour-sets")                            \
    X(72, "colour-mixer")                           \
    X(73, "custom-palettes-and-brush-cache")        \
    X(74, "quit-data")                              \
    X(8, "auto-painting-style")                     \
    X(9, "scripts")                                 \
    X(10, "display-and-brush-engine")               \
    X(11, "tablet")                                 \
    X(13, "update-relaunch")                        \
    X(14, "private-clipboard")

// Finalisation steps in order: number, name.
#define TESSARY_FINALIZE_STEPS(X)                   \
    X(1, "private-clipboard")                       \
    X(2, "default-shape")                           \
    X(3, "remote-connection-server")                \
    X(4, "gradient-selector-and-thumbnails")        \
    X(5, "random-buffer")                           \
    X(6, "auxiliary-bundles")                       \
    X(7, "menu-manager")                            \
    X(8, "workspaces-strings-effects-palettes")     \
    X(9, "sketchbook")                              \
    X(10, "auto-painting")                          \
    X(11, "framework")                              \
    X(12, "recent-brushes")                         \
    X(13, "content-libraries")                      \
    X(14, "palette-visibility-and-preferences")     \
    X(15, "data-sources")                           \
    X(16, "data-source-registry")                   \
    X(17, "multi-touch")                            \
    X(18, "mixer-contents-locale")

using ShutdownStep = bool (*)();

// Install a step (null restores the built-in one); returns the previous. Unknown numbers: null.
ShutdownStep SetQuitStep(int number, ShutdownStep step);
ShutdownStep SetFinalizeStep(int number, ShutdownStep step);
// Called with each finalisation step's name as it runs (traces and tests).
void SetFinalizeObserver(void (*observer)(const char* name));

extern bool can_quit;
extern bool were_done;
extern bool applicationTerminateIssued;

bool quit_check();
bool serialize_quit();
void write_quit_data();
void finalize_application(bool started);
