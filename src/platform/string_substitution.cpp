#include "platform/string_substitution.h"

#include <expat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "host/resource.h"
#include "platform/indexed_string.h"
#include "platform/resource_files.h"
#include "platform/reverse_lookup.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "platform/utility_strings.h"

CStringSubstitution* CStringSubstitution::mypInstance = nullptr;

namespace {

constexpr size_t kTagLength = 19;      // "<str t=NNNNN i=NNN>"
constexpr size_t kClosingLength = 6;   // the closing tag after a default text

std::wstring utf8PToWide(const unsigned char* text) {
    if (!text) return {};
    return static_cast<std::wstring>(TKVStringUTF8(text));
}

// The system-encoding bytes of a wide text cut to at most 255 bytes, at a character boundary so
// the result stays valid text.
void wToPCut(unsigned char* out, const std::wstring& text) {
    std::string bytes = w_to_mb(text);
    size_t len = std::min<size_t>(bytes.size(), 255);
    while (len > 0 && len < bytes.size() && (static_cast<unsigned char>(bytes[len]) & 0xC0) == 0x80) --len;
    out[0] = static_cast<unsigned char>(len);
    std::memcpy(out + 1, bytes.data(), len);
}

void wideToUtf8P(unsigned char* out, const std::wstring& text) {
    // ToPPtr refuses a text of more than 255 bytes and leaves the buffer as it was, which may be
    // uninitialised and is then read back (reverse lookups record it); cut it instead.
    if (!TKVStringUTF8(text).ToPPtr(out)) wToPCut(out, text);
}

std::wstring tableKey(short list, short index) { return std::to_wstring(list) + L"_" + std::to_wstring(index); }

// One scanf-style number: white space skipped, then at most `width` characters of an optional
// sign and decimal digits; at least one digit. The value is kept in 16 bits as the platform's
// conversion did.
std::optional<short> scanNumber(const std::string& s, size_t& pos, int width) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    size_t p = pos;
    int used = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-') && used < width) {
        negative = s[p] == '-';
        ++p;
        ++used;
    }
    uint32_t value = 0;
    int digits = 0;
    while (p < s.size() && used < width && std::isdigit(static_cast<unsigned char>(s[p]))) {
        value = value * 10u + static_cast<uint32_t>(s[p] - '0');
        ++p;
        ++used;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    pos = p;
    if (negative) value = 0u - value;
    return static_cast<short>(static_cast<uint16_t>(value));
}

std::string formatReference(short list, short index) {
    char text[40];
    std::snprintf(text, sizeof text, "<str t=%05hd i=%03hd>", list, index);
    return text;
}

// Makes the substitution resource file current, with loading on, for one lookup.
struct ResourceScope {
    std::optional<ResourceHelper> helper;
    explicit ResourceScope(short ref) {
        if (ref != -1) helper.emplace(ref, true);
    }
};

struct BrushRecord {
    short list = -1;
    short index = -1;
    bool done = false;
};

}  // namespace

// ---- lifetime ----

CStringSubstitution* CStringSubstitution::getInstance() {
    if (!mypInstance) mypInstance = new CStringSubstitution();
    return mypInstance;
}

bool CStringSubstitution::initInstance() { return getInstance()->mResFile != -1; }

void CStringSubstitution::shutdown() {
    delete mypInstance;
    mypInstance = nullptr;
}

CStringSubstitution::~CStringSubstitution() {
    if (mResFile != -1) CloseResFile(mResFile);
}

bool CStringSubstitution::openResourceFile() {
    if (mResFile == -1) {
        TKVStringUTF8 name;
        if (GetIndexString(name, 4000, 3) == 1 && !name.IsEmpty()) {
            TKVStringUTF8 path;
            auto resolver = Vimbo::Tessary::Utility::String::GetTableServices().getLocalizedResource;
            if (resolver && resolver(name, path, false)) {
                mResFile = open_resource_file_fork(path, false);
            }
        }
    }
    return mResFile != -1;
}

// ---- pair lookups ----

bool CStringSubstitution::lookupPair(short list, short index, const std::wstring* overrideKey, std::wstring& found) {
    ResourceScope scope(mResFile);
    if (overrideKey) {
        auto it = mOverrides.find(*overrideKey);
        if (it != mOverrides.end()) {
            found = it->second;
            return true;
        }
    }
    auto* table = Vimbo::Tessary::Utility::String::Table::instance();
    const std::wstring key = tableKey(list, index);
    const bool exists = table->stringExists(L"Str#", key);
    found = table->getString(L"Str#", key);
    return exists;
}

