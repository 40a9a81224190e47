// The services facade as the framework meets it: commands by key, update categories, data
// sources made and shared by name and read back at the next start, events found and raised.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/app_services.h"
#include "app/command_registry.h"
#include "app/main_dispatcher.h"
#include "app/panel_commands.h"
#include "app/progress.h"
#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"
#include "binding/event.h"
#include "binding/framework/root.h"
#include "binding/binding_host.h"
#include "binding/list_data_source.h"
#include "binding/value_forms.h"
#include "fake_framework.h"
#include "host/event_record.h"
#include "platform/screen_rect.h"
#include "ui/palette_object.h"
#include "ui/update_dispatch.h"

namespace {

using namespace Vimbo::Tessary::Framework;
namespace DB = Vimbo::Tessary::DataBinding;
namespace UI = Vimbo::Tessary::UI;
using Vimbo::Tessary::Utility::Size;

ICombinedServices& facade() { return *AppServices(); }

// ---- Commands ----

struct Ran {
    std::string key, argument, name;
};
std::vector<Ran> gRan;
bool gEnabled = true;
uint8_t gChecked = 0;
void recordRun(CMDParams const& p) { gRan.push_back({p.key, p.argument, p.name}); }
bool answerUpdate(CMDUpdateParams& p) {
    p.checked = gChecked;
    p.caption = L"Caption " + std::wstring(p.key.begin(), p.key.end());
    return gEnabled;
}

class FacadeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        gRan.clear();
        gEnabled = true;
        gChecked = 0;
        CommandRegistryHost host;
        host.alias_of = [](const std::string& key) {
            return key == "Alias|Save" ? std::string("MenuFile|Save") : std::string();
        };
        host.accept_state_change = [](uint32_t) { return true; };
        SetCommandRegistryHost(host);
        // "MenuFile|Save" has an update handler; "MenuFile|New" is given none.
        install_command_handler("CMDSave", recordRun);
        install_update_handler("CMDSaveUpdate", answerUpdate);
        install_command_handler("CMDNewFile", recordRun);
        install_update_handler("CMDNewFileUpdate", nullptr);
    }
    void TearDown() override {
        install_command_handler("CMDSave", nullptr);
        install_update_handler("CMDSaveUpdate", nullptr);
        install_command_handler("CMDNewFile", nullptr);
        SetCommandRegistryHost(CommandRegistryHost{});
    }
};

TEST_F(FacadeCommands, QueriesAnswerAsTheRegistryTablesThem) {
    ICommandServices& commands = facade();
    ICommandHost& host = facade();
    struct Case {
        const char* key;
        bool enabled, checked;
        const wchar_t* caption;
    };
    gChecked = 1;
    const Case cases[] = {
        {"Nothing|Known", true, false, L""},
        {"MenuFile|Save", true, true, L"Caption MenuFile|Save"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands.is_command_enabled(c.key, "item"), c.enabled) << c.key;
        EXPECT_EQ(commands.is_command_checked(c.key, "item"), c.checked) << c.key;
        EXPECT_EQ(commands.get_command_caption(c.key, "item"), c.caption) << c.key;
    }
    // A row with an update handler answers what the handler says.
    gEnabled = false;
    EXPECT_FALSE(commands.is_command_enabled("MenuFile|Save", ""));

    EXPECT_EQ(host.get_aliased_guid("Alias|Save"), "MenuFile|Save");
    EXPECT_EQ(host.get_aliased_guid("Nothing|Known"), "");
    EXPECT_EQ(host.get_command_id("Nothing|Known"), 0);
    EXPECT_EQ(host.get_handler("Nothing|Known"), nullptr);
    EXPECT_EQ(host.get_handler("Alias|Save"), reinterpret_cast<void*>(&recordRun));
    EXPECT_EQ(host.get_command_id("MenuFile|New"), get_command_id("MenuFile|New"));
    EXPECT_NE(host.get_command_id("MenuFile|New"), 0);
}

