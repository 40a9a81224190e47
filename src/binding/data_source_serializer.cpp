#include "binding/data_source_serializer.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "binding/binding_host.h"
#include "platform/kv_string.h"
#include "platform/xml.h"

namespace Vimbo::Tessary::DataBinding {

namespace XML = Utility::XML;

struct DataSourceSerializer::DocumentHolder {
    XML::Document document;
};

bool DataSourceSerializer::m_valid = false;

std::map<WideString, DataSourceSerializer*>& DataSourceSerializer::instances() {
    static std::map<WideString, DataSourceSerializer*> m_Instances;
    return m_Instances;
}

void DataSourceSerializer::_InitFileName(WideString& name) {
    if (!name.empty()) return;
    IBindingHost& host = BindingHost();
    const WideString fileName = host.getDefaultFileName(22);
    if (host.openUserPrefs(fileName, 3) == 0)
        name = host.getUserPrefsPath(fileName);
    else
        name = host.getUserFolderPath() + fileName;  // the folder path ends with a separator
}

DataSourceSerializer* DataSourceSerializer::Instance(WideString name) {
    _InitFileName(name);
    auto& all = instances();
    auto it = all.find(name);
    if (it == all.end()) it = all.emplace(name, new DataSourceSerializer(name)).first;
    return it->second;
}

DataSourceSerializer* DataSourceSerializer::InstanceWinFullPath(WideString path) {
    if (path.empty()) return Instance(path);
    auto& all = instances();
    auto it = all.find(path);
    if (it == all.end()) it = all.emplace(path, new DataSourceSerializer(path)).first;
    return it->second;
}

DataSourceSerializer::DataSourceSerializer(const WideString& name) : document(new DocumentHolder), fileName(name) {
    _InitFileName(fileName);
    const std::string path = w_to_utf8(fileName);
    if (document->document.load(TKVStringUTF8(fileName)) && document->document.root) return;
    document->document.create("preferences");
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // Start afresh with the defaults, but keep the unreadable file for the user.
        keepDamagedFile = true;
        BindingHost().reportProblem("The preference file \"" + path +
                                    "\" could not be read; default values are used and the file is kept as \"" +
                                    path + ".damaged\".");
    }
}

DataSourceSerializer::~DataSourceSerializer() { Flush(); }

bool DataSourceSerializer::ReadText(const ByteString& utf8Name, WideString& text) {
    XML::Node* root = document->document.root;
    if (!root) return false;
    XML::Node* node = root->children.get("datasource", "name", utf8Name, false);
    if (!node) return false;
    text = utf8_to_w(node->text);
    return true;
}

void DataSourceSerializer::WriteText(const ByteString& utf8Name, const WideString& text) {
    XML::Node*& root = document->document.root;
    if (!root) document->document.create("preferences");
    XML::Node* node = root->children.get("datasource", "name", utf8Name, true);
    if (node) node->text = w_to_utf8(text);
}

bool DataSourceSerializer::Flush() {
    const std::string path = w_to_utf8(fileName);
    std::string bytes;
    document->document.saveToMemory(bytes);
    std::error_code ec;
    if (keepDamagedFile) {
        std::filesystem::rename(path, path + ".damaged", ec);
        keepDamagedFile = false;
    }
    // Written beside the file and renamed over it, so a failed or interrupted write never
    // leaves a half-written preference file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    bool written = false;
    if (FILE* out = std::fopen(temporary.c_str(), "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        written = (std::fflush(out) == 0) && written;
        written = (::fsync(::fileno(out)) == 0) && written;
        written = (std::fclose(out) == 0) && written;
    }
    if (written) {
        std::filesystem::rename(temporary, path, ec);
        written = !ec;
    }
    if (!written) {
        std::filesystem::remove(temporary, ec);
        BindingHost().reportProblem("The preference file \"" + path + "\" could not be written.");
    }
    return written;
}

void DataSourceSerializer::FlushAll() {
    for (auto& [path, store] : instances())
        if (store) store->Flush();
}

void DataSourceSerializer::FinalizeInstances() {
    auto& all = instances();
    // Taken out first, so a store requested while the others are written starts afresh.
    std::map<WideString, DataSourceSerializer*> stores;
    stores.swap(all);
    for (auto& [path, store] : stores) delete store;
}

bool DataSourceSerializer::Validate() {
    if (m_valid) return true;
    m_valid = BindingHost().validateUserPrefs();
    return m_valid;
}

std::vector<const GeneralInitializer*>& GeneralInitializer::getList() {
    static std::vector<const GeneralInitializer*> mgListOfInitializers;
    return mgListOfInitializers;
}

void GeneralInitializer::Activate() {
    const auto& list = getList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[i]->OnInitialize();
}

}  // namespace Vimbo::Tessary::DataBinding
