#include "platform/presets_serializer.h"

#include <new>
#include <utility>

#include "platform/kv_string.h"
#include "platform/xml.h"

namespace Vimbo::Tessary::Framework {

namespace XML = Utility::XML;

namespace {

const std::string kPresetList = "preset-list";
const std::string kPreset = "preset";
const std::string kPresetFormat = "preset-format";
const std::string kDataSource = "datasource";
const std::string kName = "name";
const std::string kProtected = "protected";
const std::string kDefault = "default";
const std::string kID = "ID";
const std::string kTrue = "true";

enum PresetChoice { AnyPresetList = 0, ProtectedPresetList = 1, UserPresetList = 2 };

bool IsProtected(const XML::Node* element) { return element && element->attributes[kProtected] == kTrue; }

// True when the element is to be skipped under the choice.
bool FilterPresetList(const XML::Node* element, PresetChoice choice) {
    if (!element) return false;
    if (choice == ProtectedPresetList) return !IsProtected(element);
    if (choice == UserPresetList) return IsProtected(element);
    return false;
}

// The first item of `itemTag` named `name` in the root's `groupTag` children the choice keeps;
// with `create`, otherwise found or appended in the first group that may change. The walks go by
// index rather than the elements' shared cursor, so nothing here disturbs another walk.
XML::Node* findNamedItem(XML::Document& document, const std::string& groupTag, const std::string& itemTag,
                         const std::string& name, bool create, PresetChoice choice) {
    if (!document.root) return nullptr;
    XML::NodeChildren& groups = document.root->children;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        XML::Node* group = groups.at(i);
        if (group->name != groupTag || FilterPresetList(group, choice)) continue;
        if (XML::Node* item = group->children.get(itemTag, kName, name, false)) return item;
    }
    if (!create) return nullptr;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        XML::Node* group = groups.at(i);
        if (group->name != groupTag) continue;
        if (IsProtected(group) && choice != ProtectedPresetList) continue;
        return group->children.get(itemTag, kName, name, true);
    }
    return nullptr;
}

XML::Node* getPresetNode(XML::Document& document, const std::string& name, bool create, PresetChoice choice) {
    return findNamedItem(document, kPresetList, kPreset, name, create, choice);
}

XML::Node* getDataNameNode(XML::Document& document, const std::string& name, bool create, PresetChoice choice) {
    return findNamedItem(document, kPresetFormat, kDataSource, name, create, choice);
}

XML::Node* getDataSourceNode(XML::Document& document, const std::string& presetName,
                             const std::string& dataSourceName, bool create, PresetChoice choice) {
    XML::Node* preset = getPresetNode(document, presetName, create, choice);
    return preset ? preset->children.get(kDataSource, kName, dataSourceName, create) : nullptr;
}

bool removePresetNode(XML::Document& document, const std::string& name) {
    if (!document.root) return false;
    bool removed = false;
    XML::NodeChildren& lists = document.root->children;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        XML::Node* list = lists.at(i);
        if (list->name != kPresetList || IsProtected(list)) continue;
        if (list->children.remove(kPreset, kName, name)) removed = true;
    }
    return removed;
}

// The UTF-8 form of a wide name; false when it has none (a lone surrogate or a value beyond
// Unicode), so such a name never turns into the empty name of another preset.
bool toUTF8(const std::wstring& wide, std::string& out) {
    out = w_to_utf8(wide);
    return !out.empty() || wide.empty();
}

// A presets name must name a file inside the presets folder.
bool isSafePresetsName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

constinit std::map<std::wstring, PresetsSerializer*>* PresetsSerializer::m_Instances = nullptr;

void PresetsSerializer::_InitFileName(std::wstring& fileName) {
    if (fileName.empty()) return;
    std::wstring candidate = GetPresetSourceServices().getUserPresetsPath() + L"/" + fileName;
    if (XML::FileExists(TKVStringUTF8(candidate))) fileName = std::move(candidate);
}