TEST_F(FacadeCommands, ExecuteHandsTheRowKeyTheIssuingNameAndTheKeyAsIssued) {
    ICommandServices& commands = facade();
    EXPECT_TRUE(commands.execute_command("Alias|Save", "save-button"));
    ASSERT_EQ(gRan.size(), 1u);
    EXPECT_EQ(gRan[0].key, "MenuFile|Save");
    EXPECT_EQ(gRan[0].argument, "save-button");
    EXPECT_EQ(gRan[0].name, "Alias|Save");
    // A disabled command runs nothing, silently.
    gEnabled = false;
    commands.execute_command("MenuFile|Save", "");
    EXPECT_EQ(gRan.size(), 1u);
    // A key of no row is the framework's.
    EXPECT_FALSE(commands.execute_command("Nothing|Known", ""));
}

EventRecord gKey;
TEST(FacadeEvents, KeyStrokeBecomesAKeyDownRecordAndLeavesTheHandledFlag) {
    DispatcherHost saved = GetDispatcherHost();
    DispatcherHost host = saved;
    host.key_down = [](EventRecord& e) { gKey = e; };
    SetDispatcherHost(host);
    for (bool given : {false, true}) {
        gKey = EventRecord{};
        bool handled = given;
        facade().dispatchEvent(65 + 256, 0x0100, handled);
        EXPECT_EQ(gKey.what, kKeyDownEvent);
        EXPECT_EQ(gKey.message, 4259905u);  // 65 in the low byte and in the third
        EXPECT_EQ(gKey.modifiers, 0x0100);
        EXPECT_EQ(handled, given);
    }
    SetDispatcherHost(saved);
}

// A legacy control that counts what reaches it.
class CountingControl : public UI::palette_obj {
public:
    void Enable(bool enable, bool) override { enabled = enable; }
    void SetFixed(int v, bool) override { value = v; }
    bool enabled = true;
    int value = 0;
};

TEST(FacadeCategories, NamesAndRegistrationsReachTheUpdateTable) {
    ICommandServices& commands = facade();
    char opacity[] = "Brush Opacity", lower[] = "brush opacity";
    EXPECT_EQ(commands.NameToCategory(opacity), 73);
    EXPECT_EQ(commands.NameToCategory(lower), -1);
    CountingControl control;
    commands.update_table_manager(true, 73, &control);
    UI::update_fixed_dispatcher(73, 0x8000, false);
    commands.enable_disable_objects_in_updt_cat(false, 73, false);
    EXPECT_EQ(control.value, 0x8000);
    EXPECT_FALSE(control.enabled);
    commands.update_table_manager(false, 73, &control);
    UI::update_fixed_dispatcher(73, 1, false);
    EXPECT_EQ(control.value, 0x8000);
    // Category -1 is ignored.
    commands.update_table_manager(true, -1, &control);
}

// ---- Data sources ----

void initializeRegistry() {
    if (!DB::DataSourceRegistry::instance()->isInitialized()) DB::DataSourceRegistry::instance()->initialize();
}

