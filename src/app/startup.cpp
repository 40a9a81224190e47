#include "app/startup.h"

#include <memory>
#include <string>

#include "brushes/image_hose_state.h"

#include "app/alerts.h"
#include "app/app_events.h"
#include "app/brush_doors.h"
#include "app/brush_engine_host.h"
#include "app/colour_select_commands.h"
#include "app/info_palette.h"
#include "app/command_registry.h"
#include "app/crop_tool_doors.h"
#include "app/document_commands.h"
#include "app/document_doors.h"
#include "app/document_windows.h"
#include "app/edit_commands.h"
#include "app/edit_doors.h"
#include "app/features.h"
#include "app/file_doors.h"
#include "app/frisket_tool_commands.h"
#include "app/key_commands.h"
#include "app/session_commands.h"
#include "app/layer_commands.h"
#include "app/locale_doors.h"
#include "app/menu_doors.h"
#include "app/layer_mask_commands.h"
#include "app/shell_doors.h"
#include "app/ui_doors.h"
#include "app/startup_steps.h"
#include "app/thread_wait_policy.h"
#include "app/prefs.h"
#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "app/selection_channel_commands.h"
#include "app/view_commands.h"
#include "app/wet_file_doors.h"
#include "app/wet_media.h"
#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/names.h"
#include "brushes/brush_scripts.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "document/layer_mask_menu.h"
#include "engine/host_tables.h"
#include "edit/script_handlers.h"
#include "formats/native_host.h"
#include "host/door_ledger.h"
#include "morvane/mixing_tables.h"
#include "core/color_math.h"
#include "core/brush_state.h"
#include "platform/string_table.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "view/edit_area.h"

using namespace Vimbo::Tessary;
using namespace Vimbo::Tessary::Framework;

int16_t window_scroll_bar_width = 0, window_scroll_bar_height = 0, window_top_structure_height = 0;
int16_t window_left_structure_width = 0, window_right_structure_width = 0, window_bottom_structure_height = 0;
int16_t screen_top_gap = 0, screen_left_gap = 0, screen_right_gap = 0, window_structure_horz_edge = 0;
int16_t MenuIDPFloaters = -1;
bool g_InitialLoadInProgress = false;
bool g_ResolutionChangeInProgress = false;
bool after_init = false;
bool g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = false;
bool gShowWelcome = true;

