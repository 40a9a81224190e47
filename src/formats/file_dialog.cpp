#include "formats/file_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/file_types.h"
#include "raster/tile_manager.h"

namespace Vimbo::Tessary::Framework {

namespace {
FileDialogBackEnd& backEnd() {
    static FileDialogBackEnd b;
    return b;
}

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'/') folder.push_back(L'/');
    return folder;
}
}  // namespace

void SetFileDialogBackEnd(const FileDialogBackEnd& b) { backEnd() = b; }

bool CustomControl::checkFilter(uint32_t type) const {
    return std::any_of(types.begin(), types.end(), [type](uint32_t t) { return t == kEveryType || t == type; });
}

void CommonFileDialog::addType(uint32_t type) {
    if (std::find(fileTypes.begin(), fileTypes.end(), type) == fileTypes.end()) fileTypes.push_back(type);
}

void CommonFileDialog::setTitleFromXml(const std::string& key) {
    title = backEnd().text ? backEnd().text(key) : utf8_to_w(key);
}

bool CommonFileDialog::doModal(IFrameworkObject const*) { return false; }

bool FileOpenDialog::doModal(IFrameworkObject const*) {
    chosenPaths.clear();
    if (!backEnd().run_open || !backEnd().run_open(*this)) return false;
    // A confirmed dialog names at least one path; one path only unless several were allowed.
    if (chosenPaths.empty() || chosenPaths.front().empty()) return false;
    if (!allowSeveral) chosenPaths.resize(1);
    const std::wstring& first = chosenPaths.front();
    const auto slash = first.find_last_of(L'/');
    setLocation(slash == std::wstring::npos ? std::wstring() : first.substr(0, slash + 1));
    setFileName(slash == std::wstring::npos ? first : first.substr(slash + 1));
    return true;
}

bool FileSaveDialog::doModal(IFrameworkObject const*) {
    if (!backEnd().run_save || !backEnd().run_save(*this)) return false;
    setLocation(WithSeparator(getLocation()));
    return true;
}

}  // namespace Vimbo::Tessary::Framework

namespace Vimbo::Tessary {

namespace {

// A remembered folder kept in a persisted data source of its own name; the source is made on
// first use and made again when the data-source registry has finalized it.
class RememberedFolder final : public IFileDialogLocations {
public:
    explicit RememberedFolder(const char* kind) : name(std::string("FileLocation/") + kind) {}
    std::wstring get() override {
        std::wstring folder = source().getValue();
        if (folder.empty()) {
            const char* home = std::getenv("HOME");
            folder = utf8_to_w(home && *home ? home : "/");
        }
        return Framework::WithSeparator(folder);
    }
    const std::string& dataSource() const override { return name; }
    void set(const std::wstring& folder) override {
        if (!folder.empty()) source().setValue(Framework::WithSeparator(folder), nullptr);
    }

private:
    DataBinding::DataSource<std::wstring>& source() {
        if (!live || live->isFinalized()) {
            live.reset();
            live = std::make_unique<DataBinding::DataSource<std::wstring>>(name, std::wstring(), true);
        }
        return *live;
    }
    std::string name;
    std::unique_ptr<DataBinding::DataSource<std::wstring>> live;
};

}  // namespace

#define TESSARY_FILE_DIALOG_LOCATION_DEFINE(kind)   \
    IFileDialogLocations& FileLocationMgr::kind() { \
        static RememberedFolder folder(#kind);      \
        return folder;                              \
    }
TESSARY_FILE_DIALOG_LOCATIONS(TESSARY_FILE_DIALOG_LOCATION_DEFINE)
#undef TESSARY_FILE_DIALOG_LOCATION_DEFINE

}  // namespace Vimbo::Tessary

namespace Vimbo {
uint32_t OSType(uint32_t type, TKVStringUTF8 const& name) {
    if (name.IsEmpty()) return type;
    unsigned int fromExt = 0;
    if (GetFileTypeFromExt(name, fromExt) && fromExt != 0) return fromExt;
    return type;
}
}  // namespace Vimbo

bool RIP_GetTempFileOverflow() {
    // Asked without making the engine's tile manager: none made, nothing overflowed.
    ITileManager* manager = ITileManager::m_instance;
    return manager && manager->GetTempFileOverflow();
}
