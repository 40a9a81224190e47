#include "binding/data_source_serializer.h"

#include <unistd.h>

#include <algorithm>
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

namespace {

// Rebuilds what can be read of a damaged preference file: its root element and every
// element closed before the damage, with attributes and text. An element cut off by the
// damage is dropped, since its text may be cut short too.
class Salvage {
public:
    ~Salvage() {
        for (std::size_t i = 1; i < open.size(); ++i) delete open[i];
        delete root;
    }
    // The rebuilt root (the caller owns it), or null when not even its start tag was read.
    XML::Node* take(const std::string& path) {
        XML::parseXML(nullptr, TKVStringUTF8(path), &Salvage::start, &Salvage::end, &Salvage::text, this);
        for (std::size_t i = 1; i < open.size(); ++i) delete open[i];
        open.clear();
        XML::Node* rebuilt = root;
        root = nullptr;
        return rebuilt;
    }

private:
    static void start(void* data, const char* name, const char** atts) {
        auto* self = static_cast<Salvage*>(data);
        if (self->stopped) return;
        // Nothing follows a closed root; too deep a nesting, and names the writer could not write
        // back, are refused as the loader does.
        bool writable = XML::IsWritableName(name);
        for (const char** p = atts; writable && p && p[0]; p += 2) writable = XML::IsWritableName(p[0]);
        if ((self->root && self->open.empty()) || self->open.size() >= XML::kMaxDepth || !writable) {
            self->stopped = true;
            return;
        }
        try {
            auto node = std::make_unique<XML::Node>(name);
            for (const char** p = atts; p && p[0]; p += 2)
                if (p[1]) node->attributes.emplace(p[0], p[1]);
            self->open.reserve(self->open.size() + 1);
            if (!self->root) self->root = node.get();
            self->open.push_back(node.release());
        } catch (const std::bad_alloc&) {
            self->stopped = true;
        }
    }
    static void end(void* data, const char*) {
        auto* self = static_cast<Salvage*>(data);
        if (self->stopped || self->open.empty()) return;
        XML::Node* node = self->open.back();
        self->open.pop_back();
        std::string& t = node->text;
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\n' || c == '\t'; }), t.end());
        if (!self->open.empty()) self->open.back()->children.insert(node);
    }
    static void text(void* data, const char* chars, int length) {
        auto* self = static_cast<Salvage*>(data);
        if (self->stopped || self->open.empty() || length <= 0) return;
        try {
            self->open.back()->text.append(chars, static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            self->stopped = true;
        }
    }

    std::vector<XML::Node*> open;  // open[0] is the root, owned by root
    XML::Node* root = nullptr;
    bool stopped = false;
};

}  // namespace

std::map<WideString, DataSourceSerializer*>& DataSourceSerializer::instances() {
    // Never destroyed: a file-scope source that was not finalized writes its value from
    // its destructor during static destruction, possibly after this map's own turn.
    static auto* m_Instances = new std::map<WideString, DataSourceSerializer*>();
    return *m_Instances;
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
        // Use what can still be read (defaults for the rest), and keep the damaged file
        // for the user: the next write replaces it.
        keepDamagedFile = true;
        if (XML::Node* rebuilt = Salvage().take(path)) {
            delete document->document.root;
            document->document.root = rebuilt;
        }
        BindingHost().reportProblem("The preference file \"" + path +
                                    "\" could not be read completely; the values that could be read are used, "
                                    "default values for the rest, and the file is kept as \"" +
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
