#pragma once
// What the open and save flows hand to a file dialog and read back from it: the offered types,
// the extra controls with the types they belong to, the proposed name and folder, and (open
// dialog) the chosen paths. Running a dialog belongs to the framework's back end, reached
// through the dialog door.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::Framework {

class IFrameworkObject;

// The extra controls a file dialog may carry, by the slot the dialog's layout gives them: a menu
// of choices, and three boxes (a general one, the compression box and the alpha box). How each is
// drawn, and hidden for types outside its list, is the dialog's business.
enum class eControls : int {
    kChoiceMenu = 200,
    kCheckBox = 215,
    kCompressionBox = 220,
    kAlphaBox = 225,
};

struct CustomControl {
    static constexpr uint32_t kEveryType = 0x2A2A2A2A;  // '****'
    eControls kind = eControls::kCheckBox;
    std::map<std::string, std::string> attributes;  // "data-source", "label-data-source", "group-label", ...
    std::vector<uint32_t> types;                    // the file types it is shown for
    // Whether the control is shown while `type` is chosen.
    bool checkFilter(uint32_t type) const;
};

struct PopupMenuDefinition {
    std::vector<std::wstring> items;
    std::vector<std::vector<std::wstring>> labels;  // per item
};

class CommonFileDialog {
public:
    CommonFileDialog() = default;
    CommonFileDialog(const CommonFileDialog&) = delete;
    CommonFileDialog& operator=(const CommonFileDialog&) = delete;
    virtual ~CommonFileDialog() = default;
    // Runs the dialog; true when confirmed (default back end: no dialog can be shown, cancelled).
    // After a confirmed run the location is the chosen folder ending with a separator.
    virtual bool doModal(IFrameworkObject const* parent);
    virtual bool isPickFolder() const { return false; }

    void addControl(CustomControl control) { customControls.push_back(std::move(control)); }
    // A control offered for the listed types (or for one type; '****' is every type).
    void addCustomControl(eControls kind, std::map<std::string, std::string> attributes, std::vector<uint32_t> types) {
        addControl(CustomControl{kind, std::move(attributes), std::move(types)});
    }
    void addCustomControl(eControls kind, std::map<std::string, std::string> attributes, uint32_t type) {
        addCustomControl(kind, std::move(attributes), std::vector<uint32_t>{type});
    }
    const std::vector<CustomControl>& getControls() const { return customControls; }
    PopupMenuDefinition& popupMenu() { return popup; }
    // Offers a type once; a repeat is ignored.
    void addType(uint32_t type);
    const std::vector<uint32_t>& getTypes() const { return fileTypes; }
    void setDefault(uint32_t type) { defaultType = type; }
    uint32_t getDefault() const { return defaultType; }
    void setTitle(const std::wstring& text) { title = text; }
    // The title from a "Category|Key" string-table key.
    void setTitleFromXml(const std::string& key);
    const std::wstring& getTitle() const { return title; }
    void setLocation(const std::wstring& folder) { location = folder; }
    const std::wstring& getLocation() const { return location; }
    void setFileName(const std::wstring& name) { fileName = name; }
    const std::wstring& getFileName() const { return fileName; }
    void setDataSource(const std::string& name) { dataSource = name; }
    const std::string& getDataSource() const { return dataSource; }
    void setLocationDataSource(DataBinding::DataSource<std::wstring>* source) { locationSource = source; }
    DataBinding::DataSource<std::wstring>* getLocationDataSource() const { return locationSource; }

private:
    std::vector<CustomControl> customControls;
    PopupMenuDefinition popup;
    std::vector<uint32_t> fileTypes;
    uint32_t defaultType = 0;
    std::wstring title;
    std::wstring location;
    std::wstring fileName;
    std::string dataSource;
    DataBinding::DataSource<std::wstring>* locationSource = nullptr;
};

// The back end fills the chosen paths (full paths, the first is the file chosen); a confirmed
// run then also names the first one's folder and file name as location and file name.
class FileOpenDialog : public CommonFileDialog {
public:
    bool doModal(IFrameworkObject const* parent) override;
    virtual bool doModalMacSandboxed(IFrameworkObject const* parent) { return doModal(parent); }
    bool isPickFolder() const override { return pickFolder; }
    void setPickFolder(bool on) { pickFolder = on; }
    void setAllowSeveral(bool on) { allowSeveral = on; }
    bool getAllowSeveral() const { return allowSeveral; }
    const std::vector<std::wstring>& getChosenPaths() const { return chosenPaths; }
    std::vector<std::wstring>& chosenPathsDirect() { return chosenPaths; }

private:
    bool pickFolder = false;
    bool allowSeveral = false;
    std::vector<std::wstring> chosenPaths;
};

class FileSaveDialog : public CommonFileDialog {
public:
    bool doModal(IFrameworkObject const* parent) override;
};

// The back end that runs the dialogs (defaults: none, every dialog answers as cancelled), and
// the string-table lookup of titles (default: the key itself). A save dialog's back end leaves
// the chosen type as the default type, and the chosen name and folder as file name and location.
struct FileDialogBackEnd {
    bool (*run_open)(FileOpenDialog& dialog) = nullptr;
    bool (*run_save)(FileSaveDialog& dialog) = nullptr;
    std::wstring (*text)(const std::string& key) = nullptr;
};
void SetFileDialogBackEnd(const FileDialogBackEnd& backEnd);

}  // namespace Vimbo::Tessary::Framework

namespace Vimbo::Tessary {

// The remembered folder of one kind of file dialog: where it starts, the name of the data source
// the dialog binds it to, and the folder chosen last (kept among the user's persisted values).
class IFileDialogLocations {
public:
    virtual ~IFileDialogLocations() = default;
    // The start folder, ending with a separator (the user's home folder until one is chosen).
    virtual std::wstring get() = 0;
    virtual const std::string& dataSource() const = 0;
    virtual void set(const std::wstring& folder) = 0;
};

#define TESSARY_FILE_DIALOG_LOCATIONS(X) \
    X(FileOpen)                          \
    X(FileSaveAs)                        \
    X(ImageHose)                         \
    X(SketchbookOpen)                    \
    X(SketchbookSaveAs)                  \
    X(CloneSources)                      \
    X(ReferenceImages)

struct FileLocationMgr {
#define TESSARY_FILE_DIALOG_LOCATION_DECLARE(name) static IFileDialogLocations& name();
    TESSARY_FILE_DIALOG_LOCATIONS(TESSARY_FILE_DIALOG_LOCATION_DECLARE)
#undef TESSARY_FILE_DIALOG_LOCATION_DECLARE
};

}  // namespace Vimbo::Tessary

namespace Vimbo {
// A four-character file type: `type`, or the type registered for the extension of `name`.
uint32_t OSType(uint32_t type, TKVStringUTF8 const& name);
}  // namespace Vimbo

// Whether the tiled raster engine's swap file overflowed.
bool RIP_GetTempFileOverflow();
