#include "app/app_services.h"

#include <filesystem>
#include <map>
#include <memory>

#include "app/alerts.h"
#include "app/app_defaults.h"
#include "app/monitors.h"
#include "app/application.h"
#include "app/command_registry.h"
#include "app/environment.h"
#include "app/features.h"
#include "app/localized_resources.h"
#include "app/main_dispatcher.h"
#include "app/menu_doors.h"
#include "app/progress.h"
#include "binding/automatic_data_sources.h"
#include "binding/binding_host.h"
#include "binding/classic_controls.h"
#include "binding/data_formatter.h"
#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"
#include "binding/event.h"
#include "binding/list_data_source.h"
#include "binding/shared_data_sources.h"
#include "document/items.h"
#include "document/masks.h"
#include "host/event_record.h"
#include "host/memory.h"
#include "host/xattr.h"
#include "platform/kv_file.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "platform/screen_rect.h"
#include "platform/settings_db.h"
#include "platform/string_table.h"
#include "platform/zelq_pref.h"
#include "ui/control_names.h"
#include "ui/update_dispatch.h"
#include "ui/update_table.h"

using namespace Vimbo::Tessary;
namespace DB = Vimbo::Tessary::DataBinding;
namespace UI = Vimbo::Tessary::UI;

namespace Vimbo::Tessary::Framework {

namespace {
std::wstring env(const char* key) { return getEnvVariableW(key); }
std::wstring wide(const TKVStringUTF8& s) { return static_cast<std::wstring>(s); }
TKVStringUTF8 utf8(const std::wstring& s) { return TKVStringUTF8(s); }
}  // namespace

class AppServicesImpl final : public ICombinedServices {
public:
    // IAppServices
    void addLogLine(std::wstring) override {}
    // Every tag the framework asks about names a system this program stands in for.
    bool checkOS(const char*) override { return true; }
    bool memoryPrepare(unsigned long) override { return true; }

    // IResourceServices
    Utility::String::Table* stringTable() override { return Utility::String::Table::instance(); }
    UIItemResourceMap* getUIItemResourceMap() override { return nullptr; }
    bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path, bool flag) override {
        return Vimbo::Tessary::getLocalizedResource(name, path, flag);
    }
    short UpdateByOstAndUniqueId(void** handle, unsigned int type, const TKVStringUTF8& name) override {
        try {
            short id = static_cast<short>(TessarySettings::GetUniquId(type));
            return TessarySettings::UpdateByOstAndId(reinterpret_cast<Handle>(handle), type, id, name) ? id : -1;
        } catch (...) {
            return -1;
        }
    }
    bool GetByOstAndId(unsigned int type, short id, void**& handle, unsigned long& size) override {
        try {
            Handle h = TessarySettings::GetByOstAndId(type, id);
            handle = reinterpret_cast<void**>(h);
            size = h ? static_cast<unsigned long>(GetHandleSize(h)) : 0;
            return h != nullptr;
        } catch (...) {
            handle = nullptr;
            size = 0;
            return false;
        }
    }
    void** NewResourceHandle(const unsigned long& size) override {
        return reinterpret_cast<void**>(NewHandle(static_cast<::Size>(size)));
    }
    void DisposeResourceHandle(void** handle) override { DisposeHandle(reinterpret_cast<Handle>(handle)); }
    bool ExistsByOstAndId(unsigned int type, short id) override {
        try {
            return TessarySettings::ExistsByOstAndId(type, id);
        } catch (...) {
            return false;
        }
    }
    bool UpdateByOstAndId(void** handle, unsigned int type, short id, const TKVStringUTF8& name) override {
        try {
            return TessarySettings::UpdateByOstAndId(reinterpret_cast<Handle>(handle), type, id, name);
        } catch (...) {
            return false;
        }
    }
    TKVStringUTF8 GetRecordName(unsigned int type, short id) override {
        try {
            for (const OstRecordHeader& h : TessarySettings::GetAllOstDefs(type))
                if (h.id == id) return h.name;
        } catch (...) {
        }
        return TKVStringUTF8();
    }
    short AddRecordNamed(void** handle, unsigned int type, const std::string& name) override {
        return UpdateByOstAndUniqueId(handle, type, TKVStringUTF8(name));
    }
    bool ReplaceRecordNamed(void** handle, unsigned int type, short id, const std::string& name) override {
        return UpdateByOstAndId(handle, type, id, name.empty() ? GetRecordName(type, id) : TKVStringUTF8(name));
    }

