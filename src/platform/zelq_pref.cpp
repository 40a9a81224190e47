#include "platform/zelq_pref.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <locale>
#include <sstream>
#include <stdlib.h>

namespace Vimbo::Tessary::DataBinding::ZelqPref::Detail {

const char* BadConversion::what() const noexcept {
    return "text does not spell a value of this type";
}

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Magnitude of the digits after an optional sign; raises on overflow past the limit.
unsigned long long ReadMagnitude(const WideString& text, std::size_t from, unsigned long long limit) {
    unsigned long long value = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - L'0');
        if (digit > limit || value > (limit - digit) / 10) throw BadConversion();
        value = value * 10 + digit;
    }
    return value;
}

// Reads the "<len>text" element that starts at text[pos] and moves pos past it. Lists are read
// with a position rather than by cutting elements off the front, which would copy the rest of
// the text once per element (quadratic in the number of elements).
WideString ReadSizedAt(const WideString& text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != L'<') throw BadConversion();
    const std::size_t close = text.find(L'>', pos);
    if (close == WideString::npos) throw BadConversion();
    const unsigned long long size =
        ReadUnsigned(text.substr(pos + 1, close - pos - 1), std::numeric_limits<std::size_t>::max());
    if (size > text.size() - (close + 1)) throw BadConversion();
    WideString element = text.substr(close + 1, static_cast<std::size_t>(size));
    pos = close + 1 + static_cast<std::size_t>(size);
    return element;
}

} // namespace

bool HasIntegerForm(const WideString& text) {
    if (text.empty()) return false;
    if (text.size() == 1) return IsDigit(text[0]);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsDigit(c)) continue;
        if ((c == L'+' || c == L'-') && i == 0) continue;
        return false;
    }
    // A sign must be followed by at least one digit; size > 1 guarantees that here.
    return true;
}

long long ReadSigned(const WideString& text, long long minimum, long long maximum) {
    if (!HasIntegerForm(text)) throw BadConversion();
    const bool negative = text[0] == L'-';
    const std::size_t from = (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    // Allow one past the positive limit so that the most negative value can be read.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(-(minimum + 1)) + 1
                                              : static_cast<unsigned long long>(maximum);
    const unsigned long long magnitude = ReadMagnitude(text, from, limit);
    if (!negative) return static_cast<long long>(magnitude);
    if (magnitude == 0) return 0;
    return -static_cast<long long>(magnitude - 1) - 1;
}

unsigned long long ReadUnsigned(const WideString& text, unsigned long long maximum) {
    if (!HasIntegerForm(text)) throw BadConversion();
    const bool negative = text[0] == L'-';
    const std::size_t from = (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    const unsigned long long value = ReadMagnitude(text, from, maximum);
    // A negative count would wrap to a huge one; only "-0" is harmless.
    if (negative && value != 0) throw BadConversion();
    return value;
}

double ReadReal(const WideString& text) {
    if (text.empty()) throw BadConversion();
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        if (!(IsDigit(c) || c == L'+' || c == L'-' || c == L'd' || c == L'D' || c == L'e' || c == L'E' ||
              c == L'.'))
            throw BadConversion();
        narrow.push_back(static_cast<char>(c));
    }
    // strtod in the C locale: "." is the decimal mark whatever the user's settings, and overflow
    // and underflow come back as infinity and zero rather than failing.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = strtod_l(narrow.c_str(), &end, cLocale);
    if (end == narrow.c_str()) return 0.0;
    return value;
}

WideString WriteReal(double value) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::size_t EatSize(WideString& text) {
    if (text.empty() || text[0] != L'<') throw BadConversion();
    const std::size_t close = text.find(L'>');
    if (close == WideString::npos) throw BadConversion();
    const unsigned long long size =
        ReadUnsigned(text.substr(1, close - 1), std::numeric_limits<std::size_t>::max());
    text.erase(0, close + 1);
    return static_cast<std::size_t>(size);
}

void AppendSized(WideString& out, const WideString& text) {
    out += L'<';
    out += std::to_wstring(text.size());
    out += L'>';
    out += text;
}

WideString TakeSized(WideString& text) {
    std::size_t pos = 0;
    WideString element = ReadSizedAt(text, pos);
    text.erase(0, pos);
    return element;
}

bool TextForm<bool>::FromString(const WideString& text) {
    if (text == L"1" || text == L"true") return true;
    if (text == L"0" || text == L"false") return false;
    throw BadConversion();
}

float TextForm<float>::FromString(const WideString& text) {
    const double value = ReadReal(text);
    // Converting an out-of-range double to float is undefined; saturate to infinity instead.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

WideString TextForm<TKVStringUTF8>::ToString(const TKVStringUTF8& value) {
    return static_cast<std::wstring>(value);
}

TKVStringUTF8 TextForm<TKVStringUTF8>::FromString(const WideString& text) {
    return TKVStringUTF8(text);
}

WideString TextForm<std::vector<WString>>::ToString(const std::vector<WString>& value) {
    WideString out;
    for (const WString& element : value)
        AppendSized(out, element);
    return out;
}

std::vector<WString> TextForm<std::vector<WString>>::FromString(const WideString& text) {
    std::vector<WString> out;
    for (std::size_t pos = 0; pos < text.size();)
        out.emplace_back(ReadSizedAt(text, pos));
    return out;
}

WideString TextForm<std::map<TKVStringUTF8, TKVStringUTF8>>::ToString(
    const std::map<TKVStringUTF8, TKVStringUTF8>& value) {
    WideString out;
    for (const auto& [key, item] : value) {
        AppendSized(out, static_cast<std::wstring>(key));
        AppendSized(out, static_cast<std::wstring>(item));
    }
    return out;
}

std::map<TKVStringUTF8, TKVStringUTF8>
TextForm<std::map<TKVStringUTF8, TKVStringUTF8>>::FromString(const WideString& text) {
    std::map<TKVStringUTF8, TKVStringUTF8> out;
    for (std::size_t pos = 0; pos < text.size();) {
        WideString key = ReadSizedAt(text, pos);
        WideString item = ReadSizedAt(text, pos);
        out.emplace(TKVStringUTF8(key), TKVStringUTF8(item));
    }
    return out;
}

} // namespace Vimbo::Tessary::DataBinding::ZelqPref::Detail
