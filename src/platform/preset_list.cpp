#include "platform/preset_list.h"

#include <memory>

#include "platform/app_paths.h"
#include "platform/kv_string.h"
#include "platform/presets_serializer.h"

namespace Vimbo::Tessary::Framework {
namespace {

std::wstring defaultUserPresetsPath() {
    return utf8_to_w(std::string(Utility::AppPaths::UserDataFolder().GetUTF8()) + "Presets");
}
DataBinding::IDataSource* noDataSource(const std::string&, bool) { return nullptr; }
DataBinding::IDataSourceSerializable* notSerializable(DataBinding::IDataSource*) { return nullptr; }
std::string noName(const DataBinding::IDataSourceSerializable*) { return std::string(); }
void noText(DataBinding::IDataSourceSerializable*, std::wstring& text) { text.clear(); }
void ignoreText(DataBinding::IDataSourceSerializable*, const std::wstring&) {}

PresetSourceServices& services() {
    static PresetSourceServices s{defaultUserPresetsPath, noDataSource, notSerializable, noName, noText, ignoreText};
    return s;
}

}  // namespace

PresetSourceServices SetPresetSourceServices(const PresetSourceServices& s) {
    PresetSourceServices previous = services();
    PresetSourceServices& now = services();
    now.getUserPresetsPath = s.getUserPresetsPath ? s.getUserPresetsPath : defaultUserPresetsPath;
    now.findDataSource = s.findDataSource ? s.findDataSource : noDataSource;
    now.toSerializable = s.toSerializable ? s.toSerializable : notSerializable;
    now.getName = s.getName ? s.getName : noName;
    now.toString = s.toString ? s.toString : noText;
    now.fromString = s.fromString ? s.fromString : ignoreText;
    return previous;
}

const PresetSourceServices& GetPresetSourceServices() { return services(); }

constinit std::map<std::string, PresetObjectList*>* PresetObjectList::m_Instances = nullptr;

PresetObjectList* PresetObjectList::instance(const std::string& name) {
    if (!m_Instances) m_Instances = new std::map<std::string, PresetObjectList*>();
    auto found = m_Instances->find(name);
    if (found != m_Instances->end()) return found->second;
    auto list = std::unique_ptr<PresetObjectList>(new PresetObjectList(name));
    PresetObjectList* result = list.get();
    m_Instances->emplace(name, result);
    list.release();
    return result;
}

void PresetObjectList::finalizeInstances() {
    if (!m_Instances) return;
    std::map<std::string, PresetObjectList*> lists;
    lists.swap(*m_Instances);
    for (auto& entry : lists) delete entry.second;
}

std::vector<std::string> PresetObjectList::getPresetNames() const {
    std::vector<std::string> names;
    PresetsSerializer::Instance(m_Name)->GetPresetDataSourceNames(&names);
    return names;
}

std::vector<DataBinding::IDataSourceSerializable*> PresetObjectList::getPresetSources() const {
    const PresetSourceServices& s = services();
    std::vector<DataBinding::IDataSourceSerializable*> sources;
    const std::vector<std::string> names = getPresetNames();
    sources.reserve(names.size());
    for (const std::string& name : names) {
        DataBinding::IDataSource* source = s.findDataSource(name, false);
        sources.push_back(source ? s.toSerializable(source) : nullptr);
    }
    return sources;
}

}  // namespace Vimbo::Tessary::Framework
