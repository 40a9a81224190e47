#pragma once
#pragma GCC diagnostic ignored "-Wunused-parameter"
// A facade for the framework library's tests: sources and responders come from the real binding
// registries; commands, log lines and bindings are recorded; everything else answers the least.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "binding/event.h"
#include "binding/framework/services.h"
#include "platform/kv_string.h"
#include "binding/value_forms.h"
#include "platform/screen_rect.h"

namespace Vimbo::Tessary::Framework {

class FakeServices final : public ICombinedServices {
public:
    std::vector<std::wstring> logLines;
    std::vector<std::string> commands;
    std::vector<std::string> bindings;
    std::function<bool(const std::string&)> runCommand;
    std::optional<unsigned int> chosenColour;
    std::wstring frameworkPath;

    void addLogLine(std::wstring line) override { logLines.push_back(line); }
    bool checkOS(const char* name) override { return {}; }
    bool memoryPrepare(unsigned long bytes) override { return {}; }
    Utility::String::Table* stringTable() override { return {}; }
    UIItemResourceMap* getUIItemResourceMap() override { return {}; }
    bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path, bool flag) override { return {}; }
    short UpdateByOstAndUniqueId(void** handle, unsigned int type, const TKVStringUTF8& name) override { return {}; }
    bool GetByOstAndId(unsigned int type, short id, void**& handle, unsigned long& size) override { return {}; }
    void** NewResourceHandle(const unsigned long& size) override { return {}; }
    void DisposeResourceHandle(void** handle) override {  }
    bool ExistsByOstAndId(unsigned int type, short id) override { return {}; }
    bool UpdateByOstAndId(void** handle, unsigned int type, short id, const TKVStringUTF8& name) override { return {}; }
    TKVStringUTF8 GetRecordName(unsigned int type, short id) override { return TKVStringUTF8(); }
    std::wstring getShortProductName() const override { return {}; }
    std::wstring getSimpleProductName() const override { return {}; }
    std::wstring getFullProductName() const override { return {}; }
    std::wstring getCopyrightYear() const override { return {}; }
    std::string getFileVersionStr() const override { return {}; }
    std::wstring getBetaTag() const override { return {}; }
    float getDPI(int monitor) override { return {}; }
    float getBaseUnit() const override { return {}; }
    const Rect& getMainMonitorRect(bool whole) override { static Rect value{}; return value; }
    void adjustRectForScrollBars(Rect& rect) const override {  }
    Monitors* monitors() override { return {}; }
    void adjust_docking_windows(bool flag) override {  }
    void modal_menu_state(bool on) override {  }
    bool in_modal_menu_state() const override { return {}; }
    std::string getApplicationDefaultsValueForKey(std::string key) override { return {}; }
    bool getApplicationDefaultsValueForKey(std::string key, bool fallback) override { return {}; }
    bool GetUserDefault(const char* name) override { return {}; }
    std::string getEnvVariable(std::string name) override { return {}; }
    bool FileExists(const TKVStringUTF8& path) override { return {}; }
    bool CreateFolder(const TKVStringUTF8& path) override { return {}; }
    bool EraseFile(const TKVStringUTF8& path) override { return {}; }
    std::wstring getImagePath(std::string name) override { return {}; }
    std::wstring getImagePath(std::wstring name) override { return {}; }
    std::wstring getFrameworkPath(std::wstring relative) override { return {}; }
    std::wstring getFrameworkPath() override { return frameworkPath; }
    std::wstring getLocalizedFrameworkPath() override { return {}; }
    std::wstring getLocalizedPath(std::wstring path) override { return {}; }
    std::wstring getDefaultExtension() override { return {}; }
    bool validateUserPrefs() override { return {}; }
    std::wstring getDefaultFileName(int contentType) override { return {}; }
    short openUserPrefs(std::wstring name, int domain) override { return {}; }
    std::wstring getUserPresetsPath() override { return {}; }
    std::wstring getUserPrefsPath(std::wstring name) override { return {}; }
    std::wstring getUserFolderPath() override { return {}; }
    void setFocusToDocument() override {  }
    short NameToCategory(char* name) override { return {}; }
    bool function_dispatcher(const unsigned char* name, IPaletteObject* control, int value, short extra) override { return {}; }
    void update_table_manager(bool add, short category, IPaletteObject* control) override {  }
    void tool_double_click(short tool) override {  }
    void tool_double_click(const TKVStringUTF8& toolName) override {  }
    bool execute_command(std::string key, std::string name) override { commands.push_back(key); return runCommand ? runCommand(key) : false; }
    bool is_command_enabled(std::string key, std::string name) override { return {}; }
    bool is_command_checked(std::string key, std::string name) override { return {}; }
    std::wstring get_command_caption(std::string key, std::string name) override { return {}; }
    bool dispatchEvent(EventRecord& event) override { return {}; }
    bool dispatchEvent(int character, unsigned short modifiers, bool& handled) override { return {}; }
    void enable_disable_objects_in_updt_cat(bool enable, short category, bool flag) override {  }
    void set_arrow_cursor() override {  }
    void set_cursor(int cursor) override {  }
    bool FeatureEnabled(std::string name) override { return {}; }
    void TrackFeature(const wchar_t* name) override {  }
    void TrackFeatureOnce(const wchar_t* name) override {  }
    std::wstring getApplicationMode() override { return {}; }
    void onFinishLoadingUI() override {  }
    short stop_alert(short id) override { return {}; }
    void MessageBoxShow(std::wstring text) override {  }
    bool NoAlerts() override { return {}; }
    void SetNoAlerts(bool off) override {  }
    void notify(std::string message) override {  }
    void LogAlertMessage(std::wstring text) override {  }
    DB::INamedDataSource* createDataSource(std::string name, const wchar_t* const& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const std::wstring& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const WStringList& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const int& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const short& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const TKVStringUTF8& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const bool& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, IDataFormatter* const& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createDataSource(std::string name, const Size& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createListDataSource(std::string name, const int& key) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const wchar_t* const& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const std::wstring& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const WStringList& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const int& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const short& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const TKVStringUTF8& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedDataSource(std::string name, const bool& value, bool persisted) override { return {}; }
    DB::INamedDataSource* createSharedListDataSource(std::string name, const int& key) override { return {}; }
    DB::INamedDataSource* createFormatterDataSource(std::string name, IDataFormatter* formatter) override { return {}; }
    DB::IDataSource* findDataSource(std::string name, bool flag) override { return DB::DataSourceRegistry::instance()->find(name, flag); }
    DB::IDataSource* findDataSource(std::wstring name, bool flag) override { return DB::DataSourceRegistry::instance()->find(name, flag); }
    void wait(std::string name, DB::IDataListener* listener) override {  }
    void addToRegistry(DB::INamedDataSource* source) override {  }
    void removeFromRegistry(DB::INamedDataSource* source) override {  }
    bool isRegistryInitialized() override { return {}; }
    bool serializerValid() override { return {}; }
    DB::DataSourceSerializer* serializerInstance() override { return {}; }
    void registerEvent(DB::IEventResponder* responder) override {  }
    void unregisterEvent(DB::IEventResponder* responder) override {  }
    DB::IEvent* findEvent(std::string name) override { return nullptr; }
    DB::IEvent* findEvent(std::wstring name) override { return nullptr; }
    void bind(std::string name, DB::IEvent* event) override { bindings.push_back(name); DB::EventResponderRegistry::instance()->bind(name, event); }
    unsigned int hsv2rgb(unsigned int hsv) override { return {}; }
    CPixel hsv2rgb(CPixel hsv) override { return {}; }
    unsigned int rgb2hsv(unsigned int rgb) override { return {}; }
    unsigned char rgb2gray(unsigned int rgb, bool flag) override { return {}; }
    CPixel rgb2hsv(CPixel rgb) override { return {}; }
    IColorMixerCanvas* getColorMixer() override { return {}; }
    bool chooseColorDialog(unsigned int& colour) override { if (!chosenColour) return false; colour = *chosenColour; return true; }
    void process_by_standard_modifying_proc(unsigned int* colours, int count) override {  }
    bool isHSVMode() override { return {}; }
    int getCruiserType(cruiser* item) override { return {}; }
    CGContext* getCruiserPreview(cruiser* item) override { return {}; }
    CGContext* getLayerMaskPreview(cruiser* item) override { return {}; }
    bool isLayerMaskFocused(cruiser* item) override { return {}; }
    void setFocusedItem(cruiser* item, bool mask) override {  }
    bool isLayerMaskDisabled(cruiser* item) override { return {}; }
    bool isFloatingPicture(cruiser* item) override { return {}; }
    void showLayerMaskOptions() override {  }
    bool ToolWillAcceptLayerSelectionChange() override { return {}; }
    bool DocumentWillAcceptLayerSelectionExtension(ILayerListItem* item) override { return {}; }
    bool verifyLayerItem(ILayerListItem* item) override { return {}; }
    bool requestLibraryItemIcon(std::wstring id, MemoryBuffer& icon) override { return {}; }
    bool requestLibraryItemSecondaryIcon(std::wstring id, MemoryBuffer& icon) override { return {}; }
    bool requestLibraryNameFromLibraryItemId(std::wstring id, std::wstring& name) override { return {}; }
    bool requestItemNameFromLibraryItemId(std::wstring id, std::wstring& name) override { return {}; }
    void selectBrush(std::wstring id) override {  }
    bool moveLibraryItem(std::wstring id, std::wstring target) override { return {}; }
    bool copyLibraryItem(std::wstring id, std::wstring target) override { return {}; }
    bool brushVariantCanBeMovedToCategory(std::wstring id, std::wstring target) override { return {}; }
    bool moveBrushVariant(std::wstring id, std::wstring target) override { return {}; }
    bool copyBrushVariant(std::wstring id, std::wstring target) override { return {}; }
    void libraryItemDoubleClick(std::wstring id) override {  }
    std::wstring getCustomPaletteIcon(std::string key) override { return {}; }
    bool executeCustomPaletteCommand(std::string key) override { return {}; }
    bool handleCustomPaletteObjectDrop(std::wstring id, int first, int second) override { return {}; }
    bool handleCustomPaletteObjectMove(IFrameworkObject* object, std::string palette, int first, int second) override { return {}; }
    void handleCustomPaletteRightClick(std::string key, const Point& where) override {  }
    void loadCustomPalettes() override {  }
    std::string get_aliased_guid(std::string key) override { return {}; }
    int get_command_id(std::string key) override { return {}; }
    void* get_handler(std::string key) override { return {}; }
    CGContext* CreateBitmapContext(int width, int height, unsigned char** pixels) override { return {}; }
    int SetCreatorAndFiletype(const TKVStringUTF8& path, unsigned int type) override { return {}; }
};

}  // namespace Vimbo::Tessary::Framework

namespace quorvel_test {
using Vimbo::Tessary::Framework::FakeServices;
}
