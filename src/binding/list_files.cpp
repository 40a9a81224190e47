// The XML files beside the user-interface framework's layouts that the data binding
// reads: list files and the legacy links file.
#include <cerrno>
#include <cwchar>

#include "binding/binding_host.h"
#include "binding/legacy_links.h"
#include "binding/list_data_source.h"
#include "platform/kv_string.h"
#include "platform/xml.h"

namespace Vimbo::Tessary::DataBinding {

namespace XML = Utility::XML;

std::vector<LegacyLinkSpec> ReadLegacyLinks(const WideString& path) {
    std::vector<LegacyLinkSpec> links;
    XML::Document document;
    if (!document.load(TKVStringUTF8(path)) || !document.root) return links;
    XML::NodeChildren& children = document.root->children;
    const std::size_t n = children.size();
    for (std::size_t i = 0; i < n; ++i) {
        XML::Node* link = children.getNth("legacy-data-source-link", i);
        if (!link) continue;
        links.push_back({utf8_to_w(link->attributes["legacy"]), utf8_to_w(link->attributes["data-source"])});
    }
    return links;
}

namespace Detail {

bool LoadListFile(const ByteString& listName, std::vector<WString>& keys, std::vector<WString>& values,
                  std::vector<bool>& enabledFlags) {
    const WideString folder = BindingHost().getFrameworkPath(L"data-sources");
    if (folder.empty()) return false;
    XML::Document document;
    if (!document.load(TKVStringUTF8(folder + L"/" + utf8_to_w(listName) + L".xml")) || !document.root) return false;
    std::vector<WString> newKeys, newValues;
    for (std::size_t i = 0; i < document.root->children.size(); ++i) {
        XML::Node* item = document.root->children.at(i);
        if (item->name != "item") continue;
        newKeys.emplace_back(utf8_to_w(item->attributes["key"]));
        newValues.emplace_back(utf8_to_w(item->attributes["value"]));
        const std::string& enabled = item->attributes["enabled"];
        enabledFlags.push_back(!(enabled == "false" || enabled == "no" || enabled == "0"));
    }
    keys.swap(newKeys);
    values.swap(newValues);
    return true;
}

ListIndex ReadStoredIndex(const WideString& text) {
    if (!ZelqPref::Detail::HasIntegerForm(text)) throw ZelqPref::Detail::BadConversion();
    // The standard unsigned conversion: a leading minus wraps, so "-1" is the all-ones index.
    errno = 0;
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end != L'\0') throw ZelqPref::Detail::BadConversion();
    return value;
}

}  // namespace Detail
}  // namespace Vimbo::Tessary::DataBinding
