#include "app/shell_doors.h"

#include <string>

#include "app/alerts.h"
#include "app/app_events.h"
#include "app/apple_events.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/document_windows.h"
#include "app/features.h"
#include "binding/framework/answers.h"
#include "app/key_commands.h"
#include "app/main_dispatcher.h"
#include "app/monitors.h"
#include "app/prefs.h"
#include "app/quorvel_bridge.h"
#include "core/queue.h"
#include "document/items.h"
#include "document/marquee.h"
#include "document/selection.h"
#include "formats/read_file.h"
#include "formats/save_flow.h"
#include "platform/file_types.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_resources.h"
#include "view/view_host.h"
#include "view/zoom_control.h"
#include "host/door_ledger.h"

using namespace Vimbo::Tessary;

namespace {

using Document::EditArea;

// ---- Closing documents: the save prompt, the save and the script's full playback ----

// The save prompt and the other questions of the document windows go through the framework's
// message box, which under a headless run answers from its scripted list. With alerts off, or
// before the framework is loaded, the text goes to the alert log and the answer is the default
// one, which never discards work.
short frameworkMessageBox(const std::wstring& text, int style) {
    if (NoAlerts() || !QuorvelBridge::sInstance) {
        LogAlertMessage(text);
        return Framework::kDefaultAnswer;
    }
    return Framework::Quorvel<Framework::IMessageBox>().show(text, style);
}

// Saves the document in place as the prompt's "Save" asks: under its own name and type, through
// Save As when it has no file yet; false when nothing was written, so the close stops.
bool saveInPlace(canvas* document) {
    if (!write_file(document, false, true, true)) return false;
    document->changed.value = false;
    return true;
}

void installClosing() {
    Document::ViewHost view = Document::GetViewHost();
    view.message_box = frameworkMessageBox;
    view.write_file = saveInPlace;
    view.full_playback = [] { return isFullPlayback(); };
    Document::SetViewHost(view);
}

// ---- Application events: the wheel, the Reselect question and change_file ----

canvas* asCanvas(void* document) { return static_cast<canvas*>(document); }

void installAppEvents() {
    AppEventDoor door;
    door.handleMouseWheel = [](EventPoint at, uint32_t modifiers, int32_t delta) {
        HandleMouseWheel(Point{at.v, at.h}, modifiers, delta);
    };
    door.currentDocument = []() -> void* { return canvas::main_buffer; };
    door.drawsSelectionAsMask = [](void* doc) { return asCanvas(doc)->selection_mask_flag != 0; };
    door.hasSelectionBackup = [](void* doc) { return asCanvas(doc)->selection_backup != nullptr; };
    door.backupCanReselect = [](void* doc) {
        const frisket_backup* backup = asCanvas(doc)->selection_backup;
        return backup && (!emptyqueue(const_cast<queue*>(&backup->paths)) || backup->mask_selection != 0);
    };
    door.hasSelectionPaths = [](void* doc) { return !emptyqueue(&asCanvas(doc)->friskets); };
    door.selectionFlag = [](void* doc) { return asCanvas(doc)->selection_display != 0; };
    door.firstOpenDocument = []() -> void* { return open_documents().empty() ? nullptr : open_documents().front(); };
    door.nextOpenDocument = [](void* doc) -> void* {
        const std::vector<canvas*>& all = open_documents();
        for (std::size_t i = 0; i + 1 < all.size(); ++i)
            if (all[i] == doc) return all[i + 1];
        return nullptr;
    };
    door.documentName = [](void* doc) { return asCanvas(doc)->name; };
    door.makeBufferActive = [](void* doc) { make_buffer_active(asCanvas(doc)); };
    SetAppEventDoor(door);
}

// ---- System requests ----

void installAppleEvents() {
    AppleEventHost host;
    host.bringToFront = [] {
        EditArea* area = EditArea::GetCurrent();
        if (area && area->getWindow()) area->getWindow()->BringWindowToFront();
        else if (GetShellHost().resetKeyWindow) GetShellHost().resetKeyWindow();
    };
    host.recalculateMonitors = [] { Monitors::instance()->recalculate(); };
    host.closeAllDocuments = [](bool confirm) { close_all_documents(confirm); };
    // No sketchbook and no power notifications on this system: the defaults (nothing to save, no
    // connection) are the true answers.
    SetAppleEventHost(host);
}

// ---- The main dispatcher, keys, preferences, the command line's script ----

void installDispatcher() {
    // The dispatcher's own table already reaches the key handlers, the script player, the menus
    // and the alerts; added here: the requests queued for this process, and whether a stroke is
    // being tracked (background mask work waits for it). The panels it would refresh do not
    // exist yet.
    DispatcherHost host = GetDispatcherHost();
    host.process_apple_event = [](EventRecord&) { DeliverQueuedAppleEvents(); };
    host.brush_tracking = [] { return Document::GetViewHost().brush_tracking(); };
    SetDispatcherHost(host);
}

void installKeys() {
    // The framework's shortcut bars answer for the user's key set (chosen when none is given);
    // shapes have no control points to move until the shape tools exist.
    SetKeyCommandHost(KeyCommandHost{});
}

void installPrefs() {
    PrefsHost host;
    host.setPhysicalMemoryUsage = [](int percent) {
        if (IRIP* rip = RIP_instance()) rip->GetTileManager()->SetPhysicalMemoryUsage(percent);
    };
    host.featureEnabled = [](const char* name) { return Feature::Enabled(name); };
    SetPrefsHost(host);
}

void installScriptRun() {
    ScriptRunHost host;
    host.play = PlayScriptFile;
    SetScriptRunHost(host);
}

// ---- Windows, zoom and the overlay ----

void installWindowList() {
    WindowListHost host;
    host.stopToolAction = [] {
        if (Tools::CTool* tool = Tools::CToolSelector::g_Tool.current()) tool->ResetAction();
    };
    host.hasEditArea = [](OpaqueWindowPtr* window) { return EditArea::GetFromWindowRef(window) != nullptr; };
    SetWindowListHost(host);
}

void installZoom() {
    // No navigator or control panel listens yet; the brush ghost follows the scale.
    Document::ZoomHost host = Document::GetZoomHost();
    host.invalidate_brush_ghost = [](EditArea*) { EditArea::invalidateBrushGhost(); };
    Document::SetZoomHost(host);
}

void installOverlay() {
    // The marching ants' phase; the shape outline colours keep their black until the shape tools
    // bring preferences of their own.
    Vimbo::Neutral::OverlayHost host;
    host.tick_org = [] { return static_cast<int>(tick_org); };
    Vimbo::Neutral::SetOverlayHost(host);
}

}  // namespace

void install_shell_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_shell_doors");
    installClosing();
    installAppEvents();
    installAppleEvents();
    installDispatcher();
    installKeys();
    installPrefs();
    installScriptRun();
    installWindowList();
    installZoom();
    installOverlay();
}