    // IBrandServices
    std::wstring getShortProductName() const override { return env("ShortProductName"); }
    std::wstring getSimpleProductName() const override { return env("SimpleProductName"); }
    std::wstring getFullProductName() const override { return env("FullProductName"); }
    std::wstring getCopyrightYear() const override { return env("CopyrightYearStr"); }
    std::string getFileVersionStr() const override { return Vimbo::Tessary::getEnvVariable("FileVersionStr"); }
    std::wstring getBetaTag() const override { return std::wstring(); }

    // IMonitorServices
    float getDPI(int monitor) override {
        if (monitor != 0) return -1;
        return static_cast<float>(DB::BindingHost().getDPI(monitor));
    }
    float getBaseUnit() const override { return 1.0f; }
    const Rect& getMainMonitorRect(bool) override { return mMainMonitor; }
    void adjustRectForScrollBars(Rect&) const override {}
    Monitors* monitors() override { return Monitors::instance(); }
    void adjust_docking_windows(bool) override {}

    // IMenuServices
    void modal_menu_state(bool on) override { ::modal_menu_state(on); }
    bool in_modal_menu_state() const override { return ::in_modal_menu_state(); }
    std::vector<MenuListEntry> menu_list_entries(const std::string& listSource) override {
        return ::menu_list_entries(listSource);
    }
    bool menu_list_pick(const std::string& listSource, short menu, short position) override {
        return ::menu_list_pick(listSource, menu, position);
    }

    // IDefaultsServices
    std::string getApplicationDefaultsValueForKey(std::string key) override {
        const std::string* text = ApplicationDefaults::Instance()->Find(key);
        return text ? *text : std::string();
    }
    bool getApplicationDefaultsValueForKey(std::string key, bool fallback) override {
        return ApplicationDefaults::ValueForKey<bool>(key, fallback);
    }
    bool GetUserDefault(const char* name) override { return ::GetUserDefault(name); }
    std::string getEnvVariable(std::string name) override { return Vimbo::Tessary::getEnvVariable(name); }

    // IFileServices
    bool FileExists(const TKVStringUTF8& path) override {
        std::error_code ec;
        return std::filesystem::exists(path.GetUTF8(), ec);
    }
    bool CreateFolder(const TKVStringUTF8& path) override {
        std::error_code ec;
        std::filesystem::create_directories(path.GetUTF8(), ec);
        return std::filesystem::is_directory(path.GetUTF8(), ec);
    }
    bool EraseFile(const TKVStringUTF8& path) override {
        std::error_code ec;
        return std::filesystem::remove(path.GetUTF8(), ec);
    }
    std::wstring getImagePath(std::string name) override { return getImagePath(wide(TKVStringUTF8(name))); }
    std::wstring getImagePath(std::wstring name) override { return getFrameworkPath(L"Images/" + name); }
    std::wstring getFrameworkPath(std::wstring relative) override {
        return DB::BindingHost().getFrameworkPath(relative);
    }
    std::wstring getFrameworkPath() override {
        return wide(Utility::String::GetResourceFolder()) + L"/Framework/";
    }
    std::wstring getLocalizedFrameworkPath() override { return getFrameworkPath(); }
    std::wstring getLocalizedPath(std::wstring path) override { return Vimbo::Tessary::getLocalizedPath(path); }
    std::wstring getDefaultExtension() override { return L".rif"; }

