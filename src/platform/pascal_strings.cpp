#include "platform/pascal_strings.h"

#include <cstring>
#include <string_view>

#include "platform/mac_roman.h"

namespace MR = Vimbo::Tessary::Utility::MacRoman;

namespace {

std::string_view pascalBytes(unsigned char const* text) {
    return std::string_view(reinterpret_cast<char const*>(text + 1), text[0]);
}

constexpr size_t kStringBuffer = 1024;  // the string forms' working buffer, with its terminator

// Converts a Pascal string in place; `convert` maps its bytes to the new bytes.
template <class Convert> bool convertPascal(unsigned char* text, short capacity, Convert convert) {
    if (!text || capacity < 0) return false;
    std::string out;
    if (!convert(pascalBytes(text), out)) return false;
    if (out.size() > 255 || out.size() > static_cast<size_t>(capacity)) return false;
    text[0] = static_cast<unsigned char>(out.size());
    std::memcpy(text + 1, out.data(), out.size());
    return true;
}

template <class Convert> bool convertString(std::string* text, Convert convert) {
    if (!text) return false;
    std::string out;
    if (!convert(*text, out) || out.size() >= kStringBuffer) return false;
    *text = std::move(out);
    return true;
}

}  // namespace

std::string p2string(unsigned char const* text) {
    std::string out;
    if (text) MR::ToUTF8(pascalBytes(text), out);
    return out;
}

std::wstring p2wstring(unsigned char const* text) {
    std::wstring out;
    if (text) MR::ToWide(pascalBytes(text), out);
    return out;
}

void w2pstrcpy(unsigned char* out, wchar_t const* text) {
    if (!out) return;
    out[0] = 0;
    std::string bytes;
    if (!text || !MR::FromWide(text, bytes) || bytes.size() > 255) return;
    out[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(out + 1, bytes.data(), bytes.size());
}

namespace StringEncoding {

bool toUTF8(unsigned char* text, short capacity) {
    return convertPascal(text, capacity, [](std::string_view in, std::string& out) { return MR::ToUTF8(in, out); });
}
bool toUTF8(std::string* text) {
    return convertString(text, [](std::string_view in, std::string& out) { return MR::ToUTF8(in, out); });
}
bool toMacRoman(unsigned char* text, short capacity) {
    return convertPascal(text, capacity, [](std::string_view in, std::string& out) { return MR::FromUTF8(in, out); });
}
bool toMacRoman(std::string* text) {
    // The working buffer takes at most 1,023 bytes of the text being read as well.
    if (text && text->size() >= kStringBuffer) return false;
    return convertString(text, [](std::string_view in, std::string& out) { return MR::FromUTF8(in, out); });
}

}  // namespace StringEncoding

std::map<unsigned char, std::string> CMacRomanHelper::sMacRomanMap;

void CMacRomanHelper::init() {
    sMacRomanMap = {
        {0x0D, "\n"},  {0xA8, "(R)"}, {0xA9, "(C)"}, {0xAA, "(TM)"},
        {0xC9, "..."}, {0xD2, "\""},  {0xD3, "\""},
    };
}

void CMacRomanHelper::getMacRomanExpanded(std::string& text) {
    if (sMacRomanMap.empty()) init();
    for (const auto& [byte, replacement] : sMacRomanMap) {
        const char c = static_cast<char>(byte);
        for (size_t at = text.find(c); at != std::string::npos; at = text.find(c, at + replacement.size()))
            text.replace(at, 1, replacement);
    }
}
