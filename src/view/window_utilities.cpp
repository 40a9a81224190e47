#include "view/window_utilities.h"

#include "host/door_ledger.h"
#include <chrono>

namespace {

WindowSystemDoor gDoor;

// The characters of the US keyboard layout without modifiers, by classic virtual key code
// (0: the key gives no single character, such as the function and arrow keys).
constexpr unsigned char kUSLayout[128] = {
    'a', 's', 'd', 'f', 'h', 'g', 'z', 'x', 'c', 'v', 0, 'b', 'q', 'w', 'e', 'r',            // 0-15
    'y', 't', '1', '2', '3', '4', '6', '5', '=', '9', '7', '-', '8', '0', ']', 'o',          // 16-31
    'u', '[', 'i', 'p', '\r', 'l', 'j', '\'', 'k', ';', '\\', ',', '/', 'n', 'm', '.',       // 32-47
    '\t', ' ', '`', 0x08, 0, 0x1B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                            // 48-63
    0, '.', 0, '*', 0, '+', 0, 0x1B, 0, 0, 0, '/', 0x03, 0, '-', 0,                          // 64-79
    0, '=', '0', '1', '2', '3', '4', '5', '6', '7', 0, '8', '9', 0, 0, 0,                    // 80-95
};

uint64_t uptime() {
    if (gDoor.uptimeMilliseconds) return gDoor.uptimeMilliseconds();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr int64_t kCancelPollMs = 15;
constexpr double kDefaultDoubleClickSeconds = 0.5;
constexpr int kTicksPerSecond = 60;

bool gCancelKnown = false;
bool gCancelState = false;
uint64_t gCancelTime = 0;

}  // namespace

void SetWindowSystemDoor(const WindowSystemDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWindowSystemDoor");
    gDoor = door;
}

namespace Vimbo::Tessary::Utility {

bool CocoaKitchenSink::ConvertVirtualKey(const unsigned char& keyCode, unsigned char* out) {
    if (keyCode >= sizeof kUSLayout) return false;
    unsigned char c = kUSLayout[keyCode];
    if (c == 0) return false;
    *out = c;
    return true;
}

void CocoaKitchenSink::SetMouseCoalescingEnabled(bool on) {
    if (gDoor.setMouseCoalescing) gDoor.setMouseCoalescing(on);
}

bool CocoaKitchenSink::KeyIsDown(uint16_t keyCode) { return gDoor.keyIsDown && gDoor.keyIsDown(keyCode); }

int CocoaKitchenSink::GetDblTime() {
    double seconds = gDoor.doubleClickSeconds ? gDoor.doubleClickSeconds() : kDefaultDoubleClickSeconds;
    return static_cast<int>(seconds * kTicksPerSecond);
}

}  // namespace Vimbo::Tessary::Utility

namespace Vimbo::Tessary::Document {

void DocWindow::DiscardEventsUpToLeftMouseUp() {
    if (gDoor.discardUpToLeftMouseUp) gDoor.discardUpToLeftMouseUp();
}

void DocWindow::DispatchEvents() {
    while (gDoor.dispatchOnePending && gDoor.dispatchOnePending()) {
    }
    if (gDoor.dispatchNoEvent) gDoor.dispatchNoEvent();
}

void DocWindow::DispatchCurrentEvent() {
    bool dispatched = gDoor.dispatchOnePending && gDoor.dispatchOnePending();
    if (!dispatched && gDoor.dispatchNoEvent) gDoor.dispatchNoEvent();
}

bool DocWindow::CheckForCancelOperation() {
    if (!gDoor.keyIsDown) return false;
    return gDoor.keyIsDown(kVirtualKeyEscape) ||
           (gDoor.keyIsDown(kVirtualKeyCommand) && gDoor.keyIsDown(kVirtualKeyPeriod));
}

bool DocWindow::CheckForUserCancel() {
    uint64_t t = uptime();
    if (gCancelKnown) {
        int64_t d = static_cast<int64_t>(t - gCancelTime);
        if (d >= 0 && d < kCancelPollMs) return gCancelState;
    }
    gCancelKnown = true;
    gCancelState = CheckForCancelOperation();
    gCancelTime = t;
    return gCancelState;
}

void DocWindow::ResetUserCancel() { gCancelKnown = false; }

}  // namespace Vimbo::Tessary::Document
