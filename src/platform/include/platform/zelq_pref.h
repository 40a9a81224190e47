#pragma once
// Text forms of preference values: how a typed value is written as wide text and read back.
// These texts are what data sources exchange with the user interface and what the preference
// files keep, so they must stay stable between versions.
//
// A value type gets its text form by specialising ZelqPref::Detail::TextForm<T> with two static
// members, ToString(const T&) -> WideString and FromString(const WideString&) -> T. Readers raise
// ZelqPref::Detail::BadConversion when a text does not have the form of the type.
#include <cstddef>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "platform/kv_string.h"

namespace Vimbo::Tessary::DataBinding {

using ByteString = std::string;  // 8-bit text, UTF-8 unless stated otherwise
using WideString = std::wstring; // 32-bit text

// The wide string class that lists of texts hold.
class WString : public std::wstring {
public:
    WString() = default;
    WString(const std::wstring& text) : std::wstring(text) {}
    WString(std::wstring&& text) : std::wstring(std::move(text)) {}
    WString(const wchar_t* text) : std::wstring(text ? text : L"") {}
};

namespace ZelqPref {
namespace Detail {

// Raised when a text does not spell a value of the type asked for.
class BadConversion : public std::exception {
public:
    const char* what() const noexcept override;
};

// Primary template left undefined: a type without a text form fails to compile.
template <class T, class Enable = void> struct TextForm;

// Shared readers, also usable by text forms defined elsewhere.
// Checks the integer character rules: non-empty; one character must be a digit; longer texts hold
// only digits and a sign, the sign only in front.
bool HasIntegerForm(const WideString& text);
// Reads a text of integer form as a signed value within [minimum, maximum]; raises BadConversion.
long long ReadSigned(const WideString& text, long long minimum, long long maximum);
// Reads a text of integer form as an unsigned value no larger than maximum; raises BadConversion.
// A minus sign is accepted only in front of a zero value.
unsigned long long ReadUnsigned(const WideString& text, unsigned long long maximum);
// Reads the leading number of a text made of digits, signs, "dDeE" and "." (point as decimal mark,
// whatever the locale); 0 when no number can be read. Raises BadConversion for other characters.
double ReadReal(const WideString& text);
// Writes a real as a default-formatted stream does (six significant digits), with "." as point.
WideString WriteReal(double value);
// Length-prefix reader: text must start with "<len>"; removes the prefix and returns len.
std::size_t EatSize(WideString& text);
// Writes "<len>" followed by the text.
void AppendSized(WideString& out, const WideString& text);
// Takes the next "<len>text" element off the front of text; raises BadConversion when the length
// announces more characters than remain.
WideString TakeSized(WideString& text);

template <> struct TextForm<bool> {
    static WideString ToString(bool value) { return value ? L"1" : L"0"; }
    static bool FromString(const WideString& text);
};

template <> struct TextForm<short> {
    static WideString ToString(short value) { return std::to_wstring(value); }
    static short FromString(const WideString& text) {
        return static_cast<short>(ReadSigned(text, -32768, 32767));
    }
};

template <> struct TextForm<int> {
    static WideString ToString(int value) { return std::to_wstring(value); }
    static int FromString(const WideString& text) {
        return static_cast<int>(ReadSigned(text, -2147483648LL, 2147483647LL));
    }
};

template <> struct TextForm<unsigned int> {
    static WideString ToString(unsigned int value) { return std::to_wstring(value); }
    static unsigned int FromString(const WideString& text) {
        return static_cast<unsigned int>(ReadUnsigned(text, 4294967295ULL));
    }
};

template <> struct TextForm<unsigned long> {
    static WideString ToString(unsigned long value) { return std::to_wstring(value); }
    static unsigned long FromString(const WideString& text) {
        return static_cast<unsigned long>(ReadUnsigned(text, static_cast<unsigned long>(-1)));
    }
};

template <> struct TextForm<double> {
    static WideString ToString(double value) { return WriteReal(value); }
    static double FromString(const WideString& text) { return ReadReal(text); }
};

template <> struct TextForm<float> {
    static WideString ToString(float value) { return WriteReal(value); }
    static float FromString(const WideString& text);
};

template <> struct TextForm<WideString> {
    static WideString ToString(const WideString& value) { return value; }
    static WideString FromString(const WideString& text) { return text; }
};

template <> struct TextForm<WString> {
    static WideString ToString(const WString& value) { return value; }
    static WString FromString(const WideString& text) { return WString(text); }
};

template <> struct TextForm<ByteString> {
    static WideString ToString(const ByteString& value) { return utf8_to_w(value); }
    static ByteString FromString(const WideString& text) { return w_to_utf8(text); }
};

template <> struct TextForm<TKVStringUTF8> {
    static WideString ToString(const TKVStringUTF8& value);
    static TKVStringUTF8 FromString(const WideString& text);
};

template <> struct TextForm<std::vector<WString>> {
    static WideString ToString(const std::vector<WString>& value);
    static std::vector<WString> FromString(const WideString& text);
};

template <> struct TextForm<std::map<TKVStringUTF8, TKVStringUTF8>> {
    static WideString ToString(const std::map<TKVStringUTF8, TKVStringUTF8>& value);
    static std::map<TKVStringUTF8, TKVStringUTF8> FromString(const WideString& text);
};

} // namespace Detail

// The text form of a value.
template <class T> WideString ToString(const T& value) {
    return Detail::TextForm<T>::ToString(value);
}

// The value a text spells; raises Detail::BadConversion when it spells none.
template <class T> T FromString(const WideString& text) {
    return Detail::TextForm<T>::FromString(text);
}

} // namespace ZelqPref
} // namespace Vimbo::Tessary::DataBinding
