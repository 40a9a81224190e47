#include "app/localized_resources.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/app_defaults.h"
#include "host/file_ref.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "platform/utility_strings.h"
#include "platform/xml.h"

namespace Vimbo::Tessary {

namespace {

constexpr const char* kLanguageMap = "Framework/LanguageMap.xml";
constexpr const char* kFolderSuffix = ".lproj";
constexpr const char* kDevelopmentLocalization = "English";

std::string resourcesFolder() {
    std::string folder = Utility::String::GetResourceFolder().GetUTF8();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

enum class Kind { None, File, Folder };

Kind kindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::None;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

// A folder answers with a trailing "/", so callers can append to it.
std::string withFolderSeparator(std::string path) {
    if (!path.empty() && path.back() != '/' && kindOf(path) == Kind::Folder) path += '/';
    return path;
}

// Resource names are relative and never climb out of the resources folder.
bool acceptableName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Codes compare with "-" and "_" alike: "pt-BR" and "pt_BR" are one language.
bool sameCode(std::string a, std::string b) {
    std::replace(a.begin(), a.end(), '-', '_');
    std::replace(b.begin(), b.end(), '-', '_');
    return equalNoCase(a, b);
}

struct MapEntry {
    std::string lproj, folder;
};

// The language map's usable entries in document order; empty without a readable map.
std::vector<MapEntry> languageMap() {
    std::vector<MapEntry> entries;
    Utility::XML::Document doc;
    if (!doc.load(TKVStringUTF8(resourcesFolder() + kLanguageMap)) || !doc.root) return entries;
    Utility::XML::NodeChildren& children = doc.root->children;
    for (size_t i = 0; i < children.size(); ++i) {
        Utility::XML::Node* node = children.at(i);
        if (node->name != "language") continue;
        MapEntry e{node->attributes["lproj"], node->attributes["folder"]};
        if (!e.lproj.empty() && !e.folder.empty()) entries.push_back(std::move(e));
    }
    return entries;
}

// The localisations the resources hold: their language folders without ".lproj", sorted.
std::vector<std::string> localizations() {
    std::vector<std::string> names;
    std::error_code ec;
    const size_t suffix = std::strlen(kFolderSuffix);
    for (const auto& entry : std::filesystem::directory_iterator(resourcesFolder(), ec)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.size() > suffix && leaf.compare(leaf.size() - suffix, suffix, kFolderSuffix) == 0 &&
            entry.is_directory(ec))
            names.push_back(leaf.substr(0, leaf.size() - suffix));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The user's language from the locale environment, most specific first: "de_DE.UTF-8@euro"
// gives "de_DE" and "de". The C and POSIX locales prefer nothing.
std::vector<std::string> preferredLanguages() {
    const char* value = nullptr;
    for (const char* key : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(key);
        if (v && *v) {
            value = v;
            break;
        }
    }
    std::vector<std::string> out;
    if (!value) return out;
    std::string locale = value;
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return out;
    out.push_back(locale);
    const auto cut = locale.find_first_of("_-");
    if (cut != std::string::npos && cut > 0) out.push_back(locale.substr(0, cut));
    return out;
}

// Where the bundle would find a resource by its first component: the interface language's
// folder, the resources folder itself, then the development language's folder.
bool findHead(const std::string& head, std::string& out) {
    const std::string base = resourcesFolder();
    std::vector<std::string> places;
    TKVStringUTF8 preferred;
    if (getPreferredLocalization(preferred)) places.push_back(base + preferred.GetUTF8() + kFolderSuffix + "/");
    places.push_back(base);
    places.push_back(base + kDevelopmentLocalization + kFolderSuffix + "/");
    for (const std::string& place : places) {
        const std::string candidate = place + head;
        if (kindOf(candidate) != Kind::None) {
            out = candidate;
            return true;
        }
    }
    return false;
}

TKVStringUTF8& cachedCode() {
    static TKVStringUTF8 aFolder;
    return aFolder;
}

void replaceAll(std::string& text, const std::string& token, const std::string& with) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size()))
        text.replace(at, token.size(), with);
}

}  // namespace

bool getPreferredLocalization(TKVStringUTF8& name) {
    const std::vector<std::string> available = localizations();
    if (available.empty()) return false;
    const std::vector<MapEntry> map = languageMap();
    for (const std::string& wanted : preferredLanguages()) {
        for (const std::string& loc : available) {
            if (sameCode(loc, wanted)) {
                name = TKVStringUTF8(loc);
                return true;
            }
        }
        // Folders named for the language ("German.lproj") are found through the map's codes.
        for (const MapEntry& e : map) {
            if (!sameCode(e.folder, wanted)) continue;
            for (const std::string& loc : available) {
                if (equalNoCase(loc + kFolderSuffix, e.lproj)) {
                    name = TKVStringUTF8(loc);
                    return true;
                }
            }
        }
    }
    // No match: the development language when the resources have it, else the first one.
    for (const std::string& loc : available) {
        if (loc == kDevelopmentLocalization) {
            name = TKVStringUTF8(loc);
            return true;
        }
    }
    name = TKVStringUTF8(available.front());
    return true;
}

