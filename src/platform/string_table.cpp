#include "platform/string_table.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/xml.h"

namespace Vimbo::Tessary::Utility::String {

namespace {

TKVStringUTF8& ResourceFolderOverride() {
    static TKVStringUTF8 folder;
    return folder;
}

TKVStringUTF8 DefaultResourceFolder() {
    if (char const* env = std::getenv("TESSARY_RESOURCE_DIR"); env && *env) return TKVStringUTF8(env);
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string exe(buffer, static_cast<std::size_t>(n));
        const auto slash = exe.rfind('/');
        if (slash != std::string::npos) return TKVStringUTF8(exe.substr(0, slash) + "/resources");
    }
    return TKVStringUTF8("resources");
}

bool DefaultGetLocalizedResource(TKVStringUTF8 const& name, TKVStringUTF8& path, bool /*flag*/) {
    const std::string relative = name.GetUTF8();
    // Resource names are relative and never climb out of the resource folder.
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos) return false;
    std::string full = std::string(GetResourceFolder().GetUTF8());
    if (!full.empty() && full.back() != '/') full += '/';
    full += relative;
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    path.FromUTF8(full.c_str());
    return true;
}

std::wstring DefaultShortProductName() {
    return L"Tessary";
}
std::wstring DefaultSimpleProductName() {
    return L"Tessary";
}
std::wstring DefaultFullProductName() {
    return L"Tessary 1.0";
}
std::wstring DefaultCopyrightYear() {
    return L"2026";
}
std::wstring DefaultBetaTag() {
    return std::wstring();
}

constexpr TableServices kDefaultServices = {
    &DefaultGetLocalizedResource, &DefaultShortProductName, &DefaultSimpleProductName,
    &DefaultFullProductName,      &DefaultCopyrightYear,    &DefaultBetaTag,
};

TableServices gServices = kDefaultServices;

// The reader's state while one resource is parsed.
struct LoadContext {
    Table* table;
    Table::Category* current = nullptr;
    uint32_t nextIndex = 0;
    bool branded = false;
    bool ampersand = false;
    // Running out of memory inside the parser's callback stops the parser; the exception is raised
    // again once the parser has returned, never thrown through its frames.
    XML_Parser parser = nullptr;
    bool outOfMemory = false;
};

void ReplaceFirst(std::wstring& text, std::wstring const& token, std::wstring const& with) {
    const auto pos = text.find(token);
    if (pos != std::wstring::npos) text.replace(pos, token.size(), with);
}

void SubstituteBrand(std::wstring& text) {
    ReplaceFirst(text, L"{ShortProductName}", gServices.getShortProductName());
    ReplaceFirst(text, L"{SimpleProductName}", gServices.getSimpleProductName());
    ReplaceFirst(text, L"{FullProductName}", gServices.getFullProductName());
    ReplaceFirst(text, L"{CopyrightYear}", gServices.getCopyrightYear());
    ReplaceFirst(text, L"{betatag}", gServices.getBetaTag());
}

std::wstring Missing(std::wstring const& key) {
    return L"?" + key + L"?";
}

wchar_t Widen(char separator) {
    return static_cast<wchar_t>(static_cast<unsigned char>(separator));
}

} // namespace

void SetTableServices(TableServices const* services) {
    gServices = services ? *services : kDefaultServices;
    // A partly filled table keeps the defaults for what it leaves out.
    if (!gServices.getLocalizedResource)
        gServices.getLocalizedResource = kDefaultServices.getLocalizedResource;
    if (!gServices.getShortProductName) gServices.getShortProductName = kDefaultServices.getShortProductName;
    if (!gServices.getSimpleProductName)
        gServices.getSimpleProductName = kDefaultServices.getSimpleProductName;
    if (!gServices.getFullProductName) gServices.getFullProductName = kDefaultServices.getFullProductName;
    if (!gServices.getCopyrightYear) gServices.getCopyrightYear = kDefaultServices.getCopyrightYear;
    if (!gServices.getBetaTag) gServices.getBetaTag = kDefaultServices.getBetaTag;
}

TableServices const& GetTableServices() {
    return gServices;
}

void SetResourceFolder(TKVStringUTF8 const& folder) {
    ResourceFolderOverride() = folder;
}

TKVStringUTF8 GetResourceFolder() {
    TKVStringUTF8 const& folder = ResourceFolderOverride();
    return folder.IsEmpty() ? DefaultResourceFolder() : folder;
}

Table* Table::mpInstance = nullptr;

Table* Table::instance() {
    if (!mpInstance) {
        mpInstance = new Table();
        mpInstance->initialize();
    }
    return mpInstance;
}

void Table::finalize() {
    delete mpInstance;
    mpInstance = nullptr;
}

void Table::initialize() {
    struct Resource {
        char const* name;
        bool branded;
    };
    // Later resources override earlier ones key by key.
    static constexpr Resource kResources[] = {
        {"Framework/Qbr_StringData.xml", false},
        {"TessaryStrings.xml", false},
        {"BrandedStrings.xml", true},
        {"StringData.xml", false},
        {"SubstitutionTables.xml", false},
        {"LocalizableConfig.xml", false},
    };
    for (Resource const& r : kResources)
        initTable(TKVStringUTF8(r.name), r.branded, false);
}

