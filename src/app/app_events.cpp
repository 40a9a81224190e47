#include "app/app_events.h"

namespace {

AppEventDoor gDoor;
AppEventProc gInstalled = nullptr;

bool ask(bool (*question)(void*), void* document) { return question && question(document); }

int32_t mouseEvent(const AppEvent& event) {
    if (event.kind != kEventMouseWheelMoved) return kEventNotHandled;
    if (event.modifiersStatus != 0) return event.modifiersStatus;
    const EventPoint location = event.locationStatus == 0 ? event.location : EventPoint{};
    if (event.deltaStatus != 0) return event.deltaStatus;
    if (gDoor.handleMouseWheel) gDoor.handleMouseWheel(location, event.modifiers, event.delta);
    return kEventHandled;
}

}  // namespace

void SetAppEventDoor(const AppEventDoor& door) { gDoor = door; }

bool IsAppEventListed(uint32_t eventClass, uint32_t kind) {
    for (const AppEventType& type : kAppEventList)
        if (type.eventClass == eventClass && type.kind == kind) return true;
    return false;
}

int32_t AppEventHandler(const AppEvent& event) {
    if (event.eventClass == kEventClassMenu)
        return event.menuStatus != 0 ? event.menuStatus : kEventNotHandled;
    if (event.eventClass == kEventClassMouse) return mouseEvent(event);
    // Application events: the bounds-changed reason is read and ignored; both are left to the
    // standard handlers.
    return kEventNotHandled;
}

void InstallApplicationEventHandlerOnAppTarget() { gInstalled = AppEventHandler; }
AppEventProc InstalledAppEventHandler() { return gInstalled; }

bool can_reselect() {
    void* document = gDoor.currentDocument ? gDoor.currentDocument() : nullptr;
    if (!document) return false;
    if (ask(gDoor.drawsSelectionAsMask, document)) return false;
    if (ask(gDoor.hasSelectionBackup, document)) return ask(gDoor.backupCanReselect, document);
    return ask(gDoor.hasSelectionPaths, document) || ask(gDoor.selectionFlag, document);
}
