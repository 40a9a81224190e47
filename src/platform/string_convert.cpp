#include "platform/kv_string.h"

#include "unicode_text.h"

// Wide strings are UTF-32 and the system encoding is UTF-8, so the system-encoded
// converters are the UTF-8 ones.

std::string w_to_utf8(std::wstring const& text) {
    std::string out;
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!kvunicode::IsScalar(c)) return std::string();
        kvunicode::AppendUTF8(out, c);
    }
    return out;
}

std::string w_to_mb(std::wstring const& text) { return w_to_utf8(text); }

std::wstring utf8_to_w(std::string const& text) {
    std::string_view bytes(text.c_str());  // up to the first zero byte
    std::u32string cps;
    if (!kvunicode::UTF8ToUTF32(bytes, cps)) return std::wstring();
    return std::wstring(cps.begin(), cps.end());
}

std::wstring mb_to_w(std::string const& text) { return utf8_to_w(text); }
