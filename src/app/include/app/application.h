#pragma once
// The application object's and delegate's logic, free of any window system: the queue of files
// handed over during launch, the start-up and quit answers, the key conversion into classic
// records and the idle-table script step. The desktop layer drives it from its run loop.
#include <cstdint>
#include <string>
#include <vector>

struct EventRecord;

// A key event as the window system delivers it, in the form the conversion reads.
struct KeyEventInfo {
    std::u16string characters;
    std::u16string charactersIgnoringModifiers;
    uint16_t keyCode = 0;        // virtual key code of the classic keyboard
    uint32_t modifierFlags = 0;  // the window system's modifier flags (values below)
    bool isRepeat = false;
    bool isKeyDown = true;
};

enum : uint32_t {
    kFlagAlphaShift = 0x10000,
    kFlagShift = 0x20000,
    kFlagControl = 0x40000,
    kFlagOption = 0x80000,
    kFlagCommand = 0x100000,
};

// Services the desktop layer and later subsystems install; each default does the least.
struct ShellHost {
    // Ends the run loop on its next pass, after the quit has been agreed (default: nothing).
    void (*terminate)() = nullptr;
    // Opens a handed-over file (default: nothing; the path has already been checked).
    void (*autoOpenFile)(const std::wstring& path, bool flag, bool running) = nullptr;
    // The classic key handler (default: the key is dropped).
    void (*handleKeyDownEvent)(EventRecord& event, char16_t character) = nullptr;
    // One script playback step; true when it played one (default: no script runs).
    bool (*handleScriptStepEvent)() = nullptr;
    // The tablet layer's event processing (default: nothing).
    void (*processTabletEvents)() = nullptr;
    // The window system's side of the helpers below (default: nothing; not active).
    void (*showAll)() = nullptr;
    void (*hideOthers)() = nullptr;
    void (*hideSelf)() = nullptr;
    void (*resetKeyWindow)() = nullptr;
    bool (*isActive)() = nullptr;
    void (*showBackgroundWindow)(bool show) = nullptr;
    void (*hideBackgroundWindow)() = nullptr;
    // Opens a URL with the user's viewer (default: nothing opens).
    void (*openURL)(const std::string& url) = nullptr;
};
void SetShellHost(const ShellHost& host);
const ShellHost& GetShellHost();

// The classic modifier bits of the window system's modifier flags.
uint16_t CarbonModifiers(uint32_t modifierFlags);
bool VTAppConvertNSEventUnicodeStringToPString(const KeyEventInfo& event, unsigned short& character,
                                               unsigned short& keyCode);
bool VTAppConvertNSEventToEventRecord(const KeyEventInfo& event, EventRecord* record);

// The one delegate of the process.
class ApplicationDelegate {
public:
    static ApplicationDelegate& Instance();

    enum class TerminateReply { Now, Cancel };

    // A file handed over while the application launches: queued until start-up ends, then checked
    // (a missing file, a folder or an unreadable name gets an alert) and opened in arrival order.
    bool applicationOpenFile(const std::string& path);
    // Reads the recent-documents list once, before the menus are built.
    void applicationWillFinishLaunching();
    // Runs the start-up; on success opens the queued files in order, on failure asks to terminate.
    bool applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();

    bool isAppRunning() const { return appStarted; }
    void setAppStarted(bool started) { appStarted = started; }
    bool isFullScreen() const { return fullScreen; }
    void setFullScreen(bool on) { fullScreen = on; }
    const std::vector<std::string>& queuedFiles() const { return autoOpenFiles; }
    // Back to the state before launch (tests).
    void reset();

private:
    bool appStarted = false;
    bool fullScreen = false;
    std::vector<std::string> autoOpenFiles;
};

// The application object's key-down: converted and handed to the classic key handler.
void VTAppKeyDown(const KeyEventInfo& event);
// The idle-table handler of script playback: 0 when a step played, -1 to sleep.
int VTAppHandleIdleScript(uint32_t idleTime);
// Registers the script step with the idle table (delay 0) and wakes it once.
void VTAppRegisterIdle();
void VTAppUnregisterIdle();
// The Quit command: asks the run loop to terminate on its next pass.
void VTAppQuit();
void CocoaQuitApplication();
bool AppHandleSpecialKey(char key, bool, bool, bool, bool);

// Window-system helpers of the classic core; each passes to the shell door of the same name.
void VTAppShowAll();
void VTAppHideOthers();
void VTAppHideSelf();
void VTAppResetKeyWindow();
bool isAppActive();
void ShowBackgroundWindow(bool show);
void HideBackgroundWindow();
// Opens the program's help book (its front page in the resources) with the user's viewer; a
// missing book is reported.
void callHelpBook();
// The help book's front page as a file URL, empty when the resources hold none.
std::string HelpBookURL();

// The recent-documents list: newest first, each path once, at most kRecentDocumentLimit, kept
// in the user's data folder across runs. A list file that cannot be read gives an empty list.
inline constexpr std::size_t kRecentDocumentLimit = 10;
void VTAppMarkRecentDocument(const std::string& path);
const std::vector<std::string>& VTAppRecentDocuments();
// Forgets the list in memory, so the next use reads the file again (tests).
void VTAppForgetRecentDocuments();

// The user-defaults helpers: yes/no values kept across runs in the user's configuration folder.
// A key that is empty or holds a line end is kept for the run only.
void SetUserDefault(const char* key, bool value);
bool GetUserDefault(const char* key);
bool UserDefaultExists(const char* key);
void RemoveUserDefault(const char* key);
// Forgets the values in memory, so the next use reads the file again (tests).
void VTAppForgetUserDefaults();