TKVStringUTF8 getUILanguageFolder() {
    TKVStringUTF8 name;
    if (!getPreferredLocalization(name) || name.IsEmpty()) return TKVStringUTF8("English.lproj");
    return TKVStringUTF8(std::string(name.GetUTF8()) + kFolderSuffix);
}

bool getLocalizedResourceDirectly(TKVStringUTF8 name, TKVStringUTF8& path) {
    TKVStringUTF8 preferred;
    if (!getPreferredLocalization(preferred)) return false;
    const std::string base = resourcesFolder();
    if (base.empty()) return false;
    const std::string built = withFolderSeparator(base + preferred.GetUTF8() + kFolderSuffix + "/" + name.GetUTF8());
    path = TKVStringUTF8(built);
    return kindOf(built) != Kind::None;
}

bool getLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path, bool) {
    const std::string relative = name.GetUTF8();
    if (!acceptableName(relative)) return false;
    if (getLocalizedResourceDirectly(name, path)) return true;
    const auto slash = relative.find('/');
    const std::string head = relative.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : relative.substr(slash + 1);
    std::string found;
    if (!findHead(head, found)) return false;
    // The rest is appended without checking that it exists.
    if (!rest.empty() && !found.empty()) {
        if (found.back() != '/') found += '/';
        found += rest;
    }
    path = TKVStringUTF8(withFolderSeparator(found));
    return true;
}

bool getLocalizedResource(const TKVStringUTF8& name, FSRef* ref) {
    TKVStringUTF8 path;
    if (!ref || !getLocalizedResource(name, path, false)) return false;
    return FSPathMakeRef(path.GetUTF8(), ref, nullptr) == 0;
}

bool getNonLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    const std::string relative = name.GetUTF8();
    const std::string built = withFolderSeparator(resourcesFolder() + relative);
    path = TKVStringUTF8(built);
    return acceptableName(relative) && kindOf(built) != Kind::None;
}

TKVStringUTF8 getUILanguageTwoLetterCode() {
    TKVStringUTF8& aFolder = cachedCode();
    if (aFolder.IsEmpty()) {
        aFolder = getUILanguageFolder();
        const std::string folder = aFolder.GetUTF8();
        for (const MapEntry& e : languageMap()) {
            if (equalNoCase(e.lproj, folder)) {
                aFolder = TKVStringUTF8(e.folder);
                break;
            }
        }
    }
    return aFolder;
}

void resetUILanguageTwoLetterCode() { cachedCode() = TKVStringUTF8(); }

void AppendLanguageCode(TKVStringUTF8& url, bool code) {
    std::string text = url.GetUTF8();
    if (text.find("lang=") != std::string::npos) return;
    text += text.find('?') == std::string::npos ? "?lang=" : "&lang=";
    text += (code ? getUILanguageTwoLetterCode() : getUILanguageFolder()).GetUTF8();
    url = TKVStringUTF8(text);
}

void ParseUrlReplaceTokens(TKVStringUTF8& url) {
    std::string text = url.GetUTF8();
    if (text.find("<LangCode>") == std::string::npos) return;
    replaceAll(text, "<LangCode>", getUILanguageTwoLetterCode().GetUTF8());
    url = TKVStringUTF8(text);
}

std::wstring getLocalizedPath(const std::wstring& path) {
    const std::string utf8 = TKVStringUTF8(path).GetUTF8();
    if (utf8.empty() || kindOf(utf8) == Kind::None) return path;
    std::string trimmed = utf8;
    if (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.find_last_of('/');
    const std::string display = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? std::string() : trimmed.substr(0, slash);
    const std::wstring name = static_cast<std::wstring>(TKVStringUTF8(display));
    if (parent.empty()) return name;
    return getLocalizedPath(static_cast<std::wstring>(TKVStringUTF8(parent))) + L"/" + name;
}

bool checkOS(const char* tag) {
    if (!tag) return false;
    if (std::strcmp(tag, "mac") == 0) return true;
    if (std::strcmp(tag, "mac-leopard") == 0) return MacOsVersion >= 0x1050;
    return false;
}

}  // namespace Vimbo::Tessary
