#include "app/app_events.h"

#include <algorithm>
#include <cstring>

#include "host/door_ledger.h"
#include "scripting/header_tokens.h"
#include "scripting/recording.h"
#include "scripting/registry.h"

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

constexpr short kChangeFileListKey = 93;
constexpr short kChangeFileExtraFlags = TOKEN_CHANGES_DOCUMENT;
constexpr std::size_t kPascalLimit = 255;

void activateFirstNamed(const std::string& name) {
    if (!gDoor.firstOpenDocument || !gDoor.nextOpenDocument || !gDoor.documentName) return;
    for (void* doc = gDoor.firstOpenDocument(); doc; doc = gDoor.nextOpenDocument(doc)) {
        if (gDoor.documentName(doc) != name) continue;
        if (gDoor.makeBufferActive) gDoor.makeBufferActive(doc);
        return;
    }
}

void recordChangeFile(const std::string& name) {
    unsigned char text[kPascalLimit + 1];
    const std::size_t n = std::min(name.size(), kPascalLimit);
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, name.data(), n);
    rec_pascal_string(kTokenChangeFile, text);
}

}  // namespace

void SetAppEventDoor(const AppEventDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetAppEventDoor");
    gDoor = door;
}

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

bool proc_change_file(short mode, session_channel* channel, token_header* header, char** text, bool) {
    std::string name;
    if (!pascal_string_token(mode, channel, header, text, kTokenChangeFile, "change_file", TOKEN_STATE,
                             kChangeFileListKey, proc_change_file, &name))
        return false;
    if (mode == kScriptRegister) register_token_flags(kTokenChangeFile, kChangeFileExtraFlags);
    if (mode != kScriptPlay) return true;
    activateFirstNamed(name);
    recordChangeFile(name);
    return true;
}

void InstallShellScriptHandlers() { install_script_handler(ScriptHandlerSlot::proc_change_file, proc_change_file); }
