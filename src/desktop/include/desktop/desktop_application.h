#pragma once
// The application object over Qt: every event passes through it on its way to the windows, the
// idle table hears of each one, key events become classic records, and the run loop carries the
// idle passes, the delayed wake-ups and the launch and quit of the shell.
#include <cstdint>
#include <optional>

class QEvent;
class QKeyEvent;
class QWheelEvent;
class QWidget;
typedef struct _cairo_surface cairo_surface_t;
struct AppEvent;
struct KeyEventInfo;

namespace Vimbo::Tessary {
int callNSApplicationEntryPoint(int argc, const char** argv);
}

// Creates the application object (Qt sees no command-line arguments) and installs the doors of
// the idle table, the window-system utilities and the shell.
void initializeNSApplication(bool fullScreen);
// Queues the handed-over files, runs the start-up on the loop's first pass and runs the loop;
// answers the process status: 0 after an ordinary quit, 1 when the start-up failed.
int runNSApplication(int argc, const char** argv);
// Asks the delegate whether to quit and ends the loop when it agrees (signals, the Quit command).
void RequestApplicationQuit();
void terminateNSApplication();

// The idle table's kind of a Qt event (nothing for events it does not count).
std::optional<int> IdleKindOfEvent(const QEvent* event);
// Classic virtual key code of a Qt key (-1 when the key has none).
int ClassicKeyCode(int qtKey);
// The window system's modifier flags of Qt modifiers: Ctrl is command, Alt option, Meta control.
uint32_t ClassicModifierFlags(unsigned qtModifiers);
// The key event in the form the conversion reads; false for keys without a classic code.
bool KeyEventInfoFromQt(const QKeyEvent& event, KeyEventInfo& out);
// Whether a classic virtual key is down, as this program has seen the keyboard.
bool ClassicKeyIsDown(uint16_t keyCode);
void NoteKeyEvent(const QKeyEvent& event);
// The application's wheel event of a Qt wheel event: whole notches of the vertical wheel (finer
// wheels add up across events until a notch has gathered), the global position and the classic
// modifiers. False while less than a notch has gathered.
bool WheelAppEventFromQt(const QWheelEvent& event, AppEvent& out);
// Adds a wheel movement (eighths of a degree) to what has gathered and takes the whole notches
// out (finer wheels add up across events); positive away from the user.
int GatherWheelNotches(int64_t& gathered, int eighthsOfADegree);

// The monitor list over the toolkit's screens, and document windows as widgets.
void InstallDesktopScreensAndWindows();
// Pen proximity (to the tablet layer) and pointer moves outside the document windows; true
// when the event was a proximity event.
bool NoteTabletAndPointerEvent(const QEvent* event);

// True when the running application object is this program's own.
bool checkNSAppIsVTApplication();
// Nothing to pool on this platform: a null pool, and releasing one does nothing.
void* InitializeAutoreleasePool();
void TerminateAutoreleasePool(void* pool);

// Window handles for the classic core: a weak reference to a top-level widget (the caller owns
// the handle, not the window); the calls do nothing once the window is gone.
void* NSWindowAttach(QWidget* window);
void NSWindowRelease(void* window);
void NSWindowShow(void* window);
void NSWindowHide(void* window);
// Brings the window to the front and captures its content as a new ARGB32 image (the caller
// destroys it); null without a window.
cairo_surface_t* NSWindowGetCGImageRef(void* window);
