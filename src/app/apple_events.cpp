#include "app/apple_events.h"

#include <deque>
#include <map>
#include <utility>

#include "app/application.h"
#include "app/features.h"
#include "app/handed_over_files.h"
#include "app/prefs.h"
#include "app/startup.h"
#include "edit/document_scripts.h"
#include "edit/fill_region.h"
#include "edit/mask_tokens.h"
#include "edit/paint_bucket_options.h"
#include "host/door_ledger.h"
#include "host/file_ref.h"
#include "view/idle_table.h"

ProcessSerialNumber gOurSN{0, 2};
bool first_apple_event = false;

namespace {

using Handler = int16_t (*)(const AppleEvent&);

AppleEventHost gHost;
std::map<std::pair<uint32_t, uint32_t>, Handler> gHandlers;
std::deque<AppleEvent> gQueued;
intptr_t gRootPort = 0;

struct QueueTarget {};
QueueTarget gQueueTarget;

constexpr uint32_t kTypeList = FourCC("list"), kTypeFileRef = FourCC("fsrf"), kTypeText = FourCC("TEXT"),
                   kTypeBool = FourCC("bool"), kTypeNull = FourCC("null");

void bringToFront() {
    if (gHost.bringToFront) gHost.bringToFront();
}

// Only when the missed-keyword attribute is absent did the handler get every required parameter.
int16_t missedParameterCheck(const AppleEvent& event) { return event.hasMissedKeyword ? kAEParamMissed : kAENoErr; }

int16_t finishLaunchRelated(int16_t result) {
    first_apple_event = true;
    return result;
}

// One list item as a file: a file reference of at most 80 bytes (the path of our references may
// be longer: the limit holds for the reference, which here is the path's place in the request).
bool itemAsFile(const AEDesc& item, FSRef& file) {
    if (item.descriptorType != kTypeFileRef || item.data.empty()) return false;
    file.path.assign(item.data.begin(), item.data.end());
    return file.path.find('\0') == std::string::npos;
}

// Open documents and print documents, identical but for the print flag.
int16_t openOrPrint(const AppleEvent& event, bool print) {
    bringToFront();
    if (!event.hasDirect) return finishLaunchRelated(kAEDescNotFound);
    if (event.direct.descriptorType != kTypeList && event.direct.descriptorType != kTypeFileRef) return finishLaunchRelated(kAECoercionFail);
    if (int16_t err = missedParameterCheck(event)) return finishLaunchRelated(err);
    // A single file reference coerces to a list of one.
    const std::vector<AEDesc> single{event.direct};
    const std::vector<AEDesc>& items = event.direct.descriptorType == kTypeList ? event.direct.items : single;
    bool firstPrint = true;  // shared by every file of this request
    for (const AEDesc& item : items) {
        FSRef file;
        if (!itemAsFile(item, file)) return finishLaunchRelated(kAECoercionFail);
        auto_open_file(&file, print, !first_apple_event, &firstPrint);
    }
    return finishLaunchRelated(kAENoErr);
}

// Requests the program sends itself are handled on the next idle pass.
void registerDelivery() {
    VTIdleTable::globalIdleTable().registerDelayedActivity(
        &gQueueTarget, "deliverAppleEvents", [](uint32_t) { return DeliverQueuedAppleEvents() > 0 ? 0 : -1; }, 0);
}

}  // namespace

void SetAppleEventHost(const AppleEventHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetAppleEventHost");
    gHost = host;
}

int16_t aevt_no_docs(const AppleEvent& event) {
    const int16_t result = missedParameterCheck(event);
    bringToFront();
    return finishLaunchRelated(result);
}

int16_t aevt_open(const AppleEvent& event) { return openOrPrint(event, false); }

int16_t aevt_print(const AppleEvent& event) { return openOrPrint(event, true); }

int16_t aevt_display(const AppleEvent&) {
    if (!Vimbo::Tessary::Feature::Enabled("Duvoride-VO") && gHost.recalculateMonitors) gHost.recalculateMonitors();
    return kAENoErr;
}

// The script text is read and put aside: running a script is the script palette's road.
int16_t aevt_doScript(const AppleEvent& event) {
    if (!event.hasDirect) return kAEDescNotFound;
    if (event.direct.descriptorType != kTypeText) return kAECoercionFail;
    std::string discarded(event.direct.data.begin(), event.direct.data.end());
    (void)discarded;
    return kAENoErr;
}

