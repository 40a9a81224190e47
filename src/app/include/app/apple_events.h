#pragma once
// The program's own dispatcher of system requests: open and print documents, start without
// documents, run a script, a changed display, and the requests the program posts to itself.
// Requests come from the command line, from a second launch through the request channel and
// from the program itself; each handler answers a result code that the sender sees. Everything
// runs on the main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/apple_event.h"

constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// Result codes of the handlers.
enum AppleEventResult : int16_t {
    kAENoErr = 0,
    kAEParamErr = -50,
    kAECoercionFail = -1700,    // errAECoercionFail
    kAEDescNotFound = -1701,    // errAEDescNotFound
    kAEParamMissed = -1715,     // errAEParamMissed
    kAEEventNotHandled = -1717, // errAEEventNotHandled
};

// One request: its class and id, the direct parameter ('----') when present, and the missed-
// keyword attribute ('miss'), present when the sender required a parameter that was not read.
struct AppleEvent {
    uint32_t eventClass = 0;
    uint32_t eventID = 0;
    bool hasDirect = false;
    AEDesc direct;
    bool hasMissedKeyword = false;
};

// The handlers, in the order they are installed: class, id, handler.
#define TESSARY_APPLE_EVENT_HANDLERS(X)                  \
    X("aevt", "oapp", aevt_no_docs)                      \
    X("aevt", "odoc", aevt_open)                         \
    X("aevt", "pdoc", aevt_print)                        \
    X("aevt", "cnfg", aevt_display)                      \
    X("misc", "dosc", aevt_doScript)                     \
    X("DIZI", "welc", aevt_showWelcome)                  \
    X("DIZI", "hwel", aevt_hideWelcome)                  \
    X("DIZI", "cdoc", aevt_closeAllDocuments)            \
    X("DIZI", "qact", aevt_queuedAction)

#define TESSARY_DECLARE_APPLE_EVENT_HANDLER(cls, id, handler) int16_t handler(const AppleEvent& event);
TESSARY_APPLE_EVENT_HANDLERS(TESSARY_DECLARE_APPLE_EVENT_HANDLER)
#undef TESSARY_DECLARE_APPLE_EVENT_HANDLER

// The program's own process number: requests addressed to it are queued for its main thread.
struct ProcessSerialNumber {
    uint32_t highLongOfPSN = 0;
    uint32_t lowLongOfPSN = 0;
};
extern ProcessSerialNumber gOurSN;

// True once the first open-application, open-documents or print-documents request was handled.
extern bool first_apple_event;

// What the handlers need of later subsystems; each default does the least.
struct AppleEventHost {
    void (*bringToFront)() = nullptr;
    void (*recalculateMonitors)() = nullptr;
    void (*doQueuedWelcomeAction)() = nullptr;
    // Closes every window, asking about changed documents when `confirm` is set; stops at the
    // first window that refuses (default: nothing to close).
    void (*closeAllDocuments)(bool confirm) = nullptr;
    // Saves the open sketchbook and its page before the machine sleeps (default: nothing).
    void (*saveSketchbook)() = nullptr;
    // Registers for power notifications; the connection, or 0 (default: 0, no notifications).
    intptr_t (*registerPowerNotifications)() = nullptr;
    // Allows the power change announced by a notification (default: nothing).
    void (*allowPowerChange)(intptr_t port, intptr_t argument) = nullptr;
};
void SetAppleEventHost(const AppleEventHost& host);

// Installs the handlers and registers for power notifications; the power connection or 0.
intptr_t InstallAppleEventHandlers();
bool AppleEventHandlersInstalled();
// Runs the handler of the request; kAEEventNotHandled when none is installed for it.
int16_t DispatchAppleEvent(const AppleEvent& event);
// Builds and sends a request without waiting for a reply. One addressed to this process is
// queued and handled on a later pass of the main thread (DeliverQueuedAppleEvents).
void SendAppleEvent(uint32_t eventClass, uint32_t eventID, const ProcessSerialNumber& target, uint32_t paramType,
                    const void* data, size_t length);
// Handles the queued requests in order; how many were handled.
int DeliverQueuedAppleEvents();

// Power notifications: the message types and the callback.
enum : uint32_t { kIOMessageCanSystemSleep = 0xE0000270, kIOMessageSystemWillSleep = 0xE0000280 };
void sleep_callback(void* refcon, uint32_t service, uint32_t messageType, intptr_t argument);

// Makes the start-up install the handlers and routes the files handed over at launch through the
// dispatch of handed-over files.
void InstallSystemRequests();

// Back to the state before installation (tests).
void ResetAppleEvents();
