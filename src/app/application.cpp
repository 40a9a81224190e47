#include "app/application.h"

#include <unicode/ucnv.h>

#include <filesystem>
#include <map>

#include "app/alerts.h"
#include "app/app_defaults.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "host/door_ledger.h"
#include "host/event_record.h"
#include "platform/app_paths.h"
#include "platform/kv_file.h"
#include "platform/kv_string.h"
#include "platform/mac_roman.h"
#include "platform/string_table.h"
#include "view/idle_table.h"
#include "view/window_utilities.h"

using namespace Vimbo::Tessary;

namespace {

ShellHost gShell;

constexpr std::size_t kMaxKeyUnits = 256;

// Exactly one Mac Roman byte for the text; `fallback` when a character has no Mac Roman form.
bool toMacRoman(const std::u16string& text, unsigned char& out, bool& fallback) {
    namespace MR = Utility::MacRoman;
    std::string bytes;
    const std::u16string units = text.substr(0, kMaxKeyUnits);
    const MR::Encoded result = MR::Encode(units, bytes);
    fallback = result == MR::Encoded::Unmappable;
    if (fallback) {
        // What the converter's fallback would give is one character per unit; only the count matters.
        return units.size() == 1;
    }
    if (result != MR::Encoded::Ok || bytes.size() != 1) return false;
    out = static_cast<unsigned char>(bytes[0]);
    return true;
}

bool validUtf8(const std::string& s) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) return false;
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::u16string out(s.size() + 1, u'\0');
    ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), s.data(),
                  static_cast<int32_t>(s.size()), &status);
    ucnv_close(conv);
    return U_SUCCESS(status);
}

void refuseFile(const char* why, const std::string& path) {
    std::string shown = validUtf8(path) ? path : std::string("(a name that is not UTF-8)");
    std::string text = "The file \"" + shown + "\" cannot be opened: " + why + ".";
    error(text.c_str());
}

// A handed-over path must name an existing file with a readable name.
bool checkHandedOverPath(const std::string& path) {
    if (!validUtf8(path)) {
        refuseFile("its name cannot be read", path);
        return false;
    }
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        refuseFile("it does not exist", path);
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        refuseFile("it is a folder", path);
        return false;
    }
    return true;
}

constexpr const char* kRecentDocumentsFile = "recent_documents.txt";
constexpr std::uintmax_t kRecentDocumentsMaxBytes = 1 << 20;
constexpr const char* kHelpBookPage = "Help/index.html";

struct RecentList {
    bool loaded = false;
    std::vector<std::string> paths;
};
RecentList gRecent;

TKVStringUTF8 recentDocumentsPath() {
    TKVStringUTF8 folder = Utility::AppPaths::UserDataFolder();
    Utility::AppPaths::EnsureFolder(folder);
    return folder + TKVStringUTF8(kRecentDocumentsFile);
}

// One path a line; lines that are empty or not UTF-8 are skipped.
void loadRecentDocuments() {
    gRecent.loaded = true;
    gRecent.paths.clear();
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(recentDocumentsPath(), bytes, kRecentDocumentsMaxBytes)) return;
    std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size() && gRecent.paths.size() < kRecentDocumentLimit) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && validUtf8(line)) gRecent.paths.push_back(line);
        start = end + 1;
    }
}