bool CStringSubstitution::getDisplayString(short list, short index, const std::string& name, std::wstring& out) {
    const std::wstring key = utf8_to_w(name);
    std::wstring found;
    const bool result = lookupPair(list, index, &key, found);
    if (!found.empty()) out = found;
    return result;
}

bool CStringSubstitution::getDisplayString(short list, short index, const unsigned char* name, unsigned char* out) {
    std::wstring key;
    if (name) key = utf8PToWide(name);
    std::wstring found;
    const bool result = lookupPair(list, index, name ? &key : nullptr, found);
    if (!found.empty() && out) wideToUtf8P(out, found);
    return result;
}

bool CStringSubstitution::getDisplayString(short list, short index, const std::string& name, std::string& out) {
    const std::wstring key = utf8_to_w(name);
    std::wstring found;
    const bool result = lookupPair(list, index, &key, found);
    if (result) out = w_to_mb(found);
    return result;
}

// ---- stored names ----

bool CStringSubstitution::resolve(const std::wstring& text, std::wstring& result) {
    result = text;
    short list = 0, index = 0;
    if (!getTags(w_to_utf8(text), list, index)) return false;
    std::wstring found;
    if (lookupPair(list, index, &text, found)) {
        result = found;
    } else {
        std::wstring fallback;
        getEmbeddedString(w_to_utf8(text).c_str(), fallback);
        result = fallback.empty() ? text : fallback;
    }
    return true;
}

bool CStringSubstitution::getDisplayString(const std::string& text, std::string& out) {
    std::wstring result;
    const bool isRef = resolve(utf8_to_w(text), result);
    out = w_to_mb(result);
    return isRef;
}

bool CStringSubstitution::getDisplayString(const std::string& text, std::wstring& out) {
    std::wstring result;
    const bool isRef = resolve(utf8_to_w(text), result);
    out = result;
    return isRef;
}

bool CStringSubstitution::getDisplayString(const unsigned char* text, unsigned char* out) {
    std::wstring result;
    const bool isRef = resolve(utf8PToWide(text), result);
    if (out) wideToUtf8P(out, result);
    return isRef;
}

bool CStringSubstitution::getDisplayString(const unsigned char* text, unsigned char* out, CReverseLookup& lookup) {
    const bool isRef = getDisplayString(text, out);
    if (out && text) lookup.add(out, text);
    return isRef;
}

bool CStringSubstitution::getDisplayString(const unsigned char* text, std::wstring& out, CReverseLookup& lookup) {
    std::wstring result;
    const bool isRef = resolve(utf8PToWide(text), result);
    unsigned char display[256] = {};
    wideToUtf8P(display, result);
    if (text) lookup.add(display, text);
    out = utf8PToWide(display);
    return isRef;
}

bool CStringSubstitution::getDisplayString(const TKVStringUTF8& text, unsigned char* out) {
    std::wstring result;
    const bool isRef = resolve(static_cast<std::wstring>(text), result);
    if (out) wToPCut(out, result);
    return isRef;
}

// ---- reference helpers ----

bool CStringSubstitution::getTags(const std::string& text, short& list, short& index) {
    if (text.compare(0, 7, "<str t=") != 0) return false;
    size_t pos = 7;
    auto l = scanNumber(text, pos, 5);
    if (!l) return false;
    // A blank in the pattern matches any run of white space, none included.
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (text.compare(pos, 2, "i=") != 0) return false;
    pos += 2;
    auto i = scanNumber(text, pos, 3);
    if (!i) return false;
    list = *l;
    index = *i;
    return true;
}

bool CStringSubstitution::getEmbeddedString(const char* text, std::wstring& out) {
    const std::wstring wide = text ? utf8_to_w(text) : std::wstring();
    if (wide.size() <= kTagLength + kClosingLength) {
        out.clear();
    } else {
        out = wide.substr(kTagLength, wide.size() - kTagLength - kClosingLength);
    }
    return !out.empty();
}

// ---- old names to references ----

bool CStringSubstitution::findLegacy(const unsigned char* pname, short list, std::string& reference) {
    ResourceScope scope(mResFile);
    for (int index = 1; index <= 32767; ++index) {
        const short i = static_cast<short>(index);
        if (!IndexStringExists(list, i)) return false;
        std::wstring text;
        GetIndexString(text, list, i);
        if (text.empty()) return false;
        // An entry too long for the length-prefixed form cannot equal the name; read on.
        unsigned char entry[256] = {};
        if (!TKVStringUTF8(text).ToPPtr(entry)) continue;
        if (pcomp(entry, pname)) {
            reference = formatReference(list, i);
            return true;
        }
    }
    return false;
}