TEST(FacadeData, NamedSourcesRegisterUnnamedOnesDoNot) {
    initializeRegistry();
    IDataServices& data = facade();
    std::unique_ptr<DB::INamedDataSource> named(data.createDataSource("facade-count", 5, false));
    std::unique_ptr<DB::INamedDataSource> unnamed(data.createDataSource("", 7, false));
    ASSERT_TRUE(named && unnamed);
    EXPECT_EQ(data.findDataSource(std::string("facade-count"), false), static_cast<DB::IDataSource*>(named.get()));
    EXPECT_EQ(dynamic_cast<DB::TypedDataSource<int>&>(*named).getValue(), 5);
    EXPECT_EQ(unnamed->getName(), "");

    // Each value type keeps its value.
    std::unique_ptr<DB::INamedDataSource> text(data.createDataSource("", std::wstring(L"Ink"), false));
    std::unique_ptr<DB::INamedDataSource> list(data.createDataSource("", WStringList{L"a", L"b"}, false));
    std::unique_ptr<DB::INamedDataSource> size(data.createDataSource("", Size{16, 9}, false));
    EXPECT_EQ(dynamic_cast<DB::TypedDataSource<std::wstring>&>(*text).getValue(), L"Ink");
    EXPECT_EQ(dynamic_cast<DB::TypedDataSource<std::vector<DB::WString>>&>(*list).getValue().size(), 2u);
    EXPECT_EQ(dynamic_cast<DB::TypedDataSource<Size>&>(*size).getValue().height, 9);
    named.reset();
    // A source that goes leaves the registry.
    EXPECT_EQ(data.findDataSource(std::string("facade-count"), false), nullptr);
}

