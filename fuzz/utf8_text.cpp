// The string type's UTF-8 reading and the UTF-8 / UTF-32 converters. The first byte picks the
// entry point; the rest is UTF-8 bytes or raw 32-bit characters. Valid text converts both ways
// without change, invalid text gives an empty result, agreeing with a plain strict decoder.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/kv_string.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool Decode(const std::string& bytes, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t length;
        char32_t c;
        if (b < 0x80) length = 1, c = b;
        else if (b >= 0xC2 && b <= 0xDF) length = 2, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) length = 3, c = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4) length = 4, c = b & 0x07;
        else return false;
        if (bytes.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out.push_back(c);
        i += length;
    }
    return true;
}

size_t Utf16Length(const std::u32string& text) {
    size_t n = 0;
    for (char32_t c : text) n += c >= 0x10000 ? 2 : 1;
    return n;
}

void FromUtf8(const std::string& bytes) {
    const std::string upToZero(bytes.c_str());
    std::u32string expected;
    const bool valid = Decode(upToZero, expected);

    TKVStringUTF8 text;
    text.FromUTF8(bytes.c_str());
    const std::string back = text.GetUTF8();
    fuzzsupport::Check(back == (valid ? upToZero : std::string()), "FromUTF8 keeps valid text and drops invalid");
    fuzzsupport::Check(text.Length() == (valid ? Utf16Length(expected) : 0), "FromUTF8 counts UTF-16 units");

    const std::wstring wide = utf8_to_w(bytes);
    fuzzsupport::Check(wide == (valid ? std::wstring(expected.begin(), expected.end()) : std::wstring()),
                       "utf8_to_w decodes strictly");
    fuzzsupport::Check(w_to_utf8(wide) == (valid ? upToZero : std::string()), "w_to_utf8 inverts utf8_to_w");
    fuzzsupport::Check(static_cast<std::wstring>(text) == wide, "the string type's wide form");

    // Length-prefixed forms hold up to 255 bytes.
    unsigned char p[256];
    std::memset(p, 0, sizeof p);
    if (text.ToPPtr(p)) {
        fuzzsupport::Check(p[0] == back.size() && std::memcmp(p + 1, back.data(), p[0]) == 0, "ToPPtr copies");
        TKVStringUTF8 again(static_cast<const unsigned char*>(p));
        fuzzsupport::Check(again.Units() == text.Units(), "a length-prefixed copy reads back");
    } else {
        fuzzsupport::Check(back.size() > 255, "only a long text has no length-prefixed form");
    }
    // A cut copy stays valid UTF-8.
    char cut[17];
    text.ToUTF8(cut, sizeof cut);
    std::u32string ignored;
    fuzzsupport::Check(std::strlen(cut) < sizeof cut && Decode(cut, ignored), "a cut copy is valid text");
}

void FromWide(const uint8_t* data, size_t size) {
    std::wstring wide;
    bool valid = true;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t unit;
        std::memcpy(&unit, data + i, 4);
        wide.push_back(static_cast<wchar_t>(unit));
        valid = valid && unit < 0x110000 && (unit < 0xD800 || unit > 0xDFFF);
    }
    const std::string utf8 = w_to_utf8(wide);
    if (!valid) {
        fuzzsupport::Check(utf8.empty(), "w_to_utf8 refuses non-characters");
        fuzzsupport::Check(TKVStringUTF8(wide).Length() == 0, "the string type refuses non-characters");
        return;
    }
    std::u32string decoded;
    fuzzsupport::Check(Decode(utf8, decoded) && decoded == std::u32string(wide.begin(), wide.end()),
                       "w_to_utf8 writes valid UTF-8 of the text");
    const std::wstring upToZero(wide.c_str());
    fuzzsupport::Check(utf8_to_w(utf8) == upToZero, "utf8_to_w inverts w_to_utf8 up to a zero");
    fuzzsupport::Check(static_cast<std::wstring>(TKVStringUTF8(wide)) == upToZero, "the string type keeps wide text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        FromWide(data + 1, size - 1);
    else
        FromUtf8(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