bool CStringSubstitution::ConvertLegacyName(TKVStringUTF8& name, StringSubtitutionTableIDs list) {
    TKVStringUTF8 key;
    if (!getInstance()->getKeyFromLegacyString(name, list, key)) return false;
    name = key;
    return true;
}

bool CStringSubstitution::getKeyFromLegacyString(const unsigned char* name, short list, unsigned char* key) {
    std::string reference;
    const bool found = name && findLegacy(name, list, reference);
    if (key) {
        if (found) {
            key[0] = static_cast<unsigned char>(reference.size());
            std::memcpy(key + 1, reference.data(), reference.size());
        } else {
            key[0] = 0;
        }
    }
    return found;
}

bool CStringSubstitution::getKeyFromLegacyString(const TKVStringUTF8& name, short list, TKVStringUTF8& key) {
    unsigned char pname[256] = {};
    std::string reference;
    const bool found = name.ToPPtr(pname) && findLegacy(pname, list, reference);
    if (found) {
        key.FromUTF8(reference.c_str());
    } else {
        key.Empty();
    }
    return found;
}

// ---- brush variant files ----

void CStringSubstitution::BrushXmlTagStart(void* data, const char* element, const char** attributes) {
    auto* record = static_cast<BrushRecord*>(data);
    if (!record || record->done || !element || !attributes) return;
    if (std::strcmp(element, "format-control-parameters") != 0) return;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const long value = std::strtol(attributes[i + 1], nullptr, 10);
        const short v = static_cast<short>(static_cast<uint16_t>(static_cast<unsigned long>(value)));
        if (std::strcmp(name, "substitution-table") == 0) {
            record->list = v;
        } else if (std::strcmp(name, "substitution-index") == 0) {
            record->index = v;
        }
        if (record->list != -1 && record->index != -1) {
            record->done = true;
            break;
        }
    }
}

void CStringSubstitution::BrushXmlTagEnd(void* data, const char* element) {
    auto* record = static_cast<BrushRecord*>(data);
    if (record && element && std::strcmp(element, "format-control-parameters") == 0) record->done = true;
}

bool CStringSubstitution::getSubstitutionIndex(const TKVStringUTF8& path, short& list, short& index) {
    XML_Parser parser = XML_ParserCreate("ISO-8859-1");
    if (!parser) return false;
    BrushRecord record;
    XML_SetUserData(parser, &record);
    XML_SetElementHandler(parser, BrushXmlTagStart, nullptr);
    bool lastOk = false;
    if (FILE* file = std::fopen(path.GetUTF8(), "rb")) {
        for (;;) {
            void* buffer = XML_GetBuffer(parser, 1024);
            if (!buffer) {
                lastOk = false;
                break;
            }
            const size_t got = std::fread(buffer, 1, 1024, file);
            const bool final = got < 1024;
            lastOk = XML_ParseBuffer(parser, static_cast<int>(got), final) != XML_STATUS_ERROR;
            if (!lastOk || final || (record.list != -1 && record.index != -1)) break;
        }
        std::fclose(file);
    }
    XML_ParserFree(parser);
    if (record.list != -1 && record.index != -1) {
        list = record.list;
        index = record.index;
        return lastOk;
    }
    return false;
}

// ---- overrides ----

void CStringSubstitution::setDisplayString(const std::wstring& key, const std::wstring& value) { mOverrides[key] = value; }

void CStringSubstitution::setDisplayString(const std::wstring& key, const std::wstring& value, CReverseLookup& lookup) {
    setDisplayString(key, value);
    unsigned char pkey[256] = {}, pvalue[256] = {};
    wideToUtf8P(pkey, key);
    wideToUtf8P(pvalue, value);
    lookup.add(pvalue, pkey);
}

bool CStringSubstitution::isOverrideKey(const std::wstring& key) const { return mOverrides.count(key) != 0; }

bool CStringSubstitution::getOverrideValue(const std::wstring& key, std::wstring& value) {
    auto it = mOverrides.find(key);
    if (it == mOverrides.end()) return false;
    value = it->second;
    return true;
}

void CStringSubstitution::clearOverrides() { mOverrides.clear(); }