PresetsSerializer* PresetsSerializer::Instance(std::string name) {
    if (!m_Instances) m_Instances = new std::map<std::wstring, PresetsSerializer*>();
    // Refused names share one serializer bound to no file (the empty key no real file name has).
    std::wstring key;
    if (isSafePresetsName(name)) {
        const std::wstring wide = utf8_to_w(name);
        if (!wide.empty() || name.empty()) {
            key = wide + L".xml";
            _InitFileName(key);
        }
    }
    auto found = m_Instances->find(key);
    if (found != m_Instances->end()) return found->second;
    std::unique_ptr<PresetsSerializer> serializer(new PresetsSerializer(key));
    PresetsSerializer* result = serializer.get();
    m_Instances->emplace(key, result);
    serializer.release();
    return result;
}

void PresetsSerializer::FinalizeInstances() {
    if (!m_Instances) return;
    std::map<std::wstring, PresetsSerializer*> serializers;
    serializers.swap(*m_Instances);
    for (auto& entry : serializers) delete entry.second;
}

PresetsSerializer::PresetsSerializer(std::wstring fileName)
    : m_FileName(std::move(fileName)), m_Document(std::make_unique<XML::Document>()) {
    if (m_FileName.empty()) return;
    const TKVStringUTF8 path(m_FileName);
    if (!XML::FileExists(path)) return;  // a missing file is no error: there are no presets yet
    bool loaded = false;
    try {
        loaded = m_Document->load(path);
    } catch (const std::bad_alloc&) {
        loaded = false;
    }
    if (!loaded || !m_Document->root) {
        // What was read before the damage is not kept: writing it back would replace the file's
        // other presets with a cut-off copy.
        m_Document = std::make_unique<XML::Document>();
        m_LoadError = "The presets file \"" + std::string(path.GetUTF8()) +
                      "\" is damaged or unreadable; its presets are not available and the file is left as it is.";
        return;
    }
    m_ID = m_Document->root->attributes[kID];
}

PresetsSerializer::~PresetsSerializer() {
    // Only a changed document is written: an untouched one may meanwhile have been replaced on
    // disk, and writing the old copy back would undo that.
    if (!m_Changed) return;
    try {
        save();
    } catch (...) {
        // Nothing can be reported from here; the file keeps its previous contents.
    }
}

void PresetsSerializer::save() {
    m_Changed = true;
    if (m_FileName.empty() || !m_Document->root) return;
    const TKVStringUTF8 path(m_FileName);
    // The document model writes a temporary beside the file and renames it over the file.
    m_Document->save(path);
}

void PresetsSerializer::GetPresetListNames(std::vector<DataBinding::WString>* names) {
    if (!names) return;
    names->clear();
    if (!m_Document->root) return;
    XML::NodeChildren& lists = m_Document->root->children;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        XML::Node* list = lists.at(i);
        if (list->name != kPresetList) continue;
        std::vector<DataBinding::WString> listed = list->children.getAll(kPreset, kName);
        names->insert(names->end(), listed.begin(), listed.end());
    }
}

void PresetsSerializer::GetProtectedPresetListNames(std::vector<DataBinding::WString>* names) {
    if (!names) return;
    names->clear();
    if (!m_Document->root) return;
    XML::NodeChildren& lists = m_Document->root->children;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        XML::Node* list = lists.at(i);
        if (list->name != kPresetList || !IsProtected(list)) continue;
        std::vector<DataBinding::WString> listed = list->children.getAll(kPreset, kName);
        names->insert(names->end(), listed.begin(), listed.end());
    }
}

void PresetsSerializer::GetPresetDataSourceNames(std::vector<std::string>* names) {
    if (!names) return;
    names->clear();
    if (!m_Document->root) return;
    XML::NodeChildren& formats = m_Document->root->children;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        XML::Node* format = formats.at(i);
        if (format->name != kPresetFormat) continue;
        std::vector<std::string> listed = format->children.getAll_string(kDataSource, kName);
        names->insert(names->end(), listed.begin(), listed.end());
    }
}

bool PresetsSerializer::AddPresetDataSourceName(const std::string& name) {
    if (getDataNameNode(*m_Document, name, false, AnyPresetList)) return false;
    if (!getDataNameNode(*m_Document, name, true, UserPresetList)) return false;
    save();
    return true;
}

