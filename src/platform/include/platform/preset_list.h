#pragma once
// The set of data sources that a named preset stores. Membership is not registered in code: it is
// the list of data-source names in the presets file of the same name, and each member is looked up
// by name whenever it is needed, so a source registered late is still found.
//
// Data sources belong to the data binding, which is built after this module; presets reach them
// through PresetSourceServices, which the data binding or the application installs (tests install
// fakes). The data-source types are only named here, never used directly. Main thread only.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vimbo::Tessary::DataBinding {
class IDataSource;
class IDataSourceSerializable;
}  // namespace Vimbo::Tessary::DataBinding

namespace Vimbo::Tessary::Framework {

// What presets need of the application services and the data binding. An installer maps:
//   getUserPresetsPath -> the user content folder followed by "Presets", no trailing separator;
//   findDataSource     -> the data-source registry's find (on-demand sources included);
//   toSerializable     -> dynamic_cast<IDataSourceSerializable*>, null when not serialisable;
//   getName, toString, fromString -> the serialisable source's own operations (fromString may
//                         throw the source's conversion error, which presets pass on).
// Defaults: the user data folder's "Presets" and no data sources at all.
struct PresetSourceServices {
    std::wstring (*getUserPresetsPath)() = nullptr;
    DataBinding::IDataSource* (*findDataSource)(const std::string& name, bool flag) = nullptr;
    DataBinding::IDataSourceSerializable* (*toSerializable)(DataBinding::IDataSource* source) = nullptr;
    std::string (*getName)(const DataBinding::IDataSourceSerializable* source) = nullptr;
    void (*toString)(DataBinding::IDataSourceSerializable* source, std::wstring& text) = nullptr;
    void (*fromString)(DataBinding::IDataSourceSerializable* source, const std::wstring& text) = nullptr;
};

// Installs the services (null members take the defaults); returns the previous set.
PresetSourceServices SetPresetSourceServices(const PresetSourceServices& services);
// The installed services, every member set.
const PresetSourceServices& GetPresetSourceServices();

class PresetObjectList {
public:
    // The list of that name (names compare exactly), made on first use; never null.
    static PresetObjectList* instance(const std::string& name);
    // Deletes every list and empties the registry.
    static void finalizeInstances();

    // The data-source names the presets file of this name lists (not preset names).
    std::vector<std::string> getPresetNames() const;
    // One entry per listed name, in the file's order: the serialisable source of that name, or
    // null where there is none. The caller owns the vector, not the sources.
    std::vector<DataBinding::IDataSourceSerializable*> getPresetSources() const;

    const std::string& name() const { return m_Name; }

private:
    explicit PresetObjectList(std::string name) : m_Name(std::move(name)) {}
    PresetObjectList(const PresetObjectList&) = delete;
    PresetObjectList& operator=(const PresetObjectList&) = delete;

    std::string m_Name;

    // Made on first use and never destroyed, so lists left at exit are simply abandoned.
    static std::map<std::string, PresetObjectList*>* m_Instances;
};

}  // namespace Vimbo::Tessary::Framework