    // IContentServices
    bool validateUserPrefs() override { return DB::BindingHost().validateUserPrefs(); }
    std::wstring getDefaultFileName(int type) override { return DB::BindingHost().getDefaultFileName(type); }
    short openUserPrefs(std::wstring name, int domain) override {
        return DB::BindingHost().openUserPrefs(name, domain);
    }
    std::wstring getUserPresetsPath() override { return DB::BindingHost().getUserFolderPath(); }
    std::wstring getUserPrefsPath(std::wstring name) override { return DB::BindingHost().getUserPrefsPath(name); }
    std::wstring getUserFolderPath() override { return DB::BindingHost().getUserFolderPath(); }

    // ICommandServices: the command registry, the update table and the main dispatcher.
    void setFocusToDocument() override {}
    short NameToCategory(char* name) override { return name ? static_cast<short>(UI::NameToCategory(name)) : -1; }
    // The answer says whether a function name was handed on; the dispatcher itself reports nothing.
    bool function_dispatcher(const unsigned char* name, IPaletteObject* control, int value, short extra) override {
        if (!name) return false;
        ::function_dispatcher(name, control, value, extra);
        return true;
    }
    void update_table_manager(bool add, short category, IPaletteObject* control) override {
        UI::update_table_manager(add, category, control);
    }
    void tool_double_click(short tool) override { DB::ClassicControls().tool_double_click(tool); }
    void tool_double_click(const TKVStringUTF8& tool) override { DB::ClassicControls().tool_double_click(tool); }
    // The command key and the key as issued are the key, the issuing name rides in between. The
    // answer says whether the key names a command of ours (others are handed to the framework).
    bool execute_command(std::string key, std::string name) override {
        const CMDParams params(0, 0, key, name, key);
        ::execute_command(key, params);
        return hasEntry(key, false);
    }
    bool is_command_enabled(std::string key, std::string name) override { return ::is_command_enabled(key, name); }
    bool is_command_checked(std::string key, std::string name) override { return ::is_command_checked(key, name); }
    std::wstring get_command_caption(std::string key, std::string name) override {
        return ::get_command_caption(key, name);
    }
    // Every classic record goes through the main dispatcher; the answer says whether it was a
    // key event, which the dispatcher always hands to the key handlers.
    bool dispatchEvent(EventRecord& event) override {
        MainDispatcher::instance().Dispatch(event, nullptr, false);
        return event.what == kKeyDownEvent || event.what == kAutoKeyEvent || event.what == kKeyUpEvent;
    }
    // A key-down record with the character in the low byte and again in the third; the handled
    // flag is the caller's and is left as it was.
    bool dispatchEvent(int character, unsigned short modifiers, bool&) override {
        EventRecord record;
        record.what = kKeyDownEvent;
        record.message = (static_cast<uint32_t>(character) & 0xFFu) * 65537u;
        record.modifiers = modifiers;
        return dispatchEvent(record);
    }
    void enable_disable_objects_in_updt_cat(bool enable, short category, bool flag) override {
        UI::enable_disable_objects_in_updt_cat(enable, category, flag);
    }

    // ICursorServices
    void set_arrow_cursor() override { SetFrameworkCursor(0); }
    void set_cursor(int cursor) override { SetFrameworkCursor(cursor); }

    // IFeatureServices
    bool FeatureEnabled(std::string name) override { return Feature::Enabled(name); }
    void TrackFeature(const wchar_t*) override {}
    void TrackFeatureOnce(const wchar_t*) override {}
    std::wstring getApplicationMode() override { return std::wstring(); }
    void onFinishLoadingUI() override {}

    // INotificationServices
    short stop_alert(short id) override { return ::stop_alert(id); }
    void MessageBoxShow(std::wstring text) override { ::stop_alert(0, 0, utf8(text), 0); }
    bool NoAlerts() override { return ::NoAlerts(); }
    void SetNoAlerts(bool off) override { ::SetNoAlerts(off); }
    void notify(std::string) override {}
    void LogAlertMessage(std::wstring text) override { ::LogAlertMessage(text); }

