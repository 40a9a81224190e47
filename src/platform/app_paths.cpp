#include "platform/app_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Vimbo::Tessary::Utility::AppPaths {
namespace {

constexpr char kProgramFolder[] = "Tessary";

std::string EnvPath(char const* name) {
    char const* v = std::getenv(name);
    if (!v || v[0] != '/') return std::string();
    return v;
}

std::string Home() {
    std::string home = EnvPath("HOME");
    if (!home.empty()) return home;
    if (passwd const* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "/tmp";
}

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string XdgBase(char const* variable, char const* fallbackUnderHome) {
    std::string base = EnvPath(variable);
    if (base.empty()) base = Home() + "/" + fallbackUnderHome;
    return WithSlash(base);
}

}  // namespace

TKVStringUTF8 UserDataFolder() { return TKVStringUTF8(XdgBase("XDG_DATA_HOME", ".local/share") + kProgramFolder + "/"); }
TKVStringUTF8 UserConfigFolder() { return TKVStringUTF8(XdgBase("XDG_CONFIG_HOME", ".config") + kProgramFolder + "/"); }

TKVStringUTF8 MachineConfigFolder() {
    std::string dirs = EnvPath("XDG_CONFIG_DIRS");
    std::string first = dirs.substr(0, dirs.find(':'));
    if (first.empty() || first[0] != '/') first = "/etc/xdg";
    return TKVStringUTF8(WithSlash(first) + kProgramFolder + "/");
}

TKVStringUTF8 CacheFolder() {
    std::string base = EnvPath("XDG_CACHE_HOME");
    if (base.empty()) {
        std::string home = EnvPath("HOME");
        // The temporary folder is shared by every user: each gets a folder of their own.
        if (home.empty())
            return TKVStringUTF8(static_cast<std::string>(TemporaryFolder()) + kProgramFolder + "-" +
                                 std::to_string(::getuid()) + "/");
        base = home + "/.cache";
    }
    return TKVStringUTF8(WithSlash(base) + kProgramFolder + "/");
}

TKVStringUTF8 TemporaryFolder() {
    std::string t = EnvPath("TMPDIR");
    return TKVStringUTF8(WithSlash(t.empty() ? std::string("/tmp") : t));
}

TKVStringUTF8 HomeTrashFolder() { return TKVStringUTF8(XdgBase("XDG_DATA_HOME", ".local/share") + "Trash/"); }

bool EnsureFolder(TKVStringUTF8 const& folder) {
    std::string path = static_cast<std::string>(folder);
    if (path.empty()) return false;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace Vimbo::Tessary::Utility::AppPaths
