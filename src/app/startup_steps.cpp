#include "app/startup_steps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/alerts.h"
#include "app/crash_reports.h"
#include "app/quorvel_bridge.h"
#include "app/shutdown.h"
#include "brushes/spooler.h"
#include "document/entry_frisket.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/magic_wand.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "edit/pasteboard.h"
#include "engine/vector_procs.h"
#include "host/file_ref.h"
#include "platform/file_types.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "platform/tablet.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary;
using Vimbo::Tessary::Utility::KV::TKVTablet;

bool has_emmx = true;
bool emmx = false;

namespace {

constexpr short kRipMessageList = 1;
constexpr int kRipMessageStyle = 1;
constexpr short kSwapNameList = 3, kSwapNameIndex = 16;
// The tablet's arguments, kept for the platform object (which fixes its own buffer size).
constexpr int kTabletArgument = 250, kTabletSamples = 10000;

}  // namespace

bool RIP_init() { return RIP_instance()->init(); }
void RIP_SetFreeMemoryRequestCallback(bool (*callback)()) { RIP_instance()->SetFreeMemoryRequestCallback(callback); }
void RIP_SetReportRipErrorCallback(void (*callback)(short)) { RIP_instance()->SetReportRipErrorCallback(callback); }
void RIP_SetGivenFSRefReturnUnicodeCharCallback(void (*callback)(FSRef&, char*)) {
    RIP_instance()->SetGivenFSRefReturnUnicodeCharCallback(callback);
}

void ReportError(short code) {
    const std::string key = "Str#|" + std::to_string(kRipMessageList) + "_" + std::to_string(code);
    if (::NoAlerts() || !QuorvelBridge::sInstance) {
        LogAlertMessage(Utility::String::Table::instance()->getString(key));
        return;
    }
    Framework::Quorvel<Framework::IMessageBox>().showMessage(key, kRipMessageStyle);
}

void GivenFSRefReturnUnicodeChar(FSRef& file, char* buffer) {
    if (!buffer) return;
    const std::string& path = file.path;
    std::size_t n = path.size();
    if (n > kRipPathBufferBytes - 1) {
        n = kRipPathBufferBytes - 1;
        // Back off over continuation bytes so that no character is cut in two.
        while (n > 0 && (static_cast<unsigned char>(path[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
}

void SelectTessaryProcessorOptions(bool vector) { SelectDisplayOptions(vector); }

void test_wacom() {
    wacom_available = false;
    // A later start-up in the same process (tests) replaces the object: one listens at a time.
    delete tablet;
    tablet = nullptr;
    try {
        tablet = TKVTablet::Create(kTabletArgument, kTabletSamples);
    } catch (const std::bad_alloc&) {
        tablet = nullptr;
    }
    if (!tablet) {
        std::fputs("Tessary: the tablet input could not be set up.\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
    wacom_available = tablet->EventsInstalled();
}

void close_wacom() {
    delete tablet;
    tablet = nullptr;
    wacom_available = false;
}

namespace StartupSteps {

bool rasterEngineCallbacks() {
    install_undo_memory_callback();
    RIP_SetReportRipErrorCallback(ReportError);
    RIP_SetGivenFSRefReturnUnicodeCharCallback(GivenFSRefReturnUnicodeChar);
    return true;
}

bool pictureModule() { return picture_init() != 0; }
bool selectionModule() { return frisket_init(); }

bool magicWand() {
    wand_init();
    return true;
}

// The swap file takes its name from the string tables; the volume preference is not kept yet,
// so the engine's own folder (the user's cache) serves, as for an empty preference.
bool swapFileName() {
    if (IndexStringExists(kSwapNameList, kSwapNameIndex)) {
        TKVStringUTF8 name;
        GetIndexString(name, kSwapNameList, kSwapNameIndex);
        const std::string text = static_cast<std::string>(name);
        HFSUniStr255 unicode{};
        ITileManager::GetUnicodeString(reinterpret_cast<const unsigned char*>(text.c_str()), unicode);
        if (unicode.length > 0) RIP_instance()->SetTempFileName(unicode);
    }
    RIP_instance()->SetSystemPreferences("");
    return true;
}

bool processorPaths() {
    emmx = has_emmx;
    SelectBrushEngineProcessorOptions(false, emmx);
    SelectTessaryProcessorOptions(emmx);
    return true;
}

// Without the tablet object no drag reaches the spooler and a stroke paints only its first dab.
bool spoolerAndTablet() {
    CSpooler::getInstance();
    test_wacom();
    CSpooler::getInstance()->init();
    // The quit check takes the object down again.
    SetQuitStep(11, [] {
        close_wacom();
        return true;
    });
    return true;
}

bool memoryClipboardMenus() {
    resume_mem_with_mainbuf();
    if (GetPasteboard()) update_private_scrap();
    Document::GetViewHost().menu_update();
    return true;
}

bool crashReportCheck() {
    const std::string folder = CrashReports::Folder();
    CrashReports::InstallHandler(folder);
    CrashReports::StartCheck(folder);
    return true;
}

}  // namespace StartupSteps
