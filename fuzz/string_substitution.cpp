// Stored names of older content: references "<str t=LLLLL i=III>default</str>" or plain names,
// in every form the resolver takes (UTF-8, length-prefixed, the string type), the legacy-name
// lookup, and the brush variant file reader. The first byte picks the entry point.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/reverse_lookup.h"
#include "platform/string_substitution.h"
#include "platform/string_table.h"

using namespace Vimbo::Tessary::Utility;

namespace {

// A length-prefixed copy of at most 255 bytes in a 256-byte buffer, the bytes after the text
// filled with a marker.
void MakePString(const uint8_t* data, size_t size, unsigned char (&out)[256]) {
    const size_t n = size > 255 ? 255 : size;
    std::memset(out, 0xA5, sizeof out);
    out[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(out + 1, data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CStringSubstitution* substitution = CStringSubstitution::getInstance();

    switch (selector % 8) {
    case 0: {
        short list = 0, index = 0;
        (void)CStringSubstitution::getTags(text, list, index);
        std::wstring embedded;
        (void)CStringSubstitution::getEmbeddedString(text.c_str(), embedded);
        break;
    }
    case 1: {
        std::wstring wide;
        (void)substitution->getDisplayString(text, wide);
        std::string narrow;
        (void)substitution->getDisplayString(text, narrow);
        break;
    }
    case 2: {
        unsigned char name[256], out[256];
        MakePString(data, size, name);
        std::memset(out, 0, sizeof out);
        (void)substitution->getDisplayString(name, out);
        CReverseLookup lookup;
        std::wstring wide;
        (void)substitution->getDisplayString(name, wide, lookup);
        (void)substitution->getDisplayString(name, out, lookup);
        break;
    }
    case 3: {
        unsigned char out[256];
        std::memset(out, 0, sizeof out);
        TKVStringUTF8 name;
        name.FromUTF8(text.c_str());
        (void)substitution->getDisplayString(name, out);
        break;
    }
    case 4: {
        // Overrides keyed by the stored name itself, then resolved.
        const std::wstring key = utf8_to_w(text);
        CReverseLookup lookup;
        substitution->setDisplayString(key, key + L"!", lookup);
        std::wstring out;
        (void)substitution->getDisplayString(text, out);
        substitution->clearOverrides();
        break;
    }
    case 5: {
        unsigned char name[256], key[256];
        MakePString(data, size, name);
        std::memset(key, 0, sizeof key);
        (void)substitution->getKeyFromLegacyString(name, kPaperNamesTable, key);
        TKVStringUTF8 legacy;
        legacy.FromUTF8(text.c_str());
        (void)CStringSubstitution::ConvertLegacyName(legacy, kNozzleNamesTable);
        break;
    }
    default: {
        const std::string path = fuzzsupport::WriteInput("variant.xml", data, size);
        short list = 0, index = 0;
        (void)CStringSubstitution::getSubstitutionIndex(TKVStringUTF8(path), list, index);
        break;
    }
    }
    return 0;
}