void Table::initTable(TKVStringUTF8 const& name, bool branded, bool ampersand) {
    TKVStringUTF8 path;
    if (!gServices.getLocalizedResource(name, path, false)) {
        // Not fatal: the strings of this resource read as their keys between question marks.
        mMissing.push_back(static_cast<std::wstring>(name));
        std::fprintf(stderr, "String table: resource \"%s\" not found\n", name.GetUTF8());
        return;
    }
    loadFile(path, branded, ampersand);
}

bool Table::load(TKVStringUTF8 const& path, bool branded, bool ampersand) {
    return loadFile(path, branded, ampersand);
}

bool Table::loadFile(TKVStringUTF8 const& path, bool branded, bool ampersand) {
    LoadContext context{this};
    context.branded = branded;
    context.ampersand = ampersand;
    // Read as UTF-8 whatever the file's declaration says.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return false;
    context.parser = parser;
    bool ok = false;
    try {
        ok = XML::parseXML(parser, path, &Table::XMLTagStart, nullptr, nullptr, &context);
    } catch (...) {
        XML_ParserFree(parser);
        throw;
    }
    XML_ParserFree(parser);
    if (context.outOfMemory) throw std::bad_alloc();
    return ok;
}

void Table::XMLTagStart(void* userData, char const* name, char const** atts) {
    auto* context = static_cast<LoadContext*>(userData);
    try {
        readElement(context, name, atts);
    } catch (std::bad_alloc const&) {
        context->outOfMemory = true;
        if (context->parser) XML_StopParser(context->parser, XML_FALSE);
    }
}

void Table::readElement(void* userData, char const* name, char const** atts) {
    auto* context = static_cast<LoadContext*>(userData);
    const std::wstring element = utf8_to_w(name ? name : "");
    if (element != L"category" && element != L"string") return;
    std::map<std::wstring, std::wstring> attributes;
    XML::NodeAttributes::getAttributes(atts, &attributes);
    auto attribute = [&](wchar_t const* key) -> std::wstring const* {
        auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : &it->second;
    };
    std::wstring const* key = attribute(L"key");

    if (element == L"category") {
        if (!key || key->empty()) return;
        context->current = &context->table->mCategories[*key];
        context->nextIndex = 0;
        return;
    }

    if (!key || key->empty() || !context->current) return;
    std::wstring const* value = attribute(L"value");
    if (!value) return;
    if (std::wstring const* os = attribute(L"os"); os && !os->empty() && *os != L"mac") return;

    std::wstring text = *value;
    if (context->ampersand) {
        const auto amp = text.find(L'&');
        if (amp != std::wstring::npos) text.erase(amp, 1);
    }
    std::wstring const* branded = attribute(L"branded");
    if (context->branded || (branded && *branded == L"true")) SubstituteBrand(text);

    Entry& entry = (*context->current)[*key];
    entry.index = static_cast<int32_t>(context->nextIndex);
    entry.text = std::move(text);
    context->nextIndex += 1;
}

Table::Entry const* Table::find(std::wstring const& category, std::wstring const& key) const {
    auto c = mCategories.find(category);
    if (c == mCategories.end()) return nullptr;
    auto e = c->second.find(key);
    return e == c->second.end() ? nullptr : &e->second;
}

std::wstring Table::getString(std::wstring const& category, std::wstring const& key) const {
    Entry const* entry = find(category, key);
    return entry ? entry->text : Missing(key);
}

std::wstring Table::getString(std::wstring const& category, std::wstring const& key, bool& found) const {
    found = false;
    Entry const* entry = find(category, key);
    if (!entry) return Missing(key);
    found = true;
    return entry->text;
}

std::wstring Table::getString(std::wstring const& combined, char separator) const {
    const auto pos = combined.find(Widen(separator));
    if (pos == std::wstring::npos) return combined;
    return getString(combined.substr(0, pos), combined.substr(pos + 1));
}

std::wstring Table::getString(std::string const& combined) const {
    return getString(mb_to_w(combined), '|');
}

std::wstring Table::getString(std::wstring const& category, unsigned int index) const {
    auto c = mCategories.find(category);
    if (c == mCategories.end()) return std::wstring();
    for (auto const& [key, entry] : c->second)
        if (static_cast<uint32_t>(entry.index) == index) return entry.text;
    return std::wstring();
}

std::wstring Table::getKey(std::wstring const& category, unsigned int index) const {
    auto c = mCategories.find(category);
    if (c == mCategories.end()) return std::wstring();
    for (auto const& [key, entry] : c->second)
        if (static_cast<uint32_t>(entry.index) == index) return key;
    return std::wstring();
}

int32_t Table::getIndex(std::wstring const& category, std::wstring const& key) const {
    Entry const* entry = find(category, key);
    return entry ? entry->index : 0;
}

bool Table::stringExists(std::wstring const& category, std::wstring const& key) const {
    return find(category, key) != nullptr;
}

bool Table::stringExists(std::wstring const& combined, char separator) const {
    const auto pos = combined.find(Widen(separator));
    if (pos == std::wstring::npos) return false;
    return stringExists(combined.substr(0, pos), combined.substr(pos + 1));
}

bool Table::stringExists(std::string const& combined, char separator) const {
    return stringExists(mb_to_w(combined), separator);
}

void Table::getQbrCategory(std::string const& category, std::vector<std::string>& out) const {
    auto c = mCategories.find(mb_to_w(category));
    if (c == mCategories.end()) return;
    for (auto const& [key, entry] : c->second)
        out.push_back(w_to_mb(entry.text));
}

} // namespace Vimbo::Tessary::Utility::String