int16_t aevt_showWelcome(const AppleEvent&) { return kAENoErr; }

int16_t aevt_hideWelcome(const AppleEvent&) { return kAENoErr; }

int16_t aevt_closeAllDocuments(const AppleEvent& event) {
    bool closeWithoutAsking = false;
    if (event.hasDirect) {
        if (event.direct.descriptorType != kTypeBool || event.direct.data.size() != 1) return kAECoercionFail;
        closeWithoutAsking = event.direct.data[0] != 0;
    }
    if (gHost.closeAllDocuments) gHost.closeAllDocuments(!closeWithoutAsking);
    return kAENoErr;
}

int16_t aevt_queuedAction(const AppleEvent&) {
    if (gHost.doQueuedWelcomeAction) gHost.doQueuedWelcomeAction();
    return kAENoErr;
}

intptr_t InstallAppleEventHandlers() {
#define TESSARY_INSTALL_APPLE_EVENT_HANDLER(cls, id, handler) gHandlers[{FourCC(cls), FourCC(id)}] = handler;
    TESSARY_APPLE_EVENT_HANDLERS(TESSARY_INSTALL_APPLE_EVENT_HANDLER)
#undef TESSARY_INSTALL_APPLE_EVENT_HANDLER
    registerDelivery();
    gRootPort = gHost.registerPowerNotifications ? gHost.registerPowerNotifications() : 0;
    return gRootPort;
}

bool AppleEventHandlersInstalled() { return !gHandlers.empty(); }

int16_t DispatchAppleEvent(const AppleEvent& event) {
    auto it = gHandlers.find({event.eventClass, event.eventID});
    if (it == gHandlers.end()) return kAEEventNotHandled;
    return it->second(event);
}

void SendAppleEvent(uint32_t eventClass, uint32_t eventID, const ProcessSerialNumber& target, uint32_t paramType,
                    const void* data, size_t length) {
    // Only this process can be addressed: there is no other program to send to.
    if (target.highLongOfPSN != gOurSN.highLongOfPSN || target.lowLongOfPSN != gOurSN.lowLongOfPSN) return;
    AppleEvent event;
    event.eventClass = eventClass;
    event.eventID = eventID;
    if (paramType != kTypeNull) {
        event.hasDirect = true;
        event.direct.descriptorType = paramType;
        if (data && length) event.direct.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    }
    gQueued.push_back(std::move(event));
    VTIdleTable::globalIdleTable().sendIdle(0);
}

int DeliverQueuedAppleEvents() {
    int handled = 0;
    while (!gQueued.empty()) {
        AppleEvent event = std::move(gQueued.front());
        gQueued.pop_front();
        DispatchAppleEvent(event);
        ++handled;
    }
    return handled;
}

void sleep_callback(void*, uint32_t, uint32_t messageType, intptr_t argument) {
    if (messageType == kIOMessageCanSystemSleep) {
        if (gHost.allowPowerChange) gHost.allowPowerChange(gRootPort, argument);
    } else if (messageType == kIOMessageSystemWillSleep) {
        if (Vimbo::Tessary::Feature::Enabled("Sketchbook") && gHost.saveSketchbook) gHost.saveSketchbook();
        if (gHost.allowPowerChange) gHost.allowPowerChange(gRootPort, argument);
    }
}

void InstallSystemRequests() {
    // The edit module's script tokens join the registry before the first script is read.
    InstallPaintBucketScriptHandlers();
    FillHost fill = GetFillHost();
    fill.preserve_transparency = get_prefs_preserve_transparency;
    SetFillHost(fill);
    InstallMaskScriptHandlers();
    InstallDocumentScriptHandlers();
    LaunchHost launch = GetLaunchHost();
    launch.installAppleEventHandlers = [] { InstallAppleEventHandlers(); };
    SetLaunchHost(launch);
    ShellHost shell = GetShellHost();
    shell.autoOpenFile = [](const std::wstring& path, bool, bool) {
        bool firstPrint = false;  // the delegate's files are never printed
        auto_open_file(path.c_str(), false, true, &firstPrint);
    };
    SetShellHost(shell);
}

void ResetAppleEvents() {
    VTIdleTable::globalIdleTable().unregisterObject(&gQueueTarget);
    gHandlers.clear();
    gQueued.clear();
    gRootPort = 0;
    first_apple_event = false;
    gHost = AppleEventHost{};
}
