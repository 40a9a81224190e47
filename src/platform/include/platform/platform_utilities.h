#pragma once
// Static platform services called by name: the tick count, opening a URL in the user's browser,
// the online test, and the two function-pointer conversions of the plug-in interface.
//
// Opening goes through an injectable opener; the default hands the URL to xdg-open as one
// argument (posix_spawn, no shell). The online test reads reachability flags from an injectable
// probe; without one the machine counts as offline.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/kv_string.h"

class TKVPlatformUtilities {
public:
    // Ticks of 1/60 s (host/ticks.h).
    static int32_t TickCount();

    // True only when the text is a URL (a scheme, then URL characters only: no spaces, no
    // controls, "%" only before two hexadecimal digits) and the opener reported success. The text
    // is used unchanged: callers escape spaces themselves.
    static bool OpenURLInBrowser(TKVStringUTF8 const& url);
    // The same, for the file URL of a help page installed with the application.
    static bool OpenLocalURLInBrowser(TKVStringUTF8 const& url);
    // Whether the system has a route to the makers' site that needs no connection set up first.
    // Sends nothing; false on any failure.
    static bool CanAccessInternet();

    // Opens a checked URL; true on success.
    using URLOpener = bool (*)(std::string const& url);
    // Installs an opener; nullptr restores the default. Returns the one it replaces.
    static URLOpener SetURLOpener(URLOpener opener);

    // Reachability flags of the system's route to the makers' site; false when they cannot be read.
    static constexpr uint32_t kReachable = 0x2;
    static constexpr uint32_t kConnectionRequired = 0x4;
    using ReachabilityProbe = bool (*)(uint32_t* flags);
    // Installs a probe; nullptr restores the default (offline). Returns the one it replaces.
    static ReachabilityProbe SetReachabilityProbe(ReachabilityProbe probe);

    // The URL check the two openers apply.
    static bool IsValidURL(std::string const& text);
};

// The default opener's mechanism: runs `program` with the URL as its only argument, looked up on
// PATH, without a shell, and waits for it; true when it exits with status 0.
bool LaunchURLWithProgram(char const* program, std::string const& url);

// Kept for the plug-in interface, where both code forms are one: each returns its argument.
template <typename F>
    requires std::is_pointer_v<F> || std::is_null_pointer_v<F>
F MachOFunctionPointerForCFMFunctionPointer(F pointer) {
    return pointer;
}
template <typename F>
    requires std::is_pointer_v<F> || std::is_null_pointer_v<F>
F CFMFunctionPointerForMachOFunctionPointer(F pointer) {
    return pointer;
}
