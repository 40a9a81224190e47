#include "platform/color_value.h"

#include <cwctype>
#include <iomanip>
#include <sstream>

#include "platform/kv_string.h"

namespace Vimbo::Tessary::Utility {

std::wstring Color::ToString() const {
    std::wostringstream out;
    out << L"0x" << std::hex << std::nouppercase << std::setw(8) << std::setfill(L'0') << ToValue();
    return out.str();
}

Color Color::FromString(const std::wstring& text) {
    if (text.empty()) return Color();
    // Hexadecimal digits after optional white space and an optional 0x; the number ends at the
    // first other character. Parsed by hand so that overflow and signs cannot slip through.
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        const bool digitFollows = i + 2 < text.size() && std::iswxdigit(static_cast<wint_t>(text[i + 2]));
        i += digitFollows ? 2 : 1;  // a bare "0x" reads as the number 0
        if (!digitFollows) return Color();
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        unsigned d;
        if (c >= L'0' && c <= L'9') {
            d = static_cast<unsigned>(c - L'0');
        } else if (c >= L'a' && c <= L'f') {
            d = static_cast<unsigned>(c - L'a' + 10);
        } else if (c >= L'A' && c <= L'F') {
            d = static_cast<unsigned>(c - L'A' + 10);
        } else {
            break;
        }
        value = value * 16 + d;
        ++digits;
        if (value > 0xFFFFFFFFull) return Color();
    }
    if (digits == 0) return Color();
    unsigned int v = static_cast<unsigned int>(value);
    return FromValue(v);
}

Color Color::FromString(const std::string& text) { return FromString(mb_to_w(text)); }

}  // namespace Vimbo::Tessary::Utility
