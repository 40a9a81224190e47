#pragma once
// Named presets of a dialog's settings, kept in one XML file per presets name in the user presets
// folder. The file lists the data sources a preset is made of ("preset-format" elements of
// "datasource" names) and holds the presets ("preset-list" elements, optionally
// protected="true", of "preset" elements whose "datasource" children store each value as text).
//
// A presets file is outside input: a file that cannot be read leaves the serializer empty (no
// names, nothing written), and every write replaces the file through a temporary, so a damaged
// file or a failed write never costs the presets already on disk. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/preset_list.h"
#include "platform/zelq_pref.h"

namespace Vimbo::Tessary::Utility::XML {
class Document;
class Node;
}  // namespace Vimbo::Tessary::Utility::XML

namespace Vimbo::Tessary::Framework {

class PresetsSerializer {
public:
    // The serializer of a presets name, made and loaded on first use; never null. A name that
    // could leave the presets folder (holding "/" or a zero byte) gets an empty serializer bound
    // to no file.
    static PresetsSerializer* Instance(std::string name);
    // Deletes every serializer (each writes its changes first) and empties the registry.
    static void FinalizeInstances();
    // Resolves a file name against the user presets folder: the full path when the file exists
    // there, otherwise the name unchanged (an empty name stays empty).
    static void _InitFileName(std::wstring& fileName);

    virtual ~PresetsSerializer();

    void GetPresetListNames(std::vector<DataBinding::WString>* names);
    void GetProtectedPresetListNames(std::vector<DataBinding::WString>* names);
    void GetPresetDataSourceNames(std::vector<std::string>* names);
    bool AddPresetDataSourceName(const std::string& name);
    // Applies a preset; a value the data source rejects throws the source's conversion error
    // after the sources already set got their previous values back.
    bool SelectNamedPreset(const std::wstring& name);
    void SetDSObjectFromPreset(DataBinding::IDataSource* source, const std::string& dataSourceName);
    bool DeleteNamedPreset(const std::wstring& name);
    void AddNamedPreset(const std::wstring& name);
    std::wstring getDefault();

    const std::wstring& fileName() const { return m_FileName; }
    const std::wstring& currentPreset() const { return m_CurrentPreset; }
    const std::string& id() const { return m_ID; }
    // Why the file was not read (empty when it was, or when there was no file at all).
    const std::string& loadError() const { return m_LoadError; }

private:
    explicit PresetsSerializer(std::wstring fileName);
    PresetsSerializer(const PresetsSerializer&) = delete;
    PresetsSerializer& operator=(const PresetsSerializer&) = delete;

    void save();
    // Finds the stored text of a data source in the current preset; false when there is none.
    bool findValue(const std::string& dataSourceName, std::wstring& value);

    std::wstring m_FileName;
    std::wstring m_CurrentPreset;
    std::string m_ID;
    std::unique_ptr<Utility::XML::Document> m_Document;
    std::string m_LoadError;
    bool m_Changed = false;  // changed since it was read

    static std::map<std::wstring, PresetsSerializer*>* m_Instances;
};

}  // namespace Vimbo::Tessary::Framework