TEST(FacadeData, SharedSourcesFollowTheSharingRule) {
    IDataServices& data = facade();
    DB::INamedDataSource* first = data.createSharedDataSource("facade-shared", 3, false);
    DB::INamedDataSource* second = data.createSharedDataSource("facade-shared", 40, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(dynamic_cast<DB::TypedDataSource<int>&>(*second).getValue(), 3);
    // Another type under a live name gives nothing and makes nothing.
    EXPECT_EQ(data.createSharedDataSource("facade-shared", true, false), nullptr);
    EXPECT_EQ(data.createSharedDataSource("facade-shared", std::wstring(L"x"), false), nullptr);
    DB::INamedDataSource* list = data.createSharedListDataSource("facade-shared-list", 2);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(data.createSharedListDataSource("facade-shared-list", 5), list);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One start of the program: the source is made persisted with `given`, the registry initialised
// reads what the last run stored, the run then sets `next` and ends (which writes the file).
template <class T>
T oneRun(const std::string& name, const T& given, const T& next) {
    initializeRegistry();
    std::unique_ptr<DB::INamedDataSource> source(facade().createDataSource(name, given, true));
    auto& typed = dynamic_cast<DB::TypedDataSource<T>&>(*source);
    const T read = typed.getValue();
    typed.setValue(next, nullptr);
    source.reset();
    DB::DataSourceSerializer::FinalizeInstances();
    return read;
}

TEST(FacadeData, PersistedSourcesAreReadBackAtTheNextStart) {
    ASSERT_TRUE(facade().serializerValid());
    EXPECT_NE(facade().serializerInstance(), nullptr);
    EXPECT_EQ(oneRun<short>("facade-persisted-short", 4, -12), 4);
    EXPECT_EQ(oneRun<short>("facade-persisted-short", 4, 8), -12);

    const Size first = oneRun<Size>("facade-persisted-size", Size{1, 1}, Size{16, 9});
    EXPECT_EQ(first.width, 1);
    const Size back = oneRun<Size>("facade-persisted-size", Size{1, 1}, Size{24, 24});
    EXPECT_EQ(back.width, 16);
    EXPECT_EQ(back.height, 9);
    const std::string prefs = readFile(w_to_utf8(DB::BindingHost().getUserPrefsPath(L"UserPrefs.xml")));
    EXPECT_NE(prefs.find("facade-persisted-size"), std::string::npos) << prefs;
    const Size square = oneRun<Size>("facade-persisted-size", Size{1, 1}, Size{1, 1});
    EXPECT_EQ(square.width, 24);
    EXPECT_EQ(square.height, 24);

    // A stored text that does not convert keeps the value given at creation.
    DB::DataSourceSerializer::Instance(DB::WideString())->WriteText("facade-persisted-bad", L"40000");
    DB::DataSourceSerializer::FlushAll();
    DB::DataSourceSerializer::FinalizeInstances();
    initializeRegistry();
    std::unique_ptr<DB::INamedDataSource> bad;
    EXPECT_NO_THROW(bad.reset(facade().createDataSource("facade-persisted-bad", short(7), true)));
    if (bad) EXPECT_EQ(dynamic_cast<DB::TypedDataSource<short>&>(*bad).getValue(), 7);
}

// ---- Events ----

class CountingResponder : public DB::EventResponder {
public:
    explicit CountingResponder(std::string name) : name(std::move(name)) {}
    const DB::ByteString& getName() const override { return name; }
    void onClick(const DB::IEventSender*, const DB::IEventArguments*) override { ++clicks; }
    int clicks = 0;

private:
    std::string name;
};

TEST(FacadeEvents, FoundWithOrWithoutTheTagAndRaisedToTheResponderOfTheName) {
    IEventServices& events = facade();
    CountingResponder responder("facade-responder");
    events.registerEvent(&responder);
    DB::IEvent* plain = events.findEvent(std::string("facade-responder"));
    DB::IEvent* tagged = events.findEvent(std::string(DB::kEventResponderTag) + "facade-responder");
    DB::IEvent* wide = events.findEvent(std::wstring(L"facade-responder"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, tagged);
    EXPECT_EQ(plain, wide);
    plain->fireEvent(nullptr);
    EXPECT_EQ(responder.clicks, 1);
    EXPECT_EQ(events.findEvent(std::string("facade-nobody")), nullptr);

    // A widget's own event bound by a binding text reaches the responder too.
    DB::EventClick button;
    events.bind(std::string(DB::kEventResponderTag) + "facade-responder;", &button);
    button.fireEvent(nullptr);
    EXPECT_EQ(responder.clicks, 2);

    // A responder that left is not reached through the event found before.
    events.unregisterEvent(&responder);
    button.unregisterForEvent(&responder, false);
    plain->fireEvent(nullptr);
    EXPECT_EQ(responder.clicks, 2);
}

// ---- Panels ----

class PanelRoot : public testing_framework::FakeRoot {
public:
    bool TogglePanel(const std::string& key) override {
        toggled.push_back(key);
        visible[key] = !visible[key];
        return true;
    }
    bool IsPanelVisible(const std::string& key) override { return visible[key]; }
    std::vector<std::string> toggled;
    std::map<std::string, bool> visible;
};

TEST(PanelCommands, ToggleThePanelOfTheKeyAndCheckWhileItShows) {
    install_panel_commands();
    SetCommandRegistryHost(CommandRegistryHost{});
    PanelRoot root;
    gFrameworkRoot = &root;
    for (const char* key : {"Panel|Color", "MenuWindow|Toolbox", "Panel|Opacity"}) {
        EXPECT_TRUE(is_command_enabled(key, "")) << key;
        EXPECT_FALSE(is_command_checked(key, "")) << key;
        facade().execute_command(key, "");
        EXPECT_TRUE(is_command_checked(key, "")) << key;
        facade().execute_command(key, "");
        EXPECT_FALSE(is_command_checked(key, "")) << key;
    }
    EXPECT_EQ(root.toggled, (std::vector<std::string>{"Panel|Color", "Panel|Color", "MenuWindow|Toolbox",
                                                       "MenuWindow|Toolbox", "Panel|Opacity", "Panel|Opacity"}));
    // In a modal menu state the item is disabled and shows no mark.
    root.visible["Panel|Color"] = true;
    modal_menu_state(true);
    EXPECT_FALSE(is_command_enabled("Panel|Color", ""));
    EXPECT_FALSE(is_command_checked("Panel|Color", ""));
    modal_menu_state(false);
    gFrameworkRoot = nullptr;
    // Without a framework nothing shows and nothing is toggled.
    facade().execute_command("Panel|Color", "");
    EXPECT_FALSE(is_command_checked("Panel|Color", ""));
    EXPECT_EQ(root.toggled.size(), 6u);
}

}  // namespace
