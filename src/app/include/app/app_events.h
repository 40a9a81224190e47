#pragma once
// The application-wide event handler (menu, wheel and application events as the desktop layer
// hands them over) and the Reselect question of the menu update.
#include <cstdint>
#include <string>

#include "host/event_record.h"

struct session_channel;
struct token_header;

// Four-character codes of the event classes, parameters and kinds.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
inline constexpr uint32_t kEventClassMenu = FourCharCode("menu");
inline constexpr uint32_t kEventClassMouse = FourCharCode("mous");
inline constexpr uint32_t kEventClassApplication = FourCharCode("appl");
inline constexpr uint32_t kEventMenuOpening = 4;
inline constexpr uint32_t kEventMenuPopulate = 9;
inline constexpr uint32_t kEventMouseWheelMoved = 10;
inline constexpr uint32_t kEventAppActivated = 1;
inline constexpr uint32_t kEventAppAvailableWindowBoundsChanged = 110;
inline constexpr int32_t kEventNotHandled = -9874;
inline constexpr int32_t kEventParameterNotFound = -9870;
inline constexpr int32_t kEventHandled = 0;

// One event as the desktop layer hands it over: its class and kind, and for each parameter the
// status of reading it (0 read, else the error) with the value read.
struct AppEvent {
    uint32_t eventClass = 0;
    uint32_t kind = 0;
    int32_t menuStatus = kEventParameterNotFound;  // direct object: the menu
    int32_t modifiersStatus = kEventParameterNotFound;
    uint32_t modifiers = 0;
    int32_t locationStatus = kEventParameterNotFound;  // a missing location means (0, 0)
    EventPoint location;
    int32_t deltaStatus = kEventParameterNotFound;
    int32_t delta = 0;
    int32_t reasonStatus = kEventParameterNotFound;  // bounds changed: read and ignored
};

// The (class, kind) pairs the handler is installed for, in installation order.
struct AppEventType {
    uint32_t eventClass;
    uint32_t kind;
};
inline constexpr AppEventType kAppEventList[] = {
    {kEventClassMenu, kEventMenuOpening},
    {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassMenu, kEventMenuPopulate},
    {kEventClassApplication, kEventAppActivated},
    {kEventClassApplication, kEventAppAvailableWindowBoundsChanged},
};
bool IsAppEventListed(uint32_t eventClass, uint32_t kind);

using AppEventProc = int32_t (*)(const AppEvent& event);
int32_t AppEventHandler(const AppEvent& event);
// Keeps the handler in the process-wide slot the desktop layer dispatches through.
void InstallApplicationEventHandlerOnAppTarget();
AppEventProc InstalledAppEventHandler();

// What the handlers need of later modules; each default does the least.
struct AppEventDoor {
    // The classic wheel handler of the views. Default: nothing scrolls.
    void (*handleMouseWheel)(EventPoint location, uint32_t modifiers, int32_t delta) = nullptr;
    // The selection questions of the current document. Default: no current document.
    void* (*currentDocument)() = nullptr;
    bool (*drawsSelectionAsMask)(void* document) = nullptr;
    bool (*hasSelectionBackup)(void* document) = nullptr;
    bool (*backupCanReselect)(void* document) = nullptr;
    bool (*hasSelectionPaths)(void* document) = nullptr;
    bool (*selectionFlag)(void* document) = nullptr;
    // The queue of open documents, front first, with their names. Default: none is open.
    void* (*firstOpenDocument)() = nullptr;
    void* (*nextOpenDocument)(void* document) = nullptr;
    std::string (*documentName)(void* document) = nullptr;
    // Makes the document the current one. Default: nothing.
    void (*makeBufferActive)(void* document) = nullptr;
};
void SetAppEventDoor(const AppEventDoor& door);

bool can_reselect();

// Script token `change_file "name"`: playing it makes the first open document of that name the
// current one; the step is recorded again whether a document matched or not.
inline constexpr int16_t kTokenChangeFile = 59;
bool proc_change_file(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
// Puts the shell's script handlers into their places of the registration order.
void InstallShellScriptHandlers();