namespace {

constexpr int16_t kScrollBar = 15;
constexpr int16_t kTopStructure = 22;

LaunchHost gLaunch;
void (*gObserver)(int) = nullptr;

bool brushEngineHostTables() {
    InitBrushEngine();
    return true;
}

// The engine proper (its point set, store contexts and neutral variant) and the stroke module,
// once per process: a later start-up (tests start the shell several times) keeps them.
bool brushEngine() {
    static bool started = false;
    if (!started) started = brush_init(*RIP_instance());
    return started;
}

// The brush the program starts with, until a brush library chooses the current variant: the
// round variant among the resources. Without it the engine's neutral variant stays.
bool startingBrush() {
    // The colour-mixing tables of the subtractive brushes, shared with the raster engine's density
    // combines (watercolour layers are combined through them).
    Morvane::InstallColorMixTables();
    if (!load_colormix_tables()) return false;
    RIP_instance()->SetAbsorbtionDensityTables(const_cast<short*>(pBSR->absorption_table),
                                               const_cast<unsigned char*>(pBSR->density_table));
    std::string path = static_cast<std::string>(Utility::String::GetResourceFolder());
    if (!path.empty() && path.back() != '/') path += '/';
    load_starting_variant(path + "StartingVariant.xml");
    return true;
}

bool stringTable() {
    Utility::String::Table::instance();
    return true;
}

bool dataSourceRegistry() {
    DataBinding::DataSourceRegistry::instance()->initialize();
    return true;
}

// The raster engine: its per-thread combine state (every layer composite reads it), random data
// and transfer tables, then the tile budget from the installed memory; documents take their
// tiles from it.
bool rasterEngine() { return RIP_instance()->init() && RIP_instance()->GetTileManager()->init_tiles(); }

bool workspacePreferences() {
    load_prefs();
    load_shape_prefs();
    return true;
}

bool loadMenus() {
    Quorvel<IItemFactory>().CreateMenuBar("MainTessaryMenuBar");
    init_windows_menu();
    init_templates_menu();
    build_templates_menu();
    MenuIDPFloaters = -1;
    if (Feature::Enabled("PluginsLoad")) {
        const MenuRecord& menu = QuorvelBridge::sInstance->GetMenuManager().FindMenu("MenuLayers|Dynamic_Plugins");
        if (menu.menuId != 0) MenuIDPFloaters = menu.menuId;
    }
    return true;
}

bool sketchbookFlag() {
    if (Feature::Enabled("Sketchbook")) g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = true;
    return true;
}

bool initialFrameworkLoad() {
    g_InitialLoadInProgress = true;
    Quorvel<IAnimation>().Suspend(true);
    Quorvel<IItemFactory>().Start();
    Quorvel<IAnimation>().Suspend(false);
    g_InitialLoadInProgress = false;
    return true;
}

// The paper colour of new documents, white until the user picks another; the New command and
// the new-document token read it by name. A source already registered under the name is kept.
bool dataSources() {
    static std::unique_ptr<DataBinding::DataSource<uint32_t>> paperColor;
    constexpr uint32_t kWhitePaper = 0xFFFFFF;
    const DataBinding::ByteString name("current-paper-color");
    if (!paperColor && !DataBinding::DataSourceRegistry::instance()->find(name, false))
        paperColor = std::make_unique<DataBinding::DataSource<uint32_t>>(name, kWhitePaper);
    // The restoration edge of the Cloner's property bar; only the framework reads it, by name.
    static std::unique_ptr<DataBinding::DataSource<int16_t>> clonerSoftEdge;
    const DataBinding::ByteString edgeName("PropertyBar-Restoration-Edge");
    if (!clonerSoftEdge && !DataBinding::DataSourceRegistry::instance()->find(edgeName, false))
        clonerSoftEdge = std::make_unique<DataBinding::DataSource<int16_t>>(edgeName, int16_t{0});
    // The scale at which library nozzles are installed, and its listener.
    install_nozzle_scale_source();
    return true;
}

bool applicationEventHandler() {
    InstallApplicationEventHandlerOnAppTarget();
    return install_layer_mask_menu_event();
}

bool welcomeAndAfterInit() {
    after_init = true;
    return true;
}

bool finishedFlag() {
    if (!Feature::Enabled("Sketchbook")) g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = true;
    return true;
}

bool applicationLoaded() {
    Quorvel<IItemFactory>().SendMessage(Messages::kApplication_FinishedLoading);
    return true;
}

bool launchCallback() {
    Quorvel<ISystemAccess>().SetLaunchCallback(DisplayWelcomeBook);
    return true;
}

struct StepRow {
    int number;
    const char* name;
    int onFailure;
};

constexpr StepRow kSteps[] = {
#define TESSARY_STEP_ROW(n, name, fail) {n, name, fail},
    TESSARY_STARTUP_STEPS(TESSARY_STEP_ROW)
#undef TESSARY_STEP_ROW
};
static_assert(sizeof kSteps / sizeof kSteps[0] == kStartupSteps);

StartupStep builtIn(int number) {
    switch (number) {
    case 2: return brushEngineHostTables;
    case 3: return stringTable;
    case 11: return dataSourceRegistry;
    case 14: return StartupSteps::rasterEngineCallbacks;
    case 17: return StartupSteps::pictureModule;
    case 18: return StartupSteps::selectionModule;
    case 19: return brushEngine;
    case 20: return StartupSteps::magicWand;
    case 21: return StartupSteps::swapFileName;
    case 22: return StartupSteps::processorPaths;
    case 16: return native_file_startup;
    case 23: return rasterEngine;
    case 25: return workspacePreferences;
    case 27: return loadMenus;
    case 28: return applicationEventHandler;
    case 36: return dataSources;
    case 37: return startingBrush;
    case 34: return sketchbookFlag;
    case 39: return initialFrameworkLoad;
    case 41: return welcomeAndAfterInit;
    case 45: return StartupSteps::spoolerAndTablet;
    case 47: return StartupSteps::memoryClipboardMenus;
    case 48: return finishedFlag;
    case 52: return applicationLoaded;
    case 54: return launchCallback;
    case 58: return StartupSteps::crashReportCheck;
    default: return nullptr;
    }
}

StartupStep* installed() {
    static StartupStep steps[kStartupSteps + 1] = {};
    static bool filled = false;
    if (!filled) {
        for (int n = 1; n <= kStartupSteps; ++n) steps[n] = builtIn(n);
        filled = true;
    }
    return steps;
}

void setWindowMetrics() {
    window_scroll_bar_width = window_scroll_bar_height = kScrollBar;
    window_top_structure_height = Feature::Enabled("NoMenuBar") ? 0 : kTopStructure;
    window_left_structure_width = window_right_structure_width = window_bottom_structure_height = 0;
    screen_top_gap = 1;
    screen_left_gap = screen_right_gap = window_structure_horz_edge = 0;
}

}  // namespace