bool PresetsSerializer::findValue(const std::string& dataSourceName, std::wstring& value) {
    std::string preset;
    if (m_CurrentPreset.empty() || !toUTF8(m_CurrentPreset, preset)) return false;
    const XML::Node* node = getDataSourceNode(*m_Document, preset, dataSourceName, false, AnyPresetList);
    if (!node) return false;
    value = utf8_to_w(node->text);
    return true;
}

bool PresetsSerializer::SelectNamedPreset(const std::wstring& name) {
    std::string utf8;
    if (name.empty() || !toUTF8(name, utf8)) return false;
    if (!getPresetNode(*m_Document, utf8, false, AnyPresetList)) return false;

    const std::wstring previousPreset = m_CurrentPreset;
    m_CurrentPreset = name;
    const PresetSourceServices& s = GetPresetSourceServices();
    const std::vector<DataBinding::IDataSourceSerializable*> sources = PresetObjectList::instance(m_ID)->getPresetSources();

    // A preset is applied whole or not at all: when a source rejects its stored text, the sources
    // set before it get their previous values back and the error goes on to the caller.
    std::vector<std::pair<DataBinding::IDataSourceSerializable*, std::wstring>> applied;
    for (DataBinding::IDataSourceSerializable* source : sources) {
        if (!source) continue;
        std::wstring value;
        if (!findValue(s.getName(source), value)) continue;
        std::wstring before;
        s.toString(source, before);
        try {
            s.fromString(source, value);
        } catch (...) {
            for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
                try {
                    s.fromString(it->first, it->second);
                } catch (...) {
                    // A value the source itself wrote; if it is refused there is nothing better.
                }
            }
            m_CurrentPreset = previousPreset;
            throw;
        }
        applied.emplace_back(source, std::move(before));
    }
    return true;
}

void PresetsSerializer::SetDSObjectFromPreset(DataBinding::IDataSource* source, const std::string& dataSourceName) {
    if (!source) return;
    const PresetSourceServices& s = GetPresetSourceServices();
    DataBinding::IDataSourceSerializable* serializable = s.toSerializable(source);
    if (!serializable) return;
    std::wstring value;
    if (findValue(dataSourceName, value)) s.fromString(serializable, value);
}

bool PresetsSerializer::DeleteNamedPreset(const std::wstring& name) {
    std::string utf8;
    if (!toUTF8(name, utf8)) return false;
    if (!removePresetNode(*m_Document, utf8)) return false;
    save();
    return true;
}

void PresetsSerializer::AddNamedPreset(const std::wstring& name) {
    m_CurrentPreset = name;
    // A preset that could never be selected again is not stored.
    std::string utf8;
    if (name.empty() || !toUTF8(name, utf8)) return;
    if (!m_Document->root) return;

    // Every value is taken before the document changes, so nothing a data source does while it
    // answers can meet a half-built preset.
    const PresetSourceServices& s = GetPresetSourceServices();
    std::vector<std::pair<std::string, std::string>> values;
    for (DataBinding::IDataSourceSerializable* source : PresetObjectList::instance(m_ID)->getPresetSources()) {
        if (!source) continue;
        std::wstring text;
        s.toString(source, text);
        std::string utf8Text;
        if (!toUTF8(text, utf8Text)) continue;  // a text the file cannot hold keeps the stored one
        values.emplace_back(s.getName(source), std::move(utf8Text));
    }

    XML::Node* preset = getPresetNode(*m_Document, utf8, true, UserPresetList);
    if (!preset) return;
    for (auto& [sourceName, text] : values) preset->children.get(kDataSource, kName, sourceName, true)->text = text;
    save();
}

std::wstring PresetsSerializer::getDefault() {
    if (!m_Document->root) return std::wstring();
    XML::NodeChildren& lists = m_Document->root->children;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        XML::Node* list = lists.at(i);
        if (list->name != kPresetList) continue;
        XML::NodeChildren& presets = list->children;
        for (std::size_t j = 0; j < presets.size(); ++j) {
            XML::Node* preset = presets.at(j);
            if (preset->name == kPreset && preset->attributes[kDefault] == kTrue)
                return utf8_to_w(preset->attributes[kName]);
        }
    }
    return std::wstring();
}

}  // namespace Vimbo::Tessary::Framework
