#pragma once
// The application-services facade: how the framework reaches the program. One object implements
// all 21 interfaces; their order and the order of their operations are fixed. Header only and
// free of project code, so the framework library can call it without linking the program:
// project types appear only by declaration.
#include <cstdint>
#include <string>
#include <vector>

class TKVStringUTF8;
struct EventRecord;
class IPaletteObject;
class cruiser;
class Monitors;
class UIItemResourceMap;
struct CGContext;

namespace Vimbo::Tessary::Utility {
struct Rect;
struct Point;
struct Size;
namespace String {
class Table;
}
}  // namespace Vimbo::Tessary::Utility

namespace Vimbo::Tessary::DataBinding {
class IDataSource;
class INamedDataSource;
class IDataListener;
class IEvent;
class IEventResponder;
class DataSourceSerializer;
}  // namespace Vimbo::Tessary::DataBinding

namespace Vimbo::Tessary::Framework {

class IDataFormatter;
class ILayerListItem;
class IFrameworkObject;
class IColorMixerCanvas;
struct MemoryBuffer {
    std::vector<uint8_t> bytes;
};

// A colour in the form the colour services exchange (alpha, red, green, blue bytes).
struct CPixel {
    uint8_t a = 0, r = 0, g = 0, b = 0;
};

using Utility::Point;
using Utility::Rect;
using Utility::Size;
namespace DB = Vimbo::Tessary::DataBinding;
using WStringList = std::vector<std::wstring>;

class IAppServices {
public:
    virtual ~IAppServices() = default;
    virtual void addLogLine(std::wstring line) = 0;
    virtual bool checkOS(const char* name) = 0;
    virtual bool memoryPrepare(unsigned long bytes) = 0;
};

class IResourceServices {
public:
    virtual ~IResourceServices() = default;
    virtual Utility::String::Table* stringTable() = 0;
    virtual UIItemResourceMap* getUIItemResourceMap() = 0;
    virtual bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path, bool flag) = 0;
    virtual short UpdateByOstAndUniqueId(void** handle, unsigned int type, const TKVStringUTF8& name) = 0;
    virtual bool GetByOstAndId(unsigned int type, short id, void**& handle, unsigned long& size) = 0;
    virtual void** NewResourceHandle(const unsigned long& size) = 0;
    virtual void DisposeResourceHandle(void** handle) = 0;
    virtual bool ExistsByOstAndId(unsigned int type, short id) = 0;
    virtual bool UpdateByOstAndId(void** handle, unsigned int type, short id, const TKVStringUTF8& name) = 0;
    virtual TKVStringUTF8 GetRecordName(unsigned int type, short id) = 0;
    // The two record writes with a plain name, for the framework library, which cannot make the
    // program's string type: a new record's id or -1; an empty name keeps the record's own.
    virtual short AddRecordNamed(void** /*handle*/, unsigned int /*type*/, const std::string& /*name*/) { return -1; }
    virtual bool ReplaceRecordNamed(void** /*handle*/, unsigned int /*type*/, short /*id*/, const std::string& /*name*/) {
        return false;
    }
};

class IBrandServices {
public:
    virtual ~IBrandServices() = default;
    virtual std::wstring getShortProductName() const = 0;
    virtual std::wstring getSimpleProductName() const = 0;
    virtual std::wstring getFullProductName() const = 0;
    virtual std::wstring getCopyrightYear() const = 0;
    virtual std::string getFileVersionStr() const = 0;
    virtual std::wstring getBetaTag() const = 0;
};

class IMonitorServices {
public:
    virtual ~IMonitorServices() = default;
    virtual float getDPI(int monitor) = 0;
    virtual float getBaseUnit() const = 0;
    virtual const Rect& getMainMonitorRect(bool whole) = 0;
    virtual void adjustRectForScrollBars(Rect& rect) const = 0;
    virtual Monitors* monitors() = 0;
    virtual void adjust_docking_windows(bool flag) = 0;
};

class IMenuServices {
public:
    virtual ~IMenuServices() = default;
    virtual void modal_menu_state(bool on) = 0;
    virtual bool in_modal_menu_state() const = 0;
    // A list data source shown as menu entries ("MenuFile|(-" is a separator), and the pick of
    // the entry at `position` (1 for the first) of the menu numbered `menu`, which runs the
    // list's item command; false when there is no such list.
    struct MenuListEntry {
        std::wstring text;
        bool enabled = true;
        bool selected = false;
    };
    virtual std::vector<MenuListEntry> menu_list_entries(const std::string& /*listSource*/) { return {}; }
    virtual bool menu_list_pick(const std::string& /*listSource*/, short /*menu*/, short /*position*/) { return false; }
};

class IDefaultsServices {
public:
    virtual ~IDefaultsServices() = default;
    virtual std::string getApplicationDefaultsValueForKey(std::string key) = 0;
    virtual bool getApplicationDefaultsValueForKey(std::string key, bool fallback) = 0;
    virtual bool GetUserDefault(const char* name) = 0;
    virtual std::string getEnvVariable(std::string name) = 0;
};

