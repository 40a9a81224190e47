#include "platform/platform_utilities.h"

#include <chrono>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "host/ticks.h"

extern char** environ;

namespace {

bool DefaultOpener(std::string const& url) { return LaunchURLWithProgram("xdg-open", url); }

// No reachability service stands behind the default: the machine counts as offline.
bool OfflineProbe(uint32_t*) { return false; }

TKVPlatformUtilities::URLOpener gOpener = &DefaultOpener;
TKVPlatformUtilities::ReachabilityProbe gProbe = &OfflineProbe;

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Unreserved, general and sub-delimiter characters of a URL.
bool isURLChar(unsigned char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':
        case ':': case '/': case '?': case '#': case '[': case ']': case '@':
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

bool openChecked(TKVStringUTF8 const& url) {
    const std::string text = static_cast<std::string>(url);
    if (!TKVPlatformUtilities::IsValidURL(text)) return false;
    return gOpener(text);
}

}  // namespace

int32_t TKVPlatformUtilities::TickCount() { return ::TickCount(); }

bool TKVPlatformUtilities::IsValidURL(std::string const& text) {
    // A scheme first: a letter, then letters, digits, "+", "-" or ".", then ":".
    size_t i = 0;
    if (text.empty() || !isAlpha(static_cast<unsigned char>(text[0]))) return false;
    while (i < text.size() && text[i] != ':') {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
        ++i;
    }
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(static_cast<unsigned char>(text[i + 1])) ||
                !isHex(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (!isURLChar(c)) return false;
    }
    return true;
}

bool TKVPlatformUtilities::OpenURLInBrowser(TKVStringUTF8 const& url) { return openChecked(url); }

bool TKVPlatformUtilities::OpenLocalURLInBrowser(TKVStringUTF8 const& url) { return openChecked(url); }

bool TKVPlatformUtilities::CanAccessInternet() {
    uint32_t flags = 0;  // all clear, so a failed read counts as unreachable
    if (!gProbe(&flags)) return false;
    return (flags & kReachable) != 0 && (flags & kConnectionRequired) == 0;
}

TKVPlatformUtilities::URLOpener TKVPlatformUtilities::SetURLOpener(URLOpener opener) {
    URLOpener previous = gOpener;
    gOpener = opener ? opener : &DefaultOpener;
    return previous;
}

TKVPlatformUtilities::ReachabilityProbe TKVPlatformUtilities::SetReachabilityProbe(ReachabilityProbe probe) {
    ReachabilityProbe previous = gProbe;
    gProbe = probe ? probe : &OfflineProbe;
    return previous;
}

bool LaunchURLWithProgram(char const* program, std::string const& url) {
    if (!program || !*program || url.find('\0') != std::string::npos) return false;
    // The URL travels as one argument vector entry: no shell ever reads it.
    std::string name = program;
    std::string argument = url;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    // An opener normally hands the URL to a running browser and exits at once; where it runs
    // the browser itself it does not exit until the browser closes. Wait a few seconds for its
    // answer (two seconds), then leave it running and reap it in the background so the caller never hangs.
    int status = 0;
    for (int waited = 0; waited < 200; ++waited) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread([pid] {
        int ignored = 0;
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
