#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_registry.h"
#include "app/features.h"
#include "app/quorvel_bridge.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "binding/binding_host.h"
#include "brushes/brush_controls_door.h"
#include "brushes/clone_points.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "brushes/stroke_playback.h"
#include "document/items.h"
#include "engine/digital_wet.h"
#include "brushes/parameter_controls.h"
#include "engine/brush_records.h"
#include "engine/host_tables.h"
#include "formats/read_file.h"
#include "raster/rip.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/simple_params.h"
#include "scripting/scripting_host.h"
#include "tools/brush_tool.h"
#include "tools/tool_selector.h"
#include "binding/data_source_registry.h"
#include "binding/event.h"
#include "document/layer_mask_menu.h"
#include "fake_framework.h"
#include "host/ticks.h"
#include "platform/file_types.h"
#include "view/idle_table.h"
#include "view/view_host.h"
#include "wet/water_color_layer.h"

using testing_framework::FakeRoot;
using namespace Vimbo::Tessary;

namespace {

std::vector<std::wstring> gOpened;
void recordOpen(const std::wstring& path, bool, bool running) {
    EXPECT_TRUE(running);
    gOpened.push_back(path);
}
bool gTerminated = false;
void recordTerminate() { gTerminated = true; }
bool fails() { return false; }

class Startup : public ::testing::Test {
protected:
    FakeRoot root;
    void SetUp() override {
        FeatureSet names;
        staticFeaturesInitialize(names);
        setFeaturesEnabled(names);
        QuorvelBridge::UseRoot(&root);
        QuorvelBridge::sInstance = &root;
        ShellHost shell;
        shell.autoOpenFile = recordOpen;
        shell.terminate = recordTerminate;
        SetShellHost(shell);
        gOpened.clear();
        gTerminated = false;
        ApplicationDelegate::Instance().reset();
        can_quit = were_done = false;
        SetNoAlerts(false);
    }
    void TearDown() override {
        for (int n = 1; n <= kStartupSteps; ++n) SetStartupStep(n, nullptr);
        QuorvelBridge::UseRoot(nullptr);
        QuorvelBridge::sInstance = nullptr;
        SetShellHost(ShellHost{});
        ApplicationDelegate::Instance().reset();
        remove_layer_mask_menu_event();
    }
    bool called(const std::string& call) const {
        for (const auto& c : root.rec.calls)
            if (c == call) return true;
        return false;
    }
};

std::string existingFile(const char* name) {
    std::string path = std::string(std::getenv("XDG_CACHE_HOME")) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fclose(f);
    return path;
}

int32_t gNow = 5000;
int32_t fakeTicks() { return gNow; }

// The delay the idle table keeps for the wet-paint entry, or -1 when it sleeps (absent: -2).
int wetPaintDelay(const std::string& state) {
    const std::string key = "->wet-paint atDelay: ";
    const std::size_t at = state.find(key);
    if (at == std::string::npos) return -2;
    const std::size_t inactive = state.find("Inactive delayed events:");
    if (inactive != std::string::npos && at > inactive) return -1;
    return std::stoi(state.substr(at + key.size()));
}

}  // namespace