class IFileServices {
public:
    virtual ~IFileServices() = default;
    virtual bool FileExists(const TKVStringUTF8& path) = 0;
    virtual bool CreateFolder(const TKVStringUTF8& path) = 0;
    virtual bool EraseFile(const TKVStringUTF8& path) = 0;
    virtual std::wstring getImagePath(std::string name) = 0;
    virtual std::wstring getImagePath(std::wstring name) = 0;
    virtual std::wstring getFrameworkPath(std::wstring relative) = 0;
    virtual std::wstring getFrameworkPath() = 0;
    virtual std::wstring getLocalizedFrameworkPath() = 0;
    virtual std::wstring getLocalizedPath(std::wstring path) = 0;
    virtual std::wstring getDefaultExtension() = 0;
};

class IContentServices {
public:
    virtual ~IContentServices() = default;
    virtual bool validateUserPrefs() = 0;
    virtual std::wstring getDefaultFileName(int contentType) = 0;
    virtual short openUserPrefs(std::wstring name, int domain) = 0;
    virtual std::wstring getUserPresetsPath() = 0;
    virtual std::wstring getUserPrefsPath(std::wstring name) = 0;
    virtual std::wstring getUserFolderPath() = 0;
};

class ICommandServices {
public:
    virtual ~ICommandServices() = default;
    virtual void setFocusToDocument() = 0;
    virtual short NameToCategory(char* name) = 0;
    virtual bool function_dispatcher(const unsigned char* name, IPaletteObject* control, int value, short extra) = 0;
    virtual void update_table_manager(bool add, short category, IPaletteObject* control) = 0;
    virtual void tool_double_click(short tool) = 0;
    virtual void tool_double_click(const TKVStringUTF8& toolName) = 0;
    virtual bool execute_command(std::string key, std::string name) = 0;
    virtual bool is_command_enabled(std::string key, std::string name) = 0;
    virtual bool is_command_checked(std::string key, std::string name) = 0;
    virtual std::wstring get_command_caption(std::string key, std::string name) = 0;
    virtual bool dispatchEvent(EventRecord& event) = 0;
    virtual bool dispatchEvent(int character, unsigned short modifiers, bool& handled) = 0;
    virtual void enable_disable_objects_in_updt_cat(bool enable, short category, bool flag) = 0;
};

class ICursorServices {
public:
    virtual ~ICursorServices() = default;
    virtual void set_arrow_cursor() = 0;
    virtual void set_cursor(int cursor) = 0;
};

class IFeatureServices {
public:
    virtual ~IFeatureServices() = default;
    virtual bool FeatureEnabled(std::string name) = 0;
    virtual void TrackFeature(const wchar_t* name) = 0;
    virtual void TrackFeatureOnce(const wchar_t* name) = 0;
    virtual std::wstring getApplicationMode() = 0;
    virtual void onFinishLoadingUI() = 0;
};

class INotificationServices {
public:
    virtual ~INotificationServices() = default;
    virtual short stop_alert(short id) = 0;
    virtual void MessageBoxShow(std::wstring text) = 0;
    virtual bool NoAlerts() = 0;
    virtual void SetNoAlerts(bool off) = 0;
    virtual void notify(std::string message) = 0;
    virtual void LogAlertMessage(std::wstring text) = 0;
};

