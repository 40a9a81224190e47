#include "formats/file_dialog.h"

#include <algorithm>

#include "platform/file_types.h"
#include "raster/tile_manager.h"

namespace Vimbo::Tessary::Framework {

namespace {
FileDialogBackEnd& backEnd() {
    static FileDialogBackEnd b;
    return b;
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
    if (chosenPaths.empty()) return false;
    if (!allowSeveral) chosenPaths.resize(1);
    return true;
}

bool FileSaveDialog::doModal(IFrameworkObject const*) { return backEnd().run_save && backEnd().run_save(*this); }

}  // namespace Vimbo::Tessary::Framework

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