void storeRecentDocuments() {
    std::string text;
    for (const std::string& path : gRecent.paths) text += path + "\n";
    WriteWholeFile(recentDocumentsPath(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The user defaults: one "1 key" or "0 key" line each in the user's configuration folder, read on
// first use and written whole after every change. Lines that do not read so are skipped.
constexpr const char* kUserDefaultsFile = "user_defaults.txt";
constexpr std::uintmax_t kUserDefaultsMaxBytes = 1 << 20;

struct UserDefaults {
    bool loaded = false;
    std::map<std::string, bool> values;
};
UserDefaults gUserDefaults;

TKVStringUTF8 userDefaultsPath() {
    TKVStringUTF8 folder = Utility::AppPaths::UserConfigFolder();
    Utility::AppPaths::EnsureFolder(folder);
    return folder + TKVStringUTF8(kUserDefaultsFile);
}

std::map<std::string, bool>& userDefaults() {
    if (gUserDefaults.loaded) return gUserDefaults.values;
    gUserDefaults.loaded = true;
    gUserDefaults.values.clear();
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(userDefaultsPath(), bytes, kUserDefaultsMaxBytes)) return gUserDefaults.values;
    std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') continue;
        gUserDefaults.values[line.substr(2)] = line[0] == '1';
    }
    return gUserDefaults.values;
}

void storeUserDefaults() {
    std::string text;
    for (const auto& [key, value] : gUserDefaults.values) text += (value ? "1 " : "0 ") + key + "\n";
    WriteWholeFile(userDefaultsPath(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// A key the file could not hold (empty, or with a line end) is kept for the run only.
bool storableKey(const std::string& key) { return !key.empty() && key.find('\n') == std::string::npos; }

struct IdleTarget {};
IdleTarget gIdleTarget;

}  // namespace

void SetShellHost(const ShellHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetShellHost");
    gShell = host;
}
const ShellHost& GetShellHost() { return gShell; }

bool VTAppConvertNSEventUnicodeStringToPString(const KeyEventInfo& event, unsigned short& character,
                                               unsigned short& keyCode) {
    const std::u16string& text = !event.characters.empty() ? event.characters : event.charactersIgnoringModifiers;
    if (text.empty()) return false;
    unsigned char byte = 0;
    bool fallback = false;
    if (!toMacRoman(text, byte, fallback)) return false;
    keyCode = event.keyCode;
    if (fallback) {
        unsigned char converted = 0;
        unsigned char code = static_cast<unsigned char>(event.keyCode);
        if (!Utility::CocoaKitchenSink::ConvertVirtualKey(code, &converted)) return false;
        character = converted;
        return true;
    }
    character = byte;
    return true;
}

uint16_t CarbonModifiers(uint32_t modifierFlags) {
    uint16_t m = 0;
    if (modifierFlags & kFlagAlphaShift) m |= kAlphaLockBit;
    if (modifierFlags & kFlagShift) m |= kShiftKeyBit;
    if (modifierFlags & kFlagControl) m |= kControlKeyBit;
    if (modifierFlags & kFlagOption) m |= kOptionKeyBit;
    if (modifierFlags & kFlagCommand) m |= kCmdKeyBit;
    return m;
}

bool VTAppConvertNSEventToEventRecord(const KeyEventInfo& event, EventRecord* record) {
    *record = EventRecord{};
    unsigned short character = 0, keyCode = 0;
    if (!VTAppConvertNSEventUnicodeStringToPString(event, character, keyCode)) return false;
    record->message = (character & 0xFFu) | (static_cast<uint32_t>(keyCode) << 8);
    record->modifiers = CarbonModifiers(event.modifierFlags);
    if (event.isRepeat)
        record->what = kAutoKeyEvent;
    else if (event.isKeyDown)
        record->what = kKeyDownEvent;
    return true;
}

ApplicationDelegate& ApplicationDelegate::Instance() {
    static ApplicationDelegate delegate;
    return delegate;
}

void ApplicationDelegate::reset() {
    appStarted = false;
    autoOpenFiles.clear();
}

bool ApplicationDelegate::applicationOpenFile(const std::string& path) {
    autoOpenFiles.push_back(path);
    return true;
}

void ApplicationDelegate::applicationWillFinishLaunching() { VTAppRecentDocuments(); }

bool ApplicationDelegate::applicationDidFinishLaunching() {
    if (!loadTessary()) {
        autoOpenFiles.clear();
        if (gShell.terminate) gShell.terminate();
        return false;
    }
    appStarted = true;
    std::vector<std::string> files;
    files.swap(autoOpenFiles);
    for (const std::string& path : files) {
        // Checked once the framework can show why a file is refused.
        if (!checkHandedOverPath(path)) continue;
        TKVStringUTF8 text;
        text.FromUTF8(path.c_str());
        if (gShell.autoOpenFile) gShell.autoOpenFile(static_cast<std::wstring>(text), false, isAppRunning());
    }
    return true;
}

ApplicationDelegate::TerminateReply ApplicationDelegate::applicationShouldTerminate() {
    can_quit = true;
    if (!isAppRunning()) return TerminateReply::Now;
    if (quit_check()) {
        applicationTerminateIssued = true;
        return TerminateReply::Now;
    }
    can_quit = false;
    return TerminateReply::Cancel;
}

void ApplicationDelegate::applicationWillTerminate() {
    finalize_application(isAppRunning());
    VTAppUnregisterIdle();
}

void VTAppKeyDown(const KeyEventInfo& event) {
    EventRecord record;
    if (!VTAppConvertNSEventToEventRecord(event, &record)) return;
    char16_t first = !event.characters.empty() ? event.characters[0] : u'\0';
    if (gShell.handleKeyDownEvent) gShell.handleKeyDownEvent(record, first);
}

int VTAppHandleIdleScript(uint32_t) {
    bool played = gShell.handleScriptStepEvent && gShell.handleScriptStepEvent();
    return played ? 0 : -1;
}

void VTAppRegisterIdle() {
    VTIdleTable& table = VTIdleTable::globalIdleTable();
    table.sendIdle(0);
    table.registerDelayedActivity(&gIdleTarget, "handleIdleScript", VTAppHandleIdleScript, 0);
}

void VTAppUnregisterIdle() { VTIdleTable::globalIdleTable().unregisterObject(&gIdleTarget); }

void VTAppQuit() {
    if (gShell.terminate) gShell.terminate();
}
void CocoaQuitApplication() { VTAppQuit(); }
bool AppHandleSpecialKey(char, bool, bool, bool, bool) { return false; }

void SetUserDefault(const char* key, bool value) {
    std::string name = key ? key : "";
    auto& values = userDefaults();
    auto it = values.find(name);
    if (it != values.end() && it->second == value) return;
    values[name] = value;
    if (storableKey(name)) storeUserDefaults();
}
bool GetUserDefault(const char* key) {
    const auto& values = userDefaults();
    auto it = values.find(key ? key : "");
    return it != values.end() && it->second;
}
bool UserDefaultExists(const char* key) { return userDefaults().count(key ? key : "") != 0; }
void RemoveUserDefault(const char* key) {
    std::string name = key ? key : "";
    if (userDefaults().erase(name) != 0 && storableKey(name)) storeUserDefaults();
}
void VTAppForgetUserDefaults() {
    gUserDefaults.loaded = false;
    gUserDefaults.values.clear();
}

void VTAppShowAll() {
    if (gShell.showAll) gShell.showAll();
}
void VTAppHideOthers() {
    if (gShell.hideOthers) gShell.hideOthers();
}
void VTAppHideSelf() {
    if (gShell.hideSelf) gShell.hideSelf();
}
void VTAppResetKeyWindow() {
    if (gShell.resetKeyWindow) gShell.resetKeyWindow();
}
bool isAppActive() { return gShell.isActive && gShell.isActive(); }
void ShowBackgroundWindow(bool show) {
    if (gShell.showBackgroundWindow) gShell.showBackgroundWindow(show);
}
void HideBackgroundWindow() {
    if (gShell.hideBackgroundWindow) gShell.hideBackgroundWindow();
}

std::string HelpBookURL() {
    // The help book is written per interface language.
    TKVStringUTF8 found;
    if (!getLocalizedResource(TKVStringUTF8(kHelpBookPage), found, false)) return {};
    const std::string page = found.GetUTF8();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(page, ec)) return {};
    return "file://" + std::filesystem::absolute(page, ec).lexically_normal().string();
}

void callHelpBook() {
    std::string url = HelpBookURL();
    if (url.empty()) {
        error("The help book cannot be found in the program's resources.");
        return;
    }
    if (gShell.openURL) gShell.openURL(url);
}

const std::vector<std::string>& VTAppRecentDocuments() {
    if (!gRecent.loaded) loadRecentDocuments();
    return gRecent.paths;
}

void VTAppMarkRecentDocument(const std::string& path) {
    if (path.empty() || !validUtf8(path) || path.find('\n') != std::string::npos) return;
    VTAppRecentDocuments();
    std::vector<std::string>& paths = gRecent.paths;
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kRecentDocumentLimit) paths.resize(kRecentDocumentLimit);
    storeRecentDocuments();
}

void VTAppForgetRecentDocuments() { gRecent = RecentList{}; }
