#include "platform/mac_roman.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>

namespace Vimbo::Tessary::Utility::MacRoman {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A strict converter: a character or byte without a mapping stops the conversion.
Converter open() {
    UErrorCode status = U_ZERO_ERROR;
    Converter conv(ucnv_open("macintosh", &status));
    if (U_FAILURE(status)) return nullptr;
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return nullptr;
    return conv;
}

bool utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    status = U_ZERO_ERROR;
    std::u16string units(static_cast<size_t>(length), u'\0');
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), length, &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
    out = std::move(units);
    return true;
}

bool utf16ToUtf8(std::u16string_view units, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    status = U_ZERO_ERROR;
    std::string bytes(static_cast<size_t>(length), '\0');
    u_strToUTF8(bytes.data(), length, &length, reinterpret_cast<const UChar*>(units.data()),
                static_cast<int32_t>(units.size()), &status);
    if (U_FAILURE(status)) return false;
    out = std::move(bytes);
    return true;
}

}  // namespace

bool Decode(std::string_view bytes, std::u16string& out) {
    Converter conv = open();
    if (!conv) return false;
    // One byte never makes more than two UTF-16 units.
    std::u16string units(bytes.size() * 2 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(units.data()),
                                    static_cast<int32_t>(units.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return false;
    units.resize(static_cast<size_t>(n));
    out = std::move(units);
    return true;
}

Encoded Encode(std::u16string_view text, std::string& out) {
    Converter conv = open();
    if (!conv) return Encoded::Failed;
    std::string bytes(text.size() * 2 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                      reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                      &status);
    if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND) return Encoded::Unmappable;
    if (U_FAILURE(status)) return Encoded::Failed;
    bytes.resize(static_cast<size_t>(n));
    out = std::move(bytes);
    return Encoded::Ok;
}

bool ToUTF8(std::string_view bytes, std::string& out) {
    std::u16string units;
    return Decode(bytes, units) && utf16ToUtf8(units, out);
}

bool FromUTF8(std::string_view utf8, std::string& out) {
    std::u16string units;
    return utf8ToUtf16(utf8, units) && Encode(units, out) == Encoded::Ok;
}

bool ToWide(std::string_view bytes, std::wstring& out) {
    std::u16string units;
    if (!Decode(bytes, units)) return false;
    std::wstring wide(units.size() + 1, L'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    static_assert(sizeof(wchar_t) == sizeof(UChar32));
    u_strToUTF32(reinterpret_cast<UChar32*>(wide.data()), static_cast<int32_t>(wide.size()), &n,
                 reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &status);
    if (U_FAILURE(status)) return false;
    wide.resize(static_cast<size_t>(n));
    out = std::move(wide);
    return true;
}

bool FromWide(std::wstring_view text, std::string& out) {
    std::u16string units(text.size() * 2 + 1, u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF32(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()), &n,
                   reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return false;
    units.resize(static_cast<size_t>(n));
    return Encode(units, out) == Encoded::Ok;
}

}  // namespace Vimbo::Tessary::Utility::MacRoman
