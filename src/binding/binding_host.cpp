#include "binding/binding_host.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"

namespace Vimbo::Tessary::DataBinding {

WideString IBindingHost::getFrameworkPath(const WideString&) { return WideString(); }

WideString IBindingHost::getLocalizedPath(const WideString& path) { return path; }

WideString IBindingHost::getDefaultFileName(int contentType) {
    return contentType == 22 ? WideString(L"UserPrefs.xml") : WideString();
}

int16_t IBindingHost::openUserPrefs(const WideString&, int) {
    return -43;  // file not found: the store falls back to the user folder
}

WideString IBindingHost::getUserPrefsPath(const WideString& fileName) { return getUserFolderPath() + fileName; }

WideString IBindingHost::getUserFolderPath() {
    // Preferences live in the per-user configuration folder on Linux.
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return utf8_to_w(base + "/Tessary/");
}

bool IBindingHost::validateUserPrefs() {
    const std::string folder = w_to_utf8(getUserFolderPath());
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

WideString IBindingHost::getString(const WideString& category, const WideString& key) {
    return Utility::String::Table::instance()->getString(category, key);
}

float IBindingHost::getDPI(int) { return 72.0f; }

float IBindingHost::getBaseUnit() { return 1.0f; }

wchar_t IBindingHost::userDecimalSeparator() {
    // The user's number settings come from the environment; the process itself keeps
    // the classic locale, so ask for a locale object of our own.
    wchar_t separator = L'.';
    if (locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, user);
        if (radix && *radix) {
            const WideString wide = utf8_to_w(radix);
            if (!wide.empty()) separator = wide[0];
        }
        freelocale(user);
    }
    return separator;
}

void IBindingHost::reportProblem(const ByteString& message) { std::fprintf(stderr, "Tessary: %s\n", message.c_str()); }

namespace {
IBindingHost* gHost = nullptr;

// Function-local, so sources constructed during static initialisation can use it, and
// never destroyed, so sources destroyed during static destruction can too.
IBindingHost& defaultHost() {
    static IBindingHost* host = new IBindingHost();
    return *host;
}
}  // namespace

IBindingHost& BindingHost() { return gHost ? *gHost : defaultHost(); }

void SetBindingHost(IBindingHost* host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetBindingHost");
    gHost = host;
}

}  // namespace Vimbo::Tessary::DataBinding