TEST_F(Startup, RunsEveryStepAndBroadcastsTheLoad) {
    std::vector<int> order;
    static std::vector<int>* seen = &order;
    SetStartupObserver([](int n) { seen->push_back(n); });
    EXPECT_TRUE(loadTessary());
    SetStartupObserver(nullptr);
    ASSERT_EQ(order.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(order[i], i + 1);
    EXPECT_TRUE(called("CreateMenuBar MainTessaryMenuBar"));
    EXPECT_TRUE(called("SendMessage application-loaded"));
    EXPECT_TRUE(called("FindMenu MenuLayers|Dynamic_Plugins"));
    EXPECT_EQ(MenuIDPFloaters, -1);
    EXPECT_EQ(window_top_structure_height, 22);
    EXPECT_EQ(window_scroll_bar_width, 15);
    EXPECT_TRUE(after_init);
    EXPECT_TRUE(g_bHasTessaryEvenFinishedStartingUp_Tsry00036266);
    EXPECT_FALSE(IsLayoutChangeInProgress());
    EXPECT_NE(root.launch, nullptr);
    // The brush engine took its tables with the brush module's variables and entries in them,
    // and the brush handlers are in place for the scripts.
    EXPECT_EQ(glbTessary.bdef, &bdef);
    EXPECT_EQ(glbTessary.main_drawing_picture, &main_drawing_picture);
    EXPECT_TRUE(glbFunc.set_drawing_buffer == &set_drawing_buffer);
    EXPECT_TRUE(glbFunc.output_point_update == &output_point_update);
    EXPECT_TRUE(installed_script_handler(ScriptHandlerSlot::proc_conc_slider) == &proc_conc_slider);
    // The engine reads the clone points and the document's clone source themselves.
    EXPECT_EQ(glbTessary.clone_cnt, &clone_cnt);
    EXPECT_EQ(glbTessary.clone_source, &clone_source);
    EXPECT_TRUE(installed_script_handler(ScriptHandlerSlot::proc_clone_type) == &proc_clone_type);
    EXPECT_NE(Vimbo::Tessary::Tools::GetBrushToolHost().clone_marker_down, nullptr);
    EXPECT_NE(Vimbo::Tessary::DataBinding::DataSourceRegistry::instance()->find(
                  Vimbo::Tessary::DataBinding::ByteString("PropertyBar-Restoration-Edge"), false),
              nullptr);
    // Clone is offered for a document, but not for a clone-reference document.
    UIITEM_DATA* clone_row = nullptr;
    for (UIITEM_DATA& row : g_itemData)
        if (std::string(row.key) == "MenuFile|Clone") clone_row = &row;
    ASSERT_NE(clone_row, nullptr);
    canvas painted, owner;
    canvas::main_buffer = &painted;
    CMDUpdateParams update;
    EXPECT_TRUE(clone_row->update(update));
    painted.reference_owner = &owner;
    EXPECT_FALSE(clone_row->update(update));
    painted.reference_owner = nullptr;
    canvas::main_buffer = nullptr;
    // The Layers panel's layer-mask menu event has its handler.
    namespace DB = Vimbo::Tessary::DataBinding;
    EXPECT_NE(gNewLayerOperationDispatcher, nullptr);
    EXPECT_EQ(DB::EventResponderRegistry::instance()->find(DB::ByteString("onLayerMaskMenu")),
              gNewLayerOperationDispatcher);
}

TEST_F(Startup, FailingStepsEndWithTheirAlertOrSilently) {
    struct Case {
        int step;
        const char* alert;  // empty: silent
    } cases[] = {{4, "show 1 The content libraries could not be set up."},
                 {9, "show 1 The text engine could not be started."},
                 {44, "show 1 There is not enough memory for the shape buffers."}, {12, ""}, {49, ""},
                 {20, nullptr}};
    for (const Case& c : cases) {
        root.rec.calls.clear();
        SetStartupStep(c.step, fails);
        bool ok = main_init2();
        SetStartupStep(c.step, nullptr);
        if (!c.alert) {
            EXPECT_TRUE(ok) << "step " << c.step << " has no failure";
            continue;
        }
        EXPECT_FALSE(ok) << c.step;
        bool alerted = false;
        for (const auto& call : root.rec.calls) alerted |= call.rfind("show ", 0) == 0;
        if (*c.alert)
            EXPECT_TRUE(called(c.alert)) << c.step;
        else
            EXPECT_FALSE(alerted) << c.step;
    }
}

TEST_F(Startup, OpenRequestsOpenInOrderAfterStartupAndNoneWhenItFails) {
    std::string a = existingFile("first.rif"), b = existingFile("second.rif");
    ApplicationDelegate& d = ApplicationDelegate::Instance();
    d.applicationOpenFile(b);
    d.applicationOpenFile(std::string(std::getenv("XDG_CACHE_HOME")));  // a folder: an alert instead
    d.applicationOpenFile(a);
    EXPECT_TRUE(gOpened.empty());
    EXPECT_TRUE(d.applicationDidFinishLaunching());
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_EQ(gOpened[0], std::wstring(b.begin(), b.end()));
    EXPECT_EQ(gOpened[1], std::wstring(a.begin(), a.end()));
    EXPECT_TRUE(d.isAppRunning());

    d.reset();
    gOpened.clear();
    d.applicationOpenFile(a);
    SetStartupStep(23, fails);
    EXPECT_FALSE(d.applicationDidFinishLaunching());
    EXPECT_TRUE(gOpened.empty());
    EXPECT_TRUE(gTerminated);
    EXPECT_FALSE(d.isAppRunning());
    EXPECT_EQ(d.applicationShouldTerminate(), ApplicationDelegate::TerminateReply::Now);
}

TEST_F(Startup, HandedOverPathsThatCannotOpenGetAnAlert) {
    std::string folder = std::getenv("XDG_CACHE_HOME");
    const std::string paths[] = {folder + "/missing.rif", folder, folder + "/bad\xff\xfe.rif"};
    ApplicationDelegate& d = ApplicationDelegate::Instance();
    for (const std::string& p : paths) d.applicationOpenFile(p);
    EXPECT_TRUE(d.applicationDidFinishLaunching());
    EXPECT_TRUE(gOpened.empty());
    int alerts = 0;
    for (const auto& c : root.rec.calls) alerts += c.rfind("show 1 The file", 0) == 0 ? 1 : 0;
    EXPECT_EQ(alerts, 3);
}

TEST_F(Startup, QuitCheckAndShutdownOrder) {
    ASSERT_TRUE(ApplicationDelegate::Instance().applicationDidFinishLaunching());
    // Without a quit request the check refuses.
    EXPECT_FALSE(quit_check());
    static int refusals = 1;
    SetQuitStep(4, [] { return refusals-- <= 0; });  // the user cancels the first save prompt
    ApplicationDelegate& d = ApplicationDelegate::Instance();
    EXPECT_EQ(d.applicationShouldTerminate(), ApplicationDelegate::TerminateReply::Cancel);
    EXPECT_FALSE(can_quit);
    root.uiShown = true;
    EXPECT_EQ(d.applicationShouldTerminate(), ApplicationDelegate::TerminateReply::Now);
    EXPECT_TRUE(were_done);
    EXPECT_TRUE(called("ToggleApplicationUI"));
    EXPECT_TRUE(applicationTerminateIssued);
    SetQuitStep(4, nullptr);
    static std::vector<std::string> steps;
    steps.clear();
    SetFinalizeObserver([](const char* name) { steps.push_back(name); });
    d.applicationWillTerminate();
    SetFinalizeObserver(nullptr);
    ASSERT_EQ(steps.size(), 18u);
    EXPECT_EQ(steps[6], "menu-manager");
    EXPECT_EQ(steps[10], "framework");
    EXPECT_TRUE(called("MenuShutdown"));
    EXPECT_EQ(QuorvelBridge::sInstance, nullptr);
}

// The raster engine's per-thread combine state exists from start-up (every layer composite reads
// it) and goes with the painting core at quit once no document is open.
TEST_F(Startup, TheRasterEngineStartsAndEndsWithTheProgram) {
    ASSERT_TRUE(ApplicationDelegate::Instance().applicationDidFinishLaunching());
    ASSERT_NE(IRIP::float_combine_proc, nullptr);
    EXPECT_GE(IRIP::combine_slots, 1);
    ASSERT_TRUE(open_documents().empty());
    EXPECT_EQ(ApplicationDelegate::Instance().applicationShouldTerminate(), ApplicationDelegate::TerminateReply::Now);
    EXPECT_EQ(IRIP::float_combine_proc, nullptr);
    // A later start in the same process finds it again.
    ASSERT_TRUE(loadTessary());
    EXPECT_NE(IRIP::float_combine_proc, nullptr);
}

// The document windows' save prompt goes through the framework's message box once the program
// has started, its answer coming back as given; with alerts off nothing is shown and the answer
// is "save", so no work is thrown away. The script player's full playback is seen as it is.
TEST_F(Startup, SavePromptGoesThroughTheFrameworkAndSeesFullPlayback) {
    ASSERT_TRUE(loadTessary());
    const Document::ViewHost& view = Document::GetViewHost();
    root.rec.answers = {3, 2};
    EXPECT_EQ(view.message_box(L"Save \"a\"?", 9), 3);
    EXPECT_EQ(view.message_box(L"Save \"b\"?", 9), 2);
    EXPECT_TRUE(called("show 9 Save \"a\"?"));
    SetNoAlerts(true);
    root.rec.answers = {3};
    EXPECT_EQ(view.message_box(L"Save \"c\"?", 9), 1);
    EXPECT_FALSE(called("show 9 Save \"c\"?"));
    SetNoAlerts(false);
    EXPECT_FALSE(view.full_playback());
    setFullPlayback(true);
    EXPECT_TRUE(view.full_playback());
    setFullPlayback(false);
    // A save of nothing fails rather than reporting success.
    EXPECT_FALSE(view.write_file(nullptr));
}

// The wet media are wired in at start-up: their idle animation runs from the program's idle
// table (a wet layer painted with delayed diffusion answers the 30 ticks it still waits; without
// one the entry sleeps), loading again keeps one entry, and the live stroke's door carries the
// wet layers' and digital wet paint's entries.
TEST_F(Startup, WetMediaAnimateFromTheIdleTableAndFillTheStrokeDoor) {
    SetTickCountSource(fakeTicks);
    VTIdleTable& table = VTIdleTable::globalIdleTable();
    table.reset();
    ASSERT_TRUE(loadTessary());
    EXPECT_EQ(wetPaintDelay(table.dumpState()), 0);
    canvas doc;
    water_color_layer wet;
    wet.all_dry = 0;
    wet.delayed_diffuse = 1;
    doc.selected_cruiser = &wet;
    canvas::main_buffer = &doc;
    gNow += 12;
    table.idleReceived();
    EXPECT_EQ(wetPaintDelay(table.dumpState()), 30) << table.dumpState();
    canvas::main_buffer = nullptr;
    gNow += 40;
    table.idleReceived();
    EXPECT_EQ(wetPaintDelay(table.dumpState()), -1) << table.dumpState();
    ASSERT_TRUE(loadTessary());
    const std::string state = table.dumpState();
    EXPECT_EQ(state.find("wet-paint"), state.rfind("wet-paint")) << state;

    const LiveStrokeDoor& door = GetLiveStrokeDoor();
    EXPECT_EQ(door.unite_wet_area, &wet_unite_area);
    EXPECT_EQ(door.flush_wet_layer, &wet_flush_layer);
    EXPECT_EQ(door.apply_digital_wet, &digital_wet_stroke_end);
    EXPECT_NE(GetStrokePlaybackDoor().new_water_color_layer, nullptr);  // played wet strokes make their layer
    water_color_layer painted;
    door.unite_wet_area(&painted, Rect{10, 20, 30, 40});
    EXPECT_EQ(painted.all_dry, 0);
    EXPECT_EQ(painted.wet_rect.left, 20);

    doc.selected_cruiser = nullptr;
    table.reset();
    SetTickCountSource(nullptr);
}

// The brush modules' doors reach the engine, the tools and the script registry once the program
// has started: the controls commit opacity to the engine's state, the tool in use before any is
// chosen is the brush, scripts know the brush settings by keyword, and the data binding finds the
// framework's files among the resources.
TEST_F(Startup, BrushDoorsReachTheirServices) {
    ASSERT_TRUE(loadTessary());
    const BrushControlsDoor& controls = brush_controls_door();
    EXPECT_EQ(controls.set_brush_state_opacity, &set_brush_state_opacity);
    EXPECT_EQ(controls.set_brush_state_grain, &set_brush_state_grain);
    ASSERT_NE(controls.current_tool, nullptr);
    // The tool the selector holds (an earlier quit in this process leaves its own choice).
    const short held = Vimbo::Tessary::Tools::CToolSelector::g_Tool.currentId();
    EXPECT_EQ(brush_controls::current_tool(), held < 0 ? Vimbo::Tessary::Tools::kToolBrushId : held);
    ASSERT_TRUE(initialize_scripts());  // as the first script played does
    EXPECT_TRUE(IsSimpleParam(218));
    EXPECT_TRUE(IsSimpleParamByKeyword("particle_spring_geometry"));
    EXPECT_FALSE(IsSimpleParam(217));
    EXPECT_FALSE(DataBinding::BindingHost().getFrameworkPath(L"ApplicationDefaults.xml").empty());
    EXPECT_TRUE(DataBinding::BindingHost().getFrameworkPath(L"no-such-file.xml").empty());
}

// The script player's questions are answered by the document it plays into, so the tokens that
// need a selection, layers or a watercolour layer play when the document has them; the token
// that makes a watercolour layer has its handler.
TEST_F(Startup, ThePlayerAsksTheDocument) {
    ASSERT_TRUE(loadTessary());
    const ScriptingHost& h = scripting_host();
    canvas doc;
    water_color_layer wet;
    bool marquee = true;
    EXPECT_TRUE(h.layers_empty(&doc));
    EXPECT_FALSE(h.is_floating(&doc));
    EXPECT_FALSE(h.current_layer_is_watercolour(&doc));
    EXPECT_FALSE(h.is_selection(&doc, &marquee));
    EXPECT_FALSE(marquee);

    insqueue(doc.children.prev, &wet);
    doc.selected_cruiser = &wet;
    doc.selection_display = 1;
    doc.marquee_flag = 1;
    doc.selection_rect = Rect{1, 2, 30, 40};
    EXPECT_FALSE(h.layers_empty(&doc));
    EXPECT_TRUE(h.is_floating(&doc));
    EXPECT_TRUE(h.current_layer_is_watercolour(&doc));
    EXPECT_TRUE(h.is_selection(&doc, &marquee));
    EXPECT_TRUE(marquee);
    Rect r{0, 0, 0, 0};
    h.selection_rect(&doc, &r);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.right, 40);
    EXPECT_TRUE(h.layers_empty(nullptr));
    remqueue(&wet);
    doc.selected_cruiser = nullptr;

    ASSERT_TRUE(initialize_scripts());
    EXPECT_NE(to_table[kNewWatercolorLayerCode].proc, nullptr);
    EXPECT_EQ(to_table[kNewWatercolorLayerCode].flags & TOKEN_NEEDS_DOCUMENT, TOKEN_NEEDS_DOCUMENT);
}