    // IDataServices: sources made here register under their name (when they have one) and read
    // their persisted value when the registry initialises them. The caller owns what
    // createDataSource makes; shared sources stay with the facade (see sharedSource).
    DB::INamedDataSource* createDataSource(std::string name, const wchar_t* const& value, bool persisted) override {
        return make<std::wstring>(name, value ? std::wstring(value) : std::wstring(), persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const std::wstring& value, bool persisted) override {
        return make<std::wstring>(name, value, persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const WStringList& value, bool persisted) override {
        return make<TextList>(name, textList(value), persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const int& value, bool persisted) override {
        return make<int>(name, value, persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const short& value, bool persisted) override {
        return make<short>(name, value, persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const TKVStringUTF8& value, bool persisted) override {
        return make<TKVStringUTF8>(name, value, persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const bool& value, bool persisted) override {
        return make<bool>(name, value, persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, IDataFormatter* const& value, bool persisted) override {
        return make<IDataFormatter*>(name, value, persisted);
    }
    DB::INamedDataSource* createDataSource(std::string name, const Size& value, bool persisted) override {
        return make<Size>(name, value, persisted);
    }
    DB::INamedDataSource* createListDataSource(std::string name, const int& key) override {
        return new DB::ListDataSource<int>(name, key);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const wchar_t* const& value, bool persisted) override {
        return shared<std::wstring>(name, value ? std::wstring(value) : std::wstring(), persisted);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const std::wstring& value, bool persisted) override {
        return shared<std::wstring>(name, value, persisted);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const WStringList& value, bool persisted) override {
        return shared<TextList>(name, textList(value), persisted);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const int& value, bool persisted) override {
        return shared<int>(name, value, persisted);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const short& value, bool persisted) override {
        return shared<short>(name, value, persisted);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const TKVStringUTF8& value, bool persisted) override {
        return shared<TKVStringUTF8>(name, value, persisted);
    }
    DB::INamedDataSource* createSharedDataSource(std::string name, const bool& value, bool persisted) override {
        return shared<bool>(name, value, persisted);
    }
    DB::INamedDataSource* createSharedListDataSource(std::string name, const int& key) override {
        auto found = mShared.find(name);
        if (found != mShared.end()) return dynamic_cast<DB::ListDataSource<int>*>(found->second.get());
        auto made = std::make_shared<DB::ListDataSource<int>>(name, key);
        DB::SharedDataSources::instance()->adopt(name, made);
        mShared[name] = made;
        return made.get();
    }
    DB::INamedDataSource* createFormatterDataSource(std::string name, IDataFormatter* formatter) override {
        return dynamic_cast<DB::INamedDataSource*>(DB::AutomaticDataSources::instance()->create(name, formatter));
    }
    DB::IDataSource* findDataSource(std::string name, bool flag) override {
        return DB::DataSourceRegistry::instance()->find(name, flag);
    }
    DB::IDataSource* findDataSource(std::wstring name, bool flag) override {
        return DB::DataSourceRegistry::instance()->find(name, flag);
    }
    void wait(std::string name, DB::IDataListener* listener) override {
        DB::DataSourceRegistry::instance()->wait(name, listener);
    }
    void addToRegistry(DB::INamedDataSource* source) override { DB::DataSourceRegistry::instance()->add(source); }
    void removeFromRegistry(DB::INamedDataSource* source) override {
        DB::DataSourceRegistry::instance()->remove(source);
    }
    bool isRegistryInitialized() override { return DB::DataSourceRegistry::instance()->isInitialized(); }
    bool serializerValid() override { return DB::DataSourceSerializer::Validate(); }
    DB::DataSourceSerializer* serializerInstance() override {
        return DB::DataSourceSerializer::Instance(DB::WideString());
    }

    // IEventServices: responders live in the binding's registry. An event found by name is the
    // facade's own, raised to whichever responder holds that name when it fires.
    void registerEvent(DB::IEventResponder* responder) override { DB::EventResponderRegistry::instance()->add(responder); }
    void unregisterEvent(DB::IEventResponder* responder) override {
        DB::EventResponderRegistry::instance()->remove(responder);
    }
    DB::IEvent* findEvent(std::string name) override {
        DB::IEventResponder* responder = DB::EventResponderRegistry::instance()->find(name);
        if (!responder) return nullptr;
        std::unique_ptr<NamedEvent>& event = mEvents[responder->getName()];
        if (!event) event = std::make_unique<NamedEvent>(responder->getName());
        return event.get();
    }
    DB::IEvent* findEvent(std::wstring name) override { return findEvent(TKVStringUTF8(name).GetUTF8()); }
    void bind(std::string name, DB::IEvent* event) override { DB::EventResponderRegistry::instance()->bind(name, event); }

    // IColorServices: the colour model and the mixer are not part of the program yet.
    unsigned int hsv2rgb(unsigned int hsv) override { return hsv; }
    CPixel hsv2rgb(CPixel hsv) override { return hsv; }
    unsigned int rgb2hsv(unsigned int rgb) override { return rgb; }
    unsigned char rgb2gray(unsigned int rgb, bool) override {
        unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return static_cast<unsigned char>((r * 30 + g * 59 + b * 11 + 50) / 100);
    }
    CPixel rgb2hsv(CPixel rgb) override { return rgb; }
    IColorMixerCanvas* getColorMixer() override { return nullptr; }
    bool chooseColorDialog(unsigned int&) override { return false; }
    void process_by_standard_modifying_proc(unsigned int*, int) override {}
    bool isHSVMode() override { return false; }

    // ILayerServices: no layer list is shown yet.
    int getCruiserType(cruiser*) override { return 0; }
    CGContext* getCruiserPreview(cruiser*) override { return nullptr; }
    CGContext* getLayerMaskPreview(cruiser*) override { return nullptr; }
    bool isLayerMaskFocused(cruiser* item) override { return item && layer_mask::IsLayerMaskSelected(item, canvas::main_buffer); }
    void setFocusedItem(cruiser*, bool) override {}
    bool isLayerMaskDisabled(cruiser* item) override { return !item || !item->layer_mask || !item->layer_mask->enabled(); }
    bool isFloatingPicture(cruiser*) override { return false; }
    void showLayerMaskOptions() override {}
    bool ToolWillAcceptLayerSelectionChange() override { return true; }
    bool DocumentWillAcceptLayerSelectionExtension(ILayerListItem*) override { return false; }
    bool verifyLayerItem(ILayerListItem*) override { return false; }

    // ILibraryServices: no content libraries yet.
    bool requestLibraryItemIcon(std::wstring, MemoryBuffer&) override { return false; }
    bool requestLibraryItemSecondaryIcon(std::wstring, MemoryBuffer&) override { return false; }
    bool requestLibraryNameFromLibraryItemId(std::wstring, std::wstring&) override { return false; }
    bool requestItemNameFromLibraryItemId(std::wstring, std::wstring&) override { return false; }
    void selectBrush(std::wstring) override {}
    bool moveLibraryItem(std::wstring, std::wstring) override { return false; }
    bool copyLibraryItem(std::wstring, std::wstring) override { return false; }
    bool brushVariantCanBeMovedToCategory(std::wstring, std::wstring) override { return false; }
    bool moveBrushVariant(std::wstring, std::wstring) override { return false; }
    bool copyBrushVariant(std::wstring, std::wstring) override { return false; }
    void libraryItemDoubleClick(std::wstring) override {}

    // ICustomPaletteServices: no custom palettes yet.
    std::wstring getCustomPaletteIcon(std::string) override { return std::wstring(); }
    bool executeCustomPaletteCommand(std::string) override { return false; }
    bool handleCustomPaletteObjectDrop(std::wstring, int, int) override { return false; }
    bool handleCustomPaletteObjectMove(IFrameworkObject*, std::string, int, int) override { return false; }
    void handleCustomPaletteRightClick(std::string, const Point&) override {}
    void loadCustomPalettes() override {}

    // ICommandHost: what a key resolves to in the command table (empty, 0 and none when nothing).
    std::string get_aliased_guid(std::string key) override { return ::get_aliased_guid(key); }
    int get_command_id(std::string key) override { return static_cast<int>(::get_command_id(key)); }
    void* get_handler(std::string key) override { return reinterpret_cast<void*>(::get_handler(key)); }

    // ICGImageServices: no drawing back end is reached from here yet.
    CGContext* CreateBitmapContext(int, int, unsigned char** pixels) override {
        if (pixels) *pixels = nullptr;
        return nullptr;
    }

    // IMacServices
    int SetCreatorAndFiletype(const TKVStringUTF8& path, unsigned int type) override {
        constexpr uint32_t kCreator = 0x44495A49;  // 'DIZI'
        std::vector<unsigned char> v(8);
        for (int i = 0; i < 4; ++i) {
            v[i] = static_cast<unsigned char>(type >> (24 - 8 * i));
            v[4 + i] = static_cast<unsigned char>(kCreator >> (24 - 8 * i));
        }
        return host::SetXattr(path.GetUTF8(), TKVFile::kTypeCreatorAttribute, v) ? 0 : -1;
    }

private:
    using TextList = std::vector<DB::WString>;
    static TextList textList(const WStringList& list) { return TextList(list.begin(), list.end()); }

    template <class T>
    static DB::INamedDataSource* make(const std::string& name, const T& value, bool persisted) {
        // The source registers itself when named, which reads its persisted value once the
        // registry is initialised; a stored text that does not convert keeps the given value.
        auto* source = new DB::DataSource<T>(name, T(value), persisted);
        return source;
    }

    // The sharing rule over the binding's table of weak references: a live source of the name
    // and type is handed out again, one of another type gives null. The facade's interface hands
    // out plain pointers, so it keeps a reference of its own: a shared source lives for the run.
    template <class T>
    DB::INamedDataSource* shared(const std::string& name, const T& value, bool persisted) {
        std::shared_ptr<DB::TypedDataSource<T>> source =
            DB::SharedDataSources::instance()->create_internal<T>(name, value, persisted);
        if (!source) return nullptr;
        auto* named = dynamic_cast<DB::INamedDataSource*>(source.get());
        mShared[name] = std::dynamic_pointer_cast<DB::IDataSource>(source);
        return named;
    }

    // A click raised by name: the responder is looked up when it fires, so a responder that was
    // replaced or removed since the event was found is never reached through a stale pointer.
    class NamedEvent final : public DB::EventClick {
    public:
        explicit NamedEvent(std::string name) : mName(std::move(name)) {}
        void fireEvent(const DB::IEventSender* sender) override { fireEvent(sender, nullptr); }
        void fireEvent(const DB::IEventSender* sender, const DB::IEventArguments* arguments) override {
            if (DB::IEventResponder* responder = DB::EventResponderRegistry::instance()->find(mName))
                responder->onEvent(this, sender, arguments);
            DB::EventClick::fireEvent(sender, arguments);
        }

    private:
        std::string mName;
    };

    Rect mMainMonitor{};
    std::map<std::string, std::shared_ptr<DB::IDataSource>> mShared;
    std::map<std::string, std::unique_ptr<NamedEvent>> mEvents;
};

}  // namespace Vimbo::Tessary::Framework

Vimbo::Tessary::Framework::ICombinedServices* mpAppServices = nullptr;

Vimbo::Tessary::Framework::ICombinedServices* AppServices() {
    if (!mpAppServices) mpAppServices = new Vimbo::Tessary::Framework::AppServicesImpl();
    return mpAppServices;
}
