// Text forms of preference values: the first byte picks the type (and whether the rest is read
// as one character per byte or as raw 32-bit characters); every text either reads as a value or
// raises BadConversion, and a value read writes back to a text that reads as the same value.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/zelq_pref.h"

using namespace Vimbo::Tessary::DataBinding;
namespace Z = Vimbo::Tessary::DataBinding::ZelqPref;

namespace {

template <class T> void RoundTrip(const WideString& text) {
    T value;
    try {
        value = Z::FromString<T>(text);
    } catch (const Z::Detail::BadConversion&) {
        return;
    }
    const WideString written = Z::ToString<T>(value);
    T again{};
    try {
        again = Z::FromString<T>(written);
    } catch (const Z::Detail::BadConversion&) {
        fuzzsupport::Check(false, "a value read writes back to a readable text");
    }
    fuzzsupport::Check(again == value, "a value read writes back to the same value");
}

template <class T> void Real(const WideString& text) {
    T value;
    try {
        value = Z::FromString<T>(text);
    } catch (const Z::Detail::BadConversion&) {
        return;
    }
    fuzzsupport::Check(!std::isnan(value), "a real read is a number");
    if (!std::isfinite(value)) return;
    try {
        (void)Z::FromString<T>(Z::ToString<T>(value));
    } catch (const Z::Detail::BadConversion&) {
        fuzzsupport::Check(false, "a finite real writes back to a readable text");
    }
}

void Sized(const WideString& text) {
    WideString rest = text;
    try {
        while (!rest.empty()) {
            const std::size_t before = rest.size();
            (void)Z::Detail::TakeSized(rest);
            fuzzsupport::Check(rest.size() < before, "every element takes text off");
        }
    } catch (const Z::Detail::BadConversion&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    WideString text;
    if (selector & 0x80) {
        for (size_t i = 1; i + 4 <= size; i += 4) {
            uint32_t unit;
            std::memcpy(&unit, data + i, 4);
            text.push_back(static_cast<wchar_t>(unit));
        }
    } else {
        for (size_t i = 1; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
    }
    switch (selector & 0x0F) {
    case 0: RoundTrip<bool>(text); break;
    case 1: RoundTrip<short>(text); break;
    case 2: RoundTrip<int>(text); break;
    case 3: RoundTrip<unsigned int>(text); break;
    case 4: RoundTrip<unsigned long>(text); break;
    case 5: Real<double>(text); break;
    case 6: Real<float>(text); break;
    case 7: RoundTrip<WideString>(text); break;
    case 8: (void)Z::FromString<ByteString>(text); break;
    case 9: (void)Z::FromString<TKVStringUTF8>(text); break;
    case 10: RoundTrip<std::vector<WString>>(text); break;
    case 11:
        // The string type's wide form ends at a zero character; preference files (XML) cannot
        // hold one, so such texts are left out here.
        if (text.find(L'\0') == WideString::npos) RoundTrip<std::map<TKVStringUTF8, TKVStringUTF8>>(text);
        break;
    case 12: Sized(text); break;
    default: {
        try {
            (void)Z::Detail::ReadSigned(text, -5, 1000);
        } catch (const Z::Detail::BadConversion&) {
        }
        try {
            (void)Z::Detail::ReadUnsigned(text, 7);
        } catch (const Z::Detail::BadConversion&) {
        }
        break;
    }
    }
    return 0;
}