StartupStep SetStartupStep(int number, StartupStep step) {
    if (number < 1 || number > kStartupSteps) return nullptr;
    StartupStep previous = installed()[number];
    installed()[number] = step ? step : builtIn(number);
    return previous;
}

const char* StartupStepName(int number) {
    return number >= 1 && number <= kStartupSteps ? kSteps[number - 1].name : "";
}

void SetStartupObserver(void (*observer)(int)) { gObserver = observer; }
void SetLaunchHost(const LaunchHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLaunchHost");
    gLaunch = host;
}
const LaunchHost& GetLaunchHost() { return gLaunch; }

bool main_init2() {
    for (const StepRow& row : kSteps) {
        if (gObserver) gObserver(row.number);
        StartupStep step = installed()[row.number];
        if (!step || step()) continue;
        if (row.onFailure == 0) continue;
        if (row.onFailure > 0) stop_alert(kStartupAlertList, static_cast<short>(row.onFailure), TKVStringUTF8(), 0);
        return false;
    }
    return true;
}

bool Vimbo::Tessary::loadTessary() {
    thread_wait_policy();  // links the early set-up of the worker threads' waits into the program
    InstallAlerts();
    install_locale_doors();
    InstallShellScriptHandlers();
    Document::InstallViewIntoDocument();
    install_brush_script_handlers();
    install_brush_doors();
    install_edit_script_handlers();
    install_document_commands();
    install_document_doors();
    install_layer_mask_commands();
    install_selection_channel_commands();
    install_layer_commands();
    install_edit_commands();
    install_edit_doors();
    install_colour_select_commands();
    install_interface_doors();
    install_frisket_tool_commands();
    install_view_commands();
    install_crop_tool();
    install_key_commands();
    install_document_windows();
    install_file_doors();
    install_shell_doors();
    InstallWetMedia();
    install_wet_file_doors();
    install_menu_doors();
    install_session_commands();
    InstallCommandRegistryHost();
    install_ui_doors();
    QuorvelBridge::LoadQuorvel();
    if (!QuorvelBridge::sInstance) return false;
    if (gLaunch.installFlippers) gLaunch.installFlippers();
    wk_suppress_progress = true;
    Quorvel<ICursor>().SetArrowCursor();
    if (gLaunch.measureMonitors) gLaunch.measureMonitors();
    // Every system this program runs on is recent enough; there is no version to refuse.
    setWindowMetrics();
    if (gLaunch.setupTransferTables && !gLaunch.setupTransferTables()) {
        error("Error creating global allocation tables.");
        return false;
    }
    if (gLaunch.installAppleEventHandlers) gLaunch.installAppleEventHandlers();
    if (!main_init2()) return false;
    wk_suppress_progress = false;
    return true;
}

void DisplayWelcomeBook() {
    if (prefs[kPrefsShowWelcome] && gShowWelcome && gLaunch.showWelcomeScreen) gLaunch.showWelcomeScreen();
}

bool IsLayoutChangeInProgress() { return g_ResolutionChangeInProgress || g_InitialLoadInProgress; }
void openFromQvxShellEvents() { g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = true; }
int UpdateMenuRef(void*) { return -9874; }
void ResolutionChanged(bool) {}
