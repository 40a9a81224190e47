#pragma once
// Small window-system services the portable code calls by name: virtual key codes to characters
// on the US layout, mouse coalescing, the double-click interval, and the event-queue helpers long
// operations use to stay responsive and to notice the user's cancel keys.
#include <cstdint>

#include "view/doc_window.h"

// What these helpers need of the run loop and the keyboard; the desktop layer installs it.
struct WindowSystemDoor {
    void (*setMouseCoalescing)(bool on) = nullptr;
    // The double-click interval in seconds (default 0.5).
    double (*doubleClickSeconds)() = nullptr;
    // Whether a classic virtual key is down now, as this program saw the keyboard (default: no key).
    bool (*keyIsDown)(uint16_t keyCode) = nullptr;
    // Dispatches one pending event; false when the queue was empty.
    bool (*dispatchOnePending)() = nullptr;
    // Waits for events and drops them until a left mouse-up has been taken.
    void (*discardUpToLeftMouseUp)() = nullptr;
    // Tells the application object of an empty fetch (no event).
    void (*dispatchNoEvent)() = nullptr;
    // Milliseconds of a monotonic clock (default: the steady clock).
    uint64_t (*uptimeMilliseconds)() = nullptr;
};
void SetWindowSystemDoor(const WindowSystemDoor& door);

inline constexpr uint16_t kVirtualKeyEscape = 53;
inline constexpr uint16_t kVirtualKeyCommand = 55;
inline constexpr uint16_t kVirtualKeyPeriod = 47;
inline constexpr uint16_t kVirtualKeySpace = 49;

namespace Vimbo::Tessary::Utility {

class CocoaKitchenSink {
public:
    static bool ConvertVirtualKey(const unsigned char& keyCode, unsigned char* out);
    static void SetMouseCoalescingEnabled(bool on);
    static int GetDblTime();
    // The keyboard state map: whether a classic virtual key is down now.
    static bool KeyIsDown(uint16_t keyCode);
};

}  // namespace Vimbo::Tessary::Utility
