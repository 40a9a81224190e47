#include "app/shutdown.h"

#include "app/document_windows.h"
#include "app/features.h"
#include "app/prefs.h"
#include "app/quorvel_bridge.h"
#include "binding/data_source_registry.h"
#include "formats/read_file.h"
#include "brushes/spooler.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "raster/rip.h"
#include "scripting/recording.h"
#include "tools/tool_selector.h"
#include "wet/scan_rows.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Framework;

bool can_quit = false;
bool were_done = false;
bool applicationTerminateIssued = false;

namespace {

struct Row {
    int number;
    const char* name;
};

constexpr Row kQuitRows[] = {
#define TESSARY_ROW(n, name) {n, name},
    TESSARY_QUIT_STEPS(TESSARY_ROW)
};
constexpr Row kFinalizeRows[] = {TESSARY_FINALIZE_STEPS(TESSARY_ROW)
#undef TESSARY_ROW
};
constexpr int kQuitCount = sizeof kQuitRows / sizeof kQuitRows[0];
constexpr int kFinalizeCount = sizeof kFinalizeRows / sizeof kFinalizeRows[0];

void (*gFinalizeObserver)(const char*) = nullptr;

// Every document closes with its save prompt; a cancelled prompt or a save that could not finish
// leaves that document open and keeps the program running.
bool closeDocuments() { return close_all_documents(true); }

bool applicationUI() {
    if (!QuorvelBridge::sInstance) return true;
    IPaletteManager& palettes = QuorvelBridge::sInstance->GetPaletteManager();
    if (palettes.IsApplicationUIShown()) {
        palettes.ToggleApplicationUI();
        Quorvel<ISystemAccess>().Refresh();
    }
    return true;
}

// The raster engine goes with the painting core, once no open document holds tiles of it: a
// document still open keeps the engine it paints with.
bool paintingCore() {
    if (open_documents().empty()) RIP_terminate();
    return true;
}

// The neutral tool, so no tool is left holding a half-finished action when the painting core
// goes down.
constexpr short kQuitTool = 32;

bool selectTool() {
    Vimbo::Tessary::Tools::set_tool(kQuitTool);
    return true;
}

// An open recording is written out and a paused or running playback stopped.
bool scripts() {
    if (Feature::Enabled("Scripting")) terminate_scripts();
    return true;
}

bool quitData() {
    write_quit_data();
    return true;
}

bool menuManager() {
    if (QuorvelBridge::sInstance) Quorvel<IMenuManager>().Shutdown();
    return true;
}

bool randomBuffer() {
    RandomBuffer::Free();
    return true;
}

// The stroke spooler and the string tables; the workspaces, effects and custom palettes have no
// process-wide state of their own to release.
bool stringTables() {
    CSpooler::dispose();
    Utility::String::Table::finalize();
    return true;
}

bool framework() {
    QuorvelBridge::ShutdownQuorvel();
    return true;
}

bool dataSourceRegistry() {
    DataBinding::DataSourceRegistry::instance()->finalize();
    return true;
}

ShutdownStep builtInQuit(int number) {
    switch (number) {
    case 4: return closeDocuments;
    case 5: return applicationUI;
    case 10: return paintingCore;
    case 6: return selectTool;
    case 74: return quitData;
    case 9: return scripts;
    default: return nullptr;
    }
}

ShutdownStep builtInFinalize(int number) {
    switch (number) {
    case 5: return randomBuffer;
    case 7: return menuManager;
    case 8: return stringTables;
    case 11: return framework;
    case 16: return dataSourceRegistry;
    default: return nullptr;
    }
}

template <int Count>
ShutdownStep* table(ShutdownStep (*builtIn)(int), const Row (&rows)[Count]) {
    static ShutdownStep steps[Count] = {};
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < Count; ++i) steps[i] = builtIn(rows[i].number);
        filled = true;
    }
    return steps;
}

ShutdownStep* quitTable() { return table(builtInQuit, kQuitRows); }
ShutdownStep* finalizeTable() { return table(builtInFinalize, kFinalizeRows); }

template <int Count>
ShutdownStep install(ShutdownStep* steps, const Row (&rows)[Count], ShutdownStep (*builtIn)(int), int number,
                     ShutdownStep step) {
    for (int i = 0; i < Count; ++i) {
        if (rows[i].number != number) continue;
        ShutdownStep previous = steps[i];
        steps[i] = step ? step : builtIn(number);
        return previous;
    }
    return nullptr;
}

// Runs the quit steps whose numbers lie in [first, last]; false as soon as one refuses.
bool runQuit(int first, int last) {
    ShutdownStep* steps = quitTable();
    for (int i = 0; i < kQuitCount; ++i) {
        if (kQuitRows[i].number < first || kQuitRows[i].number > last) continue;
        if (steps[i] && !steps[i]()) return false;
    }
    return true;
}

}  // namespace

ShutdownStep SetQuitStep(int number, ShutdownStep step) {
    return install(quitTable(), kQuitRows, builtInQuit, number, step);
}
ShutdownStep SetFinalizeStep(int number, ShutdownStep step) {
    return install(finalizeTable(), kFinalizeRows, builtInFinalize, number, step);
}
void SetFinalizeObserver(void (*observer)(const char*)) { gFinalizeObserver = observer; }

bool serialize_quit() { return runQuit(71, 74); }

bool quit_check() {
    if (!runQuit(1, 1) || !can_quit) return false;
    if (were_done) return true;
    if (!runQuit(3, 6)) return false;
    if (!serialize_quit()) return false;
    if (!runQuit(8, 11)) return false;
    were_done = true;
    return runQuit(13, 14);
}

void write_quit_data() {
    uint8_t level = CurrentUndoMaxLevel();
    StorePrefsRecord(kUndoLevelType, kUndoLevelId, kUndoLevelName, &level, 1);
    write_prefs_records();
}

void finalize_application(bool started) {
    ShutdownStep* steps = finalizeTable();
    for (int i = 0; i < kFinalizeCount; ++i) {
        // The default shape exists only when the start-up finished.
        if (kFinalizeRows[i].number == 2 && !started) continue;
        if (gFinalizeObserver) gFinalizeObserver(kFinalizeRows[i].name);
        if (steps[i]) steps[i]();
    }
}