class IDataServices {
public:
    virtual ~IDataServices() = default;
    virtual DB::INamedDataSource* createDataSource(std::string name, const wchar_t* const& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const std::wstring& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const WStringList& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const int& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const short& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const TKVStringUTF8& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const bool& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, IDataFormatter* const& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createDataSource(std::string name, const Size& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createListDataSource(std::string name, const int& key) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const wchar_t* const& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const std::wstring& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const WStringList& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const int& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const short& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const TKVStringUTF8& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedDataSource(std::string name, const bool& value, bool persisted) = 0;
    virtual DB::INamedDataSource* createSharedListDataSource(std::string name, const int& key) = 0;
    virtual DB::INamedDataSource* createFormatterDataSource(std::string name, IDataFormatter* formatter) = 0;
    virtual DB::IDataSource* findDataSource(std::string name, bool flag) = 0;
    virtual DB::IDataSource* findDataSource(std::wstring name, bool flag) = 0;
    virtual void wait(std::string name, DB::IDataListener* listener) = 0;
    virtual void addToRegistry(DB::INamedDataSource* source) = 0;
    virtual void removeFromRegistry(DB::INamedDataSource* source) = 0;
    virtual bool isRegistryInitialized() = 0;
    virtual bool serializerValid() = 0;
    virtual DB::DataSourceSerializer* serializerInstance() = 0;
};

class IEventServices {
public:
    virtual ~IEventServices() = default;
    virtual void registerEvent(DB::IEventResponder* responder) = 0;
    virtual void unregisterEvent(DB::IEventResponder* responder) = 0;
    virtual DB::IEvent* findEvent(std::string name) = 0;
    virtual DB::IEvent* findEvent(std::wstring name) = 0;
    virtual void bind(std::string name, DB::IEvent* event) = 0;
};

class IColorServices {
public:
    virtual ~IColorServices() = default;
    virtual unsigned int hsv2rgb(unsigned int hsv) = 0;
    virtual CPixel hsv2rgb(CPixel hsv) = 0;
    virtual unsigned int rgb2hsv(unsigned int rgb) = 0;
    virtual unsigned char rgb2gray(unsigned int rgb, bool flag) = 0;
    virtual CPixel rgb2hsv(CPixel rgb) = 0;
    virtual IColorMixerCanvas* getColorMixer() = 0;
    virtual bool chooseColorDialog(unsigned int& colour) = 0;
    virtual void process_by_standard_modifying_proc(unsigned int* colours, int count) = 0;
    virtual bool isHSVMode() = 0;
};

class ILayerServices {
public:
    virtual ~ILayerServices() = default;
    virtual int getCruiserType(cruiser* item) = 0;
    virtual CGContext* getCruiserPreview(cruiser* item) = 0;
    virtual CGContext* getLayerMaskPreview(cruiser* item) = 0;
    virtual bool isLayerMaskFocused(cruiser* item) = 0;
    virtual void setFocusedItem(cruiser* item, bool mask) = 0;
    virtual bool isLayerMaskDisabled(cruiser* item) = 0;
    virtual bool isFloatingPicture(cruiser* item) = 0;
    virtual void showLayerMaskOptions() = 0;
    virtual bool ToolWillAcceptLayerSelectionChange() = 0;
    virtual bool DocumentWillAcceptLayerSelectionExtension(ILayerListItem* item) = 0;
    virtual bool verifyLayerItem(ILayerListItem* item) = 0;
};

class ILibraryServices {
public:
    virtual ~ILibraryServices() = default;
    virtual bool requestLibraryItemIcon(std::wstring id, MemoryBuffer& icon) = 0;
    virtual bool requestLibraryItemSecondaryIcon(std::wstring id, MemoryBuffer& icon) = 0;
    virtual bool requestLibraryNameFromLibraryItemId(std::wstring id, std::wstring& name) = 0;
    virtual bool requestItemNameFromLibraryItemId(std::wstring id, std::wstring& name) = 0;
    virtual void selectBrush(std::wstring id) = 0;
    virtual bool moveLibraryItem(std::wstring id, std::wstring target) = 0;
    virtual bool copyLibraryItem(std::wstring id, std::wstring target) = 0;
    virtual bool brushVariantCanBeMovedToCategory(std::wstring id, std::wstring target) = 0;
    virtual bool moveBrushVariant(std::wstring id, std::wstring target) = 0;
    virtual bool copyBrushVariant(std::wstring id, std::wstring target) = 0;
    virtual void libraryItemDoubleClick(std::wstring id) = 0;
};

class ICustomPaletteServices {
public:
    virtual ~ICustomPaletteServices() = default;
    virtual std::wstring getCustomPaletteIcon(std::string key) = 0;
    virtual bool executeCustomPaletteCommand(std::string key) = 0;
    virtual bool handleCustomPaletteObjectDrop(std::wstring id, int first, int second) = 0;
    virtual bool handleCustomPaletteObjectMove(IFrameworkObject* object, std::string palette, int first, int second) = 0;
    virtual void handleCustomPaletteRightClick(std::string key, const Point& where) = 0;
    virtual void loadCustomPalettes() = 0;
};

class ICommandHost {
public:
    virtual ~ICommandHost() = default;
    virtual std::string get_aliased_guid(std::string key) = 0;
    virtual int get_command_id(std::string key) = 0;
    virtual void* get_handler(std::string key) = 0;
};

class ICGImageServices {
public:
    virtual ~ICGImageServices() = default;
    virtual CGContext* CreateBitmapContext(int width, int height, unsigned char** pixels) = 0;
};

class IMacServices {
public:
    virtual ~IMacServices() = default;
    virtual int SetCreatorAndFiletype(const TKVStringUTF8& path, unsigned int type) = 0;
};

class ICombinedServices : public IAppServices,
                          public IResourceServices,
                          public IBrandServices,
                          public IMonitorServices,
                          public IMenuServices,
                          public IDefaultsServices,
                          public IFileServices,
                          public IContentServices,
                          public ICommandServices,
                          public ICursorServices,
                          public IFeatureServices,
                          public INotificationServices,
                          public IDataServices,
                          public IEventServices,
                          public IColorServices,
                          public ILayerServices,
                          public ILibraryServices,
                          public ICustomPaletteServices,
                          public ICommandHost,
                          public ICGImageServices,
                          public IMacServices {
public:
    ~ICombinedServices() override = default;
};

}  // namespace Vimbo::Tessary::Framework
